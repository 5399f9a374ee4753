/*
 * Helpers that reduce a database to lists the start-up tests can compare with a literal: a
 * folder's sorted relative tree without the use lock, a store's table names and a file's bytes.
 * The instantiation runs every StartDatabaseStoreTest once on a folder store and once on a server
 * store.
 */
#include "tests/db/startdatabasetest.h"

#include "platform/dbengine/databaselocation.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

namespace rivola::test::startdatabase {

QStringList TreeOf(const QString& folder)
{
    QStringList entries;
    // Hidden makes dot files count, and Subdirectories makes the walk reach nested folders.
    QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        // The lock file a started program holds in its database folder is no file of the database.
        if (QFileInfo(path).fileName() != QFileInfo(DatabaseUseFile(folder)).fileName())
            entries << QDir(folder).relativeFilePath(path);
    }
    // Sorting removes the iteration order from the result.
    entries.sort();
    return entries;
}

QStringList TablesIn(const QString& location)
{
    QStringList tables;
    if (DatabaseLocation::isServerAddress(location)) {
        // On a server, the table names of the public schema come back in name order.
        const QString error = RunAsSuperuser(location,
            QStringLiteral("SELECT table_name FROM information_schema.tables WHERE table_schema = 'public' "
                           "ORDER BY table_name"),
            &tables);
        if (!error.isEmpty())
            tables << QStringLiteral("<error: %1>").arg(error);
        return tables;
    }
    // In a folder, ".dat" names lose their extension and any other name is kept whole.
    for (QString name : test::FilesIn(location)) {
        if (name.endsWith(QLatin1String(".dat")))
            name.chop(4);
        tables << name;
    }
    return tables;
}

QByteArray Contents(const QString& path)
{
    QFile file(path);
    // The marker makes a missing file fail a comparison visibly, where empty bytes would not.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

INSTANTIATE_TEST_SUITE_P(Stores, StartDatabaseStoreTest, ::testing::Values(Store::Folder, Store::Server),
    [](const ::testing::TestParamInfo<Store>& info) {
        // This names the instances "Folder" and "Server" in the test output.
        return std::string(info.param == Store::Folder ? "Folder" : "Server");
    });

} // namespace rivola::test::startdatabase
