#include "platform/os/sjis.h"

#include <gtest/gtest.h>

namespace rivola {
namespace {

TEST(SjisTest, CountsBytesOfCodePage932)
{
    struct Case {
        QString text;
        int bytes;
    } const cases[] = {
        {QString(), 0}, {QStringLiteral("abc"), 3}, {QStringLiteral("あ"), 2},
        {QStringLiteral("ｱｲｳ"), 3}, // half-width katakana take one byte each
        {QStringLiteral("①～髙"), 6}, // NEC and IBM extensions of the code page
        {QStringLiteral("株式会社A"), 9},
        {QString::fromUtf8("\xF0\x9F\x98\x80"), 1}, // outside the code page: written as "?"
    };
    for (const Case& c : cases)
        EXPECT_EQ(SjisByteCount(c.text), c.bytes) << c.text.toStdString();
}

TEST(SjisTest, CutsAtACharacterBoundary)
{
    struct Case {
        QString text;
        int maxBytes;
        QString expected;
    } const cases[] = {
        {QStringLiteral("あいう"), 5, QStringLiteral("あい")},
        {QStringLiteral("あいう"), 6, QStringLiteral("あいう")},
        {QStringLiteral("aあ"), 2, QStringLiteral("a")},
        {QStringLiteral("abc"), 0, QString()},
        {QStringLiteral("ｱあ"), 2, QStringLiteral("ｱ")},
        {QStringLiteral("x") + QString::fromUtf8("\xF0\x9F\x98\x80") + QStringLiteral("y"), 2,
            QStringLiteral("x") + QString::fromUtf8("\xF0\x9F\x98\x80")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CutToSjisBytes(c.text, c.maxBytes), c.expected) << c.text.toStdString() << " / " << c.maxBytes;
}

TEST(SjisTest, EncodesAndDecodes)
{
    // "ソ" ends in the byte of the backslash: the reason separators are tested by whole characters.
    EXPECT_EQ(ToSjis(QStringLiteral("ソ")), QByteArray("\x83\x5C"));
    EXPECT_EQ(ToSjis(QStringLiteral("A～")), QByteArray("A\x81\x60"));
    const QString text = QStringLiteral("過払金 ｶﾊﾞﾗｲ 1,234円");
    EXPECT_EQ(FromSjis(ToSjis(text)), text);
    EXPECT_EQ(FromSjis(QByteArray("a\xFF"
                                  "b")),
        QStringLiteral("a?b"));
}

} // namespace
} // namespace rivola
