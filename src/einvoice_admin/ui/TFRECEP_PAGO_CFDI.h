#pragma once
#include "sales/ui/TFVENTASGRAL.h"

class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;

// Payment reception with CFDI: the sale-entry screen with a page ("TSPROC") that shows a
// customer's account state and the data of the payment (shown only). The document itself is
// built and saved by the sale-entry screen's own flow.
class TFRECEP_PAGO_CFDI : public TFVENTASGRAL {
    Q_OBJECT
public:
    explicit TFRECEP_PAGO_CFDI(QWidget* parent = nullptr);
    void FormCreate() override;
    // Not opened maximized: as large as the main window lets it be.
    QSize sizeHint() const override { return {1010, 700}; }
    // After the foreign-trade window: the payment starts in the entries of key "0" and the
    // account state of the customer chosen on the page.
    void Button1Click() override;
    // "CARGOS", "ABONOS" and "SALDO" of the customer, from the receivables.
    void SHOW_SALDO(int cliente);
    void SpeedButton3Click();

    QComboBox* CB_CLI2;
    QPushButton* SpeedButton3;
    QLabel* LCARGOS;
    QLabel* LABONOS;
    QLabel* LSALDO;
    QDateEdit* DTPAGO;
    QComboBox* CBFP_2;
    QComboBox* CBMONEDA2;
    QLineEdit* edTipoCambio;
    QLineEdit* EDPago;
    QTableView* DBGrid2;
    double VCARGOS = 0, VABONOS = 0, VSALDO = 0;

private:
    QWidget* buildProcessPage();
};
