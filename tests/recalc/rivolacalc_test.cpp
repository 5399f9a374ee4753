// rivola-calc run as a program: the tables it prints.
#include "tests/recalc/rivolacalctest.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <gtest/gtest.h>

namespace rivola {
namespace {

using namespace test::calc;

TEST_F(RivolaCalcTest, WorkedExampleGivesTheFiguresOfTheRecalculation)
{
    const QString path = writeCase(workedExampleCase());
    const QString expected = recalcHeader
        + QStringLiteral("09/04/01\t300,000\t0\t\t18.000\t0\t0\t300,000\t\t0\t\n"
                         "09/05/01\t0\t20,000\t30\t18.000\t4,438\t15,562\t284,438\t\t0\t\n"
                         "09/06/01\t0\t3,000\t31\t18.000\t4,348\t0\t284,438\t1,348\t0\t\n"
                         "09/07/01\t0\t10,000\t30\t18.000\t4,208\t4,444\t279,994\t-1,348\t0\t\n");
    // Options and the file name in any order.
    for (const QStringList& arguments : {QStringList {path, QStringLiteral("--table"), QStringLiteral("recalc")},
             QStringList {QStringLiteral("--table"), QStringLiteral("recalc"), path},
             QStringList {QStringLiteral("--table=recalc"), path}}) {
        const CalcRun run = runCalc(arguments);
        EXPECT_EQ(run.exitCode, 0) << arguments.join(QLatin1Char(' ')).toStdString();
        EXPECT_EQ(run.out, expected) << arguments.join(QLatin1Char(' ')).toStdString();
        EXPECT_EQ(run.err, QString());
    }
}

// An overpayment that arose in May 2020 bears the statutory 3 % when the case asks for the
// statutory rate, and the case's own 5 % when the key says false or is absent.
TEST_F(RivolaCalcTest, TheStatutoryOverpaymentRateIsTakenFromTheCaseFile)
{
    QJsonObject theCase = workedExampleCase();
    theCase[QStringLiteral("seisan_kind")] = 1;
    theCase[QStringLiteral("history")] = QJsonArray {historyRow("2020-05-01", 100000, 0, 29.2, 1),
        historyRow("2020-05-01", 0, 1100000, 29.2, 2), historyRow("2021-05-01", 0, 0, 29.2, 3)};
    const auto lastOverpayment = [&](const QJsonValue& statutory) {
        QJsonObject edited = theCase;
        if (!statutory.isUndefined())
            edited[QStringLiteral("kabarai_houtei")] = statutory;
        const CalcRun run = runCalc({QStringLiteral("--table"), QStringLiteral("recalc"), writeCase(edited)});
        EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
        return run.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts).last().split(QLatin1Char('\t')).value(9);
    };
    EXPECT_EQ(lastOverpayment(true), QStringLiteral("30,000"));
    EXPECT_EQ(lastOverpayment(false), QStringLiteral("50,000"));
    EXPECT_EQ(lastOverpayment(QJsonValue::Undefined), QStringLiteral("50,000"));
}

TEST_F(RivolaCalcTest, LenderTableHasNineColumnsAndEraDatesWhenAsked)
{
    QJsonObject theCase = workedExampleCase();
    theCase[QStringLiteral("seireki")] = false;
    const CalcRun run = runCalc({QStringLiteral("--table"), QStringLiteral("lender"), writeCase(theCase)});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.out,
        QStringLiteral("取引日\t借入額\t返済額\t日数\t利率\t利息\t元金返済額\t残元金\t未払利息\n"
                       "平21/04/01\t300,000\t0\t\t29.200\t0\t0\t300,000\t\n"
                       "平21/05/01\t0\t20,000\t30\t29.200\t7,200\t12,800\t287,200\t\n"
                       "平21/06/01\t0\t3,000\t31\t29.200\t7,122\t0\t287,200\t4,122\n"
                       "平21/07/01\t0\t10,000\t30\t29.200\t6,892\t0\t287,200\t-3,108\n"));
}

TEST_F(RivolaCalcTest, SortsTheHistoryBySameDayOrderBeforeTheWalk)
{
    // Out of date order in the file; on 1 April a repayment was typed before a borrowing.
    QJsonObject theCase = workedExampleCase();
    theCase[QStringLiteral("history")] = QJsonArray {historyRow("2009-05-01", 0, 20000, 29.2, 3),
        historyRow("2009-04-01", 0, 1000, 29.2, 1), historyRow("2009-04-01", 300000, 0, 29.2, 2)};
    struct Case {
        int checkbox;
        QStringList kariireColumn;
    } const cases[] = {
        {0, {QStringLiteral("300,000"), QStringLiteral("0"), QStringLiteral("0")}},
        {1, {QStringLiteral("0"), QStringLiteral("300,000"), QStringLiteral("0")}},
    };
    for (const Case& c : cases) {
        theCase[QStringLiteral("checkbox")] = c.checkbox;
        const CalcRun run = runCalc({writeCase(theCase), QStringLiteral("--table"), QStringLiteral("lender")});
        ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
        QStringList lines = run.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        ASSERT_EQ(lines.size(), 4);
        QStringList kariire;
        for (const QString& line : lines.mid(1))
            kariire << line.split(QLatin1Char('\t')).at(1);
        EXPECT_EQ(kariire, c.kariireColumn) << c.checkbox;
        EXPECT_TRUE(lines.last().startsWith(QStringLiteral("09/05/01\t"))) << lines.last().toStdString();
    }
}

TEST_F(RivolaCalcTest, WarningsGoToStandardErrorOnePerLine)
{
    QJsonObject theCase = workedExampleCase();
    theCase[QStringLiteral("keisan_kind")] = 1;
    theCase[QStringLiteral("history")] = QJsonArray {historyRow("2006-06-01", 100000, 0, 29.2, 1),
        historyRow("2008-06-01", 0, 1000, 29.2, 2), historyRow("2011-01-01", 0, 1000, 29.2, 3)};
    const CalcRun run = runCalc({writeCase(theCase), QStringLiteral("--table"), QStringLiteral("recalc")});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.err, QStringLiteral("３年間にまたがる計算はできません。\n３年間にまたがる計算はできません。\n"));
    EXPECT_EQ(run.out.count(QLatin1Char('\n')), 4);
}

TEST_F(RivolaCalcTest, EmptyHistoryPrintsTheHeaderOnly)
{
    QJsonObject theCase = workedExampleCase();
    theCase[QStringLiteral("history")] = QJsonArray();
    const CalcRun run = runCalc({writeCase(theCase), QStringLiteral("--table"), QStringLiteral("recalc")});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.out, recalcHeader);
}

TEST_F(RivolaCalcTest, CsvTableReadBackByPythonsCsvModuleHasTheSameCells)
{
    const QString path = writeCase(workedExampleCase());
    for (const char* table : {"recalc", "lender"}) {
        SCOPED_TRACE(table);
        const CalcRun tabbed = runCalc({path, QStringLiteral("--table"), QLatin1String(table)});
        const CalcRun csv = runCalc({path, QStringLiteral("--table"), QLatin1String(table), QStringLiteral("--csv")});
        ASSERT_EQ(tabbed.exitCode, 0) << tabbed.err.toStdString();
        ASSERT_EQ(csv.exitCode, 0) << csv.err.toStdString();
        EXPECT_TRUE(csv.out.contains(QStringLiteral("\"300,000\""))); // grouped amounts are quoted
        EXPECT_TRUE(csv.out.endsWith(QStringLiteral("\r\n")));

        QProcess python;
        python.start(QStringLiteral("python3"),
            {QStringLiteral("-c"),
                QStringLiteral(
                    "import csv, io, json, sys\n"
                    "rows = list(csv.reader(io.TextIOWrapper(sys.stdin.buffer, encoding='utf-8', newline='')))\n"
                    "sys.stdout.buffer.write(json.dumps(rows, ensure_ascii=False).encode('utf-8'))\n")});
        ASSERT_TRUE(python.waitForStarted()) << "python3 is needed for this test";
        python.write(csv.out.toUtf8());
        python.closeWriteChannel();
        ASSERT_TRUE(python.waitForFinished(60000));
        ASSERT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
        const QJsonArray read = QJsonDocument::fromJson(python.readAllStandardOutput()).array();

        QStringList lines = tabbed.out.split(QLatin1Char('\n'));
        ASSERT_EQ(lines.takeLast(), QString());
        ASSERT_EQ(read.size(), lines.size());
        for (qsizetype i = 0; i < lines.size(); ++i) {
            QStringList fromCsv;
            for (const QJsonValue& cell : read[i].toArray())
                fromCsv << cell.toString();
            EXPECT_EQ(fromCsv, lines[i].split(QLatin1Char('\t'))) << "line " << i;
        }
    }
}

// A history file in either encoding becomes a case file that the table command calculates.

} // namespace
} // namespace rivola
