// Several processes on one database folder: concurrent saves, a save killed half-way, a folder
// this process may not write to, and several programs making the tables of an empty database
// (folder or server) at once.
#include "db/caseduplication.h"
#include "db/casestore.h"
#include "db/ensuretables.h"
#include "platform/dbengine/engineerror.h"
#include "tests/db/dbtestsupport.h"
#include "tests/db/tabletestfixture.h"
#include "tests/support/testpaths.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <memory>
#include <set>

#include <unistd.h>

namespace rivola {
namespace {

// A case is whole when its rows all belong to the version its case row names.
void expectWhole(const StoredCase& stored, int baseRows, const char* where)
{
    const int version = stored.attributes.START_KARI;
    EXPECT_EQ(stored.attributes, test::VersionedAttributes(stored.attributes.SEQ, version)) << where;
    const std::vector<T_RIREKI_REC> expected = test::VersionedHistory(baseRows, version);
    ASSERT_EQ(stored.history.size(), expected.size()) << where << " version " << version;
    for (std::size_t i = 0; i < expected.size(); ++i)
        ASSERT_EQ(stored.history[i], expected[i]) << where << " version " << version << " row " << i;
}

class MultiProcessTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        ASSERT_TRUE(QFile::exists(test::DbHelperPath()));
        test::ResetDbSettings();
        EnsureTables(folder());
    }
    QString folder() const { return m_dir.path() + QLatin1Char('/'); }

    QTemporaryDir m_dir;
};

// Reads one line the helper printed, waiting for it.
QString helperLine(QProcess& helper)
{
    while (!helper.canReadLine()) {
        if (!helper.waitForReadyRead(20000))
            return QStringLiteral("(no line; state %1)").arg(helper.state());
    }
    return QString::fromUtf8(helper.readLine()).trimmed();
}

TEST_F(MultiProcessTest, TwoProcessesDuplicatingAtOnceGiveOneCopyAndAKeyViolation)
{
    SaveCase(folder(), test::VersionedAttributes(7, 1), test::VersionedHistory(25, 1));
    SaveCase(folder(), test::VersionedAttributes(3, 2), test::VersionedHistory(4, 2));
    QProcess winner;
    QProcess loser;
    winner.start(test::DbHelperPath(), {QStringLiteral("duplicate-paused"), folder(), QStringLiteral("7")});
    loser.start(test::DbHelperPath(), {QStringLiteral("duplicate-paused"), folder(), QStringLiteral("3")});
    // Both have read the same new number before either writes.
    ASSERT_EQ(helperLine(winner), QStringLiteral("numbered 8"));
    ASSERT_EQ(helperLine(loser), QStringLiteral("numbered 8"));
    winner.write("go\n");
    EXPECT_EQ(helperLine(winner), QStringLiteral("ok"));
    loser.write("go\n");
    EXPECT_TRUE(helperLine(loser).startsWith(QStringLiteral("code 9729 "))) << "the later insert was not refused";
    ASSERT_TRUE(winner.waitForFinished());
    ASSERT_TRUE(loser.waitForFinished());

    // The winner's copy of case 7 is whole; nothing of case 3 went in under 8.
    const std::optional<StoredCase> copy = LoadCase(folder(), 8);
    ASSERT_TRUE(copy.has_value());
    EXPECT_EQ(copy->attributes.GYOSYA_NAME, "creditor 7(コピー)");
    EXPECT_EQ(copy->history, test::VersionedHistory(25, 1));
    EXPECT_EQ(ListCases(folder()).size(), 3u);
}

// Two PCs pressing 完了 on new cases at the same moment, fifty times: every case gets a number of
// its own and stays whole.
TEST_F(MultiProcessTest, TwoProcessesSavingNewCasesAtOnceNeverShareANumber)
{
    constexpr int kRounds = 50;
    std::set<int> numbers;
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE(round);
        const QString go = folder() + QStringLiteral("go%1").arg(round);
        QProcess first;
        QProcess second;
        first.start(
            test::DbHelperPath(), {QStringLiteral("save-new-when"), folder(), QString::number(2 * round + 1), go});
        second.start(
            test::DbHelperPath(), {QStringLiteral("save-new-when"), folder(), QString::number(2 * round + 2), go});
        ASSERT_EQ(helperLine(first), QStringLiteral("ready"));
        ASSERT_EQ(helperLine(second), QStringLiteral("ready"));
        test::WriteFile(go, "go");
        const QString a = helperLine(first);
        const QString b = helperLine(second);
        ASSERT_TRUE(first.waitForFinished());
        ASSERT_TRUE(second.waitForFinished());
        ASSERT_TRUE(a.startsWith(QStringLiteral("number ")) && b.startsWith(QStringLiteral("number ")))
            << a.toStdString() << " / " << b.toStdString();
        const int numberA = a.mid(7).toInt();
        const int numberB = b.mid(7).toInt();
        ASSERT_NE(numberA, numberB);
        EXPECT_TRUE(numbers.insert(numberA).second && numbers.insert(numberB).second) << "a number given twice";
    }
    const std::vector<CaseListEntry> cases = ListCases(folder());
    ASSERT_EQ(cases.size(), static_cast<std::size_t>(2 * kRounds));
    std::set<int> versions;
    for (const CaseListEntry& entry : cases) {
        const std::optional<StoredCase> stored = LoadCase(folder(), entry.SEQ);
        ASSERT_TRUE(stored.has_value());
        // Whole: its rows belong to the version its case row names.
        EXPECT_EQ(stored->history, test::VersionedHistory(3, stored->attributes.START_KARI)) << entry.SEQ;
        versions.insert(stored->attributes.START_KARI);
    }
    EXPECT_EQ(versions.size(), static_cast<std::size_t>(2 * kRounds)) << "every saved case is there";
}

TEST_F(MultiProcessTest, TwoProcessesSavingAtOnceLoseAndMixNothing)
{
    constexpr int kRows = 1000;
    constexpr int kTimes = 100;
    QProcess first;
    QProcess second;
    const QStringList common = {QStringLiteral("save-loop"), folder()};
    first.start(test::DbHelperPath(),
        common + QStringList {QStringLiteral("1"), QString::number(kRows), QString::number(kTimes)});
    second.start(test::DbHelperPath(),
        common + QStringList {QStringLiteral("2"), QString::number(kRows), QString::number(kTimes)});
    ASSERT_TRUE(first.waitForStarted());
    ASSERT_TRUE(second.waitForStarted());

    // Meanwhile this process reads: every case it sees is whole.
    int looks = 0;
    while (first.state() != QProcess::NotRunning || second.state() != QProcess::NotRunning) {
        try {
            for (const CaseListEntry& entry : ListCases(folder())) {
                const std::optional<StoredCase> stored = LoadCase(folder(), entry.SEQ);
                ASSERT_TRUE(stored.has_value());
                expectWhole(*stored, kRows, "while saving");
            }
            ++looks;
        } catch (const EngineError& error) {
            ASSERT_EQ(error.code, EngineCode::SharingViolation) << error.what();
        }
        first.waitForFinished(20);
        second.waitForFinished(20);
    }
    ASSERT_EQ(first.exitStatus(), QProcess::NormalExit);
    ASSERT_EQ(second.exitStatus(), QProcess::NormalExit);
    const QString firstOut = QString::fromUtf8(first.readAllStandardOutput()).trimmed();
    const QString secondOut = QString::fromUtf8(second.readAllStandardOutput()).trimmed();
    EXPECT_EQ(first.exitCode(), 0) << firstOut.toStdString();
    EXPECT_EQ(second.exitCode(), 0) << secondOut.toStdString();
    EXPECT_TRUE(firstOut.startsWith(QStringLiteral("ok "))) << firstOut.toStdString();
    EXPECT_TRUE(secondOut.startsWith(QStringLiteral("ok "))) << secondOut.toStdString();
    EXPECT_GT(looks, 0);

    // Each case ends as the last version its process saved.
    const std::vector<CaseListEntry> cases = ListCases(folder());
    ASSERT_EQ(cases.size(), 2u);
    for (const CaseListEntry& entry : cases) {
        const std::optional<StoredCase> stored = LoadCase(folder(), entry.SEQ);
        ASSERT_TRUE(stored.has_value());
        expectWhole(*stored, kRows, "after saving");
        EXPECT_EQ(entry.rows, static_cast<std::int64_t>(stored->history.size()));
    }
    std::cout << "first: " << firstOut.toStdString() << ", second: " << secondOut.toStdString() << ", reads: " << looks
              << "\n";
}

TEST_F(MultiProcessTest, AProcessKilledDuringASaveLeavesTheOldOrTheNewVersionWhole)
{
    constexpr int kRows = 20000;
    int killedMidSave = 0;
    for (int round = 0; round < 8; ++round) {
        QProcess saver;
        saver.start(test::DbHelperPath(),
            {QStringLiteral("save-forever"), folder(), QStringLiteral("0"), QString::number(kRows)});
        ASSERT_TRUE(saver.waitForStarted());
        // Let it finish at least one save, then kill it at some point of a later one.
        QString output;
        while (!output.contains(QStringLiteral("done 1")) && saver.state() == QProcess::Running) {
            saver.waitForReadyRead(1000);
            output += QString::fromUtf8(saver.readAllStandardOutput());
        }
        ASSERT_TRUE(output.contains(QStringLiteral("done 1"))) << output.toStdString();
        QThread::msleep(QRandomGenerator::global()->bounded(10, 250));
        saver.kill();
        ASSERT_TRUE(saver.waitForFinished(10000));
        output += QString::fromUtf8(saver.readAllStandardOutput());

        const QStringList lines = output.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        ASSERT_FALSE(lines.isEmpty());
        const QString lastLine = lines.last();
        const int lastVersion = lastLine.section(QLatin1Char(' '), 1).toInt();
        const bool midSave = lastLine.startsWith(QStringLiteral("begin"));
        killedMidSave += midSave ? 1 : 0;

        const std::optional<StoredCase> stored = LoadCase(folder(), 0);
        ASSERT_TRUE(stored.has_value());
        expectWhole(*stored, kRows, "after the kill");
        // A save cut off leaves the version before it, or (killed after its commit) its own.
        const int version = stored->attributes.START_KARI;
        if (midSave)
            EXPECT_TRUE(version == lastVersion - 1 || version == lastVersion) << version << " " << lastVersion;
        else
            EXPECT_EQ(version, lastVersion);
    }
    // The kills must have hit saves in progress, or the test proves nothing.
    EXPECT_GT(killedMidSave, 0);
    // The folder is usable after all of it, and the journals of the cut-off saves are gone. A kill
    // between the creation of a super-journal and its first write leaves it empty; such a one goes
    // once it has been empty for a while, so the test lets that while pass.
    for (const QString& name : QDir(folder()).entryList({QStringLiteral("*.dat-mj*")}, QDir::Files)) {
        QFile superJournal(folder() + name);
        if (superJournal.size() == 0 && superJournal.open(QIODevice::ReadWrite))
            superJournal.setFileTime(QDateTime::currentDateTime().addSecs(-60), QFileDevice::FileModificationTime);
    }
    SaveCase(folder(), test::VersionedAttributes(0, 7), test::VersionedHistory(10, 7));
    expectWhole(*LoadCase(folder(), 0), 10, "after the restart");
    EXPECT_EQ(test::FilesIn(folder()),
        (QStringList {QStringLiteral("CSConM.dat"), QStringLiteral("Opcfg.dat"), QStringLiteral("SinseiT13.dat"),
            QStringLiteral("SinseiT32.dat")}));
}

TEST_F(MultiProcessTest, AFolderThatCannotBeWrittenGivesAccessDenied)
{
    // As root every permission is granted, so the helper gives up its rights first.
    ASSERT_TRUE(QFile::setPermissions(m_dir.path(),
        QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther
            | QFile::ExeOther));
    const QString readOnly = folder() + QStringLiteral("readonly/");
    const QString withTables = folder() + QStringLiteral("tables/");
    ASSERT_TRUE(QDir().mkpath(readOnly));
    ASSERT_TRUE(QDir().mkpath(withTables));
    EnsureTables(withTables);
    const auto readAndExecute
        = QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther;
    for (const QString& file : QDir(withTables).entryList(QDir::Files))
        ASSERT_TRUE(QFile::setPermissions(withTables + file, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    ASSERT_TRUE(QFile::setPermissions(readOnly, readAndExecute));
    ASSERT_TRUE(QFile::setPermissions(withTables, readAndExecute));

    const auto run = [](const QStringList& arguments) {
        QProcess helper;
        helper.start(test::DbHelperPath(), QStringList {QStringLiteral("--unprivileged")} + arguments);
        EXPECT_TRUE(helper.waitForFinished(60000));
        return QString::fromUtf8(helper.readAllStandardOutput()).trimmed();
    };
    const QString ensure = run({QStringLiteral("ensure"), readOnly});
    EXPECT_TRUE(ensure.startsWith(QStringLiteral("code 11013"))) << ensure.toStdString();
    const QString save = run({QStringLiteral("save"), withTables, QStringLiteral("0")});
    EXPECT_TRUE(save.startsWith(QStringLiteral("code 11013"))) << save.toStdString();

    QFile::setPermissions(readOnly, readAndExecute | QFile::WriteOwner);
    QFile::setPermissions(withTables, readAndExecute | QFile::WriteOwner);
    EXPECT_EQ(test::FilesIn(readOnly), QStringList());
    EXPECT_TRUE(ListCases(withTables).empty());
}

TEST_F(MultiProcessTest, EveryTableOfAFolderThatMayNotBeReadGivesAccessDenied)
{
    // A client opens CSConM first; a server EnsureTables; either way every open must say "denied".
    ASSERT_TRUE(QFile::setPermissions(m_dir.path(),
        QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther
            | QFile::ExeOther));
    struct Case {
        const char* what;
        QFile::Permissions permissions;
    } const cases[] = {
        {"no permission at all", QFile::Permissions()},
        {"listing without entering", QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther},
    };
    for (const Case& c : cases) {
        const QString denied
            = folder() + QString::fromLatin1(c.what).replace(QLatin1Char(' '), QLatin1Char('-')) + QLatin1Char('/');
        ASSERT_TRUE(QDir().mkpath(denied));
        EnsureTables(denied);
        ASSERT_TRUE(QFile::setPermissions(denied, c.permissions));
        for (const char* table : {"CSConM", "SinseiT13", "SinseiT32", "Opcfg"}) {
            QProcess helper;
            helper.start(test::DbHelperPath(),
                {QStringLiteral("--unprivileged"), QStringLiteral("open"), denied, QString::fromLatin1(table)});
            ASSERT_TRUE(helper.waitForFinished(60000));
            const QString out = QString::fromUtf8(helper.readAllStandardOutput()).trimmed();
            EXPECT_EQ(out.toStdString(),
                QStringLiteral("code 11013 テーブル '%1' のファイル '%2%1.dat' へのアクセスが拒否されました")
                    .arg(QString::fromLatin1(table), denied)
                    .toStdString())
                << c.what;
        }
        QProcess ensure;
        ensure.start(test::DbHelperPath(), {QStringLiteral("--unprivileged"), QStringLiteral("ensure"), denied});
        ASSERT_TRUE(ensure.waitForFinished(60000));
        const QString out = QString::fromUtf8(ensure.readAllStandardOutput()).trimmed();
        EXPECT_TRUE(out.startsWith(QStringLiteral("code 11013 "))) << c.what << " ensure: " << out.toStdString();
        ASSERT_TRUE(QFile::setPermissions(denied, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    }
}

// An empty database, a folder or one on the tests' own server.
class EmptyDatabaseTest : public ::testing::TestWithParam<Store> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        ASSERT_TRUE(QFile::exists(test::DbHelperPath()));
        test::ResetDbSettings();
        if (GetParam() == Store::Server) {
            QString why;
            m_address = test::NewServerDatabase(&why);
            ASSERT_FALSE(m_address.isEmpty()) << why.toStdString();
        }
    }
    QString location() const { return GetParam() == Store::Server ? m_address : m_dir.path() + QLatin1Char('/'); }

    QTemporaryDir m_dir;
    QString m_address;
};

INSTANTIATE_TEST_SUITE_P(Stores, EmptyDatabaseTest, ::testing::Values(Store::Folder, Store::Server),
    [](const ::testing::TestParamInfo<Store>& info) {
        return std::string(info.param == Store::Folder ? "Folder" : "Server");
    });

// Four PCs started on an empty database at the same moment each make sure of the tables: one set
// of tables and one settings row come of it, and none of them reports an error.
TEST_P(EmptyDatabaseTest, FourProgramsMakingTheTablesAtOnceLeaveOneSetAndOneSettingsRow)
{
    std::vector<std::unique_ptr<QProcess>> helpers;
    for (int i = 0; i < 4; ++i) {
        helpers.push_back(std::make_unique<QProcess>());
        helpers.back()->start(test::DbHelperPath(), {QStringLiteral("ensure"), location()});
    }
    for (const auto& helper : helpers) {
        ASSERT_TRUE(helper->waitForFinished(60000));
        EXPECT_EQ(QString::fromUtf8(helper->readAllStandardOutput()).trimmed(), QStringLiteral("ok"));
    }

    const QStringList tables
        = {QStringLiteral("CSConM"), QStringLiteral("Opcfg"), QStringLiteral("SinseiT13"), QStringLiteral("SinseiT32")};
    if (GetParam() == Store::Server) {
        QStringList rows;
        ASSERT_EQ(test::RunAsSuperuser(m_address,
                      QStringLiteral("SELECT table_name FROM information_schema.tables WHERE table_schema = "
                                     "'public' ORDER BY table_name"),
                      &rows),
            QString());
        EXPECT_EQ(rows, tables);
    } else {
        QStringList files;
        for (const QString& table : tables)
            files << table + QStringLiteral(".dat");
        EXPECT_EQ(test::FilesIn(location()), files);
    }
    Database database(location());
    Table opcfg(database, QStringLiteral("Opcfg"));
    opcfg.open();
    EXPECT_EQ(opcfg.recordCount(), 1);
}

// Two and then four PCs starting the program at once on an empty database, through the whole
// start-up with its creation lock: every one starts without a message, and one set of tables and
// one settings row come of it.
TEST_P(EmptyDatabaseTest, TwoAndFourProgramsStartingAtOnceBuildOneDatabaseWithoutAMessage)
{
    const bool onServer = GetParam() == Store::Server;
    for (const int count : {2, 4}) {
        SCOPED_TRACE(count);
        // One program folder as on every PC, with its own settings; on a server "DBPath.ini" names it.
        const QString programFolder = m_dir.path() + QStringLiteral("/Kestrum%1/Rivola/").arg(count);
        ASSERT_TRUE(QDir().mkpath(programFolder));
        QString database = programFolder + QStringLiteral("RivolaDB/");
        if (onServer) {
            QString why;
            database = test::NewServerDatabase(&why);
            ASSERT_FALSE(database.isEmpty()) << why.toStdString();
            test::WriteFile(programFolder + QStringLiteral("DBPath.ini"),
                (QStringLiteral("[DBISAM]\r\nDBISAMDatabase1=") + database + QStringLiteral("\r\n")).toUtf8());
        }
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), m_dir.path() + QStringLiteral("/config%1").arg(count));

        std::vector<std::unique_ptr<QProcess>> helpers;
        for (int i = 0; i < count; ++i) {
            helpers.push_back(std::make_unique<QProcess>());
            helpers.back()->setProcessEnvironment(environment);
            helpers.back()->start(
                test::DbHelperPath(), {QStringLiteral("start"), programFolder, QStringLiteral("200")});
        }
        for (const auto& helper : helpers) {
            ASSERT_TRUE(helper->waitForFinished(60000));
            EXPECT_EQ(QString::fromUtf8(helper->readAllStandardOutput()).trimmed(), QStringLiteral("ok"));
        }

        QStringList tables;
        if (onServer) {
            ASSERT_EQ(test::RunAsSuperuser(database,
                          QStringLiteral("SELECT table_name FROM information_schema.tables WHERE table_schema = "
                                         "'public' ORDER BY table_name"),
                          &tables),
                QString());
        } else {
            tables = test::FilesIn(database);
        }
        QStringList expected = {QStringLiteral("CSConM"), QStringLiteral("Opcfg"), QStringLiteral("SinseiT13"),
            QStringLiteral("SinseiT32")};
        if (!onServer) {
            for (QString& table : expected)
                table += QStringLiteral(".dat");
        }
        EXPECT_EQ(tables, expected);
        Database opened(database);
        Table opcfg(opened, QStringLiteral("Opcfg"));
        opcfg.open();
        EXPECT_EQ(opcfg.recordCount(), 1);
    }
}

} // namespace
} // namespace rivola
