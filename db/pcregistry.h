#pragma once

#include "recalc/casemodel.h"

#include <QString>

#include <vector>

// The registry of the PCs that share a database folder (table CSConM): each PC writes its own row.
// On a database server every PC is a stand-alone PC (none holds the database on its own disk), so
// every row says "not a client"; the registry still lists each PC with its version.
namespace rivola {

// This PC's identity among the PCs of a folder: a random non-zero number made at the first call
// and kept in this PC's settings ("InstallationCode" in section CONST of VersionKey, shared by every
// version of the program, so an update keeps the PC's row).
int InstallationCode();

// True when "NowVersion" equals "Version" in VersionKey (defaults "保有" and "最新", so two
// missing values differ).
bool UpToDate();

// Writes or refreshes this PC's row in CSConM of DatabaseFolder(): its name, role, program version
// and, on a server or stand-alone PC, whether it runs the newest version it knows of. A row of the
// same code written by another computer is left alone. Raises the engine's error.
void RegisterThisPc(const QString& programVersion, DayNumber today);

// The same with the running program file's FileVersion and today's date.
void RegisterThisPc();

// One PC of the registry as the version dialog lists it.
struct RegisteredPc {
    QString pcName;
    bool client = false; // CS_KUBUN
    QString version;

    friend bool operator==(const RegisteredPc&, const RegisteredPc&) = default;
};

// The PCs registered in CSConM of the folder (rows of VER 0), in key order. The table is closed
// again on every path; raises the engine's error.
std::vector<RegisteredPc> RegisteredPcs(const QString& databaseFolder);

// The versions run by the servers and stand-alone PCs of CSConM in the folder that run the newest
// version they know of (VERUPFLG), every row in key order: what a client PC of the folder is
// offered. The table is closed again on every path; raises the engine's error.
std::vector<QString> UpToDateServerVersions(const QString& databaseFolder);

// Deletes CSConM of the folder (or server) when it is there: a restored backup does not bring back the
// PCs registered where it was made. Raises the engine's error.
void DeletePcRegistry(const QString& databaseFolder);

} // namespace rivola
