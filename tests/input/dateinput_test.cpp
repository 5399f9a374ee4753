// The date field routine: which library window opens for each stored method, where, with what,
// and what a chosen or cancelled date does to the field.
#include "input/dateinput.h"
#include "input/usewesterndates.h"
#include "platform/os/settings.h"
#include "recalc/daynumber.h"

#include <QLabel>
#include <QLineEdit>
#include <QWidget>

#include <gtest/gtest.h>

namespace rivola {
namespace {

// Records each call and answers with a fixed text.
class RecordingDateInput final : public DateInputWindows {
public:
    QString answer;
    QString called;
    int x = -1;
    int y = -1;
    QString argument;

    QString showCalendar(int cx, int cy, const QString& key) override { return record("ShowCalendar", cx, cy, key); }
    QString showCalendar2(int cx, int cy, const QString& key) override { return record("ShowCalendar2", cx, cy, key); }
    QString showDyginpEx(int cx, int cy, const QString& today) override { return record("ShowDyginpEX", cx, cy, today); }
    QString showDysinp(int cx, int cy, const QString& key) override { return record("ShowDysinp", cx, cy, key); }
    QString showMonCalendar(int cx, int cy) override { return record("ShowMonCalendar", cx, cy, {}); }

private:
    QString record(const char* name, int cx, int cy, const QString& arg)
    {
        called = QString::fromLatin1(name);
        x = cx;
        y = cy;
        argument = arg;
        return answer;
    }
};

class AskDateTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetAppKey(AppKeyFor(QStringLiteral("1.0.0.0")));
        Settings(AppKey()).deleteValue(QStringLiteral("CALENDAR"), QStringLiteral("INPUT"));
        previous = SetDateInput(&windows);
        SetUseWesternDates(false);
        form.setGeometry(200, 100, 600, 400);
        edit.setText(QStringLiteral("前の値"));
    }
    void TearDown() override
    {
        SetDateInput(previous);
        SetUseWesternDates(false);
    }
    void storeMethod(int code) { Settings(AppKey()).writeInteger(QStringLiteral("CALENDAR"), QStringLiteral("INPUT"), code); }
    bool ask() { return AskDate(&form, DateField{&edit, &beside, &day}); }

    RecordingDateInput windows;
    DateInputWindows* previous = nullptr;
    QWidget form;
    QLineEdit edit{&form};
    QLabel beside{&form};
    DayNumber day = 0;
};

TEST_F(AskDateTest, EachStoredMethodOpensItsWindowAtTheFormsCornerWithItsArgument)
{
    struct Case {
        int code; // -1: nothing stored
        const char* window;
        bool today;
    };
    for (const Case c : {Case{-1, "ShowDysinp", false}, Case{0, "ShowCalendar2", false}, Case{1, "ShowCalendar", false},
                         Case{2, "ShowDyginpEX", true}, Case{3, "ShowDysinp", false}}) {
        if (c.code >= 0)
            storeMethod(c.code);
        windows.called.clear();
        ask();
        EXPECT_EQ(windows.called, QString::fromLatin1(c.window)) << c.code;
        EXPECT_EQ(windows.x, form.frameGeometry().left() + 30) << c.code;
        EXPECT_EQ(windows.y, form.frameGeometry().top() + 175) << c.code;
        EXPECT_EQ(windows.argument, c.today ? TodayYyyymmdd() : AppKey()) << c.code;
    }
}

TEST_F(AskDateTest, AMethodCodeOutsideTheFourOpensNothingAndChangesNothing)
{
    for (const int code : {4, -1, 99}) {
        storeMethod(code);
        windows.called.clear();
        windows.answer = QStringLiteral("20060310");
        EXPECT_FALSE(ask());
        EXPECT_TRUE(windows.called.isEmpty()) << code;
        EXPECT_EQ(edit.text(), QStringLiteral("前の値"));
        EXPECT_EQ(day, 0);
    }
}

TEST_F(AskDateTest, APickedDateIsShownInBothCalendarsAndStored)
{
    windows.answer = QStringLiteral("20060310");
    ASSERT_TRUE(ask());
    EXPECT_EQ(edit.text(), QStringLiteral("平成18年03月10日"));
    EXPECT_EQ(beside.text(), QStringLiteral("（2006年03月10日）"));
    EXPECT_EQ(day, DayNumberFromYmd(2006, 3, 10));

    SetUseWesternDates(true);
    windows.answer = QStringLiteral("20190501");
    ASSERT_TRUE(ask());
    EXPECT_EQ(edit.text(), QStringLiteral("2019年05月01日"));
    EXPECT_EQ(beside.text(), QStringLiteral("（令和01年05月01日）"));
    EXPECT_EQ(day, DayNumberFromYmd(2019, 5, 1));
}

TEST_F(AskDateTest, ACancelledOrUnreadableResultLeavesTheFieldAsItWas)
{
    beside.setText(QStringLiteral("（横）"));
    day = 1234;
    for (const char* answer : {"", "20190229", "2006031", "2006-3-1", "abcdefgh"}) {
        windows.answer = QString::fromLatin1(answer);
        EXPECT_FALSE(ask()) << answer;
        EXPECT_EQ(edit.text(), QStringLiteral("前の値")) << answer;
        EXPECT_EQ(beside.text(), QStringLiteral("（横）")) << answer;
        EXPECT_EQ(day, 1234) << answer;
    }
}

TEST(DateTextsTest, YearMonthAndLibraryTexts)
{
    SetUseWesternDates(false);
    EXPECT_EQ(YearMonthText(DayNumberFromYmd(1970, 2, 10)), QStringLiteral("昭和45年02月"));
    SetUseWesternDates(true);
    EXPECT_EQ(YearMonthText(DayNumberFromYmd(1970, 2, 10)), QStringLiteral("1970年02月"));
    SetUseWesternDates(false);
    EXPECT_EQ(DayFromLibraryText(QStringLiteral("197002"), 10), DayNumberFromYmd(1970, 2, 10));
    EXPECT_EQ(DayFromLibraryText(QStringLiteral("00000000")), 0);
    EXPECT_EQ(DayFromLibraryText(QStringLiteral("20200229")), DayNumberFromYmd(2020, 2, 29));
}

} // namespace
} // namespace rivola
