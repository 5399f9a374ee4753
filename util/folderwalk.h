#pragma once

#include <QString>

// Walks over the files lying directly in a folder (hidden and system files included, subfolders
// skipped), in the order the file system lists them. Before each entry the application may process
// pending events, so a window can repaint meanwhile. No routine raises an error.
namespace rivola {

// Copies every file but those with the extension ".NET" (letter case counts) into the target
// folder, replacing files there. Stops at the first failed copy and returns false.
bool CopyFolderFiles(const QString& sourceFolder, const QString& targetFolder);

// As CopyFolderFiles, and also skips files with the extension ".LZH".
bool CopyBackupFiles(const QString& sourceFolder, const QString& targetFolder);

// The total size in bytes of the files.
qint64 FolderFilesSize(const QString& folder);

// Makes every file writable, keeping its other attributes.
void ClearReadOnlyFlags(const QString& folder);

// Deletes every file; failures are ignored and subfolders stay.
void DeleteFolderFiles(const QString& folder);

// Deletes the folder with everything in it, depth first. Entries that cannot be deleted stay, and
// with them the folders that hold them.
void DeleteFolderTree(const QString& folder);

} // namespace rivola
