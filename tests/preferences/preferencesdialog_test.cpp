// The environment settings dialog: what it shows at opening, which changes it tracks, what Save
// writes into this PC's settings and the shared Opcfg row, and the input it refuses.
#include "preferences/preferencesdialog.h"

#include "db/ensuretables.h"
#include "db/tables.h"
#include "input/usewesterndates.h"
#include "platform/dbengine/database.h"
#include "platform/dbengine/table.h"
#include "platform/os/settings.h"
#include "tests/db/dbtestsupport.h"
#include "tests/support/helpopener.h"
#include "tests/support/scriptedasker.h"
#include "tests/support/testpaths.h"

#include <QApplication>
#include <QCheckBox>
#include <QFileInfo>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <optional>

namespace rivola {
namespace {

// Settings section holding the five values read and written by the dialog.
const QString kSetting = QStringLiteral("SETTING");
const QString kAddressWarning = QStringLiteral("【アドレス】を入力して下さい。");
const QString kPortWarning = QStringLiteral("【ポート】は1～32767の範囲で入力して下さい。");
// The \r\n line breaks are part of the text, so the comparison is exact.
const QString kCloseQuestion
    = QStringLiteral("データは変更されていますが\r\n保存されていません。\r\n保存してから「終了」しますか？");

// The shared Opcfg row as this test reads it; the -1 defaults mark a missing row, so it never
// equals a real row of zeros.
struct OpcfgRow {
    qint64 flags = -1;
    QString address;
    qint64 port = -1;
    friend bool operator==(const OpcfgRow&, const OpcfgRow&) = default;
};

// Lets gtest print a row in failure messages.
std::ostream& operator<<(std::ostream& out, const OpcfgRow& row)
{
    return out << "{flags " << row.flags << ", \"" << row.address.toStdString() << "\", port " << row.port << "}";
}

// The five values as text, "<missing>" for one not stored.
using Stored = std::map<std::string, QString>;

class PreferencesDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        // Called again inside the loops, so each case starts from the same settings.
        test::ResetDbSettings();
        SetUseWesternDates(false);
    }
    void TearDown() override { SetUseWesternDates(false); }

    // Ends in a slash because file names are appended directly, as with "Opcfg.dat".
    QString folder() const { return m_dir.path() + QLatin1Char('/'); }

    // Stores the settings, then makes the tables, whose new Opcfg row takes them over.
    void prepare(const Stored& values)
    {
        {
            // The inner scope ends this Settings object before EnsureTables makes the tables.
            Settings settings(AppKey());
            for (const auto& [name, value] : values)
                settings.writeText(kSetting, QString::fromStdString(name), value);
        }
        EnsureTables(folder());
    }

    // All five values are read with "<missing>" as the default, so an absent value and an empty
    // one compare differently.
    static Stored stored()
    {
        const Settings settings(AppKey());
        Stored values;
        for (const char* name : {"SEIREKI", "UPDATEKANRI", "PROXY", "PROXY_ADDRESS", "PROXY_PORT"})
            values[name] = settings.readText(kSetting, QString::fromLatin1(name), QStringLiteral("<missing>"));
        return values;
    }

    // Opens the Opcfg table in the test folder and reads its first row; the flags come from the
    // HENSAIHOUHOU_TAB column.
    OpcfgRow opcfg() const
    {
        Database database(folder());
        Table table(database, TableName::Opcfg());
        table.open();
        OpcfgRow row;
        // With no row, the -1 defaults remain.
        if (table.first()) {
            row.flags = table.asInteger(QStringLiteral("HENSAIHOUHOU_TAB"));
            row.address = table.asString(QStringLiteral("PROXY_ADDRESS"));
            row.port = table.asInteger(QStringLiteral("PROXY_PORT"));
        }
        return row;
    }

    template <typename T = QWidget> static T* child(QWidget& dialog, const char* name)
    {
        T* found = dialog.findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    // Clicks a button; a check box or a radio button on its mark, which a click at the middle of a
    // wide one would miss.
    static void click(QWidget& dialog, const char* name)
    {
        QWidget* button = child(dialog, name);
        const bool marked = qobject_cast<QCheckBox*>(button) || qobject_cast<QRadioButton*>(button);
        QTest::mouseClick(
            button, Qt::LeftButton, {}, marked ? QPoint(8, button->height() / 2) : button->rect().center());
    }
    // Replaces the edit's text as the user would: select all, then type.
    static void retype(QWidget& dialog, const char* name, const QString& text)
    {
        // Focus first so the keystrokes reach this edit; select all so typing replaces the old
        // text.
        auto* edit = child<QLineEdit>(dialog, name);
        edit->setFocus();
        edit->selectAll();
        // Typing an empty string would send no key, so Delete removes the selection instead.
        if (text.isEmpty())
            QTest::keyClick(edit, Qt::Key_Delete);
        else
            QTest::keyClicks(edit, text);
    }

    // A fresh folder per test; the Opcfg table lives there.
    QTemporaryDir m_dir;
    test::ScriptedAsker asker;
};

TEST_F(PreferencesDialogTest, OpeningShowsTheStoredValues)
{
    struct Case {
        const char* name;
        Stored values;
        bool seireki, update, proxy;
        QString address, port;
    };
    // Only "NO" counts as off. A port that is not a number shows 80. With the proxy off, any
    // stored address and port are hidden: the address is empty and the port shows 80.
    const Case cases[] = {
        {"nothing stored", {}, false, false, false, QString(), QStringLiteral("80")},
        {"all on",
            {{"SEIREKI", QStringLiteral("YES")}, {"UPDATEKANRI", QStringLiteral("YES")},
                {"PROXY", QStringLiteral("YES")}, {"PROXY_ADDRESS", QStringLiteral("proxy.example.com")},
                {"PROXY_PORT", QStringLiteral("8080")}},
            true, true, true, QStringLiteral("proxy.example.com"), QStringLiteral("8080")},
        {"any text but NO is yes", {{"SEIREKI", QStringLiteral("yes")}, {"UPDATEKANRI", QStringLiteral("NO")}}, true,
            false, false, QString(), QStringLiteral("80")},
        {"a port that is no number",
            {{"PROXY", QStringLiteral("YES")}, {"PROXY_ADDRESS", QStringLiteral("p.example")},
                {"PROXY_PORT", QStringLiteral("abc")}},
            false, false, true, QStringLiteral("p.example"), QStringLiteral("80")},
        {"proxy values without the proxy",
            {{"PROXY", QStringLiteral("NO")}, {"PROXY_ADDRESS", QStringLiteral("old.example")},
                {"PROXY_PORT", QStringLiteral("3128")}},
            false, false, false, QString(), QStringLiteral("80")},
    };
    for (const Case& c : cases) {
        test::ResetDbSettings();
        {
            Settings settings(AppKey());
            for (const auto& [name, value] : c.values)
                settings.writeText(kSetting, QString::fromStdString(name), value);
        }
        // The dialog reads the values when built, so the checks run without showing it.
        PreferencesDialog dialog(folder());
        EXPECT_EQ(child<QCheckBox>(dialog, "SeirekiCheck")->isChecked(), c.seireki) << c.name;
        EXPECT_EQ(child<QCheckBox>(dialog, "UpdateCheck")->isChecked(), c.update) << c.name;
        EXPECT_EQ(child<QCheckBox>(dialog, "ProxyCheck")->isChecked(), c.proxy) << c.name;
        EXPECT_EQ(child(dialog, "ProxyPanel")->isEnabled(), c.proxy) << c.name;
        EXPECT_EQ(child(dialog, "AddressEdit")->isEnabled(), c.proxy) << c.name;
        EXPECT_EQ(child<QLineEdit>(dialog, "AddressEdit")->text(), c.address) << c.name;
        EXPECT_EQ(child<QLineEdit>(dialog, "PortEdit")->text(), c.port) << c.name;
        // Save stays disabled until something changes.
        EXPECT_FALSE(child(dialog, "SaveBtn")->isEnabled()) << c.name;
    }
}

TEST_F(PreferencesDialogTest, ClosingUntouchedAsksNothingAndWritesNothing)
{
    // prepare makes the Opcfg row from these values, so both sources hold a known state before
    // closing.
    prepare({{"PROXY", QStringLiteral("YES")}, {"PROXY_ADDRESS", QStringLiteral("p.example")}});
    const Stored before = stored();
    const OpcfgRow row = opcfg();
    PreferencesDialog dialog(folder());
    dialog.show();
    click(dialog, "CloseBtn");
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_TRUE(asker.shown().empty());
    EXPECT_EQ(stored(), before);
    EXPECT_EQ(opcfg(), row);
}

TEST_F(PreferencesDialogTest, EveryChangeEnablesSaveAndThePanelFollowsTheProxyBox)
{
    prepare({});
    // Each box alone enables Save; only the proxy box enables the panel.
    for (const char* box : {"SeirekiCheck", "UpdateCheck", "ProxyCheck"}) {
        PreferencesDialog dialog(folder());
        dialog.show();
        click(dialog, box);
        EXPECT_TRUE(child(dialog, "SaveBtn")->isEnabled()) << box;
        EXPECT_EQ(child(dialog, "ProxyPanel")->isEnabled(), std::string(box) == "ProxyCheck") << box;
    }
    PreferencesDialog dialog(folder());
    dialog.show();
    click(dialog, "ProxyCheck");
    EXPECT_TRUE(child(dialog, "PortEdit")->isEnabled());
    // A disabled edit is grey, an enabled one has the window colour again.
    EXPECT_NE(child(dialog, "PortEdit")->palette().color(QPalette::Base), QColor(235, 235, 235));
    click(dialog, "ProxyCheck");
    EXPECT_FALSE(child(dialog, "PortEdit")->isEnabled());
    EXPECT_EQ(child(dialog, "PortEdit")->palette().color(QPalette::Base), QColor(235, 235, 235));

    // Typing into either edit counts as a change; PROXY is stored as YES so the edits are enabled.
    for (const char* edit : {"AddressEdit", "PortEdit"}) {
        test::ResetDbSettings();
        Settings(AppKey()).writeText(kSetting, QStringLiteral("PROXY"), QStringLiteral("YES"));
        PreferencesDialog typed(folder());
        typed.show();
        retype(typed, edit, QStringLiteral("1"));
        EXPECT_TRUE(child(typed, "SaveBtn")->isEnabled()) << edit;
        EXPECT_TRUE(child(typed, "ProxyPanel")->isEnabled()) << edit;
    }
}

// What Save writes: this PC's settings first, then the shared row, which always follows them.
TEST_F(PreferencesDialogTest, SaveWritesTheSettingsAndTheSharedRow)
{
    const Stored proxyOn = {{"PROXY", QStringLiteral("YES")}, {"PROXY_ADDRESS", QStringLiteral("proxy.example.com")},
        {"PROXY_PORT", QStringLiteral("8080")}};
    struct Case {
        const char* name;
        Stored before;
        std::function<void(PreferencesDialog&)> act;
        Stored after; // the five values after Save
        OpcfgRow row;
        bool western;
    };
    const QString missing = QStringLiteral("<missing>");
    // Row flags: 0x80 Western dates, 0x400 update dialog off, 0x800 proxy on, or'ed together; e.g.
    // stored update plus the Western click gives 0x480. The row holds every switch, not only the
    // changed one. SEIREKI turned off is written as "NO", not deleted. Switching the proxy off
    // drops the typed address and writes an empty address and port 80. An empty port is saved as
    // 80, and "032767" as 32767.
    const Case cases[] = {
        {"only the Western box", {}, [](PreferencesDialog& d) { click(d, "SeirekiCheck"); },
            {{"SEIREKI", QStringLiteral("YES")}, {"UPDATEKANRI", missing}, {"PROXY", missing},
                {"PROXY_ADDRESS", missing}, {"PROXY_PORT", missing}},
            {0x80, QString(), 80}, true},
        {"the Western box beside stored switches", {{"UPDATEKANRI", QStringLiteral("YES")}},
            [](PreferencesDialog& d) { click(d, "SeirekiCheck"); },
            {{"SEIREKI", QStringLiteral("YES")}, {"UPDATEKANRI", QStringLiteral("YES")}, {"PROXY", missing},
                {"PROXY_ADDRESS", missing}, {"PROXY_PORT", missing}},
            {0x80 | 0x400, QString(), 80}, true},
        {"the Western box off again", {{"SEIREKI", QStringLiteral("YES")}},
            [](PreferencesDialog& d) { click(d, "SeirekiCheck"); },
            {{"SEIREKI", QStringLiteral("NO")}, {"UPDATEKANRI", missing}, {"PROXY", missing},
                {"PROXY_ADDRESS", missing}, {"PROXY_PORT", missing}},
            {0, QString(), 80}, false},
        {"only the port of a proxy", proxyOn,
            [](PreferencesDialog& d) { retype(d, "PortEdit", QStringLiteral("3128")); },
            {{"SEIREKI", missing}, {"UPDATEKANRI", missing}, {"PROXY", QStringLiteral("YES")},
                {"PROXY_ADDRESS", QStringLiteral("proxy.example.com")}, {"PROXY_PORT", QStringLiteral("3128")}},
            {0x800, QStringLiteral("proxy.example.com"), 3128}, false},
        {"the proxy switched off", proxyOn,
            [](PreferencesDialog& d) {
                retype(d, "AddressEdit", QStringLiteral("typed.example"));
                click(d, "ProxyCheck");
            },
            {{"SEIREKI", missing}, {"UPDATEKANRI", missing}, {"PROXY", QStringLiteral("NO")},
                {"PROXY_ADDRESS", QString()}, {"PROXY_PORT", QStringLiteral("80")}},
            {0, QString(), 80}, false},
        {"a new proxy with an empty port", {},
            [](PreferencesDialog& d) {
                click(d, "ProxyCheck");
                retype(d, "AddressEdit", QStringLiteral("10.0.0.1"));
                retype(d, "PortEdit", QString());
                click(d, "UpdateCheck");
            },
            {{"SEIREKI", missing}, {"UPDATEKANRI", QStringLiteral("YES")}, {"PROXY", QStringLiteral("YES")},
                {"PROXY_ADDRESS", QStringLiteral("10.0.0.1")}, {"PROXY_PORT", QStringLiteral("80")}},
            {0x400 | 0x800, QStringLiteral("10.0.0.1"), 80}, false},
        {"the highest port", {},
            [](PreferencesDialog& d) {
                click(d, "ProxyCheck");
                retype(d, "AddressEdit", QStringLiteral("p.example"));
                retype(d, "PortEdit", QStringLiteral("032767"));
            },
            {{"SEIREKI", missing}, {"UPDATEKANRI", missing}, {"PROXY", QStringLiteral("YES")},
                {"PROXY_ADDRESS", QStringLiteral("p.example")}, {"PROXY_PORT", QStringLiteral("32767")}},
            {0x800, QStringLiteral("p.example"), 32767}, false},
    };
    for (const Case& c : cases) {
        test::ResetDbSettings();
        // Removing the table file lets prepare build a fresh row from this case's values.
        QFile::remove(folder() + QStringLiteral("Opcfg.dat"));
        prepare(c.before);
        // Set to the opposite of the expected value, so the check proves Save updates the global
        // date flag.
        SetUseWesternDates(!c.western);
        PreferencesDialog dialog(folder());
        dialog.show();
        c.act(dialog);
        click(dialog, "SaveBtn");
        EXPECT_FALSE(dialog.isVisible()) << c.name;
        // Save accepts the dialog rather than rejecting it.
        EXPECT_EQ(dialog.result(), QDialog::Accepted) << c.name;
        EXPECT_EQ(stored(), c.after) << c.name;
        EXPECT_EQ(opcfg(), c.row) << c.name;
        EXPECT_EQ(UseWesternDates(), c.western) << c.name;
        EXPECT_TRUE(asker.shown().empty()) << c.name;
    }
}

// A refused Save shows the reason, puts the focus on the field and writes nothing anywhere.
TEST_F(PreferencesDialogTest, ProxyInputThatCannotBeSavedIsRefused)
{
    struct Case {
        const char* address;
        const char* port;
        QString message;
        const char* focus;
    };
    // An empty address is refused before the port is looked at; port 0, 32768 and an 11-digit
    // number are refused, while 32767 is accepted in the Save test.
    const Case cases[] = {
        {"", "8080", kAddressWarning, "AddressEdit"},
        {"p.example", "0", kPortWarning, "PortEdit"},
        {"p.example", "32768", kPortWarning, "PortEdit"},
        {"p.example", "99999999999", kPortWarning, "PortEdit"},
    };
    // Prepared once for all cases, since a refused Save writes nothing.
    prepare({});
    const Stored before = stored();
    const OpcfgRow row = opcfg();
    for (const Case& c : cases) {
        test::ScriptedAsker local;
        PreferencesDialog dialog(folder());
        dialog.show();
        click(dialog, "ProxyCheck");
        // An empty address goes through retype's Delete branch.
        retype(dialog, "AddressEdit", QString::fromLatin1(c.address));
        retype(dialog, "PortEdit", QString::fromLatin1(c.port));
        click(dialog, "SaveBtn");
        ASSERT_EQ(local.shown().size(), 1u) << c.port;
        EXPECT_EQ(local.shown()[0].text, c.message) << c.port;
        EXPECT_EQ(local.shown()[0].kind, AskKind::Warning) << c.port;
        EXPECT_TRUE(dialog.isVisible()) << c.port;
        // The focus lands on the field named in the warning.
        EXPECT_EQ(dialog.focusWidget(), child(dialog, c.focus)) << c.port;
        EXPECT_EQ(stored(), before) << c.port;
        EXPECT_EQ(opcfg(), row) << c.port;
    }
}

TEST_F(PreferencesDialogTest, TheCloseQuestionSavesDiscardsOrStays)
{
    struct Case {
        AskAnswer answer;
        bool typeAddress;
        bool closed;
        bool written;
        std::vector<QString> messages;
    };
    // Cancel stays with nothing written, No closes without writing, Yes saves and closes; Yes with
    // an address missing gives the address warning after the question and keeps the dialog open.
    const Case cases[] = {
        {AskAnswer::Cancel, true, false, false, {kCloseQuestion}},
        {AskAnswer::No, true, true, false, {kCloseQuestion}},
        {AskAnswer::Yes, true, true, true, {kCloseQuestion}},
        // The proxy ticked without an address: the warning, and the dialog stays with what was typed.
        {AskAnswer::Yes, false, false, false, {kCloseQuestion, kAddressWarning}},
    };
    for (const Case& c : cases) {
        test::ResetDbSettings();
        QFile::remove(folder() + QStringLiteral("Opcfg.dat"));
        prepare({});
        const Stored before = stored();
        const OpcfgRow row = opcfg();
        test::ScriptedAsker local;
        // The scripted answer to the close question.
        local.answer(c.answer);
        PreferencesDialog dialog(folder());
        dialog.show();
        click(dialog, "ProxyCheck");
        retype(dialog, "PortEdit", QStringLiteral("3128"));
        if (c.typeAddress)
            retype(dialog, "AddressEdit", QStringLiteral("p.example"));
        click(dialog, "CloseBtn");
        EXPECT_EQ(local.texts(), c.messages);
        // The close question is of the Information kind with Yes/No/Cancel buttons.
        EXPECT_EQ(local.shown()[0].kind, AskKind::Information);
        EXPECT_EQ(local.shown()[0].buttons, AskButtons::YesNoCancel);
        EXPECT_EQ(!dialog.isVisible(), c.closed);
        if (c.written) {
            EXPECT_EQ(stored().at("PROXY_PORT"), QStringLiteral("3128"));
            // Saved through the question, the row carries only the proxy flag, with address and
            // port.
            EXPECT_EQ(opcfg(), (OpcfgRow {0x800, QStringLiteral("p.example"), 3128}));
        } else {
            EXPECT_EQ(stored(), before);
            EXPECT_EQ(opcfg(), row);
        }
        if (!c.closed) {
            // A dialog that stays keeps what was typed.
            EXPECT_EQ(child<QLineEdit>(dialog, "PortEdit")->text(), QStringLiteral("3128"));
        }
    }
}

TEST_F(PreferencesDialogTest, ThePortTakesDigitsOnly)
{
    prepare({{"PROXY", QStringLiteral("YES")}, {"PROXY_ADDRESS", QStringLiteral("p.example")},
        {"PROXY_PORT", QStringLiteral("8080")}});
    PreferencesDialog dialog(folder());
    dialog.show();
    auto* port = child<QLineEdit>(dialog, "PortEdit");
    port->setFocus();
    // Cursor to the end, so Backspace would remove the last digit.
    port->end(false);
    // Backspace is refused: the text stays as it was.
    QTest::keyClick(port, Qt::Key_Backspace);
    EXPECT_EQ(port->text(), QStringLiteral("8080"));
    // Of these keys only the digit 1 is taken.
    QTest::keyClicks(port, QStringLiteral("1a-. "));
    // A full-width nine sent as raw text with an unknown key is refused as well.
    QKeyEvent wideNine(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QStringLiteral("９"));
    QApplication::sendEvent(port, &wideNine);
    EXPECT_EQ(port->text(), QStringLiteral("80801"));
    QTest::keyClick(port, Qt::Key_Home);
    QTest::keyClick(port, Qt::Key_Delete);
    // Delete at the start removes the first digit, so only Backspace is filtered.
    EXPECT_EQ(port->text(), QStringLiteral("0801")) << "Delete is no character";
}

TEST_F(PreferencesDialogTest, TheCaptionsAndHintsAreThoseOfTheDialog)
{
    PreferencesDialog dialog(folder());
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("環境設定"));
    struct Case {
        const char* name;
        QString text;
        QString hint;
    };
    const Case cases[] = {
        {"CloseBtn", QStringLiteral("閉じる(&C)"), QStringLiteral("画面を閉じる")},
        {"SaveBtn", QStringLiteral("保存(&S)"), QStringLiteral("ﾃﾞｰﾀを保存")},
        {"HelpBtn", QStringLiteral("ヘルプ"), QString()},
        {"SeirekiCheck", QStringLiteral("日付は「西暦」で印字する"), QString()},
        {"UpdateCheck", QStringLiteral("プログラムアップデート確認ダイアログを表示しない"), QString()},
        {"ProxyCheck", QStringLiteral("プロキシサーバーの設定"), QString()},
    };
    for (const Case& c : cases) {
        auto* button = child<QAbstractButton>(dialog, c.name);
        EXPECT_EQ(button->text(), c.text) << c.name;
        EXPECT_EQ(button->toolTip(), c.hint) << c.name;
    }
    QStringList labels;
    for (const QLabel* label : child(dialog, "ProxyPanel")->findChildren<QLabel*>())
        labels << label->text();
    // Compared as a list, so the order of the labels in the panel matters too.
    EXPECT_EQ(labels, QStringList({QStringLiteral("アドレス(&E)"), QStringLiteral("ポート(&T)")}));
}

TEST_F(PreferencesDialogTest, HelpOpensTopic68ShippedBesideTheProgram)
{
    prepare({});
    test::HelpOpener opener;
    PreferencesDialog dialog(folder());
    dialog.show();
    click(dialog, "HelpBtn");
    ASSERT_EQ(opener.opened.size(), 1u);
    // Only the file name is checked; the next line checks that the page ships in the program's
    // help folder.
    EXPECT_EQ(opener.opened[0].fileName(), QStringLiteral("topic68.html"));
    EXPECT_TRUE(QFileInfo::exists(test::ProgramDir() + QStringLiteral("/help/topic68.html")));
}

} // namespace
} // namespace rivola
