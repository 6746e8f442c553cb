#pragma once
#include "core/ui/TGridModel.h"
#include <QList>

class QDateEdit;
class QGroupBox;
class QTableView;
class TCON_DB;

// Pieces the query screens of the reports share.
namespace reportui {

// The "RANGO DE FECHA" box: "FECHA INICIAL" over first and "FECHA FINAL" over last.
QGroupBox* dateRangeBox(QDateEdit*& first, QDateEdit*& last);
// Both dates on the server's today.
void startOnServerDate(TCON_DB& conn, QDateEdit* first, QDateEdit* last);
// A grid over model with those columns; the title clicks order in the database, so the view
// itself does not sort.
QTableView* unsortedGrid(TGridModel* model, const QList<TGridModel::Column>& columns);

}  // namespace reportui
