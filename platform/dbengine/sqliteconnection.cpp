#include "platform/dbengine/sqliteconnection.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>

namespace rivola {

namespace {

QString withDetail(const QString& text, const QString& detail)
{
    return detail.isEmpty() ? text : text + QStringLiteral(" (") + detail + QLatin1Char(')');
}

} // namespace

QString QuoteName(const QString& name)
{
    QString quoted = name;
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

EngineError SqliteError(int result, const QString& detail, int systemError, const QString& folder, const QString& table)
{
    const QString file = table.isEmpty() ? folder : folder + table + QStringLiteral(".dat");
    const auto notFound = [&] {
        const QString missing = QFileInfo(folder).isDir() ? file : folder;
        return EngineError(EngineCode::FileNotFound,
            withDetail(QStringLiteral("The file or folder '%1' does not exist").arg(missing), detail), table);
    };
    const auto denied = [&] {
        return EngineError(
            EngineCode::AccessDenied, withDetail(QStringLiteral("Access to '%1' was denied").arg(file), detail), table);
    };
    const auto osError = [&] {
        return EngineError(EngineCode::OsError,
            withDetail(QStringLiteral("Operating system error %1 with '%2'").arg(systemError).arg(file), detail),
            table);
    };

    switch (result & 0xff) {
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
        return EngineError(EngineCode::DamagedTable,
            withDetail(
                QStringLiteral("Table '%1' is damaged: '%2' is not a valid table file").arg(table, file), detail),
            table);
    case SQLITE_NOMEM:
        return EngineError(EngineCode::OutOfMemory, withDetail(QStringLiteral("Out of memory"), detail), table);
    case SQLITE_FULL:
        return EngineError(
            EngineCode::DiskFull, withDetail(QStringLiteral("The disk is full writing '%1'").arg(file), detail), table);
    case SQLITE_CONSTRAINT:
        return EngineError(EngineCode::KeyViolation,
            withDetail(QStringLiteral("Duplicate key in the primary index of table '%1'").arg(table), detail), table);
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return EngineError(EngineCode::SharingViolation,
            withDetail(QStringLiteral("Table '%1' is locked by another process").arg(table), detail), table);
    case SQLITE_READONLY:
    case SQLITE_PERM:
    case SQLITE_AUTH:
        return denied();
    case SQLITE_CANTOPEN:
    case SQLITE_IOERR:
        if (result == SQLITE_IOERR_NOMEM)
            return EngineError(EngineCode::OutOfMemory, withDetail(QStringLiteral("Out of memory"), detail), table);
        switch (systemError) {
        case ENOENT:
        case ENOTDIR:
            return notFound();
        case EACCES:
        case EPERM:
        case EROFS:
            return denied();
        case ENOSPC:
        case EDQUOT:
            return EngineError(EngineCode::DiskFull,
                withDetail(QStringLiteral("The disk is full writing '%1'").arg(file), detail), table);
        default:
            break;
        }
        if ((result & 0xff) == SQLITE_CANTOPEN) {
            if (!QFileInfo(folder).isDir() || (!table.isEmpty() && !QFileInfo::exists(file)))
                return notFound();
            return denied();
        }
        return osError();
    default:
        return osError();
    }
}

SqliteConnection::SqliteConnection(QString folder, const QString& firstTable, int busyTimeoutMs)
    : m_folder(std::move(folder))
{
    const QString file = m_folder + firstTable + QStringLiteral(".dat");
    // Never SQLITE_OPEN_CREATE: a table that is not there is an error, not a new empty file.
    const int result = sqlite3_open_v2(QFile::encodeName(file).constData(), &m_db,
        SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_EXRESCODE, nullptr);
    if (result != SQLITE_OK) {
        const EngineError error = SqliteError(result, m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : QString(),
            m_db ? sqlite3_system_errno(m_db) : 0, m_folder, firstTable);
        sqlite3_close_v2(m_db);
        throw error;
    }
    sqlite3_busy_timeout(m_db, busyTimeoutMs);
    // A transaction keeps its changes in memory until the commit instead of writing pages early:
    // writing early needs the file's exclusive lock in the middle of the transaction, and taking
    // the locks of several files in another order than the commit does lets a writer and a reader
    // wait on each other until the busy timeout.
    sqlite3_exec(m_db, "PRAGMA cache_spill=OFF", nullptr, nullptr, nullptr);
    m_schemas.insert(firstTable, QStringLiteral("main"));
}

SqliteConnection::~SqliteConnection()
{
    sqlite3_close_v2(m_db);
}

QString SqliteConnection::schemaOf(const QString& table, bool inTransaction)
{
    const auto known = m_schemas.constFind(table);
    if (known != m_schemas.constEnd())
        return *known;
    if (inTransaction)
        throw std::logic_error("tables are opened before the transaction that covers them starts");
    const QString schema = QStringLiteral("t_") + table;
    sqlite3_stmt* attach = nullptr;
    int result = sqlite3_prepare_v2(m_db, "ATTACH DATABASE ?1 AS ?2", -1, &attach, nullptr);
    if (result == SQLITE_OK) {
        const QByteArray file = QFile::encodeName(m_folder + table + QStringLiteral(".dat"));
        const QByteArray name = schema.toUtf8();
        sqlite3_bind_text(attach, 1, file.constData(), static_cast<int>(file.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(attach, 2, name.constData(), static_cast<int>(name.size()), SQLITE_TRANSIENT);
        result = sqlite3_step(attach);
        if (result == SQLITE_DONE)
            result = SQLITE_OK;
    }
    sqlite3_finalize(attach);
    if (result != SQLITE_OK)
        fail(result, table);
    m_schemas.insert(table, schema);
    return schema;
}

void SqliteConnection::exec(const QString& sql, const QString& table)
{
    const int result = sqlite3_exec(m_db, sql.toUtf8().constData(), nullptr, nullptr, nullptr);
    if (result != SQLITE_OK)
        fail(result, table);
}

void SqliteConnection::removeOrphanSuperJournals() const
{
    // A commit over several files first writes a super-journal naming the files' journals, and
    // deletes it as its commit point, before the journals. A process killed before any journal
    // names it leaves it behind for good. While a commit is under way, every journal it names
    // exists; so a super-journal that names journals, none of which exists, is nobody's.
    const QDir folder(m_folder);
    for (const QString& name : folder.entryList({QStringLiteral("*.dat-mj*")}, QDir::Files | QDir::Hidden)) {
        QFile file(folder.filePath(name));
        if (file.size() > 65536 || !file.open(QIODevice::ReadOnly))
            continue;
        const QList<QByteArray> journals = file.readAll().split('\0');
        file.close();
        bool named = false;
        bool inUse = false;
        for (const QByteArray& journal : journals) {
            if (journal.isEmpty())
                continue;
            named = true;
            inUse = inUse || QFileInfo::exists(QFile::decodeName(journal));
        }
        if (named && !inUse)
            QFile::remove(file.fileName());
    }
}

void SqliteConnection::fail(int result, const QString& table) const
{
    throw SqliteError(result, QString::fromUtf8(sqlite3_errmsg(m_db)), sqlite3_system_errno(m_db), m_folder, table);
}

} // namespace rivola
