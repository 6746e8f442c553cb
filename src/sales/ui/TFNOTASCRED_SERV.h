#pragma once
#include "sales/ui/TFVentaServicios.h"

// The credit note on services: the service sale screen saving document kind 3 under counter "Z"
// with the series of id 11. Before saving, the caller fills PAGOS with the related document;
// the note then takes that document's payments and writes no money rows of its own.
class TFNOTASCRED_SERV : public TFVentaServicios {
    Q_OBJECT
public:
    explicit TFNOTASCRED_SERV(QWidget* parent = nullptr);
};
