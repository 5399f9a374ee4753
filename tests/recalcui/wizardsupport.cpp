/*
 * Drives the recalculation windows' tests as a user would: keys go to the widget that has the
 * focus, looked up again before each key, and clicks land at the centre of a cell after it is
 * scrolled into view. ShowActive has to come before any typing, or the keys reach no focus. Row
 * and Texts build expected data: a history row whose date is turned into a day number, and a list
 * of cell texts read as UTF-8.
 */
#include "tests/recalcui/wizardsupport.h"

#include "recalc/daynumber.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QHeaderView>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

namespace rivola::test {

namespace {

QWidget* Focused()
{
    // The focus of the modal window when one is open (key presses go there whichever window the
    // platform last activated), else of the active window.
    QWidget* window
        = QApplication::activeModalWidget() ? QApplication::activeModalWidget() : QApplication::activeWindow();
    QWidget* widget = window ? window->focusWidget() : QApplication::focusWidget();
    // EXPECT rather than ASSERT, because gtest's ASSERT cannot be used in a function that returns
    // a value; callers stop sending keys on null.
    EXPECT_NE(widget, nullptr) << "no widget has the focus";
    return widget;
}

} // namespace

void TypeText(const QString& text)
{
    for (const QChar c : text) {
        // Looked up for each character, so a key that moves the focus sends the ones after it to
        // the new widget.
        QWidget* widget = Focused();
        if (!widget)
            return;
        // QChar::toLatin1 gives 0 for a character outside Latin-1, so only Latin-1 text is typed
        // as written.
        QTest::keyClick(widget, c.toLatin1());
    }
}

void PressKey(int key)
{
    if (QWidget* widget = Focused())
        QTest::keyClick(widget, static_cast<Qt::Key>(key));
}

void ClickCell(QTableView* view, int row, int column, bool rightButton)
{
    // Scrolled first so the cell lies inside the viewport; the positions below are viewport
    // coordinates.
    view->scrollTo(view->model()->index(row, column));
    // The cell's centre: for example, a column starting at x 170 and 80 wide gives x 210.
    const QPoint centre(view->columnViewportPosition(column) + view->columnWidth(column) / 2,
        view->rowViewportPosition(row) + view->rowHeight(row) / 2);
    QTest::mouseClick(view->viewport(), rightButton ? Qt::RightButton : Qt::LeftButton, Qt::NoModifier, centre);
}

QString CellText(const QAbstractItemModel* model, int row, int column)
{
    return model->data(model->index(row, column), Qt::DisplayRole).toString();
}

void ShowActive(QWidget* widget)
{
    widget->show();
    widget->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(widget));
}

T_RIREKI_REC Row(
    int year, int month, int day, std::int32_t kariire, std::int32_t hensai, std::int64_t rate, std::int32_t seqno)
{
    T_RIREKI_REC row;
    // The date is stored as a day number, not as year, month and day.
    row.DATE = DayNumberFromYmd(year, month, day);
    row.KARIIRE = kariire;
    row.HENSAI = hensai;
    row.RIRITSU = rate;
    row.SEQNO = seqno;
    return row;
}

QStringList Texts(std::initializer_list<const char*> texts)
{
    QStringList list;
    for (const char* text : texts)
        list << QString::fromUtf8(text);
    return list;
}

} // namespace rivola::test
