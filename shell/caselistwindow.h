#pragma once

#include "db/casestore.h"

#include <QMainWindow>

#include <cstddef>
#include <functional>
#include <vector>

class QAction;
class QMenu;
class QPushButton;
class QTableWidget;

namespace rivola {

// Where the case list reads and deletes stored cases. The program's own reads the database folder.
class CaseListStore {
public:
    virtual ~CaseListStore() = default;
    virtual std::vector<CaseListEntry> readCases() = 0;
    // Deletes the cases with all their history rows, in the order given, calling deleted with how
    // many from the front are gone whenever that grows. When it raises, exactly the cases counted
    // by the last call are deleted.
    virtual void deleteCases(const std::vector<int>& seqs, const std::function<void(std::size_t deleted)>& deleted) = 0;
};

// Which of the list's buttons are enabled for the number of selected lines.
struct CaseButtonStates {
    bool add, reference, change, remove;
};
CaseButtonStates CaseButtonStatesFor(int selectedCount, bool wizardAvailable);

// The texts of a list line: "未入力(" + number + ")" for a case without a creditor name, "未入力"
// for one without a debtor, the row count grouped by thousands.
QString CaseCaption(const QString& creditor, int seq);
QString DebtorCaption(const QString& debtor);

// The case list main window: lists the stored cases, opens the wizard, deletes cases, and carries
// the menu from which every other dialog is reached. Closing it ends the program.
class CaseListWindow : public QMainWindow {
    Q_OBJECT

public:
    // reportError receives every error an operation of the window did not handle; it is in
    // place before the list is filled.
    explicit CaseListWindow(
        CaseListStore& store, std::function<void(const std::exception&)> reportError = {}, QWidget* parent = nullptr);

    // Rebuilds the list from the tables.
    void FillCaseList();
    // Reads the list again for what other PCs changed: new cases get their lines, lines of cases
    // gone are taken off, changed names and row counts show. The selected cases stay selected and
    // the list keeps its scroll position; a list that is still current is left untouched.
    void RefreshCaseList();
    // The case number a new case gets: the last line's number + 1, or 0 for an empty list.
    int NewCaseNumber() const;
    // The case number of a line of the list.
    int CaseNumberAt(int row) const;

    QTableWidget* listView() const { return m_listView; }

    // Opens the wizard for a new case (mode 0), a change (1) or a reference (2) of the selected
    // case, and updates the list line afterwards.
    void AddBtn1Click(int mode);
    QMenu* fileMenu() const { return m_fileMenu; }

protected:
    // The list is read again whenever the window becomes active again.
    void changeEvent(QEvent* event) override;

private:
    void buildMenu();
    // Opens the wizard and updates the line of the case it stored or deleted.
    void runWizard(int mode);
    // Refreshes the list once the event at hand is done, unless a dialog or an operation of the
    // window is under way (it refreshes when it ends).
    void scheduleRefresh();
    bool lineShows(int row, const CaseListEntry& line) const;
    // The selected lines, in ascending order.
    std::vector<int> selectedLines() const;
    // Menu commands of the database folder dialog, case duplication and the version dialog
    // (caselistcommands.cpp).
    void DatabaseFolderClick();
    void DataCopyClick();
    void VersionClick();
    void ListView1Change();
    void DelBtn1Click();
    void addLine(const CaseListEntry& line);
    // Removes the first count of the selected lines (in ascending order); the others stay selected.
    void removeLines(const std::vector<int>& selectedRows, std::size_t count);
    void reportError(const std::exception& error);
    void openExternal(const QUrl& url);

    CaseListStore& m_store;
    std::function<void(const std::exception&)> m_reportError;
    bool m_wizardAvailable = true;
    bool m_refreshPending = false;
    // Set while an operation works on line numbers it read, which a refresh would move.
    bool m_busy = false;
    QPushButton* m_addButton = nullptr;
    QPushButton* m_refButton = nullptr;
    QPushButton* m_upButton = nullptr;
    QPushButton* m_delButton = nullptr;
    QTableWidget* m_listView = nullptr;
    QMenu* m_fileMenu = nullptr;
};

} // namespace rivola
