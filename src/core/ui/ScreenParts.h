#pragma once
#include <QString>

class QColor;
class QDate;
class QDateEdit;
class QLabel;
class QTableView;

// Small widgets and steps several screens build alike.
namespace screenparts {

// A date box showing "dd/MM/yyyy" with a calendar to drop down.
QDateEdit* datePicker(const QDate& date);
// A caption on a background of a Windows colour number (0x00BBGGRR), explaining a grid's colours.
QLabel* colourLegend(const QString& caption, int bgr);
// The Windows colour number (0x00BBGGRR) of a colour.
int bgrOf(const QColor& colour);
// Each view follows the other's current row: two grids over the same rows stay on one row.
void keepOnSameRow(QTableView* first, QTableView* second);

}  // namespace screenparts
