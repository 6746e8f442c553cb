#pragma once
#include "core/ui/Tfwingen2.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

// "GENERAR INVENTARIO X MES": closes a month (or each month of a year) for every product of
// the default warehouse; MonthClose does the work.
class TGENINVXMES : public Tfwingen2 {
    Q_OBJECT
public:
    QSize sizeHint() const override { return {520, 260}; }
    explicit TGENINVXMES(QWidget* parent = nullptr);

    void PROCESAR();
    void TODOS();

    QLineEdit* EDANIO;
    QComboBox* CBMES;
    QCheckBox* CHBINI_INV;
    QPushButton* BPROCESAR;
    QPushButton* BTODOS;
    QProgressBar* PB;
    QLabel* STREG;
    QLabel* STPROD;
};
