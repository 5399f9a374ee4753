#include "tests/recalcui/wizardtest.h"

#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

namespace rivola::test::wizard {

QString pageName(const CaseWizard& wizard)
{
    return wizard.currentPage()->objectName();
}

void click(const QWidget* parent, const char* name)
{
    // Near the left edge: a check box or radio button takes clicks on its box and text only.
    if (auto* button = child<QAbstractButton>(parent, name))
        QTest::mouseClick(
            button, Qt::LeftButton, Qt::NoModifier, QPoint(std::min(8, button->width() / 2), button->height() / 2));
}

void next(CaseWizard& wizard)
{
    click(&wizard, "NextBtn");
}

// Types the four cells of each row into the grid, each followed by Tab (an empty text skips the cell).
void typeRows(std::initializer_list<std::array<const char*, 4>> rows)
{
    for (const auto& row : rows) {
        for (const char* text : row) {
            test::TypeText(QString::fromLatin1(text));
            test::PressKey(Qt::Key_Tab);
        }
    }
}

// Every cell of the view's table against the same walk run here on the same history.
void expectTableAsCalculated(
    const QTableView* view, ResultKind kind, const std::vector<T_RIREKI_REC>& history, const CaseAttributes& conditions)
{
    RirekiList list;
    for (const T_RIREKI_REC& row : history)
        list.add(row);
    ResultTable expected(kind);
    CalculateHistory(expected, list, conditions, false, {});
    const QAbstractItemModel* model = view->model();
    ASSERT_EQ(model->rowCount(), expected.lineCount());
    ASSERT_EQ(model->columnCount(), expected.columnCount());
    // The column widths in pixels; the lender's empty tenth column is 1 pixel wide.
    static constexpr int recalcWidths[] = {85, 80, 70, 34, 54, 70, 80, 80, 70, 70, 70};
    static constexpr int lenderWidths[] = {85, 80, 70, 34, 54, 70, 80, 80, 70, 1};
    for (int column = 0; column < expected.columnCount(); ++column) {
        EXPECT_EQ(
            model->headerData(column, Qt::Horizontal).toString(), QString::fromStdString(expected.header(column)));
        EXPECT_EQ(view->columnWidth(column), (kind == ResultKind::Recalc ? recalcWidths : lenderWidths)[column])
            << column;
    }
    for (int line = 0; line < expected.lineCount(); ++line)
        for (int column = 0; column < expected.columnCount(); ++column)
            EXPECT_EQ(test::CellText(model, line, column), QString::fromStdString(expected.cell(line, column)))
                << "line " << line << " column " << column;
}

INSTANTIATE_TEST_SUITE_P(Stores, StoreWizardTest, ::testing::Values(Store::Folder, Store::Server), StoreName);

} // namespace rivola::test::wizard
