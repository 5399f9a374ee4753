#pragma once

#include "recalc/casemodel.h"
#include "recalc/rirekilist.h"
#include "recalcui/historygridmodel.h"

#include <QTableView>

#include <cstdint>
#include <functional>
#include <set>
#include <utility>

namespace rivola {

class HistoryCellDelegate;

// What the grid needs to know of the case while the history is typed.
struct HistoryGridContext {
    std::function<std::int64_t()> caseRate; // the contract rate, percent x 10,000
    std::function<DayNumber()> startDay; // 0 = no start date
    std::function<SameDayOrder()> order; // "同一日は入力順に表示する"
};

// StringGrid2: the spreadsheet in which the history is typed. Each committed line creates or
// updates one row of the history list by the line rules (CommitTypedLine); the list is re-sorted
// and redrawn as the user goes. The grid only shows the rules' result.
class HistoryGrid : public QTableView {
    Q_OBJECT

public:
    enum class CommitSource { Keyboard, Mouse };

    HistoryGrid(RirekiList& history, HistoryGridContext context, QWidget* parent = nullptr);

    HistoryGridModel* gridModel() const { return m_model; }

    void ClearGrid();
    // Writes the list into the lines and updates the totals.
    void ShowList();
    // Sorts the list by the same-day order of the check box, then shows it.
    void ResortAndShow();
    // Writes the rate cells again from the list, from line firstLine on.
    void ShowRates(int firstLine);
    // Commits line n from column c (1 to 4); key is the key that commits (Tab, Enter or Down).
    // Returns false when the line was not committed.
    bool CommitLine(int column, int line, CommitSource source, int key);
    // Before the page is left: the open cell editor's text goes into its cell, and the line of the
    // current cell, when typed on since it was last shown, is committed by the line rules. False
    // when the line is refused with a message (shown, the cursor on the refused cell): the page
    // then stays.
    bool CommitBeforeLeaving();
    // True when typed text has not become part of the history: an open cell editor, or a line
    // whose cells differ from the row it shows (or that shows none).
    bool HasUncommittedText() const;
    // Shows one message for the pairs of rows across a year end next to a leap year that were not
    // reported before in this grid's life. Typing never shows it: the page shows it when it is
    // left, and a paste right after it.
    void ReportLeapYears();

    // The last cell committed: (column, line).
    std::pair<int, int> rememberedCell() const { return {m_rememberedColumn, m_rememberedLine}; }
    // Puts the selection on the cell (column, line).
    void selectCell(int column, int line);

    // The mark "a new transaction starts here" (取引の区切り, the row's KUGIRI): true for a line
    // after the first whose row carries it; such a line is drawn with a thick rule above it.
    bool lineMarked(int line) const;
    // Sets or clears the mark of the row line shows. The first line takes no mark: it is refused
    // with a message; a line without a row is left alone. Returns whether the mark changed.
    bool ToggleMark(int line);

    std::int64_t kariireTotal() const { return m_kariireTotal; }
    std::int64_t hensaiTotal() const { return m_hensaiTotal; }

signals:
    void totalsChanged(qint64 kariire, qint64 hensai);
    // Ctrl+V outside a cell editor: the clipboard is to be taken in as history lines.
    void pasteRequested();

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    QModelIndex moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) override;

private:
    enum class CommitOutcome { Committed, NotCommitted, RefusedWithMessage };
    CommitOutcome commitLine(int column, int line, CommitSource source, int key);
    static bool isCommitKey(const QKeyEvent* event);
    void commitFromKey(int key);
    // Writes the text of an open cell editor into its cell and closes it.
    void flushEditor();

    RirekiList& m_history;
    HistoryGridContext m_context;
    HistoryGridModel* m_model;
    HistoryCellDelegate* m_delegate;
    int m_rememberedColumn = 1;
    int m_rememberedLine = 1;
    std::int64_t m_kariireTotal = 0;
    std::int64_t m_hensaiTotal = 0;
    std::set<std::pair<DayNumber, DayNumber>> m_reportedLeapPairs;
};

} // namespace rivola
