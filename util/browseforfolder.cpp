#include "util/browseforfolder.h"

#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QStandardPaths>
#include <QToolButton>

namespace rivola {

namespace {

// Centres a window on its screen when it is about to be shown, after the dialog's own placement
// (which would centre it over its parent) and once its size is final.
class CentreOnScreen : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show) {
            auto* window = static_cast<QWidget*>(watched);
            const QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
            if (screen) {
                QRect frame = window->frameGeometry();
                frame.moveCenter(screen->availableGeometry().center());
                window->move(frame.topLeft());
            }
        }
        return QObject::eventFilter(watched, event);
    }
};

// Qt's own dialog names its parts; these are the ones that make or type folders.
void hideFolderMaking(QFileDialog& dialog)
{
    if (auto* newFolder = dialog.findChild<QToolButton*>(QStringLiteral("newFolderButton")))
        newFolder->hide();
    for (const char* name : {"fileNameEdit", "fileNameLabel", "fileTypeCombo", "fileTypeLabel"}) {
        if (QWidget* part = dialog.findChild<QWidget*>(QString::fromLatin1(name)))
            part->hide();
    }
    // The name field stays behind the scenes (a chosen folder's name goes through it); nobody types
    // into it.
    if (auto* nameEdit = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
        nameEdit->setReadOnly(true);
}

} // namespace

bool BrowseForFolder(const QString& title, const QString& root, QString& folder)
{
    if (!folder.isEmpty() && !QFileInfo(folder).isDir())
        folder.clear();

    QString start = folder;
    if (start.isEmpty())
        start = QFileInfo(root).isDir() ? root : QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);

    // Qt's own dialog rather than the platform's: only it can be kept from making folders and from
    // taking typed names. Read-only: no new folder, rename or delete from its menu either.
    QFileDialog dialog(QApplication::activeWindow(), title, start);
    dialog.setOptions(QFileDialog::DontUseNativeDialog | QFileDialog::ShowDirsOnly | QFileDialog::ReadOnly);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setWindowModality(Qt::ApplicationModal);
    hideFolderMaking(dialog);
    CentreOnScreen centre;
    dialog.installEventFilter(&centre);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return false;

    folder = QDir::toNativeSeparators(QDir::cleanPath(dialog.selectedFiles().constFirst()));
    return true;
}

} // namespace rivola
