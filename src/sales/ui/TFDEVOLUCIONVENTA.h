#pragma once
#include "sales/ui/TFVENTADIRECTA.h"

class QRadioButton;

// The return sale: a direct sale whose goods come back into the warehouse, stored as a return
// document on a new exit folio every time.
class TFDEVOLUCIONVENTA : public TFVENTADIRECTA {
    Q_OBJECT
public:
    explicit TFDEVOLUCIONVENTA(QWidget* parent = nullptr);
    void FormCreate() override;
    // The print kind stays "DEVOLUCION" for the next sale.
    void inicilializar_conf_venta() override;
    // Every return takes a new exit folio, so there is no folio to type or copy either.
    bool typesExitFolio() const override { return false; }

    QRadioButton* RB_DEVOLUCION = nullptr;
};
