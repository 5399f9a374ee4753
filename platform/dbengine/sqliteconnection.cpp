#include "platform/dbengine/sqliteconnection.h"

#include "platform/dbengine/tablefile.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>

namespace rivola {

namespace {

// How long a super-journal may stay empty before it counts as cut off.
constexpr int kUnnamedSuperJournalSeconds = 30;

class SqliteStatement : public StoreStatement {
public:
    SqliteStatement(const SqliteConnection& connection, sqlite3_stmt* statement, QString table)
        : m_connection(connection)
        , m_statement(statement)
        , m_table(std::move(table))
    {
    }
    ~SqliteStatement() override { sqlite3_finalize(m_statement); }

    void bindInteger(int parameter, std::int64_t value) override { sqlite3_bind_int64(m_statement, parameter, value); }

    void bindRow(int firstParameter, const std::vector<FieldValue>& row) override
    {
        for (std::size_t i = 0; i < row.size(); ++i) {
            const int parameter = firstParameter + static_cast<int>(i);
            if (const auto* integer = std::get_if<std::int64_t>(&row[i]))
                sqlite3_bind_int64(m_statement, parameter, *integer);
            else if (const auto* real = std::get_if<double>(&row[i]))
                sqlite3_bind_double(m_statement, parameter, *real);
            else if (const auto* text = std::get_if<QString>(&row[i])) {
                const QByteArray utf8 = text->toUtf8();
                sqlite3_bind_text(
                    m_statement, parameter, utf8.constData(), static_cast<int>(utf8.size()), SQLITE_TRANSIENT);
            } else
                sqlite3_bind_null(m_statement, parameter);
        }
    }

    bool step() override
    {
        const int result = sqlite3_step(m_statement);
        if (result == SQLITE_ROW)
            return true;
        if (result == SQLITE_DONE) {
            sqlite3_reset(m_statement);
            return false;
        }
        sqlite3* db = m_connection.handle();
        const EngineError error = SqliteError(
            result, QString::fromUtf8(sqlite3_errmsg(db)), sqlite3_system_errno(db), m_connection.folder(), m_table);
        // Reset before raising, so the failed statement holds no lock on the file.
        sqlite3_reset(m_statement);
        throw error;
    }

    void reset() noexcept override { sqlite3_reset(m_statement); }

    bool isNull(int column) const override { return sqlite3_column_type(m_statement, column) == SQLITE_NULL; }
    std::int64_t integer(int column) const override { return sqlite3_column_int64(m_statement, column); }
    QString text(int column) const override
    {
        return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(m_statement, column)),
            sqlite3_column_bytes(m_statement, column));
    }

    void readRow(int firstColumn, const std::vector<FieldDef>& fields, std::vector<FieldValue>& row) const override
    {
        for (std::size_t i = 0; i < fields.size(); ++i) {
            const int column = firstColumn + static_cast<int>(i);
            FieldValue& value = row[i];
            if (sqlite3_column_type(m_statement, column) == SQLITE_NULL) {
                value = FieldValue();
                continue;
            }
            switch (fields[i].type) {
            case FieldType::Float:
                value = sqlite3_column_double(m_statement, column);
                break;
            case FieldType::String:
                value = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(m_statement, column)),
                    sqlite3_column_bytes(m_statement, column));
                break;
            default:
                value = static_cast<std::int64_t>(sqlite3_column_int64(m_statement, column));
                break;
            }
        }
    }

private:
    const SqliteConnection& m_connection;
    sqlite3_stmt* m_statement;
    QString m_table;
};

} // namespace

// The texts name the table and its file first, as the error messages show them to the user;
// SQLite's own English text adds nothing the user can act on and is left out.
EngineError SqliteError(int result, const QString& detail, int systemError, const QString& folder, const QString& table)
{
    Q_UNUSED(detail)
    const QString file = table.isEmpty() ? folder : folder + table + QStringLiteral(".dat");
    const QString where = table.isEmpty() ? QStringLiteral("フォルダ '%1'").arg(folder)
                                          : QStringLiteral("テーブル '%1' のファイル '%2'").arg(table, file);
    const auto notFound = [&] {
        if (!table.isEmpty() && !QFileInfo(folder).isDir())
            return EngineError(EngineCode::FileNotFound,
                QStringLiteral("テーブル '%1' のフォルダ '%2' がありません").arg(table, folder), table);
        return EngineError(EngineCode::FileNotFound, where + QStringLiteral(" がありません"), table);
    };
    const auto denied = [&] {
        return EngineError(EngineCode::AccessDenied, where + QStringLiteral(" へのアクセスが拒否されました"), table);
    };
    const auto diskFull = [&] {
        return EngineError(EngineCode::DiskFull,
            QStringLiteral("ディスクの空きが足りないため、") + where + QStringLiteral(" に書き込めません"), table);
    };
    const auto outOfMemory = [&] {
        return EngineError(EngineCode::OutOfMemory,
            table.isEmpty() ? QStringLiteral("メモリが足りません")
                            : QStringLiteral("テーブル '%1' の処理中にメモリが足りなくなりました").arg(table),
            table);
    };
    const auto osError = [&] {
        return EngineError(EngineCode::OsError,
            where
                + QStringLiteral(" でオペレーティングシステムのエラーが発生しました（システムのエラー番号 "
                                 "%1、エンジンの結果コード %2）")
                      .arg(systemError)
                      .arg(result),
            table);
    };

    // The table file is a link: it is never opened through it, so saves cannot reach another file.
    if (result == SQLITE_CANTOPEN_SYMLINK)
        return denied();

    switch (result & 0xff) {
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
        if (table.isEmpty())
            return EngineError(EngineCode::DamagedTable,
                QStringLiteral("フォルダ '%1' のテーブルが破損しています").arg(folder), table);
        return EngineError(EngineCode::DamagedTable,
            QStringLiteral("テーブル '%1' が破損しています（ファイル '%2' はテーブルファイルとして読めません）")
                .arg(table, file),
            table);
    case SQLITE_NOMEM:
        return outOfMemory();
    case SQLITE_FULL:
        return diskFull();
    case SQLITE_CONSTRAINT:
        if (table.isEmpty())
            return EngineError(EngineCode::KeyViolation,
                QStringLiteral("フォルダ '%1' のテーブルに同じキーの行が既にあります").arg(folder), table);
        return EngineError(EngineCode::KeyViolation,
            QStringLiteral("テーブル '%1' に同じキーの行が既にあります（ファイル '%2'）").arg(table, file), table);
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        if (table.isEmpty())
            return EngineError(EngineCode::SharingViolation,
                QStringLiteral("フォルダ '%1' のテーブルは他のプログラムが使用中です").arg(folder), table);
        return EngineError(EngineCode::SharingViolation,
            QStringLiteral("テーブル '%1' は他のプログラムが使用中です（ファイル '%2'）").arg(table, file), table);
    case SQLITE_READONLY:
    case SQLITE_PERM:
    case SQLITE_AUTH:
        return denied();
    case SQLITE_CANTOPEN:
    case SQLITE_IOERR:
        if (result == SQLITE_IOERR_NOMEM)
            return outOfMemory();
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
            return diskFull();
        default:
            break;
        }
        if ((result & 0xff) == SQLITE_CANTOPEN) {
            if (table.isEmpty())
                return QFileInfo(folder).isDir() ? denied() : notFound();
            switch (CheckTableFile(folder, file).state) {
            case TableFileState::Missing:
            case TableFileState::FolderMissing:
                return notFound();
            default:
                return denied();
            }
        }
        return osError();
    default:
        return osError();
    }
}

EngineError TableInCreationError(const QString& folder, const QString& table)
{
    return EngineError(EngineCode::SharingViolation,
        QStringLiteral("テーブル '%1' は他のプログラムが作成中です（ファイル '%2'）")
            .arg(table, folder + table + QStringLiteral(".dat")),
        table);
}

QString FileOpenFolder(const QString& folder)
{
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    return canonical.isEmpty() ? folder : canonical + QLatin1Char('/');
}

SqliteConnection::SqliteConnection(QString folder, const QString& firstTable, int busyTimeoutMs)
    : m_folder(std::move(folder))
    , m_openFolder(FileOpenFolder(m_folder))
{
    const QString file = m_openFolder + firstTable + QStringLiteral(".dat");
    // Never SQLITE_OPEN_CREATE: a table that is not there is an error, not a new empty file.
    const int result = sqlite3_open_v2(QFile::encodeName(file).constData(), &m_db, TableOpenFlags(), nullptr);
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
    // Schema names of our own: a table name may hold characters (a temporary name's dot) that
    // the SQL text would have to quote.
    const QString schema = QStringLiteral("t%1").arg(m_schemas.size());
    sqlite3_stmt* attach = nullptr;
    int result = sqlite3_prepare_v2(m_db, "ATTACH DATABASE ?1 AS ?2", -1, &attach, nullptr);
    if (result == SQLITE_OK) {
        const QByteArray file = QFile::encodeName(m_openFolder + table + QStringLiteral(".dat"));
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

QString SqliteConnection::sourceOf(const QString& table, bool inTransaction)
{
    return QuoteName(schemaOf(table, inTransaction)) + QLatin1Char('.') + StoredTableName();
}

std::unique_ptr<StoreStatement> SqliteConnection::prepare(const QString& sql, const QString& table)
{
    const QByteArray utf8 = sql.toUtf8();
    sqlite3_stmt* prepared = nullptr;
    const int result = sqlite3_prepare_v3(
        m_db, utf8.constData(), static_cast<int>(utf8.size()), SQLITE_PREPARE_PERSISTENT, &prepared, nullptr);
    if (result != SQLITE_OK) {
        sqlite3_finalize(prepared);
        fail(result, table);
    }
    return std::make_unique<SqliteStatement>(*this, prepared, table);
}

QString SqliteConnection::layoutQuery(const QString&, const QString& source) const
{
    return QStringLiteral("PRAGMA ") + source.section(QLatin1Char('.'), 0, 0) + QStringLiteral(".table_info(")
        + StoredTableName() + QLatin1Char(')');
}

void SqliteConnection::begin(TransactionKind kind)
{
    // IMMEDIATE takes the write locks of every attached file at once, waiting through the busy
    // timeout, instead of failing later when a read lock would have to become a write lock.
    exec(kind == TransactionKind::Write ? QStringLiteral("BEGIN IMMEDIATE") : QStringLiteral("BEGIN"), QString());
}

void SqliteConnection::commit(TransactionKind kind)
{
    exec(QStringLiteral("COMMIT"), QString());
    if (kind == TransactionKind::Write)
        removeOrphanSuperJournals();
}

void SqliteConnection::rollback()
{
    const int result = sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
    // A failed statement may have rolled the transaction back already.
    if (result != SQLITE_OK && !sqlite3_get_autocommit(m_db))
        fail(result, QString());
}

void SqliteConnection::removeOrphanSuperJournals() const
{
    // A commit over several files first writes a super-journal naming the files' journals, and
    // deletes it as its commit point, before the journals. A process killed before any journal
    // names it leaves it behind for good. While a commit is under way, every journal it names
    // exists; so a super-journal that names journals, none of which exists, is nobody's. One that
    // names none yet is being written in this moment, or was cut off between its creation and its
    // first write: the names follow the creation at once, so an empty one that has stayed empty for
    // a while is nobody's either.
    const QDir folder(m_folder);
    const QDateTime stale = QDateTime::currentDateTimeUtc().addSecs(-kUnnamedSuperJournalSeconds);
    for (const QString& name : folder.entryList({QStringLiteral("*.dat-mj*")}, QDir::Files | QDir::Hidden)) {
        QFile file(folder.filePath(name));
        if (file.size() == 0 && QFileInfo(file).lastModified().toUTC() < stale) {
            QFile::remove(file.fileName());
            continue;
        }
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
