#pragma once

#include "tests/support/testpaths.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <string>

// What the tests of rivola-calc share: runs of the built program and the cases it is given.
namespace rivola::test::calc {

using CalcRun = test::ProgramOutput;

CalcRun runCalc(const QStringList& arguments);
// Runs a shell script with the tool's path as $0 (for pipes, limits and redirections).
CalcRun runScript(const QString& script);
// A refusal: exit status 2, nothing on standard output, one line on standard error holding text.
void expectRefusal(const CalcRun& run, const QString& text, const std::string& what);
QJsonObject historyRow(const char* date, int kariire, int hensai, double riritsu, int seqno);
// The worked example of the recalculation: method 0, no borrowing-day interest, no start date,
// contract rate 29.2 %.
QJsonObject workedExampleCase();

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

} // namespace rivola::test::calc
