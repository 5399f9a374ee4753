// Text pasted or dropped into the number edit.
#include "tests/input/numbereditform.h"

#include <QClipboard>
#include <QDropEvent>
#include <QGuiApplication>
#include <QMimeData>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <ostream>

namespace rivola {
namespace {

using namespace test::numberedit;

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
