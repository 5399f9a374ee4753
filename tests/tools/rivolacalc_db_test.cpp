#include "db/casestore.h"
#include "db/ensuretables.h"
#include "tests/support/testpaths.h"
#include "tests/support/unprivileged.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <unistd.h>

namespace rivola {
namespace {

using CalcRun = test::ProgramOutput;

CalcRun runCalc(const QStringList& arguments)
{
    return test::RunProgram(QStringLiteral("rivola-calc"), arguments);
}

// The two programs of the tool copied to a folder every user may enter: the build folder may lie
// where only its owner can reach it (a checkout under /root).
QString programForEveryone()
{
    static QTemporaryDir folder;
    static const bool copied = [] {
        if (!folder.isValid())
            return false;
        for (const QString& name : {QStringLiteral("rivola-calc"), QStringLiteral("rivola-calc-db")}) {
            if (!QFile::copy(test::ProgramPath(name), folder.filePath(name)))
                return false;
        }
        return QFile::setPermissions(
            folder.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther);
    }();
    EXPECT_TRUE(copied) << "the tool could not be copied for an ordinary user";
    return folder.filePath(QStringLiteral("rivola-calc"));
}

// Runs the tool with its standard output going to outputFile (when given), as an ordinary user:
// as "nobody" when the tests run as root, for whom folder permissions would not count.
CalcRun runCalcAs(bool unprivileged, const QStringList& arguments, const QString& outputFile = QString())
{
    QProcess process;
    if (!outputFile.isEmpty())
        process.setStandardOutputFile(outputFile);
    if (unprivileged && ::geteuid() == 0)
        test::StartUnprivileged(process, programForEveryone(), arguments);
    else
        process.start(test::ProgramPath(QStringLiteral("rivola-calc")), arguments);
    CalcRun run;
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit) {
        ADD_FAILURE() << "rivola-calc did not finish";
        return run;
    }
    run.exitCode = process.exitCode();
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

QJsonObject row(const char* date, int kariire, int hensai, double riritsu, int seqno)
{
    return {{QStringLiteral("date"), QLatin1String(date)}, {QStringLiteral("kariire"), kariire},
        {QStringLiteral("hensai"), hensai}, {QStringLiteral("riritsu"), riritsu}, {QStringLiteral("seqno"), seqno}};
}

// A row where a new transaction starts.
QJsonObject markedRow(const char* date, int kariire, int hensai, double riritsu, int seqno)
{
    QJsonObject marked = row(date, kariire, hensai, riritsu, seqno);
    marked[QStringLiteral("kugiri")] = true;
    return marked;
}

QJsonObject sampleCase(const QString& creditor)
{
    return {{QStringLiteral("keisan_kind"), 3}, {QStringLiteral("syoniti_umu"), true},
        {QStringLiteral("start_day"), QStringLiteral("2005-03-01")}, {QStringLiteral("start_kari"), 123456},
        {QStringLiteral("hiki_riritu"), 500000}, {QStringLiteral("kabarai_riritsu"), 5.5},
        {QStringLiteral("seisan_kind"), 1}, {QStringLiteral("checkbox"), 0}, {QStringLiteral("riritsu"), 27.375},
        {QStringLiteral("kabarai_houtei"), true}, {QStringLiteral("seireki"), false},
        {QStringLiteral("gyosya_name"), creditor}, {QStringLiteral("name"), QStringLiteral("山田太郎")},
        {QStringLiteral("biko"), QStringLiteral("備考 1行目")}, {QStringLiteral("bundan"), true},
        {QStringLiteral("claim_day"), QStringLiteral("2026-12-16")},
        {QStringLiteral("knew_day"), QStringLiteral("2022-01-20")},
        {QStringLiteral("demand_day"), QStringLiteral("2026-06-01")},
        // Typed out of order: a repayment before a borrowing on one day, and a later day first.
        {QStringLiteral("history"),
            QJsonArray {markedRow("2005-05-01", 0, 20000, 27.375, 3), row("2005-04-01", 0, 1000, 27.375, 1),
                row("2005-04-01", 300000, 0, 27.375, 2)}}};
}

class RivolaCalcDbTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        database = m_dir.filePath(QStringLiteral("RivolaDB")) + QLatin1Char('/');
        ASSERT_TRUE(QDir().mkpath(database));
        EnsureTables(database);
    }

    QString writeCase(const QJsonObject& object, const QString& name = QStringLiteral("case.json"))
    {
        const QString path = m_dir.filePath(name);
        test::WriteFile(path, QJsonDocument(object).toJson());
        return path;
    }
    QString path(const QString& name) const { return m_dir.filePath(name); }

    QString database;

private:
    QTemporaryDir m_dir;
};

TEST_F(RivolaCalcDbTest, SavedCasesAreNumberedListedAndLoadedBack)
{
    const QString file = writeCase(sampleCase(QStringLiteral("サンプル信販")));
    EXPECT_EQ(runCalc({QStringLiteral("--db"), database, QStringLiteral("--save"), file}).out, QStringLiteral("0\n"));
    EXPECT_EQ(runCalc({file, QStringLiteral("--save"), QStringLiteral("--db"), database}).out, QStringLiteral("1\n"));
    EXPECT_EQ(runCalc({QStringLiteral("--db"), database, QStringLiteral("--save"), file, QStringLiteral("--seq"),
                          QStringLiteral("7")})
                  .out,
        QStringLiteral("7\n"));
    // A new case is numbered after the last one, not into a gap.
    EXPECT_EQ(runCalc({QStringLiteral("--db"), database, QStringLiteral("--save"), file}).out, QStringLiteral("8\n"));

    const CalcRun list = runCalc({QStringLiteral("--db"), database, QStringLiteral("--list")});
    EXPECT_EQ(list.exitCode, 0);
    EXPECT_EQ(list.out,
        QStringLiteral("0\tサンプル信販\t山田太郎\t3\n1\tサンプル信販\t山田太郎\t3\n"
                       "7\tサンプル信販\t山田太郎\t3\n8\tサンプル信販\t山田太郎\t3\n"));

    const CalcRun load = runCalc({QStringLiteral("--db"), database, QStringLiteral("--load"), QStringLiteral("7")});
    ASSERT_EQ(load.exitCode, 0) << load.err.toStdString();
    QJsonObject expected = sampleCase(QStringLiteral("サンプル信販"));
    // Stored in the order shown (borrowing first on its day) and numbered 0, 1, 2.
    expected[QStringLiteral("history")] = QJsonArray {row("2005-04-01", 300000, 0, 27.375, 0),
        row("2005-04-01", 0, 1000, 27.375, 1), markedRow("2005-05-01", 0, 20000, 27.375, 2)};
    EXPECT_EQ(QJsonDocument::fromJson(load.out.toUtf8()).object(), expected) << load.out.toStdString();

    // What --load prints is a case file --save takes back unchanged.
    test::WriteFile(path(QStringLiteral("loaded.json")), load.out.toUtf8());
    EXPECT_EQ(runCalc({QStringLiteral("--db"), database, QStringLiteral("--save"), path(QStringLiteral("loaded.json")),
                          QStringLiteral("--seq"), QStringLiteral("9")})
                  .exitCode,
        0);
    EXPECT_EQ(runCalc({QStringLiteral("--db"), database, QStringLiteral("--load"), QStringLiteral("9")}).out, load.out);
}

// A case file of the time before the claim on a chosen day: stored and loaded back, it says "one
// continuous transaction" and carries no day and no mark.
TEST_F(RivolaCalcDbTest, ACaseWithoutTheClaimsValuesLoadsBackWithoutTheirKeys)
{
    QJsonObject older = sampleCase(QStringLiteral("サンプル信販"));
    for (const char* key : {"bundan", "claim_day", "knew_day", "demand_day"})
        older.remove(QLatin1String(key));
    older[QStringLiteral("history")] = QJsonArray {row("2005-04-01", 300000, 0, 27.375, 0)};
    ASSERT_EQ(runCalc({QStringLiteral("--db"), database, QStringLiteral("--save"), writeCase(older)}).exitCode, 0);

    const CalcRun load = runCalc({QStringLiteral("--db"), database, QStringLiteral("--load"), QStringLiteral("0")});
    ASSERT_EQ(load.exitCode, 0) << load.err.toStdString();
    QJsonObject expected = older;
    expected[QStringLiteral("bundan")] = false;
    EXPECT_EQ(QJsonDocument::fromJson(load.out.toUtf8()).object(), expected) << load.out.toStdString();
}

TEST_F(RivolaCalcDbTest, DuplicateCopiesACaseUnderTheNextNumberOrFailsWithTheEngineText)
{
    const QString file = writeCase(sampleCase(QStringLiteral("サンプル信販")));
    for (const char* seq : {"2", "5"})
        ASSERT_EQ(runCalc({QStringLiteral("--db"), database, QStringLiteral("--save"), file, QStringLiteral("--seq"),
                              QString::fromLatin1(seq)})
                      .exitCode,
            0);
    const CalcRun copy
        = runCalc({QStringLiteral("--db"), database, QStringLiteral("--duplicate"), QStringLiteral("2")});
    EXPECT_EQ(copy.exitCode, 0) << copy.err.toStdString();
    EXPECT_EQ(copy.out, QStringLiteral("6\n"));
    EXPECT_EQ(runCalc({QStringLiteral("--db"), database, QStringLiteral("--duplicate"), QStringLiteral("6")}).out,
        QStringLiteral("7\n"));
    EXPECT_EQ(runCalc({QStringLiteral("--db"), database, QStringLiteral("--list")}).out,
        QStringLiteral("2\tサンプル信販\t山田太郎\t3\n5\tサンプル信販\t山田太郎\t3\n"
                       "6\tサンプル信販(コピー)\t山田太郎(コピー)\t3\n"
                       "7\tサンプル信販(コピー)(コピー)\t山田太郎(コピー)(コピー)\t3\n"));
    // The copy's history is the source's, row for row.
    QJsonObject source = QJsonDocument::fromJson(
        runCalc({QStringLiteral("--db"), database, QStringLiteral("--load"), QStringLiteral("2")}).out.toUtf8())
                             .object();
    const QJsonObject copied = QJsonDocument::fromJson(
        runCalc({QStringLiteral("--db"), database, QStringLiteral("--load"), QStringLiteral("6")}).out.toUtf8())
                                   .object();
    source[QStringLiteral("gyosya_name")] = QStringLiteral("サンプル信販(コピー)");
    source[QStringLiteral("name")] = QStringLiteral("山田太郎(コピー)");
    EXPECT_EQ(copied, source);

    // A damaged history table: exit 1 with the engine's text.
    test::WriteFile(database + QStringLiteral("SinseiT32.dat"), QByteArray(4096, 'x'));
    const CalcRun failed
        = runCalc({QStringLiteral("--db"), database, QStringLiteral("--duplicate"), QStringLiteral("5")});
    EXPECT_EQ(failed.exitCode, 1);
    EXPECT_EQ(failed.out, QString());
    EXPECT_TRUE(failed.err.contains(QStringLiteral("engine error 8961"))) << failed.err.toStdString();
}

TEST_F(RivolaCalcDbTest, LongNamesAreCutToTheirColumnsAtACharacterBoundary)
{
    // 21 double-byte characters: 42 bytes for a 40-byte column.
    const QString name = QString(21, QChar(0x3042));
    EXPECT_EQ(
        runCalc({QStringLiteral("--db"), database, QStringLiteral("--save"), writeCase(sampleCase(name))}).exitCode, 0);
    const QJsonObject loaded = QJsonDocument::fromJson(
        runCalc({QStringLiteral("--db"), database, QStringLiteral("--load"), QStringLiteral("0")}).out.toUtf8())
                                   .object();
    EXPECT_EQ(loaded.value(QStringLiteral("gyosya_name")).toString(), QString(20, QChar(0x3042)));
}

TEST_F(RivolaCalcDbTest, BadInputStoresNothing)
{
    const QString good = writeCase(sampleCase(QStringLiteral("A社")));
    ASSERT_EQ(runCalc({QStringLiteral("--db"), database, QStringLiteral("--save"), good, QStringLiteral("--seq"),
                          QStringLiteral("3")})
                  .exitCode,
        0);
    const QString before
        = runCalc({QStringLiteral("--db"), database, QStringLiteral("--load"), QStringLiteral("3")}).out;

    QJsonObject broken = sampleCase(QStringLiteral("B社"));
    broken[QStringLiteral("keisan_kind")] = 6;
    const QString brokenFile = writeCase(broken, QStringLiteral("broken.json"));
    QTemporaryDir empty;
    struct Case {
        const char* what;
        QStringList arguments;
        const char* message;
    } const cases[] = {
        {"bad case file",
            {QStringLiteral("--db"), database, QStringLiteral("--save"), brokenFile, QStringLiteral("--seq"),
                QStringLiteral("3")},
            "keisan_kind"},
        {"case number outside its column",
            {QStringLiteral("--db"), database, QStringLiteral("--save"), good, QStringLiteral("--seq"),
                QStringLiteral("32768")},
            "SEQ"},
        {"folder without tables", {QStringLiteral("--db"), empty.path(), QStringLiteral("--list")},
            "not a database folder"},
        {"missing folder",
            {QStringLiteral("--db"), empty.filePath(QStringLiteral("gone")), QStringLiteral("--save"), good},
            "no such database folder"},
        {"no such case", {QStringLiteral("--db"), database, QStringLiteral("--load"), QStringLiteral("4")},
            "no case 4"},
        {"not a number", {QStringLiteral("--db"), database, QStringLiteral("--load"), QStringLiteral("x")},
            "not a case number"},
        {"--seq without --save",
            {QStringLiteral("--db"), database, QStringLiteral("--list"), QStringLiteral("--seq"), QStringLiteral("1")},
            "--seq goes with --save"},
        {"two commands",
            {QStringLiteral("--db"), database, QStringLiteral("--list"), QStringLiteral("--load"), QStringLiteral("3")},
            "exactly one"},
        {"command without folder", {QStringLiteral("--list")}, "need --db"},
        {"duplicate without a number", {QStringLiteral("--db"), database, QStringLiteral("--duplicate")},
            "--duplicate needs a value"},
        {"duplicate with another command",
            {QStringLiteral("--db"), database, QStringLiteral("--duplicate"), QStringLiteral("3"),
                QStringLiteral("--list")},
            "exactly one"},
    };
    for (const Case& c : cases) {
        const CalcRun run = runCalc(c.arguments);
        EXPECT_EQ(run.exitCode, 2) << c.what;
        EXPECT_EQ(run.out, QString()) << c.what;
        EXPECT_TRUE(run.err.contains(QString::fromUtf8(c.message))) << c.what << ": " << run.err.toStdString();
    }
    EXPECT_EQ(QDir(empty.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList());
    EXPECT_EQ(runCalc({QStringLiteral("--db"), database, QStringLiteral("--list")}).out,
        QStringLiteral("3\tA社\t山田太郎\t3\n"));
    EXPECT_EQ(runCalc({QStringLiteral("--db"), database, QStringLiteral("--load"), QStringLiteral("3")}).out, before);
}

TEST_F(RivolaCalcDbTest, AHistoryTooLongForItsColumnLeavesTheOldCaseWhole)
{
    const QString good = writeCase(sampleCase(QStringLiteral("A社")));
    ASSERT_EQ(runCalc({QStringLiteral("--db"), database, QStringLiteral("--save"), good}).exitCode, 0);
    const QString before
        = runCalc({QStringLiteral("--db"), database, QStringLiteral("--load"), QStringLiteral("0")}).out;

    // Row positions run past the 16-bit SEQNO column: the save is refused part-way, as a whole.
    QJsonObject huge = sampleCase(QStringLiteral("B社"));
    QJsonArray rows;
    for (int i = 0; i < 32769; ++i)
        rows.append(row("2006-01-01", 0, 1, 18, i));
    huge[QStringLiteral("history")] = rows;
    const CalcRun run = runCalc({QStringLiteral("--db"), database, QStringLiteral("--save"),
        writeCase(huge, QStringLiteral("huge.json")), QStringLiteral("--seq"), QStringLiteral("0")});
    EXPECT_EQ(run.exitCode, 2) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains(QStringLiteral("SEQNO"))) << run.err.toStdString();
    EXPECT_EQ(runCalc({QStringLiteral("--db"), database, QStringLiteral("--load"), QStringLiteral("0")}).out, before);
}

TEST_F(RivolaCalcDbTest, ListLinesKeepFourFieldsWhateverTheStoredNamesHold)
{
    // Names stored by other means than a case file, which refuses control characters.
    struct Case {
        QString creditor;
        QString debtor;
        QString listed; // the line --list prints
    } const cases[] = {
        {QStringLiteral("A\tB"), QStringLiteral("C\nD"), QStringLiteral("0\tA\\tB\tC\\nD\t0")},
        {QStringLiteral("E\rF"), QStringLiteral("G\\H"), QStringLiteral("1\tE\\rF\tG\\\\H\t0")},
        {QStringLiteral("\\t"), QStringLiteral("I\x01J\x7F"), QStringLiteral("2\t\\\\t\tI\\x01J\\x7f\t0")},
        {QStringLiteral("\r\n"), QString(), QStringLiteral("3\t\\r\\n\t\t0")},
    };
    for (int i = 0; i < int(std::size(cases)); ++i) {
        CaseAttributes attributes;
        attributes.SEQ = i;
        attributes.GYOSYA_NAME = cases[i].creditor.toStdString();
        attributes.NAME = cases[i].debtor.toStdString();
        SaveCase(database, attributes, {});
    }
    const CalcRun list = runCalc({QStringLiteral("--db"), database, QStringLiteral("--list")});
    EXPECT_EQ(list.exitCode, 0) << list.err.toStdString();
    const QStringList lines = list.out.split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), int(std::size(cases)) + 1) << list.out.toStdString();
    EXPECT_EQ(lines.last(), QString());
    for (int i = 0; i < int(std::size(cases)); ++i) {
        EXPECT_EQ(lines[i], cases[i].listed);
        EXPECT_EQ(lines[i].split(QLatin1Char('\t')).size(), 4) << lines[i].toStdString();
    }
}

TEST_F(RivolaCalcDbTest, AFolderThatCannotBeReadIsAccessDeniedNotAFolderWithoutTables)
{
    const QString file = writeCase(sampleCase(QStringLiteral("A社")));
    ASSERT_EQ(runCalc({QStringLiteral("--db"), database, QStringLiteral("--save"), file}).exitCode, 0);
    // The folder holds the tables, and the user may not look into it, or into the folder around it.
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const QString inner = root.filePath(QStringLiteral("locked/RivolaDB")) + QLatin1Char('/');
    ASSERT_TRUE(QDir().mkpath(inner));
    for (const QString& name : QDir(database).entryList(QDir::Files))
        ASSERT_TRUE(QFile::copy(database + name, inner + name));
    const QString caseCopy = root.filePath(QStringLiteral("case.json"));
    ASSERT_TRUE(QFile::copy(file, caseCopy));
    if (::geteuid() == 0)
        QProcess::execute(QStringLiteral("chown"), {QStringLiteral("-R"), QStringLiteral("65534:65534"), root.path()});
    ASSERT_TRUE(
        QFile::setPermissions(root.path(), QFile::permissions(root.path()) | QFile::ExeOther | QFile::ReadOther));

    struct Case {
        const char* what;
        QString folder;
        QString lockedFolder;
    } const cases[] = {
        {"the folder", inner, inner},
        {"the folder around it", inner, root.filePath(QStringLiteral("locked"))},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(QFile::setPermissions(c.lockedFolder, QFileDevice::Permissions()));
        for (const QStringList& command :
            {QStringList {QStringLiteral("--list")}, QStringList {QStringLiteral("--load"), QStringLiteral("0")},
                QStringList {QStringLiteral("--save"), caseCopy}}) {
            const CalcRun run = runCalcAs(true, QStringList {QStringLiteral("--db"), c.folder} + command);
            const std::string what = std::string(c.what) + " " + command.first().toStdString();
            EXPECT_EQ(run.exitCode, 1) << what << ": " << run.err.toStdString();
            EXPECT_EQ(run.out, QString()) << what;
            EXPECT_TRUE(run.err.startsWith(QStringLiteral("rivola-calc: "))) << what << ": " << run.err.toStdString();
            EXPECT_TRUE(run.err.startsWith(QStringLiteral("rivola-calc: ") + c.folder
                + QStringLiteral(": access to the database folder was denied")))
                << what << ": " << run.err.toStdString();
            EXPECT_TRUE(run.err.endsWith(QStringLiteral("(engine error 11013)\n")))
                << what << ": " << run.err.toStdString();
            EXPECT_EQ(run.err.count(QLatin1Char('\n')), 1) << what << ": " << run.err.toStdString();
        }
        ASSERT_TRUE(QFile::setPermissions(c.lockedFolder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    }
    // Nothing was stored while the folder was locked.
    const CalcRun list = runCalcAs(true, {QStringLiteral("--db"), inner, QStringLiteral("--list")});
    EXPECT_EQ(list.out, QStringLiteral("0\tA社\t山田太郎\t3\n")) << list.err.toStdString();
}

TEST_F(RivolaCalcDbTest, AFailedWriteToStandardOutputIsExitOneAndSaysWhatWasStored)
{
    const QString file = writeCase(sampleCase(QStringLiteral("A社")));
    ASSERT_EQ(runCalc({QStringLiteral("--db"), database, QStringLiteral("--save"), file}).exitCode, 0);
    const QString full = QStringLiteral("/dev/full");
    struct Case {
        QStringList arguments;
        QString message;
    } const cases[] = {
        {{QStringLiteral("--list")},
            QStringLiteral("rivola-calc: cannot write to standard output: No space left on device\n")},
        {{QStringLiteral("--load"), QStringLiteral("0")},
            QStringLiteral("rivola-calc: cannot write to standard output: No space left on device\n")},
        // The case is stored before its number is printed, and stays stored.
        {{QStringLiteral("--save"), file},
            QStringLiteral("rivola-calc: case 1 is stored, but standard output cannot be written: No space left "
                           "on device\n")},
        {{QStringLiteral("--save"), file, QStringLiteral("--seq"), QStringLiteral("5")},
            QStringLiteral("rivola-calc: case 5 is stored, but standard output cannot be written: No space left "
                           "on device\n")},
    };
    for (const Case& c : cases) {
        const CalcRun run = runCalcAs(false, QStringList {QStringLiteral("--db"), database} + c.arguments, full);
        EXPECT_EQ(run.exitCode, 1) << c.arguments.join(QLatin1Char(' ')).toStdString();
        EXPECT_EQ(run.err, c.message);
    }
    EXPECT_EQ(runCalc({QStringLiteral("--db"), database, QStringLiteral("--list")}).out,
        QStringLiteral("0\tA社\t山田太郎\t3\n1\tA社\t山田太郎\t3\n5\tA社\t山田太郎\t3\n"));
}

} // namespace
} // namespace rivola
