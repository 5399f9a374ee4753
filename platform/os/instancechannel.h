#pragma once

#include <QString>

namespace rivola {

// The local socket on which a running program answers requests from later starts and from the
// updater ("show", "close"). Both programs reach it through these two calls, so its name is made
// in one place only.

// The marker file that says an instance of the program file runs (in the user's runtime folder,
// emptied at logoff).
QString InstanceMarkerPath(const QString& programFileName);

// The socket name of the running instance of a program file (its file name without folder).
QString InstanceServerName(const QString& programFileName);

// Sends one request line to the running instance of the program file and returns its one-line
// reply, or "" when none answers within timeoutMs (per step).
QString InstanceRequest(const QString& programFileName, const QString& request, int timeoutMs = 5000);

} // namespace rivola
