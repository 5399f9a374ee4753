#include "util/browseforfolder.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QStandardPaths>

namespace rivola {

bool BrowseForFolder(const QString& title, const QString& root, QString& folder)
{
    if (!folder.isEmpty() && !QFileInfo(folder).isDir())
        folder.clear();

    QString start = folder;
    if (start.isEmpty())
        start = QFileInfo(root).isDir() ? root : QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);

    QFileDialog dialog(QApplication::activeWindow(), title, start);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return false;

    folder = QDir::toNativeSeparators(QDir::cleanPath(dialog.selectedFiles().constFirst()));
    return true;
}

} // namespace rivola
