#include "util/folderwalk.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <functional>

namespace rivola {

namespace {

void letUiBreathe()
{
    if (QCoreApplication::instance())
        QCoreApplication::processEvents();
}

// Visits the files directly in the folder; the visitor returns false to stop the walk.
void forEachFile(const QString& folder, const std::function<bool(const QFileInfo&)>& visit)
{
    const QDir dir(QDir::fromNativeSeparators(folder));
    const QFileInfoList entries
        = dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Unsorted);
    for (const QFileInfo& entry : entries) {
        letUiBreathe();
        if (entry.isDir() && !entry.isSymLink())
            continue;
        if (!visit(entry))
            return;
    }
}

// The extension as the file name ends: from its last "." on, dot included.
QString extensionOf(const QString& fileName)
{
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : fileName.mid(dot);
}

bool copyReplacing(const QFileInfo& source, const QString& targetFolder)
{
    const QString target = QDir(QDir::fromNativeSeparators(targetFolder)).filePath(source.fileName());
    if (QFileInfo::exists(target) || QFileInfo(target).isSymLink()) {
        QFile::setPermissions(target, QFile::permissions(target) | QFile::WriteOwner);
        if (!QFile::remove(target))
            return false;
    }
    return QFile::copy(source.filePath(), target);
}

bool copySkipping(const QString& sourceFolder, const QString& targetFolder, const QStringList& skipped)
{
    bool ok = true;
    forEachFile(sourceFolder, [&](const QFileInfo& entry) {
        if (skipped.contains(extensionOf(entry.fileName())))
            return true;
        ok = copyReplacing(entry, targetFolder);
        return ok;
    });
    return ok;
}

} // namespace

bool CopyFolderFiles(const QString& sourceFolder, const QString& targetFolder)
{
    return copySkipping(sourceFolder, targetFolder, {QStringLiteral(".NET")});
}

bool CopyBackupFiles(const QString& sourceFolder, const QString& targetFolder)
{
    return copySkipping(sourceFolder, targetFolder, {QStringLiteral(".NET"), QStringLiteral(".LZH")});
}

qint64 FolderFilesSize(const QString& folder)
{
    qint64 total = 0;
    forEachFile(folder, [&](const QFileInfo& entry) {
        total += entry.size();
        return true;
    });
    return total;
}

void ClearReadOnlyFlags(const QString& folder)
{
    forEachFile(folder, [](const QFileInfo& entry) {
        const QString path = entry.filePath();
        QFile::setPermissions(path, QFile::permissions(path) | QFile::WriteOwner | QFile::WriteUser);
        return true;
    });
}

void DeleteFolderFiles(const QString& folder)
{
    forEachFile(folder, [](const QFileInfo& entry) {
        QFile::remove(entry.filePath());
        return true;
    });
}

void DeleteFolderTree(const QString& folder)
{
    const QString path = QDir::fromNativeSeparators(folder);
    const QDir dir(path);
    const QFileInfoList entries
        = dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Unsorted);
    for (const QFileInfo& entry : entries) {
        letUiBreathe();
        // A link to a folder is removed as a link; the walk never leaves the tree through it.
        if (entry.isDir() && !entry.isSymLink())
            DeleteFolderTree(entry.filePath());
        else
            QFile::remove(entry.filePath());
    }
    QDir().rmdir(path);
}

} // namespace rivola
