#include "util/browseforfolder.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

namespace rivola {
namespace {

// Answers the picker once it is shown: picks the folder, or cancels when it is empty.
void answerPicker(const QString& pick, QString* shownTitle, QString* shownDirectory)
{
    QTimer::singleShot(0, [=] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        *shownTitle = dialog->windowTitle();
        *shownDirectory = dialog->directory().absolutePath();
        if (pick.isEmpty()) {
            dialog->reject();
            return;
        }
        dialog->setDirectory(pick);
        dialog->selectFile(pick);
        QMetaObject::invokeMethod(dialog, "accept", Qt::DirectConnection);
    });
}

TEST(BrowseForFolderTest, ReturnsTheChosenFolderWithoutATrailingSeparator)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(QDir().mkpath(dir.filePath(QStringLiteral("backup"))));
    const QString chosen = dir.filePath(QStringLiteral("backup"));

    QString title, shownDirectory;
    answerPicker(chosen, &title, &shownDirectory);
    QString folder = QDir::toNativeSeparators(dir.path());
    EXPECT_TRUE(BrowseForFolder(QStringLiteral("フォルダの指定"), QString(), folder));
    EXPECT_EQ(folder, QDir::toNativeSeparators(chosen));
    EXPECT_EQ(title, QStringLiteral("フォルダの指定"));
    EXPECT_EQ(shownDirectory, QDir(dir.path()).absolutePath());
}

TEST(BrowseForFolderTest, AMissingFolderIsClearedAndCancelGivesFalse)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QString title, shownDirectory;
    answerPicker(QString(), &title, &shownDirectory);
    QString folder = dir.filePath(QStringLiteral("gone"));
    EXPECT_FALSE(BrowseForFolder(QStringLiteral("フォルダの指定"), dir.path(), folder));
    EXPECT_EQ(folder, QString());
    EXPECT_EQ(shownDirectory, QDir(dir.path()).absolutePath()); // opened at the root instead
}

} // namespace
} // namespace rivola
