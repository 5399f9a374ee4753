#include "util/texttools.h"

#include <gtest/gtest.h>

namespace rivola {
namespace {

TEST(IsIntegerTextTest, WholeSignedDecimalIntegers)
{
    for (const char* text : {"", "0", "-5", "+7", "00012", "2147483647", "-2147483648"})
        EXPECT_TRUE(IsIntegerText(QString::fromLatin1(text))) << text;
    for (const char* text : {"2147483648", "-2147483649", "1a", "a", " 1", "1 ", "1.0", "-", "+", "--1", "0x10"})
        EXPECT_FALSE(IsIntegerText(QString::fromLatin1(text))) << text;
    EXPECT_FALSE(IsIntegerText(QStringLiteral("１２")));
}

TEST(ParseYmdDateTest, ResultCodes)
{
    struct Case {
        const char* text;
        int code;
        QDate date;
    } const cases[] = {
        {"20240229", 0, QDate(2024, 2, 29)},
        {"20000229", 0, QDate(2000, 2, 29)},
        {"19891231", 0, QDate(1989, 12, 31)},
        {"+0120101", 0, QDate(12, 1, 1)},
        {"20230229", 3, {}},
        {"19000229", 3, {}},
        {"20241301", 3, {}},
        {"20240100", 3, {}},
        {"00000101", 3, {}},
        {"-0120101", 3, {}},
        {"2024022", 1, {}},
        {"202402290", 1, {}},
        {"", 1, {}},
        {"2024a229", 2, {}},
        {"2024 229", 2, {}},
    };
    for (const Case& c : cases) {
        const QDate untouched(1999, 9, 9);
        QDate date = untouched;
        EXPECT_EQ(ParseYmdDate(QString::fromLatin1(c.text), date), c.code) << c.text;
        EXPECT_EQ(date, c.code == 0 ? c.date : untouched) << c.text;
    }
}

TEST(TextBetweenTest, CutsBetweenMarkers)
{
    const QString reply = QStringLiteral("0#11#1.0.1.2#12#rest");
    struct Case {
        QString text, start, end, expected;
    } const cases[] = {
        {reply, QStringLiteral("#11#"), QStringLiteral("#12#"), QStringLiteral("1.0.1.2")},
        {reply, QString(), QStringLiteral("#11#"), QStringLiteral("0")},
        {reply, QStringLiteral("#12#"), QString(), QStringLiteral("rest")},
        {reply, QString(), QString(), reply},
        {reply, QStringLiteral("#99#"), QStringLiteral("#12#"), QString()},
        {reply, QStringLiteral("#11#"), QStringLiteral("#99#"), QString()},
        {reply, QStringLiteral("#12#"), QStringLiteral("#11#"), QString()}, // end before start
        {reply, QStringLiteral("11"), QStringLiteral("#11#"), QString()}, // start inside end
        {QStringLiteral("a#11##12#b"), QStringLiteral("#11#"), QStringLiteral("#12#"), QString()},
        {QStringLiteral("#12#"), QStringLiteral("#12#"), QString(), QString()},
        {QStringLiteral("計算#11#過払金#12#"), QStringLiteral("#11#"), QStringLiteral("#12#"),
            QStringLiteral("過払金")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TextBetween(c.text, c.start, c.end), c.expected)
            << c.text.toStdString() << " [" << c.start.toStdString() << "] [" << c.end.toStdString() << "]";
}

TEST(StripTextTest, RemovesUntilNoneIsLeft)
{
    struct Case {
        QString text, part, expected;
    } const cases[] = {
        {QStringLiteral("aabb"), QStringLiteral("ab"), QString()}, // each removal joins a new one
        {QStringLiteral("xabyab"), QStringLiteral("ab"), QStringLiteral("xy")},
        {QStringLiteral("xyz"), QStringLiteral("ab"), QStringLiteral("xyz")},
        {QStringLiteral("xyz"), QString(), QStringLiteral("xyz")},
        {QStringLiteral("1,234,567"), QStringLiteral(","), QStringLiteral("1234567")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(StripText(c.text, c.part), c.expected) << c.text.toStdString();
}

TEST(ToFullWidthTest, AsciiBlanksAndHalfWidthKanaBecomeFullWidth)
{
    struct Case {
        const char* text;
        const char* expected;
    } const cases[] = {
        {"Ver 1.0.1.2", "Ｖｅｒ　１．０．１．２"},
        {"azAZ09", "ａｚＡＺ０９"},
        {"!\"#/:@[`{~", "！＂＃／：＠［｀｛～"},
        {"ｶﾞｷﾞ ﾊﾟｰﾄ｡", "ガギ　パート。"},
        // Already full width, kanji and control characters stay as they are.
        {"Ｖｅｒ　１．０ 日本", "Ｖｅｒ　１．０　日本"},
        {"a\tb", "ａ\tｂ"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ToFullWidth(QString::fromUtf8(c.text)), QString::fromUtf8(c.expected)) << c.text;
}

TEST(ToFullWidthTest, TheResultHoldsAtMost255ShiftJisBytes)
{
    // 128 ASCII letters make 256 bytes in full width: the last one does not fit.
    EXPECT_EQ(ToFullWidth(QString(128, QLatin1Char('x'))), QString(127, QChar(0xFF58)));
    EXPECT_EQ(ToFullWidth(QString(127, QLatin1Char('x'))), QString(127, QChar(0xFF58)));
    // A control character stays one byte: 254 + 1 fills the 255, the next one is cut.
    const QString mixed = QString(127, QLatin1Char('1')) + QStringLiteral("\t\t");
    EXPECT_EQ(ToFullWidth(mixed), QString(127, QChar(0xFF11)) + QStringLiteral("\t"));
}

} // namespace
} // namespace rivola
