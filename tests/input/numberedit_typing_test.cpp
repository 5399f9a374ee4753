// Keys typed into the number edit: the text, the value and the beeps they give.
#include "tests/input/numbereditform.h"

#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QTest>

#include <gtest/gtest.h>

#include <ostream>

namespace rivola {
namespace {

using namespace test::numberedit;

// ---------------------------------------------------------------------------------------------
// Typing into the control.

struct TypingCase {
    // Used by the name generator below as the gtest parameter name, so each entry must be unique
    // and made only of letters, digits and underscores.
    const char* name;
    Setup setup;
    // Passed whole to Form::press, one character per key; the case names show ⌫ as Backspace, ⌦ as
    // Delete and ⇥/⇤ as leaving and re-entering the field.
    const char16_t* keys;
    const char16_t* text;
    // Compared within 1e-9, so decimals such as 18.555 that a double cannot hold exactly still
    // match.
    double value;
    // Beeps counted over the whole key sequence, not per key; RateSecondPointRefused types two
    // points and expects one beep, for the second.
    int beeps;
};

// Rate field: two integer digits, three fixed decimals, no grouping, padded outside typing.
const TypingCase kTypingCases[] = {
    {"RateFirstDigit", rateField, u"1", u"1", 1, 0},
    {"RateSecondDigit", rateField, u"18", u"18", 18, 0},
    {"RatePointShowsWithTheFirstDecimal", rateField, u"18.", u"18", 18, 0},
    {"RateFirstDecimal", rateField, u"18.5", u"18.5", 18.5, 0},
    {"RatePaddedOnLeaving", rateField, u"18.5⇥", u"18.500", 18.5, 0},
    {"RateThreeDecimals", rateField, u"18.555", u"18.555", 18.555, 0},
    {"RateFourthDecimalRefused", rateField, u"18.5555", u"18.555", 18.555, 1},
    {"RateThirdIntegerDigitRefused", rateField, u"100", u"10", 10, 1},
    {"RateZeroNotPadded", rateField, u"0⇥", u"0", 0, 0},
    {"RateSecondPointRefused", rateField, u"1.2.", u"1.2", 1.2, 1},
    {"RateBackspaceWithdrawsDecimalAndPoint", rateField, u"18.5⌫", u"18", 18, 0},
    {"RateDigitAfterWithdrawnPointIsInteger", rateField, u"18.5⌫5", u"18", 18, 1},
    {"RateBackspaceThenLeave", rateField, u"18.5⌫⇥", u"18.000", 18, 0},
    {"RateBackspaceKeepsEarlierDecimals", rateField, u"18.55⌫7", u"18.57", 18.57, 0},
    {"RateDeleteResetsThePoint", rateField, u"18.5⌦3", u"3", 3, 0},
    {"RateReEnteringStartsAfresh", rateField, u"12.5⇥⇤7", u"7", 7, 0},
    {"RateBackspaceOnPaddedText", rateField, u"12.5⇥⇤⌫", u"12.50", 12.5, 0},
    {"CountBackspaceWithdrawsPoint", countField, u"18.5⌫7", u"187", 187, 0},
    {"CountBackspaceOnPendingPoint", countField, u"18.⌫5", u"185", 185, 0},
    {"NegativeRate", negativeRateField, u"1-.5", u"-1.5", -1.5, 0},
    {"NegativeRatePadded", negativeRateField, u"1-.5⇥", u"-1.500", -1.5, 0},
    // Defaults: grouped, no decimals, nine integer digits.
    {"Grouping", defaults, u"1234567", u"1,234,567", 1234567, 0},
    {"LargestTypedValue", defaults, u"999999999", u"999,999,999", 999999999, 0},
    {"TenthDigitRefused", defaults, u"9999999999", u"999,999,999", 999999999, 1},
    {"PointRefusedWithoutDecimals", defaults, u"1.", u"1", 1, 1},
    {"BackspaceDropsLastDigit", defaults, u"1234⌫", u"123", 123, 0},
    {"BackspaceToZero", defaults, u"12⌫⌫⌫", u"0", 0, 0},
    {"DeleteClears", defaults, u"1234⌦", u"0", 0, 0},
    {"DeleteThenType", defaults, u"1234⌦5", u"5", 5, 0},
    {"OtherCharactersDroppedSilently", defaults, u"1a2 x", u"12", 12, 0},
    {"LeftArrowSwallowed", defaults, u"12←3", u"123", 123, 0},
    {"RightArrowSwallowed", defaults, u"12→⌫", u"1", 1, 0},
    {"MinusRefusedUnlessAllowed", defaults, u"5-", u"5", 5, 1},
    // Sign.
    {"MinusTogglesToNegative", negative, u"5-", u"-5", -5, 0},
    {"DigitsExtendNegative", negative, u"5-3", u"-53", -53, 0},
    {"MinusTogglesBack", negative, u"5-3-", u"53", 53, 0},
    {"MinusOnZeroStaysUnsigned", negative, u"-", u"0", 0, 0},
    {"DigitAfterMinusOnZeroIsPositive", negative, u"-7", u"7", 7, 0},
    {"BackspaceOnNegative", negative, u"5-3⌫", u"-5", -5, 0},
    {"BackspaceLastNegativeDigit", negative, u"5-⌫", u"0", 0, 0},
    // Zero padding, hidden zero, leading character.
    {"ZeroFormatPads", zeroFormat, u"7", u"007", 7, 0},
    {"ZeroFormatFourthDigitRefused", zeroFormat, u"1234", u"123", 123, 1},
    {"ZeroFormatBackspace", zeroFormat, u"12⌫", u"001", 1, 0},
    {"NoZeroStartsEmpty", noZero, u"", u"", 0, 0},
    {"NoZeroTypedDigit", noZero, u"4", u"4", 4, 0},
    {"NoZeroDeleteEmpties", noZero, u"4⌦", u"", 0, 0},
    {"NoZeroBackspaceEmpties", noZero, u"4⌫", u"", 0, 0},
    {"NoZeroKeepsTheLeadingCharacter", noZeroDollar, u"4⌦", u"$", 0, 0},
    {"LeadingCharacter", dollar, u"12", u"$12", 12, 0},
    {"MinusBeforeLeadingCharacter", negativeDollar, u"12-", u"-$12", -12, 0},
    // Entering the field selects the text, so the first digit starts a fresh number.
    {"DigitOverSelectionStartsAfresh", holding55, u"7", u"7", 7, 0},
    {"WithoutAutoSelectDigitsAppend", holding55NoAutoSelect, u"7", u"557", 557, 0},
    {"ReadOnlyIgnoresEveryKey", readOnly5, u"12⌫⌦-.", u"5", 5, 0},
};

// gtest finds this overload by argument-dependent lookup when it prints a failing parameter, so a
// failure names the case instead of dumping the struct's bytes.
void PrintTo(const TypingCase& c, std::ostream* os)
{
    *os << c.name;
}

class TypingTest : public ::testing::TestWithParam<TypingCase> { };

TEST_P(TypingTest, TextValueAndBeeps)
{
    const TypingCase& c = GetParam();
    Form form(c.setup);
    // ASSERT rather than EXPECT: if the form does not open, the keys reach nothing and every later
    // check would only report noise.
    ASSERT_TRUE(form.open());
    form.press(QStringView(c.keys));
    EXPECT_EQ(form.edit->Text(), QString::fromUtf16(c.text));
    // Value() is cast so it compares against the table's double; the tolerance absorbs the cast.
    EXPECT_NEAR(static_cast<double>(form.edit->Value()), c.value, 1e-9);
    // The form's spy has counted every beep since the form opened, so this is the total for the
    // key string.
    EXPECT_EQ(form.beeps->count(), c.beeps);
}

// The lambda turns each row's name into the test name, so a failure reads as
// NumberEdit/TypingTest.TextValueAndBeeps/RateFirstDigit.
INSTANTIATE_TEST_SUITE_P(NumberEdit, TypingTest, ::testing::ValuesIn(kTypingCases),
    [](const ::testing::TestParamInfo<TypingCase>& info) { return std::string(info.param.name); });

TEST(NumberEditTypingTest, CaretStaysAtTheEnd)
{
    Form form(defaults);
    ASSERT_TRUE(form.open());
    // After "12" the caret is at 2; Left must not move it.
    form.press(u"12←");
    EXPECT_EQ(form.edit->cursorPosition(), 2);
    // Home must not move the caret either: the next digit appends, giving 123 with the caret at 3,
    // not 312.
    QTest::keyClick(form.edit, Qt::Key_Home);
    form.press(u"3");
    EXPECT_EQ(form.edit->Text(), QStringLiteral("123"));
    EXPECT_EQ(form.edit->cursorPosition(), 3);
    EXPECT_TRUE(form.edit->alignment() & Qt::AlignRight);
}

TEST(NumberEditTypingTest, KeyPressReceiverMayReplaceOrDropACharacter)
{
    Form form(defaults);
    ASSERT_TRUE(form.open());
    // The receiver gets the character by reference; a replaced character is processed as typed and
    // a null QChar is dropped without a beep. Trace for "a92a": a→1, 9 dropped, 2, a→1, giving
    // 121.
    QObject::connect(form.edit, &NumberEdit::keyPress, [](QChar& key) {
        if (key == QLatin1Char('a'))
            key = QLatin1Char('1');
        else if (key == QLatin1Char('9'))
            key = QChar();
    });
    form.press(u"a92a");
    EXPECT_EQ(form.edit->Text(), QStringLiteral("121"));
    EXPECT_EQ(form.beeps->count(), 0);
}

TEST(NumberEditTypingTest, EditingShortcutsNeverChangeTheTextBehindTheValue)
{
    Form form(defaults);
    ASSERT_TRUE(form.open());
    // The clipboard is primed with 99 so a cut that took effect would be visible as a change.
    QGuiApplication::clipboard()->setText(QStringLiteral("99"));
    form.press(u"1234");
    QTest::keyClick(form.edit, Qt::Key_Z, Qt::ControlModifier); // undo
    QTest::keyClick(form.edit, Qt::Key_A, Qt::ControlModifier); // select all
    QTest::keyClick(form.edit, Qt::Key_X, Qt::ControlModifier); // cut
    // Undo, select-all and cut leave 1,234 as typed and the clipboard untouched.
    EXPECT_EQ(form.edit->Text(), QStringLiteral("1,234"));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("99"));
    // Ctrl+Backspace is Backspace here, not "delete the word".
    QTest::keyClick(form.edit, Qt::Key_Backspace, Qt::ControlModifier);
    // Dropping the last digit of 1,234 leaves 123, which is below grouping.
    EXPECT_EQ(form.edit->Text(), QStringLiteral("123"));
    EXPECT_NEAR(static_cast<double>(form.edit->Value()), 123, 1e-9);
}

TEST(NumberEditTypingTest, InputMethodIsOffAndItsTextCountsAsTyped)
{
    Form form(defaults);
    ASSERT_TRUE(form.open());
    EXPECT_FALSE(form.edit->testAttribute(Qt::WA_InputMethodEnabled));
    EXPECT_FALSE(form.edit->inputMethodQuery(Qt::ImEnabled).toBool());
    // A read-only round trip is where QLineEdit recomputes its input-method attribute, so the
    // check is repeated after it.
    form.edit->setReadOnly(true);
    form.edit->setReadOnly(false);
    EXPECT_FALSE(form.edit->testAttribute(Qt::WA_InputMethodEnabled));

    // A committed input-method string goes through the same filter as typed keys: 7 and 8 are
    // accepted, x is dropped, leaving 78.
    QInputMethodEvent commit;
    commit.setCommitString(QStringLiteral("7x8"));
    QApplication::sendEvent(form.edit, &commit);
    EXPECT_EQ(form.edit->Text(), QStringLiteral("78"));
}

} // namespace
} // namespace rivola
