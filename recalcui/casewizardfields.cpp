// The wizard as a view of its case editor: the fields loaded from the editor's value and written
// back into it, and the editor's storage, calculations and statement called from the pages.
#include "recalcui/casewizard.h"

#include "input/dateinput.h"
#include "input/numberedit.h"
#include "input/usewesterndates.h"
#include "platform/os/ask.h"
#include "recalc/displayformat.h"
#include "recalcui/fieldvalues.h"
#include "recalcui/resulttablemodel.h"
#include "util/waitcursor.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

#include <algorithm>

namespace rivola {

namespace {

// The warning callback given to both calculations: each text appears in a warning box with only an
// OK button.
void ShowWarning(const std::string& text)
{
    Ask(AskKind::Warning, QString::fromStdString(text), AskButtons::Ok);
}

} // namespace

void CaseWizard::markCaseMissing()
{
    // Leaves the start page able only to create a new case. New is checked, the three choices that
    // need a stored case are disabled, and both names are emptied.
    m_radioNew->setChecked(true);
    m_radioReference->setEnabled(false);
    m_radioChange->setEnabled(false);
    m_radioDelete->setEnabled(false);
    m_creditor->clear();
    m_debtor->clear();
    m_radioNew->setFocus();
}

void CaseWizard::loadFields()
{
    // Each field written here would store the half-loaded fields; they are stored once at the end.
    const CaseAttributes attributes = m_editor.attributes();
    m_loadingFields = true;
    m_creditor->setText(QString::fromStdString(attributes.GYOSYA_NAME));
    m_debtor->setText(QString::fromStdString(attributes.NAME));
    m_remarks->setText(QString::fromStdString(attributes.BIKO));
    // A START_DAY of 0 means no start date; the date edit and its side label are then left as they
    // are.
    if (attributes.START_DAY != 0) {
        m_startDateEdit->setText(DateFieldText(attributes.START_DAY));
        m_startDateBeside->setText(DateBesideText(attributes.START_DAY));
    }
    m_startBalance->setValue(attributes.START_KARI);
    m_referenceBorrowing->setValue(attributes.HIKI_RIRITU);
    m_rate->setValue(attributes.RIRITSU);
    // A KEISAN_KIND for which the group has no button checks nothing, and the group keeps its
    // current choice.
    if (QAbstractButton* method = m_method->button(attributes.KEISAN_KIND))
        method->setChecked(true);
    m_borrowingDay->setChecked(attributes.SYONITI_UMU);
    m_overpaymentRate->setValue(attributes.KABARAI_RIRITSU);
    (attributes.KABARAI_HOUTEI == 1 ? m_statutoryOverpaymentRate : m_fixedOverpaymentRate)->setChecked(true);
    (attributes.SEISAN_KIND != 0 ? m_settleAtEnd : m_settleEachTime)->setChecked(true);
    // Like KABARAI_HOUTEI above, only 1 counts as ticked, while SEISAN_KIND takes any nonzero
    // value as settling at the end.
    m_inputOrder->setChecked(attributes.CHECKBOX == 1);
    m_loadingFields = false;
    // One store after loading makes the attributes match what the fields now show, including any
    // value a field could not take as given.
    storeFields();
}

void CaseWizard::storeFields()
{
    // storeFields is connected to every field's change signal, so it must do nothing while
    // loadFields fills them.
    if (m_loadingFields)
        return;
    CaseAttributes& attributes = m_editor.attributes();
    attributes.GYOSYA_NAME = m_creditor->text().toStdString();
    attributes.NAME = m_debtor->text().toStdString();
    attributes.BIKO = m_remarks->text().toStdString();
    // checkedId() is -1 when no method button is checked, and that is stored as 0.
    attributes.KEISAN_KIND = std::max(0, m_method->checkedId());
    // The two rates go through the editor's setters, not straight into the attributes.
    m_editor.setRate(RateFromField(m_rate->Value()));
    m_editor.setOverpaymentRate(RateFromField(m_overpaymentRate->Value()));
    attributes.START_KARI = YenFromField(m_startBalance->Value());
    attributes.HIKI_RIRITU = YenFromField(m_referenceBorrowing->Value());
    attributes.SYONITI_UMU = m_borrowingDay->isChecked();
    // Settling each time is stored as 0 and settling at the end as 1.
    attributes.SEISAN_KIND = m_settleEachTime->isChecked() ? 0 : 1;
    attributes.CHECKBOX = m_inputOrder->isChecked() ? 1 : 0;
    attributes.KABARAI_HOUTEI = m_statutoryOverpaymentRate->isChecked() ? 1 : 0;
}

void CaseWizard::connectFields()
{
    // The casts give the list one element type. The NumberEdits are QLineEdits too, so every edit
    // stores on each keystroke.
    for (QLineEdit* field :
        {static_cast<QLineEdit*>(m_creditor), static_cast<QLineEdit*>(m_debtor), static_cast<QLineEdit*>(m_remarks),
            static_cast<QLineEdit*>(m_startBalance), static_cast<QLineEdit*>(m_referenceBorrowing),
            static_cast<QLineEdit*>(m_rate), static_cast<QLineEdit*>(m_overpaymentRate)})
        connect(field, &QLineEdit::textChanged, this, &CaseWizard::storeFields);
    // Only one button of each radio pair is connected; switching the pair toggles that one either
    // way.
    for (QAbstractButton* button :
        {static_cast<QAbstractButton*>(m_borrowingDay), static_cast<QAbstractButton*>(m_statutoryOverpaymentRate),
            static_cast<QAbstractButton*>(m_settleEachTime), static_cast<QAbstractButton*>(m_inputOrder)})
        connect(button, &QAbstractButton::toggled, this, &CaseWizard::storeFields);
    // One signal covers every calculation-method button.
    connect(m_method, &QButtonGroup::idToggled, this, &CaseWizard::storeFields);
    // Stores once now, before any change signal has fired.
    storeFields();
}

void CaseWizard::askStartDate()
{
    // AskDate writes the chosen day straight into START_DAY through the pointer, and the text into
    // the edit and its side label.
    AskDate(this, DateField {m_startDateEdit, m_startDateBeside, &m_editor.attributes().START_DAY});
}

void CaseWizard::clearStartDate()
{
    // 0 is the no-start-date value that loadFields also reads.
    m_editor.attributes().START_DAY = 0;
    m_startDateEdit->clear();
    m_startDateBeside->clear();
}

void CaseWizard::showTotals(qint64 kariire, qint64 hensai)
{
    m_kariireTotal->setValue(static_cast<long double>(kariire));
    m_hensaiTotal->setValue(static_cast<long double>(hensai));
}

// The WaitCursor lives only inside the try, so the hourglass is gone before the error is reported.
// Only std::exception is caught.
bool CaseWizard::runReported(const std::function<void()>& step)
{
    try {
        WaitCursor wait;
        step();
        return true;
    } catch (const std::exception& error) {
        m_reportError(error);
        return false;
    }
}

bool CaseWizard::runLenderCalculation()
{
    // The calculation runs inside the lender model's refill.
    const bool done = runReported(
        [this] { m_lenderModel->refill([this] { m_editor.runLenderCalculation(UseWesternDates(), ShowWarning); }); });
    // The candidate note is rebuilt even after a failed calculation, from whatever
    // candidateBreaks() then holds.
    showCandidateBreaks();
    return done;
}

void CaseWizard::showCandidateBreaks()
{
    const std::vector<std::size_t>& breaks = m_editor.candidateBreaks();
    if (breaks.empty()) {
        m_candidateBreaks->setText(QStringLiteral("業者計算の残高が0になった後の借入はありません。"));
        return;
    }
    // A long list names its first few; the clerk looks at the table for the rest.
    constexpr std::size_t named = 8;
    QStringList rows;
    // The list stops at eight names and skips any index beyond the history. Rows count from 1; for
    // example, breaks {2, 9} over a 5-row history name only 3行目.
    for (std::size_t i = 0; i < breaks.size() && i < named && breaks[i] < m_editor.history().size(); ++i)
        rows << QStringLiteral("%1行目（%2）")
                    .arg(breaks[i] + 1)
                    .arg(
                        QString::fromStdString(FormatTableDate(m_editor.history()[breaks[i]].DATE, UseWesternDates())));
    QString text
        = QStringLiteral("取引の区切りの候補（業者計算の残高が0になった後の借入）：") + rows.join(QStringLiteral("、"));
    // Counts every break past the eighth; for example, 11 breaks add ほか3件.
    if (breaks.size() > named)
        text += QStringLiteral(" ほか%1件").arg(breaks.size() - named);
    m_candidateBreaks->setText(text);
}

bool CaseWizard::runRecalculation()
{
    return runReported(
        [this] { m_recalcModel->refill([this] { m_editor.runRecalculation(UseWesternDates(), ShowWarning); }); });
}

bool CaseWizard::saveCase()
{
    SaveCheck outcome = SaveCheck::Saved;
    // outcome is read only when save() returned without raising.
    if (!runReported([this, &outcome] { outcome = m_editor.save(); }))
        return false;
    switch (outcome) {
    case SaveCheck::Saved:
        return true;
    case SaveCheck::ChangedElsewhere:
        // Another PC stored this case since it was opened: its work is not replaced unasked.
        switch (Ask(AskKind::Confirmation, CaseChangedElsewhereQuestion(), AskButtons::OverwriteSaveAsNewCancel)) {
        // Yes overwrites the stored case and No stores this one as a new case. Any other answer
        // saves nothing and returns false.
        case AskAnswer::Yes:
            return runReported([this] { m_editor.overwrite(); });
        case AskAnswer::No:
            return saveAsNewCase();
        default:
            return false;
        }
    case SaveCheck::DeletedElsewhere:
        // Any answer but Yes leaves the case unsaved.
        if (Ask(AskKind::Confirmation, CaseDeletedElsewhereQuestion(), AskButtons::YesNo) != AskAnswer::Yes)
            return false;
        m_storedCaseGone = true;
        return saveAsNewCase();
    }
    return false;
}

bool CaseWizard::saveAsNewCase()
{
    // The number before saving: savedAsNewCase is true only when the editor then holds a different
    // number.
    const std::int32_t opened = m_editor.seq();
    if (!runReported([this] { m_editor.saveAsNewCase(); }))
        return false;
    m_savedAsNewCase = m_editor.seq() != opened;
    return true;
}

QString CaseChangedElsewhereQuestion()
{
    return QStringLiteral("この事例は他のパソコンで変更されています。上書きしますか？");
}

QString CaseDeletedElsewhereQuestion()
{
    return QStringLiteral("この事例は他のパソコンで削除されています。新しい事例として保存しますか？");
}

bool CaseWizard::deleteCase()
{
    return runReported([this] { m_editor.remove(); });
}

void CaseWizard::printStatement(StatementMode mode)
{
    // The statement is built from the editor's current values each time.
    PrintStatement(mode, m_editor.statementValues(UseWesternDates()), this, m_printUi);
}

} // namespace rivola
