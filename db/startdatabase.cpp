#include "db/startdatabase.h"

#include "db/databaseuse.h"
#include "db/ensuretables.h"
#include "db/inifile.h"
#include "db/location.h"
#include "db/pcregistry.h"
#include "db/restoreswitch.h"
#include "db/tables.h"
#include "platform/dbengine/database.h"
#include "platform/dbengine/databaselocation.h"
#include "platform/dbengine/engineerror.h"
#include "platform/dbengine/serversession.h"
#include "platform/dbengine/table.h"
#include "platform/os/ask.h"
#include "platform/os/askpassword.h"
#include "platform/os/drivekind.h"
#include "platform/os/pcname.h"
#include "platform/os/settings.h"
#include "util/paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QThread>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <sys/stat.h>
#endif

namespace rivola {

namespace {

const QString kConst = QStringLiteral("CONST");
const QString kDbPath = QStringLiteral("DBPath");
const QString kDefaultDir = QStringLiteral("DefaultDir");
constexpr int kMaxLockWaits = 20;

QString separator()
{
    return QString(PathSeparator());
}

// The part of the folder before the first occurrence of marker in its upper-case form; empty
// when the marker does not occur.
QString partBefore(const QString& folder, const QString& upperMarker)
{
    const qsizetype at = folder.toUpper().indexOf(upperMarker);
    return at < 0 ? QString() : folder.left(at);
}

// A network path names another computer: two separators and a server name ("\\server\share").
bool isNetworkPath(const QString& folder)
{
    return folder.startsWith(separator() + separator());
}

// Keeps "DBPath" and "DefaultDir" of AppKey in order; each rule reads the value again.
void keepRegistryPaths(const QString& programFolder, const QString& defaultDatabaseFolder)
{
    Settings settings(AppKey());
    if (settings.readText(kConst, kDbPath).contains(separator() + separator()))
        settings.writeText(kConst, kDbPath, defaultDatabaseFolder);
    if (settings.readText(kConst, kDbPath).isEmpty())
        settings.writeText(kConst, kDbPath, defaultDatabaseFolder);
    if (!settings.readText(kConst, kDbPath).contains(QStringLiteral("RivolaDB") + separator()))
        settings.writeText(kConst, kDbPath, defaultDatabaseFolder);
    if (settings.readText(kConst, kDefaultDir).isEmpty()) {
        const QString before = partBefore(programFolder, separator() + QStringLiteral("RIVOLA"));
        if (!before.isEmpty())
            settings.writeText(kConst, kDefaultDir, before + separator());
    }
    // A database folder on another volume than the program (another drive letter) is not this
    // PC's own default, unless the program itself runs from a share.
    if (DriveKindOf(programFolder) != DriveKind::Network
        && VolumeOf(programFolder) != VolumeOf(settings.readText(kConst, kDbPath))) {
        settings.writeText(kConst, kDbPath, defaultDatabaseFolder);
        settings.writeText(kConst, kDefaultDir, partBefore(programFolder, separator() + QStringLiteral("RIVOL")));
    }
}

bool ownRowIsServer(const QString& databaseFolder)
{
    Database database(databaseFolder);
    Table pcs(database, TableName::CSConM());
    pcs.open();
    const int code = InstallationCode();
    return code != 0 && pcs.findKey({0, code}) && !pcs.asBoolean(QStringLiteral("CS_KUBUN"));
}

bool serverRowExists(const QString& databaseFolder)
{
    Database database(databaseFolder);
    Table pcs(database, TableName::CSConM());
    pcs.open();
    pcs.setRange({0});
    bool found = false;
    for (bool more = pcs.first(); more; more = pcs.next()) {
        if (!pcs.asBoolean(QStringLiteral("CS_KUBUN")))
            found = true;
    }
    return found;
}

void makeOwnRowServer(const QString& databaseFolder)
{
    Database database(databaseFolder);
    Table pcs(database, TableName::CSConM());
    pcs.open();
    const int code = InstallationCode();
    if (code != 0 && pcs.findKey({0, code})) {
        pcs.edit();
        pcs.setBoolean(QStringLiteral("CS_KUBUN"), false);
        pcs.post();
    }
}

void writeCsKubun(bool client)
{
    Settings(VersionKey()).writeInteger(kConst, QStringLiteral("CSKubun"), client ? 0 : 1);
}

QString cannotDeleteFile(const QString& file)
{
    return QStringLiteral("ファイル「%1」を削除できません。\r\nフォルダのアクセス権を確認して下さい。")
        .arg(QDir::toNativeSeparators(file));
}

QString cannotMakeFolder(const QString& folder)
{
    return QStringLiteral("データベースフォルダ「%1」を作成できません。\r\n"
                          "フォルダのアクセス権とディスクの空き容量を確認して下さい。")
        .arg(QDir::toNativeSeparators(folder));
}

QString cannotReadFile(const QString& file)
{
    return QStringLiteral("ファイル「%1」を読み込めません。\r\nファイルのアクセス権を確認して下さい。")
        .arg(QDir::toNativeSeparators(file));
}

[[noreturn]] void stop(const QString& text)
{
    throw StartUpError(text.toStdString());
}

// "DBPath.ini": one that cannot be read must not pass for an absent one (the start-up would
// then choose and write another folder).
QString readChoice(const QString& file, const QString& section, const QString& key)
{
    bool readable = true;
    const QString value = ReadIniText(file, section, key, &readable);
    if (!readable)
        stop(cannotReadFile(file));
    return value;
}

// The creation lock: one that cannot be read must not pass for a free one. The file lies in the
// database folder, so this is a matter of access rights there.
QString readLockHolder(const QString& file)
{
    bool readable = true;
    const QString holder = ReadIniText(file, kConst, QStringLiteral("DBCreate"), &readable);
    if (!readable)
        throw EngineError(EngineCode::AccessDenied, cannotReadFile(file), QString());
    return holder;
}

void removeLock(const QString& file)
{
    if (!QFile::remove(file) && QFileInfo::exists(file))
        stop(cannotDeleteFile(file));
}

// The creation lock, taken for the scope. Released by release(), which reports a lock it cannot
// delete; on a failure of the table work the scope deletes it all the same: a lock left behind
// would keep every other PC waiting and then telling its user to delete the file.
class CreationLock {
public:
    explicit CreationLock(QString file)
        : m_file(std::move(file))
    {
        if (WriteIniText(m_file, kConst, QStringLiteral("DBCreate"), PcName()))
            return;
        // A database folder the user may not write to is a matter of access rights, which the
        // error reporting explains (and offers this computer's own folder instead).
        const QFileInfo folder(QFileInfo(m_file).absolutePath());
        if (!folder.isWritable() || !folder.isExecutable())
            throw EngineError(EngineCode::AccessDenied, CannotWriteFileMessage(m_file), QString());
        stop(CannotWriteFileMessage(m_file));
    }
    ~CreationLock()
    {
        if (!m_released)
            QFile::remove(m_file);
    }
    CreationLock(const CreationLock&) = delete;
    CreationLock& operator=(const CreationLock&) = delete;

    void release()
    {
        m_released = true;
        removeLock(m_file);
    }

private:
    QString m_file;
    bool m_released = false;
};

// Tells the observer about a wait for another PC's lock, and that it is over also when the
// start-up leaves by an error.
class LockWaitNotice {
public:
    explicit LockWaitNotice(LockWaitObserver* observer)
        : m_observer(observer)
    {
    }
    ~LockWaitNotice() { over(); }
    LockWaitNotice(const LockWaitNotice&) = delete;
    LockWaitNotice& operator=(const LockWaitNotice&) = delete;

    void waiting(int waitedMs)
    {
        m_told = true;
        if (m_observer)
            m_observer->waiting(waitedMs);
    }
    void over()
    {
        if (m_told && m_observer)
            m_observer->finished();
        m_told = false;
    }

private:
    LockWaitObserver* m_observer;
    bool m_told = false;
};

bool sameFolder(const QString& a, const QString& b)
{
    return QDir::cleanPath(QDir::fromNativeSeparators(a)) == QDir::cleanPath(QDir::fromNativeSeparators(b));
}

// A path that names one folder whatever the current folder is. A Windows path such as
// "C:\Program Files\…" is not one here.
bool isAbsoluteHere(const QString& folder)
{
#ifdef Q_OS_WIN
    return QDir::isAbsolutePath(folder);
#else
    return folder.startsWith(QLatin1Char('/'));
#endif
}

// True unless the folder (or its volume) is known to be missing, or the folder holds no case
// table (after a repair: unless the folder is missing). A folder that may not be looked into
// counts as there: opening its tables then gives the access-denied error, which tells the user
// what to do.
bool mayHoldDatabase(const QString& folder, bool afterRepair)
{
    const QString probe = afterRepair ? FixSlashes(folder, 1) + QLatin1Char('.')
                                      : FixSlashes(folder, 1) + TableName::SinseiT13() + QStringLiteral(".dat");
#ifdef Q_OS_UNIX
    struct stat status;
    if (::stat(QFile::encodeName(probe).constData(), &status) == 0)
        return true;
    return errno == EACCES;
#else
    return QFileInfo::exists(probe);
#endif
}

} // namespace

std::int64_t ServerCreationLockKey()
{
    return 7467348217;
}

QString DbPathIniFile(const QString& programFolder)
{
    return FixSlashes(programFolder, 1) + QStringLiteral("DBPath.ini");
}

bool WriteDbPathIni(const QString& programFolder, const QString& databaseFolder)
{
    return WriteIniText(
        DbPathIniFile(programFolder), QStringLiteral("DBISAM"), QStringLiteral("DBISAMDatabase1"), databaseFolder);
}

namespace {

// Waits while a restore holds the folder (as long as for the creation lock), then holds it
// shared for the run. A restore cut off earlier is finished or undone, and the user told so.
// False when the program must end.
bool holdDatabase(const QString& databaseFolder, const StartOptions& options)
{
    DatabaseUse use = HoldDatabaseShared(databaseFolder);
    int waits = 0;
    LockWaitNotice notice(options.lockWait);
    while (use == DatabaseUse::InUse) {
        if (waits > kMaxLockWaits) {
            notice.over();
            Ask(AskKind::Warning, RestoreRunningWarning(), AskButtons::Ok);
            return false;
        }
        notice.waiting(waits * options.lockWaitMs);
        if (options.wait)
            options.wait(options.lockWaitMs);
        else
            QThread::msleep(static_cast<unsigned long>(options.lockWaitMs));
        ++waits;
        use = HoldDatabaseShared(databaseFolder);
    }
    notice.over();
    // A restore into a server replaces the rows in one transaction: nothing of it is left to finish.
    if (use != DatabaseUse::Held || DatabaseLocation::isServerAddress(databaseFolder)
        || !QFileInfo::exists(RestoreStagingFolder(databaseFolder)))
        return true;
    // Finishing needs the folder alone; while another program uses it, that program's own start
    // has already done so.
    InterruptedRestore finished = InterruptedRestore::None;
    {
        DatabaseAlone alone(databaseFolder);
        if (alone.state() == DatabaseUse::Held)
            finished = FinishInterruptedRestore(databaseFolder);
    }
    if (finished == InterruptedRestore::None)
        return true;
    const bool failed = finished == InterruptedRestore::Failed;
    Ask(failed ? AskKind::Warning : AskKind::Information, InterruptedRestoreMessage(finished), AskButtons::Ok);
    return !failed;
}

enum class ServerReach { Reached, Unreachable, Cancelled };

// Connects to the server once before anything else, asking for a password the server wants and
// libpq's password file does not give. The password is kept in memory for this run only.
ServerReach reachServer(const QString& address)
{
    bool asked = false;
    for (;;) {
        switch (CheckServerAccess(address)) {
        case ServerAccess::Open:
            return ServerReach::Reached;
        case ServerAccess::Unreachable:
            return ServerReach::Unreachable;
        case ServerAccess::NeedsPassword:
            if (!asked) {
                const std::optional<QString> password = AskPassword(ServerPasswordPrompt(address));
                if (!password || password->isEmpty())
                    return ServerReach::Cancelled;
                SetServerPassword(address, *password);
                asked = true;
                continue;
            }
            break;
        case ServerAccess::Refused:
            break;
        }
        // A password typed in this run that the server refused is not tried again.
        SetServerPassword(address, QString());
        stop(ServerRefusedMessage(address));
    }
}

// A role that may log in but not use the tables meets the server's refusal at the first table.
template <typename Work> void withServerRights(const QString& address, Work work)
{
    try {
        work();
    } catch (const EngineError& error) {
        if (error.code != EngineCode::AccessDenied)
            throw;
        stop(ServerNoRightsMessage(address, error.message));
    }
}

// The creation lock on a database server is a session lock, waited for as the lock file is; every
// PC that holds it builds or upgrades the tables.
bool buildOnServer(const QString& address, const StartOptions& options)
{
    ServerSession session(address);
    bool held = session.tryLock(ServerCreationLockKey(), ServerSession::Mode::Exclusive);
    int waits = 0;
    LockWaitNotice notice(options.lockWait);
    while (!held) {
        notice.waiting(waits * options.lockWaitMs);
        if (options.wait)
            options.wait(options.lockWaitMs);
        else
            QThread::msleep(static_cast<unsigned long>(options.lockWaitMs));
        held = session.tryLock(ServerCreationLockKey(), ServerSession::Mode::Exclusive);
        ++waits;
        if (!held && waits > kMaxLockWaits) {
            notice.over();
            Ask(AskKind::Warning, ServerCreationLockWarning(address), AskButtons::Ok);
            return false;
        }
    }
    notice.over();
    withServerRights(address, [&] { EnsureTables(address); });
    session.unlock(ServerCreationLockKey(), ServerSession::Mode::Exclusive);
    return true;
}

} // namespace

bool StartDatabase(const StartOptions& options)
{
    // 1. The program's folder.
    SetProgramFolder(options.programFolder.isEmpty() ? QCoreApplication::applicationDirPath() : options.programFolder);
    const QString programFolder = ProgramFolder();
    const QString defaultDatabaseFolder = programFolder + QStringLiteral("RivolaDB") + separator();
    bool client = false;
    SetIsClient(false);

    // 2. The registry's idea of this PC's own database folder.
    keepRegistryPaths(programFolder, defaultDatabaseFolder);

    // 4. The folder chosen for this PC.
    const QString iniFile = DbPathIniFile(programFolder);
    const QString iniSection = QStringLiteral("DBISAM");
    const QString iniKey = QStringLiteral("DBISAMDatabase1");
    const QString chosen = readChoice(iniFile, iniSection, iniKey);
    QString databaseFolder = chosen;
    if (chosen.isEmpty()) {
        if (!programFolder.toUpper().contains(separator() + QStringLiteral("KESTRUM"))) {
            Ask(AskKind::Error, NotInKestrumFolderMessage(), AskButtons::Ok);
            return false;
        }
        databaseFolder = defaultDatabaseFolder;
    }
    SetDatabaseFolder(databaseFolder);

    // A database server instead of a folder. There is no PC that holds the database on its own
    // disk, so none is the server of the others: every PC starts as a stand-alone PC would (it
    // may build and upgrade the tables under the server's creation lock, checks for updates
    // itself and writes its own row in the PC registry as not a client). A server that cannot be
    // reached is as a drive that cannot be: Yes runs on the local folder for this run only.
    if (DatabaseLocation::isServerAddress(databaseFolder)) {
        const QString address = DatabaseLocation::fromText(databaseFolder).address();
        SetDatabaseFolder(address);
        switch (reachServer(address)) {
        case ServerReach::Reached:
            writeCsKubun(false);
            if (!holdDatabase(address, options))
                return false;
            return buildOnServer(address, options);
        case ServerReach::Cancelled:
            return false;
        case ServerReach::Unreachable:
            if (Ask(AskKind::Error, DriveUnavailableQuestion(), AskButtons::YesCancel) != AskAnswer::Yes)
                return false;
            databaseFolder = defaultDatabaseFolder;
            SetDatabaseFolder(databaseFolder);
            break;
        }
    }

    // 6. Where the folder lies. A folder chosen in "DBPath.ini" that is not this PC's own and is
    // not a reachable database (an unmounted share, a disconnected network folder, a path of
    // another system) counts as an unavailable drive: no empty database is made in its place.
    // A server address reaches this point only when the server could not be reached and the user
    // chose the local folder.
    const bool serverUnreachable = DatabaseLocation::isServerAddress(chosen);
    bool unavailable = serverUnreachable
        || (!chosen.isEmpty() && !sameFolder(databaseFolder, defaultDatabaseFolder)
            && (!isAbsoluteHere(databaseFolder) || !mayHoldDatabase(databaseFolder, options.afterRepair)));
    if (!unavailable) {
        if (isNetworkPath(databaseFolder)) {
            client = true;
        } else {
            switch (DriveKindOf(databaseFolder)) {
            case DriveKind::Network:
                client = true;
                break;
            case DriveKind::Unavailable:
                unavailable = true;
                break;
            case DriveKind::Other:
                break;
            }
        }
    }
    // Yes runs on the local folder for this run only; the PC's recorded role stays as it was.
    if (unavailable && !serverUnreachable) {
        if (Ask(AskKind::Error, DriveUnavailableQuestion(), AskButtons::YesCancel) != AskAnswer::Yes)
            return false;
        databaseFolder = defaultDatabaseFolder;
        SetDatabaseFolder(databaseFolder);
    }
    SetIsClient(client);

    // 7. A PC made the server earlier stays the server, wherever its folder now appears to lie.
    if (client && ownRowIsServer(databaseFolder)) {
        client = false;
        SetIsClient(false);
    }

    // 8.
    if (!unavailable)
        writeCsKubun(client);

    // 9. A client needs a server.
    if (client && !serverRowExists(databaseFolder)) {
        if (Ask(AskKind::Information, NoServerQuestion(), AskButtons::YesNo) != AskAnswer::No)
            return false;
        client = false;
        SetIsClient(false);
        makeOwnRowServer(databaseFolder);
        writeCsKubun(false);
    }

    // 10.
    if (!client && !QFileInfo::exists(databaseFolder) && !QDir().mkpath(databaseFolder))
        stop(cannotMakeFolder(databaseFolder));

    // The database folder is used for the rest of the run; a restore on another PC holds it
    // alone meanwhile, and a restore cut off earlier is finished first.
    if (!holdDatabase(databaseFolder, options))
        return false;

    // 11. A lock of this PC's own name is a left-over of an earlier start.
    const QString lockFile = FixSlashes(databaseFolder, 1) + QStringLiteral("DBCreate.ini");
    QString holder = readLockHolder(lockFile);
    if (holder == PcName()) {
        removeLock(lockFile);
        holder.clear();
    }

    // 12. Another PC is building the database: wait for it, but not for ever.
    int waits = 0;
    LockWaitNotice notice(options.lockWait);
    while (!holder.isEmpty()) {
        notice.waiting(waits * options.lockWaitMs);
        if (options.wait)
            options.wait(options.lockWaitMs);
        else
            QThread::msleep(static_cast<unsigned long>(options.lockWaitMs));
        holder = readLockHolder(lockFile);
        ++waits;
        if (!holder.isEmpty() && waits > kMaxLockWaits) {
            notice.over();
            Ask(AskKind::Warning, CreationLockWarning(databaseFolder), AskButtons::Ok);
            return false;
        }
    }
    notice.over();

    if (client)
        return true;

    // 13 to 15. Build or upgrade the tables under the lock.
    CreationLock lock(lockFile);
    EnsureTables(databaseFolder);
    if (chosen.isEmpty() && readChoice(iniFile, iniSection, iniKey).isEmpty()
        && !WriteIniText(iniFile, iniSection, iniKey, databaseFolder))
        stop(CannotWriteFileMessage(iniFile));
    lock.release();
    return true;
}

} // namespace rivola
