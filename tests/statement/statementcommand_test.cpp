// rivola-calc CASE.json --statement OUT.pdf as a process.
#include "tests/statement/pdfreader.h"
#include "tests/support/testpaths.h"
#include "tests/support/unprivileged.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace rivola {
namespace {

QByteArray caseFile(int rows)
{
    QJsonArray history;
    for (int i = 0; i < rows; ++i) {
        history.append(
            QJsonObject {{QStringLiteral("date"), QStringLiteral("2005-%1-01").arg(4 + i % 9, 2, 10, QLatin1Char('0'))},
                {QStringLiteral("kariire"), i == 0 ? 500000 : 0}, {QStringLiteral("hensai"), i == 0 ? 0 : 20000},
                {QStringLiteral("riritsu"), 27.375}, {QStringLiteral("seqno"), i + 1}});
    }
    const QJsonObject c {{QStringLiteral("gyosya_name"), QStringLiteral("テスト金融")},
        {QStringLiteral("name"), QStringLiteral("山田太郎")}, {QStringLiteral("biko"), QStringLiteral("和解交渉用")},
        {QStringLiteral("start_day"), QStringLiteral("2005-03-01")}, {QStringLiteral("start_kari"), 123456},
        {QStringLiteral("keisan_kind"), 0}, {QStringLiteral("syoniti_umu"), false}, {QStringLiteral("hiki_riritu"), 0},
        {QStringLiteral("kabarai_riritsu"), 5.0}, {QStringLiteral("seisan_kind"), 0}, {QStringLiteral("checkbox"), 0},
        {QStringLiteral("kabarai_houtei"), false}, {QStringLiteral("riritsu"), 27.375},
        {QStringLiteral("seireki"), true}, {QStringLiteral("history"), history}};
    return QJsonDocument(c).toJson();
}

class StatementCommand : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_folder.isValid());
        m_case = m_folder.filePath(QStringLiteral("case.json"));
        test::WriteFile(m_case, caseFile(9));
    }
    QTemporaryDir m_folder;
    QString m_case;
};

TEST_F(StatementCommand, WritesTheCasesStatementWithEraOrWesternDates)
{
    struct Case {
        bool western;
        const char* startDate;
        const char* firstDate;
    };
    const Case cases[] = {{false, "平成17年03月01日", "平17/04/01"}, {true, "2005年03月01日", "05/04/01"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.western);
        const QString out = m_folder.filePath(QStringLiteral("out%1.pdf").arg(c.western));
        QStringList arguments {m_case, QStringLiteral("--statement"), out};
        if (c.western)
            arguments << QStringLiteral("--western-dates");
        const test::ProgramOutput run = test::RunProgram(QStringLiteral("rivola-calc"), arguments);
        ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
        EXPECT_EQ(run.out.toStdString(), "");
        ASSERT_EQ(test::PdfPageCount(out), 1);
        const auto words = test::PdfWords(out, 1);
        EXPECT_EQ(test::JoinedText(test::WordsIn(words, 480, 220, 1430, 300)), QStringLiteral("テスト金融"));
        EXPECT_EQ(test::JoinedText(test::WordsIn(words, 1650, 220, 2300, 300)), QStringLiteral("山田太郎"));
        EXPECT_EQ(test::JoinedText(test::WordsIn(words, 540, 320, 980, 400)), QString::fromUtf8(c.startDate));
        EXPECT_EQ(test::JoinedText(test::WordsIn(words, 1400, 320, 1800, 400)), QStringLiteral("123,456円"));
        EXPECT_EQ(test::JoinedText(test::WordsIn(words, 230, 400, 2270, 480)), QStringLiteral("和解交渉用"));
        EXPECT_EQ(test::JoinedText(test::WordsIn(words, 200, 580, 420, 640)), QString::fromUtf8(c.firstDate));
    }
}

// A case that takes the statutory overpayment rate says so: on a line of its own below the case's
// remarks, or, without remarks, below the table of the last page (the table keeps the rows it has
// without the note).
TEST_F(StatementCommand, TheStatutoryOverpaymentRateIsNamedOnALineOfItsOwn)
{
    const QString basis = QStringLiteral("過払利息：過払金発生時の法定利率（令和2年3月31日以前5％、4月1日以降3％）");
    struct Case {
        QString remarks;
        int noteTop, noteBottom, firstRowTop;
    };
    const Case cases[] = {{QStringLiteral("和解交渉用"), 480, 540, 640}, {QString(), 3300, 3360, 500}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.remarks.toStdString());
        QJsonObject edited = QJsonDocument::fromJson(caseFile(9)).object();
        edited[QStringLiteral("kabarai_houtei")] = true;
        edited[QStringLiteral("biko")] = c.remarks;
        test::WriteFile(m_case, QJsonDocument(edited).toJson());
        const QString out = m_folder.filePath(QStringLiteral("statutory.pdf"));
        const test::ProgramOutput run
            = test::RunProgram(QStringLiteral("rivola-calc"), {m_case, QStringLiteral("--statement"), out});
        ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
        const auto words = test::PdfWords(out, 1);
        if (!c.remarks.isEmpty()) {
            EXPECT_EQ(test::JoinedText(test::WordsIn(words, 230, 400, 2270, 480)), c.remarks);
        }
        EXPECT_EQ(test::JoinedText(test::WordsIn(words, 230, c.noteTop, 2270, c.noteBottom)), basis);
        EXPECT_EQ(test::JoinedText(test::WordsIn(words, 200, c.firstRowTop, 420, c.firstRowTop + 60)),
            QStringLiteral("平17/04/01"));
    }
}

TEST_F(StatementCommand, AFolderThatCannotBeWrittenFailsWithNoFileLeft)
{
    const QString missing = m_folder.filePath(QStringLiteral("no/such/folder/out.pdf"));
    test::ProgramOutput run
        = test::RunProgram(QStringLiteral("rivola-calc"), {m_case, QStringLiteral("--statement"), missing});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.err.contains(QStringLiteral("cannot write ") + missing)) << run.err.toStdString();
    EXPECT_FALSE(QFile::exists(missing));

    // A folder without write permission, for an ordinary user.
    QTemporaryDir shared;
    const QString locked = shared.filePath(QStringLiteral("locked"));
    ASSERT_TRUE(QDir().mkpath(locked));
    QFile::copy(m_case, shared.filePath(QStringLiteral("case.json")));
    QFile::setPermissions(shared.filePath(QStringLiteral("case.json")), QFile::ReadOwner | QFile::ReadOther);
    QFile::setPermissions(
        shared.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ExeOther | QFile::ReadOther);
    QFile::setPermissions(locked, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther);
    const QString target = locked + QStringLiteral("/out.pdf");
    QProcess process;
    const QStringList arguments {shared.filePath(QStringLiteral("case.json")), QStringLiteral("--statement"), target};
    if (::geteuid() == 0) {
        static QTemporaryDir programs;
        for (const QString& name : {QStringLiteral("rivola-calc"), QStringLiteral("rivola-calc-db")})
            QFile::copy(test::ProgramPath(name), programs.filePath(name));
        QFile::setPermissions(programs.path(),
            QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther);
        test::StartUnprivileged(process, programs.filePath(QStringLiteral("rivola-calc")), arguments);
    } else {
        process.start(test::ProgramPath(QStringLiteral("rivola-calc")), arguments);
    }
    ASSERT_TRUE(process.waitForFinished(60000));
    EXPECT_EQ(process.exitCode(), 1) << process.readAllStandardError().toStdString();
    EXPECT_TRUE(QDir(locked).entryList(QDir::Files | QDir::Hidden | QDir::System).isEmpty());
}

// The statement replaces only a regular file: an output path naming anything else (or a symbolic
// link, even to a regular file) is refused and left as it was, as is whatever a link points to.
TEST_F(StatementCommand, AnOutputPathThatIsNotARegularFileIsRefusedAndLeftAlone)
{
    const QString fifo = m_folder.filePath(QStringLiteral("fifo.pdf"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString folder = m_folder.filePath(QStringLiteral("folder.pdf"));
    ASSERT_TRUE(QDir().mkpath(folder));
    test::WriteFile(folder + QStringLiteral("/inside.txt"), "kept");
    const QString target = m_folder.filePath(QStringLiteral("target.pdf"));
    test::WriteFile(target, "earlier statement");
    const QString link = m_folder.filePath(QStringLiteral("link.pdf"));
    ASSERT_TRUE(QFile::link(target, link));
    const QString missing = m_folder.filePath(QStringLiteral("missing.pdf"));
    const QString dangling = m_folder.filePath(QStringLiteral("dangling.pdf"));
    ASSERT_TRUE(QFile::link(missing, dangling));
    // A character device of the test's own (the null device's numbers), never the machine's: a tool
    // with this fault, run as root, would replace whatever device it is given.
    const QString device = m_folder.filePath(QStringLiteral("device.pdf"));
    const bool haveDevice = ::mknod(QFile::encodeName(device).constData(), S_IFCHR | 0600, makedev(1, 3)) == 0;

    const struct {
        QString path;
        const char* kind;
    } cases[] = {
        {fifo, "a FIFO"},
        {folder, "a folder"},
        {link, "a symbolic link"},
        {dangling, "a symbolic link"},
        {device, "a character device"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        // Only root may make a device node.
        if (c.path == device && !haveDevice)
            continue;
        struct stat before { };
        ASSERT_EQ(::lstat(QFile::encodeName(c.path).constData(), &before), 0);
        const test::ProgramOutput run
            = test::RunProgram(QStringLiteral("rivola-calc"), {m_case, QStringLiteral("--statement"), c.path});
        EXPECT_EQ(run.exitCode, 2) << run.err.toStdString();
        EXPECT_EQ(run.out, QString());
        EXPECT_EQ(run.err,
            QStringLiteral("rivola-calc: %1: not a regular file (%2); the statement is written only to a regular "
                           "file or a new name\n")
                .arg(c.path, QLatin1String(c.kind)));
        struct stat after { };
        ASSERT_EQ(::lstat(QFile::encodeName(c.path).constData(), &after), 0);
        EXPECT_EQ(after.st_mode, before.st_mode);
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(after.st_rdev, before.st_rdev);
    }
    EXPECT_EQ(QDir(folder).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden | QDir::System),
        QStringList {QStringLiteral("inside.txt")});
    QFile earlier(target);
    ASSERT_TRUE(earlier.open(QIODevice::ReadOnly));
    EXPECT_EQ(earlier.readAll(), QByteArray("earlier statement"));
    EXPECT_FALSE(QFileInfo::exists(missing));

    // A regular file is replaced by the statement, as before.
    const QString regular = m_folder.filePath(QStringLiteral("regular.pdf"));
    test::WriteFile(regular, "old");
    const test::ProgramOutput replaced
        = test::RunProgram(QStringLiteral("rivola-calc"), {m_case, QStringLiteral("--statement"), regular});
    ASSERT_EQ(replaced.exitCode, 0) << replaced.err.toStdString();
    EXPECT_EQ(test::PdfPageCount(regular), 1);
}

// A case without history rows has no statement: refused, and no file is written.
TEST_F(StatementCommand, ACaseWithoutHistoryRowsIsRefused)
{
    test::WriteFile(m_case, caseFile(0));
    const QString out = m_folder.filePath(QStringLiteral("empty.pdf"));
    const test::ProgramOutput run
        = test::RunProgram(QStringLiteral("rivola-calc"), {m_case, QStringLiteral("--statement"), out});
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(run.out, QString());
    EXPECT_EQ(run.err, QStringLiteral("rivola-calc: %1: 履歴がありません。\n").arg(m_case));
    EXPECT_FALSE(QFile::exists(out));
}

TEST_F(StatementCommand, RefusesUnusableCommandLines)
{
    const struct {
        QStringList arguments;
        const char* message;
    } cases[] = {
        {{QStringLiteral("--statement"), QStringLiteral("x.pdf")}, "no case file given"},
        {{m_case, QStringLiteral("--statement")}, "--statement needs a value"},
        {{m_case, QStringLiteral("--western-dates"), QStringLiteral("--table"), QStringLiteral("recalc")},
            "--western-dates goes with --statement"},
        {{m_case, QStringLiteral("--statement"), QStringLiteral("x.pdf"), QStringLiteral("--table"),
             QStringLiteral("recalc")},
            "--statement goes with a case file only"},
    };
    for (const auto& c : cases) {
        const test::ProgramOutput run = test::RunProgram(QStringLiteral("rivola-calc"), c.arguments);
        EXPECT_EQ(run.exitCode, 2) << c.message;
        EXPECT_TRUE(run.err.contains(QString::fromUtf8(c.message))) << run.err.toStdString();
    }
    EXPECT_FALSE(QFile::exists(QStringLiteral("x.pdf")));
}

} // namespace
} // namespace rivola
