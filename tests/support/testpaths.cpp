#include "tests/support/testpaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>

namespace rivola::test {

QString ProgramDir()
{
    const QString fromEnvironment = qEnvironmentVariable("RIVOLA_PROGRAM_DIR");
    return fromEnvironment.isEmpty() ? QStringLiteral(RIVOLA_BUILD_PROGRAM_DIR) : fromEnvironment;
}

QString ProgramPath(const QString& name)
{
    return QDir(ProgramDir()).filePath(name);
}

void WriteFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    ASSERT_EQ(file.write(bytes), bytes.size());
}

} // namespace rivola::test

namespace rivola::test {

QString CopyProgram(const QString& program, const QString& folder, const QString& fileName)
{
    QDir().mkpath(folder);
    const QString target = QDir(folder).filePath(fileName);
    EXPECT_TRUE(QFile::copy(ProgramPath(program), target)) << target.toStdString();
    // The libraries a program links at start come along, as they lie beside it when installed.
    for (const QString& library : {QStringLiteral("libdovrin.so")}) {
        const QString copy = QDir(folder).filePath(library);
        if (!QFile::exists(copy))
            EXPECT_TRUE(QFile::copy(ProgramPath(library), copy)) << copy.toStdString();
    }
    return target;
}

} // namespace rivola::test

namespace rivola::test {

ProgramOutput RunProgram(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(ProgramPath(program), arguments);
    ProgramOutput run;
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit) {
        ADD_FAILURE() << program.toStdString() << " did not finish";
        return run;
    }
    run.exitCode = process.exitCode();
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

QStringList AskLogLines(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

} // namespace rivola::test
