#include "recalcui/casewizard.h"

#include "input/numberedit.h"
#include "input/usewesterndates.h"
#include "platform/os/ask.h"
#include "platform/os/fonts.h"
#include "platform/os/settings.h"
#include "recalcui/claimpage.h"
#include "recalcui/historygrid.h"
#include "recalcui/rangedeletedialog.h"
#include "recalcui/ratechangedialog.h"
#include "recalcui/repaymentscheduledialog.h"
#include "recalcui/resulttablemodel.h"
#include "util/helppage.h"
#include "util/waitcursor.h"

#include <QApplication>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTableView>
#include <QVBoxLayout>

#include <utility>

namespace rivola {

namespace {

constexpr int kClientWidth = 844;
constexpr int kClientHeight = 648;

const QString kNextCaption = QStringLiteral("次へ(&N) >");
const QString kDoneCaption = QStringLiteral("完了");

// The help of a wizard page: the place in the wizard's help page that explains it, or the claim
// page's own help page. A page not listed is helped by the top of the wizard's help page.
QString helpPageOf(const QWidget* page)
{
    if (page && page->objectName() == QLatin1String("ClaimPage"))
        return ClaimHelpPage();
    static const std::pair<const char*, const char*> anchors[] = {
        {"TabSheet1", "start"},
        {"TabSheet2", "names"},
        {"TabSheet7", "startdate"},
        {"TabSheet8", "balance"},
        {"TabSheet3", "conditions"},
        {"TabSheet4", "history"},
        {"TabSheet5", "lender"},
        {"TabSheet6", "recalc"},
    };
    const QString wizardPage = QStringLiteral("wizard.html");
    for (const auto& [name, anchor] : anchors) {
        if (page && page->objectName() == QLatin1String(name))
            return wizardPage + QLatin1Char('#') + QLatin1String(anchor);
    }
    return wizardPage;
}

} // namespace

CaseWizard::CaseWizard(int seq, WizardMode mode, const QString& databaseFolder,
    std::function<void(const std::exception&)> reportError, QWidget* parent)
    : QDialog(parent)
    , m_editor(databaseFolder, seq)
    , m_mode(mode)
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
    connectFields();
    connect(m_pages, &QStackedWidget::currentChanged, this,
        [this] { SetHelpPage(this, helpPageOf(m_pages->currentWidget())); });
    SetHelpPage(this, helpPageOf(m_pages->currentWidget()));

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
    m_doneBtn = makeButton("DoneBtn", kDoneCaption);
    m_cancelBtn = makeButton("CancelBtn", QStringLiteral("キャンセル"));
    m_priorBtn->setEnabled(false);
    m_doneBtn->hide();
    buttons->addStretch();
    buttons->addWidget(m_priorBtn);
    buttons->addWidget(m_nextBtn);
    buttons->addWidget(m_doneBtn);
    buttons->addSpacing(12);
    buttons->addWidget(m_cancelBtn);
    layout->addLayout(buttons);
    connect(m_nextBtn, &QPushButton::clicked, this, &CaseWizard::NextBtnClick);
    connect(m_priorBtn, &QPushButton::clicked, this, &CaseWizard::PriorBtnClick);
    connect(m_doneBtn, &QPushButton::clicked, this, &CaseWizard::DoneBtnClick);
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
    if (!openCase())
        return false;
    rememberOpenedCase();
    return true;
}

bool CaseWizard::openCase()
{
    if (m_mode == WizardMode::New) {
        m_radioNew->setChecked(true);
        m_radioNew->setFocus();
        return true;
    }
    bool found = false;
    if (!runReported([this, &found] { found = m_editor.load(); }))
        return false;
    if (!found) {
        // Deleted meanwhile (by another PC): an empty case with the same number, saved anew.
        markCaseMissing();
        return true;
    }
    loadFields();
    if (m_mode == WizardMode::Change) {
        m_radioChange->setChecked(true);
        m_radioChange->setFocus();
        return true;
    }
    m_radioReference->setChecked(true);
    if (!runLenderCalculation())
        return false;
    m_pages->setCurrentWidget(m_tabSheet5);
    m_lenderGrid->setFocus();
    return true;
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

void CaseWizard::goTo(QWidget* page)
{
    m_pageHistory.push_back(currentPage());
    m_priorBtn->setEnabled(true);
    m_pages->setCurrentWidget(page);
    showButtonsFor(page);
    focusFirstField(page);
}

void CaseWizard::focusFirstField(QWidget* page)
{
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
    else if (page == m_claimSheet)
        first = m_claimPage;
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
        if (m_editor.attributes().START_DAY == 0) {
            goTo(m_tabSheet3);
            return;
        }
        if (const std::optional<StartDateQuestion> question = m_editor.startDateQuestion()) {
            const bool yes = Ask(AskKind::Warning, question->text, AskButtons::YesCancel) == AskAnswer::Yes;
            if (!m_editor.answerStartDate(yes))
                return;
            m_grid->ClearGrid();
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
        if (!leaveHistoryPage())
            return;
        if (m_editor.history().empty()) {
            Ask(AskKind::Warning,
                QStringLiteral("【借入・返済履歴データ】が未入力です。\r\n履歴データの入力を行って下さい。"),
                AskButtons::Ok);
            return;
        }
        m_grid->ReportLeapYears();
        WaitCursor wait;
        if (runLenderCalculation())
            goTo(m_tabSheet5);
    } else if (page == m_tabSheet5) {
        if (runRecalculation())
            goTo(m_tabSheet6);
    } else if (page == m_tabSheet6) {
        m_claimPage->refresh();
        goTo(m_claimSheet);
    } else if (page == m_claimSheet) {
        finish();
    }
}

void CaseWizard::DoneBtnClick()
{
    if (currentPage() == m_tabSheet6)
        finish();
}

void CaseWizard::finish()
{
    const WizardChoice chosen = choice();
    if ((chosen == WizardChoice::Change || chosen == WizardChoice::New) && !saveCase())
        return;
    accept();
}

void CaseWizard::showButtonsFor(const QWidget* page)
{
    // The claim page is the last: its 次へ reads 完了. The recalculation page, the last before the
    // claim, offers 完了 beside 次へ.
    m_nextBtn->setText(page == m_claimSheet ? kDoneCaption : kNextCaption);
    m_doneBtn->setVisible(page == m_tabSheet6);
}

void CaseWizard::PriorBtnClick()
{
    if (m_pageHistory.empty())
        return;
    if (currentPage() == m_tabSheet4) {
        if (!leaveHistoryPage())
            return;
        m_grid->ReportLeapYears();
    }
    QWidget* page = m_pageHistory.back();
    m_pageHistory.pop_back();
    m_pages->setCurrentWidget(page);
    showButtonsFor(page);
    m_priorBtn->setEnabled(!m_pageHistory.empty());
    // The page shown again takes the typing where it would when met going forward.
    focusFirstField(page);
}

bool CaseWizard::leaveHistoryPage()
{
    // The cell being typed in is part of the history before the page goes, or the page stays
    // with the grid's message.
    if (!m_grid->CommitBeforeLeaving())
        return false;
    // The calculations need date order; rows committed without a re-sort may still be out of it.
    m_grid->ResortAndShow();
    return true;
}

void CaseWizard::rememberOpenedCase()
{
    m_openedAttributes = m_editor.attributes();
    m_openedHistory.clear();
    for (std::size_t i = 0; i < m_editor.history().size(); ++i)
        m_openedHistory.push_back(m_editor.history()[i]);
}

bool CaseWizard::hasUnsavedChanges() const
{
    if (m_mode == WizardMode::Reference)
        return false;
    const RirekiList& history = m_editor.history();
    bool historyChanged = history.size() != m_openedHistory.size();
    for (std::size_t i = 0; !historyChanged && i < history.size(); ++i)
        historyChanged = history[i] != m_openedHistory[i];
    return historyChanged || m_editor.attributes() != m_openedAttributes || m_grid->HasUncommittedText();
}

void CaseWizard::reject()
{
    // A deleted case has nothing left to keep.
    if (!m_deleted && hasUnsavedChanges()
        && Ask(AskKind::Confirmation, DiscardInputQuestion(), AskButtons::YesNoDefaultNo) != AskAnswer::Yes)
        return;
    QDialog::reject();
}

QString DiscardInputQuestion()
{
    return QStringLiteral("入力内容を破棄してもよろしいですか？");
}

void CaseWizard::setStatementPrintUi(StatementPrintUi* ui)
{
    m_printUi = ui;
    m_claimPage->setPrintUi(ui);
}

void CaseWizard::RateChangeBtnClick()
{
    RateChangeDialog dialog(historyTools());
    dialog.exec();
}

void CaseWizard::GenerateBtnClick()
{
    RepaymentScheduleDialog dialog(historyTools());
    dialog.exec();
}

void CaseWizard::RangeDeleteBtnClick()
{
    RangeDeleteDialog dialog(historyTools());
    dialog.exec();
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
            // As after Tab: the style then draws the focus of check boxes and radio buttons too,
            // so the user sees where the next key goes.
            setAttribute(Qt::WA_KeyboardFocusChange);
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
