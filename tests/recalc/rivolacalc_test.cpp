// rivola-calc run as a program: the tables it prints, its arguments and its refusals.
#include "platform/os/sjis.h"
#include "tests/support/testpaths.h"
#include "util/fileversion.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

namespace rivola {
namespace {

using CalcRun = test::ProgramOutput;

CalcRun runCalc(const QStringList& arguments)
{
    return test::RunProgram(QStringLiteral("rivola-calc"), arguments);
}

// Runs a shell script with the tool's path as $0 (for pipes, limits and redirections).
CalcRun runScript(const QString& script)
{
    QProcess process;
    process.start(
        QStringLiteral("sh"), {QStringLiteral("-c"), script, test::ProgramPath(QStringLiteral("rivola-calc"))});
    CalcRun run;
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit) {
        ADD_FAILURE() << "the script did not finish: " << script.toStdString();
        return run;
    }
    run.exitCode = process.exitCode();
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

// A refusal: exit status 2, nothing on standard output, one line on standard error holding text.
void expectRefusal(const CalcRun& run, const QString& text, const std::string& what)
{
    EXPECT_EQ(run.exitCode, 2) << what << ": " << run.err.toStdString();
    EXPECT_EQ(run.out, QString()) << what;
    EXPECT_TRUE(run.err.startsWith(QStringLiteral("rivola-calc: "))) << what << ": " << run.err.toStdString();
    EXPECT_TRUE(run.err.contains(text)) << what << ": " << run.err.toStdString();
    EXPECT_EQ(run.err.count(QLatin1Char('\n')), 1) << what << ": " << run.err.toStdString();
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
        {set("kabarai_houtei", 1), "kabarai_houtei: must be true or false"},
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
        // Rates as the rate field takes them, 0 to 99.999.
        {set("riritsu", 100), "riritsu: out of range 0 to 99.999 (100)"},
        {set("riritsu", 99.9991), "riritsu: out of range 0 to 99.999 (99.9991)"},
        {set("kabarai_riritsu", 150), "kabarai_riritsu: out of range 0 to 99.999 (150)"},
        {set("kabarai_riritsu", -0.001), "kabarai_riritsu: out of range 0 to 99.999 (-0.001)"},
        {setRow(2, "riritsu", 109.5), "history[2].riritsu: out of range 0 to 99.999 (109.5)"},
        // Dates exactly "YYYY-MM-DD": nothing after them, ASCII digits only.
        {setRow(1, "date", QStringLiteral("2009-05-01\n")), "history[1].date: must be a date \"YYYY-MM-DD\""},
        {setRow(1, "date", QStringLiteral("2009-05-01 ")), "history[1].date: must be a date \"YYYY-MM-DD\""},
        {set("start_day", QStringLiteral("2009-04-01T00:00")), "start_day: must be a date \"YYYY-MM-DD\""},
        {setRow(0, "date", QStringLiteral("２００９-04-01")), "history[0].date: must be a date \"YYYY-MM-DD\""},
        // Names and remarks are single lines of text.
        {set("gyosya_name", QStringLiteral("A\tB")), "gyosya_name: must not hold a control character (U+0009)"},
        {set("name", QStringLiteral("山田\n太郎")), "name: must not hold a control character (U+000A)"},
        {set("biko", QStringLiteral("a\rb")), "biko: must not hold a control character (U+000D)"},
        {set("biko", QString(QChar(0x7F))), "biko: must not hold a control character (U+007F)"},
        {set("name", QString(QChar(0))), "name: must not hold a control character (U+0000)"},
    };
    for (const Case& c : cases) {
        QJsonObject theCase = workedExampleCase();
        c.edit(theCase);
        const QString path = writeCase(theCase);
        const CalcRun run = runCalc({path, QStringLiteral("--table"), QStringLiteral("recalc")});
        expectRefusal(run, path + QStringLiteral(": ") + QString::fromUtf8(c.message), c.message);
    }
}

TEST_F(RivolaCalcTest, RefusesFilesThatAreNoCase)
{
    struct Case {
        QByteArray bytes;
        const char* message;
    } const cases[] = {
        {"{\"keisan_kind\": 0,", "invalid JSON at offset 18: unexpected end of the text"},
        {"[1, 2]", "the case must be a JSON object"},
        {"", "invalid JSON at offset 0: unexpected end of the text"},
        {"{\"name\": \"\xE5\xB1\"}", "invalid JSON at offset 10: invalid UTF-8"},
        {"{\"name\": \"\\ud800\"}", "invalid JSON at offset 10: invalid \\u escape (a lone surrogate)"},
        {"{\"name\": \"a\tb\"}", "invalid JSON at offset 11: control character in a string"},
        {"{\"start_kari\": 01}", "invalid JSON at offset 16: invalid number"},
        {"{} {}", "invalid JSON at offset 3: unexpected text after the case"},
        {"{\"x\": " + QByteArray(100000, '[') + QByteArray(100000, ']') + "}", "nested too deeply"},
    };
    for (const Case& c : cases)
        expectRefusal(runCalc({writeCase(c.bytes), QStringLiteral("--table"), QStringLiteral("lender")}),
            QLatin1String(c.message), c.message);

    // Keys the tool does not read are passed over, but not without end: each is remembered for the
    // check that none comes twice.
    const auto manyKeys = [](int count) {
        QByteArray keys;
        for (int i = 0; i < count; ++i)
            keys += "\"k" + QByteArray::number(i) + "\":0,";
        return keys;
    };
    QByteArray worked = QJsonDocument(workedExampleCase()).toJson(QJsonDocument::Compact);
    EXPECT_EQ(runCalc({writeCase(worked.replace("{\"checkbox\"", "{" + manyKeys(10000) + "\"checkbox\"")),
                          QStringLiteral("--table=recalc")})
                  .exitCode,
        0);
    expectRefusal(
        runCalc({writeCase(worked.replace("{\"k0\"", "{\"extra\":1,\"k0\"")), QStringLiteral("--table=recalc")}),
        QStringLiteral("the document: more than 10000 keys in one object"), "top level");
    expectRefusal(
        runCalc({writeCase("{\"memo\": {" + manyKeys(10001) + "\"z\":0}}"), QStringLiteral("--table=recalc")}),
        QStringLiteral("memo: more than 10000 keys in one object"), "nested");
    const CalcRun missing = runCalc({m_dir.filePath(QStringLiteral("none.json")), QStringLiteral("--table=recalc")});
    EXPECT_EQ(missing.exitCode, 2);
    EXPECT_EQ(missing.out, QString());
    EXPECT_TRUE(missing.err.contains(QStringLiteral("none.json: cannot read the file"))) << missing.err.toStdString();

    // A byte order mark before the JSON is accepted.
    const CalcRun withMark = runCalc({writeCase("\xEF\xBB\xBF" + QJsonDocument(workedExampleCase()).toJson()),
        QStringLiteral("--table"), QStringLiteral("recalc")});
    EXPECT_EQ(withMark.exitCode, 0) << withMark.err.toStdString();
}

TEST_F(RivolaCalcTest, RefusesAKeyGivenTwiceAnywhere)
{
    // A JSON object keeps only one of two equal keys; which one is not for the tool to guess.
    const QByteArray worked = QJsonDocument(workedExampleCase()).toJson(QJsonDocument::Compact);
    const auto replaced = [&](const char* from, const char* to) {
        QByteArray text = worked;
        const qsizetype at = text.indexOf(from);
        EXPECT_GE(at, 0) << from;
        return text.replace(at, qsizetype(std::strlen(from)), to);
    };
    struct Case {
        QByteArray bytes;
        const char* message;
    } const cases[] = {
        {replaced("\"riritsu\":29.2,\"seireki\"", "\"riritsu\":29.2,\"riritsu\":18,\"seireki\""),
            "riritsu: given twice"},
        {replaced("\"hensai\":20000,", "\"hensai\":20000,\"hensai\":0,"), "history[1].hensai: given twice"},
        {replaced("{\"checkbox\"", "{\"history\":[],\"checkbox\""), "history: given twice"},
        // Written differently, the same key.
        {replaced("\"seireki\":true", "\"seireki\":true,\"s\\u0065ireki\":false"), "seireki: given twice"},
        // Keys the tool does not read count as well, however deep.
        {replaced("{\"checkbox\"", "{\"memo\":1,\"memo\":2,\"checkbox\""), "memo: given twice"},
        {replaced("{\"checkbox\"", "{\"memo\":[{\"a\":{\"b\":1,\"b\":2}}],\"checkbox\""), "memo[0].a.b: given twice"},
        // A key holding a line break is named in the message without breaking its line.
        {replaced("{\"checkbox\"", "{\"a\\nb\":1,\"a\\nb\":2,\"checkbox\""), "a\\x0ab: given twice"},
    };
    for (const Case& c : cases) {
        const QString path = writeCase(c.bytes);
        expectRefusal(runCalc({path, QStringLiteral("--table=recalc")}),
            path + QStringLiteral(": ") + QLatin1String(c.message), c.message);
    }
    // The text the cases were made from is a case.
    EXPECT_EQ(runCalc({writeCase(worked), QStringLiteral("--table=recalc")}).exitCode, 0);
}

TEST_F(RivolaCalcTest, InputBeyondSixtyFourMegabytesIsRefusedWithBoundedMemory)
{
    // A case padded with spaces to exactly the limit, as a file and as a stream; one byte more is
    // too much either way. Streams without end, and /dev/zero, are refused too. Every run is held
    // to 400 MB of address space: reading all of such an input would not fit.
    constexpr qint64 limit = qint64(64) * 1024 * 1024;
    QByteArray full = QJsonDocument(workedExampleCase()).toJson();
    full += QByteArray(limit - full.size(), ' ');
    const QString atLimit = writeCase(full, QStringLiteral("at-limit.json"));
    const QString overLimit = writeCase(full + ' ', QStringLiteral("over-limit.json"));
    QFile sparse(m_dir.filePath(QStringLiteral("sparse.json")));
    ASSERT_TRUE(sparse.open(QIODevice::WriteOnly) && sparse.resize(limit + 1));
    sparse.close();
    const QString tooLarge = QStringLiteral("larger than 64 MB: not read as a case file");
    struct Case {
        const char* what;
        QString script;
        QString message; // empty: the case is read and calculated
    } const cases[] = {
        {"file at the limit", QStringLiteral("\"$0\" '%1' --table recalc").arg(atLimit), QString()},
        {"stream at the limit", QStringLiteral("cat '%1' | \"$0\" /dev/stdin --table recalc").arg(atLimit), QString()},
        {"file one byte over", QStringLiteral("\"$0\" '%1' --table recalc").arg(overLimit), tooLarge},
        {"sparse file one byte over", QStringLiteral("\"$0\" '%1' --table recalc").arg(sparse.fileName()), tooLarge},
        {"stream one byte over", QStringLiteral("cat '%1' | \"$0\" /dev/stdin --table recalc").arg(overLimit),
            tooLarge},
        {"stream without end", QStringLiteral("yes ' ' | \"$0\" /dev/stdin --table recalc"), tooLarge},
        {"string without end",
            QStringLiteral(
                "{ printf '{\"name\": \"'; yes aaaaaaaaaaaaaaa | tr -d '\\n'; } | \"$0\" /dev/stdin --table recalc"),
            tooLarge},
        {"endless zeros", QStringLiteral("\"$0\" /dev/zero --table recalc"),
            QStringLiteral("invalid JSON at offset 0: expected a value")},
    };
    for (const Case& c : cases) {
        const CalcRun run = runScript(QStringLiteral("ulimit -v 400000; ") + c.script);
        if (c.message.isEmpty()) {
            EXPECT_EQ(run.exitCode, 0) << c.what << ": " << run.err.toStdString();
            EXPECT_EQ(run.out.count(QLatin1Char('\n')), 5) << c.what;
        } else {
            expectRefusal(run, c.message, c.what);
        }
    }
}

TEST_F(RivolaCalcTest, AFailedOrShortWriteToStandardOutputIsExitOneWithAMessage)
{
    // A history long enough for a table of many kilobytes.
    QJsonObject theCase = workedExampleCase();
    QJsonArray rows;
    for (int i = 0; i < 400; ++i)
        rows.append(historyRow("2009-04-01", i % 2 ? 0 : 300000, i % 2 ? 1000 : 0, 29.2, i));
    theCase[QStringLiteral("history")] = rows;
    const QString path = writeCase(theCase);
    const QString partial = m_dir.filePath(QStringLiteral("partial.txt"));
    struct Case {
        const char* what;
        QString script;
        QString message;
    } const cases[] = {
        {"table to a full device", QStringLiteral("\"$0\" '%1' --table recalc >/dev/full").arg(path),
            QStringLiteral("rivola-calc: cannot write the table to standard output: No space left on device\n")},
        // The file size limit lets the first writes through in part, then fails them.
        {"table cut short", QStringLiteral("ulimit -f 8; \"$0\" '%1' --table lender >'%2'").arg(path, partial),
            QStringLiteral("rivola-calc: cannot write the table to standard output: File too large\n")},
        {"help to a full device", QStringLiteral("\"$0\" --help >/dev/full"),
            QStringLiteral("rivola-calc: cannot write to standard output: No space left on device\n")},
        {"version to a full device", QStringLiteral("\"$0\" --version >/dev/full"),
            QStringLiteral("rivola-calc: cannot write to standard output: No space left on device\n")},
    };
    for (const Case& c : cases) {
        const CalcRun run = runScript(c.script);
        EXPECT_EQ(run.exitCode, 1) << c.what;
        EXPECT_EQ(run.err, c.message) << c.what;
    }
    QFile written(partial);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.size(), 8 * 512);
}

TEST_F(RivolaCalcTest, ARowThatCannotBeCalculatedIsNamedByItsPlaceInTheFile)
{
    // Borrowings of 2,147,483,647 yen on one day: the balance leaves the calculation's range at the
    // 429,497th row in the order walked. The rows are numbered backwards in the file, so that row
    // is the fourth of the file.
    constexpr int count = 429500;
    QByteArray text = R"({"keisan_kind":0,"syoniti_umu":false,"start_day":null,"start_kari":0,"hiki_riritu":0,)"
                      R"("kabarai_riritsu":5,"seisan_kind":0,"checkbox":0,"riritsu":18,"seireki":true,"history":[)";
    text.reserve(count * 80);
    for (int i = 0; i < count; ++i) {
        text += i ? "," : "";
        text += R"({"date":"2009-04-01","kariire":2147483647,"hensai":0,"riritsu":18,"seqno":)";
        text += QByteArray::number(count - 1 - i) + '}';
    }
    text += "]}";
    const QString path = writeCase(text);
    for (const char* table : {"recalc", "lender"}) {
        expectRefusal(runCalc({path, QStringLiteral("--table"), QLatin1String(table)}),
            path + QStringLiteral(": history[3]: cannot be calculated: amount out of range in the calculation"), table);
    }
}

TEST_F(RivolaCalcTest, TheTableCommandRunsWithoutTheDatabaseProgram)
{
    // The database commands run in rivola-calc-db beside rivola-calc; the table needs nothing else.
    const QString alone = test::CopyProgram(
        QStringLiteral("rivola-calc"), m_dir.filePath(QStringLiteral("alone")), QStringLiteral("rivola-calc"));
    QFile::setPermissions(alone, QFile::permissions(alone) | QFile::ExeOwner);
    const QString path = writeCase(workedExampleCase());
    QProcess table;
    table.start(alone, {path, QStringLiteral("--table=recalc")});
    ASSERT_TRUE(table.waitForFinished(30000));
    EXPECT_EQ(table.exitCode(), 0);
    EXPECT_EQ(QString::fromUtf8(table.readAllStandardOutput()).count(QLatin1Char('\n')), 5);

    QProcess list;
    list.start(alone, {QStringLiteral("--db"), m_dir.path(), QStringLiteral("--list")});
    ASSERT_TRUE(list.waitForFinished(30000));
    EXPECT_EQ(list.exitCode(), 1);
    EXPECT_EQ(QString::fromUtf8(list.readAllStandardError()),
        QStringLiteral("rivola-calc: cannot start ") + QFileInfo(alone).absolutePath()
            + QStringLiteral("/rivola-calc-db: No such file or directory\n"));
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
        {{path, QStringLiteral("--table=recalc"), QStringLiteral("--seq"), QStringLiteral("3")},
            "--seq goes with --db FOLDER --save"},
        {{path, QStringLiteral("--table"), QStringLiteral("recalc"), QStringLiteral("--table"),
             QStringLiteral("lender")},
            "--table given twice"},
        {{path, QStringLiteral("--table=lender"), QStringLiteral("--table=lender")}, "--table given twice"},
        {{QStringLiteral("--db"), m_dir.path(), QStringLiteral("--db"), m_dir.path(), QStringLiteral("--list")},
            "--db given twice"},
        {{QStringLiteral("--db"), m_dir.path(), QStringLiteral("--list"), QStringLiteral("--list")},
            "--list given twice"},
        {{QStringLiteral("--db"), m_dir.path(), QStringLiteral("--save"), path, QStringLiteral("--seq"),
             QStringLiteral("1"), QStringLiteral("--seq"), QStringLiteral("2")},
            "--seq given twice"},
        {{QStringLiteral("--version"), QStringLiteral("--version")}, "--version given twice"},
    };
    for (const Case& c : cases)
        expectRefusal(runCalc(c.arguments), QLatin1String(c.message), c.message);

    const CalcRun help = runCalc({path, QStringLiteral("--help")});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_TRUE(help.out.startsWith(QStringLiteral("Usage: rivola-calc CASE.json --table recalc|lender [--csv]\n")));

    const CalcRun version = runCalc({QStringLiteral("--version")});
    EXPECT_EQ(version.exitCode, 0);
    const QString fileVersion = FileVersionText(test::ProgramPath(QStringLiteral("rivola-calc")));
    EXPECT_FALSE(fileVersion.isEmpty());
    EXPECT_EQ(version.out, QStringLiteral("rivola-calc ") + fileVersion + QLatin1Char('\n'));
}

// The days a holiday setting moves repayments off, as the schedule of estimated repayments sees
// them: Saturdays (kinds 0, not days off), Sundays (3), holidays (1), a substitute holiday (0
// without and 2 with the substitute check) and a day between two holidays (0, a day off).
TEST_F(RivolaCalcTest, HolidaysListsEveryDayThatIsNotAPlainWeekday)
{
    const QString header = QStringLiteral("date\tholiday_kind\tsubstitute_kind\tday_off\n");
    struct Case {
        const char* from;
        const char* to;
        const char* lines;
    } const cases[] = {
        {"2008-04-25", "2008-05-12",
            "2008-04-26\t0\t0\tno\n2008-04-27\t3\t3\tyes\n2008-04-29\t1\t1\tyes\n2008-05-03\t1\t1\tyes\n"
            "2008-05-04\t1\t1\tyes\n2008-05-05\t1\t1\tyes\n2008-05-06\t0\t2\tyes\n2008-05-10\t0\t0\tno\n"
            "2008-05-11\t3\t3\tyes\n"},
        {"2009-09-19", "2009-09-27",
            "2009-09-19\t0\t0\tno\n2009-09-20\t3\t3\tyes\n2009-09-21\t1\t1\tyes\n2009-09-22\t0\t0\tyes\n"
            "2009-09-23\t1\t1\tyes\n2009-09-26\t0\t0\tno\n2009-09-27\t3\t3\tyes\n"},
        {"2008-12-31", "2009-01-05",
            "2009-01-01\t1\t1\tyes\n2009-01-02\t1\t1\tyes\n2009-01-03\t1\t1\tyes\n"
            "2009-01-04\t3\t3\tyes\n"},
        {"2008-05-07", "2008-05-07", ""}, // one plain weekday
        {"2008-05-06", "2008-05-06", "2008-05-06\t0\t2\tyes\n"},
    };
    for (const Case& c : cases) {
        const CalcRun run = runCalc({QStringLiteral("--holidays"), QLatin1String(c.from), QLatin1String(c.to)});
        EXPECT_EQ(run.exitCode, 0) << c.from;
        EXPECT_EQ(run.out, header + QLatin1String(c.lines)) << c.from;
        EXPECT_EQ(run.err, QString()) << c.from;
    }

    // 200 years to the day is the longest range.
    const CalcRun longest
        = runCalc({QStringLiteral("--holidays"), QStringLiteral("1900-01-01"), QStringLiteral("2100-01-01")});
    EXPECT_EQ(longest.exitCode, 0);
    EXPECT_TRUE(longest.out.startsWith(header + QStringLiteral("1900-01-01\t1\t1\tyes\n1900-01-02\t1\t1\tyes\n")));
    EXPECT_TRUE(longest.out.endsWith(QStringLiteral("2099-12-27\t3\t3\tyes\n2100-01-01\t1\t1\tyes\n")));

    const QString path = writeCase(workedExampleCase());
    struct Refusal {
        QStringList arguments;
        const char* message;
    } const refusals[] = {
        {{QStringLiteral("--holidays"), QStringLiteral("2009-01-01"), QStringLiteral("2008-12-31")},
            "--holidays: TO 2008-12-31 is before FROM 2009-01-01"},
        {{QStringLiteral("--holidays"), QStringLiteral("2009-02-29"), QStringLiteral("2010-01-01")},
            "--holidays: FROM is an impossible date: \"2009-02-29\""},
        {{QStringLiteral("--holidays"), QStringLiteral("2009-01-01"), QStringLiteral("2009-13-01")},
            "--holidays: TO is an impossible date: \"2009-13-01\""},
        {{QStringLiteral("--holidays"), QStringLiteral("2009/01/01"), QStringLiteral("2010-01-01")},
            "--holidays: FROM must be a date \"YYYY-MM-DD\": \"2009/01/01\""},
        {{QStringLiteral("--holidays"), QStringLiteral("2009-01-01"), QStringLiteral("2010-1-1")},
            "--holidays: TO must be a date \"YYYY-MM-DD\": \"2010-1-1\""},
        {{QStringLiteral("--holidays"), QStringLiteral("1900-01-01"), QStringLiteral("2100-01-02")},
            "--holidays: FROM and TO are more than 200 years apart"},
        {{QStringLiteral("--holidays"), QStringLiteral("2009-01-01")}, "--holidays needs two dates: FROM TO"},
        {{QStringLiteral("--holidays"), QStringLiteral("2009-01-01"), QStringLiteral("2009-02-01"),
             QStringLiteral("--table=recalc"), path},
            "--holidays FROM TO goes alone"},
        {{QStringLiteral("--holidays"), QStringLiteral("2009-01-01"), QStringLiteral("2009-02-01"),
             QStringLiteral("--holidays"), QStringLiteral("2009-01-01"), QStringLiteral("2009-02-01")},
            "--holidays given twice"},
    };
    for (const Refusal& r : refusals)
        expectRefusal(runCalc(r.arguments), QLatin1String(r.message), r.message);
}

// The CSV of a table, read back by Python's csv module, gives the cells of the tab-separated table.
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
TEST_F(RivolaCalcTest, HistoryFromBuildsACaseFileFromAHistoryFile)
{
    const QString history = QStringLiteral("取引日,借入,返済,利率\r\n"
                                           "平成21年4月1日,\"300,000\",,29.2%\r\n"
                                           "H21.5.1,,\"20,000円\",\r\n"
                                           "2009/6/1,-,\"￥3,000\",25\r\n"
                                           "０９／０７／０１,,\"10,000\",\r\n");
    const struct {
        const char* name;
        QByteArray bytes;
    } files[] = {
        {"Shift-JIS", ToSjis(history)},
        {"UTF-8 with a byte order mark", QByteArray("\xEF\xBB\xBF") + history.toUtf8()},
    };
    for (const auto& file : files) {
        SCOPED_TRACE(file.name);
        const CalcRun run = runCalc({QStringLiteral("--history-from"), writeCase(file.bytes, QStringLiteral("h.csv"))});
        ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
        EXPECT_EQ(run.err, QString());
        const QJsonObject built = QJsonDocument::fromJson(run.out.toUtf8()).object();
        EXPECT_EQ(built[QStringLiteral("riritsu")].toDouble(), 29.2);
        const QJsonArray expected {historyRow("2009-04-01", 300000, 0, 29.2, 1),
            historyRow("2009-05-01", 0, 20000, 29.2, 2), historyRow("2009-06-01", 0, 3000, 25, 3),
            historyRow("2009-07-01", 0, 10000, 25, 4)};
        EXPECT_EQ(built[QStringLiteral("history")].toArray(), expected);
        const CalcRun table
            = runCalc({writeCase(run.out.toUtf8(), QStringLiteral("built.json")), QStringLiteral("--table=recalc")});
        EXPECT_EQ(table.exitCode, 0) << table.err.toStdString();
    }
    // --rate gives the case rate and the rate of the rows before the first rate a line gives.
    const CalcRun withRate = runCalc({QStringLiteral("--history-from"),
        writeCase(QByteArray("2009/4/1\t1000\t0\n2009/5/1\t0\t500\t20\n"), QStringLiteral("r.txt")),
        QStringLiteral("--rate"), QStringLiteral("18")});
    ASSERT_EQ(withRate.exitCode, 0) << withRate.err.toStdString();
    const QJsonObject built = QJsonDocument::fromJson(withRate.out.toUtf8()).object();
    EXPECT_EQ(built[QStringLiteral("riritsu")].toDouble(), 18);
    EXPECT_EQ(built[QStringLiteral("history")].toArray(),
        (QJsonArray {historyRow("2009-04-01", 1000, 0, 18, 1), historyRow("2009-05-01", 0, 500, 20, 2)}));
}

TEST_F(RivolaCalcTest, HistoryFromNamesEveryRefusedLineAndPrintsNothing)
{
    const QString path
        = writeCase(QStringLiteral("2009/4/1\t1000\t0\t18\n2009/2/30\t0\t100\n2009/5/1\t0\t1.5\n").toUtf8(),
            QStringLiteral("h.txt"));
    const CalcRun run = runCalc({QStringLiteral("--history-from"), path});
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(run.out, QString());
    EXPECT_EQ(run.err,
        QStringLiteral("rivola-calc: %1:2: 存在しない日付です（2009/2/30）\n"
                       "rivola-calc: %1:3: 返済に小数があります（1.5）\n")
            .arg(path));

    const struct {
        QStringList arguments;
        const char* message;
    } refusals[] = {
        {{QStringLiteral("--history-from"), writeCase("2009/4/1\t1000\t0\n", QStringLiteral("n.txt"))},
            "the first line gives no rate (give --rate R)"},
        {{QStringLiteral("--history-from"), path, QStringLiteral("--rate"), QStringLiteral("abc")},
            "--rate: not a rate from 0 to 99.999"},
        {{QStringLiteral("--history-from"), m_dir.filePath(QStringLiteral("none.txt"))}, "none.txt"},
        {{QStringLiteral("--history-from"), writeCase("\n\n", QStringLiteral("e.txt"))}, "no history line"},
        {{QStringLiteral("--rate"), QStringLiteral("18")}, "--rate goes with --history-from FILE"},
        {{QStringLiteral("--csv"), path}, "--csv goes with --table recalc|lender"},
        {{QStringLiteral("--history-from"), path, QStringLiteral("--csv")}, "--history-from FILE goes alone"},
    };
    for (const auto& r : refusals)
        expectRefusal(runCalc(r.arguments), QLatin1String(r.message), r.message);
}

} // namespace
} // namespace rivola
