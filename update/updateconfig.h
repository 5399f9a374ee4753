#pragma once

#include <QString>
#include <QStringList>

#include <vector>

// The configuration file of the updater on the download site: an INI text whose section names
// are version texts and whose keys are the file names to download, each with its target kind.
namespace rivola {

struct DownloadRecord {
    QString fileName;
    QString targetKind; // "EXEDir", "DownDir" or "ZIPDir"; other kinds are skipped at download
};

struct DownloadList {
    std::vector<DownloadRecord> records;
    QStringList log; // lines for the window's log (keys that were refused)
};

// True for a plain file name: no folder separator of either kind, no drive, not "." or "..",
// not empty. Only such names may become a local file.
bool IsPlainFileName(const QString& name);

// Reads the configuration text (code page 932). Sections whose name is greater than
// currentVersion (byte comparison) count, in file order, never the list of published files; on a
// client PC (csKind 0) only keys whose value is exactly "EXEDir". A file listed again replaces its
// earlier record and moves to the position of its last listing. Keys that are not plain file names
// are skipped and logged.
DownloadList ReadDownloadList(const QByteArray& configText, const QString& currentVersion, int csKind);

} // namespace rivola
