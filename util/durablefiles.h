#pragma once

#include <QString>

// Files that are on the disk when a routine says so, and copies that read only plain files.
namespace rivola {

// Writes what the system still holds of a file or folder (a folder: its list of names) to the
// disk. False when it cannot.
bool SyncToDisk(const QString& path);

enum class FileCopy {
    Copied,
    NotRegular, // the source is a link, a folder, a FIFO, a device: nothing is read from it
    TooLarge, // the source is larger than the limit: nothing is written
    ReadFailed,
    WriteFailed,
};

// Copies a plain file into a new file (which must not exist), at most maxBytes long, and puts the
// copy on the disk. The source is opened without following a link and without waiting on a FIFO;
// a failed copy leaves no target behind.
FileCopy CopyPlainFile(const QString& from, const QString& to, qint64 maxBytes);

} // namespace rivola
