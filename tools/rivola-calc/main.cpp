#include "util/fileversion.h"

#include <QCoreApplication>
#include <QStringList>

#include <cstdio>

namespace {

void printLine(std::FILE* stream, const QString& text)
{
    std::fprintf(stream, "%s\n", text.toUtf8().constData());
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments().mid(1);
    if (arguments.contains(QStringLiteral("--version"))) {
        printLine(
            stdout, QStringLiteral("rivola-calc ") + rivola::FileVersionText(QCoreApplication::applicationFilePath()));
        return 0;
    }
    if (arguments.contains(QStringLiteral("--help"))) {
        printLine(stdout, QStringLiteral("Usage: rivola-calc --version | --help"));
        return 0;
    }
    printLine(stderr, QStringLiteral("rivola-calc: no command given (see --help)"));
    return 2;
}
