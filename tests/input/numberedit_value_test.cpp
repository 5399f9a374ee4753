// Values and properties the program assigns to the number edit.
#include "tests/input/numbereditform.h"

#include "tests/support/scriptedasker.h"

#include <QLineEdit>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>

namespace rivola {
namespace {

using namespace test::numberedit;

// ---------------------------------------------------------------------------------------------
// Values assigned by the program.

struct ValueCase {
    const char* name;
    Setup setup;
    // long double lets rows pass 1e20 and 1234.5678L at full precision; double expressions such as
    // 0.1 + 0.2 keep their binary error, which the fifteen-digit rows exercise.
    long double assigned;
    const char16_t* text;
    // Expected value after assignment, differing from assigned where the display rounds, e.g. 2.5
    // becomes 3 with no decimals.
    double value;
};

void twoDecimals(NumberEdit& e)
{
    // Only two decimals are fixed, yet AllDecimalsOfAnAssignedValue expects all four decimals of
    // 1234.5678, so FixDecimal is a minimum for assigned values rather than a cap.
    e.setFixDecimal(2);
}

// Assignment is not held to the typing limit: 1e20 is shown whole under the default nine digits,
// and ZeroFormatWiderThanMaxDegits shows 1234 in a three-digit zero format.
const ValueCase kValueCases[] = {
    {"HalfRoundsAwayFromZero", defaults, 2.5L, u"3", 3},
    {"NegativeHalfRoundsAwayFromZero", defaults, -2.5L, u"-3", -3},
    {"BelowHalfRoundsDown", defaults, 0.4999L, u"0", 0},
    {"Grouped", defaults, 1234567, u"1,234,567", 1234567},
    {"Zero", defaults, 0, u"0", 0},
    {"MinusZeroUnsigned", defaults, -0.0L, u"0", 0},
    {"BeyondTypingLimit", defaults, 1e20L, u"100,000,000,000,000,000,000", 1e20},
    {"GroupedWithDecimals", twoDecimals, 1234.56L, u"1,234.56", 1234.56},
    {"AllDecimalsOfAnAssignedValue", twoDecimals, 1234.5678L, u"1,234.5678", 1234.5678},
    // Doubles, as stored rates come back, are shown at 15 significant digits.
    {"DoubleSumShownAtFifteenDigits", threeDecimalsPlain, 0.1 + 0.2, u"0.3", 0.3},
    {"DoubleRateShownAtFifteenDigits", rateField, 29.2, u"29.200", 29.2},
    {"SmallFractionNotInExponentForm", threeDecimalsPlain, 0.001L, u"0.001", 0.001},
    {"RatePadded", rateField, 18.5L, u"18.500", 18.5},
    {"RateZeroNotPadded", rateField, 0, u"0", 0},
    {"ZeroFormat", zeroFormat, 7, u"007", 7},
    {"ZeroFormatWiderThanMaxDegits", zeroFormat, 1234, u"1234", 1234},
    {"LeadingCharacterAfterMinus", dollar, -12, u"-$12", -12},
    {"DefaultSpaceAddsNothing", defaults, -12, u"-12", -12},
    {"HiddenZero", noZero, 0, u"", 0},
};

void PrintTo(const ValueCase& c, std::ostream* os)
{
    *os << c.name;
}

class ValueTest : public ::testing::TestWithParam<ValueCase> { };

TEST_P(ValueTest, RendersTheAssignedValue)
{
    const ValueCase& c = GetParam();
    // No Form: the edit is never shown or focused, so these rows cover assignment alone, without a
    // typing state.
    NumberEdit edit;
    c.setup(edit);
    // The spy is created after setup so assignments made by setup are not counted.
    QSignalSpy changes(&edit, &QLineEdit::textChanged);
    edit.setValue(c.assigned);
    EXPECT_EQ(edit.Text(), QString::fromUtf16(c.text));
    // Tolerance scales with the value: for 1e20 it is 1e5 plus 1e-12, for 0.3 about 3e-16 plus
    // 1e-12, so large values are not held to precision a double cannot give.
    EXPECT_NEAR(static_cast<double>(edit.Value()), c.value, std::fabs(c.value) * 1e-15 + 1e-12);
    // Fails only on negative zero, so assigning -0.0 must store plain 0.
    EXPECT_FALSE(std::signbit(edit.Value()) && edit.Value() == 0);
    // One textChanged per non-empty rendering; HiddenZero renders empty text over an empty new
    // control, so nothing changes and no signal is expected.
    EXPECT_EQ(changes.count(), edit.Text().isEmpty() ? 0 : 1);
}

INSTANTIATE_TEST_SUITE_P(NumberEdit, ValueTest, ::testing::ValuesIn(kValueCases),
    [](const ::testing::TestParamInfo<ValueCase>& info) { return std::string(info.param.name); });

TEST(NumberEditValueTest, NewControlIsEmptyUntilAValueIsAssigned)
{
    NumberEdit edit;
    // A new edit has empty text even though Value() is 0; only an assignment renders the 0.
    EXPECT_EQ(edit.Text(), QString());
    EXPECT_EQ(edit.Value(), 0);
    edit.setValue(0);
    EXPECT_EQ(edit.Text(), QStringLiteral("0"));
}

TEST(NumberEditValueTest, NonFiniteValueIsIgnored)
{
    NumberEdit edit;
    edit.setValue(42);
    // NaN and infinity leave text and value at the last finite assignment, 42.
    edit.setValue(std::nanl(""));
    edit.setValue(HUGE_VALL);
    EXPECT_EQ(edit.Text(), QStringLiteral("42"));
    EXPECT_EQ(edit.Value(), 42);
}

void plainRateHolding150(NumberEdit& e)
{
    countField(e);
    e.setMaxDegits(2);
    e.setAutoSelect(false);
    // 150 already has three integer digits against MaxDegits 2, so any typed digit is over the
    // limit; AutoSelect is off so the first key does not replace the text.
    e.setValue(150);
}

TEST(NumberEditValueTest, RefusedDecimalDigitLeavesNoTrace)
{
    // A value beyond the typing limit refuses every digit; the refused decimal must not stay
    // counted, or the next assigned value would be shown with it.
    Form form(plainRateHolding150);
    ASSERT_TRUE(form.open());
    // The two keys together give one beep and leave 150 shown.
    form.press(u".5");
    EXPECT_EQ(form.beeps->count(), 1);
    EXPECT_EQ(form.edit->Text(), QStringLiteral("150"));
    // Shown as 2.25, with no extra decimal carried over from the refused key.
    form.edit->setValue(2.25L);
    EXPECT_EQ(form.edit->Text(), QStringLiteral("2.25"));
}

void hiddenZeroRate(NumberEdit& e)
{
    // Set before rateField so rateField's own settings are applied last.
    e.setZeroDisplay(false);
    rateField(e);
}

TEST(NumberEditValueTest, HiddenZeroEndsTheTypingState)
{
    // Delete renders 0 as empty text; the keyboard state must end there, or a value the program
    // assigns next would miss its padding.
    Form form(hiddenZeroRate);
    ASSERT_TRUE(form.open());
    // Typing 5 then Delete yields zero, rendered as empty text because zero display is off.
    form.press(u"5⌦");
    EXPECT_EQ(form.edit->Text(), QString());
    form.edit->setValue(18.5L);
    // The assigned value gets the rate field's three-decimal padding.
    EXPECT_EQ(form.edit->Text(), QStringLiteral("18.500"));
}

// ---------------------------------------------------------------------------------------------
// Property setters.

void zeroFormatOn(NumberEdit& e)
{
    // Comma goes off first because ZeroFormat is refused while Comma is on (row
    // ZeroFormatWithComma).
    e.setComma(false);
    e.setZeroFormat(true);
}
// FixZeroFormat is set while two decimals allow it; lowering FixDecimal to 0 afterwards leaves it
// on, a state the setters would refuse to enter directly.
void fixZeroFormatLeftOnAfterDecimalsRemoved(NumberEdit& e)
{
    e.setComma(false);
    e.setFixDecimal(2);
    e.setFixZeroFormat(true);
    e.setFixDecimal(0);
}
void fixZeroFormatOn(NumberEdit& e)
{
    // The CommaWithFixZeroFormat row expects rateField to leave Comma off, MaxDegits 2, FixDecimal
    // 3 and FixZeroFormat on.
    rateField(e);
}
void holding1000(NumberEdit& e)
{
    // Above 999, so a Comma change is refused while this value is held.
    e.setValue(1000);
}
void holding999(NumberEdit& e)
{
    // At 999 the Comma change is accepted, which places the limit between 999 and 1000.
    e.setValue(999);
}
void holdingMinus5000(NumberEdit& e)
{
    // -5000 is accepted for a Comma change although 1000 is refused.
    e.setValue(-5000);
}
void zeroFormatHolding1000(NumberEdit& e)
{
    zeroFormatOn(e);
    // Holds 1000 with ZeroFormat on, so CommaChecksZeroFormatBeforeValue sees which refusal text
    // wins when both rules apply.
    e.setValue(1000);
}
void fixDecimal3(NumberEdit& e)
{
    e.setFixDecimal(3);
}
void fixDecimal2(NumberEdit& e)
{
    e.setFixDecimal(2);
}
void plainFixDecimal3(NumberEdit& e)
{
    threeDecimalsPlain(e);
}

struct SetterCase {
    const char* name;
    Setup setup;
    // Runs after the spies exist, so only its effects are checked.
    Setup assign;
    const char16_t* refusal; // empty: accepted
    // Fields from comma onward are the whole property state expected after assign; on refusal they
    // equal what setup left.
    bool comma;
    int maxDegits;
    int fixDecimal;
    bool zeroFormat;
    bool fixZeroFormat;
};

// Accepted setters can adjust a partner property so the total stays 15: MaxDegits 14 with
// FixDecimal 3 lowers FixDecimal to 1, and FixDecimal 10 lowers MaxDegits from 9 to 5.
const SetterCase kSetterCases[] = {
    {"MaxDegitsZero", defaults, [](NumberEdit& e) { e.setMaxDegits(0); }, u"MaxDegitsは、1～15の範囲で指定して下さい。",
        true, 9, 0, false, false},
    {"MaxDegitsSixteen", defaults, [](NumberEdit& e) { e.setMaxDegits(16); },
        u"MaxDegitsは、1～15の範囲で指定して下さい。", true, 9, 0, false, false},
    {"MaxDegitsFifteen", defaults, [](NumberEdit& e) { e.setMaxDegits(15); }, u"", true, 15, 0, false, false},
    {"MaxDegitsLowersFixDecimal", fixDecimal3, [](NumberEdit& e) { e.setMaxDegits(14); }, u"", true, 14, 1, false,
        false},
    {"FixDecimalNegative", defaults, [](NumberEdit& e) { e.setFixDecimal(-1); },
        u"FixDecimalは、0～14の範囲で指定して下さい。", true, 9, 0, false, false},
    {"FixDecimalFifteen", defaults, [](NumberEdit& e) { e.setFixDecimal(15); },
        u"FixDecimalは、0～14の範囲で指定して下さい。", true, 9, 0, false, false},
    {"FixDecimalLowersMaxDegits", defaults, [](NumberEdit& e) { e.setFixDecimal(10); }, u"", true, 5, 10, false, false},
    {"FixDecimalWithZeroFormat", zeroFormatOn, [](NumberEdit& e) { e.setFixDecimal(2); },
        u"FixDecimalは、ZeroFormatがTrueの場合、0を指定して下さい。", false, 9, 0, true, false},
    {"ZeroFormatChecksFixDecimalBeforeComma", fixDecimal2, [](NumberEdit& e) { e.setZeroFormat(true); },
        u"ZeroFormatは、FixDecimalが0以外の場合、Falseを指定して下さい。", true, 9, 2, false, false},
    {"ZeroFormatWithComma", defaults, [](NumberEdit& e) { e.setZeroFormat(true); },
        u"ZeroFormatは、CommaがTrueの場合、Falseを指定して下さい。", true, 9, 0, false, false},
    {"ZeroFormatWithFixZeroFormat", fixZeroFormatLeftOnAfterDecimalsRemoved,
        [](NumberEdit& e) { e.setZeroFormat(true); },
        u"ZeroFormatは、FixZeroFormatがTrueの場合、Falseを指定して下さい。", false, 9, 0, false, true},
    {"ZeroFormatAccepted", [](NumberEdit& e) { e.setComma(false); }, [](NumberEdit& e) { e.setZeroFormat(true); }, u"",
        false, 9, 0, true, false},
    {"ZeroFormatFalseAlwaysAccepted", zeroFormatOn, [](NumberEdit& e) { e.setZeroFormat(false); }, u"", false, 9, 0,
        false, false},
    {"FixZeroFormatChecksFixDecimalBeforeComma", defaults, [](NumberEdit& e) { e.setFixZeroFormat(true); },
        u"FixZeroFormatは、FixDecimalが0の場合、Falseを指定して下さい。", true, 9, 0, false, false},
    {"FixZeroFormatWithComma", fixDecimal3, [](NumberEdit& e) { e.setFixZeroFormat(true); },
        u"FixZeroFormatは、CommaがTrueの場合、Falseを指定して下さい。", true, 9, 3, false, false},
    {"FixZeroFormatAccepted", plainFixDecimal3, [](NumberEdit& e) { e.setFixZeroFormat(true); }, u"", false, 9, 3,
        false, true},
    {"CommaWithZeroFormat", zeroFormatOn, [](NumberEdit& e) { e.setComma(true); },
        u"Commaは、ZeroFormatがTrueの場合、Falseを指定して下さい。", false, 9, 0, true, false},
    {"CommaWithFixZeroFormat", fixZeroFormatOn, [](NumberEdit& e) { e.setComma(true); },
        u"Commaは、FixZeroFormatがTrueの場合、Falseを指定して下さい。", false, 2, 3, false, true},
    {"CommaWhileValueAbove999", holding1000, [](NumberEdit& e) { e.setComma(false); },
        u"Commaの変更は，Valueを「０」にしてから行って下さい。", true, 9, 0, false, false},
    {"CommaChecksZeroFormatBeforeValue", zeroFormatHolding1000, [](NumberEdit& e) { e.setComma(true); },
        u"Commaは、ZeroFormatがTrueの場合、Falseを指定して下さい。", false, 9, 0, true, false},
    {"CommaAt999", holding999, [](NumberEdit& e) { e.setComma(false); }, u"", false, 9, 0, false, false},
    {"CommaWithLargeNegativeValue", holdingMinus5000, [](NumberEdit& e) { e.setComma(false); }, u"", false, 9, 0, false,
        false},
    // Form order matters: FixZeroFormat before Comma False is refused, after it accepted.
    {"FixZeroFormatBeforeCommaOff", fixDecimal3,
        [](NumberEdit& e) {
            // Refused here because Comma is still on.
            e.setFixZeroFormat(true);
            // Accepted, and the row expects no refusal afterwards, so an accepted setter clears
            // lastRefusal; FixZeroFormat stays false.
            e.setComma(false);
        },
        u"", false, 9, 3, false, false},
};

void PrintTo(const SetterCase& c, std::ostream* os)
{
    *os << c.name;
}

class SetterTest : public ::testing::TestWithParam<SetterCase> { };

TEST_P(SetterTest, RefusalsChangeNothingAndAreSilent)
{
    const SetterCase& c = GetParam();
    // Collects any text the edit would put to the user; it must stay empty, so refusals are
    // reported only through lastRefusal.
    test::ScriptedAsker asker;
    NumberEdit edit;
    c.setup(edit);
    // Setup must cause no refusal, so the later lastRefusal check reflects assign alone.
    ASSERT_EQ(edit.lastRefusal(), QString());
    const QString textBefore = edit.Text();
    QSignalSpy beeps(&edit, &NumberEdit::beeped);
    c.assign(edit);
    EXPECT_EQ(edit.lastRefusal(), QString::fromUtf16(c.refusal));
    EXPECT_EQ(edit.Comma(), c.comma);
    EXPECT_EQ(edit.MaxDegits(), c.maxDegits);
    EXPECT_EQ(edit.FixDecimal(), c.fixDecimal);
    EXPECT_EQ(edit.ZeroFormat(), c.zeroFormat);
    EXPECT_EQ(edit.FixZeroFormat(), c.fixZeroFormat);
    // Text is unchanged even for accepted setters, since setters do not re-render.
    EXPECT_EQ(edit.Text(), textBefore);
    EXPECT_TRUE(asker.texts().empty());
    // Refusals are silent: no beep.
    EXPECT_EQ(beeps.count(), 0);
}

INSTANTIATE_TEST_SUITE_P(NumberEdit, SetterTest, ::testing::ValuesIn(kSetterCases),
    [](const ::testing::TestParamInfo<SetterCase>& info) { return std::string(info.param.name); });

TEST(NumberEditSetterTest, SettersDoNotRenderButTheNextValueUsesThem)
{
    NumberEdit edit;
    edit.setValue(5);
    edit.setComma(false);
    edit.setFixDecimal(2);
    edit.setFixZeroFormat(true);
    edit.setLeadingChar(QLatin1Char('$'));
    // None of the four setters re-renders, so 5 stays as first shown.
    EXPECT_EQ(edit.Text(), QStringLiteral("5"));
    edit.setValue(5);
    // Assigning the same value again renders with every new setting: leading $, no grouping, two
    // padded decimals.
    EXPECT_EQ(edit.Text(), QStringLiteral("$5.00"));
}

TEST(NumberEditSetterTest, MaxDegitsLimitsTypedValue)
{
    Form form(defaults);
    // Set before opening so the limit is in force for the first key.
    form.edit->setMaxDegits(3);
    ASSERT_TRUE(form.open());
    // The fourth digit exceeds three integer digits and beeps once.
    form.press(u"1234");
    EXPECT_EQ(form.edit->Text(), QStringLiteral("123"));
    EXPECT_EQ(form.beeps->count(), 1);
    // Lowered by a larger FixDecimal: 15 digits in all.
    form.edit->setMaxDegits(9);
    // 13 decimals with 9 integer digits exceed 15, so MaxDegits drops to 2.
    form.edit->setFixDecimal(13);
    // Delete clears, 1 and 2 fill both integer digits and 3 is refused, giving the second beep.
    form.press(u"⌦123");
    EXPECT_EQ(form.edit->Text(), QStringLiteral("12"));
    EXPECT_EQ(form.beeps->count(), 2);
}

} // namespace
} // namespace rivola
