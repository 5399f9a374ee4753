#pragma once

#include <QString>

namespace rivola {

// A server's "postgresql://" address taken apart into what the database folder dialog asks for,
// and put together again. Everything else the address carries (sslmode, connect_timeout and the
// other connection options) stays in options as "key=value" items joined by "&". A password is
// never part of it.
struct ServerAddress {
    QString host; // a name, an IP address, or the folder of a Unix socket; empty: the local socket
    QString port; // digits; empty: the server's default
    QString database;
    QString user; // empty: the login name
    QString options;

    // Takes an address apart; a "host", "port", "dbname" or "user" option counts as that part.
    static ServerAddress parse(const QString& address);

    // The address of the parts, each part percent-encoded where it must be; a host that is a
    // socket folder goes into the "host" option. A "password" option is dropped.
    QString address() const;

    // What is wrong with the parts, as the message that names the field; empty when they make an
    // address.
    QString problem() const;
};

} // namespace rivola
