#include "backup/archivers.h"

#include "backup/archiveerrors.h"
#include "util/paths.h"

#include <QFile>
#include <QFileInfo>

#include <stdexcept>

namespace rivola {

namespace {

QString AbstractCall(const char* method)
{
    return QStringLiteral("Abstract method 'TArchiver.%1' was called").arg(QString::fromLatin1(method));
}

void WriteResponseFile(const QString& path, const QStringList& names)
{
    QFile file(path);
    QByteArray text;
    for (const QString& name : names) {
        // One name a line: a line break inside a name cannot be written.
        if (name.contains(QLatin1Char('\n')) || name.contains(QLatin1Char('\r')))
            throw EArchiver(QStringLiteral("レスポンスファイルに書けない名前です: ") + name);
        text += TCmdOpt::Quoted(name).toLocal8Bit() + "\r\n";
    }
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(text) != text.size())
        throw EArchiver(QStringLiteral("レスポンスファイルを作成できません: ") + path);
}

} // namespace

// ---- TCmdOpt ----

QString TCmdOpt::Quoted(const QString& piece)
{
    QString quoted(QLatin1Char('"'));
    qsizetype backslashes = 0;
    for (QChar c : piece) {
        if (c == QLatin1Char('\\')) {
            ++backslashes;
        } else {
            if (c == QLatin1Char('"'))
                quoted += QString(backslashes + 1, QLatin1Char('\\'));
            backslashes = 0;
        }
        quoted += c;
    }
    quoted += QString(backslashes, QLatin1Char('\\'));
    return quoted + QLatin1Char('"');
}

// ---- TArchiver ----

void TArchiver::LoadDLL()
{
    throw EArchiver(AbstractCall("LoadDLL"));
}

void TArchiver::FreeDLL()
{
    throw EArchiver(AbstractCall("FreeDLL"));
}

int TArchiver::Pack(const TArchiverOptions&, const TArchiverCall&)
{
    throw EArchiver(QStringLiteral("この形式では書庫ファイルの作成をサポートしておりません。"));
}

int TArchiver::RemoveItems(const TArchiverOptions&, const TArchiverCall&)
{
    throw EArchiver(QStringLiteral("この形式の書庫ではファイルの削除をサポートしておりません。"));
}

int TArchiver::Update(const TArchiverOptions&, const TArchiverCall&)
{
    throw EArchiver(QStringLiteral("この形式の書庫では書庫の更新をサポートしておりません。"));
}

int TArchiver::MakeSfx(const TArchiverOptions&, const TArchiverCall&)
{
    throw EArchiver(QStringLiteral("この形式では自己解凍書庫の作成をサポートしておりません。"));
}

int TArchiver::ExtractMem(const TArchiverOptions&, const TArchiverCall&)
{
    throw EArchiver(QStringLiteral("この形式ではメモリへの展開をサポートしておりません。"));
}

bool TArchiver::CheckArchive(const QString&, int)
{
    throw EArchiver(QStringLiteral("この形式では書庫チェック機能をサポートしておりません。"));
}

int TArchiver::send(TArchiverDll& dll, const QString& line, const TArchiverCall& call)
{
    m_commandLine = line;
    return dll.Command(call.ownerWindow, line, call.outputSize > 0 ? call.output : nullptr, call.outputSize);
}

void TArchiver::addNames(TCmdOpt& line, const TArchiverOptions& options, const TArchiverCall& call, TResFileUsage usage,
    const QString& archive)
{
    line.addQuoted(archive);
    if (!call.folder.isEmpty())
        line.addQuoted(FixSlashes(call.folder, 1));
    if ((options.ResFileUsage & unsigned(usage)) != 0 && !options.ResFileName.isEmpty() && !call.files.isEmpty()) {
        WriteResponseFile(options.ResFileName, call.files);
        line.addQuoted(QLatin1Char('@') + options.ResFileName);
    } else {
        for (const QString& file : call.files)
            line.addQuoted(file);
    }
    line.add(options.UserFileList);
}

// ---- TLha32 ----

TLha32::TLha32() = default;

void TLha32::LoadDLL()
{
    LhaDll().LoadDLL();
}

void TLha32::FreeDLL()
{
    LhaDll().FreeDLL();
}

QString TLha32::CommandLine(
    const QString& verb, const TArchiverOptions& options, const TArchiverCall& call, TResFileUsage usage)
{
    if (options.get(Sw::jso) < 0)
        throw std::logic_error("jso オプションが設定されていません。");
    if (verb == QLatin1String("x") && options.get(Sw::jse) < 0)
        throw std::logic_error("jse オプションが設定されていません。");
    TCmdOpt line(verb);
    line.add(QStringLiteral("-+"));
    for (const QString& sw : options.SwitchTexts(call.progressWindow))
        line.add(sw);
    line.add(options.UserOptions);
    addNames(line, options, call, usage, call.archive);
    return line.text();
}

int TLha32::run(const QString& verb, const TArchiverOptions& options, const TArchiverCall& call, TResFileUsage usage)
{
    return send(LhaDll(), CommandLine(verb, options, call, usage), call);
}

int TLha32::Pack(const TArchiverOptions& options, const TArchiverCall& call)
{
    return run(QStringLiteral("u"), options, call, TResFileUsage::ruOnPack);
}

int TLha32::Extract(const TArchiverOptions& options, const TArchiverCall& call)
{
    return run(QStringLiteral("x"), options, call, TResFileUsage::ruOnUnpack);
}

int TLha32::RemoveItems(const TArchiverOptions& options, const TArchiverCall& call)
{
    return run(QStringLiteral("d"), options, call, TResFileUsage::ruOnRemoveItem);
}

int TLha32::Update(const TArchiverOptions& options, const TArchiverCall& call)
{
    return run(QStringLiteral("f"), options, call, TResFileUsage::ruOnUpdate);
}

int TLha32::MakeSfx(const TArchiverOptions& options, const TArchiverCall& call)
{
    return run(QStringLiteral("s"), options, call, TResFileUsage::ruOnPack);
}

bool TLha32::CheckArchive(const QString& archive, int mode)
{
    return LhaDll().CheckArchive(archive, mode) != 0;
}

// ---- TCab32 ----

TCab32::TCab32() = default;

void TCab32::LoadDLL()
{
    CabDll().LoadDLL();
}

void TCab32::FreeDLL()
{
    CabDll().FreeDLL();
}

QString TCab32::CommandLine(
    const QString& verb, const TArchiverOptions& options, const TArchiverCall& call, TResFileUsage usage)
{
    TCmdOpt line(verb);
    if (options.get(Sw::c) == 1)
        line.add(QStringLiteral("-o"));
    if (options.get(Sw::n) > 0 || call.progressWindow)
        line.add(QStringLiteral("-i"));
    if (options.get(Sw::r) > 0)
        line.add(QStringLiteral("-r"));
    if (!options.w.isEmpty())
        line.addQuoted(QStringLiteral("-h") + FixSlashes(options.w, 1));
    if (options.get(Sw::x) == 0)
        line.add(QStringLiteral("-j"));
    if (options.get(Sw::ji) > 0)
        line.add(QStringLiteral("-q"));
    line.add(options.UserOptions);
    const QString archive = verb == QLatin1String("-x") ? QFileInfo(call.archive).absoluteFilePath() : call.archive;
    addNames(line, options, call, usage, archive);
    return line.text();
}

int TCab32::run(const QString& verb, const TArchiverOptions& options, const TArchiverCall& call, TResFileUsage usage)
{
    return send(CabDll(), CommandLine(verb, options, call, usage), call);
}

int TCab32::Pack(const TArchiverOptions& options, const TArchiverCall& call)
{
    return run(QStringLiteral("-a"), options, call, TResFileUsage::ruOnPack);
}

int TCab32::Extract(const TArchiverOptions& options, const TArchiverCall& call)
{
    return run(QStringLiteral("-x"), options, call, TResFileUsage::ruOnUnpack);
}

int TCab32::MakeSfx(const TArchiverOptions& options, const TArchiverCall& call)
{
    return run(QStringLiteral("-f"), options, call, TResFileUsage::ruOnPack);
}

bool TCab32::CheckArchive(const QString& archive, int mode)
{
    return CabDll().CheckArchive(archive, mode) != 0;
}

} // namespace rivola
