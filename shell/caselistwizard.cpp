// The case list's buttons "新規", "参照" and "変更": open the wizard and update the list line.
#include "shell/caselistwindow.h"

#include "db/location.h"
#include "recalc/displayformat.h"
#include "recalcui/casewizard.h"

#include <QItemSelectionModel>
#include <QTableWidget>

namespace rivola {

void CaseListWindow::AddBtn1Click(int mode)
{
    runWizard(mode);
    // What other PCs did while the wizard was open shows too.
    RefreshCaseList();
}

void CaseListWindow::runWizard(int mode)
{
    int selectedRow = -1;
    int seq = 0;
    if (mode == static_cast<int>(WizardMode::New)) {
        seq = NewCaseNumber();
    } else {
        const QModelIndexList selected = m_listView->selectionModel()->selectedRows();
        if (selected.size() != 1)
            return;
        selectedRow = selected.front().row();
        seq = CaseNumberAt(selectedRow);
    }

    CaseWizard wizard(
        seq, static_cast<WizardMode>(mode), DatabaseFolder(),
        [this](const std::exception& error) { reportError(error); }, this);
    if (!wizard.Open())
        return;
    const int result = wizard.exec();

    if (wizard.caseDeleted()) {
        // A new case has no line of its own: whatever line is selected stays.
        if (selectedRow >= 0)
            removeLines({selectedRow}, 1);
        ListView1Change();
        return;
    }
    const WizardChoice chosen = wizard.choice();
    if (result != QDialog::Accepted || (chosen != WizardChoice::Change && chosen != WizardChoice::New))
        return;
    const CaseAttributes saved = wizard.attributes();
    const QString creditor = QString::fromStdString(saved.GYOSYA_NAME);
    const QString debtor = QString::fromStdString(saved.NAME);
    const int rows = static_cast<int>(wizard.historyList().size());
    // A new case, or one stored under a new number, gets the number the save gave it.
    if (selectedRow < 0 || wizard.savedAsNewCase()) {
        if (selectedRow >= 0 && wizard.storedCaseGone())
            removeLines({selectedRow}, 1);
        addLine({wizard.seq(), creditor, debtor, rows});
        return;
    }
    m_listView->item(selectedRow, 0)->setText(CaseCaption(creditor, seq));
    m_listView->item(selectedRow, 1)->setText(DebtorCaption(debtor));
    m_listView->item(selectedRow, 2)->setText(QString::fromStdString(FormatAmount(rows)));
    m_listView->clearSelection();
    ListView1Change();
}

} // namespace rivola
