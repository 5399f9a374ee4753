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
#include <cerrno>
#include <fcntl.h>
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

// What an entry of a folder is, by its own name: a link is a link, whatever it points to.
// Gone: the entry was listed but no longer exists (a file another process removed meanwhile, such
// as a database's transient journal).
enum class EntryKind { Regular, Folder, Other, Gone };

EntryKind kindOf(const QString& path)
{
#ifdef Q_OS_UNIX
    struct stat status { };
    if (::lstat(QFile::encodeName(path).constData(), &status) != 0)
        return errno == ENOENT ? EntryKind::Gone : EntryKind::Other;
    if (S_ISREG(status.st_mode))
        return EntryKind::Regular;
    return S_ISDIR(status.st_mode) ? EntryKind::Folder : EntryKind::Other;
#else
    const QFileInfo info(path);
    if (!info.exists() && !info.isSymLink())
        return EntryKind::Gone;
    if (info.isSymLink() || info.isShortcut() || info.isJunction())
        return EntryKind::Other;
    if (info.isDir())
        return EntryKind::Folder;
    return info.isFile() ? EntryKind::Regular : EntryKind::Other;
#endif
}

// Visits the entries directly in the folder but its subfolders (links and special files
// included, so a copy can refuse them); the visitor returns false to stop the walk.
void forEachEntry(const QString& folder, const std::function<bool(const QFileInfo&, EntryKind)>& visit)
{
    const QString path = walkablePath(folder);
    if (path.isEmpty())
        return;
    const QFileInfoList entries = QDir(path).entryInfoList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Unsorted);
    for (const QFileInfo& entry : entries) {
        letUiBreathe();
        const EntryKind kind = kindOf(entry.filePath());
        if (kind == EntryKind::Folder || kind == EntryKind::Gone)
            continue;
        if (!visit(entry, kind))
            return;
    }
}

// Visits the regular files directly in the folder; links and special files are passed over.
void forEachFile(const QString& folder, const std::function<bool(const QFileInfo&)>& visit)
{
    forEachEntry(
        folder, [&](const QFileInfo& entry, EntryKind kind) { return kind != EntryKind::Regular || visit(entry); });
}

// The extension as the file name ends: from its last "." on, dot included.
QString extensionOf(const QString& fileName)
{
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : fileName.mid(dot);
}

// Removes what lies at a copy's target name. Removing takes only the name away: the folders
// differ, so it is never the source's own name.
bool clearTarget(const QString& target)
{
    const QFileInfo existing(target);
    if (existing.exists() || existing.isSymLink()) {
        // A link is removed as it is; making it writable would change the file it points to.
        if (!existing.isSymLink())
            QFile::setPermissions(target, existing.permissions() | QFile::WriteOwner);
        if (!QFile::remove(target))
            return false;
    }
    return true;
}

bool copySkipping(const QString& sourceFolder, const QString& targetFolder, const QStringList& skipped,
    const std::function<bool(const QString&, const QString&)>& copy)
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
    forEachEntry(source, [&](const QFileInfo& entry, EntryKind kind) {
        if (skipped.contains(extensionOf(entry.fileName())))
            return true;
        // A link or a special file is never followed nor read: the copy stops at it.
        const QString to = QDir(target).filePath(entry.fileName());
        ok = kind == EntryKind::Regular && clearTarget(to)
            && (copy ? copy(entry.filePath(), to) : CopyRegularFile(entry.filePath(), to));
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

bool CopyRegularFile(const QString& sourcePath, const QString& targetPath)
{
#ifdef Q_OS_UNIX
    // Opened without following a link and without waiting for a writer of a pipe; only a regular
    // file is read.
    const int in = ::open(QFile::encodeName(sourcePath).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (in < 0)
        return false;
    struct stat status { };
    if (::fstat(in, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(in);
        errno = EINVAL;
        return false;
    }
    const QByteArray target = QFile::encodeName(targetPath);
    const int out
        = ::open(target.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, status.st_mode & 07777);
    if (out < 0) {
        const int error = errno;
        ::close(in);
        errno = error;
        return false;
    }
    int error = 0;
    char buffer[64 * 1024];
    while (error == 0) {
        const ssize_t got = ::read(in, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            error = got < 0 ? errno : 0;
            break;
        }
        for (ssize_t done = 0; error == 0 && done < got;) {
            const ssize_t put = ::write(out, buffer + done, static_cast<size_t>(got - done));
            if (put < 0 && errno == EINTR)
                continue;
            if (put <= 0)
                error = put < 0 ? errno : EIO;
            else
                done += put;
        }
    }
    const struct timespec times[2] = {status.st_atim, status.st_mtim};
    if (error == 0 && ::futimens(out, times) != 0)
        error = errno;
    ::close(in);
    if (::close(out) != 0 && error == 0)
        error = errno;
    if (error != 0)
        ::unlink(target.constData());
    errno = error;
    return error == 0;
#else
    return kindOf(sourcePath) == EntryKind::Regular && QFile::copy(sourcePath, targetPath);
#endif
}

bool CopyFolderFiles(const QString& sourceFolder, const QString& targetFolder)
{
    return copySkipping(sourceFolder, targetFolder, {QStringLiteral(".NET")}, nullptr);
}

bool CopyFolderFiles(const QString& sourceFolder, const QString& targetFolder, const FileCopier& copy)
{
    return copySkipping(sourceFolder, targetFolder, {QStringLiteral(".NET")}, copy);
}

bool CopyBackupFiles(const QString& sourceFolder, const QString& targetFolder)
{
    return copySkipping(sourceFolder, targetFolder, {QStringLiteral(".NET"), QStringLiteral(".LZH")}, nullptr);
}

QString FirstIrregularFile(const QString& folder)
{
    QString found;
    forEachEntry(folder, [&found](const QFileInfo& entry, EntryKind kind) {
        if (kind == EntryKind::Regular)
            return true;
        found = entry.fileName();
        return false;
    });
    return found;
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
