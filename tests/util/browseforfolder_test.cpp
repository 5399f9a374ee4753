/*
 * Tests the folder picker by answering its dialog from a zero-delay timer, which runs from the
 * dialog's event loop. Each test then reads the result that BrowseForFolder writes back into its
 * folder argument. The tests check the returned folder and its separators, what happens to a
 * missing start folder, and the dialog's form: no visible new-folder button, no editable field,
 * centred on the screen and application-modal.
 */
#include "util/browseforfolder.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

namespace rivola {
namespace {

// Answers the picker once it is shown: picks the folder, or cancels when it is empty.
void answerPicker(const QString& pick, QString* shownTitle, QString* shownDirectory)
{
    // Captures by value, so the lambda does not depend on the caller's locals; the pointers must
    // stay valid until the dialog is answered.
    QTimer::singleShot(0, [=] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        // Without an active modal file dialog the timer does nothing.
        if (!dialog)
            return;
        *shownTitle = dialog->windowTitle();
        *shownDirectory = dialog->directory().absolutePath();
        if (pick.isEmpty()) {
            dialog->reject();
            return;
        }
        // Both the directory and the selection are set, so the accepted result is the picked
        // folder.
        dialog->setDirectory(pick);
        dialog->selectFile(pick);
        // accept is called by name, as a direct call on the dialog.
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
    // Starts from the temporary folder in native separators; the dialog is expected to show it as
    // an absolute path.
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
    // The root argument is where the picker opens when the given folder does not exist.
    EXPECT_FALSE(BrowseForFolder(QStringLiteral("フォルダの指定"), dir.path(), folder));
    EXPECT_EQ(folder, QString());
    EXPECT_EQ(shownDirectory, QDir(dir.path()).absolutePath()); // opened at the root instead
}

TEST(BrowseForFolderTest, ThePickerMakesNoFoldersTakesNoTypingAndIsCentredOnTheScreen)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The program's window, active, off the screen's centre: the picker centres on the screen, not
    // on it.
    QWidget mainWindow;
    mainWindow.setGeometry(10, 10, 200, 150);
    mainWindow.show();
    QApplication::setActiveWindow(&mainWindow);

    bool seen = false;
    bool newFolderButtonFound = false;
    QStringList newFolderButtonsShown, editableFieldsShown;
    QPoint centre, screenCentre;
    Qt::WindowModality modality = Qt::NonModal;
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        seen = true;
        const auto* newFolder = dialog->findChild<QAbstractButton*>(QStringLiteral("newFolderButton"));
        newFolderButtonFound = newFolder != nullptr;
        // A button counts as a new-folder button if it is that named button or its tool tip
        // mentions "Folder" in any case.
        for (const QAbstractButton* button : dialog->findChildren<QAbstractButton*>())
            if (button->isVisibleTo(dialog)
                && (button == newFolder || button->toolTip().contains(QStringLiteral("Folder"), Qt::CaseInsensitive)))
                newFolderButtonsShown << button->objectName();
        // Only visible, enabled, writable line edits count as places to type.
        for (const QLineEdit* field : dialog->findChildren<QLineEdit*>())
            if (field->isVisibleTo(dialog) && !field->isReadOnly() && field->isEnabled())
                editableFieldsShown << field->objectName();
        centre = dialog->frameGeometry().center();
        // Compared with the available area of the dialog's own screen, allowing one pixel of
        // rounding.
        screenCentre = dialog->screen()->availableGeometry().center();
        modality = dialog->windowModality();
        // Rejecting ends the dialog, so BrowseForFolder returns false.
        dialog->reject();
    });
    QString folder = dir.path();
    EXPECT_FALSE(BrowseForFolder(QStringLiteral("フォルダの指定"), QString(), folder));

    ASSERT_TRUE(seen);
    EXPECT_TRUE(newFolderButtonFound); // the dialog that was shown is the one with named parts
    EXPECT_EQ(newFolderButtonsShown.join(QLatin1Char(',')).toStdString(), "");
    EXPECT_EQ(editableFieldsShown.join(QLatin1Char(',')).toStdString(), "");
    EXPECT_LE((centre - screenCentre).manhattanLength(), 1)
        << centre.x() << "," << centre.y() << " vs " << screenCentre.x() << "," << screenCentre.y();
    EXPECT_EQ(modality, Qt::ApplicationModal);
}

} // namespace
} // namespace rivola
