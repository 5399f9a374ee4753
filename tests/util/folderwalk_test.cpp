#include "tests/support/pipeunblocker.h"
#include "tests/support/testpaths.h"
#include "util/folderwalk.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace rivola {
namespace {

QStringList filesIn(const QString& folder)
{
    QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    names.sort();
    return names;
}

QByteArray contentOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// Every file of a folder with its bytes, as "name=bytes".
std::vector<std::string> snapshotOf(const QString& folder)
{
    std::vector<std::string> files;
    for (const QString& name : filesIn(folder))
        files.push_back(name.toStdString() + '=' + contentOf(folder + QLatin1Char('/') + name).toStdString());
    return files;
}

// Runs a delete in a second process as an ordinary user: "nobody" when the tests run as root, whom
// file permissions stop as they stop a user. Returns what it printed: "true" or "false".
std::string deleteAsUser(const char* command, const QString& folder)
{
    QProcess helper;
    helper.start(QCoreApplication::applicationDirPath() + QStringLiteral("/folderwalk_helper"),
        {QStringLiteral("--unprivileged"), QString::fromLatin1(command), folder});
    if (!helper.waitForFinished(60000)) {
        helper.kill();
        helper.waitForFinished();
        return "<did not end>";
    }
    return helper.readAllStandardOutput().trimmed().toStdString();
}

// Gives a tree to "nobody" when the tests run as root, so that deleteAsUser may change it.
void handOver(const QString& root)
{
    if (::geteuid() != 0)
        return;
    QStringList paths = {root};
    QDirIterator walk(
        root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (walk.hasNext())
        paths << walk.next();
    for (const QString& path : paths)
        ASSERT_EQ(::lchown(QFile::encodeName(path).constData(), 65534, 65534), 0) << path.toStdString();
}

// A bind mount of a folder, where the tests may mount (as root with the right to); undone at the
// end.
class BindMount {
public:
    BindMount(const QString& folder, const QString& at)
        : m_at(at)
    {
        if (::geteuid() != 0 || !QDir().mkpath(at))
            return;
        QProcess mount;
        mount.start(QStringLiteral("mount"), {QStringLiteral("--bind"), folder, at});
        m_mounted = mount.waitForFinished(10000) && mount.exitStatus() == QProcess::NormalExit && mount.exitCode() == 0;
    }
    ~BindMount()
    {
        if (m_mounted)
            QProcess::execute(QStringLiteral("umount"), {m_at});
    }
    BindMount(const BindMount&) = delete;
    BindMount& operator=(const BindMount&) = delete;

    bool mounted() const { return m_mounted; }

private:
    QString m_at;
    bool m_mounted = false;
};

// Sets the process's current folder for a while.
class CurrentFolder {
public:
    explicit CurrentFolder(const QString& folder)
        : m_previous(QDir::currentPath())
    {
        QDir::setCurrent(folder);
    }
    ~CurrentFolder() { QDir::setCurrent(m_previous); }
    CurrentFolder(const CurrentFolder&) = delete;
    CurrentFolder& operator=(const CurrentFolder&) = delete;

private:
    QString m_previous;
};

// A database folder as the backup finds it: a table, files the walks must skip, a hidden file and
// a subfolder.
class FolderWalkTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        source = m_dir.filePath(QStringLiteral("source"));
        target = m_dir.filePath(QStringLiteral("target"));
        ASSERT_TRUE(QDir().mkpath(target));
        fillSource();
    }

    // Writes the source folder's files (again).
    void fillSource()
    {
        test::WriteFile(source + QStringLiteral("/SinseiT13.dat"), "table");
        test::WriteFile(source + QStringLiteral("/Setup.NET"), "skip me");
        test::WriteFile(source + QStringLiteral("/lower.net"), "copy me");
        test::WriteFile(source + QStringLiteral("/Backup.LZH"), "archive");
        test::WriteFile(source + QStringLiteral("/.hidden"), "hidden!");
        test::WriteFile(source + QStringLiteral("/sub/inner.dat"), "inner");
    }

    QString root() const { return m_dir.path(); }

    QString source;
    QString target;

private:
    QTemporaryDir m_dir;
};

TEST_F(FolderWalkTest, CopyFolderFilesSkipsDotNetAndSubfolders)
{
    EXPECT_TRUE(CopyFolderFiles(source, target));
    EXPECT_EQ(filesIn(target),
        (QStringList {QStringLiteral(".hidden"), QStringLiteral("Backup.LZH"), QStringLiteral("SinseiT13.dat"),
            QStringLiteral("lower.net")}));
    EXPECT_FALSE(QFileInfo::exists(target + QStringLiteral("/sub")));
    EXPECT_EQ(contentOf(target + QStringLiteral("/lower.net")), QByteArray("copy me"));
}

TEST_F(FolderWalkTest, CopyBackupFilesAlsoSkipsLzh)
{
    EXPECT_TRUE(CopyBackupFiles(source, target + QLatin1Char('/')));
    EXPECT_EQ(filesIn(target),
        (QStringList {QStringLiteral(".hidden"), QStringLiteral("SinseiT13.dat"), QStringLiteral("lower.net")}));
}

TEST_F(FolderWalkTest, CopiesReplaceExistingFilesEvenReadOnlyOnes)
{
    test::WriteFile(target + QStringLiteral("/SinseiT13.dat"), "an older and longer table");
    QFile::setPermissions(target + QStringLiteral("/SinseiT13.dat"), QFile::ReadOwner);
    // A link in the target to a source file is replaced by a copy; the source file keeps its
    // attributes.
    const QString linked = source + QStringLiteral("/lower.net");
    ASSERT_TRUE(QFile::setPermissions(linked, QFile::ReadOwner));
    ASSERT_TRUE(QFile::link(linked, target + QStringLiteral("/lower.net")));

    EXPECT_TRUE(CopyFolderFiles(source, target));
    EXPECT_EQ(contentOf(target + QStringLiteral("/SinseiT13.dat")), QByteArray("table"));
    EXPECT_FALSE(QFileInfo(target + QStringLiteral("/lower.net")).isSymLink());
    EXPECT_EQ(contentOf(target + QStringLiteral("/lower.net")), QByteArray("copy me"));
    EXPECT_EQ(QFile::permissions(linked) & QFile::WriteOwner, QFile::Permissions());
    EXPECT_EQ(contentOf(linked), QByteArray("copy me"));
}

TEST_F(FolderWalkTest, CopyFailsWhenTheTargetIsMissingAndSucceedsOnAnEmptyFolder)
{
    EXPECT_FALSE(CopyFolderFiles(source, target + QStringLiteral("/missing")));
    EXPECT_FALSE(CopyBackupFiles(source, target + QStringLiteral("/missing")));
    ASSERT_TRUE(QDir().mkpath(target + QStringLiteral("/empty")));
    EXPECT_TRUE(CopyFolderFiles(target + QStringLiteral("/empty"), target));
    EXPECT_EQ(filesIn(target), QStringList());
}

TEST_F(FolderWalkTest, SizeCountsOnlyTheFilesDirectlyInTheFolder)
{
    // table 5 + skip me 7 + copy me 7 + archive 7 + hidden! 7; the subfolder's file is not counted.
    EXPECT_EQ(FolderFilesSize(source), 33);
    EXPECT_EQ(FolderFilesSize(target), 0);
}

// Each kind of entry that is not a regular file, put into the source beside its files: the copies
// stop at it without reading it, the size and the flags pass over it, and it is named.
TEST_F(FolderWalkTest, LinksAndSpecialFilesAreNeverReadNorFollowed)
{
    const QString privateFile = root() + QStringLiteral("/private.txt");
    test::WriteFile(privateFile, "secret");
    ASSERT_TRUE(QFile::setPermissions(privateFile, QFile::ReadOwner));
    const QFile::Permissions privatePermissions = QFile::permissions(privateFile);
    const struct {
        const char* name;
        const char* entry;
        std::function<bool(const QString&)> make;
    } cases[] = {
        {"named pipe", "zz.dat",
            [](const QString& path) { return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0; }},
        {"link to a file", "SinseiT32.dat", [&](const QString& path) { return QFile::link(privateFile, path); }},
        {"link to a folder", "linked",
            [&](const QString& path) { return QFile::link(source + QStringLiteral("/sub"), path); }},
        {"dangling link", "gone.dat",
            [&](const QString& path) { return QFile::link(root() + QStringLiteral("/nothing"), path); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString entry = source + QLatin1Char('/') + QString::fromLatin1(c.entry);
        ASSERT_TRUE(c.make(entry));
        {
            const test::PipeUnblocker unblocker(entry);
            EXPECT_EQ(FirstIrregularFile(source), QString::fromLatin1(c.entry));
            EXPECT_EQ(FolderFilesSize(source), 33) << "only the regular files are counted";
            EXPECT_FALSE(CopyFolderFiles(source, target));
            EXPECT_FALSE(CopyBackupFiles(source, target));
            ClearReadOnlyFlags(source);
            EXPECT_FALSE(unblocker.unblocked()) << "a copy waited for a writer of the pipe";
        }
        const QFileInfo copied(target + QLatin1Char('/') + QString::fromLatin1(c.entry));
        EXPECT_FALSE(copied.exists() || copied.isSymLink()) << "nothing of it reaches the target";
        EXPECT_EQ(QFile::permissions(privateFile), privatePermissions) << "the flags never change a linked file";
        ASSERT_TRUE(QFile::remove(entry));
        for (const QString& name : filesIn(target))
            QFile::remove(target + QLatin1Char('/') + name);
    }
    EXPECT_EQ(FirstIrregularFile(source), QString());
    EXPECT_TRUE(CopyFolderFiles(source, target));
}

TEST_F(FolderWalkTest, ClearReadOnlyFlagsKeepsTheOtherAttributes)
{
    const QString table = source + QStringLiteral("/SinseiT13.dat");
    QFile::setPermissions(table, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup);
    ClearReadOnlyFlags(source);
    const QFile::Permissions after = QFile::permissions(table);
    EXPECT_TRUE(after.testFlag(QFile::WriteOwner));
    EXPECT_TRUE(after.testFlag(QFile::ExeOwner));
    EXPECT_TRUE(after.testFlag(QFile::ReadGroup));
    EXPECT_FALSE(after.testFlag(QFile::WriteGroup));
}

TEST_F(FolderWalkTest, CopyingAFolderOntoItselfCopiesNothingAndLosesNothing)
{
    const QString link = root() + QStringLiteral("/source-link");
    ASSERT_TRUE(QFile::link(source, link));
    QStringList aliases = {source, source + QLatin1Char('/'), source + QStringLiteral("/./"),
        source + QStringLiteral("/../source"), link, link + QLatin1Char('/'), QDir::toNativeSeparators(source)};
    // Another name that no path text reveals.
    const BindMount bound(source, target + QStringLiteral("/bound"));
    if (bound.mounted())
        aliases << target + QStringLiteral("/bound");

    const std::vector<std::string> before = snapshotOf(source);
    for (const QString& alias : aliases) {
        fillSource();
        EXPECT_FALSE(CopyFolderFiles(source, alias)) << alias.toStdString();
        EXPECT_FALSE(CopyBackupFiles(alias, source)) << alias.toStdString();
        EXPECT_EQ(snapshotOf(source), before) << alias.toStdString();
    }
}

TEST_F(FolderWalkTest, DeleteFolderFilesKeepsSubfolders)
{
    EXPECT_TRUE(DeleteFolderFiles(source));
    EXPECT_EQ(filesIn(source), QStringList());
    EXPECT_TRUE(QFileInfo::exists(source + QStringLiteral("/sub/inner.dat")));
}

TEST_F(FolderWalkTest, DeleteFolderTreeRemovesEverythingButNeverFollowsALink)
{
    const QString outside = target + QStringLiteral("/keep.dat");
    test::WriteFile(outside, "outside");
    ASSERT_TRUE(QFile::link(target, source + QStringLiteral("/sub/link-to-target")));
    test::WriteFile(source + QStringLiteral("/sub/deeper/more.dat"), "more");

    EXPECT_TRUE(DeleteFolderTree(source + QLatin1Char('/')));
    EXPECT_FALSE(QFileInfo::exists(source));
    EXPECT_EQ(contentOf(outside), QByteArray("outside"));
}

TEST_F(FolderWalkTest, DeletesRefuseFoldersTheyMustNotTouch)
{
    // The tests' home folder is a throw-away one; its parent holds it.
    const QString home = QDir::homePath();
    test::WriteFile(home + QStringLiteral("/keep.dat"), "home");
    const QString homeLink = root() + QStringLiteral("/home-link");
    ASSERT_TRUE(QFile::link(home, homeLink));
    const std::vector<std::string> sourceBefore = snapshotOf(source);

    // Relative paths would name the current folder or a folder in it.
    const CurrentFolder current(source);
    const QString refused[] = {QString(), QStringLiteral("."), QStringLiteral("./"), QStringLiteral("sub"),
        QStringLiteral("sub/"), root() + QStringLiteral("/missing"), home, home + QLatin1Char('/'),
        home + QStringLiteral("/."), homeLink, QFileInfo(home).absolutePath()};
    for (const QString& folder : refused) {
        EXPECT_FALSE(DeleteFolderFiles(folder)) << folder.toStdString();
        EXPECT_FALSE(DeleteFolderTree(folder)) << folder.toStdString();
    }
    EXPECT_EQ(snapshotOf(source), sourceBefore);
    EXPECT_TRUE(QFileInfo::exists(source + QStringLiteral("/sub/inner.dat")));
    EXPECT_EQ(contentOf(home + QStringLiteral("/keep.dat")), QByteArray("home"));
}

TEST_F(FolderWalkTest, DeletesRefuseTheRootFolder)
{
    // The deletes run as nobody, who owns next to nothing but the bait: a walk over the whole system
    // that the refusal failed to stop would delete it. An ordinary user owns too much to risk it.
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs the superuser, to run the delete as nobody";
    test::WriteFile(root() + QStringLiteral("/bait/bait.dat"), "bait");
    const QString rootLink = root() + QStringLiteral("/root-link");
    ASSERT_TRUE(QFile::link(QStringLiteral("/"), rootLink));
    handOver(root());
    for (const QString& folder : {QStringLiteral("/"), QStringLiteral("//"), QStringLiteral("/."),
             root() + QStringLiteral("/../.."), rootLink}) {
        EXPECT_EQ(deleteAsUser("delete-files", folder), "false") << folder.toStdString();
        EXPECT_EQ(deleteAsUser("delete-tree", folder), "false") << folder.toStdString();
    }
    EXPECT_EQ(contentOf(root() + QStringLiteral("/bait/bait.dat")), QByteArray("bait"));
}

TEST_F(FolderWalkTest, DeletesLeaveWhatTheyCannotDeleteAndSaySo)
{
    // A folder its owner may not write keeps its file; so does the tree above it.
    handOver(root());
    const QString sub = source + QStringLiteral("/sub");
    ASSERT_TRUE(QFile::setPermissions(sub, QFile::ReadOwner | QFile::ExeOwner));
    EXPECT_EQ(deleteAsUser("delete-files", sub), "false");
    EXPECT_EQ(deleteAsUser("delete-tree", source), "false");
    EXPECT_EQ(contentOf(sub + QStringLiteral("/inner.dat")), QByteArray("inner"));
    EXPECT_EQ(filesIn(source), QStringList());
    QFile::setPermissions(sub, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

TEST_F(FolderWalkTest, WalksLetPendingEventsRun)
{
    bool ran = false;
    QTimer::singleShot(0, [&ran] { ran = true; });
    FolderFilesSize(source);
    EXPECT_TRUE(ran);
}

} // namespace
} // namespace rivola
