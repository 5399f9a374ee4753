#include "tests/support/testpaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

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
    return target;
}

} // namespace rivola::test
