/*
 * Attaches sales documents to delivery routes, detaches them, and moves routes and their documents
 * between states. FOLIO, TIPO_DOC and SERIE together identify a document, and its link to a route
 * is written both in the route's detail and on the sale, so the two must change together. Only the
 * removal opens a transaction here; the other writes leave that to the caller.
 */
#include "inventory/rules/TRUTASERVICE.h"
#include "core/base/TCON_DB.h"
#include "core/base/TIBQ_CONV.h"
#include "core/base/TUTILS_DB.h"
#include "inventory/data/TRUTADAO.h"
#include "inventory/records/RouteStates.h"
#include "platform/db/EngineErrors.h"

TListMapString TRUTASERVICE::OBTENER_LAST_RUTA_BY_UNIDAD_ON_QRY(int VIDUNIDAD, TCON_DB& VCONN)
{
    db::Query q;
    TRUTADAO::OBTENER_LAST_RUTA_BY_UNIDAD_ON_QRY(VIDUNIDAD, q, VCONN);
    return TIBQ_CONV::IBQTOLIST(q);
}

TListMapString TRUTASERVICE::OBTENER_RUTA_DETALLE_ON_LIST(int ID_RUTA, TCON_DB& VCONN)
{
    db::Query q;
    TRUTADAO::OBTENER_RUTA_DETALLE_ON_QRY(ID_RUTA, q, VCONN);
    return TIBQ_CONV::IBQTOLIST(q);
}

int TRUTASERVICE::OBTENER_STATUS_APARTIR_DEL_DETALLE(int ID_RUTA, TCON_DB& VCONN)
{
    int result = RouteState::Pending;
    for (const TMapString& doc : OBTENER_RUTA_DETALLE_ON_LIST(ID_RUTA, VCONN)) {
        db::Query lines;
        TRUTADAO::OBTENER_RUTA_DETALLE_ALL_DET(ID_RUTA, doc.value("FOLIO").toInt(), doc.value("TIPO_DOC").toInt(),
                                               doc.value("SERIE"), lines, VCONN);
        for (; !lines.eof(); lines.next()) {
            const int state = lines.field("STATUS_RDD").asInt();
            // Only states above Finished replace the initial Pending, and the last one read wins,
            // not the highest. A route whose lines are all Finished therefore still answers
            // Pending.
            if (state > RouteState::Finished)
                result = state;
        }
    }
    return result;
}

void TRUTASERVICE::INSERT_LIST_VENTAS_TO_RUTA(const QList<TRUTADETBEAN>& VENTAS, int ID_RUTA, TCON_DB& VCONN)
{
    for (const TRUTADETBEAN& doc : VENTAS) {
        // Three writes belong to each document: the route's detail, the route on the sale and its
        // delivery type. If one throws, the caller has to undo the earlier ones.
        TRUTADAO::INSERT_VENTA_ON_RUTA(ID_RUTA, RouteState::Pending, doc.FOLIO, doc.TIPO_DOC, doc.SERIE, VCONN);
        TRUTADAO::UPDATE_RUTA_ON_VENTA(ID_RUTA, doc.FOLIO, doc.TIPO_DOC, doc.SERIE, VCONN);
        TRUTADAO::UPDATE_TIPO_ENTREGA_ON_VENTA(1, doc.FOLIO, doc.TIPO_DOC, doc.SERIE, VCONN);
    }
}

void TRUTASERVICE::DEL_VENTA_ON_RUTA(int VIDRUTA, int VFOLIO, int VTD, const QString& VSERIE, TCON_DB& VCONN)
{
    // Lines go first, then the document's row that groups them, then the route on the sale. The
    // transaction keeps both sides in agreement if a step fails.
    inTransaction(VCONN, false, [&] {
        TRUTADAO::DEL_ALL_VENTA_ON_RUTA_DET_DET(VIDRUTA, VFOLIO, VTD, VSERIE, VCONN);
        TRUTADAO::DEL_VENTA_RUTA_DETALLE(VIDRUTA, VFOLIO, VTD, VSERIE, VCONN);
        TRUTADAO::DEL_RUTA_ON_VENTA(VFOLIO, VTD, VSERIE, VCONN);
    });
}

void TRUTASERVICE::CAMBIAR_ESTATUS_RUTA(int ID_RUTA, int STATUS, TCON_DB& VCONN)
{
    try {
        TRUTADAO::UPDATE_RUTA_DINAMICO(STATUS, "STATUS_RUTA", ID_RUTA, VCONN);
        const QDateTime now = TUTILS_DB::SERVER_DATETIME(VCONN);
        // Any state below Finished stamps the start date again; Finished and above stamp the end
        // date and also finish the documents, except those in error.
        if (STATUS < RouteState::Finished) {
            TRUTADAO::UPDATE_RUTA_DINAMICO(now, "FECHA_INI_RUTA", ID_RUTA, VCONN);
        } else {
            TRUTADAO::UPDATE_RUTA_DINAMICO(now, "FECHA_FIN_RUTA", ID_RUTA, VCONN);
            TRUTADAO::UPDATE_STATUS_ON_RUTADET_ALL_EXCEPT_ERROR(RouteState::Finished, ID_RUTA, VCONN);
        }
    } catch (const std::exception& e) {
        // Rethrown with a message for the user; no rollback is done here.
        db::raiseAs("Error AL ACTUALIZAR RUTA", e);
    }
}

void TRUTASERVICE::CANCEL_VENTA_ON_RUTAS(int VFOLIO, int VTD, const QString& SERIE, TCON_DB& VCONN)
{
    db::Query routes;
    TRUTADAO::OBTENER_RUTA_BY_VENTA(VFOLIO, VTD, SERIE, routes, VCONN);
    // A sale may appear on several routes. Entries already at Finished or beyond keep their state,
    // so past deliveries are not rewritten.
    for (; !routes.eof(); routes.next())
        if (routes.field("STATUS_RD").asInt() < RouteState::Finished)
            TRUTADAO::UPDATE_STATUS_ON_RUTADET(RouteState::Cancelled, routes.field("ID_RUTA").asInt(), VFOLIO, VTD,
                                               SERIE, VCONN);
}
