/*
 * Holds one consistent view of every table file in a folder. Each file is attached to a single
 * in-memory connection, and one read transaction reads every attached schema. The constructor
 * repeats the attach and begin steps with 20 ms pauses until the busy timeout, then throws
 * SqliteError naming the busy table. Files SQLite cannot open or read are left out of m_schemas.
 * copyTo reads a held file through SQLite's own file handle so its lock stays, and writes a new
 * file with the source's mode and times. release, also run by the destructor, rolls back and
 * closes.
 */
#include "platform/dbengine/tablesnapshot.h"

#include "platform/dbengine/sqliteconnection.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QThread>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace rivola {

namespace {

constexpr int kRetryPauseMs = 20;
// Also the size of the copy buffer, which lives on the stack.
constexpr sqlite3_int64 kCopyPiece = 64 * 1024;

// lstat means a symbolic link is never taken for a regular file, so links are skipped.
bool IsRegularFile(const QString& path)
{
    struct stat status { };
    return ::lstat(QFile::encodeName(path).constData(), &status) == 0 && S_ISREG(status.st_mode);
}

bool IsBusy(int result)
{
    // Masking lets extended busy and locked codes count as well.
    return (result & 0xff) == SQLITE_BUSY || (result & 0xff) == SQLITE_LOCKED;
}

// Runs one statement to its end; SQLite's result.
int Run(sqlite3* db, const QByteArray& sql, const QByteArray& first = {}, const QByteArray& second = {})
{
    // Parameters are bound only when their QByteArray is non-null; the empty defaults bind
    // nothing. A statement that runs to its end returns SQLITE_OK.
    sqlite3_stmt* statement = nullptr;
    int result = sqlite3_prepare_v2(db, sql.constData(), -1, &statement, nullptr);
    if (result == SQLITE_OK) {
        if (!first.isNull())
            sqlite3_bind_text(statement, 1, first.constData(), static_cast<int>(first.size()), SQLITE_TRANSIENT);
        if (!second.isNull())
            sqlite3_bind_text(statement, 2, second.constData(), static_cast<int>(second.size()), SQLITE_TRANSIENT);
        while ((result = sqlite3_step(statement)) == SQLITE_ROW) { }
        if (result == SQLITE_DONE)
            result = SQLITE_OK;
    }
    sqlite3_finalize(statement);
    return result;
}

} // namespace

TableSnapshot::TableSnapshot(const QString& folder, int busyTimeoutMs)
    : m_folder(folder)
{
    int result = sqlite3_open_v2(":memory:", &m_db, TableOpenFlags(), nullptr);
    if (result != SQLITE_OK) {
        // Closes the handle even when the open failed, since one may have been allocated.
        sqlite3_close_v2(m_db);
        throw SqliteError(result, QString(), 0, m_folder, QString());
    }
    // Never waits inside SQLite while holding another file's lock: a writer committing over
    // several files could wait on this one meanwhile. A busy file releases every lock and the
    // whole snapshot is tried again, until the busy timeout has passed.
    sqlite3_busy_timeout(m_db, 0);
    const QString openFolder = FileOpenFolder(m_folder);
    // One deadline covers both the attach phase and the transaction phase.
    const QDeadlineTimer deadline(busyTimeoutMs);
    QStringList files
        = QDir(m_folder).entryList({QStringLiteral("*.dat")}, QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    files.erase(std::remove_if(
                    files.begin(), files.end(), [&](const QString& name) { return !IsRegularFile(m_folder + name); }),
        files.end());

    // The table is the file name without ".dat", so "orders.dat" gives "orders". Locks are
    // released first because a throwing constructor never runs the destructor.
    const auto busyFor = [&](const QString& file) {
        const QString table = file.chopped(4);
        release();
        throw SqliteError(SQLITE_BUSY, QString(), 0, m_folder, table);
    };
    for (const QString& file : files) {
        // Schema names count only attached files. If b.dat fails between a.dat and c.dat, those
        // two become s0 and s1.
        const QString schema = QStringLiteral("s%1").arg(m_schemas.size());
        for (;;) {
            result = Run(m_db, "ATTACH DATABASE ?1 AS ?2", QFile::encodeName(openFolder + file), schema.toUtf8());
            if (!IsBusy(result))
                break;
            if (deadline.hasExpired())
                busyFor(file);
            QThread::msleep(kRetryPauseMs);
        }
        // A file SQLite cannot open as a table file is not held.
        if (result == SQLITE_OK)
            m_schemas.insert(file, schema);
    }

    // One read transaction that has read every schema holds every file's shared lock.
    for (;;) {
        if (const int begun = Run(m_db, "BEGIN"); begun != SQLITE_OK) {
            release();
            throw SqliteError(begun, QString(), 0, m_folder, QString());
        }
        QString failedFile;
        result = SQLITE_OK;
        // The loop stops at the first failing schema and remembers its file.
        for (auto it = m_schemas.cbegin(); it != m_schemas.cend() && result == SQLITE_OK; ++it) {
            result = Run(m_db, "SELECT count(*) FROM " + QuoteName(it.value()).toUtf8() + ".sqlite_schema");
            if (result != SQLITE_OK)
                failedFile = it.key();
        }
        if (result == SQLITE_OK)
            return;
        // Rolling back drops every shared lock already taken before waiting, so writers can go on.
        Run(m_db, "ROLLBACK");
        if (IsBusy(result)) {
            if (deadline.hasExpired())
                busyFor(failedFile);
            QThread::msleep(kRetryPauseMs);
            continue;
        }
        // A file that cannot be read as a table is let go and copied as it is.
        Run(m_db, "DETACH DATABASE ?1", m_schemas.take(failedFile).toUtf8());
    }
}

TableSnapshot::~TableSnapshot()
{
    release();
}

// Safe to call twice: m_db is null after the first call.
void TableSnapshot::release() noexcept
{
    if (!m_db)
        return;
    if (!sqlite3_get_autocommit(m_db))
        Run(m_db, "ROLLBACK");
    sqlite3_close_v2(m_db);
    m_db = nullptr;
}

// Returns 0 or an errno value. ENOENT means the file is not held or the snapshot is released.
int TableSnapshot::copyTo(const QString& fileName, const QString& targetPath) const
{
    const auto schema = m_schemas.constFind(fileName);
    if (schema == m_schemas.constEnd() || !m_db)
        return ENOENT;
    sqlite3_file* file = nullptr;
    if (sqlite3_file_control(m_db, schema->toUtf8().constData(), SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK || !file
        || !file->pMethods)
        return EIO;
    sqlite3_int64 size = 0;
    // The size comes from SQLite's open handle rather than from the name, so it matches the bytes
    // being read.
    if (file->pMethods->xFileSize(file, &size) != SQLITE_OK)
        return EIO;
    // The source's mode and time come from its name: opening it would drop the locks.
    struct stat status { };
    if (::lstat(QFile::encodeName(m_folder + fileName).constData(), &status) != 0)
        return errno;

    const QByteArray target = QFile::encodeName(targetPath);
    // The target must not exist yet, and it takes the source's permission bits.
    const int out
        = ::open(target.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, status.st_mode & 0777);
    if (out < 0)
        return errno;
    int error = 0;
    char buffer[kCopyPiece];
    // Copies in pieces of up to 64 KiB. A 150000-byte file, for example, takes 65536, 65536 and
    // 18928 bytes.
    for (sqlite3_int64 offset = 0; offset < size && error == 0;) {
        const int amount = static_cast<int>(std::min(kCopyPiece, size - offset));
        if (file->pMethods->xRead(file, buffer, amount, offset) != SQLITE_OK) {
            error = EIO;
            break;
        }
        for (int done = 0; done < amount;) {
            const ssize_t put = ::write(out, buffer + done, static_cast<size_t>(amount - done));
            if (put < 0 && errno == EINTR)
                continue;
            // An interrupted write is retried; a write of zero bytes counts as EIO.
            if (put <= 0) {
                error = put < 0 ? errno : EIO;
                break;
            }
            done += static_cast<int>(put);
        }
        offset += amount;
    }
    // Gives the copy the source's access and modification times.
    const struct timespec times[2] = {status.st_atim, status.st_mtim};
    if (error == 0 && ::futimens(out, times) != 0)
        error = errno;
    if (::close(out) != 0 && error == 0)
        error = errno;
    // A failed copy removes the partial target.
    if (error != 0)
        ::unlink(target.constData());
    return error;
}

} // namespace rivola
