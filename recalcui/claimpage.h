#pragma once

#include "caseedit/caseeditor.h"
#include "statement/claimsheet.h"

#include <QWidget>

#include <optional>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTableWidget;

namespace rivola {

class StatementPrintUi;

// The body of the wizard's page 「過払金の請求」: the claim day (請求日, today unless the case names
// one), 一連 or 分断, the known day and the demand day of the limitation; the claim on that day of
// each transaction of the way chosen, the totals of both ways and their difference, the claim
// value's fee and court, and the relief sought, with its copy, print and PDF buttons. The choice
// and the days are written into the case editor as they are made, so the wizard saves them and
// knows they changed; the figures come from the engine through the editor.
class ClaimPage : public QWidget {
    Q_OBJECT

public:
    ClaimPage(CaseEditor& editor, QWidget* parent = nullptr);

    // Shows the case's choice and days and calculates the claim afresh (the history may have
    // changed since the page was last shown).
    void refresh();
    // The print and PDF dialogs, and today; tests script them.
    void setPrintUi(StatementPrintUi* ui) { m_printUi = ui; }

    // The day the claim is made on: the case's, or today.
    DayNumber claimDay() const;
    // What the page shows; none while the claim cannot be calculated (the message says why).
    const std::optional<ClaimSheet>& sheet() const { return m_sheet; }

    void ClaimDayBtnClick();
    void KnewDayBtnClick();
    void DemandDayBtnClick();
    void PrintBtnClick();
    void PdfBtnClick();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void build();
    void calculate();
    void showSheet();
    void showDays();
    void setWay(bool separate);
    void clearDay(DayNumber& day);

    CaseEditor& m_editor;
    StatementPrintUi* m_printUi = nullptr;
    std::optional<ClaimSheet> m_sheet;
    bool m_loading = false;

    QLineEdit* m_claimDayEdit = nullptr;
    QLabel* m_claimDayBeside = nullptr;
    QLineEdit* m_knewDayEdit = nullptr;
    QLineEdit* m_demandDayEdit = nullptr;
    QRadioButton* m_continuous = nullptr;
    QRadioButton* m_separate = nullptr;
    QLabel* m_message = nullptr;
    QTableWidget* m_lines = nullptr;
    QTableWidget* m_totals = nullptr;
    QLabel* m_claimValue = nullptr;
    QLabel* m_stampFee = nullptr;
    QLabel* m_court = nullptr;
    QPlainTextEdit* m_relief = nullptr;
    QPushButton* m_copyBtn = nullptr;
    QPushButton* m_printBtn = nullptr;
    QPushButton* m_pdfBtn = nullptr;
};

// The help page of the claim page.
QString ClaimHelpPage();

} // namespace rivola
