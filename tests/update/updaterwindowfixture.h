/*
 * Holds the state and helpers the updater window tests share: the fixed texts the window asks, a
 * file reader for comparing results, and a fixture that rebuilds the installation and clears the
 * stored settings. Tests call SetUp, then setVersions, then construct the window from
 * environment(). Afterwards they read back m_closeRequests and m_started, which the environment's
 * callbacks fill.
 */
#pragma once

#include "platform/os/settings.h"
#include "tests/support/scriptedasker.h"
#include "tests/support/testpaths.h"
#include "tests/update/updatertestsupport.h"
#include "update/updaterwindow.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// The updater window's tests share one installation in a temporary folder, a signed download site
// on 127.0.0.1 and an environment that records what the window asks of the world around it.
namespace rivola::test {

inline const QString kConst = QStringLiteral("CONST");
// A fixed day number that the environment's clock always returns, so stored check days can be
// compared exactly.
inline constexpr int kToday = 46100;
inline const QString kForceQuestion
    = QStringLiteral("プログラムのアップデートチェックが実行されていないため、サーバーの最新バ"
                     "ージョンを確認できません。\r\nアップデートの強制実行を可能にしますか？");
inline const QString kNoConnection = QStringLiteral("指定したURLに接続できませんでした。");
inline const QString kDownloadFailed
    = QStringLiteral("アップデートに失敗しました。インターネットの接続を確認してください。");
inline const QString kInstallFailed
    = QStringLiteral("プログラムのインストールに失敗しました。元のプログラムをそのまま使えます。");
inline const QString kDone = QStringLiteral("完了しました。");

inline QByteArray contents(const QString& path)
{
    QFile file(path);
    // Returns "(missing)" for an absent or unreadable file, so comparisons need no separate
    // existence check.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
}

class UpdaterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_maker = m_dir.path() + QStringLiteral("/Kestrum/");
        m_program = m_maker + QStringLiteral("Rivola/");
        // Each case of a table starts from a fresh installation.
        QDir(m_maker).removeRecursively();
        // mkpath also recreates the maker folder that was just removed.
        ASSERT_TRUE(QDir().mkpath(m_program));
        test::WriteFile(m_program + QStringLiteral("Rivola1"), test::FakeProgram(QStringLiteral("1.0.0.0")));
        // Removes the stored versions, the check day and the proxy settings, so no value from a
        // previous case reaches this one.
        Settings versions(VersionKey());
        for (const char* name : {"NowVersion", "Version", "CSKubun"})
            versions.deleteValue(kConst, QString::fromLatin1(name));
        Settings(AppKeyFor(QStringLiteral("1.0.0.0"))).deleteValue(kConst, QStringLiteral("UP_KAKUNIN_DAY"));
        for (const char* name : {"PROXY", "PROXY_ADDRESS", "PROXY_PORT"})
            Settings(AppKeyFor(QStringLiteral("1.0.0.0")))
                .deleteValue(QStringLiteral("SETTING"), QString::fromLatin1(name));
        // The close answer and the recorders are reset, but m_site is not, so tests remove what an
        // earlier case published.
        m_closeAnswer = QStringLiteral("closed");
        m_closeRequests = 0;
        m_started.clear();
    }
    void setVersions(const char* now, const char* latest, int csKind = 1)
    {
        Settings versions(VersionKey());
        // A null argument leaves that key deleted, as SetUp left it; CSKubun is always written.
        if (now)
            versions.writeText(kConst, QStringLiteral("NowVersion"), QString::fromUtf8(now));
        if (latest)
            versions.writeText(kConst, QStringLiteral("Version"), QString::fromUtf8(latest));
        versions.writeInteger(kConst, QStringLiteral("CSKubun"), csKind);
    }
    UpdaterEnvironment environment()
    {
        UpdaterEnvironment env;
        env.programFolder = m_program;
        env.ownVersion = QStringLiteral("1.0.0.0");
        env.today = [] { return kToday; };
        env.downloadBase = m_site.base();
        env.publicKey = m_site.publicKey();
        // Counts each close request and checks that it names the program file; the reply is
        // whatever m_closeAnswer holds.
        env.closeMainProgram = [this](const QString& programFile) {
            ++m_closeRequests;
            EXPECT_EQ(programFile, QStringLiteral("Rivola1"));
            return m_closeAnswer;
        };
        // Returns at once, so installs never wait.
        env.waitForMainProgramEnd = [](const QString&) {};
        env.startProgram = [this](const QString& path) { m_started << path; };
        env.transferTimeoutMs = 5000;
        return env;
    }
    QString version(const char* name) const
    {
        // "(none)" marks an absent value.
        return Settings(VersionKey()).readText(kConst, QString::fromLatin1(name), QStringLiteral("(none)"));
    }
    static std::vector<QString> texts(const test::ScriptedAsker& asker) { return asker.texts(); }

    QTemporaryDir m_dir;
    QString m_maker;
    QString m_program;
    SignedSite m_site;
    QString m_closeAnswer;
    int m_closeRequests = 0;
    QStringList m_started;
};

} // namespace rivola::test
