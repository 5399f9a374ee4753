#pragma once

#include "statement/statementvalues.h"
#include "util/printui.h"

#include <QDate>
#include <QString>

#include <functional>

class QWidget;

// The calculation statement from the recalculation page: "印刷プレビュー（&V）" runs
// PrintStatement(StatementMode::Preview, ...) and "印刷（&P）" PrintStatement(StatementMode::Direct, ...).
//
// The caller passes the page's values as they stand:
//   StatementValues values;
//   values.creditor = <creditor name field text>;  values.debtor = <debtor name field text>;
//   values.remarks = <remarks field text>;
//   values.hasStart = START_DAY != 0;  values.startDateText = <start date field text as shown>;
//   values.openingBalance = START_KARI;
//   values.table = &<the recalculation ResultTable filled by CalculateHistory>;
//   values.rowCount = <rows of HistoryList>;
//   PrintStatement(StatementMode::Preview, values, this);
// The table must stay alive and unchanged until the call returns.
namespace rivola {

enum class StatementMode { Preview, Direct };

// The ways out to the user and to the printer system, replaced in tests: those of any print
// through the preview, and the statement's own.
class StatementPrintUi : public PrintUi {
public:
    // Whether the printer settings can be had (a printer is installed).
    virtual bool printerAvailable();
    // The PDF file to save to, suggested as a name; empty when cancelled.
    virtual QString askPdfFileName(QWidget* parent, const QString& suggested);
};

// A history without rows is not printed: NoStatementRowsText() is shown instead.
// Preview: shows the pages in the print preview; its print command asks for the print dialog
// and prints (a cancelled dialog returns to the preview). Direct: "プリンタがありません" when no
// printer can be had; otherwise A4 portrait, the print dialog, and the print.
void PrintStatement(StatementMode mode, const StatementValues& values, QWidget* parent, StatementPrintUi* ui = nullptr);

// The suggested PDF file name: the debtor's name (characters a file name cannot hold replaced by
// "_") and the date as yyyymmdd, e.g. "山田太郎_20261216.pdf".
QString SuggestedPdfName(const QString& debtor, const QDate& date);

// Asks for a PDF file (suggesting `suggested`, adding ".pdf" when the name has none) and writes it
// with `write`, which returns what went wrong or an empty text; a failure is shown through Ask.
void SavePdfAs(QWidget* parent, StatementPrintUi& ui, const QString& suggested,
    const std::function<QString(const QString& path)>& write);

// Saves the statement as PDF after asking for the file; a failure is shown through Ask.
void SaveStatementPdf(const StatementValues& values, QWidget* parent, StatementPrintUi& ui);

} // namespace rivola
