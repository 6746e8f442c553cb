#pragma once
#include "core/ui/Tfwingen2.h"
#include <memory>

class QCheckBox;
class QDateEdit;
class QLineEdit;
class QPushButton;
class QRadioButton;
class TCON_DB;

// "REPORTES DE CONTABILIDAD": the period's sales, the purchases and a day's cash cut as text
// files for the accountant (AccountingExports writes them); the cash cut also as a preview.
class TFREPORT_CONTA : public Tfwingen2 {
    Q_OBJECT
public:
    explicit TFREPORT_CONTA(QWidget* parent = nullptr);
    ~TFREPORT_CONTA() override;

    void ventas();      // BitBtn1
    void compras();     // BitBtn2
    void corteCaja();   // BitBtn3

    // "VENTAS"
    QRadioButton* RBEXPORTAR;
    QLineEdit* EdFILTRO;
    QCheckBox* CHBDAY;
    QCheckBox* CHBMONTH;
    QCheckBox* CHBYEAR;
    QRadioButton* RBDETALLE;
    QRadioButton* RBGLOBAL;
    QRadioButton* RBNOMBRE;
    QRadioButton* RBCANTIDAD;
    QRadioButton* RBFECHA;
    QRadioButton* RBNORMAL;
    QRadioButton* RBTICKET;
    QDateEdit* DTINI3;
    QDateEdit* DTFIN3;
    QPushButton* BitBtn1;
    // "COMRAS"
    QRadioButton* RBCOMPRASDETALLE;
    QRadioButton* RBCOMPRASGENERAL;
    QDateEdit* DTPINI;
    QDateEdit* DTPFIN;
    QPushButton* BitBtn2;
    // "CORTE CAJA"
    QRadioButton* RBIMPRIMIR;
    QRadioButton* RBCORTEEXPORTAR;
    QLineEdit* EdFILTRO2;
    QDateEdit* DTPINI1;
    QDateEdit* DTPFIN2;
    QPushButton* BitBtn3;

private:
    std::unique_ptr<TCON_DB> conn_;
};
