/*
 * Drives the updater window end to end against a signed local site and a temporary installation,
 * then checks the install step on its own. Window tests set the stored versions, publish a
 * configuration and files, open the window, press its buttons, and then compare the log, the
 * questions asked, the files on disk and the calls to close and start the program. Table tests
 * call SetUp again for each row, so each row starts from a fresh installation while the fixture's
 * site persists. InstallTest builds an InstallPlan directly to stage faults that the window cannot
 * produce.
 */
#include "platform/os/settings.h"
#include "tests/support/scriptedasker.h"
#include "tests/support/testpaths.h"
#include "tests/support/unprivileged.h"
#include "tests/update/updatertestsupport.h"
#include "tests/update/updaterwindowfixture.h"
#include "update/install.h"
#include "update/updaterwindow.h"
#include "util/fileversion.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QToolButton>

#include <gtest/gtest.h>

namespace rivola {
namespace {

using test::contents;
using test::kConst;
using test::kDone;
using test::kDownloadFailed;
using test::kForceQuestion;
using test::kInstallFailed;
using test::kNoConnection;
using test::kToday;
using test::SignedSite;
using test::UpdaterTest;

// The rows show that the cut is made one character past the first case-insensitive match of the
// maker's name. So "/a/kestrum/b/Kestrum/" stops at the first "kestrum/", and a folder without the
// name gives an empty string.
TEST(MakerFolder, IsTheProgramFolderCutAfterTheMakersFolderWhateverItsCase)
{
    const struct {
        const char* programFolder;
        const char* maker;
    } cases[] = {
        {"/opt/Kestrum/Rivola/", "/opt/Kestrum/"},
        {"/home/u/KESTRUM/Rivola/", "/home/u/KESTRUM/"},
        {"/a/kestrum/b/Kestrum/Rivola/", "/a/kestrum/"},
        {"/opt/KestrumX/Rivola/", "/opt/KestrumX"}, // cut after the character that follows
        {"/opt/Other/Rivola/", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MakerFolderOf(QString::fromUtf8(c.programFolder)), QString::fromUtf8(c.maker)) << c.programFolder;
}

TEST_F(UpdaterTest, OpeningShowsTheVersionsAndOffersWhatIsNewer)
{
    const QByteArray config = "[1.0.0.1]\nHelp.zip=ZIPDir\nRivolaLib.so=EXEDir\n";
    const struct {
        const char* what;
        const char* now;
        const char* latest;
        std::vector<AskAnswer> answers;
        int csKind;
        bool publishConfig;
        // Expected updateKinds(); SpeedButton1 must be enabled exactly when this is non-zero.
        int kinds;
        int records;
        const char* latestShown;
    } cases[] = {
        {"a newer program and files", "1.0.0.0", "1.0.0.1", {}, 1, true, 5, 2, "1.0.0.1"},
        {"a client takes only program-folder files", "1.0.0.0", "1.0.0.1", {}, 0, true, 5, 1, "1.0.0.1"},
        {"up to date, no configuration", "1.0.0.1", "1.0.0.1", {}, 1, false, 0, 0, "1.0.0.1"},
        {"1.0.0.10 is not newer than 1.0.0.9", "1.0.0.9", "1.0.0.10", {}, 1, false, 0, 0, "1.0.0.10"},
        {"no check yet, the user declines", "1.0.0.0", nullptr, {AskAnswer::No}, 1, false, 0, 0, ""},
        {"no check yet, the user forces it", "1.0.0.0", nullptr, {AskAnswer::Yes}, 1, false, 1, 0,
            "最新バージョン不明"},
    };
    for (const auto& c : cases) {
        SetUp();
        // The site outlives SetUp, so a configuration published by an earlier row is removed
        // before this row decides whether to publish one.
        m_site.server().remove(SignedSite::pathOf(QStringLiteral("Rivola1cfg.ini")));
        if (c.publishConfig)
            m_site.publish(QStringLiteral("Rivola1cfg.ini"), config);
        // A null latest leaves Version unset, because SetUp deleted it, and the row then expects
        // the force question instead of a version.
        setVersions(c.now, c.latest, c.csKind);
        test::ScriptedAsker asker;
        // The answers reply, in order, to the questions the window asks; here that is only the
        // force question.
        for (AskAnswer answer : c.answers)
            asker.answer(answer);
        UpdaterWindow window(environment());
        // The title carries the window's own version from environment(), not the stored
        // NowVersion.
        EXPECT_EQ(window.windowTitle(), QStringLiteral("プログラムのアップデート(1.0.0.0)")) << c.what;
        EXPECT_EQ(texts(asker), c.latest ? std::vector<QString> {} : std::vector<QString> {kForceQuestion}) << c.what;
        EXPECT_EQ(window.updateKinds(), c.kinds) << c.what;
        EXPECT_EQ(int(window.downloadList().size()), c.records) << c.what;
        EXPECT_EQ(window.findChild<QToolButton*>(QStringLiteral("SpeedButton1"))->isEnabled(), c.kinds != 0) << c.what;
        EXPECT_TRUE(window.logText().startsWith(QStringLiteral("保有Version: ") + QString::fromUtf8(c.now)
            + QStringLiteral("\n最新Version: ") + QString::fromUtf8(c.latestShown)))
            << c.what << ": " << window.logText().toStdString();
        // Exactly one newline: opening writes only the two version lines.
        EXPECT_EQ(window.logText().count(QLatin1Char('\n')), 1) << c.what << ": " << window.logText().toStdString();
        EXPECT_EQ(window.makerFolder(), m_maker);
        // The configuration is copied into the maker folder only when the site serves it;
        // otherwise contents gives "(missing)".
        EXPECT_EQ(
            contents(m_maker + QStringLiteral("Rivola1cfg.ini")), c.publishConfig ? config : QByteArray("(missing)"))
            << c.what;
        window.CancelBtnClick();
    }
}

TEST_F(UpdaterTest, ClosingWithoutDownloadingRecordsTodayAsTheCheckDay)
{
    setVersions("1.0.0.1", "1.0.0.1");
    test::ScriptedAsker asker;
    {
        UpdaterWindow window(environment());
        window.show();
        window.findChild<QToolButton*>(QStringLiteral("CancelBtn"))->click();
        EXPECT_FALSE(window.isVisible());
    }
    // Closing records kToday as the check day under the application key of the latest version.
    EXPECT_EQ(Settings(AppKeyFor(QStringLiteral("1.0.0.1"))).readInteger(kConst, QStringLiteral("UP_KAKUNIN_DAY"), 0),
        kToday);
    EXPECT_TRUE(texts(asker).empty());
    // Cancel alone never asks the main program to close.
    EXPECT_EQ(m_closeRequests, 0);
}

// Only a configuration verified in this run is read: a copy an earlier run left in the shared
// folder could have been changed since, so neither a wrongly signed one nor a missing one lets the
// old copy decide what is downloaded.
TEST_F(UpdaterTest, AConfigurationNotVerifiedInThisRunIsNeverRead)
{
    // The earlier copy names a file the site never offers, so a non-empty download list would show
    // that the copy had been read.
    const QByteArray earlier = "[1.0.0.1]\nOld.dat=DownDir\n";
    for (const bool published : {true, false}) {
        SetUp();
        setVersions("1.0.0.0", "1.0.0.0");
        // Written after SetUp, so it sits in the maker folder as a copy left by an earlier run.
        test::WriteFile(m_maker + QStringLiteral("Rivola1cfg.ini"), earlier);
        m_site.server().remove(SignedSite::pathOf(QStringLiteral("Rivola1cfg.ini")));
        if (published)
            m_site.publish(
                QStringLiteral("Rivola1cfg.ini"), "[1.0.0.1]\nEvil.so=EXEDir\n", SignedSite::Signature::Wrong);
        test::ScriptedAsker asker;
        UpdaterWindow window(environment());
        // The unverified download must not overwrite the earlier copy.
        EXPECT_EQ(contents(m_maker + QStringLiteral("Rivola1cfg.ini")), earlier) << published;
        EXPECT_TRUE(window.downloadList().empty()) << published;
        EXPECT_EQ(window.updateKinds(), 0) << published;
        // The signature message is expected only when a wrongly signed file was actually offered.
        EXPECT_EQ(window.logText().contains(QStringLiteral("Rivola1cfg.ini: 署名が正しくない")), published)
            << window.logText().toStdString();
        window.CancelBtnClick();
    }
}

TEST_F(UpdaterTest, ADownloadedProgramIsInstalledWhenTheWindowCloses)
{
    setVersions("1.0.0.0", "1.0.0.1");
    const QByteArray newProgram = test::FakeProgram(QStringLiteral("1.0.0.1"));
    m_site.publish(QStringLiteral("Rivola1"), newProgram);
    // Odd.txt names an unknown destination and has neither a manifest line nor a published file;
    // the test expects it never appears in the program folder.
    m_site.publish(QStringLiteral("Rivola1cfg.ini"),
        "[1.0.0.1]\nRivolaLib.so=EXEDir\nManual.pdf=DownDir\nHelp.zip=ZIPDir\nOdd.txt=Elsewhere\n"
            + test::ManifestSection({{QStringLiteral("Rivola1"), QStringLiteral("1.0.0.1"), newProgram},
                {QStringLiteral("RivolaLib.so"), QStringLiteral("1.0.0.1"), "library"},
                {QStringLiteral("Manual.pdf"), QStringLiteral("1.0.0.1"), "manual"},
                {QStringLiteral("Help.zip"), QStringLiteral("1.0.0.1"), "help"}}));
    m_site.publish(QStringLiteral("RivolaLib.so"), "library");
    m_site.publish(QStringLiteral("Manual.pdf"), "manual");
    m_site.publish(QStringLiteral("Help.zip"), "help");
    // Gives the old program execute bits; the replacement is later expected to keep the owner's
    // execute bit.
    QFile::setPermissions(m_program + QStringLiteral("Rivola1"),
        QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther);

    test::ScriptedAsker asker;
    UpdaterWindow window(environment());
    window.show();
    // ASSERT, so the click below is never made when nothing is offered.
    ASSERT_EQ(window.updateKinds(), 5);
    window.findChild<QToolButton*>(QStringLiteral("SpeedButton1"))->click();

    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(window.downloadState(), UpdaterWindow::AllDownloaded);
    EXPECT_EQ(window.findChild<QLabel*>(QStringLiteral("Panel1"))->text(), QStringLiteral("ダウンロード終了"));
    EXPECT_EQ(contents(m_program + QStringLiteral("Rivola1")), newProgram);
    // The old program is kept beside the new one as Rivola1.bak.
    EXPECT_EQ(contents(m_program + QStringLiteral("Rivola1.bak")), test::FakeProgram(QStringLiteral("1.0.0.0")));
    EXPECT_EQ(QFile::permissions(m_program + QStringLiteral("Rivola1")) & QFile::ExeOwner, QFile::ExeOwner);
    // No copy of the downloaded program remains in the maker folder.
    EXPECT_FALSE(QFile::exists(m_maker + QStringLiteral("Rivola1")));
    EXPECT_EQ(contents(m_program + QStringLiteral("RivolaLib.so")), "library");
    // DownDir files stay in the maker folder and must be readable by others.
    EXPECT_EQ(contents(m_maker + QStringLiteral("Manual.pdf")), "manual");
    EXPECT_EQ(QFile::permissions(m_maker + QStringLiteral("Manual.pdf")) & QFile::ReadOther, QFile::ReadOther);
    EXPECT_EQ(contents(m_program + QStringLiteral("Help.zip")), "help");
    EXPECT_FALSE(QFile::exists(m_program + QStringLiteral("Odd.txt")));
    EXPECT_EQ(m_closeRequests, 1);
    // The new program is started from the program folder, after the old one was asked once to
    // close.
    EXPECT_EQ(m_started, QStringList({m_program + QStringLiteral("Rivola1")}));
    EXPECT_EQ(version("Version"), QStringLiteral("1.0.0.1"));
    EXPECT_EQ(texts(asker), std::vector<QString>({kDone}));
    // mid(2) skips the two version lines written on opening.
    EXPECT_EQ(window.logText().split(QLatin1Char('\n')).mid(2),
        QStringList({QStringLiteral("プログラムをダウンロードしています。"),
            QStringLiteral("プログラムのダウンロードを完了しました。"),
            QStringLiteral("RivolaLib.soファイルをダウンロードしました。"),
            QStringLiteral("Manual.pdfファイルをダウンロードしました。"),
            QStringLiteral("Help.zipファイルをダウンロードしました。"),
            QStringLiteral("プログラムをインストールしています。"),
            QStringLiteral("プログラムのインストールを完了しました。")}));
}

TEST_F(UpdaterTest, AFailedDownloadInstallsNothing)
{
    const struct {
        const char* what;
        SignedSite::Signature program;
        SignedSite::Signature listed;
        const char* logged;
    } cases[] = {
        {"the program's signature is wrong", SignedSite::Signature::Wrong, SignedSite::Signature::Good,
            "Rivola1: 署名が正しくない"},
        {"the program's signature is missing", SignedSite::Signature::Missing, SignedSite::Signature::Good,
            "Rivola1: 署名を取得できませんでした（Rivola1.sig: サーバーの応答 404）"},
        {"a listed file's signature is wrong", SignedSite::Signature::Good, SignedSite::Signature::Wrong,
            "Second.so: 署名が正しくない"},
    };
    for (const auto& c : cases) {
        SetUp();
        setVersions("1.0.0.0", "1.0.0.1");
        // An existing file that must keep its old bytes when the update fails.
        test::WriteFile(m_program + QStringLiteral("First.so"), "old first");
        m_site.publish(QStringLiteral("Rivola1"), test::FakeProgram(QStringLiteral("1.0.0.1")), c.program);
        m_site.publish(QStringLiteral("Rivola1cfg.ini"),
            "[1.0.0.1]\nFirst.so=EXEDir\nSecond.so=EXEDir\n"
                + test::ManifestSection({{QStringLiteral("Rivola1"), QStringLiteral("1.0.0.1"),
                                             test::FakeProgram(QStringLiteral("1.0.0.1"))},
                    {QStringLiteral("First.so"), QStringLiteral("1.0.0.1"), "new first"},
                    {QStringLiteral("Second.so"), QStringLiteral("1.0.0.1"), "new second"}}));
        m_site.publish(QStringLiteral("First.so"), "new first");
        m_site.publish(QStringLiteral("Second.so"), "new second", c.listed);

        test::ScriptedAsker asker;
        UpdaterWindow window(environment());
        window.show();
        // Calls the slot directly instead of clicking; on failure the window is expected to stay
        // visible.
        window.SpeedButton1Click();
        EXPECT_TRUE(window.isVisible()) << c.what;
        EXPECT_EQ(window.downloadState(), UpdaterWindow::DownloadFailed) << c.what;
        EXPECT_TRUE(window.logText().contains(QString::fromUtf8(c.logged)))
            << c.what << ": " << window.logText().toStdString();
        // Nothing is put in place until every file has come and passed its check.
        EXPECT_EQ(contents(m_program + QStringLiteral("First.so")), "old first") << c.what;
        EXPECT_FALSE(QFile::exists(m_program + QStringLiteral("Second.so"))) << c.what;
        EXPECT_FALSE(QFile::exists(m_maker + QStringLiteral("Rivola1"))) << c.what;
        // Only after closing are the connection and failure messages expected, in that order.
        window.close();
        EXPECT_EQ(texts(asker), std::vector<QString>({kNoConnection, kDownloadFailed})) << c.what;
        EXPECT_EQ(contents(m_program + QStringLiteral("Rivola1")), test::FakeProgram(QStringLiteral("1.0.0.0")))
            << c.what;
        EXPECT_EQ(m_closeRequests, 0) << c.what;
        EXPECT_EQ(version("Version"), QStringLiteral("1.0.0.1")) << c.what;
        // Hidden files are included, so a leftover partial or temporary file would show up here.
        QStringList left = QDir(m_program).entryList(QDir::Files | QDir::Hidden);
        left.sort();
        EXPECT_EQ(left, QStringList({QStringLiteral("First.so"), QStringLiteral("Rivola1")})) << c.what;
    }
}

TEST_F(UpdaterTest, AMainProgramThatRefusesToCloseKeepsTheOldProgramAndVersion)
{
    setVersions("1.0.0.0", "1.0.0.1");
    m_site.publish(QStringLiteral("Rivola1"), test::FakeProgram(QStringLiteral("1.0.0.1")));
    // Only the manifest section, with the program as its single entry.
    m_site.publish(QStringLiteral("Rivola1cfg.ini"),
        test::ManifestSection(
            {{QStringLiteral("Rivola1"), QStringLiteral("1.0.0.1"), test::FakeProgram(QStringLiteral("1.0.0.1"))}}));
    // The close callback returns this, and the install must then leave the old program in place.
    m_closeAnswer = QStringLiteral("refused");
    test::ScriptedAsker asker;
    UpdaterWindow window(environment());
    window.show();
    window.SpeedButton1Click();
    EXPECT_EQ(contents(m_program + QStringLiteral("Rivola1")), test::FakeProgram(QStringLiteral("1.0.0.0")));
    // No backup exists, because the install stopped before replacing anything.
    EXPECT_FALSE(QFile::exists(m_program + QStringLiteral("Rivola1.bak")));
    EXPECT_EQ(version("Version"), QStringLiteral("1.0.0.1")); // as the main program recorded it
    EXPECT_EQ(texts(asker), std::vector<QString>({kInstallFailed}));
    EXPECT_TRUE(m_started.isEmpty()); // it never stopped
    EXPECT_TRUE(window.logText().contains(QStringLiteral("実行中のプログラムが終了しませんでした。")));
}

// Unlike ManifestSection, which hex-encodes the hash, the entry holds the raw SHA-256 bytes and
// the size as a count.
ManifestEntry entryOf(const QByteArray& data)
{
    return ManifestEntry {QStringLiteral("Rivola1"), QStringLiteral("1.0.0.1"), data.size(),
        QCryptographicHash::hash(data, QCryptographicHash::Sha256)};
}

// The install steps on their own, with the faults the window cannot stage.
class InstallTest : public ::testing::Test {
protected:
    // The new program already sits in the maker folder, where downloads land, and the old one sits
    // in the program folder.
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_maker = m_dir.path() + QStringLiteral("/Kestrum/");
        m_program = m_maker + QStringLiteral("Rivola/");
        test::WriteFile(m_program + QStringLiteral("Rivola1"), test::FakeProgram(QStringLiteral("1.0.0.0")));
        test::WriteFile(m_maker + QStringLiteral("Rivola1"), test::FakeProgram(QStringLiteral("1.0.0.1")));
    }
    // When answerLog is given, it receives "close;" each time the plan asks the main program to
    // close, so an empty log proves the close was never requested.
    InstallPlan plan(QString* answerLog = nullptr)
    {
        InstallPlan plan;
        plan.programFolder = m_program;
        plan.downloadedFile = m_maker + QStringLiteral("Rivola1");
        // The entry matches the downloaded file's bytes, so only the staged fault can make the
        // install fail.
        plan.entry = entryOf(test::FakeProgram(QStringLiteral("1.0.0.1")));
        plan.programFile = QStringLiteral("Rivola1");
        plan.backupFile = QStringLiteral("Rivola1.bak");
        plan.closeMainProgram = [answerLog] {
            if (answerLog)
                *answerLog += QStringLiteral("close;");
            return QStringLiteral("closed");
        };
        return plan;
    }
    QTemporaryDir m_dir;
    QString m_maker;
    QString m_program;
};

TEST_F(InstallTest, ADownloadThatVanishedStopsBeforeTheMainProgramIsClosed)
{
    // Removing the download before the call means the check fails before any close is requested.
    QFile::remove(m_maker + QStringLiteral("Rivola1"));
    QString closes;
    const InstallResult result = InstallProgram(plan(&closes));
    EXPECT_FALSE(result.installed);
    EXPECT_FALSE(result.mainProgramClosed);
    EXPECT_EQ(closes.toStdString(), "");
    EXPECT_EQ(FileVersionText(m_program + QStringLiteral("Rivola1")), QStringLiteral("1.0.0.0"));
}

TEST_F(InstallTest, AReadOnlyProgramFolderKeepsTheOldProgram)
{
    // Runs the install without privileges, so the read-only folder actually refuses writes.
    ASSERT_TRUE(test::HandToUnprivileged(m_dir.path()));
    test::OpenFoldersDownTo(QDir::rootPath(), m_program);
    ASSERT_TRUE(test::SetFolderWritable(m_program, false));
    QString closes;
    InstallResult result;
    {
        test::UnprivilegedScope unprivileged;
        ASSERT_FALSE(unprivileged.failed());
        result = InstallProgram(plan(&closes));
    }
    // Write access is restored so the temporary folder can be removed afterwards.
    test::SetFolderWritable(m_program, true);
    EXPECT_FALSE(result.installed);
    // The error names the folder that could not be written.
    EXPECT_TRUE(result.error.contains(m_program)) << result.error.toStdString();
    EXPECT_EQ(closes.toStdString(), "");
    EXPECT_EQ(FileVersionText(m_program + QStringLiteral("Rivola1")), QStringLiteral("1.0.0.0"));
    EXPECT_FALSE(QFile::exists(m_program + QStringLiteral("Rivola1.bak")));
}

TEST_F(InstallTest, ADownloadGoneAfterTheCloseKeepsTheOldProgram)
{
    QString closes;
    InstallPlan failing = plan(&closes);
    const QString elsewhere = m_maker + QStringLiteral("elsewhere/");
    // Moves the download into its own folder so the wait callback can rename it away without
    // touching the program folder.
    failing.downloadedFile = elsewhere + QStringLiteral("Rivola1");
    test::WriteFile(failing.downloadedFile, test::FakeProgram(QStringLiteral("1.0.0.1")));
    failing.waitForMainProgramEnd = [&elsewhere] {
        // The downloaded file is gone once the old program has ended.
        QDir(elsewhere).rename(QStringLiteral("Rivola1"), QStringLiteral("Rivola1.moved"));
    };
    const InstallResult result = InstallProgram(failing);
    EXPECT_FALSE(result.installed);
    // The close happened, yet the install still stops without making a backup.
    EXPECT_TRUE(result.mainProgramClosed);
    EXPECT_EQ(FileVersionText(m_program + QStringLiteral("Rivola1")), QStringLiteral("1.0.0.0"));
    EXPECT_FALSE(QFile::exists(m_program + QStringLiteral("Rivola1.bak")));
}

} // namespace
} // namespace rivola
