// rivola-calc run as a program: the tables it prints, its arguments and its refusals.
#include "tests/support/testpaths.h"
#include "util/fileversion.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

namespace rivola {
namespace {

using CalcRun = test::ProgramOutput;

CalcRun runCalc(const QStringList& arguments)
{
    return test::RunProgram(QStringLiteral("rivola-calc"), arguments);
}

QJsonObject historyRow(const char* date, int kariire, int hensai, double riritsu, int seqno)
{
    return {{QStringLiteral("date"), QLatin1String(date)}, {QStringLiteral("kariire"), kariire},
        {QStringLiteral("hensai"), hensai}, {QStringLiteral("riritsu"), riritsu}, {QStringLiteral("seqno"), seqno}};
}

// The worked example of the recalculation: method 0, no borrowing-day interest, no start date,
// contract rate 29.2 %.
QJsonObject workedExampleCase()
{
    return {{QStringLiteral("keisan_kind"), 0}, {QStringLiteral("syoniti_umu"), false},
        {QStringLiteral("start_day"), QJsonValue::Null}, {QStringLiteral("start_kari"), 0},
        {QStringLiteral("hiki_riritu"), 0}, {QStringLiteral("kabarai_riritsu"), 5}, {QStringLiteral("seisan_kind"), 0},
        {QStringLiteral("checkbox"), 0}, {QStringLiteral("riritsu"), 29.2}, {QStringLiteral("seireki"), true},
        {QStringLiteral("gyosya_name"), QStringLiteral("債権者")}, {QStringLiteral("name"), QStringLiteral("債務者")},
        {QStringLiteral("history"),
            QJsonArray {historyRow("2009-04-01", 300000, 0, 29.2, 1), historyRow("2009-05-01", 0, 20000, 29.2, 2),
                historyRow("2009-06-01", 0, 3000, 29.2, 3), historyRow("2009-07-01", 0, 10000, 29.2, 4)}}};
}

class RivolaCalcTest : public ::testing::Test {
protected:
    QString writeCase(const QByteArray& bytes, const QString& name = QStringLiteral("case.json"))
    {
        const QString path = m_dir.filePath(name);
        test::WriteFile(path, bytes);
        return path;
    }
    QString writeCase(const QJsonObject& object) { return writeCase(QJsonDocument(object).toJson()); }

    QTemporaryDir m_dir;
};

const QString recalcHeader = QStringLiteral(
    "取引日\t借入額\t返済額\t日数\t利率\t利息\t元金返済額\t残元金\t未払利息\t過払利息\t未払過払利息\n");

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

TEST_F(RivolaCalcTest, RefusesBadCaseFilesNamingTheField)
{
    using Edit = std::function<void(QJsonObject&)>;
    const auto set = [](const char* key, QJsonValue value) -> Edit {
        return [key, value](QJsonObject& o) { o[QLatin1String(key)] = value; };
    };
    const auto remove = [](const char* key) -> Edit { return [key](QJsonObject& o) { o.remove(QLatin1String(key)); }; };
    const auto setRow = [](int index, const char* key, QJsonValue value) -> Edit {
        return [=](QJsonObject& o) {
            QJsonArray rows = o[QStringLiteral("history")].toArray();
            QJsonObject row = rows[index].toObject();
            if (value.isUndefined())
                row.remove(QLatin1String(key));
            else
                row[QLatin1String(key)] = value;
            rows[index] = row;
            o[QStringLiteral("history")] = rows;
        };
    };
    struct Case {
        Edit edit;
        const char* message;
    } const cases[] = {
        {remove("keisan_kind"), "keisan_kind: missing"},
        {set("keisan_kind", QStringLiteral("0")), "keisan_kind: must be an integer"},
        {set("keisan_kind", 6), "keisan_kind: must be 0 to 5 (6)"},
        {set("keisan_kind", -1), "keisan_kind: must be 0 to 5 (-1)"},
        {set("keisan_kind", 1.5), "keisan_kind: must be an integer"},
        {set("syoniti_umu", 1), "syoniti_umu: must be true or false"},
        {remove("start_day"), "start_day: missing"},
        {set("start_day", QStringLiteral("2008-02-30")), "start_day: impossible date \"2008-02-30\""},
        {set("start_day", QStringLiteral("2008/02/01")), "start_day: must be a date \"YYYY-MM-DD\""},
        {set("start_day", QStringLiteral("1899-12-31")), "start_day: out of range"},
        {set("start_kari", 2147483648.0), "start_kari: outside the 32-bit range (2147483648)"},
        {set("hiki_riritu", -1), "hiki_riritu: must not be negative"},
        {set("kabarai_riritsu", true), "kabarai_riritsu: must be a number"},
        {set("riritsu", 1e300), "riritsu: out of range"},
        {set("seisan_kind", 2), "seisan_kind: must be 0 or 1 (2)"},
        {remove("checkbox"), "checkbox: missing"},
        {set("seireki", QStringLiteral("yes")), "seireki: must be true or false"},
        {set("name", 5), "name: must be a string"},
        {set("history", QJsonObject()), "history: must be an array"},
        {[](QJsonObject& o) { o[QStringLiteral("history")] = QJsonArray {7}; }, "history[0]: must be an object"},
        {setRow(1, "date", QStringLiteral("2009-13-01")), "history[1].date: impossible date \"2009-13-01\""},
        {setRow(0, "kariire", 3000000000.0), "history[0].kariire: outside the 32-bit range (3000000000)"},
        {setRow(0, "kariire", -2147483649.0), "history[0].kariire: outside the 32-bit range (-2147483649)"},
        {setRow(2, "hensai", -1), "history[2].hensai: must not be negative (-1)"},
        {setRow(2, "hensai", 1.5), "history[2].hensai: must be an integer"},
        {setRow(3, "riritsu", QStringLiteral("18")), "history[3].riritsu: must be a number"},
        {setRow(3, "seqno", QJsonValue::Undefined), "history[3].seqno: missing"},
        {[](QJsonObject& o) { o[QStringLiteral("start_day")] = QStringLiteral("2009-05-01"); },
            "history[0].date: before start_day"},
    };
    for (const Case& c : cases) {
        QJsonObject theCase = workedExampleCase();
        c.edit(theCase);
        const QString path = writeCase(theCase);
        const CalcRun run = runCalc({path, QStringLiteral("--table"), QStringLiteral("recalc")});
        EXPECT_EQ(run.exitCode, 2) << c.message;
        EXPECT_EQ(run.out, QString()) << c.message;
        EXPECT_TRUE(run.err.startsWith(QStringLiteral("rivola-calc: ") + path + QStringLiteral(": ")))
            << run.err.toStdString();
        EXPECT_TRUE(run.err.contains(QString::fromUtf8(c.message))) << run.err.toStdString();
        EXPECT_EQ(run.err.count(QLatin1Char('\n')), 1) << run.err.toStdString();
    }
}

TEST_F(RivolaCalcTest, RefusesFilesThatAreNoCase)
{
    struct Case {
        QByteArray bytes;
        const char* message;
    } const cases[] = {
        {"{\"keisan_kind\": 0,", "invalid JSON"},
        {"[1, 2]", "the case must be a JSON object"},
        {"", "invalid JSON"},
    };
    for (const Case& c : cases) {
        const CalcRun run = runCalc({writeCase(c.bytes), QStringLiteral("--table"), QStringLiteral("lender")});
        EXPECT_EQ(run.exitCode, 2) << c.message;
        EXPECT_EQ(run.out, QString());
        EXPECT_TRUE(run.err.contains(QLatin1String(c.message))) << run.err.toStdString();
    }
    const CalcRun missing = runCalc({m_dir.filePath(QStringLiteral("none.json")), QStringLiteral("--table=recalc")});
    EXPECT_EQ(missing.exitCode, 2);
    EXPECT_EQ(missing.out, QString());
    EXPECT_TRUE(missing.err.contains(QStringLiteral("none.json: cannot read the file"))) << missing.err.toStdString();

    // A byte order mark before the JSON is accepted.
    const CalcRun withMark = runCalc({writeCase("\xEF\xBB\xBF" + QJsonDocument(workedExampleCase()).toJson()),
        QStringLiteral("--table"), QStringLiteral("recalc")});
    EXPECT_EQ(withMark.exitCode, 0) << withMark.err.toStdString();
}

TEST_F(RivolaCalcTest, ArgumentsHelpAndVersion)
{
    const QString path = writeCase(workedExampleCase());
    struct Case {
        QStringList arguments;
        const char* message;
    } const cases[] = {
        {{}, "no command given"},
        {{path}, "no command given"},
        {{QStringLiteral("--table"), QStringLiteral("recalc")}, "no case file given"},
        {{path, QStringLiteral("--table")}, "--table needs a value"},
        {{path, QStringLiteral("--table"), QStringLiteral("statement")}, "unknown table \"statement\""},
        {{path, QStringLiteral("--table=recalc"), QStringLiteral("--dbx")}, "unknown option \"--dbx\""},
        {{path, path, QStringLiteral("--table=recalc")}, "more than one case file given"},
    };
    for (const Case& c : cases) {
        const CalcRun run = runCalc(c.arguments);
        EXPECT_EQ(run.exitCode, 2) << c.message;
        EXPECT_EQ(run.out, QString()) << c.message;
        EXPECT_TRUE(run.err.contains(QLatin1String(c.message))) << run.err.toStdString();
    }

    const CalcRun help = runCalc({path, QStringLiteral("--help")});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_TRUE(help.out.startsWith(QStringLiteral("Usage: rivola-calc CASE.json --table recalc|lender\n")));

    const CalcRun version = runCalc({QStringLiteral("--version")});
    EXPECT_EQ(version.exitCode, 0);
    const QString fileVersion = FileVersionText(test::ProgramPath(QStringLiteral("rivola-calc")));
    EXPECT_FALSE(fileVersion.isEmpty());
    EXPECT_EQ(version.out, QStringLiteral("rivola-calc ") + fileVersion + QLatin1Char('\n'));
}

} // namespace
} // namespace rivola
