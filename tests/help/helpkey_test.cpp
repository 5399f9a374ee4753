// F1 opens the help page of the window it is pressed in, in every window of both programs; the
// dialogs whose F1 closes them keep that and open their page from the ヘルプ button.
#include "backup/backupdialog.h"
#include "db/casestore.h"
#include "input/librarydateinput.h"
#include "platform/os/ask.h"
#include "platform/os/messageboxasker.h"
#include "platform/os/settings.h"
#include "preferences/dateinputmethoddialog.h"
#include "preferences/preferencesdialog.h"
#include "recalc/historylines.h"
#include "recalcui/casewizard.h"
#include "recalcui/historyimport.h"
#include "recalcui/rangedeletedialog.h"
#include "recalcui/ratechangedialog.h"
#include "recalcui/repaymentscheduledialog.h"
#include "shell/databasefolderdialog.h"
#include "shell/lockwaitwindow.h"
#include "shell/reporterror.h"
#include "shell/versiondialog.h"
#include "tests/shell/caselistfixture.h"
#include "tests/support/helpopener.h"
#include "tests/support/testpaths.h"
#include "update/updaterwindow.h"
#include "util/browseforfolder.h"
#include "util/helppage.h"
#include "util/magnifierwindow.h"
#include "util/printpreviewdialog.h"
#include "util/printui.h"
#include "util/screenprint.h"

#include <QAction>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>

namespace rivola {
namespace {

// The page an address opened, as the code names it: "wizard.html#history".
std::string pageOf(const QUrl& url)
{
    // fileName() drops the path, and the fragment follows a '#'. For example,
    // ".../help/wizard.html#history" gives "wizard.html#history", and an address without a
    // fragment gives just "caselist.html".
    return (url.fileName() + (url.hasFragment() ? QLatin1Char('#') + url.fragment() : QString())).toStdString();
}

// Why a page named by the code cannot be shown from the built program's help folder; empty when it
// can: the file is there and holds the place the address points to.
std::string missingPage(const char* name)
{
    const QString page = QString::fromUtf8(name);
    // For "wizard.html#names", file is "wizard.html" and anchor is "names". A name without '#'
    // gives an empty anchor, so only the file itself is checked.
    const QString file = page.section(QLatin1Char('#'), 0, 0);
    const QString anchor = page.section(QLatin1Char('#'), 1);
    QFile html(test::ProgramDir() + QStringLiteral("/help/") + file);
    if (!html.open(QIODevice::ReadOnly))
        return "no file help/" + file.toStdString();
    // The anchor counts as present only if the literal text id="names" appears somewhere in the
    // file.
    if (!anchor.isEmpty() && !QString::fromUtf8(html.readAll()).contains(QStringLiteral("id=\"%1\"").arg(anchor)))
        return QStringLiteral("no place #%1 in help/%2").arg(anchor, file).toStdString();
    return {};
}

void pressF1(QWidget* window)
{
    // The key goes to the focused child when there is one, as a real keypress would; otherwise it
    // goes to the window itself.
    QTest::keyClick(window->focusWidget() ? window->focusWidget() : window, Qt::Key_F1);
}

// Presses F1 in the print preview instead of waiting for the user.
class PressF1InPreview : public PrintUi {
public:
    // Called by ScreenPrint in place of running the preview. It returns Rejected right after F1,
    // so ScreenPrint comes back without waiting.
    int runPreview(PrintPreviewDialog& preview) override
    {
        preview.show();
        pressF1(&preview);
        return QDialog::Rejected;
    }
};

// Shows real message boxes while it lives.
class ShownMessages {
public:
    // SetAsker returns the asker it replaces, and the destructor puts that asker back.
    ShownMessages() { m_previous = SetAsker(&m_asker); }
    ~ShownMessages() { SetAsker(m_previous); }

private:
    MessageBoxAsker m_asker;
    Asker* m_previous = nullptr;
};

// Presses F1 in the first modal window run() shows, then closes every modal window it shows (a
// message box, a date window), so run() comes back.
void pressF1InModal(const std::function<void()>& run)
{
    bool pressed = false;
    // The timer ticks inside the modal window's own event loop while run() blocks, every 20 ms.
    QTimer closer;
    closer.setInterval(20);
    QObject::connect(&closer, &QTimer::timeout, [&pressed] {
        auto* modal = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        // A tick without a modal window does nothing.
        if (!modal)
            return;
        if (!pressed) {
            pressed = true;
            // Only the first modal window found gets F1. Every modal window found, that first one
            // included, is closed on the same tick.
            pressF1(modal);
        }
        modal->done(QDialog::Rejected);
    });
    closer.start();
    run();
    // If run() never showed a modal window, pressed stays false and this check fails.
    EXPECT_TRUE(pressed) << "no modal window was shown";
}

// The case list on a fresh database, with F1 installed as the programs install it. The cases of the
// tables below open their windows through its helpers.
class HelpKeyTest : public test::CaseListFixture {
public:
    using test::CaseListFixture::database;
    using test::CaseListFixture::programFolder;
    using test::CaseListFixture::runMenuItem;
    using test::CaseListFixture::selectLines;
    using test::CaseListFixture::window;

    void SetUp() override
    {
        test::CaseListFixture::SetUp();
        // The help key is installed after the case list fixture is set up, as the programs install
        // it.
        InstallHelpKey();
        // The updater asks nothing at its start when the latest version is known.
        Settings(VersionKey()).writeText(QStringLiteral("CONST"), QStringLiteral("Version"), QStringLiteral("1.0.0.0"));
    }

    void TearDown() override
    {
        // The windows go before the case list, the latest first: an owner takes its own windows
        // with it.
        for (auto window = m_windows.rbegin(); window != m_windows.rend(); ++window)
            delete window->data();
        m_windows.clear();
        test::CaseListFixture::TearDown();
    }

    // A window the case opens, shown; destroyed with the test.
    template <typename Window> Window* keep(std::unique_ptr<Window> window)
    {
        // From here the window belongs to m_windows, and TearDown deletes it.
        Window* shown = window.release();
        m_windows.emplace_back(shown);
        shown->show();
        activate(shown);
        return shown;
    }
    CaseWizard* wizard()
    {
        // The error handler ignores every error, and the case list window is the owner.
        auto* made = keep(std::make_unique<CaseWizard>(
            0, WizardMode::New, database(), [](const std::exception&) {}, &window()));
        EXPECT_TRUE(made->Open());
        return made;
    }
    // The window message boxes take as their owner.
    static void activate(QWidget* window)
    {
        window->activateWindow();
        // setActiveWindow sets the active window directly, which activateWindow alone may not do.
        QApplication::setActiveWindow(window);
    }
    UpdaterEnvironment updaterEnvironment() const
    {
        UpdaterEnvironment env;
        env.programFolder = programFolder();
        env.ownVersion = QStringLiteral("1.0.0.0");
        env.today = [] { return 46100; };
        env.downloadBase = QStringLiteral("http://127.0.0.1:9/");
        return env;
    }
    void storeCase()
    {
        CaseAttributes attributes;
        attributes.SEQ = 1;
        attributes.GYOSYA_NAME = "サンプル信販";
        attributes.NAME = "山田太郎";
        attributes.RIRITSU = 29.2;
        // Stores case SEQ 1 with one history row, so the case list has a line to select.
        SaveCase(database(), attributes, {{38000, 0, 500000, 0, 180000}});
    }

    // Each test checks the addresses collected in opened, expecting one per F1 that should open a
    // page.
    test::HelpOpener opener;

private:
    // These are QPointers, so a window that its owner already destroyed is never deleted a second
    // time.
    std::vector<QPointer<QWidget>> m_windows;
};

// One window: opens it and presses F1 in it.
struct WindowCase {
    const char* window; // class, and objectName where one class makes several windows
    const char* page; // the page F1 opens there
    std::function<void(HelpKeyTest&)> pressF1In;
};

// Makes gtest name each case by its window in test output.
void PrintTo(const WindowCase& c, std::ostream* os)
{
    *os << c.window;
}

class HelpKeyWindows : public HelpKeyTest, public ::testing::WithParamInterface<WindowCase> { };

// Each case opens its window through the fixture and presses F1 exactly once. The test then
// expects exactly one opened address, for that case's page.
const WindowCase kWindows[] = {
    {"CaseListWindow Rivola01F", "caselist.html", [](HelpKeyTest& t) { pressF1(&t.window()); }},
    {"CaseWizard Tessaro50AF, start page", "wizard.html#start", [](HelpKeyTest& t) { pressF1(t.wizard()); }},
    {"CaseWizard Tessaro50AF, names page", "wizard.html#names",
        [](HelpKeyTest& t) {
            CaseWizard* wizard = t.wizard();
            // This goes on to the names page, whose object name is TabSheet2, so F1 follows the
            // wizard's current page.
            wizard->NextBtnClick();
            EXPECT_EQ(wizard->currentPage()->objectName(), QStringLiteral("TabSheet2"));
            pressF1(wizard);
        }},
    {"RateChangeDialog Tessaro50AAF", "ratechange.html",
        [](HelpKeyTest& t) { pressF1(t.keep(std::make_unique<RateChangeDialog>(t.wizard()->historyTools()))); }},
    {"RangeDeleteDialog Tessaro50ACF", "rangedelete.html",
        [](HelpKeyTest& t) { pressF1(t.keep(std::make_unique<RangeDeleteDialog>(t.wizard()->historyTools()))); }},
    {"RepaymentScheduleDialog Tessaro50ABF", "generate.html",
        [](HelpKeyTest& t) { pressF1(t.keep(std::make_unique<RepaymentScheduleDialog>(t.wizard()->historyTools()))); }},
    {"HistoryImportDialog", "import.html",
        [](HelpKeyTest& t) {
            pressF1(t.keep(std::make_unique<HistoryImportDialog>(std::vector<T_RIREKI_REC> {},
                std::vector<HistoryLine> {}, std::vector<RefusedHistoryLine> {}, t.wizard())));
        }},
    {"PrintPreviewDialog TTesPRVF", "preview.html#preview",
        [](HelpKeyTest& t) { pressF1(t.keep(std::make_unique<PrintPreviewDialog>(&t.window()))); }},
    {"PrintPreviewDialog TTesPRVF of a screen print", "preview.html#screenprint",
        [](HelpKeyTest& t) {
            PressF1InPreview ui;
            // ScreenPrint reaches the preview through PressF1InPreview::runPreview.
            ScreenPrint(&t.window(), &ui);
        }},
    {"MagnifierWindow TTesPRV2F", "preview.html#magnifier",
        [](HelpKeyTest& t) {
            // The magnifier is kept after its preview, so TearDown deletes the magnifier first.
            auto* preview = t.keep(std::make_unique<PrintPreviewDialog>(&t.window()));
            pressF1(t.keep(std::make_unique<MagnifierWindow>(preview)));
        }},
    {"CalendarWindow (date-input library)", "dateentry.html",
        [](HelpKeyTest&) {
            LibraryDateInput library;
            // The date windows are modal, and pressFFInModal presses F1 in them and closes them.
            pressF1InModal([&] { library.showCalendar(100, 100, QString()); });
        }},
    {"WesternEntryWindow (date-input library)", "dateentry.html",
        [](HelpKeyTest&) {
            LibraryDateInput library;
            pressF1InModal([&] { library.showDysinp(100, 100, QString()); });
        }},
    {"MonthWindow (date-input library)", "dateentry.html",
        [](HelpKeyTest&) {
            LibraryDateInput library;
            pressF1InModal([&] { library.showMonCalendar(100, 100); });
        }},
    {"EraEntryWindow (date-input library)", "dateentry.html",
        [](HelpKeyTest&) {
            LibraryDateInput library;
            pressF1InModal([&] { library.showDyginpEx(100, 100, QStringLiteral("20060310")); });
        }},
    {"message box of the case duplication", "duplicate.html",
        [](HelpKeyTest& t) {
            // With a stored case listed and its line selected, the duplication menu item asks
            // through a message box.
            t.storeCase();
            t.window().FillCaseList();
            t.selectLines({0});
            // Real message boxes are shown, so there is a modal QDialog for the timer to find.
            ShownMessages messages;
            pressF1InModal([&] { t.runMenuItem(QStringLiteral("データの複製を作る(&C)")); });
        }},
    {"message box of the error report", "error.html",
        [](HelpKeyTest&) {
            ShownMessages messages;
            pressF1InModal([] { ReportError(std::runtime_error("想定外の失敗"), ErrorReportContext {}); });
        }},
    {"message box over the wizard (a window without a page of its own)", "wizard.html#start",
        [](HelpKeyTest& t) {
            // The wizard is the active window, so the box takes it as owner. The box has no page
            // of its own, so F1 opens the wizard's page.
            HelpKeyTest::activate(t.wizard());
            ShownMessages messages;
            pressF1InModal([] { Ask(AskKind::Information, QStringLiteral("お知らせ"), AskButtons::Ok); });
        }},
    {"folder picker over the database folder dialog (whose own F1 closes it)", "topic42.html",
        [](HelpKeyTest& t) {
            // The dialog stays open under the picker. The picker opens the dialog's page, even
            // though the dialog's own F1 closes it.
            t.keep(std::make_unique<DatabaseFolderDialog>(&t.window()));
            QString folder;
            pressF1InModal([&] { BrowseForFolder(QStringLiteral("フォルダの選択"), QString(), folder); });
        }},
    {"LockWaitWindow", "lockwait.html",
        [](HelpKeyTest& t) {
            auto* wait = t.keep(std::make_unique<LockWaitWindow>());
            // The window is put into its waiting state before F1 is pressed.
            wait->waiting(3000);
            pressF1(wait);
        }},
    {"VersionDialog RivABF", "topic83.html",
        [](HelpKeyTest& t) {
            VersionDialogContext context;
            context.programFolder = t.programFolder();
            context.databaseFolder = t.database();
            context.today = QDate(2026, 12, 17);
            // openUrl reports success and opens nothing.
            context.openUrl = [](const QUrl&) { return true; };
            pressF1(t.keep(std::make_unique<VersionDialog>(context, &t.window())));
        }},
    {"BackupDialog RivBUF, backup tab", "topic70.html",
        [](HelpKeyTest& t) { pressF1(t.keep(std::make_unique<BackupDialog>(BackupContext {}, &t.window()))); }},
    {"BackupDialog RivBUF, restore tab", "topic98.html",
        [](HelpKeyTest& t) {
            auto* dialog = t.keep(std::make_unique<BackupDialog>(BackupContext {}, &t.window()));
            // The second tab is the restore tab, which has a page of its own, topic98.html.
            dialog->findChild<QTabWidget*>(QStringLiteral("PageControl1"))->setCurrentIndex(1);
            pressF1(dialog);
        }},
    {"PreferencesDialog RivOPF", "topic68.html",
        [](HelpKeyTest& t) { pressF1(t.keep(std::make_unique<PreferencesDialog>(t.database(), &t.window()))); }},
    {"UpdaterWindow TRivolaUpDateF (RivolaUp)", "update.html",
        [](HelpKeyTest& t) { pressF1(t.keep(std::make_unique<UpdaterWindow>(t.updaterEnvironment()))); }},
    {"message box of the updater's start, before its window is shown", "update.html",
        [](HelpKeyTest& t) {
            // Without a stored latest version, the updater asks at its start. The message box
            // therefore comes from the constructor, before the window is ever shown.
            Settings(VersionKey()).deleteValue(QStringLiteral("CONST"), QStringLiteral("Version"));
            ShownMessages messages;
            pressF1InModal([&] { UpdaterWindow updater(t.updaterEnvironment()); });
        }},
};

TEST_P(HelpKeyWindows, F1OpensTheWindowsPageWhichShipsWithTheProgram)
{
    const WindowCase& c = GetParam();
    GetParam().pressF1In(*this);
    // Exactly one address is opened, it names the case's page, and that page exists in the built
    // program's help folder.
    ASSERT_EQ(opener.opened.size(), 1u) << c.window;
    EXPECT_EQ(pageOf(opener.opened[0]), c.page) << c.window;
    EXPECT_EQ(missingPage(c.page), "") << c.window;
}

INSTANTIATE_TEST_SUITE_P(EveryWindow, HelpKeyWindows, ::testing::ValuesIn(kWindows));

// The dialogs whose F1 closes them: the key still closes them and opens nothing; ヘルプ opens the page.
struct ClosingCase {
    const char* window;
    const char* page;
    std::function<QDialog*(HelpKeyTest&)> open;
};

void PrintTo(const ClosingCase& c, std::ostream* os)
{
    *os << c.window;
}

class HelpKeyClosingDialogs : public HelpKeyTest, public ::testing::WithParamInterface<ClosingCase> { };

// Both of these dialogs close on F1 and open their page only from the ヘルプ button.
const ClosingCase kClosingDialogs[] = {
    {"DatabaseFolderDialog RivALF", "topic42.html",
        [](HelpKeyTest& t) { return t.keep(std::make_unique<DatabaseFolderDialog>(&t.window())); }},
    {"DateInputMethodDialog NEN4F", "dateinput.html",
        [](HelpKeyTest& t) { return t.keep(std::make_unique<DateInputMethodDialog>(&t.window())); }},
};

TEST_P(HelpKeyClosingDialogs, F1ClosesTheDialogAndItsHelpButtonOpensThePage)
{
    const ClosingCase& c = GetParam();
    QDialog* dialog = c.open(*this);
    QPushButton* help = nullptr;
    for (QPushButton* button : dialog->findChildren<QPushButton*>()) {
        // The button is found by its text. If several match, the last one found is used.
        if (button->text() == QStringLiteral("ヘルプ"))
            help = button;
    }
    ASSERT_NE(help, nullptr) << c.window;
    help->click();
    ASSERT_EQ(opener.opened.size(), 1u) << c.window;
    EXPECT_EQ(pageOf(opener.opened[0]), c.page) << c.window;
    EXPECT_EQ(missingPage(c.page), "") << c.window;

    // After the button, F1 hides the dialog and opens nothing, so the count stays at 1.
    pressF1(dialog);
    EXPECT_FALSE(dialog->isVisible()) << c.window;
    EXPECT_EQ(opener.opened.size(), 1u) << c.window;
}

INSTANTIATE_TEST_SUITE_P(EveryClosingDialog, HelpKeyClosingDialogs, ::testing::ValuesIn(kClosingDialogs));

// A HelpPageScope gives its page to windows without a page of their own while it lives. When it
// ends, a box over the case list falls back to caselist.html.
TEST_F(HelpKeyTest, ATasksPageHelpsOnlyWindowsWithoutTheirOwnAndEndsWithTheTask)
{
    HelpKeyTest::activate(&window());
    {
        // Within the scope, the case list's own F1 still opens caselist.html, and the message box
        // opens duplicate.html.
        const HelpPageScope task(QStringLiteral("duplicate.html"));
        // The case list keeps its own page while the task runs.
        pressF1(&window());
        ShownMessages messages;
        pressF1InModal([] { Ask(AskKind::Information, QStringLiteral("お知らせ"), AskButtons::Ok); });
    }
    // Offscreen, nothing gives the case list the focus back when the box closes.
    HelpKeyTest::activate(&window());
    ShownMessages messages;
    pressF1InModal([] { Ask(AskKind::Information, QStringLiteral("お知らせ"), AskButtons::Ok); });
    std::vector<std::string> pages;
    for (const QUrl& url : opener.opened)
        pages.push_back(pageOf(url));
    EXPECT_EQ(pages, (std::vector<std::string> {"caselist.html", "duplicate.html", "caselist.html"}));
}

TEST_F(HelpKeyTest, OnlyAPlainF1OpensAPageAndAHeldKeyOpensItOnce)
{
    QWidget* list = &window();
    // F1 with Shift or Ctrl opens nothing.
    QTest::keyClick(list, Qt::Key_F1, Qt::ShiftModifier);
    QTest::keyClick(list, Qt::Key_F1, Qt::ControlModifier);
    EXPECT_TRUE(opener.opened.empty());
    QTest::keyPress(list, Qt::Key_F1);
    // The last argument marks this second press as an autorepeat of the held key. The press, the
    // repeat and the release together open the page exactly once.
    QKeyEvent repeat(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier, QString(), true);
    QApplication::sendEvent(list, &repeat);
    QTest::keyRelease(list, Qt::Key_F1);
    ASSERT_EQ(opener.opened.size(), 1u);
    EXPECT_EQ(pageOf(opener.opened[0]), "caselist.html");
}

} // namespace
} // namespace rivola
