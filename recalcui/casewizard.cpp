#include "recalcui/casewizard.h"

#include "db/casestore.h"
#include "input/dateinput.h"
#include "input/numberedit.h"
#include "input/usewesterndates.h"
#include "platform/os/ask.h"
#include "platform/os/fonts.h"
#include "platform/os/settings.h"
#include "recalc/displayformat.h"
#include "recalcui/historygrid.h"
#include "recalcui/rangedeletedialog.h"
#include "recalcui/ratechangedialog.h"
#include "recalcui/repaymentscheduledialog.h"
#include "recalcui/resulttablemodel.h"
#include "util/waitcursor.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTableView>
#include <QVBoxLayout>

#include <cmath>

namespace rivola {

namespace {

constexpr int kClientWidth = 844;
constexpr int kClientHeight = 648;

const QString kNextCaption = QStringLiteral("次へ(&N) >");
const QString kDoneCaption = QStringLiteral("完了");

void ShowWarning(const std::string& text)
{
    Ask(AskKind::Warning, QString::fromStdString(text), AskButtons::Ok);
}

std::int32_t WholeYen(long double value)
{
    const long double whole = std::trunc(value);
    if (whole >= 2147483647.0L)
        return 2147483647;
    if (whole <= -2147483648.0L)
        return -2147483647 - 1;
    return static_cast<std::int32_t>(whole);
}

} // namespace

CaseWizard::CaseWizard(int seq, WizardMode mode, const QString& databaseFolder,
    std::function<void(const std::exception&)> reportError, QWidget* parent)
    : QDialog(parent)
    , m_seq(seq)
    , m_mode(mode)
    , m_databaseFolder(databaseFolder)
    , m_reportError(std::move(reportError))
{
    setObjectName(QStringLiteral("Tessaro50AF"));
    setWindowTitle(QStringLiteral("引直計算の入力ウイザード"));
    setFont(UiFont(QStringLiteral("ＭＳ Ｐゴシック"), 12));
    SetUseWesternDates(Settings(AppKey()).readYesNo(QStringLiteral("SETTING"), QStringLiteral("SEIREKI"), false));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 8);
    layout->setSpacing(8);
    m_pages = new QStackedWidget(this);
    m_pages->setObjectName(QStringLiteral("PageControl1"));
    layout->addWidget(m_pages, 1);
    buildPages();

    auto* rule = new QFrame(this);
    rule->setFrameShape(QFrame::HLine);
    rule->setFrameShadow(QFrame::Sunken);
    layout->addWidget(rule);
    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(12, 0, 12, 0);
    auto makeButton = [this](const char* name, const QString& caption) {
        auto* button = new QPushButton(caption, this);
        button->setObjectName(QString::fromLatin1(name));
        button->setAutoDefault(false);
        button->setDefault(false);
        button->setFixedSize(100, 26);
        return button;
    };
    m_priorBtn = makeButton("PriorBtn", QStringLiteral("< 戻る(&B)"));
    m_nextBtn = makeButton("NextBtn", kNextCaption);
    m_cancelBtn = makeButton("CancelBtn", QStringLiteral("キャンセル"));
    m_priorBtn->setEnabled(false);
    buttons->addStretch();
    buttons->addWidget(m_priorBtn);
    buttons->addWidget(m_nextBtn);
    buttons->addSpacing(12);
    buttons->addWidget(m_cancelBtn);
    layout->addLayout(buttons);
    connect(m_nextBtn, &QPushButton::clicked, this, &CaseWizard::NextBtnClick);
    connect(m_priorBtn, &QPushButton::clicked, this, &CaseWizard::PriorBtnClick);
    connect(m_cancelBtn, &QPushButton::clicked, this, &QDialog::reject);

    setFixedSize(kClientWidth, kClientHeight);
    if (parent)
        move(parent->frameGeometry().center() - rect().center());
    qApp->installEventFilter(this);

    m_radioNew->setChecked(true);
    m_pages->setCurrentWidget(m_tabSheet1);
}

CaseWizard::~CaseWizard()
{
    qApp->removeEventFilter(this);
}

bool CaseWizard::Open()
{
    if (m_mode == WizardMode::New) {
        m_radioNew->setChecked(true);
        m_radioNew->setFocus();
        return true;
    }
    std::optional<StoredCase> stored;
    try {
        WaitCursor wait;
        stored = LoadCase(m_databaseFolder, m_seq);
    } catch (const std::exception& error) {
        m_reportError(error);
        return false;
    }
    if (!stored) {
        // Deleted meanwhile (by another PC): an empty case with the same number, saved anew.
        markCaseMissing();
        return true;
    }
    loadCase(stored->attributes, stored->history);
    if (m_mode == WizardMode::Change) {
        m_radioChange->setChecked(true);
        m_radioChange->setFocus();
        return true;
    }
    m_radioReference->setChecked(true);
    m_recalcList.copyFrom(m_historyList);
    if (!runLenderCalculation())
        return false;
    m_pages->setCurrentWidget(m_tabSheet5);
    m_lenderGrid->setFocus();
    return true;
}

void CaseWizard::markCaseMissing()
{
    m_radioNew->setChecked(true);
    m_radioReference->setEnabled(false);
    m_radioChange->setEnabled(false);
    m_radioDelete->setEnabled(false);
    m_creditor->clear();
    m_debtor->clear();
    m_radioNew->setFocus();
}

void CaseWizard::loadCase(const CaseAttributes& attributes, const std::vector<T_RIREKI_REC>& history)
{
    m_creditor->setText(QString::fromStdString(attributes.GYOSYA_NAME));
    m_debtor->setText(QString::fromStdString(attributes.NAME));
    m_remarks->setText(QString::fromStdString(attributes.BIKO));
    m_startDay = attributes.START_DAY;
    if (m_startDay != 0) {
        m_startDateEdit->setText(DateFieldText(m_startDay));
        m_startDateBeside->setText(DateBesideText(m_startDay));
    }
    m_startBalance->setValue(attributes.START_KARI);
    m_referenceBorrowing->setValue(attributes.HIKI_RIRITU);
    m_rate->setValue(attributes.RIRITSU);
    if (QAbstractButton* method = m_method->button(attributes.KEISAN_KIND))
        method->setChecked(true);
    m_borrowingDay->setChecked(attributes.SYONITI_UMU);
    m_overpaymentRate->setValue(attributes.KABARAI_RIRITSU);
    (attributes.KABARAI_HOUTEI == 1 ? m_statutoryOverpaymentRate : m_fixedOverpaymentRate)->setChecked(true);
    (attributes.SEISAN_KIND != 0 ? m_settleAtEnd : m_settleEachTime)->setChecked(true);
    m_inputOrder->setChecked(attributes.CHECKBOX == 1);
    m_historyList.clear();
    for (const T_RIREKI_REC& row : history)
        m_historyList.add(row);
}

CaseAttributes CaseWizard::attributes() const
{
    CaseAttributes attributes;
    attributes.SEQ = m_seq;
    attributes.GYOSYA_NAME = m_creditor->text().toStdString();
    attributes.NAME = m_debtor->text().toStdString();
    attributes.BIKO = m_remarks->text().toStdString();
    attributes.START_DAY = m_startDay;
    attributes.KEISAN_KIND = std::max(0, m_method->checkedId());
    attributes.RIRITSU = static_cast<double>(m_rate->Value());
    attributes.KABARAI_RIRITSU = static_cast<double>(m_overpaymentRate->Value());
    attributes.START_KARI = WholeYen(m_startBalance->Value());
    attributes.HIKI_RIRITU = WholeYen(m_referenceBorrowing->Value());
    attributes.SYONITI_UMU = m_borrowingDay->isChecked();
    attributes.SEISAN_KIND = m_settleEachTime->isChecked() ? 0 : 1;
    attributes.CHECKBOX = m_inputOrder->isChecked() ? 1 : 0;
    attributes.KABARAI_HOUTEI = m_statutoryOverpaymentRate->isChecked() ? 1 : 0;
    return attributes;
}

WizardChoice CaseWizard::choice() const
{
    if (m_radioReference->isChecked())
        return WizardChoice::Reference;
    if (m_radioChange->isChecked())
        return WizardChoice::Change;
    if (m_radioDelete->isChecked())
        return WizardChoice::Delete;
    return WizardChoice::New;
}

QWidget* CaseWizard::currentPage() const
{
    return m_pages->currentWidget();
}

std::vector<T_RIREKI_REC> CaseWizard::historyRows() const
{
    std::vector<T_RIREKI_REC> rows;
    rows.reserve(m_historyList.size());
    for (std::size_t i = 0; i < m_historyList.size(); ++i)
        rows.push_back(m_historyList[i]);
    return rows;
}

void CaseWizard::goTo(QWidget* page)
{
    m_pageHistory.push_back(currentPage());
    m_priorBtn->setEnabled(true);
    m_nextBtn->setText(page == m_tabSheet6 ? kDoneCaption : kNextCaption);
    m_pages->setCurrentWidget(page);
    QWidget* first = nullptr;
    if (page == m_tabSheet2)
        first = m_creditor;
    else if (page == m_tabSheet8)
        first = m_startBalance;
    else if (page == m_tabSheet3)
        first = m_rate;
    else if (page == m_tabSheet4)
        first = m_grid;
    else if (page == m_tabSheet5)
        first = m_lenderGrid;
    else if (page == m_tabSheet6)
        first = m_recalcGrid;
    else
        first = m_nextBtn;
    first->setFocus();
}

void CaseWizard::NextBtnClick()
{
    QWidget* page = currentPage();
    if (page == m_tabSheet1) {
        switch (choice()) {
        case WizardChoice::New:
        case WizardChoice::Change:
            m_enterToWindow = true;
            goTo(m_tabSheet2);
            return;
        case WizardChoice::Reference:
            m_recalcList.copyFrom(m_historyList);
            if (runLenderCalculation())
                goTo(m_tabSheet5);
            return;
        case WizardChoice::Delete:
            if (Ask(AskKind::Information, QStringLiteral("データを削除しますか？"), AskButtons::YesCancel)
                != AskAnswer::Yes)
                return;
            if (deleteCase()) {
                m_deleted = true;
                reject();
            }
            return;
        }
    } else if (page == m_tabSheet2) {
        m_enterToWindow = true;
        goTo(m_tabSheet7);
    } else if (page == m_tabSheet7) {
        if (m_startDay == 0) {
            goTo(m_tabSheet3);
            return;
        }
        // The earliest row: after going back from the history page, rows committed without a
        // re-sort may still stand below later ones.
        DayNumber firstDay = 0;
        for (std::size_t i = 0; i < m_historyList.size(); ++i)
            if (i == 0 || m_historyList[i].DATE < firstDay)
                firstDay = m_historyList[i].DATE;
        if (!m_historyList.empty() && m_startDay > firstDay) {
            const QString first = QString::fromStdString(FormatDate(U8(u8"yyyy\"年\"m\"月\"d\"日\""), firstDay));
            const QString question = QStringLiteral("【１件目返済日(") + first
                + QStringLiteral(")】よりも後の[計算開始年月日]は処理できません。") + QStringLiteral("\r\n")
                + QStringLiteral("入力済の[返済履歴データ]を消去しますか？");
            if (Ask(AskKind::Warning, question, AskButtons::YesCancel) != AskAnswer::Yes)
                return;
            m_grid->ClearGrid();
            m_historyList.clear();
        }
        goTo(m_tabSheet8);
    } else if (page == m_tabSheet8) {
        m_enterToWindow = true;
        goTo(m_tabSheet3);
    } else if (page == m_tabSheet3) {
        if (m_rate->Value() == 0) {
            Ask(AskKind::Warning, QStringLiteral("【利率】が未入力です。"), AskButtons::Ok);
            m_rate->setFocus();
            return;
        }
        WaitCursor wait;
        m_grid->ClearGrid();
        m_grid->ShowList();
        m_enterToWindow = false;
        goTo(m_tabSheet4);
    } else if (page == m_tabSheet4) {
        if (m_historyList.empty()) {
            Ask(AskKind::Warning,
                QStringLiteral("【借入・返済履歴データ】が未入力です。\r\n履歴データの入力を行って下さい。"),
                AskButtons::Ok);
            return;
        }
        WaitCursor wait;
        // The calculations need date order; rows committed without a re-sort may still be out of it.
        m_grid->ResortAndShow();
        m_recalcList.copyFrom(m_historyList);
        if (runLenderCalculation())
            goTo(m_tabSheet5);
    } else if (page == m_tabSheet5) {
        if (runRecalculation())
            goTo(m_tabSheet6);
    } else if (page == m_tabSheet6) {
        const WizardChoice chosen = choice();
        if ((chosen == WizardChoice::Change || chosen == WizardChoice::New) && !saveCase())
            return;
        accept();
    }
}

void CaseWizard::PriorBtnClick()
{
    if (m_pageHistory.empty())
        return;
    m_nextBtn->setText(kNextCaption);
    QWidget* page = m_pageHistory.back();
    m_pageHistory.pop_back();
    m_pages->setCurrentWidget(page);
    m_priorBtn->setEnabled(!m_pageHistory.empty());
}

void CaseWizard::RateChangeBtnClick()
{
    RateChangeDialog dialog(*this);
    dialog.exec();
}

void CaseWizard::GenerateBtnClick()
{
    RepaymentScheduleDialog dialog(*this);
    dialog.exec();
}

void CaseWizard::RangeDeleteBtnClick()
{
    RangeDeleteDialog dialog(*this);
    dialog.exec();
}

bool CaseWizard::runLenderCalculation()
{
    try {
        WaitCursor wait;
        m_lenderModel->calculate(m_historyList, attributes(), UseWesternDates(), ShowWarning);
        return true;
    } catch (const std::exception& error) {
        m_reportError(error);
        return false;
    }
}

bool CaseWizard::runRecalculation()
{
    try {
        WaitCursor wait;
        m_recalcModel->calculate(m_recalcList, attributes(), UseWesternDates(), ShowWarning);
        return true;
    } catch (const std::exception& error) {
        m_reportError(error);
        return false;
    }
}

bool CaseWizard::saveCase()
{
    try {
        WaitCursor wait;
        SaveCase(m_databaseFolder, attributes(), historyRows());
        return true;
    } catch (const std::exception& error) {
        m_reportError(error);
        return false;
    }
}

bool CaseWizard::deleteCase()
{
    try {
        WaitCursor wait;
        DeleteCase(m_databaseFolder, m_seq);
        return true;
    } catch (const std::exception& error) {
        m_reportError(error);
        return false;
    }
}

void CaseWizard::askStartDate()
{
    AskDate(this, DateField {m_startDateEdit, m_startDateBeside, &m_startDay});
}

void CaseWizard::clearStartDate()
{
    m_startDay = 0;
    m_startDateEdit->clear();
    m_startDateBeside->clear();
}

void CaseWizard::showTotals(qint64 kariire, qint64 hensai)
{
    m_kariireTotal->setValue(static_cast<long double>(kariire));
    m_hensaiTotal->setValue(static_cast<long double>(hensai));
}

void CaseWizard::printStatement(StatementMode mode)
{
    StatementValues values;
    values.creditor = m_creditor->text();
    values.debtor = m_debtor->text();
    values.remarks = StatementRemarks(m_remarks->text(), m_statutoryOverpaymentRate->isChecked());
    values.hasStart = m_startDay != 0;
    values.startDateText = m_startDateEdit->text();
    values.openingBalance = WholeYen(m_startBalance->Value());
    values.table = &m_recalcModel->table();
    values.rowCount = static_cast<int>(m_historyList.size());
    PrintStatement(mode, values, this, m_printUi);
}

bool CaseWizard::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_startDateEdit && event->type() == QEvent::MouseButtonPress) {
        askStartDate();
        return true;
    }
    if (event->type() == QEvent::KeyPress && m_enterToWindow) {
        const auto* key = static_cast<QKeyEvent*>(event);
        auto* widget = qobject_cast<QWidget*>(watched);
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && widget && widget->window() == this
            && widget != m_note && !m_note->isAncestorOf(widget)) {
            focusNextChild();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void CaseWizard::keyPressEvent(QKeyEvent* event)
{
    // Escape does not close the wizard: a long history typed in the grid is not lost by one key.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

} // namespace rivola
