#include "input/numberedit.h"

#include "tests/support/scriptedasker.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <ostream>

// Readable values in failure messages.
inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace rivola {
namespace {

using Setup = void (*)(NumberEdit&);

// The configurations the program's forms use, set in the order a form assigns them.
void defaults(NumberEdit&) { }
void rateField(NumberEdit& e)
{
    e.setComma(false);
    e.setMaxDegits(2);
    e.setFixDecimal(3);
    e.setFixZeroFormat(true);
}
void negativeRateField(NumberEdit& e)
{
    e.setCanNegative(true);
    rateField(e);
}
void countField(NumberEdit& e)
{
    e.setComma(false);
    e.setMaxDegits(4);
    e.setFixDecimal(3);
}
void negative(NumberEdit& e)
{
    e.setCanNegative(true);
}
void zeroFormat(NumberEdit& e)
{
    e.setComma(false);
    e.setMaxDegits(3);
    e.setZeroFormat(true);
}
void noZero(NumberEdit& e)
{
    e.setZeroDisplay(false);
}
void dollar(NumberEdit& e)
{
    e.setLeadingChar(QLatin1Char('$'));
}
void negativeDollar(NumberEdit& e)
{
    e.setCanNegative(true);
    e.setLeadingChar(QLatin1Char('$'));
}
void noZeroDollar(NumberEdit& e)
{
    e.setLeadingChar(QLatin1Char('$'));
    e.setZeroDisplay(false);
}
void holding55(NumberEdit& e)
{
    e.setValue(55);
}
void holding55NoAutoSelect(NumberEdit& e)
{
    e.setAutoSelect(false);
    e.setValue(55);
}
void holding77(NumberEdit& e)
{
    e.setValue(77);
}
void readOnly5(NumberEdit& e)
{
    e.setCanNegative(true);
    e.setValue(5);
    e.setReadOnly(true);
}

// A form with the control and a second field to move the focus to.
class Form {
public:
    explicit Form(Setup setup)
    {
        auto* layout = new QHBoxLayout(&m_window);
        edit = new NumberEdit(&m_window);
        next = new QLineEdit(&m_window);
        layout->addWidget(edit);
        layout->addWidget(next);
        setup(*edit);
        beeps = std::make_unique<QSignalSpy>(edit, &NumberEdit::beeped);
    }

    // Shows the form and gives the control the focus, as Tab would.
    bool open()
    {
        m_window.show();
        m_window.activateWindow();
        if (!QTest::qWaitForWindowActive(&m_window))
            return false;
        edit->setFocus(Qt::TabFocusReason);
        return edit->hasFocus();
    }

    // Keys into the control: characters are typed; ⌫ Backspace, ⌦ Delete, ← and → the arrows,
    // ⇥ leaves the field for the next one, ⇤ comes back to it.
    void press(QStringView keys)
    {
        for (const QChar c : keys) {
            switch (c.unicode()) {
            case u'⌫':
                QTest::keyClick(edit, Qt::Key_Backspace);
                break;
            case u'⌦':
                QTest::keyClick(edit, Qt::Key_Delete);
                break;
            case u'←':
                QTest::keyClick(edit, Qt::Key_Left);
                break;
            case u'→':
                QTest::keyClick(edit, Qt::Key_Right);
                break;
            case u'⇥':
                next->setFocus(Qt::TabFocusReason);
                break;
            case u'⇤':
                edit->setFocus(Qt::TabFocusReason);
                break;
            default:
                QTest::keyClick(edit, c.toLatin1());
            }
        }
    }

    NumberEdit* edit;
    QLineEdit* next;
    std::unique_ptr<QSignalSpy> beeps;

private:
    QWidget m_window;
};

// ---------------------------------------------------------------------------------------------
// Typing into the control.

struct TypingCase {
    const char* name;
    Setup setup;
    const char16_t* keys;
    const char16_t* text;
    double value;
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

void PrintTo(const TypingCase& c, std::ostream* os)
{
    *os << c.name;
}

class TypingTest : public ::testing::TestWithParam<TypingCase> { };

TEST_P(TypingTest, TextValueAndBeeps)
{
    const TypingCase& c = GetParam();
    Form form(c.setup);
    ASSERT_TRUE(form.open());
    form.press(QStringView(c.keys));
    EXPECT_EQ(form.edit->Text(), QString::fromUtf16(c.text));
    EXPECT_NEAR(static_cast<double>(form.edit->Value()), c.value, 1e-9);
    EXPECT_EQ(form.beeps->count(), c.beeps);
}

INSTANTIATE_TEST_SUITE_P(NumberEdit, TypingTest, ::testing::ValuesIn(kTypingCases),
    [](const ::testing::TestParamInfo<TypingCase>& info) { return std::string(info.param.name); });

TEST(NumberEditTypingTest, CaretStaysAtTheEnd)
{
    Form form(defaults);
    ASSERT_TRUE(form.open());
    form.press(u"12←");
    EXPECT_EQ(form.edit->cursorPosition(), 2);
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
    QGuiApplication::clipboard()->setText(QStringLiteral("99"));
    form.press(u"1234");
    QTest::keyClick(form.edit, Qt::Key_Z, Qt::ControlModifier); // undo
    QTest::keyClick(form.edit, Qt::Key_A, Qt::ControlModifier); // select all
    QTest::keyClick(form.edit, Qt::Key_X, Qt::ControlModifier); // cut
    EXPECT_EQ(form.edit->Text(), QStringLiteral("1,234"));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("99"));
    // Ctrl+Backspace is Backspace here, not "delete the word".
    QTest::keyClick(form.edit, Qt::Key_Backspace, Qt::ControlModifier);
    EXPECT_EQ(form.edit->Text(), QStringLiteral("123"));
    EXPECT_NEAR(static_cast<double>(form.edit->Value()), 123, 1e-9);
}

TEST(NumberEditTypingTest, InputMethodIsOffAndItsTextCountsAsTyped)
{
    Form form(defaults);
    ASSERT_TRUE(form.open());
    EXPECT_FALSE(form.edit->testAttribute(Qt::WA_InputMethodEnabled));
    EXPECT_FALSE(form.edit->inputMethodQuery(Qt::ImEnabled).toBool());
    form.edit->setReadOnly(true);
    form.edit->setReadOnly(false);
    EXPECT_FALSE(form.edit->testAttribute(Qt::WA_InputMethodEnabled));

    QInputMethodEvent commit;
    commit.setCommitString(QStringLiteral("7x8"));
    QApplication::sendEvent(form.edit, &commit);
    EXPECT_EQ(form.edit->Text(), QStringLiteral("78"));
}

// ---------------------------------------------------------------------------------------------
// Values assigned by the program.

struct ValueCase {
    const char* name;
    Setup setup;
    long double assigned;
    const char16_t* text;
    double value;
};

void twoDecimals(NumberEdit& e)
{
    e.setFixDecimal(2);
}
void threeDecimalsPlain(NumberEdit& e)
{
    e.setComma(false);
    e.setFixDecimal(3);
}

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
    NumberEdit edit;
    c.setup(edit);
    QSignalSpy changes(&edit, &QLineEdit::textChanged);
    edit.setValue(c.assigned);
    EXPECT_EQ(edit.Text(), QString::fromUtf16(c.text));
    EXPECT_NEAR(static_cast<double>(edit.Value()), c.value, std::fabs(c.value) * 1e-15 + 1e-12);
    EXPECT_FALSE(std::signbit(edit.Value()) && edit.Value() == 0);
    EXPECT_EQ(changes.count(), edit.Text().isEmpty() ? 0 : 1);
}

INSTANTIATE_TEST_SUITE_P(NumberEdit, ValueTest, ::testing::ValuesIn(kValueCases),
    [](const ::testing::TestParamInfo<ValueCase>& info) { return std::string(info.param.name); });

TEST(NumberEditValueTest, NewControlIsEmptyUntilAValueIsAssigned)
{
    NumberEdit edit;
    EXPECT_EQ(edit.Text(), QString());
    EXPECT_EQ(edit.Value(), 0);
    edit.setValue(0);
    EXPECT_EQ(edit.Text(), QStringLiteral("0"));
}

TEST(NumberEditValueTest, NonFiniteValueIsIgnored)
{
    NumberEdit edit;
    edit.setValue(42);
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
    e.setValue(150);
}

TEST(NumberEditValueTest, RefusedDecimalDigitLeavesNoTrace)
{
    // A value beyond the typing limit refuses every digit; the refused decimal must not stay
    // counted, or the next assigned value would be shown with it.
    Form form(plainRateHolding150);
    ASSERT_TRUE(form.open());
    form.press(u".5");
    EXPECT_EQ(form.beeps->count(), 1);
    EXPECT_EQ(form.edit->Text(), QStringLiteral("150"));
    form.edit->setValue(2.25L);
    EXPECT_EQ(form.edit->Text(), QStringLiteral("2.25"));
}

void hiddenZeroRate(NumberEdit& e)
{
    e.setZeroDisplay(false);
    rateField(e);
}

TEST(NumberEditValueTest, HiddenZeroEndsTheTypingState)
{
    // Delete renders 0 as empty text; the keyboard state must end there, or a value the program
    // assigns next would miss its padding.
    Form form(hiddenZeroRate);
    ASSERT_TRUE(form.open());
    form.press(u"5⌦");
    EXPECT_EQ(form.edit->Text(), QString());
    form.edit->setValue(18.5L);
    EXPECT_EQ(form.edit->Text(), QStringLiteral("18.500"));
}

// ---------------------------------------------------------------------------------------------
// Property setters.

void zeroFormatOn(NumberEdit& e)
{
    e.setComma(false);
    e.setZeroFormat(true);
}
void fixZeroFormatLeftOnAfterDecimalsRemoved(NumberEdit& e)
{
    e.setComma(false);
    e.setFixDecimal(2);
    e.setFixZeroFormat(true);
    e.setFixDecimal(0);
}
void fixZeroFormatOn(NumberEdit& e)
{
    rateField(e);
}
void holding1000(NumberEdit& e)
{
    e.setValue(1000);
}
void holding999(NumberEdit& e)
{
    e.setValue(999);
}
void holdingMinus5000(NumberEdit& e)
{
    e.setValue(-5000);
}
void zeroFormatHolding1000(NumberEdit& e)
{
    zeroFormatOn(e);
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
    Setup assign;
    const char16_t* refusal; // empty: accepted
    bool comma;
    int maxDegits;
    int fixDecimal;
    bool zeroFormat;
    bool fixZeroFormat;
};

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
            e.setFixZeroFormat(true);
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
    test::ScriptedAsker asker;
    NumberEdit edit;
    c.setup(edit);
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
    EXPECT_EQ(edit.Text(), textBefore);
    EXPECT_TRUE(asker.texts().empty());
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
    EXPECT_EQ(edit.Text(), QStringLiteral("5"));
    edit.setValue(5);
    EXPECT_EQ(edit.Text(), QStringLiteral("$5.00"));
}

TEST(NumberEditSetterTest, MaxDegitsLimitsTypedValue)
{
    Form form(defaults);
    form.edit->setMaxDegits(3);
    ASSERT_TRUE(form.open());
    form.press(u"1234");
    EXPECT_EQ(form.edit->Text(), QStringLiteral("123"));
    EXPECT_EQ(form.beeps->count(), 1);
    // Lowered by a larger FixDecimal: 15 digits in all.
    form.edit->setMaxDegits(9);
    form.edit->setFixDecimal(13);
    form.press(u"⌦123");
    EXPECT_EQ(form.edit->Text(), QStringLiteral("12"));
    EXPECT_EQ(form.beeps->count(), 2);
}

// ---------------------------------------------------------------------------------------------
// Focus.

TEST(NumberEditFocusTest, ModifiedWhenTheValueChangedDuringTheVisit)
{
    Form form(holding55);
    ASSERT_TRUE(form.open());
    EXPECT_TRUE(form.edit->hasSelectedText());
    form.press(u"⇥");
    EXPECT_FALSE(form.edit->isModified());

    form.press(u"⇤5⌫55⇥"); // typed back to the same value
    EXPECT_FALSE(form.edit->isModified());

    form.press(u"⇤7⇥");
    EXPECT_TRUE(form.edit->isModified());
    form.press(u"⇤55⇥"); // stays set once set
    EXPECT_TRUE(form.edit->isModified());
}

TEST(NumberEditFocusTest, AnyWayOfEnteringSelectsTheWholeText)
{
    Form form(holding55);
    ASSERT_TRUE(form.open());
    form.press(u"⇥");
    form.edit->setFocus(Qt::OtherFocusReason);
    EXPECT_EQ(form.edit->selectedText(), QStringLiteral("55"));
}

TEST(NumberEditFocusTest, ContextMenuIsNotLeavingAndPastesAValue)
{
    Form form(rateField);
    ASSERT_TRUE(form.open());
    form.press(u"18.5");
    QGuiApplication::clipboard()->setText(QStringLiteral("12.25"));

    QContextMenuEvent open(QContextMenuEvent::Mouse, QPoint(5, 5), form.edit->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(form.edit, &open);
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(form.edit->Text(), QStringLiteral("18.5")); // not padded: the field was not left
    QStringList captions;
    QAction* pasteAction = nullptr;
    for (QAction* action : menu->actions()) {
        if (!action->isSeparator())
            captions << action->text();
        if (action->text() == QStringLiteral("貼り付け(&P)"))
            pasteAction = action;
    }
    EXPECT_EQ(captions,
        QStringList({QStringLiteral("コピー(&C)"), QStringLiteral("貼り付け(&P)"), QStringLiteral("すべて選択(&A)")}));
    ASSERT_NE(pasteAction, nullptr);
    pasteAction->trigger();
    EXPECT_EQ(form.edit->Text(), QStringLiteral("12.25"));
    EXPECT_NEAR(static_cast<double>(form.edit->Value()), 12.25, 1e-9);
    menu->close();
}

// ---------------------------------------------------------------------------------------------
// Pasting and dropping.

struct PasteCase {
    const char* name;
    Setup setup;
    const char16_t* pasted;
    const char16_t* text;
    double value;
    bool refused;
};

const PasteCase kPasteCases[] = {
    {"Grouped", holding77, u"1,234,567", u"1,234,567", 1234567, false},
    {"Plain", holding77, u" 42 ", u"42", 42, false},
    {"FullWidth", holding77, u"１２３", u"123", 123, false},
    {"LargestValue", holding77, u"999999999", u"999,999,999", 999999999, false},
    {"BeyondLimit", holding77, u"1000000000", u"77", 77, true},
    {"BadGrouping", holding77, u"12,34", u"77", 77, true},
    {"Words", holding77, u"abc", u"77", 77, true},
    {"Empty", holding77, u"", u"77", 77, true},
    {"DecimalsWithoutFixDecimal", holding77, u"1.5", u"77", 77, true},
    {"NegativeNotAllowed", holding77, u"-5", u"77", 77, true},
    {"Negative", negative, u"-5", u"-5", -5, false},
    {"FullWidthNegative", negative, u"－５", u"-5", -5, false},
    {"Rate", rateField, u"12.5", u"12.5", 12.5, false},
    {"RateKeepsTheDecimalsGiven", rateField, u"12.50", u"12.50", 12.5, false},
    {"RateWithoutIntegerPart", rateField, u".5", u"0.5", 0.5, false},
    {"RateTooManyDecimals", rateField, u"12.5555", u"", 0, true},
    {"RateTooManyDigits", rateField, u"100", u"", 0, true},
    {"OwnTextWithLeadingCharacter", negativeDollar, u"-$1,200", u"-$1,200", -1200, false},
    {"ReadOnly", readOnly5, u"12", u"5", 5, false},
};

void PrintTo(const PasteCase& c, std::ostream* os)
{
    *os << c.name;
}

class PasteTest : public ::testing::TestWithParam<PasteCase> { };

TEST_P(PasteTest, ANumberBecomesTheValueAnythingElseBeeps)
{
    const PasteCase& c = GetParam();
    Form form(c.setup);
    ASSERT_TRUE(form.open());
    QGuiApplication::clipboard()->setText(QString::fromUtf16(c.pasted));
    QTest::keyClick(form.edit, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(form.edit->Text(), QString::fromUtf16(c.text));
    EXPECT_NEAR(static_cast<double>(form.edit->Value()), c.value, 1e-9);
    EXPECT_EQ(form.beeps->count(), c.refused ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(NumberEdit, PasteTest, ::testing::ValuesIn(kPasteCases),
    [](const ::testing::TestParamInfo<PasteCase>& info) { return std::string(info.param.name); });

TEST(NumberEditPasteTest, PastedRateIsTypedStateAndPaddedOnLeaving)
{
    Form form(rateField);
    ASSERT_TRUE(form.open());
    QGuiApplication::clipboard()->setText(QStringLiteral("18."));
    form.edit->paste();
    form.press(u"5");
    EXPECT_EQ(form.edit->Text(), QStringLiteral("18.5"));
    form.press(u"⇥");
    EXPECT_EQ(form.edit->Text(), QStringLiteral("18.500"));
}

// Drop events reach a widget only during a real drag; the handlers are called as the drag would.
class DropTarget : public NumberEdit {
public:
    using NumberEdit::dragEnterEvent;
    using NumberEdit::dropEvent;
};

TEST(NumberEditPasteTest, DroppedTextIsTakenAsACopyOrRefused)
{
    DropTarget edit;
    edit.setValue(77);
    QSignalSpy beeps(&edit, &NumberEdit::beeped);

    QMimeData number;
    number.setText(QStringLiteral("4,321"));
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction | Qt::MoveAction, &number, Qt::LeftButton, Qt::NoModifier);
    edit.dragEnterEvent(&enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction | Qt::MoveAction, &number, Qt::LeftButton, Qt::NoModifier);
    edit.dropEvent(&drop);
    EXPECT_TRUE(drop.isAccepted());
    EXPECT_EQ(drop.dropAction(), Qt::CopyAction); // the source keeps its text
    EXPECT_EQ(edit.Text(), QStringLiteral("4,321"));

    QMimeData words;
    words.setText(QStringLiteral("x4"));
    QDropEvent refused(QPointF(5, 5), Qt::CopyAction, &words, Qt::LeftButton, Qt::NoModifier);
    edit.dropEvent(&refused);
    EXPECT_EQ(edit.Text(), QStringLiteral("4,321"));
    EXPECT_EQ(beeps.count(), 1);

    QMimeData moveOnly;
    moveOnly.setText(QStringLiteral("5"));
    QDragEnterEvent moveEnter(QPoint(5, 5), Qt::MoveAction, &moveOnly, Qt::LeftButton, Qt::NoModifier);
    edit.dragEnterEvent(&moveEnter);
    EXPECT_FALSE(moveEnter.isAccepted());

    edit.setReadOnly(true);
    QDropEvent onReadOnly(QPointF(5, 5), Qt::CopyAction, &number, Qt::LeftButton, Qt::NoModifier);
    number.setText(QStringLiteral("9"));
    edit.dropEvent(&onReadOnly);
    EXPECT_FALSE(onReadOnly.isAccepted());
    EXPECT_EQ(edit.Text(), QStringLiteral("4,321"));
}

} // namespace
} // namespace rivola
