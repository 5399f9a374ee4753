// The backup dialog driven offscreen through its controls and the Ask seam.
#include "backup/archiverdll.h"
#include "backup/backupdialog.h"
#include "backup/diskfree.h"
#include "db/casestore.h"
#include "db/ensuretables.h"
#include "platform/archivers/lzhwriter.h"
#include "platform/os/settings.h"
#include "tests/db/dbtestsupport.h"
#include "tests/statement/previewprobe.h"
#include "tests/support/scriptedasker.h"
#include "tests/support/testpaths.h"
#include "tests/support/unprivileged.h"
#include "util/folderwalk.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QDirIterator>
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
#include <QTimer>

#include <gtest/gtest.h>

#include <map>
#include <memory>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace rivola {
namespace {

using test::ScriptedAsker;
using test::WriteFile;

QString Sep()
{
    return QDir::separator();
}

QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Every file under a folder with its bytes.
std::map<QString, QByteArray> TreeOf(const QString& folder)
{
    std::map<QString, QByteArray> files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        files[QDir(folder).relativeFilePath(path)] = ReadAll(path);
    }
    return files;
}

// The cases of a folder as the command-line tool prints them.
QString CasesAsPrinted(const QString& db)
{
    QString all;
    for (const CaseListEntry& entry : ListCases(db)) {
        const test::ProgramOutput out = test::RunProgram(QStringLiteral("rivola-calc"),
            {QStringLiteral("--db"), db, QStringLiteral("--load"), QString::number(entry.SEQ)});
        EXPECT_EQ(out.exitCode, 0) << out.err.toStdString();
        all += out.out;
    }
    return all;
}

const QDate kToday(2026, 6, 1);

class BackupDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        test::ResetDbSettings();
        Settings(AppKey()).deleteValue(QStringLiteral("BACKUP"), QStringLiteral("DATE"));
        Settings(AppKey()).deleteValue(QStringLiteral("BACKUP"), QStringLiteral("BackDir"));
        Settings(AppKey()).deleteValue(QStringLiteral("BACKUP"), QStringLiteral("BackFld"));
        SetArchiverLibraryFolder(test::ProgramDir());
        m_db = path(QStringLiteral("Kestrum/Rivola/RivolaDB")) + Sep();
        QDir().mkpath(m_db);
        EnsureTables(m_db);
        for (int seq = 0; seq < 3; ++seq)
            SaveCase(m_db, test::VersionedAttributes(seq, seq + 1), test::VersionedHistory(4, seq + 1));
        m_backupDir = path(QStringLiteral("backups")) + Sep();
        QDir().mkpath(m_backupDir);
    }

    QString path(const QString& name) const { return QDir(m_root.path()).filePath(name); }

    std::unique_ptr<BackupDialog> open()
    {
        BackupContext context;
        context.databaseFolder = m_db;
        context.programFolder = path(QStringLiteral("Kestrum/Rivola"));
        context.fillCaseList = [this] { ++m_fills; };
        context.reportError = [this](const std::exception& error) { m_reported << QString::fromUtf8(error.what()); };
        context.openUrl = [this](const QUrl& url) { m_opened << url; };
        context.diskFreeBytes = [this](const QString& folder) {
            m_freeAskedFor = folder;
            return m_free;
        };
        context.today = [] { return kToday; };
        context.browseFolder = [this](QString& folder) {
            m_pickerStart = folder;
            folder = m_pick;
            return !m_pick.isEmpty();
        };
        context.openArchiveFile = [this](const QString& initial) {
            m_pickerStart = initial;
            return m_pick;
        };
        return std::make_unique<BackupDialog>(context);
    }

    template <typename T> static T* find(BackupDialog& dialog, const char* name)
    {
        T* widget = dialog.findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }

    static void setBackupTarget(BackupDialog& dialog, const QString& dir, const QString& folder)
    {
        find<QLineEdit>(dialog, "DirName1Edit")->setText(dir);
        find<QLineEdit>(dialog, "FolderNameEdit")->setText(folder);
    }

    static QString backupSetting(const char* name)
    {
        return Settings(AppKey()).readText(
            QStringLiteral("BACKUP"), QString::fromLatin1(name), QStringLiteral("<unset>"));
    }

    QTemporaryDir m_root;
    QString m_db;
    QString m_backupDir;
    qint64 m_free = qint64(1) << 40;
    QString m_freeAskedFor;
    QString m_pick;
    QString m_pickerStart;
    int m_fills = 0;
    QStringList m_reported;
    QList<QUrl> m_opened;
};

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

    Settings settings(AppKey());
    settings.writeText(QStringLiteral("BACKUP"), QStringLiteral("BackDir"), QStringLiteral("/srv/backup"));
    settings.writeText(QStringLiteral("BACKUP"), QStringLiteral("BackFld"), QStringLiteral("BAK_R240101"));
    auto stored = open();
    EXPECT_EQ(find<QLineEdit>(*stored, "DirName1Edit")->text(), QStringLiteral("/srv/backup"));
    EXPECT_EQ(find<QLineEdit>(*stored, "DirName2Edit")->text(), QStringLiteral("/srv/backup/BAK_R240101/"));
}

TEST_F(BackupDialogTest, BackupInputChecksRefuseWithTheirMessageAndFocus)
{
    const qint64 needed = FolderFilesSize(m_db) + 2000000;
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
        dialog->show();
        find<QPushButton>(*dialog, "SaveBtn")->setFocus();
        setBackupTarget(*dialog, c.dir, c.folder);
        dialog->SaveBtnClick();
        ASSERT_EQ(asker.shown().size(), 1u);
        EXPECT_EQ(asker.shown()[0].text, QString::fromUtf8(c.message));
        EXPECT_EQ(asker.shown()[0].kind, AskKind::Warning);
        EXPECT_EQ(dialog->focusWidget()->objectName(), QString::fromLatin1(c.focus ? c.focus : "SaveBtn"));
        EXPECT_TRUE(find<QPushButton>(*dialog, "SaveBtn")->isEnabled());
        EXPECT_EQ(QDir(m_backupDir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
        EXPECT_EQ(backupSetting("DATE"), QStringLiteral("<unset>"));
    }
    EXPECT_EQ(m_freeAskedFor, m_backupDir) << "the free space of the typed directory is asked";
}

TEST_F(BackupDialogTest, PlainBackupWithExactlyEnoughSpaceCopiesTheFolder)
{
    WriteFile(m_db + QStringLiteral("notes.NET"), "net");
    ScriptedAsker asker;
    m_free = FolderFilesSize(m_db) + 2000000;
    auto dialog = open();
    setBackupTarget(*dialog, m_backupDir, QStringLiteral("BAK_R260601"));
    dialog->SaveBtnClick();

    EXPECT_EQ(asker.texts(), std::vector<QString> {QStringLiteral("保存が完了しました。")});
    EXPECT_EQ(asker.shown().back().kind, AskKind::Information);
    EXPECT_EQ(asker.shown().back().buttons, AskButtons::Yes);
    auto expected = TreeOf(m_db);
    expected.erase(QStringLiteral("notes.NET"));
    EXPECT_EQ(TreeOf(m_backupDir + QStringLiteral("BAK_R260601")), expected);
    EXPECT_EQ(backupSetting("DATE"), QStringLiteral("20260601"));
    EXPECT_EQ(backupSetting("BackDir"), m_backupDir);
    EXPECT_EQ(backupSetting("BackFld"), QStringLiteral("BAK_R260601"));
    EXPECT_EQ(find<QLabel>(*dialog, "BackDateLabel")->text(), QStringLiteral("2026/06/01"));
    EXPECT_FALSE(find<QLabel>(*dialog, "Message1Label")->isHidden());
    EXPECT_FALSE(find<QPushButton>(*dialog, "SaveBtn")->isEnabled());
    EXPECT_TRUE(find<QProgressBar>(*dialog, "Animate1")->isHidden());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(BackupDialogTest, OverwritingMovesTheOldBackupToTheTemporaryFolder)
{
    WriteFile(m_backupDir + QStringLiteral("BAK/old.txt"), "old backup");
    WriteFile(m_backupDir + QStringLiteral("TES_TEMP/older.txt"), "older backup");
    {
        ScriptedAsker asker;
        asker.answer(AskAnswer::Cancel);
        auto dialog = open();
        setBackupTarget(*dialog, m_backupDir, QStringLiteral("BAK"));
        dialog->SaveBtnClick();
        EXPECT_EQ(
            asker.texts(), std::vector<QString> {QStringLiteral("BAK ﾌｫﾙﾀﾞ は既に存在します。\r\n上書きしますか？")});
        EXPECT_EQ(asker.shown()[0].buttons, AskButtons::OkCancel);
        EXPECT_EQ(TreeOf(m_backupDir).size(), 2u);
        EXPECT_TRUE(find<QPushButton>(*dialog, "SaveBtn")->isEnabled());
    }
    ScriptedAsker asker;
    asker.answer(AskAnswer::Ok);
    auto dialog = open();
    setBackupTarget(*dialog, m_backupDir, QStringLiteral("BAK"));
    dialog->SaveBtnClick();
    EXPECT_EQ(asker.texts().back(), QStringLiteral("保存が完了しました。"));
    EXPECT_EQ(TreeOf(m_backupDir + QStringLiteral("TES_TEMP")),
        (std::map<QString, QByteArray> {{QStringLiteral("old.txt"), "old backup"}}));
    EXPECT_FALSE(QFileInfo::exists(m_backupDir + QStringLiteral("BAK/old.txt")));
    EXPECT_TRUE(QFileInfo::exists(m_backupDir + QStringLiteral("BAK/SinseiT13.dat")));
}

// Backups of each kind restored over a changed database give back every case.
TEST_F(BackupDialogTest, EveryKindOfBackupRestoresTheSameCases)
{
    const QString original = CasesAsPrinted(m_db);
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
    for (const auto& k : kinds) {
        SCOPED_TRACE(k.name);
        const QString folder = QStringLiteral("BAK_") + QString::fromLatin1(k.name);
        {
            ScriptedAsker asker;
            auto dialog = open();
            setBackupTarget(*dialog, m_backupDir, folder);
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
        ASSERT_NE(CasesAsPrinted(m_db), original);

        ScriptedAsker asker;
        asker.answer(AskAnswer::Ok);
        auto dialog = open();
        find<QTabWidget>(*dialog, "PageControl1")->setCurrentIndex(1);
        find<QLineEdit>(*dialog, "DirName2Edit")->setText(m_backupDir + folder + Sep());
        find<QCheckBox>(*dialog, "CheckBox2")->setChecked(k.compressed);
        if (k.compressed) {
            EXPECT_EQ(find<QLineEdit>(*dialog, "DirName2Edit")->text(),
                m_backupDir + folder + Sep() + QString::fromLatin1(k.archive))
                << "the archive named after the folder is found";
        }
        const int fillsBefore = m_fills;
        dialog->OpenBtnClick();
        EXPECT_EQ(asker.texts(),
            (std::vector<QString> {
                QStringLiteral("復元することにより、現在のﾃﾞｰﾀﾍﾞｰｽの内容が\r\n書き換えられます。よろしいですか？"),
                QStringLiteral("復元が完了しました。")}));
        EXPECT_EQ(CasesAsPrinted(m_db), original);
        EXPECT_EQ(m_fills, fillsBefore + 1);
        EXPECT_EQ(dialog->result(), QDialog::Accepted);
        EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("Kestrum/Rivola/TES_TEMP"))));
        EXPECT_EQ(m_reported, QStringList());
    }
}

TEST_F(BackupDialogTest, FolderRestoreLeavesOutLzhAndNetFilesAndMakesFilesWritable)
{
    const QString backup = m_backupDir + QStringLiteral("B") + Sep();
    ASSERT_TRUE(QDir().mkpath(backup));
    ASSERT_TRUE(CopyFolderFiles(m_db, backup));
    WriteFile(backup + QStringLiteral("B.LZH"), "archive");
    WriteFile(backup + QStringLiteral("other.NET"), "net");
    for (const QString& name : QDir(backup).entryList(QDir::Files))
        QFile::setPermissions(backup + name, QFile::ReadOwner | QFile::ReadGroup);
    WriteFile(m_db + QStringLiteral("notes.NET"), "net");
    // A PC registration of the backup does not come back.
    ASSERT_TRUE(QFileInfo::exists(backup + QStringLiteral("CSConM.dat")));

    ScriptedAsker asker;
    asker.answer(AskAnswer::Ok);
    auto dialog = open();
    find<QLineEdit>(*dialog, "DirName2Edit")->setText(backup);
    dialog->OpenBtnClick();
    ASSERT_EQ(asker.texts().back(), QStringLiteral("復元が完了しました。"));
    EXPECT_FALSE(QFileInfo::exists(m_db + QStringLiteral("B.LZH")));
    EXPECT_FALSE(QFileInfo::exists(m_db + QStringLiteral("other.NET")));
    EXPECT_FALSE(QFileInfo::exists(m_db + QStringLiteral("notes.NET")));
    for (const QString& name : QDir(m_db).entryList(QDir::Files))
        EXPECT_TRUE(QFileInfo(m_db + name).permissions() & QFile::WriteOwner) << name.toStdString();
    EXPECT_TRUE(QFileInfo::exists(m_db + QStringLiteral("CSConM.dat")));
    EXPECT_EQ(ListCases(m_db).size(), 3u);
}

TEST_F(BackupDialogTest, FolderRestoreInputChecksChangeNothing)
{
    const QString spare = path(QStringLiteral("Kestrum/Rivola/TES_TEMP")) + Sep();
    WriteFile(spare + QStringLiteral("SinseiT13.dat"), "x");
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
    asker.answer(AskAnswer::Cancel);
    auto dialog = open();
    find<QLineEdit>(*dialog, "DirName2Edit")->setText(m_backupDir + QStringLiteral("B"));
    dialog->OpenBtnClick();
    EXPECT_EQ(asker.texts().size(), 1u);
    EXPECT_EQ(TreeOf(m_db), before);
    EXPECT_EQ(m_fills, 0);
}

// Bad archives never cost the current database: it stays as it was and nothing is written
// outside it.
TEST_F(BackupDialogTest, ArchiveRestoreOfABadArchiveKeepsTheDatabase)
{
    const QByteArray table = ReadAll(m_db + QStringLiteral("SinseiT13.dat"));
    QByteArray good = lzh::LzhMember("SinseiT13.dat", table, 0) + '\0';
    const int headerSize = static_cast<unsigned char>(good[0]);
    QByteArray flipped = good;
    for (int i = headerSize + 40; i < headerSize + 60 && i < flipped.size() - 1; ++i)
        flipped[i] = static_cast<char>(flipped[i] ^ 0x33);
    QByteArray wrongCrc = good;
    wrongCrc[21] = static_cast<char>(wrongCrc[21] ^ 0x10);

    const struct {
        const char* name;
        QByteArray archive;
        bool asksFirst; // the archive reads and holds the case table, so the user is asked
    } cases[] = {
        {"truncated", good.left(good.size() / 2), false},
        {"flipped bytes", flipped, false},
        {"wrong CRC", wrongCrc, false},
        {"text file", QByteArray("not an archive\r\n"), false},
        {"empty archive", QByteArray(1, '\0'), false},
        {"no case table", lzh::LzhMember("../x", "up", 0) + lzh::LzhMember("/etc/x", "abs", 0) + '\0', false},
        {"a link after the case table",
            lzh::LzhMember("SinseiT13.dat", "new cases", 0) + lzh::LzhMember("../../x", "x", 0)
                + lzh::LzhMember("link|/etc/passwd", "", 0, {13, 0120777}) + '\0',
            true},
    };
    const auto databaseBefore = TreeOf(m_db);
    const auto outsideBefore = TreeOf(path(QStringLiteral("Kestrum")));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString archive = m_backupDir + QStringLiteral("BAK.LZH");
        WriteFile(archive, c.archive);
        ScriptedAsker asker;
        asker.answer(AskAnswer::Ok);
        auto dialog = open();
        find<QCheckBox>(*dialog, "CheckBox2")->setChecked(true);
        find<QLineEdit>(*dialog, "DirName2Edit")->setText(archive);
        dialog->OpenBtnClick();
        std::vector<QString> expected;
        if (c.asksFirst)
            expected.push_back(
                QStringLiteral("復元することにより、現在のﾃﾞｰﾀﾍﾞｰｽの内容が\r\n書き換えられます。よろしいですか？"));
        expected.push_back(RestoreFailedArchiveMessage());
        EXPECT_EQ(asker.texts(), expected);
        EXPECT_EQ(TreeOf(m_db), databaseBefore);
        auto outside = TreeOf(path(QStringLiteral("Kestrum")));
        // The safety copy stays after a failed extraction.
        for (auto it = outside.begin(); it != outside.end();)
            it = it->first.startsWith(QStringLiteral("Rivola/TES_TEMP/")) ? outside.erase(it) : std::next(it);
        EXPECT_EQ(outside, outsideBefore);
        EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("x"))));
        EXPECT_FALSE(QFileInfo::exists(m_backupDir + QStringLiteral("x")));
        EXPECT_EQ(m_fills, 0);
        EXPECT_NE(dialog->result(), QDialog::Accepted);
    }
    // A declined question changes nothing: the spare folder is not even made.
    QDir(path(QStringLiteral("Kestrum/Rivola/TES_TEMP"))).removeRecursively();
    WriteFile(m_backupDir + QStringLiteral("BAK.LZH"), good);
    ScriptedAsker asker;
    asker.answer(AskAnswer::Cancel);
    auto dialog = open();
    find<QCheckBox>(*dialog, "CheckBox2")->setChecked(true);
    find<QLineEdit>(*dialog, "DirName2Edit")->setText(m_backupDir + QStringLiteral("BAK.LZH"));
    dialog->OpenBtnClick();
    EXPECT_EQ(asker.texts().size(), 1u);
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("Kestrum/Rivola/TES_TEMP"))));
    EXPECT_EQ(TreeOf(m_db), databaseBefore);
}

// A backup whose case table this program cannot open is not left in place of the database.
TEST_F(BackupDialogTest, ARestoredDatabaseThatCannotBeOpenedIsPutBack)
{
    const QByteArray garbage = QByteArray("this is no table ").repeated(300);
    WriteFile(m_backupDir + QStringLiteral("B/SinseiT13.dat"), garbage);
    WriteFile(m_backupDir + QStringLiteral("BAK.LZH"), lzh::LzhMember("SinseiT13.dat", garbage, 0) + '\0');
    const auto before = TreeOf(m_db);
    const struct {
        const char* name;
        bool archive;
        QString source;
        QString failure;
        bool spareKept;
    } cases[] = {
        {"folder", false, m_backupDir + QStringLiteral("B"), QStringLiteral("ﾊﾞｯｸｱｯﾌﾟの復元に失敗しました。"), false},
        {"archive", true, m_backupDir + QStringLiteral("BAK.LZH"), RestoreFailedArchiveMessage(), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedAsker asker;
        asker.answer(AskAnswer::Ok);
        auto dialog = open();
        find<QCheckBox>(*dialog, "CheckBox2")->setChecked(c.archive);
        find<QLineEdit>(*dialog, "DirName2Edit")->setText(c.source);
        dialog->OpenBtnClick();
        ASSERT_EQ(asker.shown().size(), 3u);
        EXPECT_EQ(asker.shown()[1].kind, AskKind::Error);
        EXPECT_FALSE(asker.shown()[1].text.isEmpty());
        EXPECT_EQ(asker.shown()[2].text, c.failure);
        EXPECT_EQ(TreeOf(m_db), before);
        EXPECT_EQ(QFileInfo::exists(path(QStringLiteral("Kestrum/Rivola/TES_TEMP"))), c.spareKept);
        EXPECT_EQ(m_fills, 0);
        EXPECT_NE(dialog->result(), QDialog::Accepted);
    }
}

TEST_F(BackupDialogTest, MissingArchiverLibraryIsShownAndNothingIsStored)
{
    QTemporaryDir empty;
    LhaDll().FreeDLL();
    SetArchiverLibraryFolder(empty.path());
    ScriptedAsker asker;
    auto dialog = open();
    setBackupTarget(*dialog, m_backupDir, QStringLiteral("BAK"));
    find<QCheckBox>(*dialog, "CheckBox1")->setChecked(true);
    dialog->SaveBtnClick();
    SetArchiverLibraryFolder(test::ProgramDir());
    LhaDll().FreeDLL();
    ASSERT_EQ(asker.shown().size(), 1u);
    EXPECT_EQ(asker.shown()[0].text, QStringLiteral("LHA 形式書庫 を扱うには UNLHA32.DLL が 必要です。"));
    EXPECT_EQ(asker.shown()[0].kind, AskKind::Error);
    EXPECT_EQ(
        QDir(m_backupDir + QStringLiteral("BAK")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
    EXPECT_EQ(backupSetting("DATE"), QStringLiteral("<unset>"));
    EXPECT_FALSE(find<QPushButton>(*dialog, "SaveBtn")->isEnabled());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(BackupDialogTest, BackupIntoAReadOnlyDirectoryKeepsThePreviousBackup)
{
    WriteFile(m_backupDir + QStringLiteral("TES_TEMP/old.txt"), "previous");
    ASSERT_TRUE(test::HandToUnprivileged(m_root.path()));
    test::OpenFoldersDownTo(m_root.path(), m_db);
    test::OpenFoldersDownTo(m_root.path(), m_backupDir);
    ASSERT_TRUE(test::SetFolderWritable(m_backupDir, false));
    ScriptedAsker asker;
    auto dialog = open();
    setBackupTarget(*dialog, m_backupDir, QStringLiteral("NEW"));
    {
        const test::UnprivilegedScope nobody;
        ASSERT_FALSE(nobody.failed());
        dialog->SaveBtnClick();
    }
    test::SetFolderWritable(m_backupDir, true);
    EXPECT_EQ(asker.texts(),
        std::vector<QString> {QStringLiteral("新規ﾃﾞｨﾚｸﾄﾘの作成に失敗しました。\r\nバックアップ先がネットワーク上のパソ"
                                             "コンの場合\r\n【アクセス権】を適正にして下さい。")});
    EXPECT_EQ(ReadAll(m_backupDir + QStringLiteral("TES_TEMP/old.txt")), QByteArray("previous"));
    EXPECT_FALSE(find<QPushButton>(*dialog, "SaveBtn")->isEnabled());
    EXPECT_EQ(backupSetting("DATE"), QStringLiteral("<unset>"));
}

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
        if (c.compressed) {
            box->setChecked(true);
        } else {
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
    m_pick = m_backupDir + QStringLiteral("B");
    dialog->Browse2BtnClick();
    EXPECT_EQ(m_pickerStart, path(QStringLiteral("Kestrum/Rivola")) + Sep());
    EXPECT_EQ(find<QLineEdit>(*dialog, "DirName2Edit")->text(), m_backupDir + QStringLiteral("B") + Sep());
    EXPECT_TRUE(find<QPushButton>(*dialog, "OpenBtn")->isEnabled());

    m_pick.clear();
    dialog->Browse2BtnClick();
    EXPECT_EQ(find<QLineEdit>(*dialog, "DirName2Edit")->text(), m_backupDir + QStringLiteral("B") + Sep());

    m_pick = QStringLiteral("/srv");
    dialog->Browse1BtnClick();
    EXPECT_EQ(m_pickerStart, QString()) << "nothing is pre-selected";
    EXPECT_EQ(find<QLineEdit>(*dialog, "DirName1Edit")->text(), QStringLiteral("/srv/"));
}

TEST_F(BackupDialogTest, ControlsFollowTheChoicesAndKeysMoveTheFocus)
{
    auto dialog = open();
    dialog->show();
    auto* compress = find<QCheckBox>(*dialog, "CheckBox1");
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
    QTest::keyClick(dir, Qt::Key_Return);
    EXPECT_NE(dialog->focusWidget(), dir);
    EXPECT_EQ(dir->text(), path(QStringLiteral("Kestrum/Rivola")) + Sep()) << "Enter types nothing";
    QWidget* next = dialog->focusWidget();
    QTest::keyClick(next, Qt::Key_Up);
    EXPECT_EQ(dialog->focusWidget(), dir);
    QTest::keyClick(dir, Qt::Key_Down);
    EXPECT_EQ(dialog->focusWidget(), next);

    dialog->SBHintClick();
    find<QTabWidget>(*dialog, "PageControl1")->setCurrentIndex(1);
    dialog->SBHintClick();
    dialog->Edit1Click();
    ASSERT_EQ(m_opened.size(), 3);
    EXPECT_EQ(m_opened[0], QUrl::fromLocalFile(path(QStringLiteral("Kestrum/Rivola/help/topic70.html"))));
    EXPECT_EQ(m_opened[1], QUrl::fromLocalFile(path(QStringLiteral("Kestrum/Rivola/help/topic98.html"))));
    EXPECT_EQ(m_opened[2].scheme(), QStringLiteral("mailto"));
    EXPECT_EQ(m_opened[2].path(), QStringLiteral("support@rivola.example.com"));
    EXPECT_EQ(m_opened[2].query(QUrl::FullyDecoded), QStringLiteral("subject=【重要】データ修復依頼"));
}

TEST(DiskFreeBytes, AsksTheVolumeOfTheFolder)
{
    QTemporaryDir dir;
    EXPECT_GT(DiskFreeBytes(dir.path()), 0);
    EXPECT_EQ(DiskFreeBytes(dir.filePath(QStringLiteral("missing/folder"))), 0);
}

// The program killed while a folder restore runs, once the database folder has been emptied: the
// safety copy in "TES_TEMP" is whole.
TEST_F(BackupDialogTest, KilledDuringAFolderRestoreLeavesAWholeSafetyCopy)
{
    for (int i = 0; i < 40; ++i)
        WriteFile(m_db + QStringLiteral("extra%1.blb").arg(i), QByteArray(5000, char('a' + i % 26)));
    const QString backup = m_backupDir + QStringLiteral("B") + Sep();
    QDir().mkpath(backup);
    ASSERT_TRUE(CopyFolderFiles(m_db, backup));
    const auto before = TreeOf(m_db);
    const QString spare = path(QStringLiteral("Kestrum/Rivola/TES_TEMP"));

    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ScriptedAsker asker;
        asker.answer(AskAnswer::Ok);
        auto dialog = open();
        find<QLineEdit>(*dialog, "DirName2Edit")->setText(backup);
        // The folder walks let events through before each file: the kill comes as soon as the
        // database folder has lost a file.
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, [&] {
            if (QDir(m_db).entryList(QDir::Files | QDir::Hidden).size() < static_cast<qsizetype>(before.size()))
                ::kill(::getpid(), SIGKILL);
        });
        watch.start(0);
        dialog->OpenBtnClick();
        ::_exit(3);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the restore ended before the kill";
    EXPECT_EQ(TreeOf(spare), before);
    EXPECT_LT(TreeOf(m_db).size(), before.size());
}

TEST_F(BackupDialogTest, ClosingPutsTheCurrentFolderBack)
{
    const QString before = QDir::currentPath();
    {
        auto dialog = open();
        QDir::setCurrent(m_db);
        dialog->close();
    }
    EXPECT_EQ(QDir::currentPath(), before);
}

TEST_F(BackupDialogTest, CtrlPAloneStartsTheScreenPrint)
{
    const auto dialog = open();
    dialog->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
    auto* edit = dialog->findChild<QLineEdit*>();
    ASSERT_NE(edit, nullptr);
    edit->setFocus();
    test::ExpectOnlyCtrlPOpensPreview(edit);
}

} // namespace
} // namespace rivola
