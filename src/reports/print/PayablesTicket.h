#pragma once
#include "reports/print/ReceivablePrintouts.h"

// The account ticket of one supplier invoice on roll paper: its charge and each payment or
// credit, with the totals and the balance.
class TFQRTICKET_DET_PAGO_COMPRA : public ReceivablePrintout {
public:
    TFQRTICKET_DET_PAGO_COMPRA();
    void print_(const QString& VFOLIO, const QString& VPROV, TCON_DB& CONN, int VCIA);
    // Reads CONN, VCIA, FAC_COMPRA (the invoice) and ID_PROV (its supplier).
    void PRINT_RPT(TDATA_GEN& DATOS) override;
};
