#include "tools/rivola-calc/statementcommand.h"

#include "input/dateinput.h"
#include "input/usewesterndates.h"
#include "recalc/calculatehistory.h"
#include "recalc/rirekilist.h"
#include "statement/statementpdf.h"
#include "tools/rivola-calc/casefile.h"
#include "tools/rivola-calc/output.h"

#include <QDir>

#include <exception>

namespace rivola {

int RunStatementCommand(const std::string& casePath, const QString& outputPath, bool westernDates)
{
    CaseFileResult read = ReadCaseFile(casePath);
    if (!read.caseFile) {
        PrintError(casePath + ": " + read.error);
        return 2;
    }
    CaseFile& file = *read.caseFile;
    RirekiList list;
    for (const T_RIREKI_REC& row : file.history)
        list.add(row);
    list.sortRows(SameDayOrderFor(file.attributes.CHECKBOX));

    ResultTable table(ResultKind::Recalc);
    std::string warnings;
    try {
        CalculateHistory(table, list, file.attributes, westernDates, [&](const std::string& warning) {
            warnings += warning;
            warnings += '\n';
        });
    } catch (const std::exception& error) {
        PrintError(casePath + ": cannot be calculated: " + error.what());
        return 2;
    }
    if (!warnings.empty())
        WriteAll(2, warnings);

    SetUseWesternDates(westernDates);
    StatementValues values;
    values.creditor = QString::fromStdString(file.attributes.GYOSYA_NAME);
    values.debtor = QString::fromStdString(file.attributes.NAME);
    values.remarks
        = StatementRemarks(QString::fromStdString(file.attributes.BIKO), file.attributes.KABARAI_HOUTEI == 1);
    values.hasStart = file.attributes.START_DAY != 0;
    values.startDateText = values.hasStart ? DateFieldText(file.attributes.START_DAY) : QString();
    values.openingBalance = file.attributes.START_KARI;
    values.table = &table;
    values.rowCount = static_cast<int>(list.size());

    const QString problem = WriteStatementPdf(values, outputPath);
    if (!problem.isEmpty()) {
        PrintError("cannot write " + QDir::toNativeSeparators(outputPath).toStdString() + ": " + problem.toStdString());
        return 1;
    }
    return 0;
}

} // namespace rivola
