#pragma once

#include "recalc/calculatehistory.h"
#include "recalc/casemodel.h"
#include "recalc/historylines.h"
#include "recalcui/historytooldialog.h"

#include <QDialog>
#include <QString>

#include <functional>
#include <vector>

class QWidget;

namespace rivola {

// The preview of a history taken in: the rows read, as the grid would show them, and the refused
// lines with their reasons. Nothing changes until the user chooses "追加" or "置換".
class HistoryImportDialog : public QDialog {
    Q_OBJECT

public:
    enum Choice { Cancelled = 0, Append = 1, Replace = 2 };
    // rows: the lines read with their rates resolved; refused: the lines not read.
    HistoryImportDialog(const std::vector<T_RIREKI_REC>& rows, const std::vector<HistoryLine>& lines,
        const std::vector<RefusedHistoryLine>& refused, QWidget* parent = nullptr);
};

// How the files are chosen: the standard file dialogs, replaced by tests.
struct HistoryFileDialogs {
    std::function<QString(QWidget* parent)> openHistory;
    // The CSV file to write, and whether it is to be written in Shift-JIS.
    std::function<QString(QWidget* parent, bool& sjis)> saveCsv;
    // Runs the preview; returns its Choice.
    std::function<int(HistoryImportDialog& dialog)> runPreview;
};
// Installs other dialogs (tests); returns the previous ones.
HistoryFileDialogs SetHistoryFileDialogs(HistoryFileDialogs dialogs);

// Reads the text as a transaction history and, after the preview and the user's choice, appends
// the rows to the case's history or replaces the history with them, then re-sorts and shows it.
void ImportHistoryText(const HistoryToolTarget& target, const QString& text);
// The same for the text on the clipboard, and for a file the user chooses (UTF-8 or Shift-JIS).
void ImportHistoryFromClipboard(const HistoryToolTarget& target);
void ImportHistoryFromFile(const HistoryToolTarget& target);

// Asks for a file and writes the result table to it as CSV (ResultTableCsv): UTF-8 with a byte
// order mark, or Shift-JIS. The dialog opens in the folder the last CSV file was saved to, at
// first in the user's documents folder.
void SaveTableAsCsv(QWidget* parent, const ResultTable& table);

} // namespace rivola
