// The backup dialog driven offscreen through its controls and the Ask seam.
#include "backup/archiverdll.h"
#include "backup/backupdialog.h"
#include "db/casestore.h"
#include "platform/archivers/lzhwriter.h"
#include "platform/os/productinfo.h"
#include "platform/os/settings.h"
#include "tests/backup/backupfixture.h"
#include "tests/db/dbtestsupport.h"
#include "tests/db/tablerows.h"
#include "tests/statement/previewprobe.h"
#include "tests/support/scriptedasker.h"
#include "tests/support/testpaths.h"
#include "tests/support/testserver.h"
#include "util/folderwalk.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace rivola {
namespace {

using test::ScriptedAsker;
using test::WriteFile;

using test::ReadAll;
using test::TreeOf;

// Returns the platform's directory separator as a string, so expected paths end with the same
// separator the dialog appends to the folders it fills in.
QString Sep()
{
    return QDir::separator();
}

// Builds dialogs whose outside effects all land in the fields below, so each test can set the free
// disk space and the picker's answer, then read back what was refilled, reported or opened.
class BackupDialogTest : public test::BackupFixture {
protected:
    // Fills a BackupContext whose callbacks only record into or answer from the fixture's fields.
    // The caller owns the dialog, so it is destroyed at the end of the test's scope.
    std::unique_ptr<BackupDialog> open(const QString& database = QString())
    {
        BackupContext context;
        // An empty argument falls back to the fixture's database folder. The server test passes a
        // server address here instead.
        context.databaseFolder = database.isEmpty() ? m_db : database;
        context.programFolder = path(QStringLiteral("Kestrum/Rivola"));
        // Counts refreshes of the case list. Restore tests expect one more after a successful
        // restore and none after a refused one.
        context.fillCaseList = [this] { ++m_fills; };
        context.reportError = [this](const std::exception& error) { m_reported << QString::fromUtf8(error.what()); };
        context.openUrl = [this](const QUrl& url) { m_opened << url; };
        // Records which folder was measured and answers with m_free. Tests can then put the room
        // exactly at the needed amount, or one byte below it.
        context.diskFreeBytes = [this](const QString& folder) {
            m_freeAskedFor = folder;
            return m_free;
        };
        // A fixed day keeps the default folder name and the stored DATE value the same on every
        // run.
        context.today = [] { return test::kBackupToday; };
        // The start folder comes in by reference and is replaced with m_pick. An empty m_pick
        // returns false, acting as a cancelled picker, and the edit must then keep its old text.
        context.browseFolder = [this](QString& folder) {
            m_pickerStart = folder;
            folder = m_pick;
            return !m_pick.isEmpty();
        };
        // The archive picker returns m_pick as the chosen file. An empty m_pick means nothing was
        // chosen.
        context.openArchiveFile = [this](const QString& initial) {
            m_pickerStart = initial;
            return m_pick;
        };
        return std::make_unique<BackupDialog>(context);
    }

    // Looks up a child widget by object name. A missing widget is recorded as a non-fatal failure
    // that names it, and nullptr is returned.
    template <typename T> static T* find(BackupDialog& dialog, const char* name)
    {
        T* widget = dialog.findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }

    // Fills the backup page's two inputs: the target directory and the name of the folder to
    // create inside it.
    static void setBackupTarget(BackupDialog& dialog, const QString& dir, const QString& folder)
    {
        find<QLineEdit>(dialog, "DirName1Edit")->setText(dir);
        find<QLineEdit>(dialog, "FolderNameEdit")->setText(folder);
    }

    // The default of 2^40 bytes is far above any fixture database, so tests that are not about
    // space never reach the shortage message.
    qint64 m_free = qint64(1) << 40;
    QString m_freeAskedFor;
    // The answer given by both pickers; empty stands for a cancelled picker.
    QString m_pick;
    // Where the last picker was told to start, so tests can check what the dialog pre-selected.
    QString m_pickerStart;
    int m_fills = 0;
    // The texts of exceptions passed to reportError; restore tests expect none.
    QStringList m_reported;
    QList<QUrl> m_opened;
};

// The stored DATE value is shown in BackDateLabel. An absent or empty value shows a placeholder,
// and a valid yyyymmdd value is shown with slashes. An impossible day such as Feb 29 in a non-leap
// year or Feb 30, a seven-digit value or a non-digit gives an empty label.
TEST_F(BackupDialogTest, OpensWithTheStoredSettings)
{
    const struct {
        const char* stored; // nullptr: no value
        const char* shown;
    } dates[] = {
        {nullptr, "なし"},
        {"", "なし"},
        {"20240229", "2024/02/29"},
        {"20230229", ""},
        {"20260230", ""},
        {"2024013", ""},
        {"2024o101", ""},
    };
    // Each case opens its own dialog after writing the setting, because the label is filled when
    // the dialog is built.
    for (const auto& c : dates) {
        Settings settings(AppKey());
        if (c.stored)
            settings.writeText(QStringLiteral("BACKUP"), QStringLiteral("DATE"), QString::fromLatin1(c.stored));
        else
            settings.deleteValue(QStringLiteral("BACKUP"), QStringLiteral("DATE"));
        auto dialog = open();
        EXPECT_EQ(find<QLabel>(*dialog, "BackDateLabel")->text(), QString::fromUtf8(c.shown))
            << (c.stored ? c.stored : "none");
    }

    // With nothing stored for BackDir or BackFld, both edits start at the program folder. The
    // folder name is BAK_R plus the last six digits of today's yyyymmdd form. Compression starts
    // off with its format group disabled and LZH preselected, and the first tab is shown.
    auto fresh = open();
    EXPECT_EQ(fresh->windowTitle(), QStringLiteral("ﾃﾞｰﾀのﾊﾞｯｸｱｯﾌﾟと復元"));
    EXPECT_EQ(find<QLineEdit>(*fresh, "DirName1Edit")->text(), path(QStringLiteral("Kestrum/Rivola")) + Sep());
    EXPECT_EQ(find<QLineEdit>(*fresh, "DirName2Edit")->text(), path(QStringLiteral("Kestrum/Rivola")) + Sep());
    EXPECT_EQ(find<QLineEdit>(*fresh, "FolderNameEdit")->text(), QStringLiteral("BAK_R260601"));
    EXPECT_FALSE(find<QCheckBox>(*fresh, "CheckBox1")->isChecked());
    EXPECT_FALSE(find<QGroupBox>(*fresh, "RadioGroup1")->isEnabled());
    EXPECT_TRUE(find<QRadioButton>(*fresh, "LzhRadio")->isChecked());
    EXPECT_FALSE(find<QCheckBox>(*fresh, "CheckBox2")->isChecked());
    EXPECT_TRUE(find<QPushButton>(*fresh, "OpenBtn")->isEnabled());
    EXPECT_TRUE(find<QLabel>(*fresh, "Message1Label")->isHidden());
    EXPECT_TRUE(find<QLabel>(*fresh, "Message2Label")->isHidden());
    EXPECT_TRUE(find<QProgressBar>(*fresh, "Animate1")->isHidden());
    EXPECT_EQ(find<QTabWidget>(*fresh, "PageControl1")->currentIndex(), 0);

    // A stored directory is shown as written, with no separator added. The restore edit joins the
    // directory, the stored folder name and a trailing slash.
    Settings settings(AppKey());
    settings.writeText(QStringLiteral("BACKUP"), QStringLiteral("BackDir"), QStringLiteral("/srv/backup"));
    settings.writeText(QStringLiteral("BACKUP"), QStringLiteral("BackFld"), QStringLiteral("BAK_R240101"));
    auto stored = open();
    EXPECT_EQ(find<QLineEdit>(*stored, "DirName1Edit")->text(), QStringLiteral("/srv/backup"));
    EXPECT_EQ(find<QLineEdit>(*stored, "DirName2Edit")->text(), QStringLiteral("/srv/backup/BAK_R240101/"));
}

// A refused input shows exactly one warning and creates nothing in the target. It moves focus to
// the input at fault, or leaves focus alone for the space check. SaveBtn stays enabled and no DATE
// is stored.
TEST_F(BackupDialogTest, BackupInputChecksRefuseWithTheirMessageAndFocus)
{
    // The needed room is the database files' size plus a 2000000-byte margin. With needed - 1 the
    // backup is refused; with exactly needed the plain backup test succeeds.
    const qint64 needed = FolderFilesSize(m_db) + 2000000;
    // The tes_Temp case is refused as the temporary folder although other tests spell that folder
    // TES_TEMP. The name check therefore ignores letter case.
    const struct {
        const char* name;
        QString dir;
        QString folder;
        qint64 free;
        const char* message;
        const char* focus; // nullptr: focus not moved
    } cases[] = {
        {"no directory", QString(), QStringLiteral("BAK"), needed, "ﾊﾞｯｸｱｯﾌﾟ先のﾃﾞｨﾚｸﾄﾘを入力して下さい。",
            "DirName1Edit"},
        {"no folder name", m_backupDir, QString(), needed, "ﾊﾞｯｸｱｯﾌﾟﾌｫﾙﾀﾞ名を入力して下さい。", "FolderNameEdit"},
        {"the database folder", path(QStringLiteral("Kestrum/Rivola")), QStringLiteral("rivoladb"), needed,
            "既存の引直計算ﾃﾞｰﾀﾍﾞｰｽと、指定したﾊﾞｯｸｱｯﾌﾟ先のﾃﾞｨﾚｸﾄﾘ\r\n及びﾌｫﾙﾀﾞ名が重複します。\r\n何れかを変更して下さ"
            "い。",
            "FolderNameEdit"},
        {"the temporary folder", m_backupDir, QStringLiteral("tes_Temp"), needed,
            "引直計算ﾃﾝﾎﾟﾗﾘｰﾌｫﾙﾀﾞにﾊﾞｯｸｱｯﾌﾟすることはできません。", "DirName1Edit"},
        {"missing directory", path(QStringLiteral("nowhere")), QStringLiteral("BAK"), needed,
            "ﾊﾞｯｸｱｯﾌﾟ先のﾃﾞｨﾚｸﾄﾘが存在しません。", "DirName1Edit"},
        {"one byte short", m_backupDir, QStringLiteral("BAK"), needed - 1, "ﾊﾞｯｸｱｯﾌﾟ先のディスク容量が足りません。",
            nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedAsker asker;
        m_free = c.free;
        auto dialog = open();
        // The dialog is shown and SaveBtn is focused first. A check that moves no focus then
        // leaves SaveBtn as the focus widget.
        dialog->show();
        find<QPushButton>(*dialog, "SaveBtn")->setFocus();
        setBackupTarget(*dialog, c.dir, c.folder);
        // The slot is called directly, so no click event or event loop is involved.
        dialog->SaveBtnClick();
        ASSERT_EQ(asker.shown().size(), 1u);
        EXPECT_EQ(asker.shown()[0].text, QString::fromUtf8(c.message));
        EXPECT_EQ(asker.shown()[0].kind, AskKind::Warning);
        EXPECT_EQ(dialog->focusWidget()->objectName(), QString::fromLatin1(c.focus ? c.focus : "SaveBtn"));
        EXPECT_TRUE(find<QPushButton>(*dialog, "SaveBtn")->isEnabled());
        // The backup directory must still be empty: a refusal creates neither the folder nor any
        // file.
        EXPECT_EQ(QDir(m_backupDir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
        EXPECT_EQ(backupSetting("DATE"), QStringLiteral("<unset>"));
    }
    // Holds the last query made, from the one-byte-short case. The room is measured in the typed
    // directory, not in the database's folder.
    EXPECT_EQ(m_freeAskedFor, m_backupDir) << "the free space of the typed directory is asked";
}

TEST_F(BackupDialogTest, PlainBackupWithExactlyEnoughSpaceCopiesTheFolder)
{
    // A second .NET file in the database shows that such files are left out of the copy, as
    // DBInUse.NET is.
    WriteFile(m_db + QStringLiteral("notes.NET"), "net");
    ScriptedAsker asker;
    m_free = FolderFilesSize(m_db) + 2000000;
    auto dialog = open();
    setBackupTarget(*dialog, m_backupDir, QStringLiteral("BAK_R260601"));
    dialog->SaveBtnClick();

    // Success shows a single information message with only a Yes button.
    EXPECT_EQ(asker.texts(), std::vector<QString> {QStringLiteral("保存が完了しました。")});
    EXPECT_EQ(asker.shown().back().kind, AskKind::Information);
    EXPECT_EQ(asker.shown().back().buttons, AskButtons::Yes);
    auto expected = TreeOf(m_db);
    expected.erase(QStringLiteral("notes.NET"));
    expected.erase(QStringLiteral("DBInUse.NET"));
    EXPECT_EQ(TreeOf(m_backupDir + QStringLiteral("BAK_R260601")), expected);
    // A successful backup stores the day, directory and folder name. The date label is updated in
    // place without reopening the dialog.
    EXPECT_EQ(backupSetting("DATE"), QStringLiteral("20260601"));
    EXPECT_EQ(backupSetting("BackDir"), m_backupDir);
    EXPECT_EQ(backupSetting("BackFld"), QStringLiteral("BAK_R260601"));
    EXPECT_EQ(find<QLabel>(*dialog, "BackDateLabel")->text(), QStringLiteral("2026/06/01"));
    // After success the notice is shown and SaveBtn is disabled. The progress bar is hidden again
    // and the wait cursor is popped.
    EXPECT_FALSE(find<QLabel>(*dialog, "Message1Label")->isHidden());
    EXPECT_FALSE(find<QPushButton>(*dialog, "SaveBtn")->isEnabled());
    EXPECT_TRUE(find<QProgressBar>(*dialog, "Animate1")->isHidden());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

// With the database on a server there is no database folder to measure or to start from: the
// backup directory starts at the program's folder, only the typed directory's own free room is
// checked, and the backup holds the server's tables as table files.
TEST_F(BackupDialogTest, ABackupOfAServersDatabaseStartsAtTheProgramFolderAndWritesItsTables)
{
    QString why;
    // An empty address means no test server could be set up, and `why` says why.
    const QString address = test::NewServerDatabase(&why);
    ASSERT_FALSE(address.isEmpty()) << why.toStdString();
    test::WriteDatabase(address, test::SampleRows());
    {
        ScriptedAsker asker;
        // 1999999 is one byte under the 2000000 margin. With a server no local database files are
        // counted, so the margin alone is the needed room, and 2000000 passes below.
        m_free = 1999999;
        auto dialog = open(address);
        // With no database folder, the backup directory starts at the program folder.
        EXPECT_EQ(find<QLineEdit>(*dialog, "DirName1Edit")->text(), path(QStringLiteral("Kestrum/Rivola")) + Sep());
        setBackupTarget(*dialog, m_backupDir, QStringLiteral("BAK_S"));
        dialog->SaveBtnClick();
        EXPECT_EQ(asker.texts(), std::vector<QString> {QStringLiteral("ﾊﾞｯｸｱｯﾌﾟ先のディスク容量が足りません。")});
        EXPECT_EQ(m_freeAskedFor, m_backupDir);
    }
    ScriptedAsker asker;
    m_free = 2000000;
    auto dialog = open(address);
    setBackupTarget(*dialog, m_backupDir, QStringLiteral("BAK_S"));
    dialog->SaveBtnClick();
    EXPECT_EQ(asker.texts(), std::vector<QString> {QStringLiteral("保存が完了しました。")});
    // The backup folder holds the server's tables as files, and reading them back gives the
    // written rows.
    EXPECT_EQ(test::ReadAllRows(m_backupDir + QStringLiteral("BAK_S")), test::SampleRows());
    EXPECT_EQ(backupSetting("BackFld"), QStringLiteral("BAK_S"));
}

TEST_F(BackupDialogTest, OverwritingMovesTheOldBackupToTheTemporaryFolder)
{
    // BAK stands for an earlier backup and TES_TEMP for an older one that it will displace.
    WriteFile(m_backupDir + QStringLiteral("BAK/old.txt"), "old backup");
    WriteFile(m_backupDir + QStringLiteral("TES_TEMP/older.txt"), "older backup");
    {
        ScriptedAsker asker;
        // Cancelling the overwrite question leaves both files in place and SaveBtn usable.
        asker.answer(AskAnswer::Cancel);
        auto dialog = open();
        setBackupTarget(*dialog, m_backupDir, QStringLiteral("BAK"));
        dialog->SaveBtnClick();
        EXPECT_EQ(
            asker.texts(), std::vector<QString> {QStringLiteral("BAK ﾌｫﾙﾀﾞ は既に存在します。\r\n上書きしますか？")});
        EXPECT_EQ(asker.shown()[0].buttons, AskButtons::OkCancel);
        // Only the two seeded files exist, so nothing was moved or copied.
        EXPECT_EQ(TreeOf(m_backupDir).size(), 2u);
        EXPECT_TRUE(find<QPushButton>(*dialog, "SaveBtn")->isEnabled());
    }
    ScriptedAsker asker;
    asker.answer(AskAnswer::Ok);
    auto dialog = open();
    setBackupTarget(*dialog, m_backupDir, QStringLiteral("BAK"));
    dialog->SaveBtnClick();
    EXPECT_EQ(asker.texts().back(), QStringLiteral("保存が完了しました。"));
    // Confirming replaces TES_TEMP's contents with the old BAK, dropping older.txt. BAK then holds
    // the new copy.
    EXPECT_EQ(TreeOf(m_backupDir + QStringLiteral("TES_TEMP")),
        (std::map<QString, QByteArray> {{QStringLiteral("old.txt"), "old backup"}}));
    EXPECT_FALSE(QFileInfo::exists(m_backupDir + QStringLiteral("BAK/old.txt")));
    EXPECT_TRUE(QFileInfo::exists(m_backupDir + QStringLiteral("BAK/SinseiT13.dat")));
}

// Backups of each kind restored over a changed database give back every case.
TEST_F(BackupDialogTest, EveryKindOfBackupRestoresTheSameCases)
{
    // The printed form of every case serves as the baseline that each restore must give back.
    const QString original = test::CasesAsPrinted(m_db);
    ASSERT_FALSE(original.isEmpty());
    const struct {
        const char* name;
        bool compressed;
        bool cab;
        const char* archive;
    } kinds[] = {
        {"plain", false, false, nullptr},
        {"LZH", true, false, "BAK_LZH.LZH"},
        {"CAB", true, true, "BAK_CAB.CAB"},
    };
    // Each kind runs backup, then a database change, then a restore and a comparison, all on the
    // same database.
    for (const auto& k : kinds) {
        SCOPED_TRACE(k.name);
        // The folder names are BAK_plain, BAK_LZH and BAK_CAB. A compressed backup's archive is
        // named after its folder with an .LZH or .CAB extension.
        const QString folder = QStringLiteral("BAK_") + QString::fromLatin1(k.name);
        {
            ScriptedAsker asker;
            auto dialog = open();
            setBackupTarget(*dialog, m_backupDir, folder);
            // For the plain kind the LZH radio is still set, but compression is off, so the format
            // group is disabled and unused.
            find<QCheckBox>(*dialog, "CheckBox1")->setChecked(k.compressed);
            find<QRadioButton>(*dialog, k.cab ? "CabRadio" : "LzhRadio")->setChecked(true);
            dialog->SaveBtnClick();
            ASSERT_EQ(asker.texts(), std::vector<QString> {QStringLiteral("保存が完了しました。")});
        }
        if (k.archive) {
            EXPECT_EQ(QDir(m_backupDir + folder).entryList(QDir::Files), QStringList {QString::fromLatin1(k.archive)})
                << "only the archive lies in the backup folder";
        }
        // The database changes after the backup: a case goes, another is added.
        DeleteCase(m_db, 1);
        SaveCase(m_db, test::VersionedAttributes(7, 9), test::VersionedHistory(2, 9));
        // The change must be visible. Otherwise the later equality would pass even if the restore
        // did nothing.
        ASSERT_NE(test::CasesAsPrinted(m_db), original);

        ScriptedAsker asker;
        asker.answer(AskAnswer::Ok);
        auto dialog = open();
        // Index 1 is the restore page, whose help topic differs from the backup page's.
        find<QTabWidget>(*dialog, "PageControl1")->setCurrentIndex(1);
        find<QLineEdit>(*dialog, "DirName2Edit")->setText(m_backupDir + folder + Sep());
        // Ticking the archive box makes the dialog complete the folder path to the archive named
        // after that folder.
        find<QCheckBox>(*dialog, "CheckBox2")->setChecked(k.compressed);
        if (k.compressed) {
            EXPECT_EQ(find<QLineEdit>(*dialog, "DirName2Edit")->text(),
                m_backupDir + folder + Sep() + QString::fromLatin1(k.archive))
                << "the archive named after the folder is found";
        }
        const int fillsBefore = m_fills;
        // A restore asks for confirmation, then reports completion. It refills the case list once,
        // accepts the dialog and removes the program folder's TES_TEMP.
        dialog->OpenBtnClick();
        EXPECT_EQ(asker.texts(),
            (std::vector<QString> {
                QStringLiteral("復元することにより、現在のﾃﾞｰﾀﾍﾞｰｽの内容が\r\n書き換えられます。よろしいですか？"),
                QStringLiteral("復元が完了しました。")}));
        EXPECT_EQ(test::CasesAsPrinted(m_db), original);
        EXPECT_EQ(m_fills, fillsBefore + 1);
        EXPECT_EQ(dialog->result(), QDialog::Accepted);
        EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("Kestrum/Rivola/TES_TEMP"))));
        EXPECT_EQ(m_reported, QStringList());
    }
}

TEST_F(BackupDialogTest, FolderRestoreInputChecksChangeNothing)
{
    // The program folder's TES_TEMP gets a case table, so its case is refused for being the
    // temporary folder rather than for lacking the table.
    const QString spare = path(QStringLiteral("Kestrum/Rivola/TES_TEMP")) + Sep();
    WriteFile(spare + QStringLiteral("SinseiT13.dat"), "x");
    // B holds a case table, which makes it a valid source for the final, cancelled restore.
    WriteFile(m_backupDir + QStringLiteral("B/SinseiT13.dat"), "x");
    const auto before = TreeOf(m_db);
    const struct {
        const char* name;
        QString folder;
        const char* message;
    } cases[] = {
        {"empty", QString(), "復元するﾊﾞｯｸｱｯﾌﾟﾌｫﾙﾀﾞを入力して下さい。"},
        {"no case table", m_backupDir, "指定されたﾊﾞｯｸｱｯﾌﾟﾌｫﾙﾀﾞにはＤＢファイルがありません。"},
        {"the database folder", m_db,
            "既存の引直計算ﾃﾞｰﾀﾍﾞｰｽと、復元するﾊﾞｯｸｱｯﾌﾟﾌｫﾙﾀﾞが重複します。\r\nこのﾌｫﾙﾀﾞを復元することはできません。"},
        {"the temporary folder", spare, "引直計算ﾃﾝﾎﾟﾗﾘｰﾌｫﾙﾀﾞから復元することはできません。"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedAsker asker;
        auto dialog = open();
        find<QLineEdit>(*dialog, "DirName2Edit")->setText(c.folder);
        dialog->OpenBtnClick();
        EXPECT_EQ(asker.texts(), std::vector<QString> {QString::fromUtf8(c.message)});
        EXPECT_EQ(asker.shown()[0].kind, AskKind::Warning);
        EXPECT_EQ(dialog->focusWidget()->objectName(), QStringLiteral("DirName2Edit"));
    }
    // Declining the question changes nothing either.
    ScriptedAsker asker;
    // Cancelling the confirmation leaves the database files and the case list untouched.
    asker.answer(AskAnswer::Cancel);
    auto dialog = open();
    find<QLineEdit>(*dialog, "DirName2Edit")->setText(m_backupDir + QStringLiteral("B"));
    dialog->OpenBtnClick();
    EXPECT_EQ(asker.texts().size(), 1u);
    EXPECT_EQ(TreeOf(m_db), before);
    EXPECT_EQ(m_fills, 0);
}

// A backup whose case table this program cannot open is refused, naming the table, and the
// database is not touched.
TEST_F(BackupDialogTest, ABackupWhoseCaseTableCannotBeOpenedIsRefused)
{
    // 300 copies of a 17-byte text, 5100 bytes, under the case table's name but not in a table's
    // format.
    const QByteArray garbage = QByteArray("this is no table ").repeated(300);
    WriteFile(m_backupDir + QStringLiteral("B/SinseiT13.dat"), garbage);
    // The archive carries the same garbage as a member named like the case table, so both sources
    // reach the table check.
    WriteFile(m_backupDir + QStringLiteral("BAK.LZH"), lzh::LzhMember("SinseiT13.dat", garbage, 0) + '\0');
    const auto before = TreeOf(m_db);
    const struct {
        const char* name;
        bool archive;
        QString source;
        QString failure;
    } cases[] = {
        {"folder", false, m_backupDir + QStringLiteral("B"), QStringLiteral("ﾊﾞｯｸｱｯﾌﾟの復元に失敗しました。")},
        {"archive", true, m_backupDir + QStringLiteral("BAK.LZH"), RestoreFailedArchiveMessage()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedAsker asker;
        asker.answer(AskAnswer::Ok);
        auto dialog = open();
        find<QCheckBox>(*dialog, "CheckBox2")->setChecked(c.archive);
        find<QLineEdit>(*dialog, "DirName2Edit")->setText(c.source);
        dialog->OpenBtnClick();
        // Three messages: the confirmation, a warning naming the unreadable table, then a failure
        // message that differs for folders and archives.
        ASSERT_EQ(asker.shown().size(), 3u);
        EXPECT_EQ(asker.shown()[1].kind, AskKind::Warning);
        EXPECT_EQ(asker.shown()[1].text,
            QStringLiteral("ﾊﾞｯｸｱｯﾌﾟの SinseiT13.dat はﾃﾞｰﾀﾍﾞｰｽのﾌｧｲﾙではないため、復元できません。"));
        EXPECT_EQ(asker.shown()[2].text, c.failure);
        // The database files are unchanged, the temporary folder is gone, the case list was not
        // refilled and the dialog was not accepted.
        EXPECT_EQ(TreeOf(m_db), before);
        EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("Kestrum/Rivola/TES_TEMP"))));
        EXPECT_EQ(m_fills, 0);
        EXPECT_NE(dialog->result(), QDialog::Accepted);
    }
}

TEST_F(BackupDialogTest, MissingArchiverLibraryIsShownAndNothingIsStored)
{
    QTemporaryDir empty;
    // Freeing first drops any library already loaded, so this backup has to look it up again in
    // the empty folder.
    LhaDll().FreeDLL();
    SetArchiverLibraryFolder(empty.path());
    ScriptedAsker asker;
    auto dialog = open();
    setBackupTarget(*dialog, m_backupDir, QStringLiteral("BAK"));
    find<QCheckBox>(*dialog, "CheckBox1")->setChecked(true);
    dialog->SaveBtnClick();
    // The folder is restored and the library freed before any ASSERT. An early return then cannot
    // leave later tests pointed at the empty folder.
    SetArchiverLibraryFolder(test::ProgramDir());
    LhaDll().FreeDLL();
    ASSERT_EQ(asker.shown().size(), 1u);
    // The library's absence is an Error, unlike the input warnings. Nothing is written to BAK and
    // no DATE is stored.
    EXPECT_EQ(asker.shown()[0].text, QStringLiteral("LHA 形式書庫 を扱うには UNLHA32.DLL が 必要です。"));
    EXPECT_EQ(asker.shown()[0].kind, AskKind::Error);
    EXPECT_EQ(
        QDir(m_backupDir + QStringLiteral("BAK")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
    EXPECT_EQ(backupSetting("DATE"), QStringLiteral("<unset>"));
    EXPECT_FALSE(find<QPushButton>(*dialog, "SaveBtn")->isEnabled());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

// Ticking CheckBox2 completes a folder path to its archive named after the folder, .LZH or .CAB; a
// path already naming an archive is kept. Unticked, OpenBtn follows whether the folder holds
// SinseiT13.dat. The tooltip always mirrors the text.
TEST_F(BackupDialogTest, RestorePageFindsTheArchiveOrTheCaseTable)
{
    WriteFile(m_backupDir + QStringLiteral("BAK_R1/BAK_R1.LZH"), "a");
    WriteFile(m_backupDir + QStringLiteral("BAK_R2/BAK_R2.CAB"), "c");
    WriteFile(m_backupDir + QStringLiteral("BAK_R3/SinseiT13.dat"), "t");
    const struct {
        const char* name;
        QString text;
        bool compressed;
        QString after;
        bool enabled;
    } cases[] = {
        {"archive named after the folder", m_backupDir + QStringLiteral("BAK_R1/"), true,
            m_backupDir + QStringLiteral("BAK_R1/BAK_R1.LZH"), true},
        {"cab archive", m_backupDir + QStringLiteral("BAK_R2/"), true,
            m_backupDir + QStringLiteral("BAK_R2/BAK_R2.CAB"), true},
        {"no archive", m_backupDir + QStringLiteral("BAK_R3/"), true, m_backupDir + QStringLiteral("BAK_R3/"), false},
        {"archive typed", QStringLiteral("/x/y.LZH"), true, QStringLiteral("/x/y.LZH"), true},
        {"case table there", m_backupDir + QStringLiteral("BAK_R3/"), false, m_backupDir + QStringLiteral("BAK_R3/"),
            true},
        {"no case table", m_backupDir + QStringLiteral("BAK_R1/"), false, m_backupDir + QStringLiteral("BAK_R1/"),
            false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto dialog = open();
        auto* box = find<QCheckBox>(*dialog, "CheckBox2");
        find<QLineEdit>(*dialog, "DirName2Edit")->setText(c.text);
        // With the box ticked, an archive is looked up in the typed folder, and OpenBtn is
        // disabled when none is found.
        if (c.compressed) {
            box->setChecked(true);
        } else {
            // Ticking may rewrite the text, so it is typed again before unticking. The folder
            // check then runs on the original path.
            box->setChecked(true);
            find<QLineEdit>(*dialog, "DirName2Edit")->setText(c.text);
            box->setChecked(false);
        }
        EXPECT_EQ(find<QLineEdit>(*dialog, "DirName2Edit")->text(), c.after);
        EXPECT_EQ(find<QLineEdit>(*dialog, "DirName2Edit")->toolTip(), c.after);
        EXPECT_EQ(find<QPushButton>(*dialog, "OpenBtn")->isEnabled(), c.enabled);
    }
}

TEST_F(BackupDialogTest, ChosenArchivesWithBothMarkersNeedTheirSibling)
{
    // A888.LZH is the only file present beside the chosen names below.
    WriteFile(m_backupDir + QStringLiteral("A888.LZH"), "s");
    const struct {
        const char* name;
        QString chosen;
        bool enabled;
    } cases[] = {
        {"plain name", m_backupDir + QStringLiteral("BAK.LZH"), true},
        {"only 888", m_backupDir + QStringLiteral("B888.LZH"), true},
        {"only 999", m_backupDir + QStringLiteral("B999.LZH"), true},
        {"both, no sibling", m_backupDir + QStringLiteral("B888999.LZH"), false},
        {"both, sibling there", m_backupDir + QStringLiteral("A.888999.LZH"), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto dialog = open();
        find<QCheckBox>(*dialog, "CheckBox2")->setChecked(true);
        find<QLineEdit>(*dialog, "DirName2Edit")->setText(m_backupDir);
        m_pick = c.chosen;
        // The archive picker starts at the edit's current text. The chosen file is put into the
        // edit unchanged.
        dialog->Browse2BtnClick();
        EXPECT_EQ(m_pickerStart, m_backupDir);
        EXPECT_EQ(find<QLineEdit>(*dialog, "DirName2Edit")->text(), c.chosen);
        EXPECT_EQ(find<QPushButton>(*dialog, "OpenBtn")->isEnabled(), c.enabled);
    }
}

TEST_F(BackupDialogTest, FolderPickersFillTheEdits)
{
    WriteFile(m_backupDir + QStringLiteral("B/SinseiT13.dat"), "t");
    auto dialog = open();
    // The restore picker starts at the program folder. The chosen folder gets a trailing
    // separator, and B's case table enables OpenBtn.
    m_pick = m_backupDir + QStringLiteral("B");
    dialog->Browse2BtnClick();
    EXPECT_EQ(m_pickerStart, path(QStringLiteral("Kestrum/Rivola")) + Sep());
    EXPECT_EQ(find<QLineEdit>(*dialog, "DirName2Edit")->text(), m_backupDir + QStringLiteral("B") + Sep());
    EXPECT_TRUE(find<QPushButton>(*dialog, "OpenBtn")->isEnabled());

    // A cancelled picker leaves the edit as it was.
    m_pick.clear();
    dialog->Browse2BtnClick();
    EXPECT_EQ(find<QLineEdit>(*dialog, "DirName2Edit")->text(), m_backupDir + QStringLiteral("B") + Sep());

    m_pick = QStringLiteral("/srv");
    // The backup-directory picker is started with an empty folder. The chosen directory still gets
    // a trailing slash.
    dialog->Browse1BtnClick();
    EXPECT_EQ(m_pickerStart, QString()) << "nothing is pre-selected";
    EXPECT_EQ(find<QLineEdit>(*dialog, "DirName1Edit")->text(), QStringLiteral("/srv/"));
}

TEST_F(BackupDialogTest, ControlsFollowTheChoicesAndKeysMoveTheFocus)
{
    const ProductInfo saved = Product();
    ProductInfo product = saved;
    product.supportMail = QStringLiteral("support@maker.example.org");
    SetProductInfo(product);
    auto dialog = open();
    dialog->show();
    auto* compress = find<QCheckBox>(*dialog, "CheckBox1");
    // Ticking compression enables the format group. Each format then names its required library in
    // Label2 and its archive pattern in Label4.
    compress->setChecked(true);
    EXPECT_TRUE(find<QGroupBox>(*dialog, "RadioGroup1")->isEnabled());
    find<QRadioButton>(*dialog, "CabRadio")->setChecked(true);
    EXPECT_EQ(
        find<QLabel>(*dialog, "Label2")->text(), QStringLiteral("※圧縮ファイルを作るには【CAB32.DLL】が必要です"));
    EXPECT_TRUE(find<QLabel>(*dialog, "Label4")->text().contains(QStringLiteral("「BAK****.CAB」")));
    find<QRadioButton>(*dialog, "LzhRadio")->setChecked(true);
    EXPECT_EQ(
        find<QLabel>(*dialog, "Label2")->text(), QStringLiteral("※圧縮ファイルを作るには【UNLHA32.DLL】が必要です"));
    EXPECT_EQ(find<QLabel>(*dialog, "Label4")->text(),
        QStringLiteral("※エラー解析及びデータ修復をKestrumに依頼する場合には、上記のﾊﾞｯｸｱｯﾌﾟﾌｫﾙﾀﾞ内の「BAK****."
                       "LZH」ファイルのみをメールに添付して下さい。"));
    compress->setChecked(false);
    EXPECT_FALSE(find<QGroupBox>(*dialog, "RadioGroup1")->isEnabled());

    auto* dir = find<QLineEdit>(*dialog, "DirName1Edit");
    dir->setFocus();
    // Return moves focus on instead of typing, and Up and Down then step focus back and forth
    // between the same two widgets.
    QTest::keyClick(dir, Qt::Key_Return);
    EXPECT_NE(dialog->focusWidget(), dir);
    EXPECT_EQ(dir->text(), path(QStringLiteral("Kestrum/Rivola")) + Sep()) << "Enter types nothing";
    QWidget* next = dialog->focusWidget();
    QTest::keyClick(next, Qt::Key_Up);
    EXPECT_EQ(dialog->focusWidget(), dir);
    QTest::keyClick(dir, Qt::Key_Down);
    EXPECT_EQ(dialog->focusWidget(), next);

    // Each help click opens the topic of the page shown at that moment, 70 for backup and 98 for
    // restore.
    dialog->SBHintClick();
    find<QTabWidget>(*dialog, "PageControl1")->setCurrentIndex(1);
    dialog->SBHintClick();
    dialog->Edit1Click();
    ASSERT_EQ(m_opened.size(), 3);
    EXPECT_EQ(m_opened[0], QUrl::fromLocalFile(path(QStringLiteral("Kestrum/Rivola/help/topic70.html"))));
    EXPECT_EQ(m_opened[1], QUrl::fromLocalFile(path(QStringLiteral("Kestrum/Rivola/help/topic98.html"))));
    EXPECT_EQ(m_opened[2].scheme(), QStringLiteral("mailto"));
    EXPECT_EQ(m_opened[2].path(), QStringLiteral("support@maker.example.org"));
    // The mail link opens a mailto URL to the product's support address, with a fixed subject in
    // its query.
    EXPECT_EQ(m_opened[2].query(QUrl::FullyDecoded), QStringLiteral("subject=【重要】データ修復依頼"));
    SetProductInfo(saved);
}

// Without a known support address the page neither shows an address nor tells the user to mail
// a backup anywhere.
TEST_F(BackupDialogTest, WithoutASupportAddressNoMailIsOffered)
{
    const ProductInfo saved = Product();
    // An empty ProductInfo has no support address. Labels are checked with isVisible, which needs
    // the dialog shown.
    SetProductInfo(ProductInfo());
    auto dialog = open();
    dialog->show();
    for (const char* name : {"Label4", "Label5", "Edit1"})
        EXPECT_FALSE(find<QLabel>(*dialog, name)->isVisible()) << name;
    SetProductInfo(saved);
}

TEST_F(BackupDialogTest, ClosingPutsTheCurrentFolderBack)
{
    // The current folder is taken before the dialog exists.
    const QString before = QDir::currentPath();
    {
        auto dialog = open();
        // Changing the current folder while the dialog is open shows that closing puts back the
        // folder from before the dialog, not the current one.
        QDir::setCurrent(m_db);
        dialog->close();
    }
    EXPECT_EQ(QDir::currentPath(), before);
}

TEST_F(BackupDialogTest, CtrlPAloneStartsTheScreenPrint)
{
    const auto dialog = open();
    dialog->show();
    // Waits until the window is exposed, so the key events below reach a widget that is on screen.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
    // The first line edit found serves as the starting point of the key presses.
    auto* edit = dialog->findChild<QLineEdit*>();
    ASSERT_NE(edit, nullptr);
    edit->setFocus();
    test::ExpectOnlyCtrlPOpensPreview(edit);
}

} // namespace
} // namespace rivola
