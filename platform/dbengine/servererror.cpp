#include "platform/dbengine/servererror.h"

namespace rivola {

namespace {

// The server, or the table with its server in brackets, followed by what happened; a blank
// parts the closing quote from the text, as in the messages of a folder's tables.
QString where(const QString& address, const QString& table, const QString& what)
{
    return table.isEmpty() ? QStringLiteral("データベースサーバー '%1' ").arg(address) + what
                           : QStringLiteral("テーブル '%1'（データベースサーバー '%2'）").arg(table, address) + what;
}

} // namespace

// The texts follow those of a folder's tables, with the server's address where a folder names
// the file; the server's own text is left out, as it tells the user nothing to act on.
EngineError ServerError(const QString& sqlState, const QString& address, const QString& table)
{
    const QString errorClass = sqlState.left(2);
    if (sqlState == QLatin1String("23505"))
        return EngineError(EngineCode::KeyViolation,
            table.isEmpty()
                ? QStringLiteral("データベースサーバー '%1' のテーブルに同じキーの行が既にあります").arg(address)
                : QStringLiteral("テーブル '%1' に同じキーの行が既にあります（データベースサーバー '%2'）")
                      .arg(table, address),
            table);
    // A lock not granted within the lock timeout, or a transaction the server ended to resolve a
    // conflict with another one: both mean another program is using the rows.
    if (sqlState == QLatin1String("55P03") || sqlState == QLatin1String("40001") || sqlState == QLatin1String("40P01")
        || sqlState == QLatin1String("57014"))
        return EngineError(EngineCode::SharingViolation,
            table.isEmpty()
                ? QStringLiteral("データベースサーバー '%1' のテーブルは他のプログラムが使用中です").arg(address)
                : QStringLiteral("テーブル '%1' は他のプログラムが使用中です（データベースサーバー '%2'）")
                      .arg(table, address),
            table);
    if (sqlState == QLatin1String("42P01"))
        return EngineError(EngineCode::FileNotFound,
            QStringLiteral("テーブル '%1' がデータベースサーバー '%2' にありません").arg(table, address), table);
    if (sqlState == QLatin1String("42501") || errorClass == QLatin1String("28"))
        return EngineError(
            EngineCode::AccessDenied, where(address, table, QStringLiteral("へのアクセスが拒否されました")), table);
    if (sqlState == QLatin1String("53100"))
        return EngineError(EngineCode::DiskFull,
            QStringLiteral("ディスクの空きが足りないため、")
                + where(address, table, QStringLiteral("に書き込めません")),
            table);
    if (sqlState == QLatin1String("53200"))
        return EngineError(EngineCode::OutOfMemory,
            QStringLiteral("データベースサーバー '%1' のメモリが足りません").arg(address), table);
    if (sqlState == QLatin1String("XX001") || sqlState == QLatin1String("XX002"))
        return ServerDamagedTableError(address, table);
    // Class 08 is a broken connection; 57P01 to 57P03 a server that is stopping or not yet started.
    if (errorClass == QLatin1String("08") || sqlState.startsWith(QLatin1String("57P")))
        return ServerConnectionLostError(address, table);
    return EngineError(EngineCode::OsError,
        where(address, table, QStringLiteral("でエラーが発生しました（SQLSTATE %1）").arg(sqlState)), table);
}

EngineError ServerUnreachableError(const QString& address, const QString& table)
{
    return EngineError(EngineCode::FileNotFound,
        QStringLiteral("データベースサーバー '%1' に接続できません").arg(address)
            + (table.isEmpty() ? QString() : QStringLiteral("（テーブル '%1'）").arg(table)),
        table);
}

EngineError ServerRefusedError(const QString& address, const QString& table)
{
    return EngineError(EngineCode::AccessDenied,
        QStringLiteral("データベースサーバー '%1' への接続が拒否されました").arg(address)
            + (table.isEmpty() ? QString() : QStringLiteral("（テーブル '%1'）").arg(table)),
        table);
}

EngineError ServerConnectionLostError(const QString& address, const QString& table)
{
    return EngineError(EngineCode::OsError,
        QStringLiteral("データベースサーバー '%1' との接続が切れました").arg(address)
            + (table.isEmpty() ? QString() : QStringLiteral("（テーブル '%1'）").arg(table)),
        table);
}

EngineError ServerTransactionAbortedError(const QString& address)
{
    return EngineError(EngineCode::OsError,
        QStringLiteral("データベースサーバー '%1' の処理は途中で失敗したため、何も保存されていません").arg(address),
        QString());
}

EngineError ServerDamagedTableError(const QString& address, const QString& table)
{
    return EngineError(EngineCode::DamagedTable,
        QStringLiteral("テーブル '%1' が破損しています（データベースサーバー '%2'）").arg(table, address), table);
}

} // namespace rivola
