// The case list's menu item opens the backup dialog, and a restore refills the list.
#include "backup/backupdialog.h"
#include "db/ensuretables.h"
#include "db/location.h"
#include "shell/caselistwindow.h"
#include "tests/db/dbtestsupport.h"
#include "tests/support/scriptedasker.h"
#include "tests/support/testpaths.h"
#include "util/folderwalk.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QMenu>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

namespace rivola {
namespace {

class CountingStore : public CaseListStore {
public:
    int reads = 0;
    std::vector<CaseListEntry> readCases() override
    {
        ++reads;
        return {};
    }
    void deleteCases(const std::vector<int>&, const std::function<void(std::size_t)>&) override { }
};

TEST(CaseListBackupItem, OpensTheDialogAndARestoreRefillsTheList)
{
    test::ResetDbSettings();
    QTemporaryDir root;
    const QString db = root.filePath(QStringLiteral("RivolaDB")) + QDir::separator();
    const QString backup = root.filePath(QStringLiteral("BAK")) + QDir::separator();
    QDir().mkpath(db);
    QDir().mkpath(backup);
    EnsureTables(db);
    ASSERT_TRUE(CopyFolderFiles(db, backup));
    const QString previousFolder = DatabaseFolder();
    SetDatabaseFolder(db);

    CountingStore store;
    CaseListWindow window(store);
    const int readsBefore = store.reads;
    QAction* item = nullptr;
    for (QAction* action : window.fileMenu()->actions())
        if (action->text() == QStringLiteral("データのバックアップ＆復元(&B)..."))
            item = action;
    ASSERT_NE(item, nullptr);
    EXPECT_TRUE(item->isEnabled());

    test::ScriptedAsker asker;
    asker.answer(AskAnswer::Ok);
    QString title;
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<BackupDialog*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        title = dialog->windowTitle();
        dialog->findChild<QLineEdit*>(QStringLiteral("DirName2Edit"))->setText(backup);
        dialog->OpenBtnClick();
    });
    item->trigger();
    SetDatabaseFolder(previousFolder);
    EXPECT_EQ(title, QStringLiteral("ﾃﾞｰﾀのﾊﾞｯｸｱｯﾌﾟと復元"));
    EXPECT_EQ(asker.texts().back(), QStringLiteral("復元が完了しました。"));
    EXPECT_EQ(store.reads, readsBefore + 1);
}

} // namespace
} // namespace rivola
