#include "backup/archiverdll.h"

#include "backup/archiveerrors.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>

namespace rivola {

namespace {

QString& LibraryFolderSetting()
{
    static QString folder;
    return folder;
}

// Texts cross the C entries in the platform's local 8-bit encoding.
QByteArray Local(const QString& text)
{
    return text.toLocal8Bit();
}

} // namespace

QString ArchiverLibraryFolder()
{
    const QString& set = LibraryFolderSetting();
    return set.isEmpty() ? QCoreApplication::applicationDirPath() : set;
}

void SetArchiverLibraryFolder(const QString& folder)
{
    LibraryFolderSetting() = folder;
}

QString ArchiverLibraryFileName(const QString& dllName)
{
#ifdef Q_OS_WIN
    return dllName;
#else
    return QStringLiteral("lib") + QFileInfo(dllName).completeBaseName().toLower() + QStringLiteral(".so");
#endif
}

TCustomArchiverDll::TCustomArchiverDll(const QString& description, const QString& dllName, const QString& prefix)
    : m_description(description)
    , m_dllName(dllName)
    , m_prefix(prefix)
{
}

TCustomArchiverDll::~TCustomArchiverDll() = default;

bool TCustomArchiverDll::loaded() const
{
    return m_library && m_library->isLoaded();
}

void TCustomArchiverDll::LoadDLL()
{
    if (loaded())
        return;
    // Only the program folder is searched, never the system's library path.
    const QString path = QDir(ArchiverLibraryFolder()).filePath(ArchiverLibraryFileName(m_dllName));
    auto library = std::make_unique<QLibrary>(path);
    if (!QFileInfo(path).isFile() || !library->load())
        throw ENoArchiverDLL(QStringLiteral("%1 を扱うには %2 が 必要です。").arg(m_description, m_dllName));
    m_library = std::move(library);
}

void TCustomArchiverDll::FreeDLL()
{
    m_entries.clear();
    if (m_library)
        m_library->unload();
    m_library.reset();
}

QFunctionPointer TCustomArchiverDll::entry(const QString& suffix, bool required)
{
    LoadDLL();
    const QString name = m_prefix + suffix;
    auto found = m_entries.constFind(name);
    if (found != m_entries.constEnd())
        return found.value();
    QFunctionPointer function = m_library->resolve(name.toLatin1().constData());
    if (!function && required)
        throw EEntryNotFound(QStringLiteral("%1 に %2 のエントリが見つかりません。").arg(m_library->fileName(), name));
    if (function)
        m_entries.insert(name, function);
    return function;
}

int TArchiverDll::Command(void* ownerWindow, const QString& commandLine, char* output, unsigned long outputSize)
{
    auto call = reinterpret_cast<ArcCommandEntry>(entry(QString(), true));
    return call(ownerWindow, Local(commandLine).constData(), output, outputSize);
}

void* TArchiverDll::OpenArchive(void* ownerWindow, const QString& archivePath, unsigned long mode)
{
    auto call = reinterpret_cast<ArcOpenArchiveEntry>(entry(QStringLiteral("OpenArchive"), true));
    return call(ownerWindow, Local(archivePath).constData(), mode);
}

int TArchiverDll::CloseArchive(void* archive)
{
    auto call = reinterpret_cast<ArcCloseArchiveEntry>(entry(QStringLiteral("CloseArchive"), true));
    return call(archive);
}

int TArchiverDll::FindFirst(void* archive, const QString& mask, IndividualInfo* info)
{
    auto call = reinterpret_cast<ArcFindFirstEntry>(entry(QStringLiteral("FindFirst"), true));
    return call(archive, Local(mask).constData(), info);
}

int TArchiverDll::FindNext(void* archive, IndividualInfo* info)
{
    auto call = reinterpret_cast<ArcFindNextEntry>(entry(QStringLiteral("FindNext"), true));
    return call(archive, info);
}

int TArchiverDll::CheckArchive(const QString& archivePath, int mode)
{
    auto call = reinterpret_cast<ArcCheckArchiveEntry>(entry(QStringLiteral("CheckArchive"), true));
    return call(Local(archivePath).constData(), mode);
}

int TArchiverDll::GetOriginalSizeEx(void* archive, long long* size)
{
    auto call = reinterpret_cast<ArcGetOriginalSizeExEntry>(entry(QStringLiteral("GetOriginalSizeEx"), false));
    return call ? call(archive, size) : 0;
}

int TArchiverDll::GetWriteTimeEx(void* archive, unsigned long long* fileTime)
{
    auto call = reinterpret_cast<ArcGetWriteTimeExEntry>(entry(QStringLiteral("GetWriteTimeEx"), false));
    return call ? call(archive, fileTime) : 0;
}

TArchiverDll& LhaDll()
{
    static TArchiverDll dll(QStringLiteral("LHA 形式書庫"), QStringLiteral("UNLHA32.DLL"), QStringLiteral("Unlha"));
    return dll;
}

TArchiverDll& CabDll()
{
    static TArchiverDll dll(QStringLiteral("CAB 形式書庫"), QStringLiteral("CAB32.DLL"), QStringLiteral("Cab"));
    return dll;
}

} // namespace rivola
