#include "platform/dbengine/engineerror.h"
#include "platform/os/errors.h"
#include "platform/os/productinfo.h"
#include "shell/reporterror.h"
#include "tests/support/scriptedasker.h"
#include "tests/support/testpaths.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace rivola {
namespace {

// A program folder with "DBPath.ini" and a database folder with the history table's files.
class ReportErrorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        context.programFolder = m_dir.filePath(QStringLiteral("Kestrum/Rivola"));
        context.databaseFolder = context.programFolder + QStringLiteral("/RivolaDB");
        test::WriteFile(context.programFolder + QStringLiteral("/DBPath.ini"), "[DBISAM]\n");
        for (const char* file : {"SinseiT13.dat", "SinseiT32.dat", "SinseiT32.idx"})
            test::WriteFile(context.databaseFolder + QLatin1Char('/') + QLatin1String(file), "table");
        context.today = [] { return QDate(2026, 12, 16); };
        context.rerunStartUp = [this] {
            ++startUps;
            return true;
        };
        context.endProgram = [this] { ++ends; };
        context.disableFileMenu = [this] { ++menuDisabled; };
        context.reportLater = [this](std::exception_ptr) { ++laterReports; };
    }

    bool exists(const char* name) const
    {
        return QFileInfo::exists(QDir(context.databaseFolder).filePath(QString::fromLatin1(name)));
    }
    bool dbPathIniExists() const { return QFileInfo::exists(context.programFolder + QStringLiteral("/DBPath.ini")); }

    ErrorReportContext context;
    int startUps = 0, ends = 0, menuDisabled = 0, laterReports = 0;

private:
    QTemporaryDir m_dir;
};

TEST_F(ReportErrorTest, ADamagedTableIsMovedAsideAndTheStartUpRunsAgain)
{
    test::ScriptedAsker asker;
    ReportError(EngineError(8961, QStringLiteral("table SinseiT32 is damaged"), QStringLiteral("SinseiT32")), context);
    ASSERT_EQ(asker.shown().size(), 1u);
    EXPECT_EQ(asker.shown()[0].kind, AskKind::Information);
    EXPECT_EQ(asker.shown()[0].text, QStringLiteral("table SinseiT32 is damaged\r\n該当ファイルを再作成します。"));
    EXPECT_FALSE(exists("SinseiT32.dat"));
    EXPECT_FALSE(exists("SinseiT32.idx"));
    EXPECT_TRUE(exists("SinseiT13.dat"));
    EXPECT_EQ(startUps, 1);
    EXPECT_EQ(ends, 0);

    const QStringList quarantine = QDir(context.databaseFolder).entryList({QStringLiteral("Quarantine-*")}, QDir::Dirs);
    ASSERT_EQ(quarantine.size(), 1);
    EXPECT_TRUE(QFileInfo::exists(
        context.databaseFolder + QLatin1Char('/') + quarantine[0] + QStringLiteral("/SinseiT32.dat")));
}

TEST_F(ReportErrorTest, EngineCodesAndWhatFollows)
{
    struct Case {
        int code;
        const char* firstLine; // the start of the first message
        int messages, ends, startUps, menuDisabled;
        bool dbPathIniKept;
    } const cases[] = {
        {8965, "engine text\r\n該当ファイルのインデックスを再構築します。", 1, 0, 1, 0, true},
        {9473, "【必要なメモリがありません】\r\nパソコンを再起動して下さい。", 1, 1, 0, 0, true},
        {9475, "【ディスク容量が足りません】", 1, 1, 0, 0, true},
        {9729, "engine text", 1, 0, 0, 0, true},
        {9987, "【データベースフォルダ】のファイルが存在しません。", 1, 0, 0, 0, true},
        {10024,
            "engine "
            "text\r\nデータベーステーブルが破損している可能性があります。\r\nバックアップデータを復元して下さい。",
            1, 0, 0, 0, true},
        {10758, "【エンジンが初期化されていません】", 1, 1, 0, 0, true},
        {11010, "【データベースフォルダ】のファイルまたはディレクトリが存在しません。", 2, 1, 0, 0, false},
        {11011, "【データベースフォルダ】へのＰＡＴＨ違反です。", 1, 0, 0, 1, true},
        {11013, "【データベースフォルダ】へのアクセスが拒否されました。", 2, 1, 0, 0, false},
        {11047, "認識できないオペレーティングシステム内部エラーです。", 1, 1, 0, 0, true},
        {11058, "【共有違反です】\r\n同時に同じファイルを参照しているパソコンがあります。", 1, 0, 0, 0, true},
        {11265, "【ネットワークの初期化に失敗しました】", 1, 0, 0, 1, true},
        {11270, "【他の.NETファイルがこのディレクトリをコントロールしています】", 1, 1, 0, 0, true},
        {11949, "【SQL構文解析エラーです】", 1, 1, 0, 0, true},
        {13060, "engine text\r\n該当ファイルを再作成します。再起動して下さい。", 1, 1, 0, 0, true},
        {12345, "予期しないエラーが発生しました。", 1, 0, 0, 0, true},
    };
    for (const Case& c : cases) {
        SetUp();
        test::ScriptedAsker asker;
        asker.answer(AskAnswer::Ok);
        asker.answer(AskAnswer::Ok);
        ReportError(EngineError(c.code, QStringLiteral("engine text"), QStringLiteral("SinseiT13")), context);
        ASSERT_EQ(asker.shown().size(), static_cast<size_t>(c.messages)) << c.code;
        EXPECT_TRUE(asker.shown()[0].text.startsWith(QString::fromUtf8(c.firstLine))) << c.code;
        EXPECT_EQ(ends, c.ends) << c.code;
        EXPECT_EQ(startUps, c.startUps) << c.code;
        EXPECT_EQ(menuDisabled, c.menuDisabled) << c.code;
        EXPECT_EQ(dbPathIniExists(), c.dbPathIniKept) << c.code;
        if (c.messages == 2) {
            EXPECT_EQ(
                asker.shown()[1].text, QStringLiteral("データベースフォルダを【このコンピュータ】に変更しますか？"));
        }
        EXPECT_EQ(exists("SinseiT13.dat"), c.code != 13060) << c.code;
        ends = startUps = menuDisabled = 0;
    }
}

TEST_F(ReportErrorTest, TheFolderQuestionKeepsDbPathIniOnCancelAndIsSkippedWithoutIt)
{
    {
        test::ScriptedAsker asker;
        asker.answer(AskAnswer::Ok);
        asker.answer(AskAnswer::Cancel);
        ReportError(EngineError(11010, QString(), QString()), context);
        EXPECT_TRUE(dbPathIniExists());
        EXPECT_EQ(ends, 1);
    }
    ASSERT_TRUE(QFile::remove(context.programFolder + QStringLiteral("/DBPath.ini")));
    test::ScriptedAsker asker;
    ReportError(EngineError(11013, QString(), QString()), context);
    EXPECT_EQ(asker.shown().size(), 1u);
    EXPECT_EQ(ends, 2);
}

TEST_F(ReportErrorTest, TheFaxNumberChangesAfterTheTwentyFifthOfSeptember2010)
{
    ProductInfo product;
    product.supportMail = QStringLiteral("help@example.com");
    product.formerSupportFax = QStringLiteral("FAX-OLD");
    product.supportFax = QStringLiteral("FAX-NEW");
    SetProductInfo(product);
    struct Case {
        QDate today;
        const char* fax;
    } const cases[]
        = {{QDate(2010, 9, 25), "FAX-OLD"}, {QDate(2010, 9, 26), "FAX-NEW"}, {QDate(2001, 1, 1), "FAX-OLD"}};
    for (const Case& c : cases) {
        context.today = [&c] { return c.today; };
        test::ScriptedAsker asker;
        ReportError(EngineError(12345, QString(), QString()), context);
        ASSERT_EQ(asker.shown().size(), 1u);
        EXPECT_EQ(asker.shown()[0].text,
            QStringLiteral("予期しないエラーが発生しました。\r\n再起動後、エラーが再現する場合には、\r\nWindowsの種類、"
                           "ソフトのバージョン及び\r\n下記コードをメモして当社にメール又はFAXで連絡して下さい。\r\n"
                           "メールアドレス　help@example.com\r\nKestrum㈱　")
                + QString::fromLatin1(c.fax) + QStringLiteral("\r\n\r\nエラーコード＝　12345"));
    }
    SetProductInfo(ProductInfo());
}

TEST_F(ReportErrorTest, DataAccessAndOtherErrors)
{
    {
        test::ScriptedAsker asker;
        ReportError(DataAccessError(QStringLiteral("SEQ: 32768 is out of range")), context);
        ASSERT_EQ(asker.shown().size(), 1u);
        EXPECT_EQ(asker.shown()[0].kind, AskKind::Plain);
        EXPECT_EQ(asker.shown()[0].text, QStringLiteral("SEQ: 32768 is out of range"));
    }
    for (const char* silent : {"入力値が不正です", "起動されたオブジェクトは見つかりません", "未対応の形式書庫"}) {
        test::ScriptedAsker asker;
        ReportError(std::runtime_error(silent), context);
        EXPECT_TRUE(asker.shown().empty()) << silent;
    }
    {
        test::ScriptedAsker asker;
        ReportError(OutOfResourcesError("現在印刷中です"), context);
        ASSERT_EQ(asker.shown().size(), 2u);
        EXPECT_EQ(
            asker.shown()[1].text, QStringLiteral("Rivolaを再起動後【印刷プレビュー】をしないで【印刷】して下さい。"));
        EXPECT_EQ(ends, 0);
    }
    for (AskAnswer answer : {AskAnswer::No, AskAnswer::Yes}) {
        test::ScriptedAsker asker;
        asker.answer(AskAnswer::Ok);
        asker.answer(answer);
        ReportError(std::runtime_error("something broke"), context);
        ASSERT_EQ(asker.shown().size(), 2u);
        EXPECT_EQ(asker.shown()[0].kind, AskKind::Error);
        EXPECT_EQ(asker.shown()[0].text, QStringLiteral("something broke"));
        EXPECT_TRUE(asker.shown()[1].text.endsWith(QStringLiteral("\r\n\r\nプログラムを終了しますか？")));
        EXPECT_EQ(asker.shown()[1].buttons, AskButtons::YesNo);
    }
    EXPECT_EQ(ends, 1);
}

TEST_F(ReportErrorTest, AnErrorOfTheRepairsOwnStartUpIsReportedAfterwards)
{
    context.rerunStartUp = []() -> bool { throw EngineError(11058, QStringLiteral("busy"), QStringLiteral("Opcfg")); };
    test::ScriptedAsker asker;
    ReportError(EngineError(8961, QStringLiteral("damaged"), QStringLiteral("SinseiT32")), context);
    EXPECT_EQ(laterReports, 1);
    EXPECT_EQ(asker.shown().size(), 1u);
}

} // namespace
} // namespace rivola
