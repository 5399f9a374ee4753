#pragma once

#include <QByteArray>
#include <QString>

#include <exception>

namespace rivola {

// The engine's error codes. The error reporting decides by these numbers, so they are the same
// numbers whatever the storage underneath.
namespace EngineCode {
inline constexpr int DamagedTable = 8961; // the table file is not a readable table
inline constexpr int OutOfMemory = 9473;
inline constexpr int DiskFull = 9475;
inline constexpr int KeyViolation = 9729; // a row with the same primary key exists
inline constexpr int NoIndex = 10261; // a key lookup on a table without a primary index
inline constexpr int FileNotFound = 11010; // the folder or the table file does not exist
inline constexpr int AccessDenied = 11013;
inline constexpr int OsError = 11047; // any other failure of the file system
inline constexpr int SharingViolation = 11058; // another process held a lock for too long
inline constexpr int TableExists = 13060; // creation found files of the table left over
} // namespace EngineCode

// An error of the table engine. The table is named in its own field, so nobody has to take it
// out of the message.
struct EngineError : std::exception {
    EngineError(int code, QString message, QString table);

    int code;
    QString message;
    QString table;

    const char* what() const noexcept override { return m_what.constData(); }

private:
    QByteArray m_what;
};

// A row the engine refuses before storing anything: a value outside its column's range, a missing
// required value, a field written outside edit or insert mode.
struct DataAccessError : std::exception {
    explicit DataAccessError(QString message);

    QString message;

    const char* what() const noexcept override { return m_what.constData(); }

private:
    QByteArray m_what;
};

} // namespace rivola
