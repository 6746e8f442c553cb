#pragma once
#include "sales/rules/ServiceCreditNote.h"
#include "sales/ui/TFVentaServicios.h"

class QComboBox;

// The credit note on services: the service sale screen saving document kind 3 under counter "Z"
// with the series of id 11. "DOC. REL." lists the customer's stamped invoices in force that notes
// may still credit, paid or not, each with what it takes; the one picked fills PAGOS, and the note
// relates it and credits it (ServiceSale::save).
class TFNOTASCRED_SERV : public TFVentaServicios {
    Q_OBJECT
public:
    explicit TFNOTASCRED_SERV(QWidget* parent = nullptr);

    // The invoices of the customer chosen; the one picked stays picked while it is listed.
    void LOAD_DOC_REL();
    // PAGOS names the invoice picked, or none.
    void DOC_RELChange();

    QComboBox* CBDOC_REL;

private:
    QList<ServiceCreditNote::Invoice> invoices_;
};
