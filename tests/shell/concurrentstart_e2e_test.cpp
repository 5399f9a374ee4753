// Several copies of the program started at the same moment on one fresh database folder, as two
// PCs starting for the first time would: every copy comes up without a message and the folder
// ends with the four tables and one settings row.
#include "db/tables.h"
#include "platform/dbengine/database.h"
#include "platform/dbengine/table.h"
#include "shell/singleinstance.h"
#include "tests/support/testpaths.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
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

class ConcurrentStartEndToEndTest : public ::testing::Test {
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
        const QString database = m_programFolder + QStringLiteral("/RivolaDB");
        QDir(database).removeRecursively();
        QFile::remove(m_programFolder + QStringLiteral("/DBPath.ini"));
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

    QStringList m_names;
    QStringList m_programs;

private:
    QTemporaryDir m_dir;
    QString m_programFolder;
};

TEST_F(ConcurrentStartEndToEndTest, TwoAndThenFourFirstStartsAtOnceShowNothingAndBuildOneDatabase)
{
    // Fifty rounds: the first half starts two copies at once, the second half four.
    constexpr int kRounds = 50;
    for (int round = 0; round < kRounds; ++round) {
        const int count = round < kRounds / 2 ? 2 : 4;
        const QStringList shown = startAtOnce(count, round);
        ASSERT_EQ(shown.join(QLatin1Char('\n')).toStdString(), "") << count << " at once, round " << round;
        ASSERT_EQ(QDir(databaseFolder())
                      .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name),
            (QStringList {QStringLiteral("CSConM.dat"), QStringLiteral("DBInUse.NET"), QStringLiteral("Opcfg.dat"),
                QStringLiteral("SinseiT13.dat"), QStringLiteral("SinseiT32.dat")}))
            << count << " at once, round " << round;
        Database database(databaseFolder());
        Table opcfg(database, TableName::Opcfg());
        opcfg.open();
        ASSERT_EQ(opcfg.recordCount(), 1) << count << " at once, round " << round;
    }
}

} // namespace
} // namespace rivola
