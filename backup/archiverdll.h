#pragma once

#include "platform/archivers/archiverapi.h"

#include <QFunctionPointer>
#include <QHash>
#include <QString>

#include <memory>

class QLibrary;

namespace rivola {

// The folder the archiver libraries are loaded from: the program's own folder unless set
// (tests point it at the build's program folder, or at an empty one).
QString ArchiverLibraryFolder();
void SetArchiverLibraryFolder(const QString& folder);

// The file an archiver library of the given DLL name has on this platform: the name itself on
// Windows, "lib" + the lower-case base name + ".so" elsewhere ("UNLHA32.DLL" -> "libunlha32.so").
QString ArchiverLibraryFileName(const QString& dllName);

// The binding of one archiver library: loads it on first use, resolves each entry by prefix + name
// on its first call and keeps it.
class TCustomArchiverDll {
public:
    TCustomArchiverDll(const QString& description, const QString& dllName, const QString& prefix);
    virtual ~TCustomArchiverDll();
    TCustomArchiverDll(const TCustomArchiverDll&) = delete;
    TCustomArchiverDll& operator=(const TCustomArchiverDll&) = delete;

    const QString& description() const { return m_description; }
    const QString& dllName() const { return m_dllName; }
    const QString& prefix() const { return m_prefix; }
    bool loaded() const;

    // Raises ENoArchiverDLL when the library cannot be loaded.
    void LoadDLL();
    // Forgets every entry and unloads the library.
    void FreeDLL();

protected:
    // The entry prefix + suffix; raises EEntryNotFound when required and missing, else null.
    QFunctionPointer entry(const QString& suffix, bool required);

private:
    QString m_description;
    QString m_dllName;
    QString m_prefix;
    std::unique_ptr<QLibrary> m_library;
    QHash<QString, QFunctionPointer> m_entries;
};

// The calls of the DLL family.
class TArchiverDll : public TCustomArchiverDll {
public:
    using TCustomArchiverDll::TCustomArchiverDll;

    int Command(void* ownerWindow, const QString& commandLine, char* output, unsigned long outputSize);
    void* OpenArchive(void* ownerWindow, const QString& archivePath, unsigned long mode);
    int CloseArchive(void* archive);
    int FindFirst(void* archive, const QString& mask, IndividualInfo* info);
    int FindNext(void* archive, IndividualInfo* info);
    int CheckArchive(const QString& archivePath, int mode);
    // Optional entries: 0 when the library lacks them.
    int GetOriginalSizeEx(void* archive, long long* size);
    int GetWriteTimeEx(void* archive, unsigned long long* fileTime);
};

// The one binding of each kind, made on first use and kept until the program ends.
TArchiverDll& LhaDll();
TArchiverDll& CabDll();

} // namespace rivola
