#pragma once
#include "cfdi/records/tcomplemento_pago.h"
#include <QList>

class TCON_DB;

// The payments of a payment document (FAC_ELEC_PAGO), by its exit folio, on the caller's
// connection; nothing is committed. Amounts are read as text with the decimals of the
// payment's currency (MONEDA.DATO_SAT of its SAT code).
class TCOMPLEMENTOPAGODAO {
public:
    // Every payment with its paid documents; empty when the document has none.
    static QList<tcomplemento_pago> GET_FILL_COMP_PAGOS(int VFOL_SAL, TCON_DB& CON);
    // Every payment, texts trimmed, DoctosRelacionados left empty. A currency without a MONEDA
    // row or a numeric DATO_SAT fails with the whole-number conversion error.
    static QList<tcomplemento_pago> GET_ALL_COMP_PAGOS_DATOS(int VFOL_SAL, TCON_DB& CON);
};

// The documents one payment of a payment document pays (FAC_ELEC_PAGO_DET).
class TCOMPLEMENTOPAGODETDAO {
public:
    // The paid documents of payment VCTRL, by CTRL_DET, amounts with NUM_DEC decimals.
    static QList<tpago_docto_rel> GET_ALL_COMP_PAGOS_DET_DATOS(int VFOL_SAL, int VCTRL, TCON_DB& CON, int NUM_DEC);
};
