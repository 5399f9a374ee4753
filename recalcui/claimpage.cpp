/*
 * Builds and runs the page that works out the overpayment claim on a chosen day from the editor's
 * case. It reads and writes the editor's attributes directly: the claim day, the day the debtor
 * knew, the demand day and the way (continuous or separate). refresh() puts the way into the radio
 * buttons, shows the days and calls calculate(). calculate() keeps the result in m_sheet, and
 * showSheet() fills the tables, the fee labels and the relief text from it. Every change of a day
 * or of the way runs calculate() again, and the print and PDF buttons work on the sheet held then.
 */
#include "recalcui/claimpage.h"

#include "input/dateinput.h"
#include "input/usewesterndates.h"
#include "platform/os/ask.h"
#include "recalc/daynumber.h"
#include "statement/claimsummary.h"
#include "statement/printstatement.h"
#include "util/helppage.h"
#include "util/waitcursor.h"

#include <QApplication>
#include <QClipboard>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPageLayout>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>

namespace rivola {
namespace {

// The widest text each column of the transaction lines holds; a column takes that or its header,
// whichever is wider, in the page's font.
const char* const kWidestCells[ClaimLineColumns] = {"平00/00/00～平00/00/00", "000,000,000", "00,000,000",
    "000,000,000", "000,000,000", "平00/00/00", "平00/00/00", "残り0000日"};

// A read-only cell, vertically centred; it can be selected but not edited.
QTableWidgetItem* item(const QString& text, Qt::Alignment alignment)
{
    auto* cell = new QTableWidgetItem(text);
    cell->setTextAlignment(alignment | Qt::AlignVCenter);
    cell->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    return cell;
}

// A display-only table with no editing, no selection and no focus. Rows are fixed at 20 pixels,
// which the totals table's fixed height below depends on.
QTableWidget* table(const char* name, int columns, QWidget* parent)
{
    auto* view = new QTableWidget(0, columns, parent);
    view->setObjectName(QString::fromLatin1(name));
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setSelectionMode(QAbstractItemView::NoSelection);
    view->setFocusPolicy(Qt::NoFocus);
    view->verticalHeader()->setDefaultSectionSize(20);
    view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    view->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    view->horizontalHeader()->setHighlightSections(false);
    return view;
}

// A date field as the other pages have it: a button and the read-only edit open the date input.
QLineEdit* dateEdit(const char* name, QWidget* parent, QObject* filter)
{
    // Read-only, so the date cannot be typed. The filter (the page) turns a mouse press into the
    // date input; see eventFilter.
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setReadOnly(true);
    edit->setFixedWidth(150);
    edit->installEventFilter(filter);
    return edit;
}

QPushButton* dayButton(const char* name, const QString& caption, QWidget* parent)
{
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(QString::fromLatin1(name));
    // Not auto-default and without focus, so Enter never presses it.
    button->setAutoDefault(false);
    button->setFocusPolicy(Qt::NoFocus);
    button->setFixedWidth(70);
    return button;
}

QToolButton* clearButton(const char* name, const QString& hint, QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setText(QStringLiteral("消去"));
    button->setToolTip(hint);
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

// Turns a QDate into the DayNumber used by the attributes and the claim.
DayNumber dayOf(const QDate& date)
{
    return DayNumberFromYmd(date.year(), date.month(), date.day());
}

} // namespace

QString ClaimHelpPage()
{
    return QStringLiteral("claim.html");
}

ClaimPage::ClaimPage(CaseEditor& editor, QWidget* parent)
    : QWidget(parent)
    , m_editor(editor)
{
    // The widgets are built once here; nothing is shown until refresh() is called.
    build();
}

void ClaimPage::build()
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 8, 12, 6);
    layout->setSpacing(5);

    auto* fields = new QGridLayout;
    fields->setHorizontalSpacing(6);
    fields->setVerticalSpacing(4);
    auto* claimDayBtn = dayButton("ClaimDayBtn", QStringLiteral("請求日"), this);
    // The page itself is each date edit's event filter.
    m_claimDayEdit = dateEdit("ClaimDayEdit", this, this);
    m_claimDayBeside = new QLabel(this);
    m_claimDayBeside->setObjectName(QStringLiteral("ClaimDayBeside"));
    auto* knewDayBtn = dayButton("KnewDayBtn", QStringLiteral("知った日"), this);
    m_knewDayEdit = dateEdit("KnewDayEdit", this, this);
    auto* knewClear = clearButton("KnewDayClearBtn", QStringLiteral("知った日を消去します。"), this);
    auto* demandDayBtn = dayButton("DemandDayBtn", QStringLiteral("催告日"), this);
    m_demandDayEdit = dateEdit("DemandDayEdit", this, this);
    auto* demandClear = clearButton("DemandDayClearBtn", QStringLiteral("催告日を消去します。"), this);

    auto* way = new QGroupBox(QStringLiteral("取引の扱い"), this);
    way->setObjectName(QStringLiteral("WayGroup"));
    auto* wayLayout = new QHBoxLayout(way);
    wayLayout->setContentsMargins(10, 2, 10, 2);
    m_continuous = new QRadioButton(QStringLiteral("一連（一つの取引）"), way);
    m_continuous->setObjectName(QStringLiteral("IchirenRadio"));
    m_separate = new QRadioButton(QStringLiteral("分断（区切りごとの取引）"), way);
    m_separate->setObjectName(QStringLiteral("BundanRadio"));
    // Only the starting state; refresh() sets the way from BUNDAN.
    m_continuous->setChecked(true);
    wayLayout->addWidget(m_continuous);
    wayLayout->addWidget(m_separate);

    fields->addWidget(claimDayBtn, 0, 0);
    fields->addWidget(m_claimDayEdit, 0, 1);
    fields->addWidget(m_claimDayBeside, 0, 2, 1, 2);
    fields->addWidget(way, 0, 4, 1, 4);
    fields->addWidget(knewDayBtn, 1, 0);
    fields->addWidget(m_knewDayEdit, 1, 1);
    fields->addWidget(knewClear, 1, 2);
    fields->addWidget(demandDayBtn, 1, 4);
    fields->addWidget(m_demandDayEdit, 1, 5);
    fields->addWidget(demandClear, 1, 6);
    // Columns 3 and 7 take the spare width, so the fields keep their sizes and stay at the left.
    fields->setColumnStretch(3, 1);
    fields->setColumnStretch(7, 1);
    layout->addLayout(fields);

    m_message = new QLabel(this);
    m_message->setObjectName(QStringLiteral("ClaimMessage"));
    m_message->setWordWrap(true);
    // A red message line, hidden until calculate() has something to say.
    QPalette red = m_message->palette();
    red.setColor(QPalette::WindowText, Qt::red);
    m_message->setPalette(red);
    m_message->hide();
    layout->addWidget(m_message);

    m_lines = table("ClaimLines", ClaimLineColumns, this);
    m_lines->verticalHeader()->hide();
    int width = 0;
    for (int c = 0; c < ClaimLineColumns; ++c) {
        m_lines->setHorizontalHeaderItem(c, new QTableWidgetItem(ClaimLineHeader(c)));
        const QFontMetrics metrics(m_lines->font());
        // Each column is as wide as its sample text or its header, whichever is wider, plus 14
        // pixels of padding.
        const int columnWidth = std::max(metrics.horizontalAdvance(QString::fromUtf8(kWidestCells[c])),
                                    metrics.horizontalAdvance(ClaimLineHeader(c)))
            + 14;
        m_lines->setColumnWidth(c, columnWidth);
        width += columnWidth;
    }
    // The table is fixed to the sum of the columns plus both frames and room for a vertical scroll
    // bar, so it never needs a horizontal one.
    m_lines->setFixedWidth(width + 2 * m_lines->frameWidth() + m_lines->verticalScrollBar()->sizeHint().width());
    layout->addWidget(m_lines, 1);

    auto* below = new QHBoxLayout;
    below->setSpacing(16);
    m_totals = table("ClaimTotals", 3, this);
    m_totals->setRowCount(ClaimTotalRows);
    for (int row = 0; row < ClaimTotalRows; ++row)
        m_totals->setVerticalHeaderItem(row, new QTableWidgetItem(ClaimTotalRowName(row)));
    const QFontMetrics totalsMetrics(m_totals->font());
    // All three columns take the width of the third column's name in its continuous form, plus 16
    // pixels.
    const int totalsColumn = totalsMetrics.horizontalAdvance(ClaimTotalColumnName(2, false)) + 16;
    for (int c = 0; c < 3; ++c)
        m_totals->setColumnWidth(c, totalsColumn);
    // The row header is sized to the second row's name.
    const int rowNames = totalsMetrics.horizontalAdvance(ClaimTotalRowName(1)) + 16;
    m_totals->verticalHeader()->setFixedWidth(rowNames);
    m_totals->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_totals->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Exactly the header and the four rows: no empty band below or beside them.
    m_totals->setFixedSize(rowNames + 3 * totalsColumn + 2 * m_totals->frameWidth(),
        m_totals->horizontalHeader()->sizeHint().height() + ClaimTotalRows * 20 + 2 * m_totals->frameWidth());
    below->addWidget(m_totals);

    auto* fee = new QGridLayout;
    fee->setVerticalSpacing(6);
    // Adds a caption and an empty value label to the fee grid. The value label can be selected
    // with the mouse so it can be copied; showSheet fills it.
    const auto feeLine = [&](int row, const QString& caption, const char* name) {
        fee->addWidget(new QLabel(caption, this), row, 0);
        auto* value = new QLabel(this);
        value->setObjectName(QString::fromLatin1(name));
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        fee->addWidget(value, row, 1);
        return value;
    };
    m_claimValue = feeLine(0, QStringLiteral("訴額"), "ClaimValue");
    m_stampFee = feeLine(1, QStringLiteral("印紙額"), "StampFee");
    m_court = feeLine(2, QStringLiteral("管轄"), "Court");
    fee->setColumnMinimumWidth(1, 160);
    // The empty fourth row takes the spare height, so the three lines stay at the top.
    fee->setRowStretch(3, 1);
    below->addLayout(fee);
    below->addStretch();
    layout->addLayout(below);

    auto* reliefRow = new QHBoxLayout;
    auto* reliefLabel = new QLabel(QStringLiteral("請求の趣旨"), this);
    reliefLabel->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    m_relief = new QPlainTextEdit(this);
    m_relief->setObjectName(QStringLiteral("ReliefSoughtText"));
    // Read-only; the text leaves the page only through the copy button.
    m_relief->setReadOnly(true);
    m_relief->setFixedHeight(58);
    m_copyBtn = new QPushButton(QStringLiteral("コピー"), this);
    m_copyBtn->setObjectName(QStringLiteral("CopyReliefBtn"));
    m_copyBtn->setToolTip(QStringLiteral("請求の趣旨をクリップボードにコピーします。"));
    m_copyBtn->setAutoDefault(false);
    reliefRow->addWidget(reliefLabel);
    reliefRow->addWidget(m_relief, 1);
    reliefRow->addWidget(m_copyBtn, 0, Qt::AlignTop);
    layout->addLayout(reliefRow);

    auto* buttons = new QHBoxLayout;
    m_printBtn = new QPushButton(QStringLiteral("印刷"), this);
    m_printBtn->setObjectName(QStringLiteral("ClaimPrintBtn"));
    m_printBtn->setToolTip(QStringLiteral("請求の概要（A4 1枚）をプリンタに出力します。"));
    m_pdfBtn = new QPushButton(QStringLiteral("PDF保存"), this);
    m_pdfBtn->setObjectName(QStringLiteral("ClaimPdfBtn"));
    m_pdfBtn->setToolTip(QStringLiteral("請求の概要（A4 1枚）をPDFファイルに保存します。"));
    auto* help = new QPushButton(QStringLiteral("ヘルプ"), this);
    help->setObjectName(QStringLiteral("ClaimHelpBtn"));
    help->setToolTip(QStringLiteral("このページの説明を表示します（F1）。"));
    // None of the three is auto-default, so Enter on the page presses none of them.
    for (QPushButton* button : {m_printBtn, m_pdfBtn, help}) {
        button->setAutoDefault(false);
        buttons->addWidget(button);
    }
    buttons->addStretch();
    layout->addLayout(buttons);

    connect(claimDayBtn, &QPushButton::clicked, this, &ClaimPage::ClaimDayBtnClick);
    connect(knewDayBtn, &QPushButton::clicked, this, &ClaimPage::KnewDayBtnClick);
    connect(demandDayBtn, &QPushButton::clicked, this, &ClaimPage::DemandDayBtnClick);
    // Each clear button passes the attribute itself, so clearDay() sets that stored day to 0.
    connect(knewClear, &QToolButton::clicked, this, [this] { clearDay(m_editor.attributes().SITTA_DAY); });
    connect(demandClear, &QToolButton::clicked, this, [this] { clearDay(m_editor.attributes().SAIKOKU_DAY); });
    // Only the separate button is connected; a switch between the two toggles it either way. While
    // refresh() sets the button, m_loading keeps this from writing BUNDAN and calculating a second
    // time.
    connect(m_separate, &QRadioButton::toggled, this, [this](bool separate) {
        if (!m_loading)
            setWay(separate);
    });
    connect(m_copyBtn, &QPushButton::clicked, this,
        [this] { QGuiApplication::clipboard()->setText(m_relief->toPlainText()); });
    connect(m_printBtn, &QPushButton::clicked, this, &ClaimPage::PrintBtnClick);
    connect(m_pdfBtn, &QPushButton::clicked, this, &ClaimPage::PdfBtnClick);
    connect(help, &QPushButton::clicked, this, [] { ShowHelpPage(ClaimHelpPage()); });
}

DayNumber ClaimPage::claimDay() const
{
    // A SEIKYU_DAY of 0 means no claim day was chosen, and today's date is used instead. Today
    // comes from the print UI when one is set (tests script it), otherwise from a default
    // StatementPrintUi.
    const DayNumber chosen = m_editor.attributes().SEIKYU_DAY;
    if (chosen != 0)
        return chosen;
    StatementPrintUi plain;
    return dayOf((m_printUi ? m_printUi : &plain)->today());
}

void ClaimPage::refresh()
{
    m_loading = true;
    // BUNDAN 1 means separate; any other value shows continuous.
    QRadioButton* chosen = m_editor.attributes().BUNDAN == 1 ? m_separate : m_continuous;
    chosen->setChecked(true);
    // The page takes the typing on the way chosen.
    setFocusProxy(chosen);
    m_loading = false;
    showDays();
    calculate();
}

void ClaimPage::showDays()
{
    const CaseAttributes& a = m_editor.attributes();
    const DayNumber day = claimDay();
    m_claimDayEdit->setText(DateFieldText(day));
    // The side label gets a note when the day shown is today's default rather than a chosen day.
    m_claimDayBeside->setText(DateBesideText(day) + (a.SEIKYU_DAY == 0 ? QStringLiteral("　今日") : QString()));
    // A knew or demand day of 0 shows an empty field.
    m_knewDayEdit->setText(a.SITTA_DAY != 0 ? DateFieldText(a.SITTA_DAY) : QString());
    m_demandDayEdit->setText(a.SAIKOKU_DAY != 0 ? DateFieldText(a.SAIKOKU_DAY) : QString());
}

void ClaimPage::calculate()
{
    // Cleared first, so a skipped or failed calculation leaves no earlier sheet for showSheet or
    // the print buttons.
    m_sheet.reset();
    QString message;
    const DayNumber day = claimDay();
    const DayNumber last = m_editor.lastHistoryDay();
    // Checks run in order: an empty history gives no sheet, and then a claim day before the last
    // history day gives none. For example, if the last row is dated later than the claim day, only
    // the too-early message is shown.
    if (m_editor.history().empty()) {
        message = NoStatementRowsText();
    } else if (day < last) {
        message = ClaimDayTooEarlyText(day, last, UseWesternDates());
    } else {
        try {
            const WaitCursor wait;
            // Only a std::exception is caught, and its what() becomes the message.
            m_sheet = MakeClaimSheet(m_editor.attributes(), m_editor.claimOn(day), UseWesternDates());
        } catch (const std::exception& error) {
            message = QStringLiteral("請求を計算できません：") + QString::fromUtf8(error.what());
        }
    }
    m_message->setText(message);
    // The message line takes space only when there is a message.
    m_message->setVisible(!message.isEmpty());
    showSheet();
}

void ClaimPage::showSheet()
{
    const bool shown = m_sheet.has_value();
    // Without a sheet, the lines table is emptied and the totals, fees and relief are cleared
    // below.
    m_lines->setRowCount(shown ? static_cast<int>(m_sheet->lines.size()) : 0);
    m_totals->clearContents();
    for (int c = 0; c < 3; ++c)
        m_totals->setHorizontalHeaderItem(
            c, new QTableWidgetItem(ClaimTotalColumnName(c, shown && m_sheet->separateChosen)));
    m_claimValue->clear();
    m_stampFee->clear();
    m_court->clear();
    m_relief->clear();
    for (QPushButton* button : {m_copyBtn, m_printBtn, m_pdfBtn})
        button->setEnabled(shown);
    if (!shown)
        return;
    for (int row = 0; row < static_cast<int>(m_sheet->lines.size()); ++row) {
        const ClaimLine& line = m_sheet->lines[static_cast<std::size_t>(row)];
        for (int c = 0; c < ClaimLineColumns; ++c) {
            auto* cell = item(
                line.cells[static_cast<std::size_t>(c)], IsClaimAmountColumn(c) ? Qt::AlignRight : Qt::AlignHCenter);
            // Only the last column of an urgent line turns red.
            if (c == ClaimLineColumns - 1 && line.urgent)
                cell->setForeground(QColor(Qt::red));
            m_lines->setItem(row, c, cell);
        }
    }
    for (int row = 0; row < ClaimTotalRows; ++row)
        for (int c = 0; c < 3; ++c)
            m_totals->setItem(row, c,
                item(m_sheet->totals[static_cast<std::size_t>(row)][static_cast<std::size_t>(c)], Qt::AlignRight));
    m_claimValue->setText(m_sheet->claimValue);
    m_stampFee->setText(m_sheet->stampFee);
    m_court->setText(m_sheet->court);
    m_relief->setPlainText(m_sheet->reliefSought);
}

void ClaimPage::setWay(bool separate)
{
    // The way chosen is stored in the case and the claim is worked out again.
    m_editor.attributes().BUNDAN = separate ? 1 : 0;
    calculate();
}

void ClaimPage::clearDay(DayNumber& day)
{
    // day refers to one of the editor's attributes, so 0 clears the stored day.
    day = 0;
    showDays();
    calculate();
}

void ClaimPage::ClaimDayBtnClick()
{
    // AskDate is true when a day was chosen. Only the claim day runs showDays again, because its
    // side label (and the today note) is not given to AskDate.
    if (AskDate(window(), DateField {m_claimDayEdit, nullptr, &m_editor.attributes().SEIKYU_DAY})) {
        showDays();
        calculate();
    }
}

void ClaimPage::KnewDayBtnClick()
{
    // The knew day's edit is given to AskDate, so only the claim has to be worked out again.
    if (AskDate(window(), DateField {m_knewDayEdit, nullptr, &m_editor.attributes().SITTA_DAY}))
        calculate();
}

void ClaimPage::DemandDayBtnClick()
{
    if (AskDate(window(), DateField {m_demandDayEdit, nullptr, &m_editor.attributes().SAIKOKU_DAY}))
        calculate();
}

void ClaimPage::PrintBtnClick()
{
    // Without a sheet there is nothing to print; the button is then disabled anyway.
    if (!m_sheet)
        return;
    StatementPrintUi plain;
    StatementPrintUi& ui = m_printUi ? *m_printUi : plain;
    if (!ui.printerAvailable()) {
        Ask(AskKind::Error, QStringLiteral("プリンタがありません"));
        return;
    }
    // A4 portrait, page 1 only, set before the dialog so it opens with these settings.
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setPageOrientation(QPageLayout::Portrait);
    printer.setFromTo(1, 1);
    if (!ui.askPrintDialog(printer, this))
        return;
    // The job name is set after the dialog, so what the dialog did does not replace it.
    printer.setDocName(ClaimSummaryJobTitle());
    QString problem;
    {
        // The hourglass ends before an error box is shown.
        const WaitCursor wait;
        problem = PrintClaimSummaryOn(printer, *m_sheet);
    }
    if (!problem.isEmpty())
        Ask(AskKind::Error, QStringLiteral("印刷できませんでした。\n") + problem);
}

void ClaimPage::PdfBtnClick()
{
    if (!m_sheet)
        return;
    StatementPrintUi plain;
    StatementPrintUi& ui = m_printUi ? *m_printUi : plain;
    const ClaimSheet& sheet = *m_sheet;
    // The suggested name joins the debtor with _請求 and today's date. The writer captures the sheet
    // by reference and uses it only during this call.
    SavePdfAs(this, ui, SuggestedPdfName(sheet.debtor + QStringLiteral("_請求"), ui.today()),
        [&sheet](const QString& path) { return WriteClaimSummaryPdf(sheet, path); });
}

bool ClaimPage::eventFilter(QObject* watched, QEvent* event)
{
    // A mouse press on any of the three date edits opens its date input and is consumed; every
    // other event goes on as usual.
    if (event->type() == QEvent::MouseButtonPress) {
        if (watched == m_claimDayEdit) {
            ClaimDayBtnClick();
            return true;
        }
        if (watched == m_knewDayEdit) {
            KnewDayBtnClick();
            return true;
        }
        if (watched == m_demandDayEdit) {
            DemandDayBtnClick();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace rivola
