/*
 * Shows the case list: a menu, a close button, four case buttons and a three-column table whose
 * first cell on each line holds the case number under a private item role. FillCaseList clears the
 * table and rebuilds it from the store. RefreshCaseList rebuilds only when the shown text differs,
 * and it keeps the selection, current line and scroll position by case number. The buttons'
 * enabled state is worked out again through ListView1Change after selection changes. Deletion
 * removes lines in place, and m_busy holds off the refresh that activating the window schedules.
 */
#include "shell/caselistwindow.h"

#include "backup/backupdialog.h"
#include "db/location.h"
#include "platform/os/ask.h"
#include "platform/os/fonts.h"
#include "platform/os/productinfo.h"
#include "preferences/dateinputmethoddialog.h"
#include "preferences/preferencesdialog.h"
#include "recalc/displayformat.h"
#include "shell/supportlinks.h"
#include "util/fileversion.h"
#include "util/helppage.h"
#include "util/waitcursor.h"

#include <QApplication>
#include <QDesktopServices>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMenuBar>
#include <QProgressDialog>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>
#include <set>

namespace rivola {

namespace {

constexpr int kClientWidth = 409;
constexpr int kClientHeight = 513;
constexpr int kMinimumHeight = 200;
constexpr int kTopBarHeight = 44;
// Item data role on a line's first cell that holds the case number; CaseNumberAt, NewCaseNumber
// and deletion read it back.
constexpr int kSeqRole = Qt::UserRole + 1;
// Delay in milliseconds before the deletion progress dialog appears; a deletion that ends sooner
// never shows it.
constexpr int kDeleteProgressDelayMs = 500;

// Auto-default is off, so a button does not become the default button when it takes focus.
QPushButton* makeButton(const QString& objectName, const QString& caption, QWidget* parent)
{
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(objectName);
    button->setAutoDefault(false);
    return button;
}

} // namespace

// The four values are, in order: wizard availability alone, then twice wizard availability with
// exactly one selected line, then one or more selected lines. For example, 2 selected lines with
// the wizard available give true, false, false, true.
CaseButtonStates CaseButtonStatesFor(int selectedCount, bool wizardAvailable)
{
    const bool one = selectedCount == 1;
    return {wizardAvailable, wizardAvailable && one, wizardAvailable && one, selectedCount >= 1};
}

// An empty creditor shows as 未入力 with the case number in parentheses, so seq 12 gives 未入力(12) and
// such lines still differ from one another.
QString CaseCaption(const QString& creditor, int seq)
{
    return creditor.isEmpty() ? QStringLiteral("未入力(") + QString::number(seq) + QLatin1Char(')') : creditor;
}

// An empty debtor shows as 未入力, with no number.
QString DebtorCaption(const QString& debtor)
{
    return debtor.isEmpty() ? QStringLiteral("未入力") : debtor;
}

CaseListWindow::CaseListWindow(
    CaseListStore& store, std::function<void(const std::exception&)> reportError, QWidget* parent)
    : QMainWindow(parent)
    , m_store(store)
    , m_reportError(std::move(reportError))
{
    setObjectName(QStringLiteral("Rivola01F"));
    SetHelpPage(this, QStringLiteral("caselist.html"));
    setWindowTitle(QStringLiteral("Rivola"));
    setFont(UiFont(QStringLiteral("ＭＳ Ｐゴシック"), 12));
    QPalette colours = palette();
    colours.setColor(QPalette::Window, QColor(212, 212, 200));
    setPalette(colours);
    setAutoFillBackground(true);

    auto* client = new QWidget(this);
    auto* layout = new QVBoxLayout(client);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);

    auto* topBar = new QWidget(client);
    topBar->setObjectName(QStringLiteral("Panel1"));
    topBar->setFixedHeight(kTopBarHeight);
    auto* topLayout = new QHBoxLayout(topBar);
    topLayout->setContentsMargins(4, 4, 4, 4);
    auto* closeButton = makeButton(QStringLiteral("EndBtn1"), QStringLiteral("終了(&X)"), topBar);
    closeButton->setFont(UiFont(QStringLiteral("ＭＳ Ｐゴシック"), 15, true));
    closeButton->setFixedHeight(kTopBarHeight - 8);
    connect(closeButton, &QPushButton::clicked, this, &QWidget::close);
    topLayout->addWidget(closeButton);
    topLayout->addStretch();
    layout->addWidget(topBar);

    auto* buttonRow = new QHBoxLayout;
    buttonRow->setContentsMargins(4, 0, 4, 0);
    m_addButton = makeButton(QStringLiteral("AddBtn1"), QStringLiteral("新規"), client);
    m_refButton = makeButton(QStringLiteral("RefBtn1"), QStringLiteral("参照"), client);
    m_upButton = makeButton(QStringLiteral("UpBtn1"), QStringLiteral("変更"), client);
    m_delButton = makeButton(QStringLiteral("DelBtn1"), QStringLiteral("削除"), client);
    for (QPushButton* button : {m_addButton, m_refButton, m_upButton, m_delButton})
        buttonRow->addWidget(button);
    buttonRow->addStretch();
    layout->addLayout(buttonRow);
    // Add, change and reference share AddBtn1Click and are told apart by the argument 0, 1 or 2.
    connect(m_delButton, &QPushButton::clicked, this, &CaseListWindow::DelBtn1Click);
    connect(m_addButton, &QPushButton::clicked, this, [this] { AddBtn1Click(0); });
    connect(m_upButton, &QPushButton::clicked, this, [this] { AddBtn1Click(1); });
    connect(m_refButton, &QPushButton::clicked, this, [this] { AddBtn1Click(2); });

    m_listView = new QTableWidget(0, 3, client);
    m_listView->setObjectName(QStringLiteral("ListView1"));
    m_listView->setHorizontalHeaderLabels(
        {QStringLiteral("債権者の名称"), QStringLiteral("債務者"), QStringLiteral("件数")});
    m_listView->horizontalHeaderItem(2)->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_listView->setColumnWidth(0, 130);
    m_listView->setColumnWidth(1, 130);
    m_listView->setColumnWidth(2, 70);
    m_listView->horizontalHeader()->setHighlightSections(false);
    m_listView->verticalHeader()->hide();
    m_listView->verticalHeader()->setDefaultSectionSize(18);
    m_listView->setShowGrid(true);
    m_listView->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Several lines can be chosen at once, and lines are always selected whole, which
    // selectedLines and ListView1Change rely on.
    m_listView->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_listView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_listView->setWordWrap(false);
    connect(m_listView, &QTableWidget::itemSelectionChanged, this, &CaseListWindow::ListView1Change);
    layout->addWidget(m_listView, 1);
    setCentralWidget(client);

    buildMenu();

    // Client area 409 x 513 at creation (the menu bar lies outside it); the width stays fixed
    // (425 with the window frame), the height may shrink to 200.
    resize(kClientWidth, kClientHeight + menuBar()->sizeHint().height());
    setMinimumSize(kClientWidth, kMinimumHeight);
    setMaximumWidth(kClientWidth);
    // Centres the window on the primary screen's available area when a screen is reported.
    if (const QScreen* screen = QApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());

    ListView1Change();
    FillCaseList();
}

// Builds the file, maintenance and help menus. Commands whose dialogs may change data call
// RefreshCaseList afterwards, so the list catches up and keeps its selection when nothing changed.
void CaseListWindow::buildMenu()
{
    m_fileMenu = menuBar()->addMenu(QStringLiteral("ファイル(&F)"));
    m_fileMenu->setObjectName(QStringLiteral("FileMenu"));
    // No table stays open between user actions, so nothing is open while the dialog runs.
    connect(
        m_fileMenu->addAction(QStringLiteral("データのバックアップ＆復元(&B)...")), &QAction::triggered, this, [this] {
            // Set when the restore callback runs. That callback has already refilled the list from
            // scratch, so the lighter refresh is only needed when no restore happened.
            bool restored = false;
            OpenBackupDialog(
                this,
                [this, &restored] {
                    restored = true;
                    FillCaseList();
                },
                [this](const std::exception& error) { reportError(error); });
            if (!restored)
                RefreshCaseList();
        });
    QAction* refresh = m_fileMenu->addAction(QStringLiteral("最新の情報に更新(&R)"));
    refresh->setObjectName(QStringLiteral("RefreshItem"));
    refresh->setShortcut(QKeySequence(Qt::Key_F5));
    connect(refresh, &QAction::triggered, this, &CaseListWindow::RefreshCaseList);
    m_fileMenu->addSeparator();
    connect(m_fileMenu->addAction(QStringLiteral("終了(&X)")), &QAction::triggered, this, &QWidget::close);

    QMenu* maintenance = menuBar()->addMenu(QStringLiteral("保守(&E)"));
    connect(maintenance->addAction(QStringLiteral("ﾃﾞｰﾀﾍﾞｰｽﾌｫﾙﾀﾞｰの指定(&B)...")), &QAction::triggered, this,
        &CaseListWindow::DatabaseFolderClick);
    connect(maintenance->addAction(QStringLiteral("環境設定(&K)...")), &QAction::triggered, this, [this] {
        ShowPreferencesDialog(this, DatabaseFolder());
        RefreshCaseList();
    });
    connect(maintenance->addAction(QStringLiteral("日付入力方式の設定(&H)...")), &QAction::triggered, this, [this] {
        ShowDateInputMethodDialog(this);
        RefreshCaseList();
    });
    maintenance->addSeparator();
    connect(maintenance->addAction(QStringLiteral("データの複製を作る(&C)")), &QAction::triggered, this,
        &CaseListWindow::DataCopyClick);

    QMenu* help = menuBar()->addMenu(QStringLiteral("ヘルプ(&H)"));
    connect(help->addAction(QStringLiteral("目次(&C)")), &QAction::triggered, this,
        [this] { openExternal(HelpContentsUrl(QApplication::applicationDirPath())); });
    help->addSeparator();
    // The update commands are connected by the program, which owns the update check.
    help->addAction(QStringLiteral("プログラムのアップデート(&U)..."))->setObjectName(QStringLiteral("U1"));
    help->addAction(QStringLiteral("プログラムのアップデート要否の確認を行う(&N)"))
        ->setObjectName(QStringLiteral("N8"));
    help->addSeparator();
    // The maker's pages and mail are offered only when the program knows them.
    QAction* manual = help->addAction(QStringLiteral("機能説明書のダウンロード(&K)"));
    manual->setEnabled(HasWebServer());
    connect(manual, &QAction::triggered, this, [this] { openExternal(ManualPageUrl()); });
    help->addSeparator();
    QAction* mail = help->addAction(QStringLiteral("KESTRUM へのメール(&M)"));
    mail->setEnabled(HasSupportMail());
    // The mail link carries the running program's file version and the operating system's name.
    connect(mail, &QAction::triggered, this,
        [this] { openExternal(SupportMailUrl(FileVersionText(QApplication::applicationFilePath()), OsName())); });
    QAction* homePage = help->addAction(QStringLiteral("Rivolaのホームページ(&H)"));
    homePage->setEnabled(HasWebServer());
    connect(homePage, &QAction::triggered, this, [this] { openExternal(HomePageUrl()); });
    help->addSeparator();
    connect(help->addAction(QStringLiteral("バージョン情報(&A)...")), &QAction::triggered, this,
        &CaseListWindow::VersionClick);
}

void CaseListWindow::openExternal(const QUrl& url)
{
    // The result is not examined: the system reports its own failures.
    QDesktopServices::openUrl(url);
}

// Appends one line at the bottom. The case number goes on the first cell under kSeqRole, and the
// count is formatted by FormatAmount and right-aligned like its header.
void CaseListWindow::addLine(const CaseListEntry& line)
{
    const int row = m_listView->rowCount();
    m_listView->insertRow(row);
    auto* caption = new QTableWidgetItem(CaseCaption(line.GYOSYA_NAME, line.SEQ));
    caption->setData(kSeqRole, line.SEQ);
    m_listView->setItem(row, 0, caption);
    m_listView->setItem(row, 1, new QTableWidgetItem(DebtorCaption(line.NAME)));
    auto* count = new QTableWidgetItem(QString::fromStdString(FormatAmount(line.rows)));
    count->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_listView->setItem(row, 2, count);
}

// Clears the table before reading, so if readCases throws the list stays empty and the error is
// reported. Updates are turned back on in both paths so the table repaints.
void CaseListWindow::FillCaseList()
{
    m_listView->setRowCount(0);
    try {
        const std::vector<CaseListEntry> lines = m_store.readCases();
        m_listView->setUpdatesEnabled(false);
        for (const CaseListEntry& line : lines)
            addLine(line);
        m_listView->setUpdatesEnabled(true);
    } catch (const std::exception& error) {
        m_listView->setUpdatesEnabled(true);
        reportError(error);
    }
    // The buttons follow the new, empty selection once the filling is done.
    ListView1Change();
}

std::vector<int> CaseListWindow::selectedLines() const
{
    // Lines are selected whole, so the selection's ranges name them (and are far quicker to walk
    // than selectedRows() over thousands of ranges).
    std::vector<int> rows;
    for (const QItemSelectionRange& range : m_listView->selectionModel()->selection())
        for (int row = range.top(); row <= range.bottom(); ++row)
            rows.push_back(row);
    // Sorted ascending with duplicates dropped; removeLines depends on the ascending order.
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows;
}

// True when the row's case number and all three cells' text are exactly what addLine would produce
// for this entry; the row must exist.
bool CaseListWindow::lineShows(int row, const CaseListEntry& line) const
{
    return CaseNumberAt(row) == line.SEQ && m_listView->item(row, 0)->text() == CaseCaption(line.GYOSYA_NAME, line.SEQ)
        && m_listView->item(row, 1)->text() == DebtorCaption(line.NAME)
        && m_listView->item(row, 2)->text() == QString::fromStdString(FormatAmount(line.rows));
}

// Re-reads the cases and rebuilds the table only when something shown differs. The selection,
// current line and scroll position are carried over by case number rather than by row.
void CaseListWindow::RefreshCaseList()
{
    std::vector<CaseListEntry> lines;
    try {
        lines = m_store.readCases();
    } catch (const std::exception& error) {
        // The lines shown stay as they were.
        reportError(error);
        return;
    }
    // The list is current only if it has as many lines as the store returned and each line matches
    // in order; a different length skips the comparison.
    bool current = static_cast<int>(lines.size()) == m_listView->rowCount();
    for (int row = 0; current && row < m_listView->rowCount(); ++row)
        current = lineShows(row, lines[static_cast<std::size_t>(row)]);
    if (current)
        return;

    // Selected and current lines are remembered by case number, since a case may sit on a
    // different row in the new list.
    std::set<int> selectedCases;
    for (int row : selectedLines())
        selectedCases.insert(CaseNumberAt(row));
    const int currentRow = m_listView->currentRow();
    const int currentCase = currentRow >= 0 ? CaseNumberAt(currentRow) : -1;
    const int scrolled = m_listView->verticalScrollBar()->value();
    {
        // Signals are blocked so that neither the rebuild nor the restored selection calls
        // ListView1Change per line; it runs once at the end.
        const QSignalBlocker quiet(m_listView);
        m_listView->setUpdatesEnabled(false);
        m_listView->setRowCount(0);
        QItemSelection kept;
        QModelIndex currentLine;
        for (const CaseListEntry& line : lines) {
            addLine(line);
            const QModelIndex added = m_listView->model()->index(m_listView->rowCount() - 1, 0);
            // A selected case that the store no longer returns simply drops out of the selection.
            if (selectedCases.count(line.SEQ))
                kept.select(added, added);
            if (line.SEQ == currentCase)
                currentLine = added;
        }
        if (currentLine.isValid())
            m_listView->selectionModel()->setCurrentIndex(currentLine, QItemSelectionModel::NoUpdate);
        m_listView->selectionModel()->select(kept, QItemSelectionModel::Select | QItemSelectionModel::Rows);
        m_listView->setUpdatesEnabled(true);
    }
    m_listView->verticalScrollBar()->setValue(scrolled);
    ListView1Change();
}

// Each time the window becomes active, for example on coming back from another program, a refresh
// is scheduled.
void CaseListWindow::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        scheduleRefresh();
}

// Several activations before the event loop runs collapse into one refresh through
// m_refreshPending. The refresh is skipped, not retried, while a deletion runs or any modal dialog
// is open. The timer is tied to this window, so it does not fire once the window is gone.
void CaseListWindow::scheduleRefresh()
{
    if (m_refreshPending)
        return;
    m_refreshPending = true;
    QTimer::singleShot(0, this, [this] {
        m_refreshPending = false;
        if (!m_busy && !QApplication::activeModalWidget())
            RefreshCaseList();
    });
}

// One more than the case number on the last line, or 0 for an empty list; a last line holding 7
// gives 8.
int CaseListWindow::NewCaseNumber() const
{
    const int rows = m_listView->rowCount();
    return rows == 0 ? 0 : m_listView->item(rows - 1, 0)->data(kSeqRole).toInt() + 1;
}

// The row must exist and have its first cell, as every line added by addLine does.
int CaseListWindow::CaseNumberAt(int row) const
{
    return m_listView->item(row, 0)->data(kSeqRole).toInt();
}

void CaseListWindow::ListView1Change()
{
    // Counts whole selected rows, so each line counts once whatever its columns.
    const int selected = static_cast<int>(m_listView->selectionModel()->selectedRows().size());
    const CaseButtonStates states = CaseButtonStatesFor(selected, m_wizardAvailable);
    m_addButton->setEnabled(states.add);
    m_refButton->setEnabled(states.reference);
    m_upButton->setEnabled(states.change);
    m_delButton->setEnabled(states.remove);
}

void CaseListWindow::DelBtn1Click()
{
    // Rows come sorted ascending, which removeLines needs and which puts seqs in the same order.
    const std::vector<int> rows = selectedLines();
    if (rows.empty())
        return;
    // The question names what goes: the case's creditor and debtor as listed, or how many cases.
    const QString what = rows.size() == 1
        ? m_listView->item(rows.front(), 0)->text() + QStringLiteral(" / ") + m_listView->item(rows.front(), 1)->text()
        : QStringLiteral("選択した%1件").arg(rows.size());
    // Any answer but OK leaves the list untouched.
    if (Ask(AskKind::Confirmation, QStringLiteral("このﾃﾞｰﾀを削除してもよろしいですか？\r\n") + what,
            AskButtons::OkCancel)
        != AskAnswer::Ok)
        return;

    // Case numbers are read before anything is removed, because the rows point into the table that
    // is about to change.
    std::vector<int> seqs;
    seqs.reserve(rows.size());
    for (int row : rows)
        seqs.push_back(m_listView->item(row, 0)->data(kSeqRole).toInt());

    // The line numbers read above must stay put until the deleted lines are off.
    m_busy = true;
    m_listView->setUpdatesEnabled(false);
    WaitCursor wait;
    std::size_t deleted = 0;
    std::exception_ptr failure;
    {
        // Shown only when the deletion lasts longer than a moment.
        QProgressDialog progress(QStringLiteral("削除しています…"), QString(), 0, static_cast<int>(seqs.size()), this);
        progress.setObjectName(QStringLiteral("DeleteProgress"));
        progress.setWindowTitle(windowTitle());
        // Without a cancel button the user cannot stop the deletion part-way.
        progress.setCancelButton(nullptr);
        // Window-modal, so this window takes no input while the dialog is shown.
        progress.setWindowModality(Qt::WindowModal);
        progress.setMinimumDuration(kDeleteProgressDelayMs);
        progress.setValue(0);
        try {
            // The callback receives how many cases are gone so far. deleted keeps the last count
            // for removing lines, and the dialog shows it.
            m_store.deleteCases(seqs, [&](std::size_t count) {
                deleted = count;
                progress.setValue(static_cast<int>(count));
            });
        } catch (...) {
            failure = std::current_exception();
        }
    }
    // A line leaves the list once its case is gone, so a failure part-way keeps the rest of the
    // selection listed (and selected).
    removeLines(rows, std::min(deleted, rows.size()));
    m_listView->setUpdatesEnabled(true);
    m_busy = false;
    // The busy cursor ends before any message box appears.
    wait.release();
    ListView1Change();
    // The error is reported once the window is whole again; one that is no std::exception goes on
    // to the caller.
    if (failure) {
        try {
            std::rethrow_exception(failure);
        } catch (const std::exception& error) {
            reportError(error);
        }
        return;
    }
    // After a clean deletion the list is re-read so that other changes show. When the removal
    // already matches the store, nothing is rebuilt.
    RefreshCaseList();
}

// count is how many of the ascending selectedRows were deleted; those are the first count entries.
void CaseListWindow::removeLines(const std::vector<int>& selectedRows, std::size_t count)
{
    // The selection is taken off while lines go (each removal would otherwise walk every selected
    // line) and put back on the lines still selected; the buttons follow it once, afterwards.
    const QSignalBlocker quiet(m_listView);
    m_listView->clearSelection();
    // Runs of neighbouring lines go at once, from the bottom up so the rows above keep their
    // numbers.
    for (std::size_t end = count; end > 0;) {
        // Walks back while the previous selected row lies directly above. For example, selected
        // rows 2, 3, 4, 7, 9 with count 4 remove row 7 first, then rows 2 to 4 in one call.
        std::size_t begin = end - 1;
        while (begin > 0 && selectedRows[begin - 1] == selectedRows[begin] - 1)
            --begin;
        m_listView->model()->removeRows(selectedRows[begin], static_cast<int>(end - begin));
        end = begin;
    }
    // Every removed line lay above the lines still selected.
    QItemSelection kept;
    const int removed = static_cast<int>(count);
    // Each still-selected row moves up by count; in the example, row 9 becomes row 5 and is
    // selected again.
    for (std::size_t i = count; i < selectedRows.size(); ++i) {
        const QModelIndex line = m_listView->model()->index(selectedRows[i] - removed, 0);
        kept.select(line, line);
    }
    m_listView->selectionModel()->select(kept, QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

// Passes the error to the handler given at construction, or, when none was given, shows its text
// in a plain message box.
void CaseListWindow::reportError(const std::exception& error)
{
    if (m_reportError)
        m_reportError(error);
    else
        Ask(AskKind::Plain, QString::fromUtf8(error.what()), AskButtons::Ok);
}

} // namespace rivola
