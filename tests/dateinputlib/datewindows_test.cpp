// The library's windows on their own: what keys and mouse clicks pick, what is refused and why.
#include "platform/dateinputlib/datewindows.h"
#include "platform/os/settings.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCalendarWidget>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRawFont>
#include <QSpinBox>
#include <QTableView>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace dovrin {
namespace {

// Finds the descendant of type T with the given object name. A missing child is recorded as a
// non-fatal failure that carries the name, and the test goes on with the null pointer the helper
// returns.
template <typename T = QWidget> T* Child(QWidget* window, const char* name)
{
    T* child = window->findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(child, nullptr) << name;
    return child;
}

// Left-clicks the named child at its centre, which is QTest's default click position.
void Click(QWidget* window, const char* name)
{
    QTest::mouseClick(Child(window, name), Qt::LeftButton);
}

// Clicks the cell of the calendar's month grid that shows the day (of the month on display).
void ClickDay(QCalendarWidget* calendar, int day)
{
    // Qt's calendar widget gives its month grid this internal object name. The ASSERT leaves only
    // this helper, not the calling test.
    auto* view = calendar->findChild<QTableView*>(QStringLiteral("qt_calendar_calendarview"));
    ASSERT_NE(view, nullptr);
    const QAbstractItemModel* model = view->model();
    // The first row holds the weekday names. The shown month's days run from the first "1" of the
    // grid to the day before the second (the next month's first).
    int firsts = 0;
    // Row 0 holds the weekday names, so the search starts at row 1. Columns are read left to right
    // so that the cells come in date order.
    for (int row = 1; row < model->rowCount(); ++row) {
        for (int column = 0; column < model->columnCount(); ++column) {
            const QModelIndex index = model->index(row, column);
            const int shown = model->data(index).toInt();
            // Cells before the first "1" belong to the previous month and are skipped while firsts
            // is 0. For March 2006, a leading 27 for February 27 is passed over. Once the next
            // month's "1" is seen, firsts becomes 2 and nothing more can match.
            if (shown == 1)
                ++firsts;
            if (firsts == 1 && shown == day) {
                // The cell's visual rectangle is in viewport coordinates, so the click goes to the
                // viewport at its centre.
                QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(index).center());
                return;
            }
        }
    }
    // Reached when the shown month lacks the day, for example 31 in April.
    FAIL() << "day " << day << " not shown";
}

// Starting from 2006-03-10, the arrows move by one day or one week, PageDown moves one month, and
// Ctrl+PageUp moves one year back. The comments give the date after each key.
TEST(CalendarWindowTest, TheKeyboardMovesByDayMonthAndYearAndEnterTakesTheDay)
{
    CalendarWindow window(QDate(2006, 3, 10));
    window.show();
    // Keys go to whichever widget has focus after show(), so the window must place focus where
    // calendar navigation is handled.
    QWidget* keys = window.focusWidget();
    ASSERT_NE(keys, nullptr);
    QTest::keyClick(keys, Qt::Key_Right); // 2006-03-11
    QTest::keyClick(keys, Qt::Key_Down); // 2006-03-18
    QTest::keyClick(keys, Qt::Key_PageDown); // 2006-04-18
    QTest::keyClick(keys, Qt::Key_PageUp, Qt::ControlModifier); // 2005-04-18
    // None of the navigation keys may close the window; only Return accepts it.
    EXPECT_TRUE(window.isVisible());
    QTest::keyClick(keys, Qt::Key_Return);
    EXPECT_EQ(window.result(), QDialog::Accepted);
    EXPECT_EQ(window.picked(), QDate(2005, 4, 18));
}

TEST(CalendarWindowTest, TheMouseTurnsTheMonthAndPicksADay)
{
    CalendarWindow window(QDate(2006, 3, 10));
    window.show();
    auto* calendar = Child<QCalendarWidget>(&window, "Calendar");
    // Turns the calendar from March to April 2006, so the 15 clicked next falls in April.
    QTest::mouseClick(Child(calendar, "qt_calendar_nextmonth"), Qt::LeftButton);
    ClickDay(calendar, 15);
    // Clicking a day only selects it. The window stays open until OK is pressed.
    EXPECT_TRUE(window.isVisible());
    Click(&window, "OkButton");
    EXPECT_EQ(window.result(), QDialog::Accepted);
    EXPECT_EQ(window.picked(), QDate(2006, 4, 15));
}

TEST(CalendarWindowTest, TheHeaderReadsYearThenMonth)
{
    CalendarWindow window(QDate(2026, 12, 10));
    window.show();
    auto* calendar = Child<QCalendarWidget>(&window, "Calendar");
    auto* year = Child<QToolButton>(calendar, "qt_calendar_yearbutton");
    auto* month = Child<QToolButton>(calendar, "qt_calendar_monthbutton");
    // Each call checks the buttons' horizontal layout again and returns the year text followed by
    // the month text.
    const auto header = [&] {
        EXPECT_LT(year->geometry().right(), month->geometry().left()) << "the year stands before the month";
        return year->text() + month->text();
    };
    EXPECT_EQ(header(), QStringLiteral("2026年12月"));
    QTest::mouseClick(Child(calendar, "qt_calendar_nextmonth"), Qt::LeftButton);
    // Crossing from December to January must also advance the year shown in the header.
    EXPECT_EQ(header(), QStringLiteral("2027年1月"));
}

TEST(CalendarWindowTest, EscapeAndTheCancelButtonCancel)
{
    // Each pass builds a fresh window. The flag printed with a failure tells whether the key or
    // the button failed.
    for (const bool byKey : {true, false}) {
        CalendarWindow window(QDate(2006, 3, 10));
        window.show();
        if (byKey)
            QTest::keyClick(window.focusWidget(), Qt::Key_Escape);
        else
            Click(&window, "CancelButton");
        EXPECT_FALSE(window.isVisible()) << byKey;
        EXPECT_EQ(window.result(), QDialog::Rejected) << byKey;
    }
}

TEST(MonthWindowTest, KeysMoveMonthsAndYearsAndFourDigitsSetTheYear)
{
    MonthWindow window(QDate(2006, 3, 10));
    window.show();
    EXPECT_EQ(window.year(), 2006);
    EXPECT_EQ(window.month(), 3);
    struct Step {
        Qt::Key key;
        int year, month;
    };
    // The steps are cumulative. Left and Right move one month, Up and Down move three months, and
    // PageUp and PageDown move one year. For example, Down from 2006-01 gives 2006-04, and Up
    // twice from there gives 2005-10.
    const Step steps[] = {
        {Qt::Key_Left, 2006, 2},
        {Qt::Key_Left, 2006, 1},
        {Qt::Key_Left, 2005, 12},
        {Qt::Key_Right, 2006, 1},
        {Qt::Key_Down, 2006, 4},
        {Qt::Key_Up, 2006, 1},
        {Qt::Key_Up, 2005, 10},
        {Qt::Key_PageDown, 2006, 10},
        {Qt::Key_PageUp, 2005, 10},
    };
    for (const Step& step : steps) {
        QTest::keyClick(&window, step.key);
        // Comparing year * 100 + month reports both parts in one number; 2005-12 becomes 200512.
        EXPECT_EQ(window.year() * 100 + window.month(), step.year * 100 + step.month) << step.key;
    }
    // Four typed digits replace only the year. Month 10 from the last step stays, which gives
    // 197010.
    QTest::keyClicks(&window, QStringLiteral("1970"));
    EXPECT_EQ(window.year() * 100 + window.month(), 197010);
    QTest::keyClick(&window, Qt::Key_Enter);
    EXPECT_EQ(window.result(), QDialog::Accepted);
}

TEST(MonthWindowTest, AYearBeforeTheFirstEraIsRefusedWithAMessage)
{
    MonthWindow window(QDate(2006, 3, 10));
    window.show();
    // 1867 lies before the first day of the accepted range. The year keeps its old value, and the
    // message states the range.
    QTest::keyClicks(&window, QStringLiteral("1867"));
    EXPECT_EQ(window.year(), 2006);
    EXPECT_EQ(window.message(), QStringLiteral("1868年1月1日から9999年12月31日までの日付を入力して下さい。"));
}

TEST(MonthWindowTest, TheMouseSetsYearAndMonth)
{
    MonthWindow window(QDate(2006, 3, 10));
    window.show();
    auto* year = Child<QSpinBox>(&window, "Year");
    // The spin box's up arrow lies at the top of its right edge.
    QTest::mouseClick(year, Qt::LeftButton, {}, QPoint(year->width() - 5, 4));
    Click(&window, "Month11");
    Click(&window, "OkButton");
    EXPECT_EQ(window.result(), QDialog::Accepted);
    EXPECT_EQ(window.year() * 100 + window.month(), 200711);
    // A month window offers no day grid.
    EXPECT_EQ(window.findChildren<QCalendarWidget*>().size(), 0) << "no day to choose";
}

TEST(WesternEntryWindowTest, TypedAndClickedDigitsGiveTheDate)
{
    WesternEntryWindow typed;
    typed.show();
    QTest::keyClicks(typed.digitsEdit(), QStringLiteral("19700207"));
    QTest::keyClick(typed.digitsEdit(), Qt::Key_Return);
    EXPECT_EQ(typed.result(), QDialog::Accepted);
    EXPECT_EQ(typed.picked(), QDate(1970, 2, 7));

    WesternEntryWindow clicked;
    clicked.show();
    // KeyBack removes the last digit, so "1971" becomes "197" before "00207" completes "19700207".
    for (const char* key : {"Key1", "Key9", "Key7", "Key1", "KeyBack", "Key0", "Key0", "Key2", "Key0", "Key7"})
        Click(&clicked, key);
    EXPECT_EQ(clicked.digitsEdit()->text(), QStringLiteral("19700207"));
    Click(&clicked, "OkButton");
    EXPECT_EQ(clicked.result(), QDialog::Accepted);
    EXPECT_EQ(clicked.picked(), QDate(1970, 2, 7));
}

TEST(WesternEntryWindowTest, OnlyDigitsGoIn)
{
    WesternEntryWindow window;
    window.show();
    // The digits in this text are "197002079", nine in all. The expected "19700207" shows both
    // that non-digits are dropped and that the edit takes no digit beyond the eighth.
    QTest::keyClicks(window.digitsEdit(), QStringLiteral("19a70/02-07xyz9"));
    EXPECT_EQ(window.digitsEdit()->text(), QStringLiteral("19700207"));
    Click(&window, "KeyClear");
    EXPECT_EQ(window.digitsEdit()->text(), QString());
}

// A refused date keeps the window open with the reason shown; correcting it is then taken.
TEST(WesternEntryWindowTest, DatesThatDoNotExistAreRefusedInsideTheWindow)
{
    struct Case {
        const char* digits;
        QString message;
    };
    // Digits that do not form a real calendar date are echoed in the message: 2019 has no February
    // 29, and month 13 does not exist. A real date before 1868 gets the range message instead.
    // Seven digits or none get the message asking for eight.
    const Case cases[] = {
        {"20190229", QStringLiteral("存在しない日付です：20190229")},
        {"00000000", QStringLiteral("存在しない日付です：00000000")},
        {"19701301", QStringLiteral("存在しない日付です：19701301")},
        {"18671231", QStringLiteral("1868年1月1日から9999年12月31日までの日付を入力して下さい。")},
        {"1970027", QStringLiteral("年月日を8桁の数字で入力して下さい。（例：19700207）")},
        {"", QStringLiteral("年月日を8桁の数字で入力して下さい。（例：19700207）")},
    };
    for (const Case& c : cases) {
        WesternEntryWindow window;
        window.show();
        QTest::keyClicks(window.digitsEdit(), QString::fromLatin1(c.digits));
        QTest::keyClick(window.digitsEdit(), Qt::Key_Return);
        EXPECT_TRUE(window.isVisible()) << c.digits;
        EXPECT_EQ(window.message(), c.message) << c.digits;

        // After a refusal the same window must still accept a valid date, so a refusal leaves no
        // state behind.
        window.digitsEdit()->clear();
        QTest::keyClicks(window.digitsEdit(), QStringLiteral("20190228"));
        QTest::keyClick(window.digitsEdit(), Qt::Key_Return);
        EXPECT_EQ(window.result(), QDialog::Accepted) << c.digits;
        EXPECT_EQ(window.picked(), QDate(2019, 2, 28)) << c.digits;
    }
}

// The Western entry's hint mixes kanji and digits: each window draws all its texts in one font
// that has every character, so no digit comes from another font than the words around it.
TEST(WesternEntryWindowTest, EveryTextOfTheDateWindowsIsInOneFont)
{
    WesternEntryWindow western;
    EraEntryWindow era(QDate(2006, 3, 10));
    CalendarWindow calendar(QDate(2006, 3, 10));
    // The windows are checked unshown, so fonts are compared as set, not as drawn on screen.
    for (QWidget* window : std::initializer_list<QWidget*> {&western, &era, &calendar}) {
        for (const QLabel* label : window->findChildren<QLabel*>()) {
            SCOPED_TRACE(label->text().toStdString());
            EXPECT_EQ(label->font().family(), window->font().family());
            // QRawFont::fromFont resolves the label's font to one concrete font. supportsCharacter
            // then shows whether that font alone has each glyph.
            const QRawFont drawn = QRawFont::fromFont(label->font());
            for (const QChar c : label->text()) {
                // The line break of a two-line label is layout, not a drawn character.
                if (c == QLatin1Char('\n'))
                    continue;
                EXPECT_TRUE(drawn.supportsCharacter(c)) << QString(c).toStdString() << " from another font";
            }
        }
    }
}

TEST(EraEntryWindowTest, StartsOnTheInitialDateInItsEra)
{
    // 2019-04-30 is the last day of 平成 according to the era messages below. It therefore shows in
    // that era, with era year 31 and the digits yyMMdd, which gives 310430.
    EraEntryWindow window(QDate(2019, 4, 30));
    EXPECT_EQ(window.eraBox()->currentText(), QStringLiteral("平成（H）"));
    EXPECT_EQ(window.digitsEdit()->text(), QStringLiteral("310430"));
    // With no date, the box shows the last era of the list and the digits stay empty.
    EraEntryWindow none(QDate {});
    EXPECT_EQ(none.eraBox()->currentText(), QStringLiteral("令和（R）"));
    EXPECT_EQ(none.digitsEdit()->text(), QString());
}

TEST(EraEntryWindowTest, TheEraListIsTheCoresFromMeijiToReiwa)
{
    EraEntryWindow window(QDate(2006, 3, 10));
    QStringList eras;
    for (int i = 0; i < window.eraBox()->count(); ++i)
        eras << window.eraBox()->itemText(i);
    EXPECT_EQ(eras,
        QStringList({QStringLiteral("明治（M）"), QStringLiteral("大正（T）"), QStringLiteral("昭和（S）"),
            QStringLiteral("平成（H）"), QStringLiteral("令和（R）")}));
}

TEST(EraEntryWindowTest, ALetterChoosesTheEraAndSixDigitsTheDate)
{
    EraEntryWindow window(QDate(2026, 1, 5));
    window.show();
    // The initial digits are selected, so typing replaces them.
    QTest::keyClicks(window.digitsEdit(), QStringLiteral("s450207"));
    EXPECT_EQ(window.eraBox()->currentText(), QStringLiteral("昭和（S）"));
    EXPECT_EQ(window.digitsEdit()->text(), QStringLiteral("450207"));
    QTest::keyClick(window.digitsEdit(), Qt::Key_Enter);
    EXPECT_EQ(window.result(), QDialog::Accepted);
    EXPECT_EQ(window.picked(), QDate(1970, 2, 7));
}

TEST(EraEntryWindowTest, TheMouseChoosesTheEraFromTheListAndClicksTheDigits)
{
    EraEntryWindow window(QDate(2026, 1, 5));
    window.show();
    QComboBox* era = window.eraBox();
    // The click opens the combo box's popup list.
    QTest::mouseClick(era, Qt::LeftButton);
    QAbstractItemView* list = era->view();
    ASSERT_TRUE(list->isVisible());
    // The list ignores a release that comes within a double-click time of its opening (the end of
    // the click that opened it), as a person's second click never does.
    QTest::qWait(QApplication::doubleClickInterval() + 100);
    // Row 2 is the third era in the order checked by TheEraListIsTheCoresFromMeijiToReiwa.
    const QModelIndex showa = list->model()->index(2, 0);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(showa).center());
    EXPECT_EQ(era->currentText(), QStringLiteral("昭和（S）"));
    // Clearing first removes the digits of the initial date, so the keypad digits are not appended
    // to them.
    Click(&window, "KeyClear");
    for (const char* key : {"Key4", "Key5", "Key0", "Key2", "Key0", "Key7"})
        Click(&window, key);
    Click(&window, "OkButton");
    EXPECT_EQ(window.result(), QDialog::Accepted);
    EXPECT_EQ(window.picked(), QDate(1970, 2, 7));
}

TEST(EraEntryWindowTest, EraDatesOutsideTheirEraAreRefusedInsideTheWindow)
{
    struct Case {
        const char* keys;
        QString message;
    };
    // A date that exists in the calendar but lies outside its era gets a second line with that
    // era's span. Impossible dates such as 2月30日 or era year 0 get only the first line. Four
    // digits get the six-digit format message.
    const Case cases[] = {
        {"h310501", QStringLiteral("存在しない日付です：平成31年5月1日\n（平成は1989年1月8日から2019年4月30日まで）")},
        {"h320101", QStringLiteral("存在しない日付です：平成32年1月1日\n（平成は1989年1月8日から2019年4月30日まで）")},
        {"r010430", QStringLiteral("存在しない日付です：令和1年4月30日\n（令和は2019年5月1日から）")},
        {"r020230", QStringLiteral("存在しない日付です：令和2年2月30日")},
        {"r000501", QStringLiteral("存在しない日付です：令和0年5月1日")},
        {"s6401", QStringLiteral("年月日を6桁の数字で入力して下さい。（例：450207）")},
    };
    for (const Case& c : cases) {
        EraEntryWindow window(QDate(2026, 1, 5));
        window.show();
        // Removes the selected initial digits so the era letter and digits start an empty edit.
        window.digitsEdit()->clear();
        QTest::keyClicks(window.digitsEdit(), QString::fromLatin1(c.keys));
        QTest::keyClick(window.digitsEdit(), Qt::Key_Return);
        EXPECT_TRUE(window.isVisible()) << c.keys;
        EXPECT_EQ(window.message(), c.message) << c.keys;
        // Escape rejects the window even while a refusal message is shown.
        QTest::keyClick(window.digitsEdit(), Qt::Key_Escape);
        EXPECT_EQ(window.result(), QDialog::Rejected) << c.keys;
    }
}

TEST(NextMonthOpeningTest, TheMonthAfterTheRememberedPickOrToday)
{
    const QString key = QStringLiteral("Software\\Kestrum\\DateWindowsTest");
    const QDate today(2026, 6, 15);
    struct Case {
        const char* stored; // nullptr: nothing stored
        QDate opening;
    };
    // A stored yyyyMMdd pick opens one month later, clipped to the end of a short month:
    // 2024-01-31 gives 2024-02-29, and 2024-12-15 crosses into 2025-01-15. A date that does not
    // exist, a non-date, or no stored value falls back to today.
    const Case cases[] = {
        {nullptr, today},
        {"20240131", QDate(2024, 2, 29)},
        {"20241215", QDate(2025, 1, 15)},
        {"20240230", today},
        {"garbage", today},
    };
    for (const Case& c : cases) {
        // A fresh Settings object for each case writes or deletes the one value that
        // NextMonthOpening reads.
        rivola::Settings settings(key);
        if (c.stored)
            settings.writeText(QStringLiteral("DATEINPUT"), QStringLiteral("LAST_PICK"), QString::fromLatin1(c.stored));
        else
            settings.deleteValue(QStringLiteral("DATEINPUT"), QStringLiteral("LAST_PICK"));
        EXPECT_EQ(NextMonthOpening(key, today), c.opening) << (c.stored ? c.stored : "none");
    }
    // RememberPick stores the pick where NextMonthOpening looks. Reading it back gives the month
    // after 2006-03-10.
    RememberPick(key, QDate(2006, 3, 10));
    EXPECT_EQ(NextMonthOpening(key, today), QDate(2006, 4, 10));
    // With no key there is nothing to read, so the result is today.
    EXPECT_EQ(NextMonthOpening(QString(), today), today);
}

} // namespace
} // namespace dovrin
