// rivola-calc run as a program: its arguments and its commands besides the recalculation table.
#include "tests/recalc/rivolacalctest.h"

#include "platform/os/sjis.h"
#include "tests/support/testpaths.h"
#include "util/fileversion.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <gtest/gtest.h>

namespace rivola {
namespace {

using namespace test::calc;

// Copies rivola-calc alone into a folder of its own, so the recalc table must still come out while
// --list, a database command, fails for want of the companion program.
TEST_F(RivolaCalcTest, TheTableCommandRunsWithoutTheDatabaseProgram)
{
    // The database commands run in rivola-calc-db beside rivola-calc; the table needs nothing else.
    const QString alone = test::CopyProgram(
        QStringLiteral("rivola-calc"), m_dir.filePath(QStringLiteral("alone")), QStringLiteral("rivola-calc"));
    // Adds owner execute permission to the copy before it is started, whatever permissions the
    // copy came with.
    QFile::setPermissions(alone, QFile::permissions(alone) | QFile::ExeOwner);
    const QString path = writeCase(workedExampleCase());
    QProcess table;
    table.start(alone, {path, QStringLiteral("--table=recalc")});
    ASSERT_TRUE(table.waitForFinished(30000));
    EXPECT_EQ(table.exitCode(), 0);
    // The worked example's recalc table comes to five line breaks on standard output.
    EXPECT_EQ(QString::fromUtf8(table.readAllStandardOutput()).count(QLatin1Char('\n')), 5);

    QProcess list;
    list.start(alone, {QStringLiteral("--db"), m_dir.path(), QStringLiteral("--list")});
    ASSERT_TRUE(list.waitForFinished(30000));
    // Exit code 1 and a message naming rivola-calc-db in the copy's own folder: the program looks
    // for the database program beside itself.
    EXPECT_EQ(list.exitCode(), 1);
    EXPECT_EQ(QString::fromUtf8(list.readAllStandardError()),
        QStringLiteral("rivola-calc: cannot start ") + QFileInfo(alone).absolutePath()
            + QStringLiteral("/rivola-calc-db: No such file or directory\n"));
}

// Every malformed command line must be refused with its own message; --help and --version then
// show that a valid request exits 0.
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
    // Each case runs rivola-calc with its arguments and must be refused with the message paired
    // with them.
    for (const Case& c : cases)
        expectRefusal(runCalc(c.arguments), QLatin1String(c.message), c.message);

    // Given with a case file, --help still writes the usage to standard output and exits 0.
    const CalcRun help = runCalc({path, QStringLiteral("--help")});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_TRUE(help.out.startsWith(QStringLiteral("Usage: rivola-calc CASE.json --table recalc|lender [--csv]\n")));

    const CalcRun version = runCalc({QStringLiteral("--version")});
    EXPECT_EQ(version.exitCode, 0);
    const QString fileVersion = FileVersionText(test::ProgramPath(QStringLiteral("rivola-calc")));
    // Without this check an empty file version would still pass the comparison below as
    // "rivola-calc " and a line break.
    EXPECT_FALSE(fileVersion.isEmpty());
    // The printed version is the file version read from the built program, followed by one line
    // break.
    EXPECT_EQ(version.out, QStringLiteral("rivola-calc ") + fileVersion + QLatin1Char('\n'));
}

// The days a holiday setting moves repayments off, as the schedule of estimated repayments sees
// them: Saturdays (kinds 0, not days off), Sundays (3), holidays (1), a substitute holiday (0
// without and 2 with the substitute check) and a day between two holidays (0, a day off).
TEST_F(RivolaCalcTest, HolidaysListsEveryDayThatIsNotAPlainWeekday)
{
    // Tab-separated, one line per listed day; a range of plain weekdays gives this header alone,
    // as the 2008-05-07 case shows.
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
    // Each range must succeed with the header and exactly its listed days and write nothing to
    // standard error; failures name the range by its start date.
    for (const Case& c : cases) {
        const CalcRun run = runCalc({QStringLiteral("--holidays"), QLatin1String(c.from), QLatin1String(c.to)});
        EXPECT_EQ(run.exitCode, 0) << c.from;
        EXPECT_EQ(run.out, header + QLatin1String(c.lines)) << c.from;
        EXPECT_EQ(run.err, QString()) << c.from;
    }

    // 200 years to the day is the longest range.
    const CalcRun longest
        = runCalc({QStringLiteral("--holidays"), QStringLiteral("1900-01-01"), QStringLiteral("2100-01-01")});
    // Both ends are inclusive: 1900-01-01 is the first line after the header, and 2100-01-01, TO
    // itself, is the last.
    EXPECT_EQ(longest.exitCode, 0);
    EXPECT_TRUE(longest.out.startsWith(header + QStringLiteral("1900-01-01\t1\t1\tyes\n1900-01-02\t1\t1\tyes\n")));
    EXPECT_TRUE(longest.out.endsWith(QStringLiteral("2099-12-27\t3\t3\tyes\n2100-01-01\t1\t1\tyes\n")));

    // A valid case file, used only to show that --holidays refuses being combined with a table.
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
    // Each refusal is checked against its own message, as for the argument cases.
    for (const Refusal& r : refusals)
        expectRefusal(runCalc(r.arguments), QLatin1String(r.message), r.message);
}

// The CSV of a table, read back by Python's csv module, gives the cells of the tab-separated table.

TEST_F(RivolaCalcTest, HistoryFromBuildsACaseFileFromAHistoryFile)
{
    // One history in the forms a pasted history may take: a header line, an era date, quoted
    // amounts with thousands separators, a yen sign, a dash for no borrowing, a percent sign and
    // full-width digits.
    const QString history = QStringLiteral("取引日,借入,返済,利率\r\n"
                                           "平成21年4月1日,\"300,000\",,29.2%\r\n"
                                           "H21.5.1,,\"20,000円\",\r\n"
                                           "2009/6/1,-,\"￥3,000\",25\r\n"
                                           "０９／０７／０１,,\"10,000\",\r\n");
    // The same text in Shift-JIS and in UTF-8 with a byte order mark must build the same case.
    const struct {
        const char* name;
        QByteArray bytes;
    } files[] = {
        {"Shift-JIS", ToSjis(history)},
        {"UTF-8 with a byte order mark", QByteArray("\xEF\xBB\xBF") + history.toUtf8()},
    };
    for (const auto& file : files) {
        // Failures inside the loop are labelled with the encoding being read.
        SCOPED_TRACE(file.name);
        const CalcRun run = runCalc({QStringLiteral("--history-from"), writeCase(file.bytes, QStringLiteral("h.csv"))});
        ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
        EXPECT_EQ(run.err, QString());
        const QJsonObject built = QJsonDocument::fromJson(run.out.toUtf8()).object();
        // The case rate is the rate of the first line, 29.2.
        EXPECT_EQ(built[QStringLiteral("riritsu")].toDouble(), 29.2);
        // Row 2 gives no rate and keeps 29.2 from row 1, row 3 brings 25 and row 4 keeps it; seqno
        // counts the lines from 1.
        const QJsonArray expected {historyRow("2009-04-01", 300000, 0, 29.2, 1),
            historyRow("2009-05-01", 0, 20000, 29.2, 2), historyRow("2009-06-01", 0, 3000, 25, 3),
            historyRow("2009-07-01", 0, 10000, 25, 4)};
        EXPECT_EQ(built[QStringLiteral("history")].toArray(), expected);
        const CalcRun table
            = runCalc({writeCase(run.out.toUtf8(), QStringLiteral("built.json")), QStringLiteral("--table=recalc")});
        // The printed case, written back as a file, must be one the recalc table accepts.
        EXPECT_EQ(table.exitCode, 0) << table.err.toStdString();
    }
    // --rate gives the case rate and the rate of the rows before the first rate a line gives.
    const CalcRun withRate = runCalc({QStringLiteral("--history-from"),
        writeCase(QByteArray("2009/4/1\t1000\t0\n2009/5/1\t0\t500\t20\n"), QStringLiteral("r.txt")),
        QStringLiteral("--rate"), QStringLiteral("18")});
    // The first line gives no rate, so --rate 18 fills both it and the case rate, while the second
    // line keeps its own 20.
    ASSERT_EQ(withRate.exitCode, 0) << withRate.err.toStdString();
    const QJsonObject built = QJsonDocument::fromJson(withRate.out.toUtf8()).object();
    EXPECT_EQ(built[QStringLiteral("riritsu")].toDouble(), 18);
    EXPECT_EQ(built[QStringLiteral("history")].toArray(),
        (QJsonArray {historyRow("2009-04-01", 1000, 0, 18, 1), historyRow("2009-05-01", 0, 500, 20, 2)}));
}

// Every refused line is reported on its own, and no partial case reaches standard output.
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

    // Further refusals: a first line without a rate, a malformed or zero --rate, a missing or
    // empty file, and options that do not go with --history-from.
    const struct {
        QStringList arguments;
        const char* message;
    } refusals[] = {
        {{QStringLiteral("--history-from"), writeCase("2009/4/1\t1000\t0\n", QStringLiteral("n.txt"))},
            "the first line gives no rate (give --rate R)"},
        {{QStringLiteral("--history-from"), path, QStringLiteral("--rate"), QStringLiteral("abc")},
            "--rate: not a rate from 0 to 99.999"},
        {{QStringLiteral("--history-from"), path, QStringLiteral("--rate"), QStringLiteral("0.000")},
            "--rate: a rate of 0 is no lender's rate \"0.000\""},
        {{QStringLiteral("--history-from"), m_dir.filePath(QStringLiteral("none.txt"))}, "none.txt"},
        {{QStringLiteral("--history-from"), writeCase("\n\n", QStringLiteral("e.txt"))}, "no history line"},
        {{QStringLiteral("--rate"), QStringLiteral("18")}, "--rate goes with --history-from FILE"},
        {{QStringLiteral("--csv"), path}, "--csv goes with --table recalc|lender"},
        {{QStringLiteral("--history-from"), path, QStringLiteral("--csv")}, "--history-from FILE goes alone"},
    };
    // Each must be refused with its message.
    for (const auto& r : refusals)
        expectRefusal(runCalc(r.arguments), QLatin1String(r.message), r.message);
}

// The file is read as the wizard reads a pasted history: a CSV line split at an unquoted thousands
// separator and a rate of 0 are refused by line, and nothing is printed.
TEST_F(RivolaCalcTest, HistoryFromRefusesLinesThatReadTwoWaysAndRatesOfZero)
{
    const QString path = writeCase(QStringLiteral("取引日,借入,返済,利率\r\n"
                                                  "2006/01/10,\"100,000\",,29.2\r\n"
                                                  "2006/03/10,,12,000\r\n"
                                                  "2006/04/10,,\"12,000\",0\r\n"
                                                  "2006/05/10,,12000,\r\n")
                                       .toUtf8(),
        QStringLiteral("lender.csv"));
    const CalcRun run = runCalc({QStringLiteral("--history-from"), path});
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(run.out, QString());
    // Each bad line is reported by its number in the file, in file order.
    EXPECT_EQ(run.err,
        QStringLiteral("rivola-calc: %1:3: 金額の桁区切りか項目の区切りか分かりません（12,000）\n"
                       "rivola-calc: %1:4: 利率が0%です（0）\n")
            .arg(path));
}

// A history file gives no more rows than a case holds: the case printed is one the tool reads
// and stores; one line more is refused whole.
TEST_F(RivolaCalcTest, HistoryFromKeepsToTheRowsACaseHolds)
{
    // Builds a history of the given number of lines: one borrowing of 1,000,000 at 18, then
    // repayments of 1 without a rate; each size gets its own file name.
    const auto historyFile = [&](int lines) {
        QByteArray bytes("2009/4/1\t1000000\t0\t18\n");
        for (int i = 1; i < lines; ++i)
            bytes += "2009/5/1\t0\t1\n";
        return writeCase(bytes, QStringLiteral("rows%1.txt").arg(lines));
    };
    // 32768 lines, exactly the largest history a case holds, must be converted whole.
    const CalcRun largest = runCalc({QStringLiteral("--history-from"), historyFile(32768)});
    ASSERT_EQ(largest.exitCode, 0) << largest.err.toStdString();
    EXPECT_EQ(largest.err, QString());
    const QJsonArray rows = QJsonDocument::fromJson(largest.out.toUtf8()).object()[QStringLiteral("history")].toArray();
    ASSERT_EQ(rows.size(), 32768);
    // The last repayment keeps the rate of 18 from the first line and is numbered 32768.
    EXPECT_EQ(rows.last().toObject(), historyRow("2009-05-01", 0, 1, 18, 32768));
    // The largest converted case must also calculate as the lender table.
    const CalcRun table
        = runCalc({writeCase(largest.out.toUtf8(), QStringLiteral("largest.json")), QStringLiteral("--table=lender")});
    EXPECT_EQ(table.exitCode, 0) << table.err.toStdString();

    const QString tooLong = historyFile(32769);
    // One line over must be refused, naming the file and both counts.
    expectRefusal(runCalc({QStringLiteral("--history-from"), tooLong}),
        tooLong + QStringLiteral(": 32769 history lines, more than the 32768 a case holds"), "32,769 lines");
}

} // namespace
} // namespace rivola
