#pragma once
#include <QList>
#include <utility>

class QGridLayout;
class QLabel;
class QPushButton;
class QString;
class QWidget;

// What the supplier payment and the payment reception screens share on their payment page.
namespace paymentform {

// The payment's fields under their captions, one a line, then the save and print buttons side
// by side; the lines below stretch.
QGridLayout* fields(const QList<std::pair<const char*, QWidget*>>& captioned, QPushButton* save, QPushButton* print);
// "ABONO" shows the typed amount and the total the balance less it; both "0" with nothing typed.
void showPaid(const QString& typed, const QLabel* balance, QLabel* paid, QLabel* total);

}  // namespace paymentform
