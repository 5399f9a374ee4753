#pragma once

#include <QDir>
#include <QFile>
#include <QString>

#include <sys/types.h>
#include <unistd.h>

namespace rivola::test {

// The user the tests act as when permissions must stop them: root passes every permission check.
inline constexpr uid_t kNobody = 65534;

// For the life of the scope, the test process meets file permissions as user "nobody" when the
// tests run as root (its effective ids change; the real ones stay, so they can be taken back);
// otherwise it stays the user it is.
class UnprivilegedScope {
public:
    UnprivilegedScope()
        : m_root(::geteuid() == 0)
    {
        if (m_root && (::setegid(kNobody) != 0 || ::seteuid(kNobody) != 0))
            m_failed = true;
    }
    ~UnprivilegedScope()
    {
        if (m_root) {
            [[maybe_unused]] const int user = ::seteuid(0);
            [[maybe_unused]] const int group = ::setegid(0);
        }
    }
    UnprivilegedScope(const UnprivilegedScope&) = delete;
    UnprivilegedScope& operator=(const UnprivilegedScope&) = delete;

    bool failed() const { return m_failed; }

private:
    bool m_root;
    bool m_failed = false;
};

// Lets every user pass through the folders from top down to folder (a temporary test folder is
// open to its owner only).
inline void OpenFoldersDownTo(const QString& top, const QString& folder)
{
    QString path = QDir::cleanPath(folder);
    const QString stop = QDir::cleanPath(top);
    while (path.startsWith(stop)) {
        QFile::setPermissions(path, QFile::permissions(path) | QFile::ExeOther | QFile::ExeGroup);
        if (path == stop)
            break;
        path = QDir::cleanPath(path + QStringLiteral("/.."));
    }
}

} // namespace rivola::test
