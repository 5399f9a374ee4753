// A save cut off from outside: the saving program killed (kill -9) on either store, or the
// database server stopped at once under it. Whatever the moment, a case is afterwards whole (all
// its rows of the version its case row names) or, cut off in its first save, absent.
#include "db/casestore.h"
#include "db/ensuretables.h"
#include "platform/dbengine/engineerror.h"
#include "tests/db/dbtestsupport.h"
#include "tests/db/tabletestfixture.h"

#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>

namespace rivola {
namespace {

// Rows of the saved cases: enough that a save takes a while on either store.
constexpr int kRows = 20000;

class CrashSafetyTest : public ::testing::TestWithParam<Store> {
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
        EnsureTables(location());
    }
    QString location() const { return GetParam() == Store::Server ? m_address : m_dir.path() + QLatin1Char('/'); }

    QTemporaryDir m_dir;
    QString m_address;
};

INSTANTIATE_TEST_SUITE_P(Stores, CrashSafetyTest, ::testing::Values(Store::Folder, Store::Server),
    [](const ::testing::TestParamInfo<Store>& info) {
        return std::string(info.param == Store::Folder ? "Folder" : "Server");
    });

// The helper's output up to a line starting with prefix (or its end), the lines as printed.
QStringList linesUntil(QProcess& helper, QStringList& lines, const QString& prefix)
{
    for (;;) {
        while (helper.canReadLine()) {
            lines << QString::fromUtf8(helper.readLine()).trimmed();
            if (lines.last().startsWith(prefix))
                return lines;
        }
        if (!helper.waitForReadyRead(60000))
            return lines;
    }
}

// The version whose save the helper was in when it was cut off (its last "begin"), and whether
// that save had ended ("done") before.
struct LastSave {
    int version = 0;
    bool ended = false;
};

LastSave lastSaveOf(const QStringList& lines)
{
    LastSave last;
    for (const QString& line : lines) {
        if (line.startsWith(QStringLiteral("begin ")))
            last = {line.mid(6).toInt(), false};
        else if (line.startsWith(QStringLiteral("done ")))
            last.ended = true;
    }
    return last;
}

// Checks that case seq, as stored now, is whole version `expected` or `orPrevious`; version 0
// stands for no case at all.
void expectWholeVersion(const QString& location, int seq, int expected, int orPrevious, const std::string& where)
{
    const std::optional<StoredCase> stored = LoadCase(location, seq);
    const int version = stored ? stored->attributes.START_KARI : 0;
    EXPECT_TRUE(version == expected || version == orPrevious)
        << where << ": version " << version << ", expected " << expected << " or " << orPrevious;
    if (!stored)
        return;
    EXPECT_EQ(stored->attributes, test::VersionedAttributes(seq, version)) << where;
    const std::vector<T_RIREKI_REC> rows = test::VersionedHistory(kRows, version);
    ASSERT_EQ(stored->history.size(), rows.size()) << where << " version " << version;
    for (std::size_t i = 0; i < rows.size(); ++i)
        ASSERT_EQ(stored->history[i], rows[i]) << where << " version " << version << " row " << i;
}

// Each round kills a program saving a case of its own: in odd rounds in its first save (the case
// must then be absent or whole), in even rounds in a later one (the version before, or the new
// one if the kill came after the commit).
TEST_P(CrashSafetyTest, AProgramKilledDuringASaveLeavesTheCaseWholeOrAbsent)
{
    int killedInFirstSave = 0;
    int killedInLaterSave = 0;
    for (int round = 1; round <= 6; ++round) {
        const std::string where = "round " + std::to_string(round);
        const bool firstSave = round % 2 == 1;
        QProcess saver;
        saver.start(test::DbHelperPath(),
            {QStringLiteral("save-forever"), location(), QString::number(round), QString::number(kRows)});
        ASSERT_TRUE(saver.waitForStarted());
        QStringList lines;
        linesUntil(saver, lines, firstSave ? QStringLiteral("begin 1") : QStringLiteral("begin 2"));
        ASSERT_FALSE(lines.isEmpty()) << where;
        QThread::msleep(QRandomGenerator::global()->bounded(GetParam() == Store::Server ? 150 : 30));
        saver.kill(); // SIGKILL: the program gets no chance to roll back itself
        ASSERT_TRUE(saver.waitForFinished(10000));
        while (saver.canReadLine())
            lines << QString::fromUtf8(saver.readLine()).trimmed();

        const LastSave last = lastSaveOf(lines);
        if (last.ended) {
            expectWholeVersion(location(), round, last.version, last.version, where);
            continue;
        }
        (last.version == 1 ? killedInFirstSave : killedInLaterSave) += 1;
        expectWholeVersion(location(), round, last.version, last.version - 1, where);
    }
    // Kills that all came between saves would prove nothing.
    EXPECT_GT(killedInFirstSave, 0);
    EXPECT_GT(killedInLaterSave, 0);

    // The store takes saves as before.
    SaveCase(location(), test::VersionedAttributes(1, 9), test::VersionedHistory(kRows, 9));
    expectWholeVersion(location(), 1, 9, 9, "after the kills");
}

class ServerCrashTest : public CrashSafetyTest {
protected:
    void TearDown() override
    {
        // Later tests of this process use the server again.
        EXPECT_EQ(test::RestartServer(), QString());
    }
};

INSTANTIATE_TEST_SUITE_P(Server, ServerCrashTest, ::testing::Values(Store::Server),
    [](const ::testing::TestParamInfo<Store>&) { return std::string("Server"); });

// The server stopped at once (as by a crash or a power cut of the server) while a program saves:
// the save fails with a message that names the server, and after the server's restart the case
// is whole, with nothing of the cut-off save in it.
TEST_P(ServerCrashTest, AServerStoppedDuringASaveGivesAMessageNamingItAndLeavesNothingHalfSaved)
{
    QProcess saver;
    saver.start(test::DbHelperPath(),
        {QStringLiteral("save-until-error"), location(), QStringLiteral("4"), QString::number(kRows)});
    ASSERT_TRUE(saver.waitForStarted());
    QStringList lines;
    linesUntil(saver, lines, QStringLiteral("begin 3"));
    ASSERT_TRUE(lines.contains(QStringLiteral("begin 3"))) << lines.join(QLatin1Char('\n')).toStdString();
    QThread::msleep(QRandomGenerator::global()->bounded(100));
    ASSERT_TRUE(test::CrashServer());
    linesUntil(saver, lines, QStringLiteral("code "));
    ASSERT_TRUE(saver.waitForFinished(60000));
    ASSERT_FALSE(lines.isEmpty());

    // Cut off in the middle of its work the connection is lost; between two saves, the next one
    // cannot connect, or (the server still answering while it stops) is refused. Either way the
    // message names the server.
    const QString report = lines.last();
    const QString address = QRegularExpression::escape(location());
    const QRegularExpression messages[] = {
        QRegularExpression(QStringLiteral("^code 11047 データベースサーバー '%1' との接続が切れました"
                                          "(（テーブル '(SinseiT13|SinseiT32)'）)?$")
                               .arg(address)),
        QRegularExpression(
            QStringLiteral("^code 11010 データベースサーバー '%1' に接続できません（テーブル 'SinseiT13'）$")
                .arg(address)),
        QRegularExpression(
            QStringLiteral("^code 11013 データベースサーバー '%1' への接続が拒否されました（テーブル 'SinseiT13'）$")
                .arg(address)),
    };
    EXPECT_TRUE(std::any_of(std::begin(messages), std::end(messages), [&](const QRegularExpression& message) {
        return message.match(report).hasMatch();
    })) << report.toStdString();

    ASSERT_EQ(test::RestartServer(), QString());
    // Nothing half-saved: the case is whole, of a version saved before or (had the server
    // committed it just before it stopped) of the cut-off save itself.
    const LastSave last = lastSaveOf(lines);
    const std::optional<StoredCase> stored = LoadCase(location(), 4);
    ASSERT_TRUE(stored.has_value());
    const int version = stored->attributes.START_KARI;
    EXPECT_GE(version, 1);
    EXPECT_LE(version, last.version);
    expectWholeVersion(location(), 4, version, version, "after the restart");
    // And the server takes saves again.
    SaveCase(location(), test::VersionedAttributes(4, 11), test::VersionedHistory(kRows, 11));
    expectWholeVersion(location(), 4, 11, 11, "saved after the restart");
}

} // namespace
} // namespace rivola
