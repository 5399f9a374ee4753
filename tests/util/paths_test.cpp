/*
 * Checks two path helpers: FixSlashes, which adds the platform separator in front, behind or on
 * both sides by mode, and ParentFolder, which goes one folder up and ends the result with a
 * separator.
 */
#include "util/paths.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace rivola {
namespace {

// Mode 0 prefixes, 1 appends and 2 does both; a separator already in place is not doubled, empty
// input stays empty in every mode, and a lone separator in mode 2 stays a single separator.
TEST(FixSlashesTest, AddsSeparatorsByMode)
{
    const QString s = PathSeparator();
    struct Case {
        QString path;
        int mode;
        QString expected;
    } const cases[] = {
        {QString(), 0, QString()},
        {QString(), 1, QString()},
        {QString(), 2, QString()},
        {QStringLiteral("a"), 0, s + QStringLiteral("a")},
        {s + QStringLiteral("a"), 0, s + QStringLiteral("a")},
        {QStringLiteral("a"), 1, QStringLiteral("a") + s},
        {QStringLiteral("a") + s, 1, QStringLiteral("a") + s},
        {QStringLiteral("a"), 2, s + QStringLiteral("a") + s},
        {s, 2, s},
        // Its second byte in code page 932 is the backslash byte; it is still one character.
        {QStringLiteral("ソ"), 1, QStringLiteral("ソ") + s},
        {QStringLiteral("表"), 1, QStringLiteral("表") + s},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FixSlashes(c.path, c.mode), c.expected) << c.path.toStdString() << " mode " << c.mode;
}

TEST(ParentFolderTest, GoesOneLevelUpWithATrailingSeparator)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(QDir().mkpath(dir.filePath(QStringLiteral("Kestrum/Rivola"))));
    // The expected parent is written with native separators and ends with one, whether or not the
    // argument had a trailing separator.
    const QString kestrum = QDir::toNativeSeparators(dir.filePath(QStringLiteral("Kestrum"))) + PathSeparator();
    const QString rivola = QDir::toNativeSeparators(dir.filePath(QStringLiteral("Kestrum/Rivola")));

    EXPECT_EQ(ParentFolder(rivola), kestrum);
    EXPECT_EQ(ParentFolder(rivola + PathSeparator()), kestrum);
    const QString root = QDir::toNativeSeparators(QDir::rootPath());
    // The root folder has no parent, so it comes back as itself.
    EXPECT_EQ(ParentFolder(root), root);
}

} // namespace
} // namespace rivola
