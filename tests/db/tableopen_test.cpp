// Opening, creating and deleting tables: their files, damaged and missing files, tables another
// process is still creating, and no file left open.
#include "platform/dbengine/tablefile.h"
#include "tests/db/tabletestfixture.h"
#include "tests/support/testpaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <chrono>
#include <fcntl.h>
#include <thread>
#include <unistd.h>

namespace rivola {
namespace {

// Returns the file's whole content, or the marker "<missing>" when it cannot be opened, so a
// before and after comparison also catches a file that vanished.
QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// createTable returns true when it makes the table and false when the table is already there.
// Opening reads back the same field list as the definition, and whether it has a primary key.
TEST_P(StoreTableTest, CreatesOneDatFileNamedAfterTheTableAndReadsItsLayoutBack)
{
    Database database(location());
    EXPECT_FALSE(database.tableExists(QStringLiteral("Keyed")));
    EXPECT_TRUE(database.createTable(keyedDef()));
    EXPECT_TRUE(database.tableExists(QStringLiteral("Keyed")));
    if (!onServer()) {
        // QDir::Hidden is included so that hidden files, such as the dot-named build files used
        // below, would also be caught.
        EXPECT_EQ(QDir(folder()).entryList(QDir::Files | QDir::Hidden), QStringList {QStringLiteral("Keyed.dat")});
    }
    // A table that is there is left as it is.
    EXPECT_FALSE(database.createTable(keyedDef()));

    Table table(database, QStringLiteral("Keyed"));
    table.open();
    EXPECT_EQ(table.fields(), keyedDef().fields);
    EXPECT_TRUE(table.hasPrimaryKey());
    table.close();

    // The Table object is built before its table exists; only open needs the table.
    Table plain(database, QStringLiteral("Plain"));
    database.createTable(plainDef());
    plain.open();
    EXPECT_EQ(plain.fields(), plainDef().fields);
    EXPECT_FALSE(plain.hasPrimaryKey());
}

// Two contents are tried: 8192 bytes from a fixed formula, the same on every run, and the bare
// 15-character start of an SQLite header with nothing after it. Both must throw DamagedTable
// naming the table and its file.
TEST_F(TableTest, AGarbageFileIsADamagedTableNamedInTheError)
{
    Database database(folder());
    QByteArray garbage;
    for (int i = 0; i < 8192; ++i)
        garbage.append(static_cast<char>((i * 7919 + 13) % 251));
    for (const QByteArray& content : {garbage, QByteArray("SQLite format 3")}) {
        QFile file(folder() + QStringLiteral("SinseiT32.dat"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content);
        file.close();
        Table table(database, QStringLiteral("SinseiT32"));
        try {
            table.open();
            // recordCount is called too, so a store that opens without reading the file still has
            // to read it before the test can pass.
            table.recordCount();
            FAIL() << "a garbage table file must not open";
        } catch (const EngineError& error) {
            EXPECT_EQ(error.code, EngineCode::DamagedTable);
            EXPECT_EQ(error.table, QStringLiteral("SinseiT32"));
            EXPECT_EQ(error.message,
                QStringLiteral("テーブル 'SinseiT32' が破損しています（ファイル '%1SinseiT32.dat' "
                               "はテーブルファイルとして読めません）")
                    .arg(folder()));
        }
        // A failed open leaves the table closed.
        EXPECT_FALSE(table.isOpen());
    }
}

// A table file that is a link to another database's table is refused as access denied, as the
// first table of a connection and as one attached to it; the linked table never changes. A folder
// reached through a link is no such case: its table files are its own.
TEST_F(TableTest, ATableFileThatIsALinkIsRefusedAndNeverWrittenThrough)
{
    // A separate database gets Keyed with one row; its bytes are saved so the end of the test can
    // show that the file never changed.
    const QString other = folder() + QStringLiteral("other/");
    ASSERT_TRUE(QDir().mkpath(other));
    {
        Database otherDatabase(other);
        otherDatabase.createTable(keyedDef());
        Table table(otherDatabase, QStringLiteral("Keyed"));
        table.open();
        addKeyed(table, 1, 1);
    }
    const QByteArray before = fileBytes(other + QStringLiteral("Keyed.dat"));
    const QString db = folder() + QStringLiteral("db/");
    ASSERT_TRUE(QDir().mkpath(db));
    // db/Keyed.dat is a symbolic link to the other database's file.
    ASSERT_TRUE(QFile::link(other + QStringLiteral("Keyed.dat"), db + QStringLiteral("Keyed.dat")));
    Database database(db);
    database.createTable(plainDef());
    // Without Plain open, Keyed is the connection's first table; with Plain open first, Keyed
    // would be attached to it. Both ways must be refused.
    for (const bool attached : {false, true}) {
        SCOPED_TRACE(attached ? "attached" : "first table");
        Table plain(database, QStringLiteral("Plain"));
        if (attached)
            plain.open();
        Table table(database, QStringLiteral("Keyed"));
        try {
            table.open();
            // A write follows the open, so an open that wrongly succeeds would change the linked
            // file's bytes.
            addKeyed(table, 2, 2);
            FAIL() << "a linked table file must not open";
        } catch (const EngineError& error) {
            EXPECT_EQ(error.code, EngineCode::AccessDenied);
            EXPECT_EQ(error.table, QStringLiteral("Keyed"));
            EXPECT_EQ(error.message,
                QStringLiteral("テーブル 'Keyed' のファイル '%1Keyed.dat' へのアクセスが拒否されました").arg(db));
        }
    }
    EXPECT_EQ(fileBytes(other + QStringLiteral("Keyed.dat")), before);

    // Here the folder itself is the link; its Keyed.dat is a real file there, so it opens, and the
    // walk shows the old row and the new one.
    const QString linkedFolder = folder() + QStringLiteral("linked/");
    ASSERT_TRUE(QFile::link(folder() + QStringLiteral("other"), folder() + QStringLiteral("linked")));
    Database throughLink(linkedFolder);
    Table table(throughLink, QStringLiteral("Keyed"));
    table.open();
    addKeyed(table, 3, 3);
    EXPECT_EQ(walk(table), (std::vector<std::pair<int, int>> {{1, 1}, {3, 3}}));
}

// A location that cannot be reached, and a reachable one without the table, both give
// FileNotFound, for open and for createTable.
TEST_P(StoreTableTest, AMissingFolderOrTableFileIsFileNotFound)
{
    // On a server: an address where nothing answers (a socket folder without a server).
    Database missing(onServer() ? QStringLiteral("postgresql:///rivola?host=%1gone").arg(folder())
                                : folder() + QStringLiteral("gone/RivolaDB"));
    Table table(missing, QStringLiteral("Keyed"));
    try {
        table.open();
        FAIL();
    } catch (const EngineError& error) {
        EXPECT_EQ(error.code, EngineCode::FileNotFound);
        EXPECT_EQ(error.table, QStringLiteral("Keyed"));
    }
    try {
        missing.createTable(keyedDef());
        FAIL();
    } catch (const EngineError& error) {
        EXPECT_EQ(error.code, EngineCode::FileNotFound);
    }
    // createTable on the missing location must not make its folder.
    EXPECT_FALSE(QFileInfo::exists(folder() + QStringLiteral("gone")));

    Database present(location());
    Table absent(present, QStringLiteral("Keyed"));
    try {
        absent.open();
        FAIL();
    } catch (const EngineError& error) {
        EXPECT_EQ(error.code, EngineCode::FileNotFound);
    }
    // Opening never makes the file.
    EXPECT_FALSE(present.tableExists(QStringLiteral("Keyed")));
}

// An empty CSConM.idx or CSConM.blb with no CSConM.dat makes createTable throw TableExists naming
// that file. The table still does not exist afterwards.
TEST_F(TableTest, LeftOverIndexOrBlobFilesMakeCreationFailWithTableExists)
{
    Database database(folder());
    for (const char* extension : {".idx", ".blb"}) {
        const QString leftOver = folder() + QStringLiteral("CSConM") + QString::fromLatin1(extension);
        QFile file(leftOver);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.close();
        TableDef definition = keyedDef();
        definition.name = QStringLiteral("CSConM");
        try {
            database.createTable(definition);
            FAIL() << extension;
        } catch (const EngineError& error) {
            EXPECT_EQ(error.code, EngineCode::TableExists);
            EXPECT_EQ(error.table, QStringLiteral("CSConM"));
            EXPECT_EQ(error.message,
                QStringLiteral("テーブル 'CSConM' を作成できません（以前のファイル '%1' が残っています）")
                    .arg(leftOver));
        }
        EXPECT_FALSE(database.tableExists(QStringLiteral("CSConM")));
        // Removed before the next extension, so each case has only one left-over file.
        QFile::remove(leftOver);
    }
}

// Empty Keyed.idx and Keyed.blb are made beside the table; deleteTable must remove them with
// Keyed.dat and leave Plain alone. A second delete of the same name throws FileNotFound.
TEST_P(StoreTableTest, DeleteTableRemovesEveryFileOfTheTable)
{
    Database database(location());
    database.createTable(keyedDef());
    database.createTable(plainDef());
    for (const char* extension : {".idx", ".blb"}) {
        QFile file(folder() + QStringLiteral("Keyed") + QString::fromLatin1(extension));
        // The QFile closes as each iteration ends, leaving an empty file.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    database.deleteTable(QStringLiteral("Keyed"));
    EXPECT_FALSE(database.tableExists(QStringLiteral("Keyed")));
    EXPECT_TRUE(database.tableExists(QStringLiteral("Plain")));
    if (!onServer()) {
        EXPECT_EQ(QDir(folder()).entryList(QDir::Files | QDir::Hidden), QStringList {QStringLiteral("Plain.dat")});
    }
    try {
        database.deleteTable(QStringLiteral("Keyed"));
        FAIL();
    } catch (const EngineError& error) {
        EXPECT_EQ(error.code, EngineCode::FileNotFound);
    }
}

// With a 300 ms busy timeout, a file that is empty or only zeros is waited on and then reported as
// SharingViolation, not DamagedTable, and its bytes are left as they were.
TEST_F(TableTest, ATableAnotherProcessIsStillWritingIsWaitedForAndNeverReadAsDamaged)
{
    Database database(folder());
    database.setBusyTimeout(300);
    const QString file = folder() + QStringLiteral("Keyed.dat");
    // Empty, or no more of it written than zeros where the header goes.
    for (const QByteArray& content : {QByteArray(), QByteArray(64, '\0'), QByteArray(4096, '\0')}) {
        test::WriteFile(file, content);
        Table table(database, QStringLiteral("Keyed"));
        try {
            table.open();
            FAIL() << "a table still being written must not open";
        } catch (const EngineError& error) {
            EXPECT_EQ(error.code, EngineCode::SharingViolation);
            EXPECT_EQ(error.table, QStringLiteral("Keyed"));
            EXPECT_EQ(error.message,
                QStringLiteral("テーブル 'Keyed' は他のプログラムが作成中です（ファイル '%1'）").arg(file));
        }
        QFile written(file);
        ASSERT_TRUE(written.open(QIODevice::ReadOnly));
        EXPECT_EQ(written.readAll(), content) << "the file is left as it is";
    }

    // Once the other process has put the whole table there, the wait ends with it open.
    test::WriteFile(file, QByteArray());
    // The whole table is made in a separate folder under the same root, so it can be moved in with
    // one rename.
    Database other(folder() + QStringLiteral("other/"));
    ASSERT_TRUE(QDir().mkpath(other.folder()));
    other.createTable(keyedDef());
    // The 10000 ms timeout is far longer than the writer thread's 200 ms sleep, so open waits
    // until the moved-in file is there and succeeds.
    database.setBusyTimeout(10000);
    std::thread writer([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        QFile::remove(file);
        QFile::rename(other.tableFile(QStringLiteral("Keyed"), QStringLiteral(".dat")), file);
    });
    Table table(database, QStringLiteral("Keyed"));
    EXPECT_NO_THROW(table.open());
    // A joinable std::thread that is destroyed calls std::terminate, so the writer is joined
    // before the scope ends.
    writer.join();
    EXPECT_EQ(table.fields(), keyedDef().fields);
}

// The temporary file from NewTableFile is not yet the Keyed table, so another connection can
// create Keyed meanwhile. putInPlace then returns false and removes its temporary table, and that
// table's row stays.
TEST_P(StoreTableTest, ANewTableFileNeverReplacesATableAnotherProcessPutThereFirst)
{
    Database database(location());
    NewTableFile mine(database, keyedDef());
    EXPECT_FALSE(database.tableExists(QStringLiteral("Keyed"))) << "the new file is not yet a table";
    {
        // Meanwhile another process makes the table and stores a row in it.
        Database other(location());
        EXPECT_TRUE(other.createTable(keyedDef()));
        Table table(other, QStringLiteral("Keyed"));
        table.open();
        addKeyed(table, 1, 1, QStringLiteral("theirs"));
    }
    EXPECT_FALSE(mine.putInPlace());
    // No temporary table is left behind.
    EXPECT_FALSE(database.tableExists(mine.temporaryName()));
    if (!onServer()) {
        EXPECT_EQ(QDir(folder()).entryList(QDir::Files | QDir::Hidden), QStringList {QStringLiteral("Keyed.dat")});
    }
    Table table(database, QStringLiteral("Keyed"));
    table.open();
    ASSERT_TRUE(table.findKey({1, 1}));
    EXPECT_EQ(table.asString(QStringLiteral("S")), QStringLiteral("theirs"));
    table.close();
    // Asked again, creation finds the table there and keeps it.
    EXPECT_FALSE(database.createTable(keyedDef()));
    table.open();
    EXPECT_EQ(table.recordCount(), 1);
}

// Rows are written under the temporary name, and Keyed exists only after putInPlace; then the
// temporary name is gone and Keyed.dat is the only file.
TEST_P(StoreTableTest, ANewTableFileIsFilledUnderItsTemporaryNameAndPutInPlaceWhole)
{
    Database database(location());
    NewTableFile built(database, keyedDef());
    {
        // The inner scope ends filling's lifetime before putInPlace is called.
        Table filling(database, built.temporaryName());
        filling.open();
        for (int b = 0; b < 3; ++b)
            addKeyed(filling, 1, b);
    }
    EXPECT_FALSE(database.tableExists(QStringLiteral("Keyed")));
    EXPECT_TRUE(built.putInPlace());
    Table table(database, QStringLiteral("Keyed"));
    table.open();
    EXPECT_EQ(table.recordCount(), 3);
    EXPECT_FALSE(database.tableExists(built.temporaryName()));
    if (!onServer()) {
        EXPECT_EQ(QDir(folder()).entryList(QDir::Files | QDir::Hidden), QStringList {QStringLiteral("Keyed.dat")});
    }
    // Keyed is closed here and reopened only after replaceTable has replaced its file.
    table.close();

    // A rebuilt table replaces the one of its name; one not put in place leaves nothing.
    {
        NewTableFile rebuilt(database, keyedDef());
        Table filling(database, rebuilt.temporaryName());
        filling.open();
        addKeyed(filling, 2, 0);
        filling.close();
        // Unlike putInPlace, replaceTable overwrites the Keyed that exists.
        rebuilt.replaceTable();
    }
    QString abandoned;
    {
        // The temporary table exists while unused lives and is gone once it is destroyed without
        // being put in place.
        NewTableFile unused(database, keyedDef());
        abandoned = unused.temporaryName();
        EXPECT_TRUE(database.tableExists(abandoned));
    }
    EXPECT_FALSE(database.tableExists(abandoned));
    table.open();
    // Only the rebuilt row (2, 0) remains; the three earlier rows went with the replaced table.
    EXPECT_EQ(walk(table), (std::vector<std::pair<int, int>> {{2, 0}}));
}

// removeLeftOverBuilds deletes the made-up build files, with no process claiming them: a dot-named
// .dat with its -journal, and a -journal whose .dat is absent. It keeps the build that running
// still holds, which putInPlace can then complete.
TEST_F(TableTest, OnlyTheBuildsOfEndedProcessesAreRemovedAsLeftOvers)
{
    Database database(folder());
    database.createTable(plainDef());
    NewTableFile running(database, keyedDef());
    const QString runningFile = database.tableFile(running.temporaryName(), QStringLiteral(".dat"));
    // What a process that ended during a build leaves: its unclaimed file and journal.
    const QString leftOver = folder() + QStringLiteral(".Keyed~0123abcd.dat");
    test::WriteFile(leftOver, QByteArray(4096, 'x'));
    test::WriteFile(leftOver + QStringLiteral("-journal"), QByteArray(512, 'j'));
    test::WriteFile(folder() + QStringLiteral(".Keyed~89abcdef.dat-journal"), QByteArray(512, 'j'));

    database.removeLeftOverBuilds();
    // entryList sorts by name, so the dot-named running build sorts before Plain.dat.
    EXPECT_EQ(QDir(folder()).entryList(QDir::Files | QDir::Hidden),
        (QStringList {QFileInfo(runningFile).fileName(), QStringLiteral("Plain.dat")}));
    EXPECT_TRUE(running.putInPlace());
    EXPECT_EQ(QDir(folder()).entryList(QDir::Files | QDir::Hidden),
        (QStringList {QStringLiteral("Keyed.dat"), QStringLiteral("Plain.dat")}));
}

// Two processes start on an empty folder: one creates its build file, and before it claims the
// file the other's clean-up claims it as a left-over and is about to delete it. The build must
// not go on in that file (it would vanish under it): it takes another name.
TEST_F(TableTest, ABuildFileTheCleanUpClaimedFirstIsGivenUp)
{
    // The file is created with O_EXCL, as a build would create it, so the descriptor refers to a
    // file this test just made.
    const QString path = folder() + TemporaryTableName(QStringLiteral("Keyed")) + QStringLiteral(".dat");
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    ASSERT_GE(fd, 0);
    BuildClaim cleanUp;
    // The clean-up claims the file first, so the build's claimCreated returns EAGAIN, which tells
    // the build to give this file up and take another name.
    ASSERT_TRUE(cleanUp.claimExisting(path));
    BuildClaim build;
    EXPECT_EQ(build.claimCreated(fd, path), EAGAIN);
    // The clean-up's claim stands; once it is gone, the file is anybody's left-over.
    BuildClaim again;
    // While the clean-up holds its claim, a second claimExisting fails; after release the same
    // file can be claimed again.
    EXPECT_FALSE(again.claimExisting(path));
    cleanUp.release();
    EXPECT_TRUE(again.claimExisting(path));
}

// The files this process holds open in the folder, as the system lists them.
QStringList openFilesIn(const QString& folder)
{
    // Each entry of /proc/self/fd is a link to an opened file; its target is compared with the
    // folder's canonical path, as these link targets are resolved paths.
    QStringList open;
    const QDir descriptors(QStringLiteral("/proc/self/fd"));
    for (const QString& entry : descriptors.entryList(QDir::Files | QDir::System)) {
        const QString target = QFileInfo(descriptors.filePath(entry)).symLinkTarget();
        if (target.startsWith(QDir(folder).canonicalPath()))
            open << QFileInfo(target).fileName();
    }
    return open;
}

// Skipped where /proc is absent. Files are open only while a table is open: closing Keyed leaves
// Plain holding some. Once both Table objects are destroyed, no file of the folder stays open.
TEST_F(TableTest, NoFileStaysOpenAfterTheLastTableCloses)
{
    if (!QFileInfo::exists(QStringLiteral("/proc/self/fd")))
        GTEST_SKIP() << "no /proc on this system";
    Database database(folder());
    database.createTable(keyedDef());
    database.createTable(plainDef());
    EXPECT_EQ(openFilesIn(folder()), QStringList());
    {
        Table table(database, QStringLiteral("Keyed"));
        Table plain(database, QStringLiteral("Plain"));
        table.open();
        plain.open();
        addKeyed(table, 1, 1);
        // first() reads the table, so its file is in use when the check below runs.
        table.first();
        EXPECT_FALSE(openFilesIn(folder()).isEmpty());
        table.close();
        EXPECT_FALSE(openFilesIn(folder()).isEmpty()) << "Plain is still open";
    }
    EXPECT_EQ(openFilesIn(folder()), QStringList());
}

} // namespace
} // namespace rivola
