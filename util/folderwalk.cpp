#include "util/folderwalk.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <functional>
#include <optional>
#include <vector>

#ifdef Q_OS_UNIX
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace rivola {

namespace {

void letUiBreathe()
{
    if (QCoreApplication::instance())
        QCoreApplication::processEvents();
}

// What a path names, whatever the name: two paths name the same folder exactly when their ids are
// equal ("d", "d/./", a link to d and a bind mount of d all give d's id).
struct FolderId {
#ifdef Q_OS_UNIX
    dev_t device;
    ino_t inode;
    friend bool operator==(const FolderId&, const FolderId&) = default;
#else
    QString canonicalPath;
    friend bool operator==(const FolderId&, const FolderId&) = default;
#endif
};

std::optional<FolderId> idOf(const QString& path)
{
#ifdef Q_OS_UNIX
    struct stat status { };
    if (::stat(QFile::encodeName(path).constData(), &status) != 0)
        return std::nullopt;
    return FolderId {status.st_dev, status.st_ino};
#else
    const QString canonical = QFileInfo(path).canonicalFilePath();
    if (canonical.isEmpty())
        return std::nullopt;
    return FolderId {canonical};
#endif
}

// The folder as a path of ours, or empty for one that must not be walked: an empty or relative
// path would otherwise be taken relative to the current folder.
QString walkablePath(const QString& folder)
{
    const QString path = QDir::fromNativeSeparators(folder);
    if (path.isEmpty() || !QDir::isAbsolutePath(path))
        return QString();
    // The path checked is the path walked.
    return QDir::cleanPath(path);
}

// The folders no delete may touch: the root, the user's home folder and every folder on the way
// from the root to it.
std::vector<FolderId> protectedFolders()
{
    QStringList homes = {QDir::homePath()};
#ifdef Q_OS_UNIX
    // The account's own home as well, when HOME names another folder.
    if (const passwd* account = ::getpwuid(::getuid()); account && account->pw_dir)
        homes << QFile::decodeName(account->pw_dir);
#endif
    std::vector<FolderId> ids;
    for (const QString& home : homes) {
        QString path = QFileInfo(home).canonicalFilePath();
        if (path.isEmpty())
            path = QDir::cleanPath(home);
        for (QDir dir(path);;) {
            if (const std::optional<FolderId> id = idOf(dir.absolutePath()))
                ids.push_back(*id);
            if (dir.isRoot() || !dir.cdUp())
                break;
        }
    }
    if (const std::optional<FolderId> root = idOf(QDir::rootPath()))
        ids.push_back(*root);
    return ids;
}

bool isProtected(const FolderId& id, const std::vector<FolderId>& protectedIds)
{
    return std::find(protectedIds.begin(), protectedIds.end(), id) != protectedIds.end();
}

// The folder as a path a delete may walk, or empty when it is refused.
QString deletablePath(const QString& folder, const std::vector<FolderId>& protectedIds)
{
    const QString path = walkablePath(folder);
    if (path.isEmpty() || !QFileInfo(path).isDir())
        return QString();
    const std::optional<FolderId> id = idOf(path);
    if (!id || isProtected(*id, protectedIds))
        return QString();
    return path;
}

// Visits the files directly in the folder; the visitor returns false to stop the walk.
void forEachFile(const QString& folder, const std::function<bool(const QFileInfo&)>& visit)
{
    const QString path = walkablePath(folder);
    if (path.isEmpty())
        return;
    const QFileInfoList entries
        = QDir(path).entryInfoList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Unsorted);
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
    const QString target = QDir(targetFolder).filePath(source.fileName());
    // Removing the target takes only its name away: the folders differ, so it is never the
    // source's own name.
    const QFileInfo existing(target);
    if (existing.exists() || existing.isSymLink()) {
        // A link is removed as it is; making it writable would change the file it points to.
        if (!existing.isSymLink())
            QFile::setPermissions(target, existing.permissions() | QFile::WriteOwner);
        if (!QFile::remove(target))
            return false;
    }
    return QFile::copy(source.filePath(), target);
}

bool copySkipping(const QString& sourceFolder, const QString& targetFolder, const QStringList& skipped)
{
    const QString source = walkablePath(sourceFolder);
    const QString target = walkablePath(targetFolder);
    if (source.isEmpty() || target.isEmpty())
        return false;
    // A folder copied onto itself would replace each file by itself: removed first, then lost.
    const std::optional<FolderId> sourceId = idOf(source);
    if (sourceId && sourceId == idOf(target))
        return false;

    bool ok = true;
    forEachFile(source, [&](const QFileInfo& entry) {
        if (skipped.contains(extensionOf(entry.fileName())))
            return true;
        ok = copyReplacing(entry, target);
        return ok;
    });
    return ok;
}

bool deleteTree(const QString& path, const std::vector<FolderId>& protectedIds)
{
    const QFileInfoList entries = QDir(path).entryInfoList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Unsorted);
    for (const QFileInfo& entry : entries) {
        letUiBreathe();
        // A link to a folder is removed as a link; the walk never leaves the tree through it. A
        // folder inside that is another name for a protected one (a bind mount) stays whole.
        if (entry.isDir() && !entry.isSymLink()) {
            const std::optional<FolderId> id = idOf(entry.filePath());
            if (id && !isProtected(*id, protectedIds))
                deleteTree(entry.filePath(), protectedIds);
        } else {
            QFile::remove(entry.filePath());
        }
    }
    return QDir().rmdir(path);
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

bool DeleteFolderFiles(const QString& folder)
{
    const QString path = deletablePath(folder, protectedFolders());
    if (path.isEmpty())
        return false;
    bool all = true;
    forEachFile(path, [&all](const QFileInfo& entry) {
        if (!QFile::remove(entry.filePath()))
            all = false;
        return true;
    });
    return all;
}

bool DeleteFolderTree(const QString& folder)
{
    const std::vector<FolderId> protectedIds = protectedFolders();
    const QString path = deletablePath(folder, protectedIds);
    if (path.isEmpty())
        return false;
    return deleteTree(path, protectedIds);
}

} // namespace rivola
