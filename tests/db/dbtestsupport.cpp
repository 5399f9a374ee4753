/*
 * Helpers the db tests share: putting the settings the database start-up touches back to a new
 * user's state, finding the helper program, listing a folder's files without its use lock, and
 * building cases whose every value carries a version number.
 */
#include "tests/db/dbtestsupport.h"

#include "db/databaseuse.h"
#include "platform/os/settings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace rivola::test {

void ResetDbSettings()
{
    // Set first, because the Settings objects below are opened under AppKey(), so the values
    // removed are the ones the code under test reads.
    SetAppKey(AppKeyFor(QStringLiteral("1.0.0.0")));
    Settings app(AppKey());
    for (const char* name : {"DBPath", "DefaultDir"})
        app.deleteValue(QStringLiteral("CONST"), QString::fromLatin1(name));
    for (const char* name : {"SEIREKI", "UPDATEKANRI", "PROXY", "PROXY_ADDRESS", "PROXY_PORT"})
        app.deleteValue(QStringLiteral("SETTING"), QString::fromLatin1(name));
    Settings version(VersionKey());
    for (const char* name : {"CSKubun", "NowVersion", "Version", "InstallationCode"})
        version.deleteValue(QStringLiteral("CONST"), QString::fromLatin1(name));
}

QString DbHelperPath()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/db_helper");
}

QStringList FilesIn(const QString& folder)
{
    // Hidden is included so that tables under a temporary name starting with a dot are listed.
    // Sorting by name puts those names before the table files.
    QStringList files = QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    // The lock file every program holds while it uses the folder is no file of the database.
    files.removeAll(QFileInfo(DatabaseUseFile(folder)).fileName());
    return files;
}

CaseAttributes VersionedAttributes(int seq, int version)
{
    CaseAttributes attributes;
    attributes.SEQ = seq;
    attributes.GYOSYA_NAME = "creditor " + std::to_string(seq);
    attributes.NAME = "debtor v" + std::to_string(version);
    attributes.START_KARI = version;
    attributes.RIRITSU = 29.2;
    return attributes;
}

std::vector<T_RIREKI_REC> VersionedHistory(int baseRows, int version)
{
    std::vector<T_RIREKI_REC> history;
    // version % 3 makes the row count change with the version. For example, baseRows 5 at version
    // 4 gives 6 rows, so a reader that mixes two versions can also see a wrong count.
    const int rows = baseRows + version % 3;
    history.reserve(static_cast<std::size_t>(rows));
    for (int i = 0; i < rows; ++i)
        history.push_back(T_RIREKI_REC {36000 + i, i, version, i, 180000});
    return history;
}

} // namespace rivola::test
