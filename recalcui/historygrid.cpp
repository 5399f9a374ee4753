#include "recalcui/historygrid.h"

#include "caseedit/historygridtext.h"
#include "caseedit/linecommit.h"
#include "platform/os/ask.h"
#include "recalcui/historycelldelegate.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <variant>

namespace rivola {

namespace {

constexpr int kColumnWidths[] = {25, 80, 80, 80, 80};

// The key that sets and clears a row's mark; also shown in the row's menu.
const QKeySequence kMarkKey(Qt::CTRL | Qt::Key_K);

} // namespace

HistoryGrid::HistoryGrid(RirekiList& history, HistoryGridContext context, QWidget* parent)
    : QTableView(parent)
    , m_history(history)
    , m_context(std::move(context))
    , m_model(new HistoryGridModel(this))
{
    setObjectName(QStringLiteral("StringGrid2"));
    setModel(m_model);
    SetUpGridView(this);
    m_delegate = new HistoryCellDelegate(this, [this](QWidget*, int key) {
        flushEditor();
        commitFromKey(key);
    });
    m_delegate->setMarkKey([this] {
        if (currentIndex().isValid())
            ToggleMark(currentIndex().row() + 1);
    });
    setItemDelegate(m_delegate);
    for (int column = 0; column < 5; ++column)
        setColumnWidth(column, kColumnWidths[column]);
    setSelectionMode(QAbstractItemView::ContiguousSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setEditTriggers(
        QAbstractItemView::AnyKeyPressed | QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
    setTabKeyNavigation(true);
    // The row's menu (its mark) opens on the line number or from the keyboard; the right button on
    // a cell keeps asking to delete the row.
    setContextMenuPolicy(Qt::DefaultContextMenu);
    setCurrentIndex(m_model->index(0, 1));
}

void HistoryGrid::ClearGrid()
{
    flushEditor();
    m_model->clearLines();
}

void HistoryGrid::ShowList()
{
    m_model->showList(m_history);
    m_kariireTotal = 0;
    m_hensaiTotal = 0;
    for (std::size_t i = 0; i < m_history.size(); ++i) {
        m_kariireTotal += m_history[i].KARIIRE;
        m_hensaiTotal += m_history[i].HENSAI;
    }
    emit totalsChanged(m_kariireTotal, m_hensaiTotal);
}

void HistoryGrid::ResortAndShow()
{
    m_history.sortRows(m_context.order ? m_context.order() : SameDayOrder::A);
    ShowList();
}

void HistoryGrid::ShowRates(int firstLine)
{
    m_model->showRates(m_history, firstLine);
}

void HistoryGrid::selectCell(int column, int line)
{
    line = std::clamp(line, 1, m_model->lineCount());
    column = std::clamp(column, 1, 4);
    setCurrentIndex(m_model->index(line - 1, column));
}

bool HistoryGrid::CommitLine(int column, int line, CommitSource source, int key)
{
    return commitLine(column, line, source, key) == CommitOutcome::Committed;
}

HistoryGrid::CommitOutcome HistoryGrid::commitLine(int column, int line, CommitSource source, int key)
{
    if (column < 1 || column > 4 || line < 1 || line > m_model->lineCount())
        return CommitOutcome::NotCommitted;
    TypedLine typed;
    typed.column = column;
    typed.line = line;
    for (int cell = 1; cell <= 4; ++cell)
        typed.cells[static_cast<std::size_t>(cell - 1)] = m_model->cell(line, cell);
    typed.previousRate = m_model->cell(line - 1, 4);
    std::optional<std::size_t> shown = m_model->rowAt(line);
    if (shown && *shown >= m_history.size())
        shown.reset();
    if (shown)
        typed.shown = m_history[*shown];
    typed.startDay = m_context.startDay ? m_context.startDay() : 0;
    typed.caseRate = m_context.caseRate ? m_context.caseRate() : 0;

    const LineCommit commit = CommitTypedLine(typed);
    if (const auto* refusal = std::get_if<LineRefusal>(&commit)) {
        if (!refusal->message.isEmpty())
            Ask(AskKind::Error, refusal->message, AskButtons::Ok);
        if (refusal->clearCell)
            m_model->setCell(line, refusal->column, QString());
        if (refusal->selectCell)
            selectCell(refusal->column, line);
        return refusal->message.isEmpty() ? CommitOutcome::NotCommitted : CommitOutcome::RefusedWithMessage;
    }
    const T_RIREKI_REC& row = std::get<T_RIREKI_REC>(commit);
    if (shown) {
        m_history[*shown] = row;
    } else {
        m_history.add(row);
        m_model->attach(line, m_history.size() - 1);
    }

    if (column == 4 || key == Qt::Key_Down || source == CommitSource::Mouse)
        ResortAndShow();
    else
        ShowList();

    if (source == CommitSource::Keyboard) {
        const int nextColumn = column == 4 ? 1 : column + 1;
        const int nextLine = std::min(column == 4 ? line + 1 : line, m_model->lineCount());
        selectCell(nextColumn, nextLine);
        m_rememberedColumn = nextColumn;
        m_rememberedLine = nextLine;
    }
    return CommitOutcome::Committed;
}

bool HistoryGrid::CommitBeforeLeaving()
{
    flushEditor();
    const QModelIndex current = currentIndex();
    if (!current.isValid() || current.column() < 1)
        return true;
    const int line = current.row() + 1;
    // A line left as it was shown is not read back: its texts are rounded (the rate to three
    // decimals) and would change the row.
    if (!m_model->lineEdited(line, m_history))
        return true;
    // Committed as a click elsewhere commits it: re-sorted, the cursor left where it is.
    if (commitLine(current.column(), line, CommitSource::Mouse, Qt::Key_Down) != CommitOutcome::RefusedWithMessage)
        return true;
    setFocus();
    return false;
}

bool HistoryGrid::HasUncommittedText() const
{
    if (QWidget* editor = m_delegate ? m_delegate->openEditor() : nullptr) {
        const QModelIndex edited = currentIndex();
        if (m_delegate->editorText(editor, edited) != m_model->cell(edited.row() + 1, edited.column()))
            return true;
    }
    for (int line = 1; line <= m_model->lineCount(); ++line) {
        if (m_model->lineEdited(line, m_history))
            return true;
    }
    return false;
}

void HistoryGrid::ReportLeapYears()
{
    std::vector<std::pair<DayNumber, DayNumber>> fresh;
    for (const auto& pair : LeapYearPairs(m_history)) {
        if (m_reportedLeapPairs.insert(pair).second)
            fresh.push_back(pair);
    }
    if (!fresh.empty())
        Ask(AskKind::Plain, LeapYearMessage(fresh), AskButtons::Ok);
}

bool HistoryGrid::lineMarked(int line) const
{
    if (line <= 1)
        return false;
    const std::optional<std::size_t> row = m_model->rowAt(line);
    return row && *row < m_history.size() && m_history[*row].KUGIRI == 1;
}

bool HistoryGrid::ToggleMark(int line)
{
    const std::optional<std::size_t> row = m_model->rowAt(line);
    if (!row || *row >= m_history.size())
        return false;
    if (line == 1) {
        Ask(AskKind::Warning, FirstLineMarkText(), AskButtons::Ok);
        return false;
    }
    T_RIREKI_REC& marked = m_history[*row];
    marked.KUGIRI = marked.KUGIRI == 1 ? 0 : 1;
    viewport()->update();
    return true;
}

void HistoryGrid::contextMenuEvent(QContextMenuEvent* event)
{
    QModelIndex at = currentIndex();
    if (event->reason() == QContextMenuEvent::Mouse) {
        // The right button on a cell has asked to delete its row already.
        at = indexAt(event->pos());
        if (!at.isValid() || at.column() != 0) {
            event->accept();
            return;
        }
    }
    const int line = at.isValid() ? at.row() + 1 : 0;
    const std::optional<std::size_t> row = m_model->rowAt(line);
    if (!row || *row >= m_history.size()) {
        event->accept();
        return;
    }
    QMenu menu(this);
    QAction* mark = menu.addAction(QStringLiteral("ここから新しい取引（取引の区切り）"));
    mark->setObjectName(QStringLiteral("KugiriAction"));
    mark->setShortcut(kMarkKey);
    mark->setCheckable(true);
    mark->setChecked(lineMarked(line));
    mark->setEnabled(line > 1);
    const QPoint where = event->reason() == QContextMenuEvent::Mouse
        ? event->globalPos()
        : viewport()->mapToGlobal(visualRect(m_model->index(line - 1, 1)).bottomLeft());
    if (menu.exec(where) == mark)
        ToggleMark(line);
    event->accept();
}

void HistoryGrid::paintEvent(QPaintEvent* event)
{
    QTableView::paintEvent(event);
    const int first = std::max(0, rowAt(0));
    int last = rowAt(viewport()->height() - 1);
    if (last < 0)
        last = m_model->lineCount() - 1;
    QPainter painter(viewport());
    painter.setPen(QPen(QColor(0, 0, 160), 3, Qt::SolidLine, Qt::FlatCap));
    const int right = columnViewportPosition(4) + columnWidth(4);
    for (int modelRow = first; modelRow <= last; ++modelRow) {
        if (!lineMarked(modelRow + 1))
            continue;
        // Over the line between this row and the one above, so the rule shows where the new
        // transaction begins.
        const int y = rowViewportPosition(modelRow) + 1;
        painter.drawLine(0, y, right, y);
    }
}

bool HistoryGrid::isCommitKey(const QKeyEvent* event)
{
    const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    const int key = event->key();
    return plain && (key == Qt::Key_Tab || key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Down);
}

bool HistoryGrid::event(QEvent* event)
{
    // Tab would otherwise move the current cell before keyPressEvent sees it.
    if (event->type() == QEvent::KeyPress && isCommitKey(static_cast<QKeyEvent*>(event))) {
        commitFromKey(static_cast<QKeyEvent*>(event)->key());
        return true;
    }
    return QTableView::event(event);
}

void HistoryGrid::keyPressEvent(QKeyEvent* event)
{
    if (event->matches(QKeySequence::Paste)) {
        emit pasteRequested();
        return;
    }
    if (QKeySequence(event->keyCombination()) == kMarkKey) {
        if (currentIndex().isValid())
            ToggleMark(currentIndex().row() + 1);
        return;
    }
    if (event->key() == Qt::Key_F10 && event->modifiers() == Qt::ShiftModifier) {
        // Shift+F10 opens the current row's menu, as the menu key does.
        const QPoint at = visualRect(currentIndex()).center();
        QContextMenuEvent menu(QContextMenuEvent::Keyboard, at, viewport()->mapToGlobal(at));
        contextMenuEvent(&menu);
        return;
    }
    if (isCommitKey(event)) {
        commitFromKey(event->key());
        return;
    }
    QTableView::keyPressEvent(event);
}

void HistoryGrid::commitFromKey(int key)
{
    const QModelIndex current = currentIndex();
    if (!current.isValid() || current.column() < 1)
        return;
    CommitLine(current.column(), current.row() + 1, CommitSource::Keyboard, key);
}

void HistoryGrid::flushEditor()
{
    if (QWidget* editor = m_delegate ? m_delegate->openEditor() : nullptr) {
        commitData(editor);
        closeEditor(editor, QAbstractItemDelegate::NoHint);
    }
}

void HistoryGrid::mousePressEvent(QMouseEvent* event)
{
    flushEditor();
    const QModelIndex clicked = indexAt(event->position().toPoint());
    if (!clicked.isValid() || clicked.column() < 1) {
        event->accept();
        return;
    }
    const int line = clicked.row() + 1;
    const int column = clicked.column();

    if (event->button() == Qt::RightButton) {
        const std::optional<std::size_t> row = m_model->rowAt(line);
        if (row && *row < m_history.size()) {
            selectCell(column, line);
            if (Ask(AskKind::Information, DeleteRowQuestion(m_history[*row]), AskButtons::YesCancel)
                == AskAnswer::Yes) {
                m_history.remove(*row);
                ClearGrid();
                ShowList();
            }
            event->accept();
            return;
        }
    }

    const bool committed = CommitLine(m_rememberedColumn, m_rememberedLine, CommitSource::Mouse, Qt::Key_Down);
    // Only lines that hold rows and the first empty line below them can be reached.
    const bool reachable
        = committed ? (m_model->rowAt(line) || m_model->rowAt(line - 1)) : m_model->rowAt(line).has_value();
    if (!reachable) {
        selectCell(committed ? m_rememberedColumn : 1, m_rememberedLine);
        event->accept();
        return;
    }
    m_rememberedColumn = column;
    m_rememberedLine = line;
    if (event->button() == Qt::LeftButton)
        QTableView::mousePressEvent(event);
    else
        selectCell(column, line);
}

void HistoryGrid::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (indexAt(event->position().toPoint()) == currentIndex())
        QTableView::mouseDoubleClickEvent(event);
    else
        event->accept();
}

QModelIndex HistoryGrid::moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers)
{
    QModelIndex next = QTableView::moveCursor(cursorAction, modifiers);
    if (!next.isValid())
        return next;
    // The cursor stays on the lines that hold rows and the first empty line below them.
    const int lastReachable = std::min(static_cast<int>(m_history.size()), m_model->lineCount() - 1);
    const int row = std::min(next.row(), lastReachable);
    const int column = std::max(next.column(), 1);
    return m_model->index(row, column);
}

} // namespace rivola
