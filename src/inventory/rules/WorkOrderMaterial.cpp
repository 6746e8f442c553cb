#include "inventory/rules/WorkOrderMaterial.h"
#include "core/base/SystemFormat.h"
#include "core/base/TCON_DB.h"
#include "core/base/TUTILS_DB.h"
#include "inventory/data/TMOV_ALMDAO.h"
#include "inventory/data/TMOV_DIRECTOS.h"
#include "inventory/data/TOT_MATERIA_DAO.h"
#include "inventory/records/MovementCodes.h"
#include "inventory/rules/PendingLayers.h"
#include "inventory/rules/TINV_PEPS.h"
#include "platform/base/AppError.h"
#include "platform/db/EngineErrors.h"
#include "platform/db/Query.h"

namespace {

// The document kind the layers know a work order's pieces by.
constexpr qint16 DOC_ORDEN_TRABAJO = MovCode::SALIDA_OT;
constexpr int CIA = 1;

TOBJ_INV_PEPS layerRow(const QString& almacen, int folioOt, int ctrl, const QString& material, const QDateTime& fecha,
                       int userId)
{
    TOBJ_INV_PEPS row;
    row.FECHA = fecha;
    row.VCIA = CIA;
    row.PK_ALMACEN = row.PK_ALM_MOV = almacen;
    row.PK_MATERIAL = material;
    row.PK_VALE = QString::number(folioOt);
    row.C_VCO = row.C_VCD = "0";
    row.VCTRL_IN = ctrl;
    row.USUARIO = userId;
    row.DOC_TIPO = DOC_ORDEN_TRABAJO;
    row.DOC_FOLIO = folioOt;
    return row;
}

// What the exits of one material line put in the ledger, in base units.
double exitQuantity(TCON_DB& conn, const QString& almacen, const QString& vale, const QString& material, int ctrl)
{
    db::Query q;
    conn.SET_PROPERTIES(q);
    q.setSQL("SELECT COALESCE(SUM(CANTIDAD), 0) CANTIDAD FROM MOVALM WHERE CIA=1 AND ALMACEN=:VALMACEN "
             "AND MATERIAL=:VMATERIAL AND STATUS=:VSTATUS AND VALE=:VVALE AND CTRL=:VCTRL");
    q.bind("VALMACEN", almacen).bind("VMATERIAL", material).bind("VSTATUS", MovCode::SALIDA_OT);
    q.bind("VVALE", vale).bind("VCTRL", ctrl);
    q.open();
    return q.field("CANTIDAD").asDouble();
}

}  // namespace

WorkOrderMaterial::WorkOrderMaterial(Run run) : run_(std::move(run)) {}

QString WorkOrderMaterial::assign(int folioOt, int ctrlOt, const Product& product, const QString& cantidad,
                                  const QDateTime& fecha) const
{
    if (product.material.trimmed().isEmpty())
        return "Error NO EXISTE PRODUCTO A ASIGNAR...";
    double quantity = 0;
    try {
        quantity = sysfmt::toFloatOrRaise(cantidad.trimmed());
    } catch (const std::exception& e) {
        return "error:" + errorText(e);
    }
    if (!(quantity > 0))
        return "Cantidad no válida, favor de verificar ...";
    TLIST_INV_PEPS layers;
    qint64 lote = 0;
    try {
        TCON_DB conn(run_.database, run_.line1, run_.line2);
        inTransaction(conn, true, [&] {
            TOT_MATERIA_BEAN bean;
            bean.FOLIO_OT = folioOt;
            bean.CTRL_OT = ctrlOt;
            bean.MATERIAL = product.material.trimmed();
            bean.CB = product.cb;
            bean.FC = product.factor;
            bean.CVE_UNIDAD = product.unidad;
            bean.CANTIDAD = quantity;
            bean.CTRL = TOT_MATERIA_DAO::GET_CTRL(folioOt, conn);
            TOT_MATERIA_DAO::INSERT_OT_MATERIA(bean, conn);

            TMOV_DIRECTOS mov;
            mov.VALMACEN = mov.VALM_MOV = run_.almacen;
            mov.VCIA = CIA;
            mov.VMAT = bean.MATERIAL;
            mov.VFECHA = fecha;
            mov.VCANTIDAD = quantity;
            mov.VFAC_CONV = product.factor;
            mov.VORDEN = folioOt;
            mov.VVALE = QString::number(folioOt);
            mov.VCAM_OR = mov.VCAM_DEST = "0";
            mov.VCVE_UNIDAD = product.unidad;
            mov.VCTRL = qint16(bean.CTRL);
            mov.VOBSERV = "SALIDA X OT";
            mov.VSTATUS = MovCode::SALIDA_OT;
            mov.INS_ALMACEN(conn.DB_.get(), conn.DBT_.get());

            TOBJ_INV_PEPS row = layerRow(run_.almacen, folioOt, bean.CTRL, bean.MATERIAL, fecha, run_.userId);
            row.C_TIPO_MOV = MovCode::SALIDA_OT;
            row.C_CAN = quantity;
            row.FAC_CONV = product.factor;
            layers << row;
            lote = PendingLayers().record(conn, layers);
        });
    } catch (const std::exception& e) {
        return "error:" + db::toldAndLogged(e, "WorkOrderMaterial");
    }
    TINV_PEPS peps(run_.database, run_.line1, run_.line2);
    peps.EXEC_PENDIENTE(lote, layers);  // a failure stays on record for the next pass
    peps.FREE_OBJ();
    return QString();
}

QString WorkOrderMaterial::remove(int folioOt, int ctrlOt, int ctrl, const QString& material) const
{
    const QString product = material.trimmed();
    const QString vale = QString::number(folioOt);
    TLIST_INV_PEPS layers;
    qint64 lote = 0;
    try {
        TCON_DB conn(run_.database, run_.line1, run_.line2);
        inTransaction(conn, true, [&] {
            // The exit is only this order line's when the line held that material line.
            if (!TOT_MATERIA_DAO::DEL_ITEM(folioOt, ctrlOt, ctrl, conn))
                return;
            const double taken = exitQuantity(conn, run_.almacen, vale, product, ctrl);
            TMOV_ALMDAO::DELETE_ITEM_MOVALM_ON_OC(run_.almacen, vale, product, ctrl, conn);
            if (taken > 0) {
                TOBJ_INV_PEPS row =
                    layerRow(run_.almacen, folioOt, ctrl, product, TUTILS_DB::SERVER_DATETIME(conn), run_.userId);
                row.C_TIPO_MOV = MovCode::ENTRADA_DEVOLUCION;
                row.C_CAN = taken;
                row.FAC_CONV = 1;
                layers << row;
                lote = PendingLayers().record(conn, layers);
            }
        });
    } catch (const std::exception& e) {
        return db::toldAndLogged(e, "WorkOrderMaterial");
    }
    if (lote != 0) {
        TINV_PEPS peps(run_.database, run_.line1, run_.line2);
        peps.EXEC_PENDIENTE(lote, layers);
        peps.FREE_OBJ();
    }
    return QString();
}
