#include "tests/db/startdatabasetest.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

namespace rivola::test::startdatabase {

QStringList TreeOf(const QString& folder)
{
    QStringList entries;
    QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        // The lock file a started program holds in its database folder is no file of the database.
        if (QFileInfo(path).fileName() != QFileInfo(DatabaseUseFile(folder)).fileName())
            entries << QDir(folder).relativeFilePath(path);
    }
    entries.sort();
    return entries;
}

QByteArray Contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

} // namespace rivola::test::startdatabase
