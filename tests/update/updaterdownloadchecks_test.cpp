#include "tests/update/updaterwindowfixture.h"
#include "util/fileversion.h"

#include <QToolButton>

// What the updater accepts and installs: only files the signed list of published files names, in
// the size and content it gives, newer than what runs, fetched in time and never taken from a
// place another user can write after they were checked.
namespace rivola {
namespace {

using test::contents;
using test::kDownloadFailed;
using test::kInstallFailed;
using test::kNoConnection;
using test::Listed;
using test::ManifestSection;
using test::SignedSite;
using test::UpdaterTest;

const QString kRefused
    = QStringLiteral("ダウンロードしたファイルが公開されたファイルの一覧と一致しないため、インストールしませ"
                     "んでした。元のプログラムをそのまま使えます。");
const QString kNotNewer
    = QStringLiteral("ダウンロードしたファイルのバージョンが使用中のバージョンより新しくないため、インストー"
                     "ルしませんでした。元のプログラムをそのまま使えます。");
const QString kV1 = QStringLiteral("1.0.0.1");

class UpdaterDownloadTest : public UpdaterTest {
protected:
    // Presses the button and closes the window, as the user would after a failed download; what
    // the window showed.
    static std::vector<QString> downloadAndClose(UpdaterWindow& window, const test::ScriptedAsker& asker)
    {
        window.show();
        window.findChild<QToolButton*>(QStringLiteral("SpeedButton1"))->click();
        window.close();
        return texts(asker);
    }
    // Nothing changed in the installation: the old program, no backup, no listed file, nothing
    // started, "Version" as the main program recorded it.
    void expectNothingInstalled(const char* what)
    {
        EXPECT_EQ(contents(m_program + QStringLiteral("Rivola1")), test::FakeProgram(QStringLiteral("1.0.0.0")))
            << what;
        QStringList left = QDir(m_program).entryList(QDir::Files | QDir::Hidden);
        left.sort();
        EXPECT_EQ(left, QStringList({QStringLiteral("First.so"), QStringLiteral("Rivola1")})) << what;
        EXPECT_EQ(contents(m_program + QStringLiteral("First.so")), "old first") << what;
        EXPECT_FALSE(QFile::exists(m_maker + QStringLiteral("Manual.pdf"))) << what;
        EXPECT_EQ(m_closeRequests, 0) << what;
        EXPECT_TRUE(m_started.isEmpty()) << what;
        EXPECT_EQ(version("Version"), kV1) << what;
    }
    void installOldRelease()
    {
        SetUp();
        setVersions("1.0.0.0", "1.0.0.1");
        test::WriteFile(m_program + QStringLiteral("First.so"), "old first");
    }
};

// A file is accepted only under its own name, in its listed size and content and only when newer
// than what runs: a maker-signed script served as a library, or an older signed build, is refused
// with the refusal's message and nothing is installed.
TEST_F(UpdaterDownloadTest, AFileThatIsNotTheOneTheListNamesIsRefused)
{
    const QByteArray program = test::FakeProgram(kV1);
    const QByteArray script = "rm -rf ~\n"; // as long as the library it replaces
    const QByteArray olderBuild = test::FakeProgram(QStringLiteral("0.9.0.0"));
    const struct {
        const char* what;
        QByteArray servedProgram;
        QByteArray servedLibrary;
        std::vector<Listed> listed;
        const QString& message;
        const char* logged;
    } cases[] = {
        {"a signed script of the library's size served as the library", program, script,
            {{QStringLiteral("Rivola1"), kV1, program}, {QStringLiteral("First.so"), kV1, "new first"}}, kRefused,
            "First.so: 内容が公開されたファイルの一覧と異なります。"},
        {"a library the list does not name", program, "new first", {{QStringLiteral("Rivola1"), kV1, program}},
            kRefused, "First.so: 公開されたファイルの一覧にないファイルです。"},
        {"a program the list does not name", program, "new first", {{QStringLiteral("First.so"), kV1, "new first"}},
            kRefused, "Rivola1: 公開されたファイルの一覧にないファイルです。"},
        {"a library cut shorter than listed", program, "new",
            {{QStringLiteral("Rivola1"), kV1, program}, {QStringLiteral("First.so"), kV1, "new first"}}, kRefused,
            "First.so: 大きさ（3 バイト）が公開されたファイルの一覧（9 バイト）と異なります。"},
        {"an older signed build", olderBuild, "new first",
            {{QStringLiteral("Rivola1"), QStringLiteral("0.9.0.0"), olderBuild},
                {QStringLiteral("First.so"), kV1, "new first"}},
            kNotNewer, "Rivola1: バージョン 0.9.0.0 は使用中のバージョン 1.0.0.0 より新しくありません。"},
        {"the running build again", test::FakeProgram(QStringLiteral("1.0.0.0")), "new first",
            {{QStringLiteral("Rivola1"), QStringLiteral("1.0.0.0"), test::FakeProgram(QStringLiteral("1.0.0.0"))}},
            kNotNewer, "Rivola1: バージョン 1.0.0.0 は使用中のバージョン 1.0.0.0 より新しくありません。"},
        {"an older build listed as a newer version", olderBuild, "new first",
            {{QStringLiteral("Rivola1"), kV1, olderBuild}, {QStringLiteral("First.so"), kV1, "new first"}}, kRefused,
            "Rivola1: バージョン 0.9.0.0 が公開されたファイルの一覧のバージョン 1.0.0.1 と異なります。"},
        {"a library of an older release", program, "new first",
            {{QStringLiteral("Rivola1"), kV1, program},
                {QStringLiteral("First.so"), QStringLiteral("1.0.0.0"), "new first"}},
            kNotNewer, "First.so: バージョン 1.0.0.0 は使用中のバージョン 1.0.0.0 より新しくありません。"},
    };
    for (const auto& c : cases) {
        installOldRelease();
        test::ScriptedAsker asker;
        m_site.publish(QStringLiteral("Rivola1"), c.servedProgram);
        m_site.publish(QStringLiteral("First.so"), c.servedLibrary);
        m_site.publish(QStringLiteral("Rivola1cfg.ini"), "[1.0.0.1]\nFirst.so=EXEDir\n" + ManifestSection(c.listed));
        {
            UpdaterWindow window(environment());
            ASSERT_EQ(window.updateKinds(), 5) << c.what;
            EXPECT_EQ(downloadAndClose(window, asker), std::vector<QString>({c.message, kDownloadFailed})) << c.what;
            EXPECT_EQ(window.downloadState(), UpdaterWindow::DownloadFailed) << c.what;
            EXPECT_TRUE(window.logText().contains(QString::fromUtf8(c.logged)))
                << c.what << ": " << window.logText().toStdString();
        }
        expectNothingInstalled(c.what);
    }
}

// Each file is taken only up to its listed size, and all downloads of one press end by the
// deadline, however steadily a server keeps sending.
TEST_F(UpdaterDownloadTest, AnOversizedOrDrippingDownloadEndsWithNothingInstalled)
{
    const QByteArray program = test::FakeProgram(kV1);
    const QByteArray path = SignedSite::pathOf(QStringLiteral("Rivola1"));
    const QByteArray libraryPath = SignedSite::pathOf(QStringLiteral("First.so"));
    const struct {
        const char* what;
        std::function<void(test::TestHttpServer&)> serve;
        int deadlineMs;
        const QString& message;
        const char* logged;
    } cases[] = {
        // 400 MB announced, one byte more than listed sent, then the connection held open.
        {"a program larger than listed",
            [&](test::TestHttpServer& server) {
                server.set(path, {200, program + 'x', {}, 400 * 1024 * 1024, false, 0});
            },
            kUpdateDeadlineMs, kRefused, "Rivola1: 公開されたファイルの一覧の大きさ"},
        {"a library larger than listed, sent whole",
            [&](test::TestHttpServer& server) { server.setFile(libraryPath, "new first and much more"); },
            kUpdateDeadlineMs, kRefused,
            "First.so: 公開されたファイルの一覧の大きさ（9 バイト）を超えて送られてきました。"},
        {"a program sent one byte at a time", [&](test::TestHttpServer& server) { server.setDrip(path, 40); }, 1000,
            kNoConnection, "Rivola1: 決められた時間内にダウンロードが終わりませんでした。"},
        {"a library sent one byte at a time",
            [&](test::TestHttpServer& server) {
                server.setFile(libraryPath, "new first");
                server.setDrip(libraryPath, 500);
            },
            1000, kNoConnection, "First.so: 決められた時間内にダウンロードが終わりませんでした。"},
    };
    for (const auto& c : cases) {
        installOldRelease();
        test::ScriptedAsker asker;
        m_site.publish(QStringLiteral("Rivola1"), program);
        m_site.publish(QStringLiteral("First.so"), "new first");
        m_site.publish(QStringLiteral("Rivola1cfg.ini"),
            "[1.0.0.1]\nFirst.so=EXEDir\n"
                + ManifestSection(
                    {{QStringLiteral("Rivola1"), kV1, program}, {QStringLiteral("First.so"), kV1, "new first"}}));
        UpdaterEnvironment env = environment();
        env.updateDeadlineMs = c.deadlineMs;
        // The configuration comes in time; the deadline runs again from the press of the button.
        UpdaterWindow window(env);
        ASSERT_EQ(window.updateKinds(), 5) << c.what;
        c.serve(m_site.server());
        EXPECT_EQ(downloadAndClose(window, asker), std::vector<QString>({c.message, kDownloadFailed})) << c.what;
        EXPECT_TRUE(window.logText().contains(QString::fromUtf8(c.logged)))
            << c.what << ": " << window.logText().toStdString();
        expectNothingInstalled(c.what);
    }
}

// The configuration itself is taken up to a fixed size and within the deadline; one that is not
// offers nothing.
TEST_F(UpdaterDownloadTest, AnOversizedOrDrippingConfigurationOffersNothing)
{
    const QByteArray listing
        = "[1.0.0.1]\nFirst.so=EXEDir\n" + ManifestSection({{QStringLiteral("First.so"), kV1, "new first"}});
    const QByteArray padding = "; " + QByteArray(kMaxConfigBytes, '-') + "\n";
    const struct {
        const char* what;
        QByteArray config;
        int dripMs;
        int deadlineMs;
        const char* logged;
    } cases[] = {
        {"a signed configuration over 1 MiB", listing + padding, 0, kUpdateDeadlineMs,
            "Rivola1cfg.ini: 1048576 バイトを超えて送られてきました。"},
        {"a configuration sent one byte at a time", listing, 50, 1000, nullptr},
    };
    for (const auto& c : cases) {
        installOldRelease();
        setVersions("1.0.0.0", "1.0.0.0");
        m_site.publish(QStringLiteral("Rivola1cfg.ini"), c.config);
        if (c.dripMs)
            m_site.server().setDrip(SignedSite::pathOf(QStringLiteral("Rivola1cfg.ini")), c.dripMs);
        UpdaterEnvironment env = environment();
        env.updateDeadlineMs = c.deadlineMs;
        UpdaterWindow window(env);
        EXPECT_TRUE(window.downloadList().empty()) << c.what;
        EXPECT_EQ(window.updateKinds(), 0) << c.what;
        if (c.logged) {
            EXPECT_TRUE(window.logText().contains(QString::fromUtf8(c.logged)))
                << c.what << ": " << window.logText().toStdString();
        }
        EXPECT_FALSE(QFile::exists(m_maker + QStringLiteral("Rivola1cfg.ini"))) << c.what;
        window.CancelBtnClick();
    }
}

// The program waits for the install in a folder only this user can write. Whatever another user
// puts in the shared download folder while the main program closes is never installed, and a
// waiting copy that no longer matches its checked content is not installed either.
TEST_F(UpdaterDownloadTest, WhatChangesDuringTheWaitIsNeverInstalled)
{
    const QByteArray program = test::FakeProgram(kV1);
    const QByteArray swapped = test::FakeProgram(QStringLiteral("6.6.6.6"));
    const QString stagingBase = m_dir.filePath(QStringLiteral("runtime"));
    const struct {
        const char* what;
        std::function<void()> duringTheWait;
        QByteArray installed;
        std::vector<QString> asked;
    } cases[] = {
        {"the shared download folder gets another program",
            [&] { test::WriteFile(m_maker + QStringLiteral("Rivola1"), swapped); }, program, {test::kDone}},
        {"the waiting copy is changed",
            [&] {
                const QStringList staged = QDir(stagingBase).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
                ASSERT_EQ(staged.size(), 1);
                const QString folder = stagingBase + QLatin1Char('/') + staged.front();
                EXPECT_EQ(QFileInfo(folder).permissions(),
                    QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadUser | QFile::WriteUser
                        | QFile::ExeUser);
                for (const QString& name : QDir(folder).entryList(QDir::Files))
                    test::WriteFile(folder + QLatin1Char('/') + name, swapped);
            },
            test::FakeProgram(QStringLiteral("1.0.0.0")), {kInstallFailed}},
    };
    for (const auto& c : cases) {
        SetUp();
        QDir(stagingBase).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(stagingBase));
        QFile::setPermissions(stagingBase, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        setVersions("1.0.0.0", "1.0.0.1");
        test::ScriptedAsker asker;
        m_site.publish(QStringLiteral("Rivola1"), program);
        m_site.publish(QStringLiteral("Rivola1cfg.ini"), ManifestSection({{QStringLiteral("Rivola1"), kV1, program}}));
        UpdaterEnvironment env = environment();
        env.stagingBase = stagingBase;
        env.waitForMainProgramEnd = [&c](const QString&) { c.duringTheWait(); };
        {
            UpdaterWindow window(env);
            window.show();
            window.SpeedButton1Click();
        }
        EXPECT_EQ(contents(m_program + QStringLiteral("Rivola1")), c.installed) << c.what;
        EXPECT_EQ(texts(asker), c.asked) << c.what;
        EXPECT_EQ(m_started, QStringList({m_program + QStringLiteral("Rivola1")})) << c.what;
        // Nothing downloaded stays behind in the private folder.
        EXPECT_TRUE(QDir(stagingBase).isEmpty()) << c.what;
    }
}

} // namespace
} // namespace rivola
