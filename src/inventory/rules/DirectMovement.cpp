/*
 * Looks up a product and its stock, works out the figures shown for a direct entry or exit, and
 * posts the movement. The database methods open their own connections from the run's settings, so
 * no transaction spans two calls. Saving needs the product returned by the lookup, since unit,
 * factor and barcode come from it. It has two stages: the movement and its pending layer work are
 * written in one transaction, and the layers are then processed separately.
 */
#include "inventory/rules/DirectMovement.h"
#include "core/base/FormatFloat.h"
#include "core/base/SystemFormat.h"
#include "core/base/TCONVERS_.h"
#include "core/base/TCON_DB.h"
#include "core/base/TUTILS_DB.h"
#include "core/data/TprodDao.h"
#include "inventory/data/TMOV_DIRECTOS.h"
#include "inventory/records/MovementCodes.h"
#include "inventory/rules/PendingLayers.h"
#include "inventory/rules/TINV_PEPS.h"
#include "platform/base/AppError.h"

DirectMovement::DirectMovement(Run run) : run_(std::move(run)) {}

DirectMovement::Lookup DirectMovement::lookup(const QString& barcode) const
{
    TCON_DB conn(run_.database, run_.line1, run_.line2);
    return inTransaction(conn, true, [&] {
        TprodDao dao;
        dao.PRODUCTO.COD_BAR = barcode.trimmed();
        dao.PRODUCTO.CIA = run_.cia;
        dao.PRODUCTO.IVA = run_.iva;
        dao.ALMACEN = run_.almacenDefault;
        db::Query q;
        dao.GET_PROD_BY_CB(q, conn, "", 1, false, false, TprodDao::CB_EXACTO);
        // Moves to the last row so that the count covers the whole result. With more than one
        // match only the error is filled in; otherwise a second call with the same arguments
        // builds the product.
        q.last();
        Lookup found;
        if (q.recordCount() > 1)
            found.error = MSG_CB_REPETIDO;
        else
            found.product = dao.GET_PROD_BY_CB_RETURN_MATERIA(conn, "", 1, false, false, TprodDao::CB_EXACTO);
        return found;
    });
}

std::optional<QString> DirectMovement::productName(const QString& material) const
{
    TCON_DB conn(run_.database, run_.line1, run_.line2);
    return inTransaction(conn, true, [&]() -> std::optional<QString> {
        db::Query q;
        conn.SET_PROPERTIES(q);
        q.setSQL("SELECT M.MATERIAL,M.NOMBRE  FROM MATERIA M WHERE M.MATERIAL=:VMAT  ORDER BY M.NOMBRE ");
        q.bind("VMAT", material.trimmed());
        q.open();
        // No value means the key does not exist, which differs from a product whose name is blank.
        if (q.eof())
            return std::nullopt;
        return q.field("NOMBRE").asString().trimmed();
    });
}

double DirectMovement::stock(const QString& almacen, const QString& material) const
{
    if (almacen.trimmed().isEmpty())
        return 0;
    TCON_DB conn(run_.database, run_.line1, run_.line2);
    return inTransaction(conn, true, [&] {
        db::Query q;
        conn.SET_PROPERTIES(q);
        q.setSQL(" Select e.final from existencia E where E.MATERIAL=:vprod AND E.ALMACEN=:VALM");
        q.bind("vprod", material.trimmed()).bind("VALM", almacen.trimmed());
        q.open();
        // A product with no stock row in this warehouse counts as 0, the same answer a blank
        // warehouse gets without connecting.
        return q.eof() ? 0.0 : q.field("FINAL").asDouble();
    });
}

double DirectMovement::subtotal(const QString& cantidad, const QString& factor)
{
    // A quantity of "3" with a factor of "12.5" gives 37.5.
    return TCONVERS_::STRTOFLOAT_(cantidad.trimmed()) * TCONVERS_::STRTOFLOAT_(factor.trimmed());
}

double DirectMovement::total(Kind kind, double stock, double subtotal)
{
    // Every kind other than ENTRADA subtracts. From a stock of 100, a subtotal of 37.5 gives 137.5
    // on entry and 62.5 on exit; the result may be negative.
    return kind == ENTRADA ? stock + subtotal : stock - subtotal;
}

QString DirectMovement::stockText(double stock) { return formatFloat("###,###.00", stock); }

QString DirectMovement::totalText(double total) { return formatFloat("#,###,###.00", total); }

DirectMovement::Result DirectMovement::save(const Entry& entry, const TMATERIA& product) const
{
    Result result;
    if (entry.kind == NINGUNO || entry.almacen.trimmed().isEmpty()) {
        result.messages << MSG_SIN_MOVIMIENTO;
        return result;
    }
    // The unit, factor and barcode posted are the looked-up product's: a key typed over it
    // would post another product's.
    const QString material = entry.material.trimmed();
    if (material.isEmpty() || material != product.MATERIAL.trimmed()) {
        result.messages << MSG_SIN_MATERIAL;
        return result;
    }
    // Unlike the price below, a quantity that cannot be read raises instead of returning a
    // message.
    const double cantidad = sysfmt::toFloatOrRaise(entry.cantidad.trimmed());
    // Written as a negation so that NaN is refused along with zero and negatives.
    if (!(cantidad > 0)) {
        result.messages << MSG_CANTIDAD;
        return result;
    }
    const double precio = TCONVERS_::STRTOFLOAT_(entry.precio.trimmed());
    const int code = entry.kind == ENTRADA ? MovCode::ENTRADA_DIRECTA : MovCode::SALIDA_DIRECTA;
    const QString almacen = entry.almacen.trimmed();

    // Declared outside the block because the layer processing needs both after this connection is
    // gone.
    TLIST_INV_PEPS layers;
    qint64 lote = 0;
    {
        TCON_DB conn(run_.database, run_.line1, run_.line2);
        inTransaction(conn, true, [&] {
            const QDateTime fecha = TUTILS_DB::SERVER_DATETIME(conn);
            db::StoredProc stockRow = conn.storedProc("INS_UP_EXISTENCIAS");
            stockRow.bind("CIA", run_.cia).bind("ALMACEN", almacen).bind("MATERIAL", material);
            stockRow.execProc();

            TMOV_DIRECTOS mov;
            mov.VALMACEN = almacen;
            mov.VCIA = qint16(run_.cia);
            mov.VMAT = material;
            mov.VFECHA = fecha;
            mov.VSTATUS = qint16(code);
            mov.VCANTIDAD = cantidad;
            mov.VFAC_CONV = product.FAC_CONV;
            mov.VORDEN = 0;
            mov.VOBSERV = entry.observ;
            mov.VVALE = mov.VCAM_OR = mov.VCAM_DEST = "0";
            mov.VUNI = TCONVERS_::STRTOINT_(entry.cajas.trimmed());
            mov.VALM_MOV = run_.almacenDefault;
            // The amount of the whole movement, not the unit price: 4 at 25 is 100. The layer row
            // below carries the same figure.
            mov.VP_COMPRA = precio * cantidad;
            mov.VP_VENTA = 0;
            mov.VPROVEEDOR = "INI";
            mov.VCVE_UNIDAD = qint16(product.CVE_UNIDAD);
            mov.VCTRL = 1;
            mov.INS_ALMACEN(conn.DB_.get(), conn.DBT_.get());

            // Repeats the movement's date, quantity, factor and code, so the layer work describes
            // exactly what was posted.
            TOBJ_INV_PEPS row;
            row.FECHA = fecha;
            row.VCIA = run_.cia;
            row.PK_MATERIAL = material;
            row.P_COMPRA = precio * cantidad;
            row.UNIDAD = product.CVE_UNIDAD;
            row.C_CAN = cantidad;
            row.FAC_CONV = product.FAC_CONV;
            row.CB = product.COD_BAR.trimmed();
            row.USUARIO = run_.userId;
            row.PK_ALMACEN = row.PK_ALM_MOV = almacen;
            row.PK_VALE = row.C_VCO = row.C_VCD = "0";
            row.C_TIPO_MOV = code;
            layers << row;
            // Recorded in the movement's own transaction, so neither is kept without the other;
            // the number returned identifies this work for processing afterwards.
            lote = PendingLayers().record(conn, layers);
        });
    }
    // Reached only when the transaction did not raise. Failures from here on add messages but do
    // not undo the movement.
    result.saved = true;

    TINV_PEPS peps(run_.database, run_.line1, run_.line2);
    if (!peps.EXEC_PENDIENTE(lote, layers).isEmpty())
        result.messages << "INV PEPS NO GUARDADO:" + material;  // stays on record for the next pass
    // Purchase prices are touched only when the entry asks for it, and a failure here is reported
    // without changing the saved result.
    if (entry.updatePrice && !peps.UPDATE_PRECIOS_COMPRA(layers, run_.params).isEmpty())
        result.messages << "No se guardo en el historico de precios: " + material;
    peps.FREE_OBJ();
    // Added last, after any warnings, so callers should read the whole list and use the saved flag
    // to tell whether the movement was posted.
    result.messages << MSG_GUARDADO;
    return result;
}
