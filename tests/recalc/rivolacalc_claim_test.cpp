// rivola-calc --claim and --court-fee run as a program: the claim as JSON, parsed back, and the
// refusals of bad input.
#include "tests/recalc/rivolacalctest.h"
#include "tests/statement/pdfreader.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace rivola {
namespace {

using namespace test::calc;

// The worked example of the claim: the 15 % band, 1,000,000 borrowed and overpaid, then 1,500,000
// borrowed as a new transaction; the case chooses separate transactions.
QJsonObject claimCase()
{
    QJsonObject theCase = workedExampleCase();
    QJsonObject marked = historyRow("2010-04-01", 1500000, 0, 29.2, 3);
    marked[QStringLiteral("kugiri")] = true;
    theCase[QStringLiteral("history")] = QJsonArray {historyRow("2008-04-01", 1000000, 0, 29.2, 1),
        historyRow("2009-04-01", 0, 1300000, 29.2, 2), marked, historyRow("2011-04-01", 0, 1600000, 29.2, 4)};
    theCase[QStringLiteral("bundan")] = true;
    return theCase;
}

QJsonObject segment(const char* first, const char* end, int overpayment, int interest, int debt, double rate,
    const char* law, const char* limitation, bool timeBarred)
{
    return {{QStringLiteral("first"), QLatin1String(first)}, {QStringLiteral("end"), QLatin1String(end)},
        {QStringLiteral("overpayment"), overpayment}, {QStringLiteral("interest"), interest},
        {QStringLiteral("claim"), overpayment + interest}, {QStringLiteral("debt"), debt},
        {QStringLiteral("rate"), rate}, {QStringLiteral("law"), QLatin1String(law)},
        {QStringLiteral("limitation"), QLatin1String(limitation)}, {QStringLiteral("time_barred"), timeBarred}};
}

QJsonObject way(const QJsonArray& segments, int overpayment, int interest, int debt)
{
    return {{QStringLiteral("segments"), segments}, {QStringLiteral("overpayment"), overpayment},
        {QStringLiteral("interest"), interest}, {QStringLiteral("claim"), overpayment + interest},
        {QStringLiteral("debt"), debt}};
}

// The claim printed, parsed back; the run must succeed with nothing on standard error.
QJsonObject claimed(const CalcRun& run)
{
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(run.err, QString());
    EXPECT_TRUE(run.out.endsWith(QLatin1Char('\n')));
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(run.out.toUtf8(), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << run.out.toStdString();
    return document.object();
}

TEST_F(RivolaCalcTest, ClaimOfTheWorkedExample)
{
    const QJsonObject claim
        = claimed(runCalc({writeCase(claimCase()), QStringLiteral("--claim"), QStringLiteral("2011-10-01")}));
    const QJsonObject expected {
        {QStringLiteral("claim_date"), QStringLiteral("2011-10-01")},
        {QStringLiteral("mode"), QStringLiteral("bundan")},
        {QStringLiteral("ichiren"),
            way({segment("2008-04-01", "2011-04-01", 56125, 1406, 0, 5, "old", "2021-04-01", false)}, 56125, 1406, 0)},
        {QStringLiteral("bundan"),
            way({segment("2008-04-01", "2009-04-01", 150000, 18760, 0, 5, "old", "2019-04-01", false),
                    segment("2010-04-01", "2011-04-01", 0, 0, 134400, 5, "old", "2021-04-01", false)},
                150000, 18760, 134400)},
        {QStringLiteral("sogaku"), 150000},
        {QStringLiteral("inshi"), 2000},
        {QStringLiteral("court"), QStringLiteral("簡易裁判所")},
        {QStringLiteral("shushi"),
            QStringLiteral("被告は、原告に対し、金168,760円及びうち金150,000円に対する平成23年10月2日から支払済みまで"
                           "年5分の割合による金員を支払え。")},
    };
    EXPECT_EQ(claim, expected) << QJsonDocument(claim).toJson().toStdString();
}

TEST_F(RivolaCalcTest, ClaimAsOneTransactionWithTheKnownAndDemandDaysOfTheCaseFile)
{
    QJsonObject theCase = claimCase();
    theCase[QStringLiteral("bundan")] = false;
    // Before the ten years of 2021-04-01 run out: six months from the demand.
    theCase[QStringLiteral("demand_day")] = QStringLiteral("2021-03-01");
    theCase[QStringLiteral("knew_day")] = QStringLiteral("2011-04-02"); // the old Code: not counted
    const QJsonObject claim
        = claimed(runCalc({writeCase(theCase), QStringLiteral("--claim"), QStringLiteral("2021-06-01")}));
    EXPECT_EQ(claim[QStringLiteral("mode")], QStringLiteral("ichiren"));
    const QJsonObject only = claim[QStringLiteral("ichiren")][QStringLiteral("segments")][0].toObject();
    EXPECT_EQ(only[QStringLiteral("limitation")], QStringLiteral("2021-09-01"));
    EXPECT_EQ(only[QStringLiteral("time_barred")], false);
    // The first transaction alone ended in 2009: time-barred by the claim day.
    const QJsonObject first = claim[QStringLiteral("bundan")][QStringLiteral("segments")][0].toObject();
    EXPECT_EQ(first[QStringLiteral("limitation")], QStringLiteral("2019-04-01"));
    EXPECT_EQ(first[QStringLiteral("time_barred")], true);
    // The claim value is the chosen way's overpayment, its interest (3,714 days at 5 % on 56,125
    // yen: 28,554 yen) left out.
    EXPECT_EQ(claim[QStringLiteral("ichiren")][QStringLiteral("interest")], 28554);
    EXPECT_EQ(claim[QStringLiteral("sogaku")], 56125);
    EXPECT_EQ(claim[QStringLiteral("inshi")], 1000);
    EXPECT_EQ(claim[QStringLiteral("shushi")],
        QStringLiteral("被告は、原告に対し、金84,679円及びうち金56,125円に対する令和3年6月2日から支払済みまで年5分の"
                       "割合による金員を支払え。"));
}

TEST_F(RivolaCalcTest, CourtFeeOfAClaimValue)
{
    struct Case {
        const char* amount;
        const char* line;
    } const cases[] = {
        {"1", "1000\t簡易裁判所\n"},
        {"1234567", "12000\t簡易裁判所\n"},
        {"1400000", "12000\t簡易裁判所\n"},
        {"1400001", "13000\t地方裁判所\n"},
        {"1000000000", "3020000\t地方裁判所\n"},
    };
    for (const Case& c : cases) {
        const CalcRun run = runCalc({QStringLiteral("--court-fee"), QLatin1String(c.amount)});
        EXPECT_EQ(run.exitCode, 0) << c.amount << ": " << run.err.toStdString();
        EXPECT_EQ(run.out.toStdString(), c.line) << c.amount;
    }
}

TEST_F(RivolaCalcTest, ClaimAndCourtFeeRefuseBadInputInJapanese)
{
    const QString good = writeCase(claimCase());
    QJsonObject badMode = claimCase();
    badMode[QStringLiteral("bundan")] = QStringLiteral("yes");
    QJsonObject badKnownDay = claimCase();
    badKnownDay[QStringLiteral("knew_day")] = QStringLiteral("2022-02-30");
    QJsonObject noHistory = claimCase();
    noHistory[QStringLiteral("history")] = QJsonArray {};
    struct Case {
        QStringList arguments;
        QString text;
    } const cases[] = {
        {{good, QStringLiteral("--claim"), QStringLiteral("2011-03-31")},
            QStringLiteral("--claim: 請求日 2011-03-31 が最後の取引日 2011-04-01 より前です")},
        {{good, QStringLiteral("--claim"), QStringLiteral("2011-10-32")},
            QStringLiteral("--claim: 請求日 \"2011-10-32\" は YYYY-MM-DD の正しい日付ではありません")},
        {{good, QStringLiteral("--claim"), QStringLiteral("2011/10/01\n")},
            QStringLiteral("--claim: 請求日 \"2011/10/01\\x0a\" は YYYY-MM-DD の正しい日付ではありません")},
        {{writeCase(QJsonDocument(badMode).toJson(), QStringLiteral("mode.json")), QStringLiteral("--claim"),
             QStringLiteral("2011-10-01")},
            QStringLiteral(": ケースファイルを使えません: bundan: must be true or false")},
        {{writeCase(QJsonDocument(badKnownDay).toJson(), QStringLiteral("known.json")), QStringLiteral("--claim"),
             QStringLiteral("2011-10-01")},
            QStringLiteral(": ケースファイルを使えません: knew_day: impossible date \"2022-02-30\"")},
        {{writeCase(QJsonDocument(noHistory).toJson(), QStringLiteral("empty.json")), QStringLiteral("--claim"),
             QStringLiteral("2011-10-01")},
            QStringLiteral(": 履歴がないため請求を計算できません")},
        {{QStringLiteral("--court-fee"), QStringLiteral("0")},
            QStringLiteral("--court-fee: 訴額 \"0\" は正の整数（円）ではありません")},
        {{QStringLiteral("--court-fee"), QStringLiteral("-5")},
            QStringLiteral("--court-fee: 訴額 \"-5\" は正の整数（円）ではありません")},
        {{QStringLiteral("--court-fee"), QStringLiteral("1.5")},
            QStringLiteral("--court-fee: 訴額 \"1.5\" は正の整数（円）ではありません")},
        {{QStringLiteral("--court-fee"), QStringLiteral("1,000")},
            QStringLiteral("--court-fee: 訴額 \"1,000\" は正の整数（円）ではありません")},
        {{QStringLiteral("--court-fee"), QStringLiteral("")},
            QStringLiteral("--court-fee: 訴額 \"\" は正の整数（円）ではありません")},
        {{QStringLiteral("--court-fee"), QStringLiteral("99999999999999999999")},
            QStringLiteral("--court-fee: 訴額 \"99999999999999999999\" が大きすぎます")},
    };
    for (const Case& c : cases)
        expectRefusal(runCalc(c.arguments), c.text, c.arguments.join(QLatin1Char(' ')).toStdString());
}

// --pdf writes the summary and the JSON is the one printed without it.
TEST_F(RivolaCalcTest, ClaimWithPdfWritesTheOnePageSummaryAndPrintsTheSameClaim)
{
    QJsonObject theCase = claimCase();
    theCase[QStringLiteral("gyosya_name")] = QStringLiteral("ミナト信販");
    theCase[QStringLiteral("name")] = QStringLiteral("架空一郎");
    theCase[QStringLiteral("seireki")] = false;
    const QString file = writeCase(theCase);
    const QString pdf = m_dir.filePath(QStringLiteral("summary.pdf"));
    const CalcRun plain = runCalc({file, QStringLiteral("--claim"), QStringLiteral("2011-10-01")});
    const CalcRun withPdf
        = runCalc({file, QStringLiteral("--claim"), QStringLiteral("2011-10-01"), QStringLiteral("--pdf"), pdf});
    EXPECT_EQ(withPdf.exitCode, 0) << withPdf.err.toStdString();
    EXPECT_EQ(withPdf.out, plain.out);
    ASSERT_TRUE(QFileInfo::exists(pdf));
    EXPECT_EQ(test::PdfPageCount(pdf), 1);
    EXPECT_EQ(test::PdfInfo(pdf, QStringLiteral("Title")), QStringLiteral("過払金の請求"));
    const QString text = test::PdfText(pdf, 1, 1);
    for (const char* expected : {"ミナト信販", "架空一郎", "平成23年10月01日", "分断", "150,000", "18,760", "168,760",
             "134,400", "56,125", "2,000円", "簡易裁判所", "平31/04/01"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected << "\n" << text.toStdString();
    // The relief sought whole, over as many lines as it takes.
    QString flat = text;
    flat.remove(QRegularExpression(QStringLiteral("\\s")));
    EXPECT_TRUE(
        flat.contains(QStringLiteral("被告は、原告に対し、金168,760円及びうち金150,000円に対する平成23年10月2日から"
                                     "支払済みまで年5分の割合による金員を支払え。")))
        << text.toStdString();
}

// Forty transactions and names far too long for their boxes: still one page, every transaction's
// line on it, nothing past the sheet's edge.
TEST_F(RivolaCalcTest, ClaimSummaryOfManyTransactionsAndLongNamesStaysOnOnePage)
{
    QJsonObject theCase = claimCase();
    theCase[QStringLiteral("gyosya_name")]
        = QStringLiteral("株式会社みどり野ファイナンスサービス東日本支店お客様相談センター");
    theCase[QStringLiteral("name")] = QStringLiteral("架空次郎左衛門之助");
    theCase[QStringLiteral("seireki")] = true;
    QJsonArray history;
    for (int year = 1980; year < 2020; ++year) {
        QJsonObject borrowed = historyRow(qPrintable(QStringLiteral("%1-01-10").arg(year)), 100000, 0, 29.2, 2 * year);
        borrowed[QStringLiteral("kugiri")] = true;
        history.append(borrowed);
        history.append(historyRow(qPrintable(QStringLiteral("%1-12-10").arg(year)), 0, 130000, 29.2, 2 * year + 1));
    }
    theCase[QStringLiteral("history")] = history;
    const QString pdf = m_dir.filePath(QStringLiteral("many.pdf"));
    const CalcRun run = runCalc(
        {writeCase(theCase), QStringLiteral("--claim"), QStringLiteral("2020-01-10"), QStringLiteral("--pdf"), pdf});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(test::PdfPageCount(pdf), 1);
    const std::vector<test::PdfWord> words = test::PdfWords(pdf, 1);
    const QString text = test::JoinedText(words);
    for (int year = 1980; year < 2020; ++year) {
        const QString start = QStringLiteral("%1/01/10").arg(year % 100, 2, 10, QLatin1Char('0'));
        EXPECT_TRUE(text.contains(start)) << start.toStdString();
    }
    for (const test::PdfWord& word : words) {
        EXPECT_GE(word.xMin, 0.0) << word.text.toStdString();
        EXPECT_LE(word.xMax, 595.0) << word.text.toStdString();
        EXPECT_LE(word.yMax, 842.0) << word.text.toStdString();
    }
}

TEST_F(RivolaCalcTest, ClaimRefusesAPdfPathItCannotWrite)
{
    const QString file = writeCase(claimCase());
    const QString missingFolder = m_dir.filePath(QStringLiteral("missing/summary.pdf"));
    const struct {
        QString path;
        QString text;
    } cases[] = {
        {missingFolder, QStringLiteral("--pdf: ") + missingFolder + QStringLiteral(" に書き込めません: ")},
        {m_dir.path(),
            QStringLiteral("--pdf: ") + m_dir.path() + QStringLiteral(" は通常のファイルではないため書き込めません")},
    };
    for (const auto& c : cases) {
        expectRefusal(
            runCalc({file, QStringLiteral("--claim"), QStringLiteral("2011-10-01"), QStringLiteral("--pdf"), c.path}),
            c.text, c.path.toStdString());
        EXPECT_FALSE(QFileInfo(c.path).isFile());
    }
    // A claim refused for its day writes no PDF either.
    const QString pdf = m_dir.filePath(QStringLiteral("early.pdf"));
    expectRefusal(
        runCalc({file, QStringLiteral("--claim"), QStringLiteral("2011-03-31"), QStringLiteral("--pdf"), pdf}),
        QStringLiteral("が最後の取引日 2011-04-01 より前です"), "early");
    EXPECT_FALSE(QFileInfo::exists(pdf));
}

TEST_F(RivolaCalcTest, ClaimAndCourtFeeGoAlone)
{
    const QString file = writeCase(claimCase());
    for (const QStringList& arguments : {QStringList {file, QStringLiteral("--claim"), QStringLiteral("2011-10-01"),
                                             QStringLiteral("--table"), QStringLiteral("recalc")},
             QStringList {QStringLiteral("--claim"), QStringLiteral("2011-10-01")},
             QStringList {QStringLiteral("--court-fee"), QStringLiteral("5"), file},
             QStringList {file, QStringLiteral("--claim")},
             QStringList {file, QStringLiteral("--table"), QStringLiteral("recalc"), QStringLiteral("--pdf"),
                 QStringLiteral("out.pdf")}}) {
        const CalcRun run = runCalc(arguments);
        EXPECT_EQ(run.exitCode, 2) << arguments.join(QLatin1Char(' ')).toStdString();
        EXPECT_EQ(run.out, QString());
        EXPECT_TRUE(run.err.endsWith(QStringLiteral(" (see --help)\n"))) << run.err.toStdString();
    }
}

} // namespace
} // namespace rivola
