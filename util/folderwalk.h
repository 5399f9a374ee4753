#pragma once

#include <QString>

#include <functional>

// Walks over the files lying directly in a folder (hidden and system files included, subfolders
// skipped), in the order the file system lists them. Only regular files are read: a link (to a
// file or a folder) and a special file (a pipe, a socket, a device) are never followed nor opened;
// the sizes and flags pass over them, and a copy that meets one fails there. Before each entry the application may
// process pending events, so a window can repaint meanwhile. No routine raises an error.
//
// A folder must be given as an absolute path: an empty or relative one is never taken for the
// current folder. A walk over it visits nothing, and a copy from or to it returns false.
namespace rivola {

// Copies every file but those with the extension ".NET" (letter case counts) into the target
// folder, replacing files there. Stops at the first failed copy and returns false. Copying a folder
// onto itself (under any other name for it: "d/./", a link, a bind mount) copies nothing and
// returns false, so no file is ever replaced by itself.
bool CopyFolderFiles(const QString& sourceFolder, const QString& targetFolder);

// As CopyFolderFiles, each file copied by copy(source path, target path) instead, which returns
// false when it fails. An existing file at the target name is removed before copy is called.
using FileCopier = std::function<bool(const QString& sourcePath, const QString& targetPath)>;
bool CopyFolderFiles(const QString& sourceFolder, const QString& targetFolder, const FileCopier& copy);

// Copies one regular file to a new name, which must be free, keeping its permission bits and its
// time of last change. False when the source is a link or no regular file, or the copy fails
// (nothing is left at the target then, and errno says why: ENOSPC for a full disk).
bool CopyRegularFile(const QString& sourcePath, const QString& targetPath);

// The name of the first entry directly in the folder that is neither a regular file nor a
// subfolder (a link or a special file), or empty when there is none.
QString FirstIrregularFile(const QString& folder);

// As CopyFolderFiles, and also skips files with the extension ".LZH".
bool CopyBackupFiles(const QString& sourceFolder, const QString& targetFolder);

// The total size in bytes of the files.
qint64 FolderFilesSize(const QString& folder);

// Makes every file writable, keeping its other attributes.
void ClearReadOnlyFlags(const QString& folder);

// The deleting routines refuse a folder that does not exist, an empty or relative path, the root
// folder, the user's home folder and every folder that holds it (under any name for them), and
// then return false having deleted nothing.

// Deletes every file; a file that cannot be deleted is passed over and subfolders stay. True when
// every file went.
bool DeleteFolderFiles(const QString& folder);

// Deletes the folder with everything in it, depth first. Entries that cannot be deleted stay, and
// with them the folders that hold them. True when the folder is gone.
bool DeleteFolderTree(const QString& folder);

} // namespace rivola
