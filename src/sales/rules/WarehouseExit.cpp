/*
 * Takes an exit folio's goods out of the warehouse in two stages. The first marks the folio, posts
 * its stock movements and records the cost-layer work in one transaction, rerun on a conflict. The
 * second posts those layers under the number the first obtained, and hands a failure back as text
 * instead of raising it, because the exit is stored by then.
 */
#include "sales/rules/WarehouseExit.h"
#include "core/base/TCONVERS_.h"
#include "core/base/TCON_DB.h"
#include "inventory/data/TMOV_DIRECTOS.h"
#include "inventory/records/MovementCodes.h"
#include "inventory/rules/PendingLayers.h"
#include "inventory/rules/TINV_PEPS.h"
#include "platform/base/AppError.h"
#include "platform/db/DbError.h"
#include "platform/db/EngineErrors.h"
#include "sales/data/TPREVENTADAO.h"

namespace {

const QString kObserv = "SALIDA X VENTA";

double number(const TMapString& row, const char* field) { return TCONVERS_::STRTOFLOAT_(row.value(field)); }

// The folio's row becomes a warehouse exit; a folio without one gets it.
void markOut(const WarehouseExit::Request& r, TCON_DB& conn)
{
    TPREVENTABEAN pre;
    pre.ID_PREVENTA = r.lines.folio;
    pre.TIPO_MOV = TPREVENTABEAN::WAREHOUSE_EXIT;
    pre.FECHA_MOV = pre.FECHA_MOD = r.time;
    pre.ID_CLIENTE = r.lines.customer;
    pre.SERIE = "0";
    if (!TPREVENTADAO::get_Preventa(pre.ID_PREVENTA, conn)) {
        TPREVENTADAO::INSERTPREV(false, pre, conn);
        return;
    }
    // Marking runs before any movement is posted, so a folio that is already out is refused while
    // its stock is still untouched.
    if (!TPREVENTADAO::markWarehouseExit(pre, conn))
        throw AppError(WarehouseExit::alreadyOut(pre.ID_PREVENTA));
}

// Posts one exit per grouped line of the folio and returns their layer rows.
TLIST_INV_PEPS postExits(const WarehouseExit::Request& r, TCON_DB& conn)
{
    const QString vale = QString::number(r.lines.folio);
    // One movement object serves all the lines, so each pass has to set every field that differs
    // by line, or the previous line's value would be posted again.
    TMOV_DIRECTOS mov;
    TLIST_INV_PEPS layers;
    qint16 ctrl = 0;
    for (const TMapString& line : SaleLinesView::grouped(r.lines, 0, conn)) {
        mov.VALMACEN = mov.VALM_MOV = r.warehouse;
        mov.VCIA = qint16(r.lines.cia);
        mov.VMAT = line.value("PRODUCTO").trimmed();
        mov.VFECHA = r.time;
        mov.VSTATUS = MovCode::SALIDA_VENTA;
        mov.VCANTIDAD = number(line, "CANTIDAD");
        mov.VFAC_CONV = number(line, "FACTOR_CONV");
        mov.VORDEN = 0;
        mov.VOBSERV = kObserv;
        mov.VVALE = vale;
        mov.VCAM_OR = mov.VCAM_DEST = "0";
        mov.VCVE_UNIDAD = qint16(line.value("CVE_UNIDAD").toInt());
        mov.VP_COMPRA = mov.VP_VENTA = 0;
        // Lines are numbered from 1, and the layer below takes the same number in VCTRL_IN: the
        // third line carries 3 in both its movement and its layer.
        mov.VCTRL = ++ctrl;
        mov.INS_ALMACEN(conn.DB_.get(), conn.DBT_.get());

        TOBJ_INV_PEPS layer;
        layer.FECHA = r.time;
        layer.VCIA = r.lines.cia;
        layer.PK_ALMACEN = layer.PK_ALM_MOV = r.warehouse;
        layer.PK_MATERIAL = mov.VMAT;
        layer.C_TIPO_MOV = MovCode::SALIDA_VENTA;
        layer.PK_VALE = vale;
        layer.C_CAN = mov.VCANTIDAD;
        layer.FAC_CONV = mov.VFAC_CONV;
        layer.C_VCO = layer.C_VCD = "0";
        layer.UNIDAD = mov.VCVE_UNIDAD;
        layer.USUARIO = r.userId;
        layer.VCTRL_IN = ctrl;
        layers << layer;
    }
    return layers;
}

}  // namespace

QString WarehouseExit::post(const Request& request, const DirectSaleSave::Database& database)
{
    const QString user = database.params.value(0), password = database.params.value(1);
    TLIST_INV_PEPS layers;
    qint64 lote = 0;
    {
        // This connection lives in the inner block alone, so it is gone before the layer posting
        // below starts.
        TCON_DB own(database.name, user, password);
        // Another workstation's exit of the same folio is waited for a short while, then the
        // whole exit runs again and finds the folio out.
        own.DBT_->params << "lock_timeout=1";
        for (int attempt = 1;; ++attempt) {
            try {
                inTransaction(own, true, [&] {
                    markOut(request, own);
                    // Assigned, not appended: a rerun replaces the layers of the try that was
                    // rolled back.
                    layers = postExits(request, own);
                    // A folio without lines leaves no layer work; lote stays 0 and post returns
                    // empty text after the commit.
                    lote = layers.isEmpty() ? 0 : PendingLayers().record(own, layers);
                });
                break;
            } catch (const db::DbError& e) {
                // Conflicts in tries 1 to 4 go round again; the one in the fifth, or a database
                // error of another kind at any try, reaches the caller.
                if (!e.isConflict() || attempt == ATTEMPTS)
                    throw;
            }
        }
    }
    if (lote == 0)
        return QString();
    // The exit is committed: a failure from here on is a warning, and the recorded layer work
    // waits for the next pass.
    QString failure;
    try {
        TINV_PEPS peps(database.name, user, password);
        failure = peps.EXEC_PENDIENTE(lote, layers);
        peps.FREE_OBJ();
    } catch (const std::exception& e) {
        failure = db::toldAndLogged(e, "WarehouseExit");
    }
    return failure.isEmpty()
               ? failure
               : TINV_PEPS::storedWarning("DE SALIDA FOLIO " + QString::number(request.lines.folio), failure);
}
