#pragma once
#include "core/ui/TGridModel.h"
#include <QString>

class QComboBox;
class QDateEdit;
class QGroupBox;
class QHBoxLayout;
class QPlainTextEdit;
class QTableView;
class QWidget;
class TCON_DB;
class TLIST_DATOS_CVE;

// Pieces the route screens share.
namespace RouteUi {
// Shows a screen (freed when it closes) as a modal window and returns once it is closed.
void showModal(QWidget* screen, QWidget* owner);
// A read-only grid over model with these columns.
QTableView* grid(TGridModel* model, const QList<TGridModel::Column>& columns, bool multiSelect = false);
// A date-time column's text ("dd/mm/yyyy hh:mm:ss"), empty when not set.
QString dateTimeText(const QString& value);
// The catalog's texts in the combo box (editable, so a text may be typed), none selected.
void fill(QComboBox* combo, const TLIST_DATOS_CVE& list);
// The id of the combo's text, 0 when the combo is empty; a text not in the list raises
// "No existe " + label + " seleccionado".
int chosenId(const QComboBox* combo, const QString& label, const TLIST_DATOS_CVE& list);
// The id of the combo's text; an empty combo or a text not in the list raises
// "No existe " + label + " seleccionado".
int requiredId(const QComboBox* combo, const QString& label, const TLIST_DATOS_CVE& list);
// The "RANGO DE FECHA" box with its two dates ("FECHA INICIAL", "FECHA FINAL"); row is the
// box's own row, for controls that go beside the dates.
QGroupBox* dateRange(QDateEdit*& start, QDateEdit*& end, QHBoxLayout** row = nullptr);
// The "DETALLE" box: the goods of a route document in a grid over model, beside its
// read-only remarks.
QGroupBox* lineDetail(TGridModel* model, QTableView*& grid, QPlainTextEdit*& remarks);
// Prints the route sheet of a route (report "TFQRRUTA", preview) and shows the registry's
// answer when it is not "OK".
void printRouteSheet(int route, TCON_DB& conn, QWidget* parent);
}  // namespace RouteUi
