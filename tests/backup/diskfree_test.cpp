#include "backup/diskfree.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

namespace rivola {
namespace {

// In a chroot the mount table lists only what is mounted inside it, so no entry describes the
// volume of a folder there. A child process makes that case: in a mount namespace of its own it
// changes its root to a plain folder and mounts /proc inside; the folder's free space must still
// be found.
TEST(DiskFreeBytes, IsFoundInAChrootWhoseMountTableDoesNotDescribeTheFolder)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("proc")));
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("data")));
    const QByteArray root = QFile::encodeName(dir.path());

    int answer[2];
    ASSERT_EQ(pipe(answer), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // '2': the chroot could not be made here; otherwise '0' found, '1' not found.
        char result = '2';
        if (unshare(CLONE_NEWNS) == 0 && mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0
            && chroot(root.constData()) == 0 && chdir("/") == 0 && mount("proc", "/proc", "proc", 0, nullptr) == 0)
            result = DiskFreeBytes(QStringLiteral("/data")) > 0 ? '0' : '1';
        [[maybe_unused]] const auto written = write(answer[1], &result, 1);
        _exit(0);
    }
    close(answer[1]);
    char result = '2';
    [[maybe_unused]] const auto got = read(answer[0], &result, 1);
    close(answer[0]);
    int status = 0;
    waitpid(child, &status, 0);
    if (result == '2')
        GTEST_SKIP() << "this process may not make a mount namespace and a chroot (needs root)";
    EXPECT_EQ(result, '0') << "no free space found for a folder in a chroot";
}

} // namespace
} // namespace rivola
