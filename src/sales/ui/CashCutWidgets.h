#pragma once
#include <QString>

class QLineEdit;
class TCON_DB;
class QPushButton;
class QTableView;
class TGridModel;

// The pieces the two cash-cut screens share.
namespace cashcut {
inline const QString MONEY = "###,###,###.00";
// A grid of a breakdown by payment type (T_IMPORTE, TPAGO).
QTableView* breakdownGrid(TGridModel* model);
// A button drawn as a link.
QPushButton* link(const QString& caption);
// A read-only amount, ".00" at first.
QLineEdit* amountField();
// The payment detail window of cut `cut` (0: the open payments of point of sale `pv`) in
// selection 1 to 3, the run's warehouse and company, as a child of the main window.
void openDetail(TCON_DB& conn, int cut, int selection, const QString& pv);
}  // namespace cashcut
