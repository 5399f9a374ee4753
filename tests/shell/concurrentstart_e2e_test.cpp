// Several copies of the program started at the same moment on one fresh database, as two PCs
// starting for the first time would: every copy comes up without a message and the database
// ends with the four tables and one settings row. The database is the program's own folder, or a
// new database of the tests' own server named in "DBPath.ini".
#include "db/tables.h"
#include "platform/dbengine/database.h"
#include "platform/dbengine/table.h"
#include "shell/singleinstance.h"
#include "tests/support/testpaths.h"
#include "tests/support/testserver.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <signal.h>

#include <csignal>
#include <memory>
#include <vector>

namespace rivola {
namespace {

enum class Store { Folder, Server };

class ConcurrentStartEndToEndTest : public ::testing::TestWithParam<Store> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_programFolder = m_dir.filePath(QStringLiteral("Kestrum/Rivola"));
        for (int i = 0; i < 4; ++i) {
            const QString name = QStringLiteral("Rivola1-start%1").arg(i);
            m_names << name;
            m_programs << test::CopyProgram(QStringLiteral("Rivola1"), m_programFolder, name);
        }
    }
    void TearDown() override
    {
        for (const QString& name : m_names)
            QFile::remove(SingleInstance::MarkerPathFor(name));
    }

    // Starts the first count copies at once on a fresh database folder with fresh settings, waits
    // until each is up or has ended, and closes them. Returns the messages they showed.
    QStringList startAtOnce(int count, int round)
    {
        QDir(databaseFolder()).removeRecursively();
        QFile::remove(m_programFolder + QStringLiteral("/DBPath.ini"));
        if (onServer()) {
            QString why;
            m_address = test::NewServerDatabase(&why);
            EXPECT_FALSE(m_address.isEmpty()) << why.toStdString();
            test::WriteFile(m_programFolder + QStringLiteral("/DBPath.ini"),
                (QStringLiteral("[DBISAM]\r\nDBISAMDatabase1=") + m_address + QStringLiteral("\r\n")).toUtf8());
        }
        const QString config = m_dir.filePath(QStringLiteral("config%1-%2").arg(count).arg(round));
        const QString askLog = m_dir.filePath(QStringLiteral("ask%1-%2.log").arg(count).arg(round));
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), config);
        environment.insert(QStringLiteral("RIVOLA_ASK_LOG"), askLog);

        std::vector<std::unique_ptr<QProcess>> runs;
        for (int i = 0; i < count; ++i) {
            auto process = std::make_unique<QProcess>();
            process->setProcessEnvironment(environment);
            process->setProcessChannelMode(QProcess::ForwardedChannels);
            process->start(m_programs[i], {});
            runs.push_back(std::move(process));
        }
        for (int i = 0; i < count; ++i) {
            EXPECT_TRUE(runs[i]->waitForStarted(10000));
            // Up: it answers on its socket. A copy that showed a message may have ended instead.
            const QDeadlineTimer deadline(30000);
            while (!deadline.hasExpired() && runs[i]->state() == QProcess::Running
                && SingleInstance::Request(m_names[i], QStringLiteral("ping"), 500) != QStringLiteral("unknown"))
                QThread::msleep(20);
            EXPECT_FALSE(deadline.hasExpired()) << m_names[i].toStdString() << " did not come up";
        }
        // Ended all at once, as a logoff would: the orderly end of each runs on the signal.
        for (const auto& run : runs) {
            if (run->state() == QProcess::Running)
                ::kill(static_cast<pid_t>(run->processId()), SIGTERM);
        }
        for (int i = 0; i < count; ++i) {
            if (!runs[i]->waitForFinished(20000)) {
                ADD_FAILURE() << m_names[i].toStdString() << " did not end";
                runs[i]->kill();
                runs[i]->waitForFinished(5000);
            }
        }
        return test::AskLogLines(askLog);
    }

    QString databaseFolder() const { return m_programFolder + QStringLiteral("/RivolaDB/"); }
    bool onServer() const { return GetParam() == Store::Server; }
    // The database the copies started on.
    QString database() const { return onServer() ? m_address : databaseFolder(); }
    // What the database holds: the folder's entries, or the server's tables.
    QStringList entries() const
    {
        if (!onServer())
            return QDir(databaseFolder())
                .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name);
        QStringList tables;
        const QString error = test::RunAsSuperuser(m_address,
            QStringLiteral("SELECT table_name FROM information_schema.tables WHERE table_schema = 'public' "
                           "ORDER BY table_name"),
            &tables);
        EXPECT_EQ(error, QString());
        // A copy on a server makes no folder of its own.
        if (QFileInfo::exists(databaseFolder()))
            tables << QStringLiteral("<folder made>");
        return tables;
    }

    QStringList m_names;
    QStringList m_programs;

private:
    QTemporaryDir m_dir;
    QString m_programFolder;
    QString m_address;
};

INSTANTIATE_TEST_SUITE_P(Stores, ConcurrentStartEndToEndTest, ::testing::Values(Store::Folder, Store::Server),
    [](const ::testing::TestParamInfo<Store>& info) {
        return std::string(info.param == Store::Folder ? "Folder" : "Server");
    });

TEST_P(ConcurrentStartEndToEndTest, TwoAndThenFourFirstStartsAtOnceShowNothingAndBuildOneDatabase)
{
    // The first half of the rounds starts two copies at once, the second half four. Fifty on a
    // folder; on a server, where a copy that finds the creation lock taken waits a whole pause of
    // three seconds, six.
    const int rounds = onServer() ? 6 : 50;
    const QStringList expected = onServer()
        ? QStringList {QStringLiteral("CSConM"), QStringLiteral("Opcfg"), QStringLiteral("SinseiT13"),
            QStringLiteral("SinseiT32")}
        : QStringList {QStringLiteral("CSConM.dat"), QStringLiteral("DBInUse.NET"), QStringLiteral("Opcfg.dat"),
            QStringLiteral("SinseiT13.dat"), QStringLiteral("SinseiT32.dat")};
    for (int round = 0; round < rounds; ++round) {
        const int count = round < rounds / 2 ? 2 : 4;
        const QStringList shown = startAtOnce(count, round);
        ASSERT_EQ(shown.join(QLatin1Char('\n')).toStdString(), "") << count << " at once, round " << round;
        ASSERT_EQ(entries(), expected) << count << " at once, round " << round;
        Database opened(database());
        Table opcfg(opened, TableName::Opcfg());
        opcfg.open();
        ASSERT_EQ(opcfg.recordCount(), 1) << count << " at once, round " << round;
    }
}

} // namespace
} // namespace rivola
