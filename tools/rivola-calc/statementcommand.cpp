/*
 * Writes the calculation statement of a case file as a PDF. The output path is checked first, and
 * then the case file is read. The history rows are sorted into the case's same-day order and
 * recalculated into a ResultTable, with warnings collected along the way. The case's names,
 * remarks, start date and opening balance go with that table into StatementValues for
 * WriteStatementPdf. Each refusal prints one message and returns 2; a failed PDF write returns 1.
 */
#include "tools/rivola-calc/statementcommand.h"

#include "input/dateinput.h"
#include "input/usewesterndates.h"
#include "recalc/calculatehistory.h"
#include "recalc/rirekilist.h"
#include "statement/statementpdf.h"
#include "tools/rivola-calc/casefile.h"
#include "tools/rivola-calc/output.h"

#include <QDir>
#include <QFile>

#include <exception>
#include <optional>

#include <sys/stat.h>

namespace rivola {

std::optional<std::string> UnwritableKind(const QString& outputPath)
{
    // lstat rather than stat, so a symbolic link is reported as a link and not as the file it
    // points to.
    struct stat status { };
    if (::lstat(QFile::encodeName(outputPath).constData(), &status) != 0)
        return std::nullopt; // a new name, or one the write itself reports
    // An existing regular file is the only existing kind that passes; it is replaced by the PDF.
    if (S_ISREG(status.st_mode))
        return std::nullopt;
    if (S_ISLNK(status.st_mode))
        return "a symbolic link";
    if (S_ISDIR(status.st_mode))
        return "a folder";
    if (S_ISFIFO(status.st_mode))
        return "a FIFO";
    if (S_ISCHR(status.st_mode))
        return "a character device";
    if (S_ISBLK(status.st_mode))
        return "a block device";
    if (S_ISSOCK(status.st_mode))
        return "a socket";
    // Reached when st_mode matches none of the kinds tested above.
    return "another kind of file";
}

int RunStatementCommand(const std::string& casePath, const QString& outputPath, bool westernDates)
{
    // This is checked before the case file is read, so a bad output path is the only message even
    // when the case is also unusable.
    if (const auto kind = UnwritableKind(outputPath)) {
        PrintError(QDir::toNativeSeparators(outputPath).toStdString() + ": not a regular file (" + *kind
            + "); the statement is written only to a regular file or a new name");
        return 2;
    }
    CaseFileResult read = ReadCaseFile(casePath);
    if (!read.caseFile) {
        PrintError(casePath + ": " + read.error);
        return 2;
    }
    CaseFile& file = *read.caseFile;
    // An empty history is refused here rather than written as a statement with no rows.
    if (file.history.empty()) {
        PrintError(casePath + ": " + NoStatementRowsText().toStdString());
        return 2;
    }
    RirekiList list;
    for (const T_RIREKI_REC& row : file.history)
        list.add(row);
    // CalculateHistory walks the list in its order, so the rows must be sorted before the
    // calculation.
    list.sortRows(SameDayOrderFor(file.attributes.CHECKBOX));

    ResultTable table(ResultKind::Recalc);
    std::string warnings;
    try {
        // Warnings are held, one per line, and printed only once the calculation has succeeded; a
        // failure then leaves its error as the only message.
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
    values.remarks = QString::fromStdString(file.attributes.BIKO);
    // Only a KABARAI_HOUTEI of exactly 1 selects that note; every other value gives the other one.
    values.rateNote = StatementRateNote(file.attributes.KABARAI_HOUTEI == 1);
    // A START_DAY of 0 means there is no start date, and the date text is left empty.
    values.hasStart = file.attributes.START_DAY != 0;
    values.startDateText = values.hasStart ? DateFieldText(file.attributes.START_DAY) : QString();
    values.openingBalance = file.attributes.START_KARI;
    // This points at the local table, which lives until WriteStatementPdf has returned.
    values.table = &table;
    values.rowCount = static_cast<int>(list.size());

    const QString problem = WriteStatementPdf(values, outputPath);
    // An empty problem text means the PDF was written.
    if (!problem.isEmpty()) {
        PrintError("cannot write " + QDir::toNativeSeparators(outputPath).toStdString() + ": " + problem.toStdString());
        return 1;
    }
    return 0;
}

} // namespace rivola
