#pragma once

#include "backup/archiverdll.h"
#include "backup/archiveroptions.h"

#include <QByteArray>
#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>

// The archiver layer: a component that packs files into an LZH or CAB archive and extracts one,
// by handing command lines to the archiver libraries.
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

// Builds a command line: pieces joined by one blank each.
class TCmdOpt {
public:
    explicit TCmdOpt(const QString& verb)
        : m_text(verb)
    {
    }
    void add(const QString& piece) { m_text += QLatin1Char(' ') + piece; }
    void addQuoted(const QString& piece) { add(QLatin1Char('"') + piece + QLatin1Char('"')); }
    const QString& text() const { return m_text; }

private:
    QString m_text;
};

// What an operation hands an archiver.
struct TArchiverCall {
    void* ownerWindow = nullptr;
    bool progressWindow = false;
    QString archive;
    QString folder;
    QStringList files;
    char* output = nullptr;
    unsigned long outputSize = 0;
};

// The archiver of one archive kind. The operations it does not support raise EArchiver.
class TArchiver {
public:
    virtual ~TArchiver() = default;

    virtual void LoadDLL();
    virtual void FreeDLL();
    virtual int Pack(const TArchiverOptions& options, const TArchiverCall& call);
    virtual int Extract(const TArchiverOptions& options, const TArchiverCall& call) = 0;
    virtual int RemoveItems(const TArchiverOptions& options, const TArchiverCall& call);
    virtual int Update(const TArchiverOptions& options, const TArchiverCall& call);
    virtual int MakeSfx(const TArchiverOptions& options, const TArchiverCall& call);
    virtual int ExtractMem(const TArchiverOptions& options, const TArchiverCall& call);
    virtual bool CheckArchive(const QString& archive, int mode);

    // The command line of the last operation.
    const QString& commandLine() const { return m_commandLine; }

protected:
    // Sends the line through the library's command entry; the entry's result is returned unchanged.
    int send(TArchiverDll& dll, const QString& line, const TArchiverCall& call);
    // The archive path, folder, files and user file list of a command line, as both kinds write them.
    static void addNames(TCmdOpt& line, const TArchiverOptions& options, const TArchiverCall& call, TResFileUsage usage,
        const QString& archive);

private:
    QString m_commandLine;
};

// The LZH archiver.
class TLha32 : public TArchiver {
public:
    TLha32();
    void LoadDLL() override;
    void FreeDLL() override;
    int Pack(const TArchiverOptions& options, const TArchiverCall& call) override;
    int Extract(const TArchiverOptions& options, const TArchiverCall& call) override;
    int RemoveItems(const TArchiverOptions& options, const TArchiverCall& call) override;
    int Update(const TArchiverOptions& options, const TArchiverCall& call) override;
    int MakeSfx(const TArchiverOptions& options, const TArchiverCall& call) override;
    bool CheckArchive(const QString& archive, int mode) override;

    // The command line of an operation ("x", "u", "d", "f", "s"). jso must be set, and for "x"
    // also jse: a missing one is a programming error (std::logic_error with the assertion text).
    static QString CommandLine(
        const QString& verb, const TArchiverOptions& options, const TArchiverCall& call, TResFileUsage usage);

private:
    int run(const QString& verb, const TArchiverOptions& options, const TArchiverCall& call, TResFileUsage usage);
};

// The CAB archiver: pack, extract and self-extracting archives.
class TCab32 : public TArchiver {
public:
    TCab32();
    void LoadDLL() override;
    void FreeDLL() override;
    int Pack(const TArchiverOptions& options, const TArchiverCall& call) override;
    int Extract(const TArchiverOptions& options, const TArchiverCall& call) override;
    int MakeSfx(const TArchiverOptions& options, const TArchiverCall& call) override;
    bool CheckArchive(const QString& archive, int mode) override;

    // The command line of an operation ("-x", "-a", "-f").
    static QString CommandLine(
        const QString& verb, const TArchiverOptions& options, const TArchiverCall& call, TResFileUsage usage);

private:
    int run(const QString& verb, const TArchiverOptions& options, const TArchiverCall& call, TResFileUsage usage);
};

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
