/*
 * Brings consigned goods back into stock in two stages. SAVE_CONSIGNACION first marks the
 * consignment, enters its lines through REGRESAR_PRODUCTOS and records the layer work, all in one
 * transaction, so they stand or fall together. Only after that commit does a second connection
 * post the layers, found again by the lot number. A failure in the first stage gives FAILED; one
 * in the second only adds a warning, because the goods are already in. The checks in refusal and
 * returnPresentations are not called from the save: they serve the caller beforehand.
 */
#include "sales/rules/TCONSIGBUSINESS.h"
#include "core/base/TCONVERS_.h"
#include "core/base/TCON_DB.h"
#include "core/data/TprodDao.h"
#include "inventory/data/TMOV_DIRECTOS.h"
#include "inventory/records/MovementCodes.h"
#include "inventory/rules/PendingLayers.h"
#include "inventory/rules/TINV_PEPS.h"
#include "platform/base/AppError.h"
#include "platform/db/EngineErrors.h"
#include "platform/db/Query.h"

namespace {

const QString kObserv = "ENTRADA X CAN CONSIG";

// Marks the consignment settled; false when it is missing or already settled. The row stays
// locked until the settlement ends, so a second workstation settling it waits and is refused.
bool markSettled(const TCONSIGBUSINESS::Consignment& c, TCON_DB& conn)
{
    db::Query q;
    conn.SET_PROPERTIES(q);
    // The test for an open consignment sits in the UPDATE itself, so nothing can slip in between
    // reading the status and setting it. A null ESTATUS counts as open.
    q.setSQL("UPDATE CONSIGNACION SET ESTATUS=1 WHERE TIPO_DOC_CON=:VTD AND FOLIO_CON=:VFOL AND SERIE_CON=:VSERIE "
             "AND COALESCE(ESTATUS,0)=0");
    q.bind("VTD", c.tipoDoc).bind("VFOL", c.folio).bind("VSERIE", c.serie);
    q.exec();
    return q.rowsAffected() == 1;
}

}  // namespace

QString TCONSIGBUSINESS::refusal(const TListMapString& lines)
{
    if (lines.isEmpty())
        return kNoLines;
    // Zero passes; only a quantity below zero refuses the whole set.
    for (const TMapString& line : lines)
        if (TCONVERS_::STRTOFLOAT_(line.value("CANTIDAD_VENDIDA2")) < 0)
            return kNegative;
    return QString();
}

TListMapString TCONSIGBUSINESS::returnPresentations(const QString& product, double factor, int VCIA, TCON_DB& conn)
{
    TListMapString offered;
    // For a line consigned at factor 12, presentations of 12, 6 and 1 are offered and one of 24 is
    // left out. A product without a list gives an empty result.
    for (const TMapString& row :
         TprodDao::LIST_PROD_DETALLE_FROM_PRODGRAL(product.trimmed(), conn, VCIA).value_or(TListMapString{}))
        if (TCONVERS_::STRTOFLOAT_(row.value("FACTOR_CONV")) <= factor)
            offered << row;
    return offered;
}

TLIST_INV_PEPS TCONSIGBUSINESS::REGRESAR_PRODUCTOS(int VCIA, const QString& VALMACEN, TCON_DB& conn,
                                                   const Consignment& c, const QDateTime& VFECHA, int userId)
{
    db::Query lines;
    conn.SET_PROPERTIES(lines);
    lines.setSQL(
        "SELECT CTRL,PRODUCTO,CB,CANTIDAD,FACTOR_CONV,CVE_UNIDAD FROM CONSIGNACION_DET WHERE TIPO_DOC_CON=:VTD "
        "AND FOLIO_CON=:VFOL AND SERIE_CON=:VSERIE ORDER BY CTRL");
    lines.bind("VTD", c.tipoDoc).bind("VFOL", c.folio).bind("VSERIE", c.serie);
    lines.open();
    const QString vale = QString::number(c.folio);
    // One movement object serves all the lines, so a field that differs by line must be set again
    // on each pass or it keeps the previous line's value.
    TMOV_DIRECTOS mov;
    TLIST_INV_PEPS layers;
    for (; !lines.eof(); lines.next()) {
        mov.VALMACEN = mov.VALM_MOV = VALMACEN;
        mov.VCIA = qint16(VCIA);
        mov.VMAT = lines.field("PRODUCTO").asString().trimmed();
        mov.VFECHA = VFECHA;
        mov.VSTATUS = MovCode::ENTRADA_DEVOLUCION;
        // The stored consigned quantity comes back whole; the sold quantity that refusal looks at
        // plays no part here.
        mov.VCANTIDAD = lines.field("CANTIDAD").asDouble();
        mov.VFAC_CONV = lines.field("FACTOR_CONV").asDouble();
        mov.VORDEN = 0;
        mov.VOBSERV = kObserv;
        mov.VVALE = mov.VFACTURA = vale;
        mov.VCAM_OR = mov.VCAM_DEST = "0";
        mov.VUNI = 1;
        mov.VP_COMPRA = 0;
        mov.VCVE_UNIDAD = qint16(lines.field("CVE_UNIDAD").asInt());
        mov.VCTRL = qint16(lines.field("CTRL").asInt());
        mov.INS_ALMACEN(conn.DB_.get(), conn.DBT_.get());

        // Names the consignment document, so its own exits' layers come back.
        TOBJ_INV_PEPS layer;
        layer.FECHA = VFECHA;
        layer.VCIA = VCIA;
        layer.PK_ALMACEN = layer.PK_ALM_MOV = VALMACEN;
        layer.PK_MATERIAL = mov.VMAT;
        layer.C_TIPO_MOV = MovCode::ENTRADA_DEVOLUCION;
        layer.PK_VALE = vale;
        // Quantity, factor, unit and line number are copied from the movement just posted, so the
        // layer row and the stock entry describe the same goods.
        layer.C_CAN = mov.VCANTIDAD;
        layer.FAC_CONV = mov.VFAC_CONV;
        layer.C_VCO = layer.C_VCD = "0";
        layer.UNIDAD = mov.VCVE_UNIDAD;
        layer.CB = lines.field("CB").asString();
        layer.USUARIO = userId;
        layer.VCTRL_IN = mov.VCTRL;
        layer.DOC_TIPO = qint16(c.tipoDoc);
        layer.DOC_SERIE = c.serie;
        layer.DOC_FOLIO = c.folio;
        layers << layer;
    }
    return layers;
}

TRESUL_PROCESO TCONSIGBUSINESS::SAVE_CONSIGNACION(int VCIA, const QString& VALMACEN,
                                                  const DirectSaleSave::Database& database, const Consignment& c,
                                                  const QDateTime& VFECHA, int userId)
{
    TRESUL_PROCESO result;
    result.DESC_RES = kStarted;
    const QString user = database.params.value(0), password = database.params.value(1);
    TLIST_INV_PEPS layers;
    qint64 lote = 0;
    // Declared outside the try because the handler reads it: an already settled consignment
    // answers with plain kSettled, while other failures get the "ERROR:" prefix and go through the
    // log.
    bool settled = false;
    try {
        TCON_DB own(database.name, user, password);
        own.DBT_->params << "lock_timeout=1";
        inTransaction(own, true, [&] {
            // Marking comes before any stock entry: it takes the row lock that keeps a second
            // settlement from entering the same goods.
            settled = !markSettled(c, own);
            if (settled)
                throw AppError(kSettled);
            layers = REGRESAR_PRODUCTOS(VCIA, VALMACEN, own, c, VFECHA, userId);
            // A consignment without lines records nothing and leaves lote at 0, which ends the
            // method below as finished with no layers to post.
            lote = layers.isEmpty() ? 0 : PendingLayers().record(own, layers);
        });
    } catch (const std::exception& e) {
        result.STATUS_ID = TRESUL_PROCESO::FAILED;
        result.DESC_RES = settled ? kSettled : "ERROR:" + db::toldAndLogged(e, "TCONSIGBUSINESS");
        return result;
    }
    result.STATUS_ID = TRESUL_PROCESO::FINISHED;
    result.DESC_RES = kFinished;
    if (lote == 0)
        return result;
    // The entries are committed: a layer failure from here on waits on record for the next pass.
    QString failure;
    try {
        TINV_PEPS peps(database.name, user, password);
        failure = peps.EXEC_PENDIENTE(lote, layers);
        peps.FREE_OBJ();
    } catch (const std::exception& e) {
        failure = db::toldAndLogged(e, "TCONSIGBUSINESS");
    }
    // The status stays FINISHED here. Reporting a failure would invite a repeat, which markSettled
    // would refuse anyway.
    if (!failure.isEmpty())
        result.DESC_RES +=
            "\n"
            + TINV_PEPS::storedWarning(QString("DE CONSIGNACION SERIE %1 FOLIO %2").arg(c.serie.trimmed()).arg(c.folio),
                                       failure);
    return result;
}
