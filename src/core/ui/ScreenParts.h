#pragma once
#include <QList>
#include <QString>
#include <utility>

class QColor;
class QDate;
class QDateEdit;
class QGridLayout;
class QLabel;
class QTableView;
class QWidget;

// Small widgets and layout steps several screens build alike.
namespace screenparts {

// A date box showing "dd/MM/yyyy" with a calendar to drop down.
QDateEdit* datePicker(const QDate& date);
// A caption on a background of a Windows colour number (0x00BBGGRR), explaining a grid's colours.
QLabel* colourLegend(const QString& caption, int bgr);
// The Windows colour number (0x00BBGGRR) of a colour.
int bgrOf(const QColor& colour);
// Each view follows the other's current row: two grids over the same rows stay on one row.
void keepOnSameRow(QTableView* first, QTableView* second);
// A label and its widget on each line of the grid's first two columns, from its first line; the
// next free line.
int addCaptionedRows(QGridLayout* grid, const QList<std::pair<const char*, QWidget*>>& rows);

}  // namespace screenparts
