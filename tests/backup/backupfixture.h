#pragma once

#include <QByteArray>
#include <QDate>
#include <QDir>
#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>

// What the backup dialog's tests and the backup and restore jobs' tests share.
namespace rivola::test {

QByteArray ReadAll(const QString& path);

// Every file under a folder with its bytes.
std::map<QString, QByteArray> TreeOf(const QString& folder);

// The cases of a folder as the command-line tool prints them.
QString CasesAsPrinted(const QString& db);

inline const QDate kBackupToday(2026, 6, 1);

// A database folder "Kestrum/Rivola/RivolaDB/" of three cases and an empty backup directory
// "backups/" under a throw-away root; no backup settings stored; the archiver libraries of the build.
// The test holds the database folder as the running program does.
class BackupFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    QString path(const QString& name) const { return QDir(m_root.path()).filePath(name); }
    // The value stored in section BACKUP, or "<unset>".
    static QString backupSetting(const char* name);

    QTemporaryDir m_root;
    QString m_db;
    QString m_backupDir;
};

} // namespace rivola::test
