#pragma once

#include "backup/archiverdll.h"
#include "backup/archiveroptions.h"

#include <QString>
#include <QStringList>

// The archivers of the archiver layer: the command line of each operation of an LZH or CAB
// archive, handed to the kind's library through its command entry.
namespace rivola {

// Builds a command line: pieces joined by one blank each.
class TCmdOpt {
public:
    explicit TCmdOpt(const QString& verb)
        : m_text(verb)
    {
    }
    void add(const QString& piece) { m_text += QLatin1Char(' ') + piece; }
    void addQuoted(const QString& piece) { add(Quoted(piece)); }
    const QString& text() const { return m_text; }

    // The piece in double quotes, so that no character of it can end the piece: a '"' is written
    // as \", and the backslashes just before a '"' or the closing quote are doubled. Backslashes
    // anywhere else stay single, so a piece without those characters reads exactly as before.
    // The archiver libraries' command-line parser undoes this.
    static QString Quoted(const QString& piece);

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

} // namespace rivola
