#include "db/databaseuse.h"

#include "platform/dbengine/databaselocation.h"
#include "platform/dbengine/engineerror.h"
#include "platform/dbengine/serversession.h"
#include "util/paths.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QMutex>

#include <cstdint>
#include <memory>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace rivola {

namespace {

struct HeldLock {
    int fd = -1;
    std::shared_ptr<ServerSession> session; // on a server: the connection kept for the run
    bool shared = false; // held shared for the run, apart from any exclusive moment
    bool alone = false;
};

QMutex& LocksMutex()
{
    static QMutex mutex;
    return mutex;
}

// Keyed by the folder's clean path, so every spelling of one folder finds the same lock.
QHash<QString, HeldLock>& Locks()
{
    static QHash<QString, HeldLock> locks;
    return locks;
}

QString Key(const QString& folder)
{
    if (DatabaseLocation::isServerAddress(folder))
        return DatabaseLocation::fromText(folder).address();
    return QDir::cleanPath(QDir::fromNativeSeparators(folder));
}

bool IsServer(const QString& folder)
{
    return DatabaseLocation::isServerAddress(folder);
}

// On a server, the session lock in place of the file lock; a server that cannot be reached or
// fails the statement is as a folder whose lock file cannot be made: nobody can hold it.
std::shared_ptr<ServerSession> OpenSession(const QString& address)
{
    try {
        return std::make_shared<ServerSession>(Key(address));
    } catch (const EngineError&) {
        return nullptr;
    }
}

enum class LockResult { Granted, Conflict, Failed };

LockResult TryServerLock(ServerSession& session, ServerSession::Mode mode)
{
    try {
        return session.tryLock(ServerUseLockKey(), mode) ? LockResult::Granted : LockResult::Conflict;
    } catch (const EngineError&) {
        return LockResult::Failed;
    }
}

// Opens the session the locks of address are held on, when there is none yet; false, with the
// entry forgotten, when the server cannot be reached.
bool withSession(HeldLock& held, const QString& address)
{
    if (!held.session)
        held.session = OpenSession(address);
    if (held.session)
        return true;
    Locks().remove(Key(address));
    return false;
}

DatabaseUse HoldServerShared(const QString& address)
{
    HeldLock& held = Locks()[Key(address)];
    if (held.shared)
        return DatabaseUse::Held;
    if (!withSession(held, address))
        return DatabaseUse::Unavailable;
    // Taken also while this process holds the database alone (its own locks never conflict), so
    // that giving the exclusive one back leaves the shared one: the server has no lock that turns
    // from one into the other.
    const LockResult result = TryServerLock(*held.session, ServerSession::Mode::Shared);
    if (result != LockResult::Granted) {
        Locks().remove(Key(address));
        return result == LockResult::Conflict ? DatabaseUse::InUse : DatabaseUse::Unavailable;
    }
    held.shared = true;
    return DatabaseUse::Held;
}

DatabaseUse HoldServerAlone(const QString& address)
{
    HeldLock& held = Locks()[Key(address)];
    if (held.alone)
        return DatabaseUse::Held;
    if (!withSession(held, address))
        return DatabaseUse::Unavailable;
    // The connection's own shared lock does not stand in the way; any other connection's does.
    const LockResult result = TryServerLock(*held.session, ServerSession::Mode::Exclusive);
    if (result != LockResult::Granted) {
        if (!held.shared)
            Locks().remove(Key(address));
        return result == LockResult::Conflict ? DatabaseUse::InUse : DatabaseUse::Unavailable;
    }
    held.alone = true;
    return DatabaseUse::Held;
}

// Gives back the exclusive lock, keeping the shared one the run holds; false when the connection
// went (its locks went with it).
bool ShareServerAgain(ServerSession& session)
{
    try {
        session.unlock(ServerUseLockKey(), ServerSession::Mode::Exclusive);
        return true;
    } catch (const EngineError&) {
        return false;
    }
}

// Sets the lock of the open file description: F_RDLCK, F_WRLCK or F_UNLCK, never waiting.
bool SetLock(int fd, short type)
{
    struct flock lock { };
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    lock.l_start = 0;
    lock.l_len = 0;
    lock.l_pid = 0;
    int result;
    do
        result = ::fcntl(fd, F_OFD_SETLK, &lock);
    while (result != 0 && errno == EINTR);
    return result == 0;
}

bool Conflict()
{
    return errno == EAGAIN || errno == EACCES;
}

// Opens the folder's lock file, making it when missing; never through a link and never a
// special file.
int OpenLockFile(const QString& folder)
{
    const QByteArray path = QFile::encodeName(DatabaseUseFile(folder));
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0666);
    if (fd < 0)
        return -1;
    struct stat info { };
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

} // namespace

QString DatabaseUseFile(const QString& databaseFolder)
{
    return FixSlashes(databaseFolder, 1) + QStringLiteral("DBInUse.NET");
}

std::int64_t ServerUseLockKey()
{
    return 7467348216;
}

DatabaseUse HoldDatabaseShared(const QString& databaseFolder)
{
    QMutexLocker guard(&LocksMutex());
    if (IsServer(databaseFolder))
        return HoldServerShared(databaseFolder);
    HeldLock& held = Locks()[Key(databaseFolder)];
    if (held.shared)
        return DatabaseUse::Held;
    if (held.fd < 0)
        held.fd = OpenLockFile(databaseFolder);
    if (held.fd < 0) {
        Locks().remove(Key(databaseFolder));
        return DatabaseUse::Unavailable;
    }
    if (!held.alone && !SetLock(held.fd, F_RDLCK)) {
        const bool conflict = Conflict();
        ::close(held.fd);
        Locks().remove(Key(databaseFolder));
        return conflict ? DatabaseUse::InUse : DatabaseUse::Unavailable;
    }
    held.shared = true;
    return DatabaseUse::Held;
}

DatabaseUse HoldDatabaseAlone(const QString& databaseFolder)
{
    QMutexLocker guard(&LocksMutex());
    if (IsServer(databaseFolder))
        return HoldServerAlone(databaseFolder);
    HeldLock& held = Locks()[Key(databaseFolder)];
    if (held.alone)
        return DatabaseUse::Held;
    if (held.fd < 0)
        held.fd = OpenLockFile(databaseFolder);
    if (held.fd < 0) {
        Locks().remove(Key(databaseFolder));
        return DatabaseUse::Unavailable;
    }
    if (!SetLock(held.fd, F_WRLCK)) {
        const bool conflict = Conflict();
        if (!held.shared) {
            ::close(held.fd);
            Locks().remove(Key(databaseFolder));
        }
        return conflict ? DatabaseUse::InUse : DatabaseUse::Unavailable;
    }
    held.alone = true;
    return DatabaseUse::Held;
}

void ShareDatabaseAgain(const QString& databaseFolder)
{
    QMutexLocker guard(&LocksMutex());
    auto it = Locks().find(Key(databaseFolder));
    if (it == Locks().end() || !it->alone)
        return;
    it->alone = false;
    if (it->session) {
        if (!it->shared || !ShareServerAgain(*it->session))
            Locks().erase(it);
        return;
    }
    // Turning an exclusive lock into a shared one never waits and never fails for a conflict.
    if (it->shared && SetLock(it->fd, F_RDLCK))
        return;
    ::close(it->fd);
    Locks().erase(it);
}

void ReleaseDatabase(const QString& databaseFolder)
{
    QMutexLocker guard(&LocksMutex());
    auto it = Locks().find(Key(databaseFolder));
    if (it == Locks().end())
        return;
    if (it->fd >= 0)
        ::close(it->fd);
    Locks().erase(it);
}

DatabaseAlone::DatabaseAlone(QString databaseFolder)
    : m_folder(std::move(databaseFolder))
    , m_state(HoldDatabaseAlone(m_folder))
{
}

DatabaseAlone::~DatabaseAlone()
{
    if (m_state == DatabaseUse::Held)
        ShareDatabaseAgain(m_folder);
}

} // namespace rivola
