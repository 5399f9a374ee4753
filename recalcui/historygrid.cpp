#include "recalcui/historygrid.h"

#include "platform/os/ask.h"
#include "recalcui/gridcells.h"
#include "recalcui/historygridtext.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>

#include <algorithm>

namespace rivola {

namespace {

constexpr int kColumnWidths[] = {25, 80, 80, 80, 80};
const QString kEmpty;

} // namespace

// ---- Lines ----------------------------------------------------------------------------------

HistoryGridModel::HistoryGridModel(QObject* parent)
    : QAbstractTableModel(parent)
    , m_lines(MinimumLines)
{
}

const QString& HistoryGridModel::cell(int line, int column) const
{
    if (line < 1 || line > lineCount() || column < 1 || column > 4)
        return kEmpty;
    return m_lines[static_cast<std::size_t>(line - 1)].cells[static_cast<std::size_t>(column - 1)];
}

void HistoryGridModel::setCell(int line, int column, const QString& text)
{
    if (line < 1 || line > lineCount() || column < 1 || column > 4)
        return;
    m_lines[static_cast<std::size_t>(line - 1)].cells[static_cast<std::size_t>(column - 1)] = text;
    const QModelIndex changed = index(line - 1, column);
    emit dataChanged(changed, changed, {Qt::DisplayRole, Qt::EditRole});
}

T_RIREKI_REC* HistoryGridModel::rowAt(int line) const
{
    if (line < 1 || line > lineCount())
        return nullptr;
    return m_lines[static_cast<std::size_t>(line - 1)].row;
}

void HistoryGridModel::attach(int line, T_RIREKI_REC* row)
{
    if (line >= 1 && line <= lineCount())
        m_lines[static_cast<std::size_t>(line - 1)].row = row;
}

void HistoryGridModel::clearLines()
{
    for (Line& line : m_lines) {
        for (QString& text : line.cells)
            text.clear();
        line.row = nullptr;
    }
    emit dataChanged(index(0, 1), index(lineCount() - 1, 4), {Qt::DisplayRole, Qt::EditRole});
}

void HistoryGridModel::growTo(int lines)
{
    lines = std::min(lines, MaximumLines);
    if (lines <= lineCount())
        return;
    beginInsertRows({}, lineCount(), lines - 1);
    m_lines.resize(static_cast<std::size_t>(lines));
    endInsertRows();
}

void HistoryGridModel::showList(const RirekiList& list)
{
    growTo(static_cast<int>(list.size()) + 1);
    const std::size_t shown = std::min(list.size(), m_lines.size());
    for (std::size_t i = 0; i < shown; ++i) {
        T_RIREKI_REC* row = const_cast<T_RIREKI_REC*>(list.row(i));
        Line& line = m_lines[i];
        line.cells[0] = GridDateText(row->DATE);
        line.cells[1] = GridAmountText(row->KARIIRE);
        line.cells[2] = GridAmountText(row->HENSAI);
        line.cells[3] = GridRateText(row->RIRITSU);
        line.row = row;
    }
    if (shown > 0)
        emit dataChanged(index(0, 1), index(static_cast<int>(shown) - 1, 4), {Qt::DisplayRole, Qt::EditRole});
}

int HistoryGridModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : lineCount();
}

int HistoryGridModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : 5;
}

QVariant HistoryGridModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    const int line = index.row() + 1;
    const int column = index.column();
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        return column == 0 ? QString::number(line) : cell(line, column);
    case Qt::TextAlignmentRole:
        if (column == 0)
            return static_cast<int>(Qt::AlignCenter);
        return static_cast<int>(column == 1 ? (Qt::AlignLeft | Qt::AlignVCenter) : (Qt::AlignRight | Qt::AlignVCenter));
    case FixedCellRole:
        return column == 0;
    default:
        return {};
    }
}

bool HistoryGridModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || role != Qt::EditRole || index.column() < 1)
        return false;
    setCell(index.row() + 1, index.column(), value.toString());
    return true;
}

QVariant HistoryGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    static const QString headers[] = {QStringLiteral("行"), QStringLiteral("年月日"), QStringLiteral("借入"),
        QStringLiteral("返済"), QStringLiteral("利率")};
    if (orientation != Qt::Horizontal || section < 0 || section > 4)
        return {};
    if (role == Qt::DisplayRole)
        return headers[section];
    if (role == Qt::TextAlignmentRole)
        return static_cast<int>(Qt::AlignCenter);
    return {};
}

Qt::ItemFlags HistoryGridModel::flags(const QModelIndex& index) const
{
    if (!index.isValid() || index.column() == 0)
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable;
}

// ---- Cell editors ---------------------------------------------------------------------------

// Edits one cell: the date through the "yy/mm/dd" mask, the others as free text. Tab, Enter and
// the down arrow in an editor hand the key to the grid, which commits the line.
class HistoryCellDelegate : public GridCellDelegate {
public:
    HistoryCellDelegate(QObject* parent, std::function<void(QWidget* editor, int key)> commitKey)
        : GridCellDelegate(parent)
        , m_commitKey(std::move(commitKey))
    {
    }

    QWidget* openEditor() const { return m_editor; }

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const override
    {
        auto* editor = new QLineEdit(parent);
        editor->setFrame(false);
        if (index.column() == 1)
            editor->setInputMask(QStringLiteral("00/00/00;*"));
        else
            editor->setAlignment(Qt::AlignRight);
        editor->installEventFilter(const_cast<HistoryCellDelegate*>(this));
        m_editor = editor;
        return editor;
    }

    void setEditorData(QWidget* editor, const QModelIndex& index) const override
    {
        static_cast<QLineEdit*>(editor)->setText(index.data(Qt::EditRole).toString());
    }

    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override
    {
        auto* line = static_cast<QLineEdit*>(editor);
        QString text = line->text();
        // The mask's blanks are kept as spaces, so the untouched mask reads "  /  /  ".
        if (index.column() == 1)
            text = line->displayText().replace(QLatin1Char('*'), QLatin1Char(' '));
        model->setData(index, text, Qt::EditRole);
    }

    void destroyEditor(QWidget* editor, const QModelIndex& index) const override
    {
        if (m_editor == editor)
            m_editor = nullptr;
        GridCellDelegate::destroyEditor(editor, index);
    }

protected:
    bool eventFilter(QObject* object, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress) {
            const auto* key = static_cast<QKeyEvent*>(event);
            const int code = key->key();
            const bool plain = (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
            if (plain
                && (code == Qt::Key_Tab || code == Qt::Key_Return || code == Qt::Key_Enter || code == Qt::Key_Down)) {
                m_commitKey(static_cast<QWidget*>(object), code);
                return true;
            }
        }
        return GridCellDelegate::eventFilter(object, event);
    }

private:
    std::function<void(QWidget*, int)> m_commitKey;
    mutable QPointer<QWidget> m_editor;
};

// ---- The grid -------------------------------------------------------------------------------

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
    setItemDelegate(m_delegate);
    for (int column = 0; column < 5; ++column)
        setColumnWidth(column, kColumnWidths[column]);
    setSelectionMode(QAbstractItemView::ContiguousSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setEditTriggers(
        QAbstractItemView::AnyKeyPressed | QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
    setTabKeyNavigation(true);
    setContextMenuPolicy(Qt::NoContextMenu);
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

void HistoryGrid::selectCell(int column, int line)
{
    line = std::clamp(line, 1, m_model->lineCount());
    column = std::clamp(column, 1, 4);
    setCurrentIndex(m_model->index(line - 1, column));
}

bool HistoryGrid::refuseLine(int column, int line, const QString& message, bool emptyCell)
{
    Ask(AskKind::Error, message, AskButtons::Ok);
    if (emptyCell)
        m_model->setCell(line, column, QString());
    selectCell(column, line);
    return false;
}

bool HistoryGrid::CommitLine(int column, int line, CommitSource source, int key)
{
    if (column < 1 || column > 4 || line < 1 || line > m_model->lineCount())
        return false;
    const GridDate date = ParseGridDate(m_model->cell(line, 1));
    if (column == 1) {
        if (date.state == GridDateState::Empty)
            return false;
        if (date.state == GridDateState::UntouchedMask) {
            m_model->setCell(line, 1, QString());
            return false;
        }
    }
    if (date.state == GridDateState::Empty) {
        selectCell(1, line);
        return false;
    }
    if (date.state == GridDateState::UntouchedMask) {
        m_model->setCell(line, 1, QString());
        selectCell(1, line);
        return false;
    }
    // A date is read whichever cell of the line commits it.
    if (date.state == GridDateState::Invalid)
        return refuseLine(1, line, QStringLiteral("日付が不正です。"), true);
    const DayNumber startDay = m_context.startDay ? m_context.startDay() : 0;
    if (startDay != 0 && startDay > date.day)
        return refuseLine(1, line, QStringLiteral("計算開始日より前の日付の入力はできません。"), true);
    const std::optional<std::int32_t> kariire = ParseGridAmount(m_model->cell(line, 2));
    if (!kariire)
        return refuseLine(2, line, QStringLiteral("金額が不正です。"), false);
    const std::optional<std::int32_t> hensai = ParseGridAmount(m_model->cell(line, 3));
    if (!hensai)
        return refuseLine(3, line, QStringLiteral("金額が不正です。"), false);
    const std::optional<std::int64_t> rate = ParseGridRate(m_model->cell(line, 4));
    if (!rate)
        return refuseLine(4, line, QStringLiteral("利率が不正です。"), false);

    if (T_RIREKI_REC* row = m_model->rowAt(line)) {
        row->DATE = date.day;
        row->KARIIRE = *kariire;
        row->HENSAI = *hensai;
        row->RIRITSU = *rate;
    } else {
        T_RIREKI_REC added;
        added.DATE = date.day;
        added.KARIIRE = *kariire;
        added.HENSAI = *hensai;
        added.SEQNO = line;
        if (line == 1)
            added.RIRITSU = *rate != 0 ? *rate : (m_context.caseRate ? m_context.caseRate() : 0);
        else
            added.RIRITSU = ParseGridRate(m_model->cell(line - 1, 4)).value_or(0);
        m_model->attach(line, m_history.add(added));
    }

    if (column == 4 || key == Qt::Key_Down || source == CommitSource::Mouse)
        ResortAndShow();
    else
        ShowList();
    if (column == 4)
        CheckLeapYears();

    if (source == CommitSource::Keyboard) {
        const int nextColumn = column == 4 ? 1 : column + 1;
        const int nextLine = std::min(column == 4 ? line + 1 : line, m_model->lineCount());
        selectCell(nextColumn, nextLine);
        m_rememberedColumn = nextColumn;
        m_rememberedLine = nextLine;
    }
    return true;
}

void HistoryGrid::CheckLeapYears()
{
    std::vector<std::pair<DayNumber, DayNumber>> fresh;
    for (const auto& pair : LeapYearPairs(m_history)) {
        if (m_reportedLeapPairs.insert(pair).second)
            fresh.push_back(pair);
    }
    if (!fresh.empty())
        Ask(AskKind::Plain, LeapYearMessage(fresh), AskButtons::Ok);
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
        if (T_RIREKI_REC* row = m_model->rowAt(line)) {
            selectCell(column, line);
            if (Ask(AskKind::Information, DeleteRowQuestion(*row), AskButtons::YesCancel) == AskAnswer::Yes) {
                const std::size_t index = m_history.indexOf(row);
                if (index < m_history.size())
                    m_history.remove(index);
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
        = committed ? (m_model->rowAt(line) || m_model->rowAt(line - 1)) : m_model->rowAt(line) != nullptr;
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
