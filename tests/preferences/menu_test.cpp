// The case list's maintenance menu opens the two preference dialogs over the list.
#include "db/location.h"
#include "shell/caselistwindow.h"
#include "tests/support/scriptedasker.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QMenu>
#include <QMenuBar>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

namespace rivola {
namespace {

// Gives the list window no cases and ignores deletions, so the list opens empty.
class EmptyStore : public CaseListStore {
public:
    std::vector<CaseListEntry> readCases() override { return {}; }
    void deleteCases(const std::vector<int>&, const std::function<void(std::size_t)>&) override { }
};

// Searches every top-level menu's items for an exact text, ampersand and trailing dots included;
// nullptr when no item matches.
QAction* MenuItem(CaseListWindow& window, const QString& text)
{
    for (QAction* menu : window.menuBar()->actions())
        if (menu->menu())
            for (QAction* item : menu->menu()->actions())
                if (item->text() == text)
                    return item;
    return nullptr;
}

TEST(PreferencesMenuTest, TheMaintenanceItemsOpenTheirDialogs)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // The trailing slash is part of the folder value the database code expects.
    SetDatabaseFolder(folder.path() + QLatin1Char('/'));
    test::ScriptedAsker asker;
    EmptyStore store;
    CaseListWindow window(store);
    window.show();
    struct Case {
        QString item;
        QString dialog;
        QString caption;
    };
    const Case cases[] = {
        {QStringLiteral("環境設定(&K)..."), QStringLiteral("RivOPF"), QStringLiteral("環境設定")},
        {QStringLiteral("日付入力方式の設定(&H)..."), QStringLiteral("NEN4F"), QStringLiteral("日付入力方式の設定")},
    };
    for (const Case& c : cases) {
        QAction* item = MenuItem(window, c.item);
        ASSERT_NE(item, nullptr) << c.item.toStdString();
        EXPECT_TRUE(item->isEnabled());
        QString opened;
        QString caption;
        QWidget* owner = nullptr;
        // trigger() blocks while the modal dialog runs its own event loop; this zero-delay timer
        // fires inside that loop, records the dialog and rejects it, so trigger() returns.
        QTimer::singleShot(0, [&] {
            if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
                opened = dialog->objectName();
                caption = dialog->windowTitle();
                owner = dialog->parentWidget();
                dialog->reject(); // unchanged: closes without a question
            }
        });
        item->trigger();
        EXPECT_EQ(opened, c.dialog);
        EXPECT_EQ(caption, c.caption);
        // The dialog must be parented to the list window, which opens it over the list.
        EXPECT_EQ(owner, &window);
    }
    // Rejecting an unchanged dialog asks nothing.
    EXPECT_TRUE(asker.shown().empty());
}

} // namespace
} // namespace rivola
