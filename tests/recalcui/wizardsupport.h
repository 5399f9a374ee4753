#pragma once

#include "recalc/casemodel.h"

#include <QString>
#include <QStringList>

#include <initializer_list>

#include <vector>

class QAbstractItemModel;
class QTableView;
class QWidget;

// What the tests of the recalculation windows share: keys and clicks as the user gives them.
namespace rivola::test {

// Sends each character as a key press to the widget that has the focus, as typing does.
void TypeText(const QString& text);
// One key to the widget that has the focus.
void PressKey(int key);
// A mouse press and release on a cell of the view.
void ClickCell(QTableView* view, int row, int column, bool rightButton = false);
// The display text of a cell.
QString CellText(const QAbstractItemModel* model, int row, int column);
// Shows the widget and waits until it is the active window, so key presses reach its focus.
void ShowActive(QWidget* widget);

// The texts, each from UTF-8: a row of expected cell texts written as string literals.
QStringList Texts(std::initializer_list<const char*> texts);

// A row as the grid would make it.
T_RIREKI_REC Row(
    int year, int month, int day, std::int32_t kariire, std::int32_t hensai, std::int64_t rate, std::int32_t seqno = 0);

} // namespace rivola::test
