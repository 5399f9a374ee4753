// The database folder dialog, opened from the case list window's menu: the stand-alone and the
// client paths, the picked folder, the close question, a program folder that cannot be written,
// and the next start of the real program in the saved folder.
#include "db/ensuretables.h"
#include "db/inifile.h"
#include "db/location.h"
#include "db/pcregistry.h"
#include "db/startdatabase.h"
#include "platform/dbengine/serveraddress.h"
#include "platform/dbengine/serversession.h"
#include "platform/os/drivekind.h"
#include "platform/os/settings.h"
#include "shell/databasefolderdialog.h"
#include "shell/singleinstance.h"
#include "shell/supportlinks.h"
#include "tests/shell/caselistfixture.h"
#include "tests/statement/previewprobe.h"
#include "tests/support/scriptedasker.h"
#include "tests/support/scriptedpasswordasker.h"
#include "tests/support/testpaths.h"
#include "tests/support/testserver.h"
#include "tests/support/unprivileged.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

#include <signal.h>

namespace rivola {
namespace {

// runMenuItem finds the item by this exact caption, including the half-width katakana and the
// accelerator.
const QString kFolderItem = QStringLiteral("ﾃﾞｰﾀﾍﾞｰｽﾌｫﾙﾀﾞｰの指定(&B)...");
// Information text the dialog shows after it saves a new location.
const QString kRestart = QStringLiteral("アプリケーションを再起動して下さい。");
// Question asked when the dialog is closed with an unsaved pick. The tests answer it with Yes, No
// or Cancel.
const QString kCloseQuestion
    = QStringLiteral("データは変更されていますが\r\n保存されていません。\r\n保存してから「終了」しますか？");

// Finds a child by object name. If none is found it records a failure naming the child and still
// returns null.
template <typename Widget> Widget* part(QDialog& dialog, const char* name)
{
    auto* widget = dialog.findChild<Widget*>(QString::fromLatin1(name));
    EXPECT_NE(widget, nullptr) << name;
    return widget;
}

// Edit1 holds the folder or server address the dialog would save.
QString shownFolder(QDialog& dialog)
{
    return part<QLineEdit>(dialog, "Edit1")->text();
}

bool enabled(QDialog& dialog, const char* button)
{
    return part<QPushButton>(dialog, button)->isEnabled();
}

// Picks the folder in the folder picker once it is shown.
void answerPicker(const QString& pick, QString* startedAt = nullptr)
{
    QTimer::singleShot(0, [=] {
        auto* picker = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!picker) {
            ADD_FAILURE() << "no folder picker";
            return;
        }
        EXPECT_EQ(picker->windowTitle(), QStringLiteral("フォルダの指定"));
        // Records the folder the picker opened at before it is moved to the pick.
        if (startedAt)
            *startedAt = picker->directory().absolutePath();
        picker->setDirectory(pick);
        picker->selectFile(pick);
        // Accepts the picker directly, as if the user had confirmed the folder.
        QMetaObject::invokeMethod(picker, "accept", Qt::DirectConnection);
    });
}

// SpeedButton3 opens the folder picker, which answerPicker has already been queued to answer.
void pick(QDialog& dialog, const QString& folder, QString* startedAt = nullptr)
{
    answerPicker(folder, startedAt);
    part<QPushButton>(dialog, "SpeedButton3")->click();
}

// m_server gets the case tables through EnsureTables (the path takes a trailing slash), while
// m_plain stays empty. Both lie under the fixture's root, away from the program folder.
class DatabaseFolderDialogTest : public test::CaseListFixture {
protected:
    void SetUp() override
    {
        test::CaseListFixture::SetUp();
        m_server = root() + QStringLiteral("/server/Kestrum/RivolaDB");
        ASSERT_TRUE(QDir().mkpath(m_server));
        EnsureTables(m_server + QLatin1Char('/'));
        m_plain = root() + QStringLiteral("/plain");
        ASSERT_TRUE(QDir().mkpath(m_plain));
    }
    // Reads the location saved in DBPath.ini in the program folder.
    QString chosenInIni() const
    {
        return ReadIniText(DbPathIniFile(programFolder()), QStringLiteral("DBISAM"), QStringLiteral("DBISAMDatabase1"));
    }
    bool iniExists() const { return QFileInfo::exists(DbPathIniFile(programFolder())); }

    QString m_server; // a database folder of another computer (it holds the case tables)
    QString m_plain; // a folder without them
};

// With nothing changed, both the picker and SB03 are disabled. The F1 key press leaves the dialog
// hidden. The dialog asks nothing and writes no DBPath.ini.
TEST_F(DatabaseFolderDialogTest, AStandAlonePcOpensOnThisComputerAndClosesWithoutAQuestion)
{
    test::ScriptedAsker asker;
    bool checked = false;
    onModal<DatabaseFolderDialog>([&](DatabaseFolderDialog& dialog) {
        checked = true;
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("ﾃﾞｰﾀﾍﾞｰｽﾌｫﾙﾀﾞｰの指定"));
        EXPECT_TRUE(part<QRadioButton>(dialog, "RadioGroup1Item0")->isChecked());
        EXPECT_EQ(shownFolder(dialog), database());
        EXPECT_FALSE(enabled(dialog, "SpeedButton3"));
        EXPECT_FALSE(enabled(dialog, "SB03"));
        QTest::keyClick(&dialog, Qt::Key_F1);
        EXPECT_FALSE(dialog.isVisible());
    });
    // onModal registers the check before runMenuItem opens the dialog, so the check runs while the
    // dialog is modal.
    runMenuItem(kFolderItem);
    EXPECT_TRUE(checked);
    EXPECT_TRUE(asker.shown().empty());
    EXPECT_FALSE(iniExists());
    EXPECT_TRUE(window().isVisible());
    // The help button's page ships beside the built program.
    EXPECT_TRUE(QFileInfo::exists(HelpTopicUrl(test::ProgramDir(), 42).toLocalFile()));
}

// Starting as a client of m_server and switching to item 0 shows this computer's folder and
// enables SB03. F3 saves, which closes the main window.
TEST_F(DatabaseFolderDialogTest, AClientChoosingThisComputerSavesDbPathAndTheProgramEnds)
{
    SetDatabaseFolder(m_server + QLatin1Char('/'));
    SetIsClient(true);
    test::ScriptedAsker asker;
    const std::function<void(DatabaseFolderDialog&)> check = [&](DatabaseFolderDialog& dialog) {
        EXPECT_TRUE(part<QRadioButton>(dialog, "RadioGroup1Item1")->isChecked());
        EXPECT_EQ(shownFolder(dialog), m_server + QLatin1Char('/'));
        EXPECT_TRUE(enabled(dialog, "SpeedButton3"));
        EXPECT_FALSE(enabled(dialog, "SB03"));
        part<QRadioButton>(dialog, "RadioGroup1Item0")->click();
        EXPECT_EQ(shownFolder(dialog), database());
        EXPECT_FALSE(enabled(dialog, "SpeedButton3"));
        EXPECT_TRUE(enabled(dialog, "SB03"));
        QTest::keyClick(&dialog, Qt::Key_F3);
        EXPECT_FALSE(dialog.isVisible());
    };
    // Run from the message loop as in the program: the loop ends when the main window closes.
    window();
    QTimer::singleShot(0, [&] {
        onModal<DatabaseFolderDialog>(check);
        runMenuItem(kFolderItem);
    });
    // If the loop has not ended within 20 s, exec returns 1 instead of 0 and the test fails.
    QTimer::singleShot(20000, [] { QApplication::exit(1); }); // a loop that does not end fails
    EXPECT_EQ(QApplication::exec(), 0) << "the program did not end";
    // The only message is the restart notice. The ini file and DatabaseFolder now hold this
    // computer's folder, and the client flag is cleared.
    ASSERT_EQ(asker.shown().size(), 1u);
    EXPECT_EQ(asker.shown()[0].kind, AskKind::Information);
    EXPECT_EQ(asker.shown()[0].text, kRestart);
    EXPECT_EQ(chosenInIni(), database());
    EXPECT_EQ(DatabaseFolder(), database());
    EXPECT_FALSE(IsClient());
    // The program ends: its main window is closed.
    EXPECT_FALSE(window().isVisible());
}

// Picking a folder without the case tables shows one information message and leaves SB03 disabled.
// Closing then asks nothing, because no pick was accepted.
TEST_F(DatabaseFolderDialogTest, AFolderWithoutTheCaseTableIsRefused)
{
    test::ScriptedAsker asker;
    QString startedAt;
    onModal<DatabaseFolderDialog>([&](DatabaseFolderDialog& dialog) {
        part<QRadioButton>(dialog, "RadioGroup1Item1")->click();
        EXPECT_EQ(shownFolder(dialog), QString());
        pick(dialog, m_plain, &startedAt);
        EXPECT_FALSE(enabled(dialog, "SB03"));
        dialog.close();
        EXPECT_FALSE(dialog.isVisible());
    });
    runMenuItem(kFolderItem);
    // Nothing picked before: the picker starts at the folder that holds the program's folder.
    EXPECT_EQ(startedAt, root() + QStringLiteral("/Kestrum"));
    EXPECT_EQ(asker.texts(), std::vector<QString> {QStringLiteral("[RivolaDB]フォルダを選択して下さい。")});
    EXPECT_EQ(asker.shown()[0].kind, AskKind::Information);
    EXPECT_FALSE(iniExists());
    EXPECT_EQ(DatabaseFolder(), database());
}

// The answers are queued in order: No for the first close, then Cancel and Yes for the two SB01
// clicks.
TEST_F(DatabaseFolderDialogTest, APickedFolderOutlivesTheDialogAndTheCloseQuestionDecides)
{
    test::ScriptedAsker asker;
    // First opening: pick the server's folder, close with the close box, answer No.
    asker.answer(AskAnswer::No);
    onModal<DatabaseFolderDialog>([&](DatabaseFolderDialog& dialog) {
        part<QRadioButton>(dialog, "RadioGroup1Item1")->click();
        pick(dialog, m_server);
        EXPECT_TRUE(enabled(dialog, "SB03"));
        // The accepted pick is shown with native separators.
        EXPECT_EQ(shownFolder(dialog), QDir::toNativeSeparators(m_server));
        dialog.close();
        EXPECT_FALSE(dialog.isVisible());
    });
    runMenuItem(kFolderItem);
    EXPECT_EQ(asker.texts(), std::vector<QString> {kCloseQuestion});
    EXPECT_EQ(asker.shown()[0].buttons, AskButtons::YesNoCancel);
    EXPECT_FALSE(iniExists());
    // The No answer saved nothing, but ChosenFolder still holds the pick for the rest of this run.
    EXPECT_EQ(ChosenFolder(), QDir::toNativeSeparators(m_server));

    // Second opening in the same run: item 1 offers the folder again, and the picker starts there.
    // Cancel keeps the dialog usable; Yes saves and closes.
    asker.answer(AskAnswer::Cancel);
    asker.answer(AskAnswer::Yes);
    QString startedAt;
    onModal<DatabaseFolderDialog>([&](DatabaseFolderDialog& dialog) {
        // The saved setting is unchanged, so the dialog again opens on item 0, while item 1 offers
        // the folder remembered from the first opening.
        EXPECT_TRUE(part<QRadioButton>(dialog, "RadioGroup1Item0")->isChecked());
        part<QRadioButton>(dialog, "RadioGroup1Item1")->click();
        EXPECT_EQ(shownFolder(dialog), QDir::toNativeSeparators(m_server));
        pick(dialog, m_server, &startedAt);
        // SB01 asks the same close question. The first click, answered Cancel, keeps the dialog
        // open with SB03 still enabled.
        part<QPushButton>(dialog, "SB01")->click();
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_TRUE(enabled(dialog, "SB03"));
        part<QPushButton>(dialog, "SB01")->click();
        EXPECT_FALSE(dialog.isVisible());
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
    });
    runMenuItem(kFolderItem);
    EXPECT_EQ(startedAt, m_server);
    // One question from the first opening, two from the SB01 clicks, and then the restart notice
    // after Yes saved.
    EXPECT_EQ(asker.texts(), (std::vector<QString> {kCloseQuestion, kCloseQuestion, kCloseQuestion, kRestart}));
    EXPECT_EQ(chosenInIni(), m_server + QLatin1Char('/'));
    EXPECT_EQ(DatabaseFolder(), m_server + QLatin1Char('/'));
    EXPECT_TRUE(IsClient());
    EXPECT_FALSE(window().isVisible());
}

// The program folder is made unwritable for an unprivileged user, and SB03 is clicked as that
// user. The dialog stays open with SB03 enabled, so the save can be tried again.
TEST_F(DatabaseFolderDialogTest, ADbPathIniThatCannotBeWrittenIsNamedAndTheProgramGoesOn)
{
    ASSERT_TRUE(test::HandToUnprivileged(root()));
    ASSERT_TRUE(test::SetFolderWritable(programFolder(), false));
    test::ScriptedAsker asker;
    onModal<DatabaseFolderDialog>([&](DatabaseFolderDialog& dialog) {
        part<QRadioButton>(dialog, "RadioGroup1Item1")->click();
        pick(dialog, m_server);
        {
            const test::UnprivilegedScope unprivileged;
            ASSERT_FALSE(unprivileged.failed());
            part<QPushButton>(dialog, "SB03")->click();
        }
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_TRUE(enabled(dialog, "SB03"));
    });
    runMenuItem(kFolderItem);
    // Writability comes back before the assertions, so a failing ASSERT below cannot leave the
    // folder locked.
    ASSERT_TRUE(test::SetFolderWritable(programFolder(), true));
    ASSERT_EQ(asker.shown().size(), 1u);
    EXPECT_EQ(asker.shown()[0].kind, AskKind::Error);
    // The error text names the full path of DBPath.ini in the program folder.
    EXPECT_EQ(asker.shown()[0].text, CannotWriteFileMessage(programFolder() + QStringLiteral("DBPath.ini")));
    EXPECT_TRUE(asker.shown()[0].text.contains(QStringLiteral("DBPath.ini")));
    // The failed save leaves no file, hidden ones included, in the program folder, and the stored
    // location and client flag are unchanged.
    EXPECT_EQ(QDir(programFolder()).entryList(QDir::Files | QDir::Hidden), QStringList());
    EXPECT_EQ(DatabaseFolder(), database());
    EXPECT_FALSE(IsClient());
    EXPECT_TRUE(window().isVisible());
}

// Volumes staged by path: everything under the test's folder is one volume, the rest another.
class StagedVolumes : public DriveKinds {
public:
    // Any folder whose path starts with local is reported as volume "local", and every other
    // folder as "other".
    explicit StagedVolumes(QString local)
        : m_local(std::move(local))
    {
    }
    // The check is a plain string prefix test.
    QString volumeOf(const QString& folder) const override
    {
        return folder.startsWith(m_local) ? QStringLiteral("local") : QStringLiteral("other");
    }

private:
    QString m_local;
};

// DriveKinds::install replaces a global, and it is reset at the end. Building the dialog rewrites
// CONST/DefaultDir: an empty value or one on another volume becomes root/Kestrum, without a
// trailing slash, while a value on the same volume is kept as written.
TEST_F(DatabaseFolderDialogTest, DefaultDirOnAnotherVolumeIsSetToTheFolderBeforeRivola)
{
    const StagedVolumes volumes(root());
    DriveKinds::install(&volumes);
    struct Case {
        QString defaultDir;
        QString expected;
    } const cases[] = {
        {QString(), root() + QStringLiteral("/Kestrum")},
        {QStringLiteral("/elsewhere/Kestrum/"), root() + QStringLiteral("/Kestrum")},
        {root() + QStringLiteral("/Kestrum/"), root() + QStringLiteral("/Kestrum/")}, // same volume: kept
    };
    for (const Case& c : cases) {
        Settings(AppKey()).writeText(QStringLiteral("CONST"), QStringLiteral("DefaultDir"), c.defaultDir);
        {
            // The dialog is built and destroyed in its own scope before the setting is read back.
            const DatabaseFolderDialog dialog;
        }
        EXPECT_EQ(Settings(AppKey()).readText(QStringLiteral("CONST"), QStringLiteral("DefaultDir")), c.expected)
            << c.defaultDir.toStdString();
    }
    DriveKinds::install(nullptr);
}

// The saved folder is the one the real program opens at its next start: its PC row appears in
// that folder's registry and in no other.
TEST_F(DatabaseFolderDialogTest, TheNextStartOfTheProgramOpensTheSavedFolder)
{
    struct Case {
        const char* what;
        bool client; // the PC starts as a client of the server's folder and chooses this computer
    } const cases[] = {{"client path", false}, {"stand-alone path", true}};
    const QString name = QStringLiteral("Rivola1-folderdialog");
    const QString program = test::CopyProgram(QStringLiteral("Rivola1"), programFolder(), name);
    for (const Case& c : cases) {
        // A client case starts on m_server and picks item 0. The other case starts on this
        // computer's folder and picks m_server.
        SetDatabaseFolder(c.client ? m_server + QLatin1Char('/') : database());
        SetIsClient(c.client);
        test::ScriptedAsker asker;
        asker.answer(AskAnswer::Yes);
        onModal<DatabaseFolderDialog>([&](DatabaseFolderDialog& dialog) {
            if (c.client) {
                part<QRadioButton>(dialog, "RadioGroup1Item0")->click();
            } else {
                part<QRadioButton>(dialog, "RadioGroup1Item1")->click();
                pick(dialog, m_server);
            }
            part<QPushButton>(dialog, "SB03")->click();
        });
        runMenuItem(kFolderItem);
        ASSERT_EQ(asker.texts(), std::vector<QString> {kRestart}) << c.what;
        const QString opened = c.client ? database() : m_server + QLatin1Char('/');
        const QString other = c.client ? m_server + QLatin1Char('/') : database();
        ASSERT_EQ(chosenInIni(), opened) << c.what;
        const std::size_t before = RegisteredPcs(opened).size();
        const std::size_t otherBefore = RegisteredPcs(other).size();

        QProcess run;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(
            QStringLiteral("XDG_CONFIG_HOME"), root() + QStringLiteral("/config-") + QLatin1String(c.what));
        environment.insert(QStringLiteral("RIVOLA_ASK_LOG"), root() + QStringLiteral("/ask.log"));
        run.setProcessEnvironment(environment);
        run.setProcessChannelMode(QProcess::ForwardedChannels);
        run.start(program, {});
        ASSERT_TRUE(run.waitForStarted(10000));
        const QDeadlineTimer deadline(30000);
        // The loop stops when the registry grows, when the program exits, or when the deadline
        // passes.
        while (!deadline.hasExpired() && run.state() == QProcess::Running && RegisteredPcs(opened).size() == before)
            QThread::msleep(50);
        EXPECT_EQ(RegisteredPcs(opened).size(), before + 1) << c.what << ": the program did not open the saved folder";
        EXPECT_EQ(RegisteredPcs(other).size(), otherBefore) << c.what;
        if (run.state() == QProcess::Running)
            ::kill(static_cast<pid_t>(run.processId()), SIGTERM);
        ASSERT_TRUE(run.waitForFinished(20000)) << c.what;
        EXPECT_EQ(run.exitStatus(), QProcess::NormalExit) << c.what;
        EXPECT_EQ(run.exitCode(), 0) << c.what;
        EXPECT_EQ(test::AskLogLines(root() + QStringLiteral("/ask.log")), QStringList()) << c.what;
        // Removes the copy's single-instance marker before the next case starts the same copy.
        QFile::remove(SingleInstance::MarkerPathFor(name));
    }
}

// Each field is cleared and then typed key by key, in the order host, port, database, user,
// options, so the dialog reacts to every edit as it would to a user.
void typeServer(QDialog& dialog, const ServerAddress& parts)
{
    const std::pair<const char*, QString> fields[] = {{"ServerHost", parts.host}, {"ServerPort", parts.port},
        {"ServerDatabase", parts.database}, {"ServerUser", parts.user}, {"ServerOptions", parts.options}};
    for (const auto& [name, text] : fields) {
        auto* edit = part<QLineEdit>(dialog, name);
        edit->clear();
        QTest::keyClicks(edit, text);
    }
}

// The server item: the typed parts show as the address, the connection test tries that server
// and names it in what it says, parts that make no address are named and nothing is saved, and a
// saved server is what "DBPath.ini" holds (without any password).
TEST_F(DatabaseFolderDialogTest, TheServerItemTestsAndSavesTheTypedServer)
{
    QString why;
    const QString address = test::NewServerDatabase(&why);
    ASSERT_FALSE(address.isEmpty()) << why.toStdString();
    ServerAddress parts = ServerAddress::parse(address);
    parts.options = QStringLiteral("connect_timeout=7");
    const QString expected = parts.address();
    ServerAddress nowhere = parts;
    nowhere.host = root() + QStringLiteral("/no-server-here");

    test::ScriptedAsker asker;
    asker.answer(AskAnswer::Ok);
    onModal<DatabaseFolderDialog>([&](DatabaseFolderDialog& dialog) {
        EXPECT_FALSE(part<QLineEdit>(dialog, "ServerHost")->isEnabled());
        part<QRadioButton>(dialog, "RadioGroup1Item2")->click();
        EXPECT_FALSE(enabled(dialog, "SpeedButton3"));
        // SB03 stays disabled on the server item until something is typed.
        EXPECT_FALSE(enabled(dialog, "SB03")) << "nothing typed yet";

        ServerAddress noName = parts;
        noName.database.clear();
        // With no database name the parts make no address, so the shown address is empty. Both the
        // test button and SB03 answer with the same request for a name, and the dialog stays open.
        typeServer(dialog, noName);
        EXPECT_EQ(shownFolder(dialog), QString());
        part<QPushButton>(dialog, "ServerTest")->click();
        part<QPushButton>(dialog, "SB03")->click();
        EXPECT_TRUE(dialog.isVisible());

        typeServer(dialog, nowhere);
        part<QPushButton>(dialog, "ServerTest")->click();

        typeServer(dialog, parts);
        EXPECT_EQ(shownFolder(dialog), expected);
        part<QPushButton>(dialog, "ServerTest")->click();
        part<QPushButton>(dialog, "SB03")->click();
    });
    runMenuItem(kFolderItem);
    const QString noNameText = QStringLiteral("データベース名を入力して下さい。");
    std::vector<QString> texts = asker.texts();
    // The five messages are two name requests, the connection error for nowhere, the success
    // message and the restart notice. The error's tail can vary, so only its start is compared,
    // and it is then removed before the exact comparison.
    ASSERT_EQ(texts.size(), 5u);
    EXPECT_TRUE(
        texts[2].startsWith(QStringLiteral("データベースサーバー '%1' に接続できません").arg(nowhere.address())))
        << texts[2].toStdString();
    EXPECT_EQ(asker.shown()[2].kind, AskKind::Error);
    texts.erase(texts.begin() + 2);
    EXPECT_EQ(texts,
        (std::vector<QString> {
            noNameText, noNameText, DatabaseFolderDialog::ConnectedMessage(expected, false), kRestart}));
    // Index 3 is the success message, an information message.
    EXPECT_EQ(asker.shown()[3].kind, AskKind::Information);
    EXPECT_EQ(chosenInIni(), expected);
    EXPECT_EQ(DatabaseFolder(), expected);
    EXPECT_FALSE(window().isVisible());
}

// A server that wants a password no password file gives: the connection test asks for it, a
// refused one is named and not kept, and a right one connects.
TEST_F(DatabaseFolderDialogTest, TheConnectionTestAsksForAPasswordTheServerWants)
{
    QString why;
    const QString address = test::NewServerDatabase(&why);
    ASSERT_FALSE(address.isEmpty()) << why.toStdString();
    ASSERT_EQ(test::RequirePassword(address, QStringLiteral("sora"), QStringLiteral("Sora-3-pass")), QString());
    ServerAddress parts = ServerAddress::parse(address);
    parts.user = QStringLiteral("sora");
    const QString typed = parts.address();

    test::ScriptedAsker asker;
    test::ScriptedPasswordAsker passwords;
    passwords.answers = {QStringLiteral("wrong-pass"), QStringLiteral("Sora-3-pass")};
    onModal<DatabaseFolderDialog>([&](DatabaseFolderDialog& dialog) {
        part<QRadioButton>(dialog, "RadioGroup1Item2")->click();
        typeServer(dialog, parts);
        part<QPushButton>(dialog, "ServerTest")->click();
        part<QPushButton>(dialog, "ServerTest")->click();
    });
    runMenuItem(kFolderItem);
    SetServerPassword(typed, QString());
    const QString prompt = ServerPasswordPrompt(typed);
    EXPECT_EQ(passwords.prompts, (std::vector<QString> {prompt, prompt}));
    const std::vector<QString> texts = asker.texts();
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_TRUE(texts[0].startsWith(QStringLiteral("データベースサーバー '%1' への接続が拒否されました").arg(typed)))
        << texts[0].toStdString();
    // The refusal message must not echo the password that was typed.
    EXPECT_FALSE(texts[0].contains(QStringLiteral("wrong-pass")));
    EXPECT_EQ(texts[1], DatabaseFolderDialog::ConnectedMessage(typed, false));
    // Testing a connection saves nothing, so no DBPath.ini appears.
    EXPECT_FALSE(iniExists());
}

// A stored server address opens the dialog on item 2, with host, port, database, user and options
// split into their fields. Because nothing has changed yet, SB03 starts disabled.
TEST_F(DatabaseFolderDialogTest, ADatabaseOnAServerOpensOnTheServerItemWithItsParts)
{
    const QString current = QStringLiteral("postgresql://clerk@db.office.example:5433/rivola?sslmode=require");
    SetDatabaseFolder(current);
    test::ScriptedAsker asker;
    asker.answer(AskAnswer::No);
    onModal<DatabaseFolderDialog>([&](DatabaseFolderDialog& dialog) {
        EXPECT_TRUE(part<QRadioButton>(dialog, "RadioGroup1Item2")->isChecked());
        EXPECT_EQ(shownFolder(dialog), current);
        EXPECT_EQ(part<QLineEdit>(dialog, "ServerHost")->text(), QStringLiteral("db.office.example"));
        EXPECT_EQ(part<QLineEdit>(dialog, "ServerPort")->text(), QStringLiteral("5433"));
        EXPECT_EQ(part<QLineEdit>(dialog, "ServerDatabase")->text(), QStringLiteral("rivola"));
        EXPECT_EQ(part<QLineEdit>(dialog, "ServerUser")->text(), QStringLiteral("clerk"));
        EXPECT_EQ(part<QLineEdit>(dialog, "ServerOptions")->text(), QStringLiteral("sslmode=require"));
        EXPECT_FALSE(enabled(dialog, "SB03"));
        // Back to this computer's own folder: a change to save.
        part<QRadioButton>(dialog, "RadioGroup1Item0")->click();
        EXPECT_FALSE(part<QLineEdit>(dialog, "ServerHost")->isEnabled());
        EXPECT_EQ(shownFolder(dialog), database());
        EXPECT_TRUE(enabled(dialog, "SB03"));
        dialog.close();
    });
    runMenuItem(kFolderItem);
    // Closing asks the close question once. The No answer leaves both the ini file and the stored
    // address untouched.
    EXPECT_EQ(asker.texts(), std::vector<QString> {kCloseQuestion});
    EXPECT_FALSE(iniExists());
    EXPECT_EQ(DatabaseFolder(), current);
}

// The dialog is shown directly rather than from the menu, with focus on a radio button.
// ExpectOnlyCtrlPOpensPreview performs the check from that focus, and no message may appear.
TEST_F(DatabaseFolderDialogTest, CtrlPAloneStartsTheScreenPrint)
{
    test::ScriptedAsker asker;
    DatabaseFolderDialog dialog;
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    auto* item = dialog.findChild<QRadioButton*>(QStringLiteral("RadioGroup1Item0"));
    item->setFocus();
    test::ExpectOnlyCtrlPOpensPreview(item);
    EXPECT_TRUE(asker.shown().empty());
}

} // namespace
} // namespace rivola
