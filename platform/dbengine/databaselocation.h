#pragma once

#include <QString>

namespace rivola {

// Where a database lives: a folder of table files, or a database on a server named by a
// "postgresql://" address (libpq's form, with its options). A location never holds a password:
// one written into the address is dropped, so it is neither stored nor shown; the server's
// secrets come from libpq's own password file or service file.
class DatabaseLocation {
public:
    // A text that starts with "postgresql://" or "postgres://" is a server's address, any other
    // text a folder.
    static DatabaseLocation fromText(const QString& text);
    static bool isServerAddress(const QString& text);

    bool isServer() const { return m_server; }
    // The folder with a trailing separator; empty for a server.
    const QString& folder() const { return m_folder; }
    // The server's address without a password; empty for a folder.
    const QString& address() const { return m_address; }
    // What the messages name: the folder or the address.
    const QString& text() const { return m_server ? m_address : m_folder; }

private:
    bool m_server = false;
    QString m_folder;
    QString m_address;
};

// The address without its password, whether written as "user:password@" or as a
// "password=" option.
QString AddressWithoutPassword(const QString& address);

} // namespace rivola
