#pragma once

#include <QByteArray>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <functional>

#include <grp.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

namespace rivola::test {

// The user an unprivileged run becomes when the tests run as root ("nobody").
inline constexpr uid_t kUnprivilegedId = 65534;

// Runs work in a child process that cannot pass folder permissions: as "nobody" when the tests
// run as root (the superuser passes every permission), as the same user otherwise. Returns what
// work returned; "child failed" when the child could not give up its rights or did not end.
// The child writes nothing of the test's own state back, so work reports through its result.
inline QByteArray RunUnprivileged(const std::function<QByteArray()>& work)
{
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0)
        return QByteArrayLiteral("child failed");
    const pid_t child = ::fork();
    if (child < 0)
        return QByteArrayLiteral("child failed");
    if (child == 0) {
        ::close(pipeEnds[0]);
        if (::geteuid() == 0
            && (::setgroups(0, nullptr) != 0 || ::setgid(kUnprivilegedId) != 0 || ::setuid(kUnprivilegedId) != 0))
            ::_exit(2);
        const QByteArray result = work();
        qsizetype written = 0;
        while (written < result.size()) {
            const ssize_t n = ::write(pipeEnds[1], result.constData() + written, size_t(result.size() - written));
            if (n <= 0)
                ::_exit(3);
            written += n;
        }
        ::_exit(0);
    }
    ::close(pipeEnds[1]);
    QByteArray result;
    char buffer[4096];
    for (ssize_t n; (n = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0;)
        result.append(buffer, n);
    ::close(pipeEnds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return QByteArrayLiteral("child failed");
    return result;
}

// Hands a folder tree to the unprivileged user, so a child of RunUnprivileged may write in it
// except where a test takes the right away (chmod). Nothing to do when the tests do not run as
// root. False when an entry could not be handed over.
inline bool HandToUnprivileged(const QString& root)
{
    if (::geteuid() != 0)
        return true;
    const auto give = [](const QString& path) {
        return ::chown(QFile::encodeName(path).constData(), kUnprivilegedId, kUnprivilegedId) == 0;
    };
    bool all = give(root);
    QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        all = give(it.next()) && all;
    return all;
}

// Makes a folder read-only for everyone (and for its owner), or writable again.
inline bool SetFolderWritable(const QString& folder, bool writable)
{
    const QFile::Permissions readOnly
        = QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther;
    return QFile::setPermissions(folder, writable ? readOnly | QFile::WriteOwner : readOnly);
}

// For the life of the scope, the test process meets file permissions as user "nobody" when the
// tests run as root (its effective ids change; the real ones stay, so they can be taken back);
// otherwise it stays the user it is.
class UnprivilegedScope {
public:
    UnprivilegedScope()
        : m_root(::geteuid() == 0)
    {
        if (m_root && (::setegid(kUnprivilegedId) != 0 || ::seteuid(kUnprivilegedId) != 0))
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

// Starts program as an ordinary user, for whom folder permissions count: through setpriv as
// "nobody" when the tests run as root, directly otherwise.
void StartUnprivileged(QProcess& process, const QString& program, const QStringList& arguments = {});

// Makes the home, config and runtime folders of a program run from root by the unprivileged user
// (each open to its owner only), lets every user enter root and hands the whole tree to that user.
// False when a folder could not be made or handed over.
bool PrepareUnprivilegedRoot(const QString& root);

// Starts one of our programs as the unprivileged user, with its home, config and runtime folders
// under root (see PrepareUnprivilegedRoot), its messages logged to askLog and answered with
// answers (none when empty); its output goes to the test's. Waits for it to start; false when it
// did not.
bool StartUnprivilegedProgram(
    QProcess& process, const QString& root, const QString& program, const QString& askLog, const QString& answers = {});

} // namespace rivola::test
