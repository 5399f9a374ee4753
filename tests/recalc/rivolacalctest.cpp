#include "tests/recalc/rivolacalctest.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>

#include <gtest/gtest.h>

namespace rivola::test::calc {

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

} // namespace rivola::test::calc
