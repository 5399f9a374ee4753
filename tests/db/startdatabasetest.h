#pragma once

#include "db/databaseuse.h"
#include "db/ensuretables.h"
#include "db/inifile.h"
#include "db/location.h"
#include "db/pcregistry.h"
#include "db/startdatabase.h"
#include "db/tables.h"
#include "platform/dbengine/database.h"
#include "platform/dbengine/serversession.h"
#include "platform/dbengine/table.h"
#include "platform/os/drivekind.h"
#include "platform/os/settings.h"
#include "tests/db/dbtestsupport.h"
#include "tests/db/tabletestfixture.h"
#include "tests/support/testpaths.h"
#include "tests/support/testserver.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

// What the tests of the start-up share: a program folder of its own, staged drives and a share.
namespace rivola::test::startdatabase {

const QString kConst = QStringLiteral("CONST");

const QString kDriveQuestion
    = QStringLiteral("プログラムが【データベースフォルダ】がある「ドライブ」を確認できないため処理できません。\r\n\r\n"
                     "《はい》　ローカルのドライブを利用してプログラムを強制的に実行します。\r\n"
                     "  起動後、[データベースフォルダの指定]で【データベースフォルダ】の再接続を行って下さい。\r\n\r\n"
                     "《キャンセル》　プログラムを終了します。\r\n"
                     "　サーバー機が起動しているか、共有フォルダにアクセスできる状態か、確認して下さい。");

// Every file and folder under a folder, relative to it, sorted; use locks are left out.
QStringList TreeOf(const QString& folder);
QByteArray Contents(const QString& path);

// Stages a share of another computer and a second volume (another drive letter).
class StagedDrives : public DriveKinds {
public:
    QString networkFolder; // folders under it lie on a share
    QString otherVolume; // folders under it lie on a volume of their own

    DriveKind kindOf(const QString& folder) const override
    {
        if (!networkFolder.isEmpty() && folder.startsWith(networkFolder))
            return DriveKind::Network;
        return DriveKinds::kindOf(folder);
    }
    QString volumeOf(const QString& folder) const override
    {
        if (!otherVolume.isEmpty() && folder.startsWith(otherVolume))
            return otherVolume;
        return QStringLiteral("/");
    }
};

class StartDatabaseTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        test::ResetDbSettings();
        SetIsClient(false);
        SetDatabaseFolder(QString());
        ASSERT_TRUE(QDir().mkpath(programFolder()));
        DriveKinds::install(&m_drives);
    }
    void TearDown() override
    {
        DriveKinds::install(nullptr);
        ReleaseDatabase(localDatabase());
        ReleaseDatabase(shareFolder());
    }

    QString root() const { return m_dir.path() + QLatin1Char('/'); }
    QString programFolder() const { return root() + QStringLiteral("Kestrum/Rivola/"); }
    QString localDatabase() const { return programFolder() + QStringLiteral("RivolaDB/"); }
    QString shareFolder() const { return root() + QStringLiteral("share/RivolaDB/"); }

    StartOptions options()
    {
        StartOptions start;
        start.programFolder = programFolder();
        start.wait = [this](int milliseconds) {
            EXPECT_EQ(milliseconds, 3000);
            ++m_waits;
            if (m_onWait)
                m_onWait(m_waits);
        };
        return start;
    }
    void chooseFolder(const QString& folder) const
    {
        ASSERT_TRUE(WriteIniText(programFolder() + QStringLiteral("DBPath.ini"), QStringLiteral("DBISAM"),
            QStringLiteral("DBISAMDatabase1"), folder));
    }
    static QString appValue(const char* name)
    {
        return Settings(AppKey()).readText(kConst, QString::fromLatin1(name), QStringLiteral("<missing>"));
    }
    static QString csKubun()
    {
        return Settings(VersionKey()).readText(kConst, QStringLiteral("CSKubun"), QStringLiteral("<missing>"));
    }

    // A database folder on a share that already holds the tables, with PC rows (code, client).
    void makeShare(const std::vector<std::pair<int, bool>>& pcs)
    {
        ASSERT_TRUE(QDir().mkpath(shareFolder()));
        EnsureTables(shareFolder());
        Database database(shareFolder());
        Table table(database, TableName::CSConM());
        table.open();
        for (const auto& [code, client] : pcs) {
            table.append();
            table.setInteger(QStringLiteral("VER"), 0);
            table.setInteger(QStringLiteral("CODE"), code);
            table.setString(QStringLiteral("PCNAME"), QStringLiteral("PC%1").arg(code));
            table.setBoolean(QStringLiteral("CS_KUBUN"), client);
            table.post();
        }
        m_drives.networkFolder = root() + QStringLiteral("share/");
        chooseFolder(shareFolder());
    }
    bool rowIsClient(int code) const
    {
        Database database(shareFolder());
        Table table(database, TableName::CSConM());
        table.open();
        EXPECT_TRUE(table.findKey({0, code}));
        return table.asBoolean(QStringLiteral("CS_KUBUN"));
    }

    QTemporaryDir m_dir;
    StagedDrives m_drives;
    int m_waits = 0;
    std::function<void(int)> m_onWait;
};

// The tables of a database, a folder's ".dat" files or a server's tables, by name.
QStringList TablesIn(const QString& location);

// The same start-up on either store: the program's own database folder (no "DBPath.ini"), or a
// new empty database of the tests' own server named in "DBPath.ini".
class StartDatabaseStoreTest : public StartDatabaseTest, public ::testing::WithParamInterface<Store> {
protected:
    void SetUp() override
    {
        StartDatabaseTest::SetUp();
        if (onServer()) {
            QString why;
            m_address = test::NewServerDatabase(&why);
            ASSERT_FALSE(m_address.isEmpty()) << why.toStdString();
            chooseFolder(m_address);
        }
    }
    void TearDown() override
    {
        if (onServer())
            ReleaseDatabase(m_address);
        StartDatabaseTest::TearDown();
    }

    bool onServer() const { return GetParam() == Store::Server; }
    // Where the start-up keeps the database: the folder, or the server's address.
    QString database() const { return onServer() ? m_address : localDatabase(); }

    // Another PC builds the database: its creation lock, a lock file or the server's session lock.
    void lockAsAnotherPc()
    {
        if (onServer()) {
            m_otherPc = std::make_unique<ServerSession>(m_address);
            ASSERT_TRUE(m_otherPc->tryLock(ServerCreationLockKey(), ServerSession::Mode::Exclusive));
        } else {
            test::WriteFile(localDatabase() + QStringLiteral("DBCreate.ini"), "[CONST]\r\nDBCreate=OTHER-PC\r\n");
        }
    }
    void unlockAsAnotherPc()
    {
        m_otherPc.reset();
        QFile::remove(localDatabase() + QStringLiteral("DBCreate.ini"));
    }
    // Whether the other PC's lock is still there.
    bool anotherPcLocks() const
    {
        if (!onServer())
            return ReadIniText(localDatabase() + QStringLiteral("DBCreate.ini"), kConst, QStringLiteral("DBCreate"))
                == QStringLiteral("OTHER-PC");
        ServerSession probe(m_address);
        return !probe.tryLock(ServerCreationLockKey(), ServerSession::Mode::Exclusive);
    }

    QString m_address;
    std::unique_ptr<ServerSession> m_otherPc;
};

} // namespace rivola::test::startdatabase
