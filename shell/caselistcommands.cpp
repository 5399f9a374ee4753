// The case list's menu commands for the database folder, case duplication and version information.
#include "db/caseduplication.h"
#include "db/location.h"
#include "platform/os/ask.h"
#include "shell/caselistwindow.h"
#include "shell/databasefolderdialog.h"
#include "shell/versiondialog.h"
#include "util/helppage.h"
#include "util/waitcursor.h"

#include <QApplication>
#include <QItemSelectionModel>
#include <QTableWidget>

#include <exception>

namespace rivola {

void CaseListWindow::DatabaseFolderClick()
{
    DatabaseFolderDialog dialog(this);
    dialog.exec();
    // A changed folder takes effect at the next start: the program ends the orderly way, by
    // closing its main window.
    if (dialog.programMustEnd())
        close();
    else
        RefreshCaseList();
}

void CaseListWindow::DataCopyClick()
{
    // The first selected line in list order.
    int first = -1;
    for (const QModelIndex& index : m_listView->selectionModel()->selectedRows()) {
        if (first < 0 || index.row() < first)
            first = index.row();
    }
    if (first < 0)
        return;
    const int seq = CaseNumberAt(first);

    // F1 in this command's messages opens the page about duplication.
    const HelpPageScope help(QStringLiteral("duplicate.html"));
    WaitCursor wait;
    std::exception_ptr failure;
    try {
        DuplicateCase(DatabaseFolder(), seq);
    } catch (...) {
        failure = std::current_exception();
    }
    wait.release();
    // The copy is made whole or not at all, and only a made copy is announced.
    if (!failure)
        Ask(AskKind::Information, QStringLiteral("複製完了！"), AskButtons::Ok);
    FillCaseList();
    if (failure) {
        try {
            std::rethrow_exception(failure);
        } catch (const std::exception& error) {
            reportError(error);
        }
    }
}

void CaseListWindow::VersionClick()
{
    VersionDialog dialog(
        VersionDialogContext::ForRunningProgram([this](const std::exception& error) { reportError(error); }), this);
    dialog.exec();
    RefreshCaseList();
}

} // namespace rivola
