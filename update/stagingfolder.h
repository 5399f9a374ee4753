#pragma once

#include <QString>

#include <memory>

// Downloads wait for their check, and for the install, in a fresh folder only this user can write:
// a file checked there cannot be changed by anyone else before it is put in place, as it could in
// a shared folder.
namespace rivola {

class StagingFolder {
public:
    // A new folder (mode 0700, owned by this user, not a link) under base, or under the user's
    // runtime folder (else cache folder) when base is empty. nullptr when it cannot be made or
    // checked; error then says why.
    static std::unique_ptr<StagingFolder> Create(const QString& base, QString* error);

    // Removes the folder and everything in it.
    ~StagingFolder();
    StagingFolder(const StagingFolder&) = delete;
    StagingFolder& operator=(const StagingFolder&) = delete;

    QString path() const { return m_path; }
    QString filePath(const QString& name) const { return m_path + QLatin1Char('/') + name; }

private:
    explicit StagingFolder(const QString& path)
        : m_path(path)
    {
    }

    QString m_path;
};

// Empty when folder is a folder (not a link) owned by this user, or by the system for a shared
// base, that no other user can change: no write access for group or others, or the sticky bit that
// keeps others from renaming what is not theirs. Otherwise why not. ownerOnly: the folder must
// also be closed to everyone else (mode 0700).
QString PrivateFolderFault(const QString& folder, bool ownerOnly);

} // namespace rivola
