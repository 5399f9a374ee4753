#pragma once

#include "platform/archivers/archiverapi.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <vector>

// The working part of the two archiver libraries: command lines (archivecore.cpp), packing
// (archivepack.cpp), safe extraction (archiveextract.cpp) and reading archives for the lookup
// handles (archivereader.cpp). The exported entries of each library forward here.
namespace rivola::arc {

enum class Format { Lzh, Cab };

// A command line split into its pieces: the verb, the switches (each with its leading "-"), the
// archive, the base or destination folder (the first name after the archive that ends in a
// separator) and the file names (a response file "@name" already read).
struct Command {
    QString verb;
    QStringList switches;
    QString archive;
    QString folder;
    QStringList files;
};

// Splits at blanks; double quotes hold blanks and are dropped, and backslashes before a '"' are
// read as the backup's TCmdOpt::Quoted writes them (\" is a '"' of the name, \\" a backslash and
// the closing quote). The first piece is the verb. False,
// with the reason in error, for an empty line, a missing archive or an unreadable response file.
bool ParseCommandLine(const QString& line, Command& command, QString& error);

// Runs one command line; 0 on success, else one of the error numbers, with a message in output.
int RunCommand(Format format, const QString& line, QString& output);

// What an archive lists, for the lookup entries.
struct ListedEntry {
    QString storedName; // the whole stored path, decoded
    qint64 size = 0;
    qint64 mtime = 0; // seconds since 1970, UTC
    bool isFile = true;
};

// Reads every header of the archive (and, with verifyData, every entry's data, checking its CRC).
// False when the file is not a whole archive of the format.
bool ListArchive(Format format, const QString& path, bool verifyData, std::vector<ListedEntry>& entries);

// The entry's name made safe for extraction: its last path component. Empty when there is none
// that can be written as a plain file name.
QString SafeEntryName(const QString& storedName);

// The platform's local 8-bit form of texts that cross the C entries.
QString FromLocal(const char* text);

} // namespace rivola::arc
