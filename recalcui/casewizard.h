#pragma once

#include "caseedit/caseeditor.h"
#include "recalc/casemodel.h"
#include "recalc/rirekilist.h"
#include "recalcui/historytooldialog.h"
#include "statement/printstatement.h"

#include <QDialog>
#include <QString>

#include <exception>
#include <functional>
#include <vector>

class QCheckBox;
class QButtonGroup;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QTableView;
class QToolButton;

namespace rivola {

class ClaimPage;
class HistoryGrid;
class NumberEdit;
class ResultTableModel;

// How the case list opens the wizard (its mode values).
enum class WizardMode { New = 0, Change = 1, Reference = 2 };

// The choice of the start page.
enum class WizardChoice { Reference, Change, Delete, New };

// CaseWizard, "引直計算の入力ウイザード": the window in which a case is created, changed, looked
// at or deleted. It leads page by page through the names, the start date and opening balance,
// the calculation conditions, the history, the lender's calculation, the recalculation and the
// claim on a chosen day (「過払金の請求」), and on "完了" saves the case (new or change) and ends
// accepted. A save writes the whole case or
// nothing; a failed save keeps the wizard open with everything typed.
// The wizard is a view of a CaseEditor: its fields are loaded from the editor's value and every
// change of a field is written into it; the result pages show the editor's tables.
class CaseWizard : public QDialog {
    Q_OBJECT

public:
    // reportError receives the storage's and the calculation's errors.
    CaseWizard(int seq, WizardMode mode, const QString& databaseFolder,
        std::function<void(const std::exception&)> reportError, QWidget* parent = nullptr);
    ~CaseWizard() override;

    // Loads the case for a change or a reference and shows the first page. False when loading
    // failed (the error has been reported); the wizard must then not be shown.
    bool Open();

    int seq() const { return m_editor.seq(); }
    WizardChoice choice() const;
    // True after the case was deleted from the start page.
    bool caseDeleted() const { return m_deleted; }
    // True when 完了 stored the case under a new number (another PC had changed or deleted the
    // opened one); seq() is then the new number. storedCaseGone: the opened case was deleted.
    bool savedAsNewCase() const { return m_savedAsNewCase; }
    bool storedCaseGone() const { return m_storedCaseGone; }
    // The case being edited: its attributes as the inputs hold them now, and the history.
    const CaseEditor& editor() const { return m_editor; }
    CaseAttributes attributes() const { return m_editor.attributes(); }
    const RirekiList& historyList() const { return m_editor.history(); }
    RirekiList& historyList() { return m_editor.history(); }
    const RirekiList& recalcList() const { return m_editor.recalcList(); }
    QWidget* currentPage() const;
    HistoryGrid* historyGrid() const { return m_grid; }
    ClaimPage* claimPage() const { return m_claimPage; }
    // True while Enter moves the focus to the next field instead of reaching the control.
    bool enterGoesToWindow() const { return m_enterToWindow; }

    void NextBtnClick();
    void PriorBtnClick();
    // 完了 beside 次へ on the recalculation page: saves and closes without going on to the claim.
    void DoneBtnClick();
    // The tools of the history page, each a modal dialog on the history list and the grid.
    HistoryToolTarget historyTools() { return {this, &m_editor, m_grid}; }
    void RateChangeBtnClick();
    void GenerateBtnClick();
    void RangeDeleteBtnClick();

    // The printer dialogs and the preview the statement buttons use, and the claim page's print,
    // PDF and today; tests script them.
    void setStatementPrintUi(StatementPrintUi* ui);

    // True when something was typed or changed since the wizard opened: a field, the history,
    // or text in the grid not yet committed. A wizard opened for reference changes nothing.
    bool hasUnsavedChanges() const;
    // キャンセル and the close box: with unsaved changes, closes only when the user confirms that
    // they may be thrown away.
    void reject() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void buildPages();
    QWidget* makePage(const QString& name, const QString& title, const QString& subtitle);
    QWidget* buildStartPage();
    QWidget* buildNamesPage();
    QWidget* buildStartDatePage();
    QWidget* buildOpeningBalancePage();
    QWidget* buildConditionsPage();
    QWidget* buildHistoryPage();
    QWidget* buildResultPage(bool recalc);
    QWidget* buildClaimPage();
    // The lender's page's note of the borrowings after which the lender's balance was 0.
    void showCandidateBreaks();

    void goTo(QWidget* page);
    // The captions and buttons of the page shown.
    void showButtonsFor(const QWidget* page);
    // Saves a new or changed case and closes; a failed save keeps the wizard open.
    void finish();
    // Gives the focus to the field of the page where typing starts.
    void focusFirstField(QWidget* page);
    // Commits the grid's current cell and re-sorts before the history page is left; false when
    // the grid refused the cell (the page stays).
    bool leaveHistoryPage();
    // The fields from the editor's attributes, and the fields into them.
    void loadFields();
    void storeFields();
    void connectFields();
    void markCaseMissing();
    // The case as it stands when the wizard has opened, for hasUnsavedChanges().
    void rememberOpenedCase();
    // Runs a step of storage or calculation under the hourglass; false when it raised (reported).
    bool runReported(const std::function<void()>& step);
    // Loads the case and shows the first page (Open without remembering the opened case).
    bool openCase();
    bool saveCase();
    bool saveAsNewCase();
    bool deleteCase();
    bool runLenderCalculation();
    bool runRecalculation();
    void askStartDate();
    void clearStartDate();
    void showTotals(qint64 kariire, qint64 hensai);
    // The calculation statement of the recalculation page, previewed or printed directly.
    void printStatement(StatementMode mode);

    CaseEditor m_editor;
    WizardMode m_mode;
    std::function<void(const std::exception&)> m_reportError;
    bool m_deleted = false;
    bool m_savedAsNewCase = false;
    bool m_storedCaseGone = false;
    bool m_enterToWindow = true;
    bool m_loadingFields = false;
    StatementPrintUi* m_printUi = nullptr;

    std::vector<QWidget*> m_pageHistory;
    CaseAttributes m_openedAttributes;
    std::vector<T_RIREKI_REC> m_openedHistory;

    QStackedWidget* m_pages = nullptr;
    QPushButton* m_cancelBtn = nullptr;
    QPushButton* m_doneBtn = nullptr;
    QPushButton* m_nextBtn = nullptr;
    QPushButton* m_priorBtn = nullptr;

    QWidget* m_tabSheet1 = nullptr;
    QWidget* m_tabSheet2 = nullptr;
    QWidget* m_tabSheet7 = nullptr;
    QWidget* m_tabSheet8 = nullptr;
    QWidget* m_tabSheet3 = nullptr;
    QWidget* m_tabSheet4 = nullptr;
    QWidget* m_tabSheet5 = nullptr;
    QWidget* m_tabSheet6 = nullptr;
    QWidget* m_claimSheet = nullptr;

    QRadioButton* m_radioReference = nullptr; // RadioButton3
    QRadioButton* m_radioChange = nullptr; // RadioButton4
    QRadioButton* m_radioDelete = nullptr; // RadioButton5
    QRadioButton* m_radioNew = nullptr; // RadioButton6

    QLineEdit* m_creditor = nullptr; // LabeledEdit1
    QLineEdit* m_debtor = nullptr; // LabeledEdit2
    QLineEdit* m_remarks = nullptr; // LabeledEdit3

    QLineEdit* m_startDateEdit = nullptr; // Edit2
    QLabel* m_startDateBeside = nullptr;
    NumberEdit* m_startBalance = nullptr; // NumEdit1
    NumberEdit* m_referenceBorrowing = nullptr; // NumEdit3

    NumberEdit* m_rate = nullptr; // NumEdit10
    QButtonGroup* m_method = nullptr; // KeisanG
    QCheckBox* m_borrowingDay = nullptr; // CheckBox2
    NumberEdit* m_overpaymentRate = nullptr; // NumEdit2
    QRadioButton* m_fixedOverpaymentRate = nullptr;
    QRadioButton* m_statutoryOverpaymentRate = nullptr;
    QRadioButton* m_settleAtEnd = nullptr; // RadioButton1
    QRadioButton* m_settleEachTime = nullptr; // RadioButton2

    HistoryGrid* m_grid = nullptr;
    NumberEdit* m_kariireTotal = nullptr;
    NumberEdit* m_hensaiTotal = nullptr;
    QCheckBox* m_inputOrder = nullptr; // "同一日は入力順に表示する"
    QPlainTextEdit* m_note = nullptr;

    ResultTableModel* m_lenderModel = nullptr;
    ResultTableModel* m_recalcModel = nullptr;
    QTableView* m_lenderGrid = nullptr;
    QTableView* m_recalcGrid = nullptr;
    QLabel* m_candidateBreaks = nullptr;
    ClaimPage* m_claimPage = nullptr;
};

// The questions of 完了 when another PC changed or deleted the case since it was opened.
QString CaseChangedElsewhereQuestion();
QString CaseDeletedElsewhereQuestion();
// The question of キャンセル or the close box when something was typed or changed.
QString DiscardInputQuestion();

} // namespace rivola
