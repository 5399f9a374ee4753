#include "util/durablefiles.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace rivola {

namespace {

// Closes a descriptor when the scope ends.
class Descriptor {
public:
    explicit Descriptor(int fd)
        : m_fd(fd)
    {
    }
    ~Descriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return m_fd; }
    // Closes now; false when the system reports an error on close (a write that failed late).
    bool close()
    {
        const int fd = m_fd;
        m_fd = -1;
        return ::close(fd) == 0;
    }

private:
    int m_fd;
};

bool WriteAll(int fd, const char* data, qint64 size)
{
    while (size > 0) {
        const ssize_t written = ::write(fd, data, static_cast<size_t>(size));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        data += written;
        size -= written;
    }
    return true;
}

} // namespace

bool SyncToDisk(const QString& path)
{
    Descriptor fd(::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    return fd.get() >= 0 && ::fsync(fd.get()) == 0;
}

FileCopy CopyPlainFile(const QString& from, const QString& to, qint64 maxBytes)
{
    Descriptor in(::open(QFile::encodeName(from).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
    if (in.get() < 0)
        return errno == ELOOP ? FileCopy::NotRegular : FileCopy::ReadFailed;
    struct stat info { };
    if (::fstat(in.get(), &info) != 0)
        return FileCopy::ReadFailed;
    if (!S_ISREG(info.st_mode))
        return FileCopy::NotRegular;
    if (info.st_size > maxBytes)
        return FileCopy::TooLarge;
    const QByteArray target = QFile::encodeName(to);
    Descriptor out(::open(target.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644));
    if (out.get() < 0)
        return FileCopy::WriteFailed;
    FileCopy result = FileCopy::Copied;
    char buffer[64 * 1024];
    qint64 total = 0;
    for (;;) {
        const ssize_t got = ::read(in.get(), buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            result = FileCopy::ReadFailed;
            break;
        }
        if (got == 0)
            break;
        total += got;
        // The file may grow while it is read: the limit holds for what is read, not the size seen.
        if (total > maxBytes) {
            result = FileCopy::TooLarge;
            break;
        }
        if (!WriteAll(out.get(), buffer, got)) {
            result = FileCopy::WriteFailed;
            break;
        }
    }
    if (result == FileCopy::Copied && ::fsync(out.get()) != 0)
        result = FileCopy::WriteFailed;
    if (!out.close() && result == FileCopy::Copied)
        result = FileCopy::WriteFailed;
    if (result != FileCopy::Copied)
        ::unlink(target.constData());
    return result;
}

} // namespace rivola
