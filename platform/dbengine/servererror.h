#pragma once

// Inside the table layer only: the engine errors of a database server, mapped from the SQLSTATE
// codes the server reports, so the error reporting decides by the same codes as for a folder.
#include "platform/dbengine/engineerror.h"

#include <QString>

namespace rivola {

// The engine error for a failed statement with the given SQLSTATE. address is the server's
// address without password; table may be empty when the failure belongs to no single table.
EngineError ServerError(const QString& sqlState, const QString& address, const QString& table);

// The server could not be reached at all (nothing answers at the address).
EngineError ServerUnreachableError(const QString& address, const QString& table);
// The server answered but refused the connection (login, password, database or rights).
EngineError ServerRefusedError(const QString& address, const QString& table);
// The connection broke off after it was made (the server stopped, the network went away).
EngineError ServerConnectionLostError(const QString& address, const QString& table);
// A commit the server turned into a rollback, because a statement of the transaction had failed.
EngineError ServerTransactionAbortedError(const QString& address);
// A table with a column the table layer does not know.
EngineError ServerDamagedTableError(const QString& address, const QString& table);

} // namespace rivola
