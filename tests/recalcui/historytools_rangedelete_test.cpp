// The range delete of the history page, opened by its button in the real wizard, offscreen.
#include "tests/recalcui/historytoolstest.h"

#include "recalcui/rangedeletedialog.h"

#include <QToolButton>

#include <gtest/gtest.h>

namespace rivola {
namespace {

using namespace test::historytools;

// ---- Range delete -----------------------------------------------------------------------------

TEST_F(HistoryToolsTest, RangeDeleteIsEnabledOnlyForAnOrderedPairOfLines)
{
    // The five rows stay unchanged throughout, because the dialog is never saved.
    auto wizard = openHistoryPage(FiveRows());
    struct Case {
        long double first, last;
        bool enabled;
    } const cases[] = {
        {4, 2, false},
        {0, 3, false},
        {3, 0, false},
        {0, 0, false},
        {2, 2, true},
        {2, 4, true},
        {1, 999, true},
    };
    // Opens the dialog through its button on the wizard and runs the callback while the dialog is
    // shown.
    runTool<RangeDeleteDialog>(*wizard, "RangeDeleteBtn", [&](RangeDeleteDialog& dialog) {
        for (const Case& c : cases) {
            // NumEdit3 holds the first line and NumEdit1 the last, as the cases show.
            child<NumberEdit>(&dialog, "NumEdit3")->setValue(c.first);
            child<NumberEdit>(&dialog, "NumEdit1")->setValue(c.last);
            EXPECT_EQ(dialog.saveButton()->isEnabled(), c.enabled) << double(c.first) << "-" << double(c.last);
        }
        // The same through the keyboard: 4, then 2 keeps it disabled.
        child<NumberEdit>(&dialog, "NumEdit3")->setValue(0);
        child<NumberEdit>(&dialog, "NumEdit1")->setValue(0);
        typeInto(child<NumberEdit>(&dialog, "NumEdit3"), "4");
        typeInto(child<NumberEdit>(&dialog, "NumEdit1"), "2");
        EXPECT_FALSE(dialog.saveButton()->isEnabled());
        // Enter moves on to the next field.
        child<NumberEdit>(&dialog, "NumEdit3")->setFocus();
        // Return in the first field moves the focus on instead of closing the dialog.
        test::PressKey(Qt::Key_Return);
        EXPECT_EQ(dialog.focusWidget()->objectName(), QStringLiteral("NumEdit1"));
    });
    EXPECT_EQ(rows(*wizard), FiveRows());
}

TEST_F(HistoryToolsTest, RangeDeleteRemovesTheRowsAndShowsTheRestFromLineOne)
{
    const std::vector<T_RIREKI_REC> all = FiveRows();
    struct Case {
        const char* first;
        const char* last;
        std::vector<T_RIREKI_REC> after;
        const char* hensaiTotal;
    } const cases[] = {
        {"3", "999", {all[0], all[1]}, "20,000"}, // the last line is lowered to the last row
        {"2", "3", {all[0], all[3], all[4]}, "40,000"}, {"1", "1", {all[1], all[2], all[3], all[4]}, "80,000"},
        {"6", "9", all, "80,000"}, // beyond the last row: nothing
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.first) + "-" + c.last);
        // A fresh wizard for each case, so that every deletion starts from the same five rows.
        auto wizard = openHistoryPage(all);
        const int result = runTool<RangeDeleteDialog>(*wizard, "RangeDeleteBtn", [&](RangeDeleteDialog& dialog) {
            typeInto(child<NumberEdit>(&dialog, "NumEdit3"), c.first);
            typeInto(child<NumberEdit>(&dialog, "NumEdit1"), c.last);
            click(&dialog, "SBSave");
        });
        EXPECT_EQ(result, QDialog::Accepted);
        // The remaining rows keep their order and input numbers.
        EXPECT_EQ(rows(*wizard), c.after);
        // Grid line n shows the n-th remaining row, and rowAt maps it to list index n − 1. Lines
        // past the remaining rows are empty and map to no row.
        for (std::size_t n = 1; n <= 5; ++n) {
            const QStringList expected = n <= c.after.size()
                ? QStringList {GridDateText(c.after[n - 1].DATE), GridAmountText(c.after[n - 1].KARIIRE),
                    GridAmountText(c.after[n - 1].HENSAI), QStringLiteral("18.000%")}
                : Texts({"", "", "", ""});
            EXPECT_EQ(line(*wizard, static_cast<int>(n)), expected) << n;
            EXPECT_EQ(wizard->historyGrid()->gridModel()->rowAt(static_cast<int>(n)),
                n <= c.after.size() ? std::optional<std::size_t>(n - 1) : std::nullopt);
        }
        EXPECT_EQ(total(*wizard, "HensaiTotal"), QString::fromUtf8(c.hensaiTotal));
        // The first row is the only borrowing, so the borrowing total is 500,000 only while that
        // row remains.
        EXPECT_EQ(total(*wizard, "KariireTotal"), c.after[0].KARIIRE ? QStringLiteral("500,000") : QStringLiteral("0"));
    }
}

} // namespace
} // namespace rivola
