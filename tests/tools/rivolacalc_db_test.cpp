#include "db/casestore.h"
#include "db/ensuretables.h"
#include "tests/support/testpaths.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace rivola {
namespace {

using CalcRun = test::ProgramOutput;

CalcRun runCalc(const QStringList& arguments)
{
    return test::RunProgram(QStringLiteral("rivola-calc"), arguments);
}

QJsonObject row(const char* date, int kariire, int hensai, double riritsu, int seqno)
{
    return {{QStringLiteral("date"), QLatin1String(date)}, {QStringLiteral("kariire"), kariire},
        {QStringLiteral("hensai"), hensai}, {QStringLiteral("riritsu"), riritsu}, {QStringLiteral("seqno"), seqno}};
}

QJsonObject sampleCase(const QString& creditor)
{
    return {{QStringLiteral("keisan_kind"), 3}, {QStringLiteral("syoniti_umu"), true},
        {QStringLiteral("start_day"), QStringLiteral("2005-03-01")}, {QStringLiteral("start_kari"), 123456},
        {QStringLiteral("hiki_riritu"), 500000}, {QStringLiteral("kabarai_riritsu"), 5.5},
        {QStringLiteral("seisan_kind"), 1}, {QStringLiteral("checkbox"), 0}, {QStringLiteral("riritsu"), 27.375},
        {QStringLiteral("seireki"), false}, {QStringLiteral("gyosya_name"), creditor},
        {QStringLiteral("name"), QStringLiteral("山田太郎")}, {QStringLiteral("biko"), QStringLiteral("備考 1行目")},
        // Typed out of order: a repayment before a borrowing on one day, and a later day first.
        {QStringLiteral("history"),
            QJsonArray {row("2005-05-01", 0, 20000, 27.375, 3), row("2005-04-01", 0, 1000, 27.375, 1),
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
    const QString file = writeCase(sampleCase(QStringLiteral("アコム信販")));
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
        QStringLiteral("0\tアコム信販\t山田太郎\t3\n1\tアコム信販\t山田太郎\t3\n"
                       "7\tアコム信販\t山田太郎\t3\n8\tアコム信販\t山田太郎\t3\n"));

    const CalcRun load = runCalc({QStringLiteral("--db"), database, QStringLiteral("--load"), QStringLiteral("7")});
    ASSERT_EQ(load.exitCode, 0) << load.err.toStdString();
    QJsonObject expected = sampleCase(QStringLiteral("アコム信販"));
    // Stored in the order shown (borrowing first on its day) and numbered 0, 1, 2.
    expected[QStringLiteral("history")] = QJsonArray {row("2005-04-01", 300000, 0, 27.375, 0),
        row("2005-04-01", 0, 1000, 27.375, 1), row("2005-05-01", 0, 20000, 27.375, 2)};
    EXPECT_EQ(QJsonDocument::fromJson(load.out.toUtf8()).object(), expected) << load.out.toStdString();

    // What --load prints is a case file --save takes back unchanged.
    test::WriteFile(path(QStringLiteral("loaded.json")), load.out.toUtf8());
    EXPECT_EQ(runCalc({QStringLiteral("--db"), database, QStringLiteral("--save"), path(QStringLiteral("loaded.json")),
                          QStringLiteral("--seq"), QStringLiteral("9")})
                  .exitCode,
        0);
    EXPECT_EQ(runCalc({QStringLiteral("--db"), database, QStringLiteral("--load"), QStringLiteral("9")}).out, load.out);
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

} // namespace
} // namespace rivola
