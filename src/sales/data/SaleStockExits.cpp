/*
 * Turns document lines into stock movements: a line and its header are copied into the movement
 * poster, and a combo is broken into its components, each built as a line, copied by the same
 * routine and posted at once. One poster serves all the components, so a field that SET_DATOS_ALM
 * does not assign keeps what it held before. Posting uses the connection's own transaction, where
 * a combo that fails halfway leaves its earlier movements for the caller to undo.
 */
#include "sales/data/SaleStockExits.h"
#include "core/base/TCON_DB.h"
#include "core/data/TCOMBOS.h"
#include "inventory/data/TMOV_DIRECTOS.h"
#include "inventory/records/MovementCodes.h"
#include "platform/base/AppError.h"

namespace {

constexpr int CONSIGNMENT = 8;

}  // namespace

void SaleStockExits::SET_DATOS_ALM(TMOV_DIRECTOS& MOV_ALM, const TVENTAGRAL& VENTA, const TVENTADETAILBEAN& ITEM_VENTA,
                                   double VTOT_ITEM, int VMOV_ALM)
{
    MOV_ALM.VALMACEN = VENTA.VALM_MOV;
    MOV_ALM.VALM_MOV = VENTA.VALM_MOV;
    MOV_ALM.VCIA = static_cast<qint16>(VENTA.vcia);
    MOV_ALM.VMAT = ITEM_VENTA.vproducto;
    MOV_ALM.VFECHA = VENTA.VFEHAMOV;
    MOV_ALM.VCANTIDAD = ITEM_VENTA.vcantidad;
    MOV_ALM.VFAC_CONV = ITEM_VENTA.VFC;
    MOV_ALM.VORDEN = VENTA.vfolio;
    MOV_ALM.VVALE = QString::number(VENTA.VFOL_SAL);
    MOV_ALM.VCAM_OR = "0";
    MOV_ALM.VCAM_DEST = "0";
    MOV_ALM.VUNI = ITEM_VENTA.VCAJAS;
    MOV_ALM.VP_COMPRA = 0;
    MOV_ALM.VP_VENTA = VTOT_ITEM;
    MOV_ALM.VPROVEEDOR.clear();
    MOV_ALM.VCVE_UNIDAD = static_cast<qint16>(ITEM_VENTA.VCVE_UNIDAD);
    MOV_ALM.VCTRL = static_cast<qint16>(ITEM_VENTA.Vctrl);
    if (VMOV_ALM == 1) {
        MOV_ALM.VOBSERV = VENTA.vtipo_doc == CONSIGNMENT ? "SALIDA X CONSIGNACION" : "SALIDA X VENTA";
        MOV_ALM.VSTATUS = static_cast<qint16>(ITEM_VENTA.VSTATUS_MOVALM);
    } else {
        MOV_ALM.VOBSERV = "ENTRADA X DEVOLUCION";
        MOV_ALM.VSTATUS = MovCode::ENTRADA_DEVOLUCION;
    }
}

QList<TVENTADETAILBEAN> SaleStockExits::INSERTAR_COMBO_MOVALM(TMOV_DIRECTOS& MOV_ALM, const TVENTAGRAL& VENTA,
                                                              int VMOV_ALM, int Vctrl, int VSTATUS_MOVALM,
                                                              const QString& VCB_PADRE, TCON_DB& VCONN,
                                                              double VCANTIDAD)
{
    db::Query q;
    VCONN.SET_PROPERTIES(q);
    TCOMBOS::GET_ALL_PROD_OF_COMBO(q, VCB_PADRE);
    // Tested before the first post, so a combo without components raises with nothing moved.
    if (q.eof())
        throw AppError("SIN PRODUCTOS EN EL COMBO:" + VCB_PADRE);
    QList<TVENTADETAILBEAN> components;
    for (; !q.eof(); q.next()) {
        TVENTADETAILBEAN c;
        c.vproducto = q.field("MATERIAL").asString().trimmed();
        c.VCB = q.field("CB_PRODUCTO").asString().trimmed();
        // Each component takes the combo's own quantity: 3 combos with a component priced at 10
        // post quantity 3 and amount 30 for it.
        c.vcantidad = VCANTIDAD;
        c.VP_VENTA = VCANTIDAD * q.field("PRECIOV").asDouble();
        c.VFC = q.field("FACTOR_CONV").asDouble();
        c.VCVE_UNIDAD = q.field("UNIDAD").asInt();
        // SET_DATOS_ALM reads both from the line, so the components move under the combo line's
        // number and code.
        c.Vctrl = Vctrl;
        c.VSTATUS_MOVALM = VSTATUS_MOVALM;
        SET_DATOS_ALM(MOV_ALM, VENTA, c, c.VP_VENTA, VMOV_ALM);
        MOV_ALM.INS_ALMACEN(VCONN.DB_.get(), VCONN.DBT_.get());
        components << c;
    }
    return components;
}
