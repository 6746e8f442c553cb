#pragma once
#include "sales/records/TVENTADETAILBEAN.h"
#include "sales/records/TVENTAGRAL.h"
#include <QList>

class TCON_DB;
class TMOV_DIRECTOS;

// The stock movements of a document's lines, posted through the stock-movement poster in the
// caller's transaction.
class SaleStockExits {
public:
    // Product key of the line that stands for a combo: its components move, it never does.
    static inline const QString COMBO = "COMBO1";

    // Fills the poster for one line: VTOT_ITEM is the line's sale amount. VMOV_ALM 1 is an exit
    // under the line's movement code ("SALIDA X VENTA", or "SALIDA X CONSIGNACION" for kind 8),
    // any other value an entry by return (code 8).
    static void SET_DATOS_ALM(TMOV_DIRECTOS& MOV_ALM, const TVENTAGRAL& VENTA, const TVENTADETAILBEAN& ITEM_VENTA,
                              double VTOT_ITEM, int VMOV_ALM);
    // Posts every component of the combo with barcode VCB_PADRE, each with the combo line's
    // quantity at its price in the combo, and returns them as lines (product, barcode, unit,
    // factor, quantity, VP_VENTA the amount posted). Raises "SIN PRODUCTOS EN EL COMBO:" +
    // barcode when the combo has no active component.
    static QList<TVENTADETAILBEAN> INSERTAR_COMBO_MOVALM(TMOV_DIRECTOS& MOV_ALM, const TVENTAGRAL& VENTA, int VMOV_ALM,
                                                         int Vctrl, int VSTATUS_MOVALM, const QString& VCB_PADRE,
                                                         TCON_DB& VCONN, double VCANTIDAD);
};
