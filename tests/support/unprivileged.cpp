#include "tests/support/unprivileged.h"

#include <QProcessEnvironment>

namespace rivola::test {

void StartUnprivileged(QProcess& process, const QString& program, const QStringList& arguments)
{
    if (::geteuid() != 0) {
        process.start(program, arguments);
        return;
    }
    const QString id = QString::number(kUnprivilegedId);
    process.start(QStringLiteral("setpriv"),
        QStringList {
            QStringLiteral("--reuid=") + id, QStringLiteral("--regid=") + id, QStringLiteral("--clear-groups"), program}
            + arguments);
}

bool PrepareUnprivilegedRoot(const QString& root)
{
    bool made = true;
    for (const char* name : {"home", "config", "runtime"}) {
        const QString folder = root + QLatin1Char('/') + QLatin1String(name);
        made = QDir().mkpath(folder)
            && QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner) && made;
    }
    made = QFile::setPermissions(root, QFile::permissions(root) | QFile::ReadOther | QFile::ExeOther) && made;
    return HandToUnprivileged(root) && made;
}

bool StartUnprivilegedProgram(
    QProcess& process, const QString& root, const QString& program, const QString& askLog, const QString& answers)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), root + QStringLiteral("/home"));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), root + QStringLiteral("/config"));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), root + QStringLiteral("/runtime"));
    environment.insert(QStringLiteral("RIVOLA_ASK_LOG"), askLog);
    environment.insert(QStringLiteral("RIVOLA_ASK_ANSWERS"), answers);
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    StartUnprivileged(process, program);
    return process.waitForStarted(10000);
}

} // namespace rivola::test
