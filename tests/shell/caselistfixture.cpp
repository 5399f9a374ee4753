/*
 * Sets up a stand-alone PC for the case list tests: a throw-away program folder with its own
 * RivolaDB folder, which the settings name as DBPath, while the window works on that folder or on
 * a new server database. SetUp sets the shared location state and TearDown clears it again.
 * window() builds the store and the window on first use, so a test can store cases before the list
 * is read for the first time.
 */
#include "tests/shell/caselistfixture.h"

#include "db/ensuretables.h"
#include "db/location.h"
#include "platform/os/settings.h"
#include "shell/databasecasestore.h"
#include "shell/databasefolderdialog.h"
#include "tests/db/dbtestsupport.h"

#include <QAction>
#include <QDir>
#include <QMenu>
#include <QMenuBar>
#include <QTableWidget>

namespace rivola::test {

void CaseListFixture::SetUp()
{
    ASSERT_TRUE(m_dir.isValid());
    ResetDbSettings();
    m_programFolder = m_dir.filePath(QStringLiteral("Kestrum/Rivola")) + QLatin1Char('/');
    const QString ownFolder = m_programFolder + QStringLiteral("RivolaDB/");
    ASSERT_TRUE(QDir().mkpath(ownFolder));
    m_database = ownFolder;
    if (onServer()) {
        QString why;
        m_database = NewServerDatabase(&why);
        ASSERT_FALSE(m_database.isEmpty()) << why.toStdString();
    }
    EnsureTables(m_database);
    // DBPath names the program's own folder even when the window works on a server database.
    Settings(AppKey()).writeText(QStringLiteral("CONST"), QStringLiteral("DBPath"), ownFolder);
    SetProgramFolder(m_programFolder);
    SetDatabaseFolder(m_database);
    SetIsClient(false);
    SetChosenFolder(QString());
}

void CaseListFixture::TearDown()
{
    // The window goes first, while the locations it works on are still set.
    m_window.reset();
    SetProgramFolder(QString());
    SetDatabaseFolder(QString());
    SetIsClient(false);
    SetChosenFolder(QString());
}

CaseListWindow& CaseListFixture::window()
{
    if (!m_window) {
        // The window gets the store by reference; m_store is declared before m_window, so it is
        // destroyed after the window.
        m_store = std::make_unique<DatabaseCaseStore>();
        m_window = std::make_unique<CaseListWindow>(
            *m_store, [this](const std::exception& error) { reported << QString::fromUtf8(error.what()); });
        m_window->show();
    }
    return *m_window;
}

void CaseListFixture::runMenuItem(const QString& caption)
{
    for (QAction* menu : window().menuBar()->actions()) {
        for (QAction* item : menu->menu()->actions()) {
            if (item->text() == caption) {
                // A disabled item fails the test instead of being triggered, as a disabled QAction
                // ignores trigger().
                ASSERT_TRUE(item->isEnabled()) << caption.toStdString();
                item->trigger();
                return;
            }
        }
    }
    // Reached only when no item in any menu has this caption.
    ADD_FAILURE() << "no menu item " << caption.toStdString();
}

void CaseListFixture::selectLines(std::initializer_list<int> rows)
{
    QTableWidget* list = window().listView();
    list->clearSelection();
    // Rows marks whole lines, and Select adds to the lines already selected; the current row is
    // left as it is.
    for (int row : rows)
        list->selectionModel()->select(
            list->model()->index(row, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

QStringList CaseListFixture::lines()
{
    QTableWidget* list = window().listView();
    QStringList result;
    // Columns 0 to 2 joined with '|'; each line must have an item in all three columns.
    for (int row = 0; row < list->rowCount(); ++row)
        result << list->item(row, 0)->text() + QLatin1Char('|') + list->item(row, 1)->text() + QLatin1Char('|')
                + list->item(row, 2)->text();
    return result;
}

} // namespace rivola::test
