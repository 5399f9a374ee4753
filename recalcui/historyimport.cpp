/*
 * Takes a transaction history in from the clipboard or a file, shows it in a preview dialog and,
 * on the user's choice, appends it to the case's history or replaces the history with it, then has
 * the grid re-sort and report; it also writes a result table to a CSV file. The file choosers and
 * the modal run of the preview all go through one process-wide HistoryFileDialogs set: the
 * standard Qt dialogs unless SetHistoryFileDialogs installs others. Both import entry points end
 * in ImportHistoryText, which parses, refuses dates before the case start day, resolves rates,
 * previews, checks the line limit and asks before an existing history is discarded. The preview
 * models keep references to the caller's vectors, so those must outlive the dialog.
 */
#include "recalcui/historyimport.h"

#include "caseedit/caseeditor.h"
#include "caseedit/historygridtext.h"
#include "platform/os/ask.h"
#include "platform/os/settings.h"
#include "platform/os/sjis.h"
#include "recalc/displayformat.h"
#include "recalc/resultcsv.h"
#include "recalcui/historygrid.h"
#include "util/helppage.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QClipboard>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace rivola {
namespace {

// The largest history file read.
constexpr qint64 MaxHistoryFileBytes = qint64(64) * 1024 * 1024;

// Where the CSV save dialog opens: the folder the last CSV file was saved to, kept in the user's
// settings, or at first the user's documents folder.
const QString kCsvSection = QStringLiteral("CSV");
const QString kCsvFolder = QStringLiteral("SaveDir");

// A stored folder that no longer exists is passed over; when the documents location is empty or
// missing, the home folder is used.
QString csvStartFolder()
{
    const QString last = Settings(AppKey()).readText(kCsvSection, kCsvFolder);
    if (!last.isEmpty() && QFileInfo(last).isDir())
        return last;
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return QFileInfo(documents).isDir() ? documents : QDir::homePath();
}

void rememberCsvFolder(const QString& savedFile)
{
    // The folder of the saved file is stored, not the file itself.
    Settings(AppKey()).writeText(kCsvSection, kCsvFolder, QFileInfo(savedFile).absolutePath());
}

HistoryFileDialogs standardDialogs()
{
    HistoryFileDialogs dialogs;
    dialogs.openHistory = [](QWidget* parent) {
        return QFileDialog::getOpenFileName(parent, QStringLiteral("取引履歴の取込"), QString(),
            QStringLiteral("取引履歴 (*.csv *.tsv *.txt);;すべてのファイル (*)"));
    };
    // sjis is set from the selected filter even when the dialog is cancelled; ".csv" is appended
    // only when the chosen path holds no dot at all.
    dialogs.saveCsv = [](QWidget* parent, bool& sjis) {
        const QString utf8Filter = QStringLiteral("CSV UTF-8 (*.csv)");
        const QString sjisFilter = QStringLiteral("CSV Shift-JIS (*.csv)");
        QString selected = utf8Filter;
        QString path = QFileDialog::getSaveFileName(parent, QStringLiteral("CSV保存"), csvStartFolder(),
            utf8Filter + QStringLiteral(";;") + sjisFilter, &selected);
        sjis = selected == sjisFilter;
        if (!path.isEmpty() && !path.contains(QLatin1Char('.')))
            path += QStringLiteral(".csv");
        return path;
    };
    // exec returns the code given to done(), a Choice; closing the window or pressing Esc goes
    // through QDialog::reject, which returns 0, the same value as Cancelled.
    dialogs.runPreview = [](HistoryImportDialog& dialog) { return dialog.exec(); };
    return dialogs;
}

HistoryFileDialogs& fileDialogs()
{
    // Created on first use; SetHistoryFileDialogs replaces its contents in place.
    static HistoryFileDialogs dialogs = standardDialogs();
    return dialogs;
}

// The rows read, as the history grid shows them.
class PreviewRowsModel : public QAbstractTableModel {
public:
    // The two vectors are read in parallel by index: row i of the table shows rows[i] and the line
    // number of lines[i].
    PreviewRowsModel(const std::vector<T_RIREKI_REC>& rows, const std::vector<HistoryLine>& lines, QObject* parent)
        : QAbstractTableModel(parent)
        , m_rows(rows)
        , m_lines(lines)
    {
    }
    int rowCount(const QModelIndex& parent = {}) const override
    {
        return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
    }
    int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : 5; }
    QVariant data(const QModelIndex& index, int role) const override
    {
        // The row is fetched before the role is checked, so every index passed in must lie within
        // the rows.
        const T_RIREKI_REC& row = m_rows[static_cast<std::size_t>(index.row())];
        if (role == Qt::TextAlignmentRole)
            return QVariant::fromValue(
                index.column() == 1 ? Qt::AlignLeft | Qt::AlignVCenter : Qt::AlignRight | Qt::AlignVCenter);
        if (role != Qt::DisplayRole)
            return {};
        switch (index.column()) {
        case 0:
            // This is the line's number in the text that was read, not its line in the grid.
            return m_lines[static_cast<std::size_t>(index.row())].lineNumber;
        case 1:
            return GridDateText(row.DATE);
        case 2:
            return GridAmountText(row.KARIIRE);
        case 3:
            return GridAmountText(row.HENSAI);
        default:
            // Column 4, the rate, and any column past it.
            return GridRateText(row.RIRITSU);
        }
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
            return {};
        static const char16_t* const headers[] = {u"行", u"年月日", u"借入", u"返済", u"利率"};
        // section indexes the five headers, matching columnCount.
        return QString::fromUtf16(headers[section]);
    }

private:
    const std::vector<T_RIREKI_REC>& m_rows;
    const std::vector<HistoryLine>& m_lines;
};

// The refused lines: number, reason and the line itself.
class RefusedLinesModel : public QAbstractTableModel {
public:
    RefusedLinesModel(const std::vector<RefusedHistoryLine>& refused, QObject* parent)
        : QAbstractTableModel(parent)
        , m_refused(refused)
    {
    }
    int rowCount(const QModelIndex& parent = {}) const override
    {
        return parent.isValid() ? 0 : static_cast<int>(m_refused.size());
    }
    int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : 3; }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (role != Qt::DisplayRole)
            return {};
        const RefusedHistoryLine& line = m_refused[static_cast<std::size_t>(index.row())];
        switch (index.column()) {
        case 0:
            return line.lineNumber;
        case 1:
            return QString::fromStdString(line.reason);
        default:
            // Tabs become two spaces so the raw line reads clearly in one table cell.
            return QString::fromStdString(line.text).replace(QLatin1Char('\t'), QStringLiteral("  "));
        }
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
            return {};
        static const char16_t* const headers[] = {u"行", u"理由", u"内容"};
        return QString::fromUtf16(headers[section]);
    }

private:
    const std::vector<RefusedHistoryLine>& m_refused;
};

// The views are read-only, select whole rows and show no row numbers.
QTableView* previewTable(QAbstractItemModel* model, const char* name, QWidget* parent)
{
    auto* view = new QTableView(parent);
    view->setObjectName(QString::fromLatin1(name));
    view->setModel(model);
    view->verticalHeader()->hide();
    view->verticalHeader()->setDefaultSectionSize(18);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    return view;
}

} // namespace

// Both models are parented to the dialog and go with it, but they only refer to the caller's
// vectors.
HistoryImportDialog::HistoryImportDialog(const std::vector<T_RIREKI_REC>& rows, const std::vector<HistoryLine>& lines,
    const std::vector<RefusedHistoryLine>& refused, QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("HistoryImportDialog"));
    SetHelpPage(this, QStringLiteral("import.html"));
    setWindowTitle(QStringLiteral("取引履歴の取込"));
    auto* layout = new QVBoxLayout(this);
    auto* readLabel = new QLabel(QStringLiteral("読み込んだ行：%1件").arg(rows.size()), this);
    readLabel->setObjectName(QStringLiteral("ReadLabel"));
    layout->addWidget(readLabel);
    auto* rowsView = previewTable(new PreviewRowsModel(rows, lines, this), "RowsView", this);
    const int widths[] = {50, 80, 80, 80, 80};
    for (int column = 0; column < 5; ++column)
        rowsView->setColumnWidth(column, widths[column]);
    // The width of the five columns plus 24 pixels: 50 + 4 × 80 + 24 = 394.
    rowsView->setMinimumWidth(50 + 4 * 80 + 24);
    // The rows view gets stretch 2 against 1 for the refused view, so it takes two thirds of the
    // spare height.
    layout->addWidget(rowsView, 2);

    auto* refusedLabel
        = new QLabel(refused.empty() ? QStringLiteral("読めない行はありません。")
                                     : QStringLiteral("読めない行：%1件（取り込まれません）").arg(refused.size()),
            this);
    refusedLabel->setObjectName(QStringLiteral("RefusedLabel"));
    layout->addWidget(refusedLabel);
    if (!refused.empty()) {
        auto* refusedView = previewTable(new RefusedLinesModel(refused, this), "RefusedView", this);
        refusedView->setColumnWidth(0, 50);
        refusedView->setColumnWidth(1, 260);
        refusedView->horizontalHeader()->setStretchLastSection(true);
        layout->addWidget(refusedView, 1);
    }

    auto* buttons = new QDialogButtonBox(this);
    auto* append = buttons->addButton(QStringLiteral("追加"), QDialogButtonBox::AcceptRole);
    append->setObjectName(QStringLiteral("AppendBtn"));
    append->setToolTip(QStringLiteral("読み込んだ行を取引履歴の後に追加します。"));
    auto* replace = buttons->addButton(QStringLiteral("置換"), QDialogButtonBox::AcceptRole);
    replace->setObjectName(QStringLiteral("ReplaceBtn"));
    replace->setToolTip(QStringLiteral("取引履歴を読み込んだ行で置き換えます。"));
    auto* cancel = buttons->addButton(QStringLiteral("キャンセル"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("CancelBtn"));
    // With no rows read, only Cancel can close the dialog, though the refused lines are still
    // listed.
    append->setEnabled(!rows.empty());
    replace->setEnabled(!rows.empty());
    // The Choice values are passed to done() so that exec returns them.
    connect(append, &QPushButton::clicked, this, [this] { done(Append); });
    connect(replace, &QPushButton::clicked, this, [this] { done(Replace); });
    connect(cancel, &QPushButton::clicked, this, [this] { done(Cancelled); });
    layout->addWidget(buttons);
    resize(640, 560);
}

HistoryFileDialogs SetHistoryFileDialogs(HistoryFileDialogs dialogs)
{
    // The current set is moved out first; a set without openHistory restores the whole standard
    // set, whatever its other members hold.
    HistoryFileDialogs previous = std::move(fileDialogs());
    fileDialogs() = dialogs.openHistory ? std::move(dialogs) : standardDialogs();
    return previous;
}

void ImportHistoryText(const HistoryToolTarget& target, const QString& text)
{
    HistoryLines read = ReadHistoryLines(text.toStdString());
    // The grid refuses a date before the calculation start date; so does the preview.
    const DayNumber startDay = target.editor->attributes().START_DAY;
    // A start day of 0 skips this check.
    if (startDay != 0) {
        std::vector<HistoryLine> kept;
        kept.reserve(read.rows.size());
        for (const HistoryLine& line : read.rows) {
            if (line.date < startDay)
                read.refused.push_back({line.lineNumber, {}, std::string(U8(u8"計算開始日より前の日付です"))});
            else
                kept.push_back(line);
        }
        read.rows = std::move(kept);
        // The refusals added here come after the parser's own, so the list is sorted by line
        // number to interleave them; std::sort keeps no order among equal line numbers.
        std::sort(read.refused.begin(), read.refused.end(),
            [](const RefusedHistoryLine& a, const RefusedHistoryLine& b) { return a.lineNumber < b.lineNumber; });
    }
    // Only text with nothing read and nothing refused stops here; text whose lines were all
    // refused still opens the preview, with the accept buttons disabled.
    if (read.rows.empty() && read.refused.empty()) {
        Ask(AskKind::Warning, QStringLiteral("取り込める取引履歴がありません。"), AskButtons::Ok);
        return;
    }
    RirekiList& history = target.editor->history();
    const std::int64_t caseRate = target.editor->rate();
    // Appended rows continue from the last line of the grid, as typed lines do; a replacement
    // starts from the case rate like line 1.
    const std::vector<T_RIREKI_REC> appended
        = HistoryRowsFromLines(read.rows, history.empty() ? caseRate : history[history.size() - 1].RIRITSU,
            static_cast<std::int32_t>(history.size()) + 1);
    HistoryImportDialog dialog(appended, read.rows, read.refused, target.window);
    // Any result other than Cancelled or Replace is taken as Append.
    const int choice = fileDialogs().runPreview(dialog);
    if (choice == HistoryImportDialog::Cancelled)
        return;
    const bool replace = choice == HistoryImportDialog::Replace;
    // The limit is checked after the preview: 32,000 rows plus 1,000 appended gives 33,000, more
    // than 32,768, and nothing changes; a replacement counts only the rows read.
    const std::size_t total = (replace ? 0 : history.size()) + read.rows.size();
    if (total > static_cast<std::size_t>(HistoryGridModel::MaximumLines)) {
        Ask(AskKind::Warning, QStringLiteral("取引履歴は%1行までです。").arg(HistoryGridModel::MaximumLines),
            AskButtons::Ok);
        return;
    }
    // Only a replacement of a non-empty history asks; any answer but Yes leaves everything as it
    // was.
    if (replace && !history.empty()
        && Ask(AskKind::Confirmation,
               QStringLiteral(
                   "入力済みの取引履歴（%1件）を消去して、読み込んだ%2件に置き換えます。\r\nよろしいですか？")
                   .arg(history.size())
                   .arg(read.rows.size()),
               AskButtons::YesCancel)
            != AskAnswer::Yes)
        return;
    HistoryGrid* grid = target.grid;
    // The grid is cleared before the history list is changed.
    grid->ClearGrid();
    if (replace) {
        history.clear();
        // The rows are resolved again from the case rate and position 1, because the previewed
        // rows were resolved against the last rate of the existing history.
        for (const T_RIREKI_REC& row : HistoryRowsFromLines(read.rows, caseRate, 1))
            history.add(row);
    } else {
        for (const T_RIREKI_REC& row : appended)
            history.add(row);
    }
    // Re-sorted and shown with the totals; the year ends next to a leap year that the paste
    // brought are named at once, in one message.
    grid->ResortAndShow();
    grid->ReportLeapYears();
}

void ImportHistoryFromClipboard(const HistoryToolTarget& target)
{
    // An empty clipboard gets its own warning; text that yields no lines gets the one in
    // ImportHistoryText.
    const QString text = QApplication::clipboard()->text();
    if (text.isEmpty()) {
        Ask(AskKind::Warning, QStringLiteral("クリップボードに文字がありません。"), AskButtons::Ok);
        return;
    }
    ImportHistoryText(target, text);
}

void ImportHistoryFromFile(const HistoryToolTarget& target)
{
    const QString path = fileDialogs().openHistory(target.window);
    if (path.isEmpty())
        return;
    QFile file(path);
    QByteArray bytes;
    if (file.open(QIODevice::ReadOnly))
        bytes = file.read(MaxHistoryFileBytes + 1);
    // An open failure and a read error are both reported with the file's error string.
    if (!file.isOpen() || file.error() != QFileDevice::NoError) {
        Ask(AskKind::Error, QStringLiteral("ファイルを読めません。\r\n%1\r\n%2").arg(path, file.errorString()),
            AskButtons::Ok);
        return;
    }
    if (bytes.size() > MaxHistoryFileBytes) {
        Ask(AskKind::Error, QStringLiteral("ファイルが大きすぎます（64MBまで）。\r\n%1").arg(path), AskButtons::Ok);
        return;
    }
    ImportHistoryText(target, DecodeUtf8OrSjis(bytes));
}

void SaveTableAsCsv(QWidget* parent, const ResultTable& table)
{
    bool sjis = false;
    const QString path = fileDialogs().saveCsv(parent, sjis);
    if (path.isEmpty())
        return;
    const std::string csv = ResultTableCsv(table);
    // fromStdString takes the CSV text as UTF-8 before it is converted; only the UTF-8 output gets
    // the byte order mark EF BB BF.
    const QByteArray bytes
        = sjis ? ToSjis(QString::fromStdString(csv)) : QByteArray("\xEF\xBB\xBF") + QByteArray::fromStdString(csv);
    QSaveFile file(path);
    // QSaveFile writes to a temporary file and puts it in place on commit, so a failure leaves any
    // existing file untouched; a short write counts as a failure.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        Ask(AskKind::Error, QStringLiteral("CSVファイルを保存できません。\r\n%1\r\n%2").arg(path, file.errorString()),
            AskButtons::Ok);
        return;
    }
    // The folder is remembered only after a successful save.
    rememberCsvFolder(path);
}

} // namespace rivola
