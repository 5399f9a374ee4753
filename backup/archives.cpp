#include "backup/archives.h"

#include "backup/archiveerrors.h"
#include "util/paths.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <set>
#include <stdexcept>

namespace rivola {

namespace {

// The modes of the kind probe: a quick check, and opening without asking for a password.
constexpr int kCheckMode = 16;
constexpr unsigned long kOpenMode = 8388610;

const QString kCannotIdentify = QStringLiteral("書庫の形式を特定できませんでした。");
const QString kCannotDetermine = QStringLiteral("書庫の形式を判別できません。");

QString AbstractCall(const char* method)
{
    return QStringLiteral("Abstract method 'TArchiver.%1' was called").arg(QString::fromLatin1(method));
}

// Makes a folder the current one while it lives and puts the previous one back.
class CurrentFolder {
public:
    explicit CurrentFolder(const QString& folder)
        : m_previous(QDir::currentPath())
        , m_changed(!folder.isEmpty() && QDir::setCurrent(folder))
    {
    }
    ~CurrentFolder()
    {
        if (m_changed)
            QDir::setCurrent(m_previous);
    }
    CurrentFolder(const CurrentFolder&) = delete;
    CurrentFolder& operator=(const CurrentFolder&) = delete;

private:
    QString m_previous;
    bool m_changed;
};

bool HasWildcard(const QString& name)
{
    return name.contains(QLatin1Char('*')) || name.contains(QLatin1Char('?'));
}

// A file name mask as the platform's file search reads it: "*.*" is every name, case is ignored.
QRegularExpression NamePattern(const QString& mask)
{
    const QString pattern = mask == QLatin1String("*.*") ? QStringLiteral("*") : mask;
    return QRegularExpression(
        QRegularExpression::wildcardToRegularExpression(pattern), QRegularExpression::CaseInsensitiveOption);
}

struct TimeWindow {
    QDateTime from;
    QDateTime to;
    bool holds(const QDateTime& when) const
    {
        return (!from.isValid() || when >= from) && (!to.isValid() || when <= to);
    }
};

void SearchFolder(const QString& folderPart, const QRegularExpression& name, bool recurse, const TimeWindow& window,
    const std::set<QString>& excluded, QStringList& found)
{
    const QDir dir(folderPart.isEmpty() ? QStringLiteral(".") : folderPart);
    const auto filters = QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot;
    for (const QFileInfo& entry : dir.entryInfoList(filters, QDir::Name)) {
        if (entry.isDir()) {
            if (recurse && !entry.isSymLink())
                SearchFolder(folderPart + entry.fileName() + PathSeparator(), name, true, window, excluded, found);
            continue;
        }
        if (!name.match(entry.fileName()).hasMatch())
            continue;
        const QString path = folderPart + entry.fileName();
        if (window.holds(entry.lastModified()) && !excluded.count(QFileInfo(path).absoluteFilePath()))
            found << path;
    }
}

void SearchMask(const QString& mask, const TArchiverOptions& options, const TimeWindow& window,
    const std::set<QString>& excluded, QStringList& found)
{
    QString folderPart;
    QString namePart;
    if (options.get(Sw::r) > 1 && QFileInfo(mask).isDir()) {
        folderPart = FixSlashes(mask, 1);
        namePart = QStringLiteral("*.*");
    } else {
        const qsizetype cut = std::max(mask.lastIndexOf(QLatin1Char('/')), mask.lastIndexOf(PathSeparator()));
        folderPart = mask.left(cut + 1);
        namePart = mask.mid(cut + 1);
    }
    const bool recurse = options.get(Sw::r) > 0 && (options.get(Sw::p) <= 0 || HasWildcard(namePart));
    SearchFolder(folderPart, NamePattern(namePart), recurse, window, excluded, found);
}

void WriteResponseFile(const QString& path, const QStringList& names)
{
    QFile file(path);
    QByteArray text;
    for (const QString& name : names)
        text += '"' + name.toLocal8Bit() + "\"\r\n";
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(text) != text.size())
        throw EArchiver(QStringLiteral("レスポンスファイルを作成できません: ") + path);
}

} // namespace

TArchiverType ArchiverTypeFromName(const QString& fileName)
{
    const QString suffix = QFileInfo(fileName).suffix().toLower();
    if (suffix == QLatin1String("lzh"))
        return TArchiverType::atLha;
    if (suffix == QLatin1String("cab"))
        return TArchiverType::atCab;
    if (suffix == QLatin1String("zip") || suffix == QLatin1String("jar") || suffix == QLatin1String("ear")
        || suffix == QLatin1String("war"))
        return TArchiverType::atZip;
    if (suffix == QLatin1String("exe"))
        return ArchiverTypeFromContent(fileName);
    return TArchiverType::atNone;
}

TArchiverType ArchiverTypeFromContent(const QString& fileName)
{
    const QString full = QFileInfo(fileName).absoluteFilePath();
    try {
        TArchiverDll& lha = LhaDll();
        if (lha.CheckArchive(full, kCheckMode) != 0) {
            if (void* handle = lha.OpenArchive(nullptr, full, kOpenMode)) {
                lha.CloseArchive(handle);
                return TArchiverType::atLha;
            }
        }
    } catch (const std::exception&) {
        // A probe that fails only means "not this kind".
    }
    try {
        TArchiverDll& cab = CabDll();
        if (void* handle = cab.OpenArchive(nullptr, full, kOpenMode)) {
            cab.CloseArchive(handle);
            return TArchiverType::atCab;
        }
    } catch (const std::exception&) {
    }
    return TArchiverType::atNone;
}

QDateTime ParseTimeBound(const QString& text, bool upperBound, const QDate& today)
{
    QString t = text;
    if (t.startsWith(QLatin1Char('l')) || t.startsWith(QLatin1Char('L')))
        t = t.mid(1);
    static const QRegularExpression digits(QStringLiteral("^\\d+$"));
    if (!digits.match(t).hasMatch())
        return {};
    QString datePart;
    QString timePart;
    switch (t.size()) {
    case 6:
        datePart = t;
        break;
    case 8:
        datePart = t;
        break;
    case 12:
        datePart = t.left(6), timePart = t.mid(6);
        break;
    case 14:
        datePart = t.left(8), timePart = t.mid(8);
        break;
    default:
        return {};
    }
    int year;
    if (datePart.size() == 6) {
        // Two-digit years fall within fifty years of today, before or after.
        const int yy = datePart.left(2).toInt();
        year = today.year() / 100 * 100 + yy;
        if (year > today.year() + 49)
            year -= 100;
        else if (year < today.year() - 50)
            year += 100;
        datePart = datePart.mid(2);
    } else {
        year = datePart.left(4).toInt();
        datePart = datePart.mid(4);
    }
    const QDate date(year, datePart.left(2).toInt(), datePart.mid(2, 2).toInt());
    if (timePart.isEmpty())
        timePart = upperBound ? QStringLiteral("235959") : QStringLiteral("000000");
    const QTime time(timePart.left(2).toInt(), timePart.mid(2, 2).toInt(), timePart.mid(4, 2).toInt());
    if (!date.isValid() || !time.isValid())
        return {};
    return QDateTime(date, time);
}

QStringList ExpandPackMasks(const QStringList& masks, const TArchiverOptions& options, const QString& baseFolder)
{
    const CurrentFolder current(baseFolder);
    TimeWindow window;
    if (!options.jo.isEmpty())
        window.from = ParseTimeBound(options.jo, false, QDate::currentDate());
    if (!options.job.isEmpty())
        window.to = ParseTimeBound(options.job, true, QDate::currentDate());

    std::set<QString> excluded;
    {
        QStringList found;
        for (const QString& mask : options.jx)
            SearchMask(mask, options, {}, {}, found);
        for (const QString& path : found)
            excluded.insert(QFileInfo(path).absoluteFilePath());
    }
    QStringList found;
    for (const QString& mask : masks)
        SearchMask(mask, options, window, excluded, found);
    if (options.get(Sw::jf) == -2 && !baseFolder.isEmpty()) {
        const QDir base(baseFolder);
        for (QString& path : found)
            path = base.relativeFilePath(QFileInfo(path).absoluteFilePath());
    }
    std::sort(found.begin(), found.end(), [](const QString& a, const QString& b) {
        const int byCase = a.compare(b, Qt::CaseInsensitive);
        return byCase != 0 ? byCase < 0 : a < b;
    });
    found.erase(std::unique(found.begin(), found.end()), found.end());
    return found;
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

// ---- TArchiveFile ----

TArchiveFile::TArchiveFile(QObject* owner)
    : QObject(owner)
{
}

TArchiveFile::~TArchiveFile() = default;

void TArchiveFile::setFileName(const QString& fileName)
{
    setArchiverType(ArchiverTypeFromName(fileName));
    m_fileName = fileName;
}

void TArchiveFile::setArchiverType(TArchiverType type)
{
    std::unique_ptr<TArchiver> archiver;
    switch (type) {
    case TArchiverType::atLha:
        archiver = std::make_unique<TLha32>();
        break;
    case TArchiverType::atCab:
        archiver = std::make_unique<TCab32>();
        break;
    case TArchiverType::atNone:
        return;
    case TArchiverType::atAutoDetect:
        m_type = type;
        return;
    default:
        throw EArchiver(kCannotIdentify);
    }
    // Making an archiver loads its library, so a missing one is reported here.
    archiver->LoadDLL();
    m_archiver = std::move(archiver);
    m_type = type;
}

void TArchiveFile::setOutputSize(int size)
{
    m_output = QByteArray(std::max(size, 0), '\0');
}

QString TArchiveFile::OutputText() const
{
    return QString::fromLocal8Bit(m_output.constData());
}

TArchiver& TArchiveFile::checkedArchiver()
{
    if (m_type == TArchiverType::atAutoDetect) {
        const TArchiverType found = ArchiverTypeFromContent(m_fileName);
        if (found != TArchiverType::atNone)
            setArchiverType(found);
    }
    if (!m_archiver)
        throw EArchiver(kCannotDetermine);
    m_archiver->LoadDLL();
    return *m_archiver;
}

TArchiverCall TArchiveFile::callFor(void* ownerWindow)
{
    TArchiverCall call;
    call.ownerWindow = ownerWindow;
    call.archive = m_fileName;
    call.output = m_output.isEmpty() ? nullptr : m_output.data();
    call.outputSize = static_cast<unsigned long>(m_output.size());
    return call;
}

int TArchiveFile::PackFiles(
    void* ownerWindow, const TArchiverOptions* options, const QStringList& fileSpecs, const QString& baseFolder)
{
    TArchiver& archiver = checkedArchiver();
    TArchiverOptions copy = options ? *options : m_options;
    const CurrentFolder current(baseFolder);
    TArchiverCall call = callFor(ownerWindow);
    call.folder = baseFolder;
    if (copy.PackFilter == TPackFilter::pfComponent) {
        call.files = ExpandPackMasks(fileSpecs, copy, baseFolder);
        copy.set(Sw::r, -1);
        copy.jo.clear();
        copy.job.clear();
        copy.set(Sw::p, 1);
        if (call.files.isEmpty()) {
            if (!m_output.isEmpty())
                m_output[0] = '\0';
            return 0;
        }
    } else {
        call.files = fileSpecs;
    }
    const int result = archiver.Pack(copy, call);
    m_commandLine = archiver.commandLine();
    return result;
}

int TArchiveFile::ExtractFiles(
    void* ownerWindow, const TArchiverOptions* options, const QStringList& fileSpecs, const QString& destFolder)
{
    TArchiver& archiver = checkedArchiver();
    const TArchiverOptions copy = options ? *options : m_options;
    TArchiverCall call = callFor(ownerWindow);
    call.folder = destFolder;
    call.files = fileSpecs;
    const int result = archiver.Extract(copy, call);
    m_commandLine = archiver.commandLine();
    return result;
}

} // namespace rivola
