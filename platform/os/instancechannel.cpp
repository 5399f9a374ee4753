#include "platform/os/instancechannel.h"

#include <QCryptographicHash>
#include <QDir>
#include <QLocalSocket>
#include <QStandardPaths>

namespace rivola {

namespace {

QString runtimeFolder()
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty())
        folder = QDir::tempPath();
    return folder;
}

} // namespace

QString InstanceMarkerPath(const QString& programFileName)
{
    return QDir(runtimeFolder()).filePath(QStringLiteral("Rivola.") + programFileName + QStringLiteral(".instance"));
}

QString InstanceServerName(const QString& programFileName)
{
    const QString folder = runtimeFolder();
    // Socket paths are short (about 100 bytes), so the file name is hashed into a fixed-size name.
    const QByteArray hash
        = QCryptographicHash::hash(programFileName.toUtf8(), QCryptographicHash::Sha256).toHex().left(16);
    return QDir(folder).filePath(QStringLiteral("Rivola-") + QString::fromLatin1(hash) + QStringLiteral(".sock"));
}

QString InstanceRequest(const QString& programFileName, const QString& request, int timeoutMs)
{
    QLocalSocket socket;
    socket.connectToServer(InstanceServerName(programFileName));
    if (!socket.waitForConnected(timeoutMs))
        return {};
    socket.write(request.toUtf8() + '\n');
    if (!socket.waitForBytesWritten(timeoutMs))
        return {};
    while (!socket.canReadLine()) {
        if (!socket.waitForReadyRead(timeoutMs))
            return {};
    }
    return QString::fromUtf8(socket.readLine()).trimmed();
}

} // namespace rivola
