/*
 * Helpers and the setup that the backup tests share. SetUp clears the stored backup settings and
 * points the archiver loader at the program folder. It then builds a database folder of three
 * saved cases and an empty backup directory under the throw-away root, and holds the database
 * shared; TearDown releases that hold. TreeOf and ReadAll turn a folder into a map from path to
 * bytes, so one assertion can compare a whole tree. CasesAsPrinted runs the command-line tool once
 * per listed case and joins what it prints.
 */
#include "tests/backup/backupfixture.h"

#include "backup/archiverdll.h"
#include "db/casestore.h"
#include "db/databaseuse.h"
#include "db/ensuretables.h"
#include "platform/os/settings.h"
#include "tests/db/dbtestsupport.h"
#include "tests/support/testpaths.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>

namespace rivola::test {

QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    // A file that cannot be opened reads as "<missing>", so a comparison fails visibly instead of
    // matching an empty file.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

std::map<QString, QByteArray> TreeOf(const QString& folder)
{
    std::map<QString, QByteArray> files;
    // Hidden and system entries are listed too, so dot files and special files take part in a
    // comparison.
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        // Keys are relative to the folder, so two trees in different places compare equal when
        // their contents match.
        files[QDir(folder).relativeFilePath(path)] = ReadAll(path);
    }
    return files;
}

QString CasesAsPrinted(const QString& db)
{
    QString all;
    for (const CaseListEntry& entry : ListCases(db)) {
        const ProgramOutput out = RunProgram(QStringLiteral("rivola-calc"),
            {QStringLiteral("--db"), db, QStringLiteral("--load"), QString::number(entry.SEQ)});
        EXPECT_EQ(out.exitCode, 0) << out.err.toStdString();
        all += out.out;
    }
    return all;
}

void BackupFixture::TearDown()
{
    ReleaseDatabase(m_db);
}

void BackupFixture::SetUp()
{
    ResetDbSettings();
    // Tests start with no stored backup settings, so backupSetting answers "<unset>" until a job
    // records them.
    for (const char* name : {"DATE", "BackDir", "BackFld"})
        Settings(AppKey()).deleteValue(QStringLiteral("BACKUP"), QString::fromLatin1(name));
    SetArchiverLibraryFolder(ProgramDir());
    m_db = path(QStringLiteral("Kestrum/Rivola/RivolaDB")) + QDir::separator();
    QDir().mkpath(m_db);
    EnsureTables(m_db);
    for (int seq = 0; seq < 3; ++seq)
        SaveCase(m_db, VersionedAttributes(seq, seq + 1), VersionedHistory(4, seq + 1));
    m_backupDir = path(QStringLiteral("backups")) + QDir::separator();
    QDir().mkpath(m_backupDir);
    ASSERT_EQ(HoldDatabaseShared(m_db), DatabaseUse::Held);
}

QString BackupFixture::backupSetting(const char* name)
{
    return Settings(AppKey()).readText(QStringLiteral("BACKUP"), QString::fromLatin1(name), QStringLiteral("<unset>"));
}

} // namespace rivola::test
