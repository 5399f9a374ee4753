#pragma once

// A connection to a database server that a program keeps for as long as it needs the server's
// session locks: the locks that say which programs use the database and who builds its tables.
// They belong to the connection, so they go with it however the program ends.
#include <QString>

#include <cstdint>

typedef struct pg_conn PGconn;
typedef struct pg_result PGresult;

namespace rivola {

// What a first connection to a server finds.
enum class ServerAccess {
    Open, // the server let this program in
    Unreachable, // nothing answers at the address
    NeedsPassword, // the server wants a password that neither libpq's password file nor this run gave
    Refused, // the server answered but refused the login, the database or the rights
};

// Tries to connect to the address (without password; one given by SetServerPassword is used).
ServerAccess CheckServerAccess(const QString& address);

// The password for an address, kept in this process's memory for the run only: never written,
// never logged, never shown. An empty password forgets the one kept.
void SetServerPassword(const QString& address, const QString& password);
// The kept password, empty when there is none.
QString ServerPassword(const QString& address);

class ServerSession {
public:
    // Connects. EngineError when the server cannot be reached or refuses the connection.
    explicit ServerSession(const QString& address);
    ~ServerSession();
    ServerSession(const ServerSession&) = delete;
    ServerSession& operator=(const ServerSession&) = delete;

    enum class Mode { Shared, Exclusive };

    // Takes the lock of the key without waiting; false while another connection holds a lock of
    // the key that conflicts (a shared one conflicts only with an exclusive one). This
    // connection's own locks never conflict with each other.
    bool tryLock(std::int64_t key, Mode mode);
    // Gives back one lock of the key taken in the mode.
    void unlock(std::int64_t key, Mode mode);

    // Claims the table built under the temporary name for as long as this connection lasts.
    void claimBuild(const QString& temporaryName);
    // Drops the tables of cut-off builds: tables under a temporary build name that no connection
    // claims (their program ended before the new table took the old one's place).
    void dropUnclaimedBuilds();

private:
    bool run(const char* function, std::int64_t key);
    bool runOnName(const char* function, const QString& name);
    PGresult* exec(const QByteArray& sql);
    [[noreturn]] void fail(PGresult* result) const;

    QString m_address;
    PGconn* m_connection = nullptr;
};

} // namespace rivola
