#include "recalc/rirekilist.h"

#include "recalc/daynumber.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

namespace rivola {
namespace {

T_RIREKI_REC row(DayNumber date, std::int32_t seqno, std::int32_t kariire, std::int32_t hensai)
{
    return {date, seqno, kariire, hensai, 180000};
}

std::vector<std::int32_t> seqnosOf(const RirekiList& list)
{
    std::vector<std::int32_t> seqnos;
    for (std::size_t i = 0; i < list.size(); ++i)
        seqnos.push_back(list[i].SEQNO);
    return seqnos;
}

TEST(RirekiListTest, SortsByDateThenBySameDayOrder)
{
    const DayNumber day1 = DayNumberFromYmd(2008, 4, 1);
    const DayNumber day2 = day1 + 1;
    struct Case {
        const char* name;
        std::vector<T_RIREKI_REC> rows;
        std::vector<std::int32_t> orderA;
        std::vector<std::int32_t> orderB;
    } const cases[] = {
        {"repayment typed before a borrowing", {row(day1, 1, 0, 5000), row(day1, 2, 100000, 0)}, {2, 1}, {1, 2}},
        {"two borrowings keep input order whatever their amounts",
            {row(day1, 2, 500000, 0), row(day1, 1, 10000, 0), row(day1, 3, 900000, 0)}, {1, 2, 3}, {1, 2, 3}},
        {"borrowings first, then the other rows, each in input order",
            {row(day1, 4, 0, 100), row(day1, 1, 0, 200), row(day1, 3, 50000, 300), row(day1, 2, 1, 0)}, {2, 3, 1, 4},
            {1, 2, 3, 4}},
        {"different days by date whatever amounts and input order",
            {row(day2, 1, 900000, 0), row(day1, 9, 0, 100), row(day2 + 30, 0, 0, 5)}, {9, 1, 0}, {9, 1, 0}},
    };
    for (const Case& c : cases) {
        for (const SameDayOrder order : {SameDayOrder::A, SameDayOrder::B}) {
            RirekiList list;
            for (const T_RIREKI_REC& r : c.rows)
                list.add(r);
            list.sortRows(order);
            EXPECT_EQ(seqnosOf(list), order == SameDayOrder::A ? c.orderA : c.orderB)
                << c.name << (order == SameDayOrder::A ? " (A)" : " (B)");
        }
    }
    EXPECT_EQ(SameDayOrderFor(0), SameDayOrder::A);
    EXPECT_EQ(SameDayOrderFor(1), SameDayOrder::B);
    EXPECT_EQ(SameDayOrderFor(7), SameDayOrder::A);
}

TEST(RirekiListTest, RowsKeepTheirAddressThroughSortsAndRemovals)
{
    const DayNumber day = DayNumberFromYmd(2008, 4, 1);
    RirekiList list;
    T_RIREKI_REC* late = list.add(row(day + 10, 1, 0, 1000));
    T_RIREKI_REC* middle = list.add(row(day + 5, 2, 0, 2000));
    T_RIREKI_REC* early = list.add(row(day, 3, 100000, 0));
    list.sortRows(SameDayOrder::A);
    EXPECT_EQ(list.row(0), early);
    EXPECT_EQ(list.row(1), middle);
    EXPECT_EQ(list.row(2), late);
    EXPECT_EQ(list.indexOf(late), 2u);

    list.remove(1);
    EXPECT_EQ(list.size(), 2u);
    EXPECT_EQ(list.row(1), late);
    EXPECT_EQ(list.indexOf(middle), list.size()); // freed, no longer in the list

    EXPECT_THROW(list.removeRange(1, 2), std::out_of_range);
    EXPECT_THROW(list.remove(2), std::out_of_range);
    EXPECT_EQ(list.size(), 2u);
    list.removeRange(0, 2);
    EXPECT_TRUE(list.empty());
}

TEST(RirekiListTest, CopyHoldsItsOwnRowsAndReplacesTheOldCopy)
{
    const DayNumber day = DayNumberFromYmd(2008, 4, 1);
    RirekiList history;
    history.add(row(day, 1, 300000, 0));
    history.add(row(day + 30, 2, 0, 20000));

    RirekiList recalc;
    recalc.add(row(day - 100, 9, 1, 1));
    recalc.add(row(day - 90, 9, 1, 1));
    recalc.add(row(day - 80, 9, 1, 1));
    recalc.copyFrom(history);
    ASSERT_EQ(recalc.size(), 2u);
    for (std::size_t i = 0; i < history.size(); ++i) {
        EXPECT_EQ(recalc[i], history[i]) << i;
        EXPECT_NE(recalc.row(i), history.row(i)) << i;
    }
    recalc[0].RIRITSU = 150000;
    EXPECT_EQ(history[0].RIRITSU, 180000);

    recalc.copyFrom(recalc); // copying a list onto itself keeps it
    EXPECT_EQ(recalc.size(), 2u);
    EXPECT_EQ(recalc[0].RIRITSU, 150000);
}

} // namespace
} // namespace rivola
