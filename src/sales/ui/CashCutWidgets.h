#pragma once
#include <QString>

class QLineEdit;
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
}  // namespace cashcut
