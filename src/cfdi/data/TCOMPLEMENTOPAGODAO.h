#pragma once
#include "cfdi/records/tcomplemento_pago.h"
#include "core/base/RowTypes.h"
#include <QList>

class TCON_DB;
namespace db {
class Query;
}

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
    // The number of the document's next payment: its highest CTRL + 1, or 1.
    static int GET_CTRL(int VFOL_SAL, TCON_DB& CON);
    // The document's payment numbers, ascending, one "CTRL" row each.
    static TListMapString GET_ALL_COMPL_PAGOS_CTRL(int VFOLSAL, TCON_DB& CON);
    // Re-open the caller's query (bound to its connection) on the document's payment numbers,
    // and on one payment row.
    static void GET_ALL_COMPL_PAGOS_CTRL_TO_QRY(db::Query& VIBQ, int VFOLSAL);
    static void GET_PAGO_GEN(db::Query& VIBQ, int VFOL_SAL, int VCTRL);
    // The receivable payments covered by the payment document VTD VSERIE-VFOLIO are no longer covered.
    static void UPDATE_REL_DOC_ONCANCELPAGO(int VTD, int VFOLIO, const QString& VSERIE, TCON_DB& CON);
};

// The documents one payment of a payment document pays (FAC_ELEC_PAGO_DET).
class TCOMPLEMENTOPAGODETDAO {
public:
    // The paid documents of payment VCTRL, by CTRL_DET; their amounts with the decimals of their
    // own currency (MonedaDR), or NUM_DEC when they name none.
    static QList<tpago_docto_rel> GET_ALL_COMP_PAGOS_DET_DATOS(int VFOL_SAL, int VCTRL, TCON_DB& CON, int NUM_DEC);
    // The number of the payment's next paid document: its highest CTRL_DET + 1, or 1.
    static int GET_CTRL(int VFOL_SAL, int VCTRL, TCON_DB& CON);
    // The sum of IMPPAGADO of the payment's paid documents, 0 when it has none.
    static double TOTAL_PAGOS(int VFOL_SAL, int VCTRL, TCON_DB& CON);
    // Re-open the caller's query on the payment's paid-document numbers, and on one paid document.
    static void GET_ALL_COMPL_PAGOS_DET_CTRL_TO_QRY(db::Query& VIBQ2, int VFOLSAL, int vctrl);
    static void GET_DOCTO_REL_DET(db::Query& VIBQ, int VFOLSAL, int vctrl, int VCTRLDET);
};
