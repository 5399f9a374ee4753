#pragma once

// A throw-away PostgreSQL cluster for the tests of one process: made from a cluster template
// (initdb once per machine and server version), started with pg_ctl on a Unix socket in a
// temporary folder of its own, so test processes running side by side never meet, and stopped and
// removed when the tests end. A cluster refuses to run as root: when the tests run as root, its
// files belong to the unprivileged test user and its programs run as that user; the tests reach
// it over the socket with trust authentication.
#include <QString>
#include <QStringList>

namespace rivola::test {

// A new empty database on the process's cluster (started on first use), as the address the
// table layer takes. Empty, with the reason in why, when no cluster could be started.
QString NewServerDatabase(QString* why = nullptr);

// Runs SQL as the cluster's superuser in the database of address (a statement of the test's own,
// such as creating a role, or a look at what the server holds). Empty on success, else the
// server's message; rows, when given, gets each result row's columns joined with "|".
QString RunAsSuperuser(const QString& address, const QString& sql, QStringList* rows = nullptr);

// Stops the cluster's server at once, as a crash would (pg_ctl stop -m immediate): every session
// ends in the middle of what it does and nothing is written on the way out. The files stay; false
// when no server was running.
bool CrashServer();
// Starts the server again on the files of the cluster, recovering them as after a crash. Empty on
// success, else the reason.
QString RestartServer();

// Makes role (created when missing, with password) the owner of the database of address, and
// the only role the cluster asks a password of over its socket; the others stay trusted. Empty
// on success, else the server's message.
QString RequirePassword(const QString& address, const QString& role, const QString& password);

// The shared buffers of the cluster when it starts (before the first NewServerDatabase). The
// tests keep them small; a benchmark gives the server's default ("128MB") to measure a server as
// an office runs it.
void SetServerSharedBuffers(const QString& size);

// Stops and removes the cluster now (the tests' environment does this when the tests end; a
// program without it, such as a benchmark, calls it before it ends).
void StopServer();

} // namespace rivola::test
