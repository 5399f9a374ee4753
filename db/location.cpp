#include "db/location.h"

#include "util/paths.h"

#include <QCoreApplication>
#include <QDir>

namespace rivola {

namespace {

QString g_programFolder;
QString g_databaseFolder;
bool g_isClient = false;

} // namespace

QString ProgramFolder()
{
    if (g_programFolder.isEmpty())
        return FixSlashes(QDir::toNativeSeparators(QCoreApplication::applicationDirPath()), 1);
    return g_programFolder;
}

void SetProgramFolder(const QString& folder)
{
    g_programFolder = folder.isEmpty() ? QString() : FixSlashes(QDir::toNativeSeparators(folder), 1);
}

QString DatabaseFolder()
{
    return g_databaseFolder;
}

void SetDatabaseFolder(const QString& folder)
{
    g_databaseFolder = folder;
}

bool IsClient()
{
    return g_isClient;
}

void SetIsClient(bool client)
{
    g_isClient = client;
}

} // namespace rivola
