#include "platform/dbengine/tablefile.h"

#include <QFile>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace rivola {

namespace {

// A table file starts with a 100-byte header. A new table written in place (by a program that
// does not build it under a temporary name) is empty, then holds its first two pages of 4096
// bytes; until its header is written it reads as zeros.
constexpr qint64 kHeaderSize = 100;
constexpr qint64 kNewTableSize = 8192;

// The byte a build claim locks: far beyond the bytes SQLite locks (from 0x40000000 on), so the
// claim never meets the engine's own locks.
constexpr off_t kClaimOffset = 0x7fff0000;

QByteArray encoded(const QString& path)
{
    return QFile::encodeName(path);
}

// 0 when claimed, else the errno value: EAGAIN or EACCES when another holds the claim.
int lockClaim(int fd)
{
    struct flock lock = {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = kClaimOffset;
    lock.l_len = 1;
    // An open-file-description lock belongs to this descriptor alone: closing another descriptor
    // of the file (as SQLite does) does not drop it, and it goes when the process dies.
    return ::fcntl(fd, F_OFD_SETLK, &lock) == 0 ? 0 : errno;
}

bool claimedByAnother(int error)
{
    return error == EAGAIN || error == EACCES;
}

bool sameFile(int fd, const QString& path)
{
    struct stat opened = {};
    struct stat named = {};
    return ::fstat(fd, &opened) == 0 && ::stat(encoded(path).constData(), &named) == 0 && opened.st_dev == named.st_dev
        && opened.st_ino == named.st_ino;
}

} // namespace

TableFileCheck CheckTableFile(const QString& folder, const QString& file)
{
    struct stat info = {};
    if (::stat(encoded(file).constData(), &info) == 0) {
        if (!S_ISREG(info.st_mode) || info.st_size > kNewTableSize)
            return {};
        const int fd = ::open(encoded(file).constData(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return {errno == EACCES || errno == EPERM ? TableFileState::Denied : TableFileState::Present, errno};
        char header[kHeaderSize];
        const ssize_t got = ::pread(fd, header, sizeof header, 0);
        ::close(fd);
        for (ssize_t i = 0; i < got; ++i) {
            if (header[i] != 0)
                return {};
        }
        return {got < 0 ? TableFileState::Present : TableFileState::InCreation, 0};
    }
    const int fileError = errno;
    if (fileError == EACCES || fileError == EPERM)
        return {TableFileState::Denied, fileError};
    if (fileError != ENOENT && fileError != ENOTDIR)
        return {TableFileState::Present, fileError}; // the engine meets the same error and names it
    if (::stat(encoded(folder).constData(), &info) != 0) {
        const int folderError = errno;
        if (folderError == EACCES || folderError == EPERM)
            return {TableFileState::Denied, folderError};
        return {TableFileState::FolderMissing, folderError};
    }
    if (!S_ISDIR(info.st_mode))
        return {TableFileState::FolderMissing, ENOTDIR};
    // A folder that may not be listed hides whether the file is there.
    if (::access(encoded(folder).constData(), R_OK | X_OK) != 0 && errno == EACCES)
        return {TableFileState::Denied, EACCES};
    return {TableFileState::Missing, fileError};
}

QString TemporaryTableName(const QString& table)
{
    return QLatin1Char('.') + table + QLatin1Char('~')
        + QStringLiteral("%1").arg(QRandomGenerator::system()->generate(), 8, 16, QLatin1Char('0'));
}

bool IsTemporaryTableFile(const QString& fileName)
{
    static const QRegularExpression pattern(QStringLiteral("^\\..+~[0-9a-f]{8}\\.dat(-journal)?$"));
    return pattern.match(fileName).hasMatch();
}

BuildClaim::~BuildClaim()
{
    release();
}

int BuildClaim::createAndClaim(const QString& path)
{
    release();
    const int fd = ::open(encoded(path).constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0)
        return errno;
    return claimCreated(fd, path);
}

int BuildClaim::claimCreated(int fd, const QString& path)
{
    release();
    m_fd = fd;
    // Another process may have taken the file for a left-over between its creation and the claim:
    // then it holds the claim and is about to delete the file, or has deleted it already. Where
    // the file system keeps no such locks, the file goes unclaimed: nobody can then tell a
    // left-over from a build, and left-overs stay.
    if (claimedByAnother(lockClaim(fd)) || !sameFile(fd, path)) {
        release();
        return EAGAIN;
    }
    return 0;
}

bool BuildClaim::claimExisting(const QString& path)
{
    release();
    const int fd = ::open(encoded(path).constData(), O_RDWR | O_CLOEXEC);
    if (fd < 0)
        return false;
    if (lockClaim(fd) != 0 || !sameFile(fd, path)) {
        ::close(fd);
        return false;
    }
    m_fd = fd;
    return true;
}

void BuildClaim::release()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

int RenameNoReplace(const QString& from, const QString& to)
{
    const QByteArray source = encoded(from);
    const QByteArray target = encoded(to);
    if (::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP)
        return errno;
    // A file system without that kind of rename: a hard link is just as atomic.
    if (::link(source.constData(), target.constData()) == 0) {
        ::unlink(source.constData());
        return 0;
    }
    if (errno != EPERM && errno != EOPNOTSUPP && errno != ENOSYS)
        return errno;
    // Neither: look, then rename. Only a process that puts its table there in the moment between
    // the two can have its file replaced; the file that stays is a whole table all the same.
    struct stat info = {};
    if (::stat(target.constData(), &info) == 0)
        return EEXIST;
    return ::rename(source.constData(), target.constData()) == 0 ? 0 : errno;
}

} // namespace rivola
