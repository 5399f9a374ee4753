// A second process for the folder walk tests, so that a delete can run without the superuser's
// rights. Commands (each prints "true" or "false", the routine's result):
//   delete-tree FOLDER    DeleteFolderTree
//   delete-files FOLDER   DeleteFolderFiles
// With --unprivileged first, a process running as root becomes the user "nobody" (65534) before
// the command, so file permissions apply to it as to a user.
#include "util/folderwalk.h"

#include <QStringList>

#include <cstdio>

#include <grp.h>
#include <unistd.h>

int main(int argc, char** argv)
{
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    if (!args.isEmpty() && args.first() == QLatin1String("--unprivileged")) {
        args.removeFirst();
        if (::geteuid() == 0 && (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0)) {
            std::printf("cannot drop privileges\n");
            return 3;
        }
    }
    if (args.size() != 2)
        return 2;
    bool result = false;
    if (args[0] == QLatin1String("delete-tree"))
        result = rivola::DeleteFolderTree(args[1]);
    else if (args[0] == QLatin1String("delete-files"))
        result = rivola::DeleteFolderFiles(args[1]);
    else
        return 2;
    std::printf("%s\n", result ? "true" : "false");
    return 0;
}
