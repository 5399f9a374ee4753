/*
 * Drives ReportError with engine, data-access, resource and generic errors, and checks two things:
 * what the user sees through a scripted asker, and what the report asks of the program through the
 * context's callbacks. Folders builds a throwaway program folder and database folder, and wires
 * the clock and the start-up, end, menu and later-report callbacks to counters. ReportErrorTest
 * sets the product's support contacts before each test and clears them after. The tests cover the
 * engine-code table, repairing a damaged table into a time-stamped quarantine folder, repairs that
 * cannot go ahead, database-server addresses, the folder question, the fax cut-over and missing
 * contact lines.
 */
#include "db/casestore.h"
#include "db/tables.h"
#include "platform/dbengine/database.h"
#include "platform/dbengine/engineerror.h"
#include "platform/dbengine/table.h"
#include "platform/os/errors.h"
#include "platform/os/productinfo.h"
#include "shell/reporterror.h"
#include "tests/support/scriptedasker.h"
#include "tests/support/testpaths.h"
#include "tests/support/unprivileged.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

#include <sys/stat.h>

namespace rivola {
namespace {

// Fixed clock handed to the report through context.now, so the quarantine folder's time-stamped
// name is known in advance, as quarantine() spells it out.
const QDateTime kNow(QDate(2026, 12, 16), QTime(15, 4, 5));

// A program folder with "DBPath.ini", and a database folder with a case table whose file is not
// a table and the history table's files; the context records what the report asks of the program.
class Folders {
public:
    // Every table file is written holding only the word "table", so none of them is a readable
    // table; a test that needs real tables must remove them and create its own.
    Folders()
    {
        // m_dir is declared last but is still built before this body runs, so its path is ready
        // for the folder names below.
        EXPECT_TRUE(m_dir.isValid());
        context.programFolder = m_dir.filePath(QStringLiteral("Kestrum/Rivola"));
        context.databaseFolder = context.programFolder + QStringLiteral("/RivolaDB");
        // DBPath.ini gets a bare section only; the tests check whether it still exists after a
        // report, never what it holds.
        test::WriteFile(context.programFolder + QStringLiteral("/DBPath.ini"), "[DBISAM]\n");
        for (const char* file : {"SinseiT13.dat", "SinseiT32.dat", "SinseiT32.idx"})
            test::WriteFile(context.databaseFolder + QLatin1Char('/') + QLatin1String(file), "table");
        // Each callback only counts its calls, so a test can tell which follow-ups the report
        // chose; rerunStartUp always reports success unless a test replaces it.
        context.now = [] { return kNow; };
        context.rerunStartUp = [this] {
            ++startUps;
            return true;
        };
        context.endProgram = [this] { ++ends; };
        context.disableFileMenu = [this] { ++menuDisabled; };
        // reportLater receives an error thrown while the repair reran start-up, so that error is
        // passed on rather than shown at once.
        context.reportLater = [this](std::exception_ptr) { ++laterReports; };
    }

    bool exists(const char* name) const
    {
        return QFileInfo::exists(QDir(context.databaseFolder).filePath(QString::fromLatin1(name)));
    }
    bool dbPathIniExists() const { return QFileInfo::exists(context.programFolder + QStringLiteral("/DBPath.ini")); }
    // Must match the name the repair derives from kNow; a test that swaps the clock must not
    // expect a quarantine at this path.
    QString quarantine() const { return context.databaseFolder + QStringLiteral("/Quarantine-20261216-150405"); }
    QString top() const { return m_dir.path(); }

    ErrorReportContext context;
    // Bumped by the callbacks above; each new Folders starts them at zero, which is why the loops
    // build one per case.
    int startUps = 0, ends = 0, menuDisabled = 0, laterReports = 0;

private:
    // Temporary root that holds both folders and is removed together with the object.
    QTemporaryDir m_dir;
};

// The product's support contacts as these tests know them.
class ReportErrorTest : public ::testing::Test {
protected:
    // A mail, an old fax and a new fax are all set, so a message shows the new or the old number
    // depending on the clock the context reports.
    void SetUp() override
    {
        ProductInfo product;
        product.supportMail = QStringLiteral("help@example.com");
        product.formerSupportFax = QStringLiteral("FAX-OLD");
        product.supportFax = QStringLiteral("FAX-NEW");
        SetProductInfo(product);
    }
    // Restores empty product info so that no later test sees these contacts.
    void TearDown() override { SetProductInfo(ProductInfo()); }
};

// Compares the count first, then each message's text, kind and buttons in order. A failed ASSERT
// in a void helper returns from the helper, so the loop never reads past a list of the wrong size.
void expectShown(const test::ScriptedAsker& asker, const std::vector<test::ShownMessage>& expected)
{
    ASSERT_EQ(asker.shown().size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(asker.shown()[i].text, expected[i].text) << "message " << i;
        EXPECT_EQ(asker.shown()[i].kind, expected[i].kind) << "message " << i;
        EXPECT_EQ(asker.shown()[i].buttons, expected[i].buttons) << "message " << i;
    }
}

// Every code of the error table: each message whole, its kind and buttons, and what follows.
TEST_F(ReportErrorTest, EngineCodesAndWhatFollows)
{
    // Second message after the missing-folder and access-denied codes, asked with OK and Cancel;
    // answering OK is what removes DBPath.ini.
    const QString folderQuestion = QStringLiteral("データベースフォルダを【このコンピュータ】に変更しますか？");
    // The repair of a damaged table ends its message with what it could read back.
    const QString recreated = QStringLiteral(
        "engine text\r\n該当ファイルを再作成します。\r\n読み取れた 0 件のデータを復元しました。破損したファイルは「"
        "<quarantine>」に保管しました。");
    // One row of the error table: the code, the messages in the order shown, and how many ends,
    // start-up reruns and menu disablings follow. It also records whether DBPath.ini and the case
    // table's file are still there afterwards.
    struct Case {
        int code;
        std::vector<test::ShownMessage> messages; // "<quarantine>" stands for the folder
        int ends, startUps, menuDisabled;
        // dbPathIniKept is false only for the two codes whose folder question gets the OK answer;
        // caseTableThere is false only for 13060, which deletes the named table's file.
        bool dbPathIniKept, caseTableThere;
    } const cases[] = {
        {8712, {{AskKind::Information, recreated, AskButtons::Ok}}, 0, 1, 0, true, true},
        {8961, {{AskKind::Information, recreated, AskButtons::Ok}}, 0, 1, 0, true, true},
        {8962, {{AskKind::Information, recreated, AskButtons::Ok}}, 0, 1, 0, true, true},
        {12034, {{AskKind::Information, recreated, AskButtons::Ok}}, 0, 1, 0, true, true},
        {8965,
            {{AskKind::Information, QStringLiteral("engine text\r\n該当ファイルのインデックスを再構築します。"),
                AskButtons::Ok}},
            0, 1, 0, true, true},
        {9473,
            {{AskKind::Plain, QStringLiteral("【必要なメモリがありません】\r\nパソコンを再起動して下さい。"),
                AskButtons::Ok}},
            1, 0, 0, true, true},
        {9475,
            {{AskKind::Plain,
                QStringLiteral(
                    "【ディスク容量が足りません】\r\n不要なファイルを削除するか、ディスク容量を拡張して下さい。"),
                AskButtons::Ok}},
            1, 0, 0, true, true},
        {9729, {{AskKind::Information, QStringLiteral("engine text"), AskButtons::Ok}}, 0, 0, 0, true, true},
        {9987,
            {{AskKind::Plain,
                QStringLiteral(
                    "【データベースフォルダ】のファイルが存在しません。\r\nＬＡＮで利用されている場合は、サー"
                    "バーとの間で通信できない場合に発生します。\r\nサーバーは起動しているか、ＬＡＮケーブル"
                    "は抜けていないか確認をして下さい。"),
                AskButtons::Ok}},
            0, 0, 0, true, true},
        {10024,
            {{AskKind::Information,
                QStringLiteral(
                    "engine text\r\nデータベーステーブルが破損している可能性があります。\r\nバックアップ"
                    "データを復元して下さい。\r\nそれでも解決しない場合はハードウエア障害の可能性があります。"),
                AskButtons::Ok}},
            0, 0, 0, true, true},
        {10758,
            {{AskKind::Plain,
                QStringLiteral(
                    "【エンジンが初期化されていません】\r\nインストール後にフォルダを変更した場合等に発生しま"
                    "す。\r\n再インストールをしないと問題は解決しません。"),
                AskButtons::Ok}},
            1, 0, 0, true, true},
        {11010,
            {{AskKind::Plain,
                 QStringLiteral("【データベースフォルダ】のファイルまたはディレクトリが存在しません。\r\nインストール"
                                "後にフォルダを変更した場合に発生します。\r\nその場合は元に戻すか、再インストールをし"
                                "ないと問題は解決しません。\r\n\r\nＬＡＮで利用されている場合は、サーバーとの間で通信"
                                "できない場合に発生します。\r\nサーバーは起動しているか、ＬＡＮケーブルは抜けていない"
                                "か確認をして下さい。"),
                 AskButtons::Ok},
                {AskKind::Information, folderQuestion, AskButtons::OkCancel}},
            1, 0, 0, false, true},
        {11011,
            {{AskKind::Plain,
                QStringLiteral(
                    "【データベースフォルダ】へのＰＡＴＨ違反です。\r\nインストール後にフォルダを変更した場合"
                    "に発生します。\r\n「データベースフォルダの指定」でＰＡＴＨを修復して下さい。\r\n引直計"
                    "算サポートのページに解決方法の関連情報があります。"),
                AskButtons::Ok}},
            0, 0, 1, true, true},
        {11013,
            {{AskKind::Plain,
                 QStringLiteral("【データベースフォルダ】へのアクセスが拒否されました。\r\nフォルダのアクセス権が適切で"
                                "ない場合に発生します。\r\nその場合は、アクセス権を適切なものにしないと問題は解決しませ"
                                "ん。\r\n\r\nＬＡＮで利用されている場合は、サーバーとの間で通信できない場合に発生しま"
                                "す。\r\nサーバーは起動しているか、ＬＡＮケーブルは抜けていないか、アクセス権の設定は"
                                "適切か確認をして下さい。"),
                 AskButtons::Ok},
                {AskKind::Information, folderQuestion, AskButtons::OkCancel}},
            1, 0, 0, false, true},
        {11047,
            {{AskKind::Plain,
                QStringLiteral(
                    "認識できないオペレーティングシステム内部エラーです。\r\n再起動をして下さい。\r\nＬＡＮで"
                    "利用されている場合は、サーバーとの間で通信できない場合に発生します。\r\nサーバーは起動"
                    "しているか、ＬＡＮケーブルは抜けていないか確認をして下さい。"),
                AskButtons::Ok}},
            1, 0, 0, true, true},
        {11058,
            {{AskKind::Plain,
                QStringLiteral("【共有違反です】\r\n同時に同じファイルを参照しているパソコンがあります。\r\n一旦画面を"
                               "閉じ、時間を空けて再度処理を行って下さい。"),
                AskButtons::Ok}},
            0, 0, 0, true, true},
        {11265,
            {{AskKind::Plain,
                QStringLiteral("【ネットワークの初期化に失敗しました】\r\nＬＡＮ上にある他のパソコンのデータベースを参"
                               "照する設定をされている場合\r\nネットワークの接続が成功ないと、このし問題は解決しません"
                               "。\r\nアクセス権が許可されているか、接続が確立されているか確認して下さい。\r\n「データ"
                               "ベースフォルダの指定」でＰＡＴＨを変更できます。\r\n引直計算サポートのページに解決方法"
                               "の関連情報があります。"),
                AskButtons::Ok}},
            0, 0, 1, true, true},
        {11270,
            {{AskKind::Plain,
                QStringLiteral("【他の.NETファイルがこのディレクトリをコントロールしています】\r\n「データベースフォル"
                               "ダの指定」に誤りがないか確認してください。"),
                AskButtons::Ok}},
            1, 0, 0, true, true},
        {11949,
            {{AskKind::Plain,
                QStringLiteral("【SQL構文解析エラーです】\r\n《ＬＡＮで利用されている場合》は、サーバーとの間でデータ"
                               "ベースのバージョンが不一致の場合に発生します。\r\nサーバーとクライアントのプログラム"
                               "バージョンが一致しているか、確認をして下さい。\r\n\r\n《単独で利用されている場合》は或"
                               "いは《ＬＡＮで利用されている場合でサーバーとクライアント\r\nのデータベースのバージョ"
                               "ンが一致している場合は、データ構造が破損している可能性があります。\r\nWindowsの種類、"
                               "ソフトのバージョン及び\r\nエラーの内容をメモして当社にメール又はＦＡＸで連絡して下さ"
                               "い。\r\nメールアドレス　help@example.com\r\nKestrum㈱　FAX-NEW\r\n\r\nエラーコード＝　"
                               "11949"),
                AskButtons::Ok}},
            1, 0, 0, true, true},
        {13060,
            {{AskKind::Information, QStringLiteral("engine text\r\n該当ファイルを再作成します。再起動して下さい。"),
                AskButtons::Ok}},
            1, 0, 0, true, false},
        {12345,
            {{AskKind::Plain,
                QStringLiteral("予期しないエラーが発生しました。\r\n再起動後、エラーが再現する場合には、\r\nWindowsの"
                               "種類、ソフトのバージョン及び\r\n下記コードをメモして当社にメール又はFAXで連絡して下さい"
                               "。\r\nメールアドレス　help@example.com\r\nKestrum㈱　FAX-NEW\r\n\r\nエラーコード＝　"
                               "12345"),
                AskButtons::Ok}},
            0, 0, 0, true, true},
    };
    // Each code gets fresh folders and counters, so one case's deleted files or counts cannot leak
    // into the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        Folders folders;
        test::ScriptedAsker asker;
        // Two OK answers are queued because the folder codes show a second message; codes that
        // show one message leave the second answer unused.
        asker.answer(AskAnswer::Ok);
        asker.answer(AskAnswer::Ok);
        // Every error names SinseiT13, the case table, which is the file the repairs and the 13060
        // deletion act on.
        ReportError(EngineError(c.code, QStringLiteral("engine text"), QStringLiteral("SinseiT13")), folders.context);
        std::vector<test::ShownMessage> expected = c.messages;
        // The quarantine path differs per Folders, so it is filled into the expected text here,
        // with native separators as the message writes it.
        for (test::ShownMessage& message : expected)
            message.text.replace(QStringLiteral("<quarantine>"), QDir::toNativeSeparators(folders.quarantine()));
        expectShown(asker, expected);
        EXPECT_EQ(folders.ends, c.ends);
        EXPECT_EQ(folders.startUps, c.startUps);
        EXPECT_EQ(folders.menuDisabled, c.menuDisabled);
        EXPECT_EQ(folders.dbPathIniExists(), c.dbPathIniKept);
        EXPECT_EQ(folders.exists("SinseiT13.dat"), c.caseTableThere);
        // No code in the table hands its error on for a later report.
        EXPECT_EQ(folders.laterReports, 0);
    }
}

// The history table of three cases loses its file header: its rows come back, the damaged file
// is kept, the message says both, and the start-up runs again.
TEST_F(ReportErrorTest, ADamagedTableIsRebuiltFromWhatItsFileStillHolds)
{
    Folders folders;
    const QString history = folders.context.databaseFolder + QStringLiteral("/SinseiT32.dat");
    // The placeholder files are removed so the engine can create real tables in their place.
    QFile::remove(history);
    QFile::remove(folders.context.databaseFolder + QStringLiteral("/SinseiT32.idx"));
    QFile::remove(folders.context.databaseFolder + QStringLiteral("/SinseiT13.dat"));
    {
        Database database(folders.context.databaseFolder);
        database.createTable(SinseiT13Def());
        database.createTable(SinseiT32Def());
    }
    // Three cases with two history rows each make six rows, the count the repair message must
    // report as read back.
    for (int seq : {0, 1, 2}) {
        CaseAttributes attributes;
        attributes.SEQ = seq;
        // The first row's date is 40000 plus the case's SEQ, which lets the check below tell each
        // case's rows apart.
        SaveCase(folders.context.databaseFolder, attributes,
            {T_RIREKI_REC {40000 + seq, 0, 100000, 0, 180000}, T_RIREKI_REC {40100, 1, 0, 20000, 180000}});
    }
    QFile file(history);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    // Writing 4096 zero bytes at the start of the file overwrites only that part and keeps the
    // rest; the whole file is read back so the quarantined copy can be compared byte for byte.
    file.write(QByteArray(4096, '\0'));
    file.close();
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray damaged = file.readAll();
    file.close();
    // Listing cases now throws, which proves the table is unreadable before the report runs.
    EXPECT_THROW(ListCases(folders.context.databaseFolder), EngineError);

    test::ScriptedAsker asker;
    ReportError(
        EngineError(8961, QStringLiteral("table SinseiT32 is damaged"), QStringLiteral("SinseiT32")), folders.context);
    expectShown(asker,
        {{AskKind::Information,
            QStringLiteral("table SinseiT32 is damaged\r\n該当ファイルを再作成します。\r\n読み取れた 6 件のデータを"
                           "復元しました。破損したファイルは「")
                + QDir::toNativeSeparators(folders.quarantine()) + QStringLiteral("」に保管しました。"),
            AskButtons::Ok}});
    // A successful repair reruns start-up once and does not end the program.
    EXPECT_EQ(folders.startUps, 1);
    EXPECT_EQ(folders.ends, 0);
    // After the repair every case is listed again with both of its history rows.
    const std::vector<CaseListEntry> cases = ListCases(folders.context.databaseFolder);
    ASSERT_EQ(cases.size(), 3u);
    for (const CaseListEntry& entry : cases)
        EXPECT_EQ(entry.rows, 2) << entry.SEQ;
    const std::optional<StoredCase> second = LoadCase(folders.context.databaseFolder, 1);
    ASSERT_TRUE(second.has_value());
    // The second case has SEQ 1, so its first row's date must be 40000 + 1 = 40001; this shows
    // rows were put back under the right case.
    EXPECT_EQ(second->history[0].DATE, 40001);
    EXPECT_EQ(second->history[1].HENSAI, 20000);

    QFile kept(folders.quarantine() + QStringLiteral("/SinseiT32.dat"));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    // The quarantined file equals the damaged bytes, so the damaged file is kept as it was.
    EXPECT_EQ(kept.readAll(), damaged);
}

// A damaged table that cannot be repaired is told once, and the program ends: going on would meet
// the damage again at once and repeat the message without end.
TEST_F(ReportErrorTest, ADamagedTableThatCannotBeRepairedIsToldOnceAndEndsTheProgram)
{
    // Shown when the damaged file cannot be moved away, so no new table can be made in its place.
    const QString cannotMove
        = QStringLiteral("engine text\r\n該当ファイルを移動できないため、再作成できませんでした。\r\n"
                         "【データベースフォルダ】のアクセス権を確認してから、プログラムを再起動して下さい。");
    // Shown when the table was already repaired once and is still damaged.
    const QString damagedAgain
        = QStringLiteral("engine text\r\n該当ファイルは再作成した後も読み取れません。\r\n"
                         "プログラムを再起動しても解決しない場合は、バックアップデータを復元して下さい。");
    struct Case {
        const char* why;
        int code;
        QString table;
        // readOnlyFolder takes write access away from the database folder; repairedBefore makes
        // firstRepairOf report an earlier repair.
        bool readOnlyFolder, repairedBefore;
        QString text;
    } const cases[] = {
        {"a folder that may not be written", 8961, QStringLiteral("SinseiT13"), true, false, cannotMove},
        {"an index in such a folder", 8965, QStringLiteral("SinseiT32"), true, false, cannotMove},
        {"no table named", 8961, QString(), false, false, cannotMove},
        {"damaged again after its repair", 8961, QStringLiteral("SinseiT13"), false, true, damagedAgain},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        Folders folders;
        // firstRepairOf tells the report whether this table has been repaired before; false sends
        // it to the damaged-again message instead of a second repair.
        folders.context.firstRepairOf = [&c](const QString&) { return !c.repairedBefore; };
        const QString database = folders.context.databaseFolder;
        // The listing taken now is compared at the end to prove that no quarantine folder or
        // repair file was left behind.
        const QStringList before = QDir(database).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot);
        test::OpenFoldersDownTo(folders.top(), database);
        if (c.readOnlyFolder) {
            // Mode 0555 leaves the folder readable and searchable but not writable, so no file in
            // it can be moved or created.
            ASSERT_EQ(::chmod(QFile::encodeName(database).constData(), 0555), 0);
        }
        test::ScriptedAsker asker;
        {
            // The report runs only while this scope is alive; the chmod after the block runs once
            // it has ended.
            test::UnprivilegedScope nobody;
            ASSERT_FALSE(nobody.failed());
            ReportError(EngineError(c.code, QStringLiteral("engine text"), c.table), folders.context);
        }
        // Restores a writable mode so the temporary folder can be removed and nothing carries over
        // to the next case.
        ASSERT_EQ(::chmod(QFile::encodeName(database).constData(), 0755), 0);
        expectShown(asker, {{AskKind::Error, c.text, AskButtons::Ok}});
        // Every way of failing ends the program exactly once and never reruns start-up, so the
        // damage cannot be met and reported again in a loop.
        EXPECT_EQ(folders.ends, 1);
        EXPECT_EQ(folders.startUps, 0);
        EXPECT_EQ(QDir(database).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot), before);
    }
}

// A database server's table is rebuilt by nobody here: the user is sent to the server's
// administrator once, and the program ends.
TEST_F(ReportErrorTest, ADamagedTableOfADatabaseServerIsToldOnceAndEndsTheProgram)
{
    Folders folders;
    // A database-server address takes the place of a folder path, and no repair is tried on it.
    folders.context.databaseFolder = QStringLiteral("postgresql://rivola@dbserver.invalid/rivola");
    test::ScriptedAsker asker;
    ReportError(EngineError(8961, QStringLiteral("engine text"), QStringLiteral("SinseiT32")), folders.context);
    expectShown(asker,
        {{AskKind::Error,
            QStringLiteral("engine text\r\nデータベースサーバーのテーブルは、このプログラムでは再作成できません。\r\n"
                           "データベースサーバーの管理者に連絡して下さい。"),
            AskButtons::Ok}});
    EXPECT_EQ(folders.ends, 1);
    EXPECT_EQ(folders.startUps, 0);
}

// A server that cannot be reached, drops the connection or refuses the rights is named with what
// to check; the program goes on (a wizard keeps what was typed), and "DBPath.ini" stays.
TEST_F(ReportErrorTest, AServerThatCannotBeUsedIsNamedAndTheProgramGoesOn)
{
    struct Case {
        int code;
        QString follow;
    };
    // File-not-found and OS errors share the unreachable text, while access denied gets its own
    // follow text.
    const Case cases[] = {
        {EngineCode::FileNotFound, ServerUnreachableText()},
        {EngineCode::OsError, ServerUnreachableText()},
        {EngineCode::AccessDenied, ServerAccessDeniedText()},
    };
    for (const Case& c : cases) {
        Folders folders;
        folders.context.databaseFolder = QStringLiteral("postgresql://rivola@dbserver.invalid/rivola");
        test::ScriptedAsker asker;
        const QString engineText = QStringLiteral("データベースサーバー 'postgresql://rivola@dbserver.invalid/rivola' "
                                                  "との接続が切れました（テーブル 'SinseiT32'）");
        ReportError(EngineError(c.code, engineText, QStringLiteral("SinseiT32")), folders.context);
        // The message is the engine text, a CRLF, then the follow text, shown as an error with OK
        // only.
        expectShown(asker, {{AskKind::Error, engineText + QStringLiteral("\r\n") + c.follow, AskButtons::Ok}});
        // The program is not ended and DBPath.ini stays, so the user can go on and correct the
        // server setting.
        EXPECT_EQ(folders.ends, 0) << c.code;
        EXPECT_TRUE(folders.dbPathIniExists()) << c.code;
    }
}

TEST_F(ReportErrorTest, TheFolderQuestionKeepsDbPathIniOnCancelAndIsSkippedWithoutIt)
{
    Folders folders;
    {
        test::ScriptedAsker asker;
        // OK dismisses the first message; Cancel at the folder question must leave DBPath.ini in
        // place, yet the program still ends.
        asker.answer(AskAnswer::Ok);
        asker.answer(AskAnswer::Cancel);
        ReportError(EngineError(11010, QString(), QString()), folders.context);
        EXPECT_TRUE(folders.dbPathIniExists());
        EXPECT_EQ(folders.ends, 1);
    }
    // Without DBPath.ini the folder question is skipped: only one message is shown, and the same
    // Folders counts a second end.
    ASSERT_TRUE(QFile::remove(folders.context.programFolder + QStringLiteral("/DBPath.ini")));
    test::ScriptedAsker asker;
    ReportError(EngineError(11013, QString(), QString()), folders.context);
    EXPECT_EQ(asker.shown().size(), 1u);
    EXPECT_EQ(folders.ends, 2);
}

TEST_F(ReportErrorTest, TheFaxNumberChangesAfterTheTwentyFifthOfSeptember2010)
{
    // One Folders is reused, and only the clock changes per case.
    Folders folders;
    struct Case {
        QDate today;
        const char* fax;
    } const cases[]
        = {{QDate(2010, 9, 25), "FAX-OLD"}, {QDate(2010, 9, 26), "FAX-NEW"}, {QDate(2001, 1, 1), "FAX-OLD"}};
    for (const Case& c : cases) {
        // Each case sets the last second of its day, so the day itself, not the hour, decides
        // which fax is shown.
        folders.context.now = [&c] { return QDateTime(c.today, QTime(23, 59, 59)); };
        test::ScriptedAsker asker;
        ReportError(EngineError(12345, QString(), QString()), folders.context);
        ASSERT_EQ(asker.shown().size(), 1u);
        EXPECT_EQ(asker.shown()[0].text,
            QStringLiteral("予期しないエラーが発生しました。\r\n再起動後、エラーが再現する場合には、\r\nWindowsの種類、"
                           "ソフトのバージョン及び\r\n下記コードをメモして当社にメール又はFAXで連絡して下さい。\r\n"
                           "メールアドレス　help@example.com\r\nKestrum㈱　")
                + QString::fromLatin1(c.fax) + QStringLiteral("\r\n\r\nエラーコード＝　12345"));
    }
}

// Without the maker's mail or fax the message leaves out the line that would show it.
TEST_F(ReportErrorTest, AContactLineTheProgramHasNoValueForIsLeftOut)
{
    Folders folders;
    folders.context.now = [] { return QDateTime(QDate(2024, 1, 1), QTime(12, 0)); };
    const QString head
        = QStringLiteral("予期しないエラーが発生しました。\r\n再起動後、エラーが再現する場合には、\r\nWindowsの種類、"
                         "ソフトのバージョン及び\r\n下記コードをメモして当社にメール又はFAXで連絡して下さい。");
    const QString tail = QStringLiteral("\r\n\r\nエラーコード＝　12345");
    struct Case {
        const char* mail;
        const char* fax;
        QString lines;
    } const cases[] = {
        {"", "", QString()},
        {"help@example.com", "", QStringLiteral("\r\nメールアドレス　help@example.com")},
        {"", "FAX-NEW", QStringLiteral("\r\nKestrum㈱　FAX-NEW")},
    };
    // Each case replaces the product info; TearDown clears it after the test.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lines.toStdString());
        ProductInfo product;
        product.supportMail = QString::fromLatin1(c.mail);
        product.supportFax = QString::fromLatin1(c.fax);
        // No former fax is set here, so only the mail and the new fax can appear.
        SetProductInfo(product);
        test::ScriptedAsker asker;
        ReportError(EngineError(12345, QString(), QString()), folders.context);
        ASSERT_EQ(asker.shown().size(), 1u);
        // An empty mail or fax drops its whole line together with its leading CRLF; with both
        // empty, head and tail join directly.
        EXPECT_EQ(asker.shown()[0].text, head + c.lines + tail);
        // FatalQuestion, given the same fax, must leave out the same lines as the report's
        // message.
        EXPECT_EQ(FatalQuestion(product.supportFax),
            QStringLiteral(
                "処理の継続が不可能なエラーが発生しました。\r\nWindowsの種類、ソフトのバージョン及びエラーの内容を"
                "メモして当社にメール又はＦＡＸで連絡して下さい。")
                + c.lines + QStringLiteral("\r\n\r\nプログラムを終了しますか？"));
    }
}

TEST_F(ReportErrorTest, DataAccessAndOtherErrors)
{
    Folders folders;
    {
        test::ScriptedAsker asker;
        // A data-access error shows its own text as a plain message, with nothing added and no
        // follow-up.
        ReportError(DataAccessError(QStringLiteral("SEQ: 32768 is out of range")), folders.context);
        expectShown(asker, {{AskKind::Plain, QStringLiteral("SEQ: 32768 is out of range"), AskButtons::Ok}});
    }
    // Errors with these three texts are not shown to the user at all.
    for (const char* silent : {"入力値が不正です", "起動されたオブジェクトは見つかりません", "未対応の形式書庫"}) {
        test::ScriptedAsker asker;
        ReportError(std::runtime_error(silent), folders.context);
        EXPECT_TRUE(asker.shown().empty()) << silent;
    }
    {
        test::ScriptedAsker asker;
        // A resource error shows its text and then the advice about printing, and does not end the
        // program.
        ReportError(OutOfResourcesError("現在印刷中です"), folders.context);
        expectShown(asker,
            {{AskKind::Error, QStringLiteral("現在印刷中です"), AskButtons::Ok},
                {AskKind::Error, QStringLiteral("Rivolaを再起動後【印刷プレビュー】をしないで【印刷】して下さい。"),
                    AskButtons::Ok}});
        EXPECT_EQ(folders.ends, 0);
    }
    // A generic error shows its text, then asks whether to end. No keeps the program running and
    // Yes ends it, so after both answers the end count is one.
    for (AskAnswer answer : {AskAnswer::No, AskAnswer::Yes}) {
        test::ScriptedAsker asker;
        asker.answer(AskAnswer::Ok);
        asker.answer(answer);
        ReportError(std::runtime_error("something broke"), folders.context);
        expectShown(asker,
            {{AskKind::Error, QStringLiteral("something broke"), AskButtons::Ok},
                {AskKind::Error,
                    QStringLiteral("処理の継続が不可能なエラーが発生しました。\r\nWindowsの種類、ソフトのバージョン"
                                   "及びエラーの内容をメモして当社にメール又はＦＡＸで連絡して下さい。\r\nメールアドレ"
                                   "ス　help@example.com\r\nKestrum㈱　FAX-NEW\r\n\r\nプログラムを終了しますか？"),
                    AskButtons::YesNo}});
    }
    EXPECT_EQ(folders.ends, 1);
}

TEST_F(ReportErrorTest, AnErrorOfTheRepairsOwnStartUpIsReportedAfterwards)
{
    Folders folders;
    // The rerun start-up itself throws, as if a busy table were met during the repair.
    folders.context.rerunStartUp
        = []() -> bool { throw EngineError(11058, QStringLiteral("busy"), QStringLiteral("Opcfg")); };
    test::ScriptedAsker asker;
    ReportError(EngineError(8961, QStringLiteral("damaged"), QStringLiteral("SinseiT32")), folders.context);
    // That error goes to reportLater instead of being shown now, so only the repair message
    // appears.
    EXPECT_EQ(folders.laterReports, 1);
    EXPECT_EQ(asker.shown().size(), 1u);
}

} // namespace
} // namespace rivola
