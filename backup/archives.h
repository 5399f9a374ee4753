#pragma once

#include "backup/archiveroptions.h"
#include "backup/archivers.h"

#include <QByteArray>
#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>

// The archiver layer: a component that packs files into an LZH or CAB archive and extracts one,
// by handing command lines (backup/archivers.h) to the archiver libraries.
namespace rivola {

enum class TArchiverType {
    atLha,
    atZip,
    atCab,
    atArj,
    atTar,
    atTgz,
    atBZ2,
    atRar,
    atBga,
    atYz1,
    atGCA,
    atBel,
    at7z,
    atNone,
    atAutoDetect
};

// The kind a file name stands for: ".lzh" LZH, ".cab" CAB, ".zip" ".jar" ".ear" ".war" ZIP,
// ".exe" by content, anything else none (letter case ignored).
TArchiverType ArchiverTypeFromName(const QString& fileName);

// The kind by content: an LZH archive the LZH library checks and opens, else a CAB archive the CAB
// library opens, else none. A missing library or any other error counts as "no".
TArchiverType ArchiverTypeFromContent(const QString& fileName);

// The files the component's own search finds for the masks (see TArchiveFile::PackFiles): sorted
// with letter case ignored, each once. With the current folder set to baseFolder when one is given.
QStringList ExpandPackMasks(const QStringList& masks, const TArchiverOptions& options, const QString& baseFolder);

// Reads a file-time bound of the jo / job switches: "yymmdd" or "yyyymmdd", optionally followed by
// "hhmmss" and preceded by "l"; the time defaults to 00:00:00 (from) or 23:59:59 (to). Invalid when
// the text is none of these. today chooses the century of a two-digit year.
QDateTime ParseTimeBound(const QString& text, bool upperBound, const QDate& today);

// The component the backup works with.
class TArchiveFile : public QObject {
    Q_OBJECT

public:
    explicit TArchiveFile(QObject* owner = nullptr);
    ~TArchiveFile() override;

    const QString& FileName() const { return m_fileName; }
    // Sets the kind from the name first (which loads the kind's library), then the name.
    void setFileName(const QString& fileName);

    TArchiverType ArchiverType() const { return m_type; }
    void setArchiverType(TArchiverType type);
    TArchiver* archiver() const { return m_archiver.get(); }

    int OutputSize() const { return static_cast<int>(m_output.size()); }
    void setOutputSize(int size);
    // The library's output of the last operation.
    QString OutputText() const;

    TArchiverOptions& Options() { return m_options; }

    // Both return the command entry's result (0 = success), 0 without calling it when no file is to
    // be packed, or 32800 when the file search was aborted. options null means Options().
    int PackFiles(
        void* ownerWindow, const TArchiverOptions* options, const QStringList& fileSpecs, const QString& baseFolder);
    int ExtractFiles(
        void* ownerWindow, const TArchiverOptions* options, const QStringList& fileSpecs, const QString& destFolder);

    // The command line the last operation sent.
    const QString& CommandLine() const { return m_commandLine; }

private:
    TArchiver& checkedArchiver();
    TArchiverCall callFor(void* ownerWindow);

    QString m_fileName;
    TArchiverType m_type = TArchiverType::atAutoDetect;
    std::unique_ptr<TArchiver> m_archiver;
    QByteArray m_output;
    TArchiverOptions m_options;
    QString m_commandLine;
};

} // namespace rivola
