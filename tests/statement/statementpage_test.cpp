// The preview's page image at 120 dots per inch: lines, rules and shading where the layout puts them.
#include "statement/statementpainter.h"
#include "tests/statement/pdfreader.h"

#include <QImage>

#include <gtest/gtest.h>

namespace rivola {
namespace {

bool black(const QImage& image, int x, int y)
{
    return qGray(image.pixel(x, y)) < 128;
}

StatementValues valuesFor(const test::SampleHistory& sample)
{
    StatementValues values;
    values.creditor = QStringLiteral("サンプル信販");
    values.debtor = QStringLiteral("山田太郎");
    values.table = sample.table.get();
    values.rowCount = static_cast<int>(sample.list.size());
    return values;
}

class StatementPage : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_sample = test::MakeSampleHistory(3, false);
        m_page = RenderStatementPage(valuesFor(*m_sample), 1);
        ASSERT_EQ(m_page.size(), QSize(944, 1356));
    }
    std::unique_ptr<test::SampleHistory> m_sample;
    QImage m_page;
};

TEST_F(StatementPage, ColumnLinesRunFromTheHeaderBandToTheFrameBottom)
{
    // 120 / 300 of each logical x: the left edges of columns 1 to 10.
    for (const int x : {168, 256, 336, 372, 428, 508, 592, 680, 760, 840}) {
        for (const int y : {130, 500, 1000, 1310})
            EXPECT_TRUE(black(m_page, x, y)) << x << "," << y;
        EXPECT_FALSE(black(m_page, x, 1320)) << x << " below the frame";
    }
}

TEST_F(StatementPage, RowRulesAreSolidEveryFifthRowAndShortDashesBetween)
{
    // Row j's rule at y = (400 + 60 j) x 120 / 300; dashes of 8 and gaps of 8 units are 3 and 3 pixels.
    const auto runsOf = [&](int y) {
        std::vector<int> runs;
        bool current = black(m_page, 170, y);
        int length = 0;
        for (int x = 170; x < 250; ++x) {
            if (black(m_page, x, y) == current) {
                ++length;
            } else {
                runs.push_back(length);
                current = !current;
                length = 1;
            }
        }
        return runs;
    };
    for (const int j : {0, 5, 10}) {
        const int y = (400 + 60 * j) * 120 / 300;
        EXPECT_TRUE(runsOf(y).empty()) << "row " << j << " is one solid line";
        EXPECT_TRUE(black(m_page, 200, y));
    }
    for (const int j : {1, 2, 4, 47}) {
        const int y = (400 + 60 * j) * 120 / 300;
        const std::vector<int> runs = runsOf(y);
        ASSERT_GE(runs.size(), 10u) << "row " << j;
        for (std::size_t i = 1; i + 1 < runs.size(); ++i)
            EXPECT_EQ(runs[i], 3) << "row " << j << " run " << i;
    }
}

TEST_F(StatementPage, TheHeaderBandIsShadedWithTheEightByEightPattern)
{
    // Rows 77 DD FF FF twice: device rows 0 mod 4 have black at columns 0 mod 4, rows 1 mod 4 at
    // columns 2 mod 4; the rest is white.
    for (int y = 132; y < 156; ++y) {
        for (int x = 84; x < 97; ++x) {
            const bool expected = (y % 4 == 0 && x % 4 == 0) || (y % 4 == 1 && x % 4 == 2);
            EXPECT_EQ(black(m_page, x, y), expected) << x << "," << y;
        }
    }
    // Outside the band and the label cells nothing is shaded.
    for (int x = 84; x < 100; ++x)
        EXPECT_FALSE(black(m_page, x, 1304)) << x;
}

TEST_F(StatementPage, TheFrameOfAnotherPageCarriesItsNumber)
{
    const auto sample = test::MakeSampleHistory(100, false);
    const StatementValues values = valuesFor(*sample);
    const QImage first = RenderStatementPage(values, 1);
    const QImage third = RenderStatementPage(values, 3);
    // The same frame; the page numbers and the rows differ.
    EXPECT_EQ(first.copy(0, 0, 944, 60), third.copy(0, 0, 944, 60));
    EXPECT_NE(first.copy(640, 64, 280, 24), third.copy(640, 64, 280, 24));
    // Page 3 holds rows 97 to 100 only: the row below its last is empty.
    const int emptyRowTop = (400 + 60 * 4) * 120 / 300;
    for (int x = 90; x < 160; ++x)
        EXPECT_FALSE(black(third, x, emptyRowTop + 12)) << x;
}

} // namespace
} // namespace rivola
