#include "update/stagingfolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace rivola {

QString PrivateFolderFault(const QString& folder, bool ownerOnly)
{
    struct stat status { };
    if (::lstat(QFile::encodeName(folder).constData(), &status) != 0)
        return QStringLiteral("%1 を調べられません（%2）。").arg(folder, QString::fromLocal8Bit(std::strerror(errno)));
    if (S_ISLNK(status.st_mode))
        return QStringLiteral("%1 はリンクです。").arg(folder);
    if (!S_ISDIR(status.st_mode))
        return QStringLiteral("%1 はフォルダーではありません。").arg(folder);
    const uid_t user = ::geteuid();
    if (ownerOnly) {
        if (status.st_uid != user || (status.st_mode & 0077) != 0)
            return QStringLiteral("%1 は他のユーザーも使えるフォルダーです。").arg(folder);
        return {};
    }
    const bool othersMayChange = (status.st_mode & (S_IWGRP | S_IWOTH)) != 0 && (status.st_mode & S_ISVTX) == 0;
    if ((status.st_uid != user && status.st_uid != 0) || othersMayChange)
        return QStringLiteral("%1 は他のユーザーも書き込めるフォルダーです。").arg(folder);
    return {};
}

std::unique_ptr<StagingFolder> StagingFolder::Create(const QString& base, QString* error)
{
    QString parent = base;
    if (parent.isEmpty())
        parent = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (parent.isEmpty())
        parent = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    if (parent.isEmpty() || !QDir().mkpath(parent)) {
        *error = QStringLiteral("ダウンロード用のフォルダーを作れません（%1）。").arg(parent);
        return nullptr;
    }
    // The base is taken as it really is, so a link cannot lead the check to another folder.
    const QString real = QFileInfo(parent).canonicalFilePath();
    *error = PrivateFolderFault(real, false);
    if (!error->isEmpty())
        return nullptr;
    QByteArray name = QFile::encodeName(real + QStringLiteral("/rivola-update-XXXXXX"));
    // mkdtemp makes a new folder with mode 0700 and never reuses an existing name or link.
    if (::mkdtemp(name.data()) == nullptr) {
        *error = QStringLiteral("ダウンロード用のフォルダーを作れません（%1）。")
                     .arg(QString::fromLocal8Bit(std::strerror(errno)));
        return nullptr;
    }
    std::unique_ptr<StagingFolder> made(new StagingFolder(QFile::decodeName(name)));
    *error = PrivateFolderFault(made->path(), true);
    if (!error->isEmpty())
        return nullptr;
    return made;
}

StagingFolder::~StagingFolder()
{
    QDir(m_path).removeRecursively();
}

} // namespace rivola
