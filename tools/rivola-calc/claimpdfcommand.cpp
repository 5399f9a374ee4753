/*
 * Writes a case's claim summary as a PDF while running the claim command. The output path's kind
 * is checked first, so nothing is calculated for a path that cannot take a file. The PDF is
 * written inside RunClaimCommand's writer, after the claim is calculated and before its JSON is
 * printed; a failed write prints one line and returns 2, which stops the JSON.
 */
#include "tools/rivola-calc/claimpdfcommand.h"

#include "recalc/displayformat.h"
#include "statement/claimsheet.h"
#include "statement/claimsummary.h"
#include "tools/rivola-calc/casefile.h"
#include "tools/rivola-calc/claimcommand.h"
#include "tools/rivola-calc/output.h"
#include "tools/rivola-calc/statementcommand.h"

#include <QDir>

namespace rivola {

int RunClaimPdfCommand(const std::string& casePath, const std::string& claimDayText, const QString& pdfPath)
{
    const std::string shownPath = QDir::toNativeSeparators(pdfPath).toStdString();
    if (UnwritableKind(pdfPath)) {
        PrintError("--pdf: " + shownPath + std::string(U8(u8" は通常のファイルではないため書き込めません")));
        return 2;
    }
    return RunClaimCommand(casePath, claimDayText, [&](const CaseFile& file, const CaseClaim& claim) {
        const QString problem
            = WriteClaimSummaryPdf(MakeClaimSheet(file.attributes, claim, file.useWesternDates), pdfPath);
        if (problem.isEmpty())
            return 0;
        PrintError("--pdf: " + shownPath + std::string(U8(u8" に書き込めません: ")) + problem.toStdString());
        return 2;
    });
}

} // namespace rivola
