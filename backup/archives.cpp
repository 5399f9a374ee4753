#include "backup/archives.h"

#include "backup/archiveerrors.h"
#include "util/paths.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <set>

namespace rivola {

namespace {

// The modes of the kind probe: a quick check, and opening without asking for a password.
constexpr int kCheckMode = 16;
constexpr unsigned long kOpenMode = 8388610;

const QString kCannotIdentify = QStringLiteral("書庫の形式を特定できませんでした。");
const QString kCannotDetermine = QStringLiteral("書庫の形式を判別できません。");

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
