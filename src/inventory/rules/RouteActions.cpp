/*
 * Carries out the route screens' writes, each as one unit of work on a connection obtained from
 * connect_. Apart from removeDocument, which opens and closes its connection itself, the writers
 * pass a lambda to inOwnConnection, which runs it inside inTransaction. The class keeps no route
 * state between calls, so each method receives the keys it needs.
 */
#include "inventory/rules/RouteActions.h"
#include "core/base/TCON_DB.h"
#include "core/base/TUTILS_DB.h"
#include "inventory/data/TRUTADAO.h"
#include "inventory/records/RouteStates.h"
#include "inventory/rules/TRUTASERVICE.h"

void RouteActions::inOwnConnection(const std::function<void(TCON_DB&)>& work) const
{
    // The connection is owned here and outlives the work; the lambda must not keep the reference.
    std::unique_ptr<TCON_DB> conn = connect_();
    inTransaction(*conn, true, [&] { work(*conn); });
}

int RouteActions::createRoute(TRUTABEAN route, const QString& login) const
{
    inOwnConnection([&](TCON_DB& conn) {
        // The number is the highest one plus one, read in the transaction that inserts the route:
        // after 41 comes 42. Whatever number, date, user or state the caller put in its copy is
        // overwritten.
        route.ID_RUTA = TRUTADAO::GET_MAX_ID_RUTA(conn) + 1;
        route.FECHA_MOV = TUTILS_DB::SERVER_DATETIME(conn);
        route.USUARIO_N = login;
        route.STATUS_RUTA = RouteState::Pending;
        TRUTADAO::INSERT_RUTA(route, conn);
    });
    return route.ID_RUTA;
}

void RouteActions::updateRoute(TRUTABEAN route) const
{
    inOwnConnection([&](TCON_DB& conn) { TRUTADAO::SAVE_UPDATE_RUTA(route, conn); });
}

void RouteActions::saveFinalKm(int route, int km) const
{
    TRUTABEAN bean;
    bean.ID_RUTA = route;
    // The rest of the bean keeps its defaults; only the route and its final km are meaningful
    // here.
    bean.KM_FIN_RUTA = km;
    inOwnConnection([&](TCON_DB& conn) { TRUTADAO::UPDATE_KM_FIN_RUTA(bean, conn); });
}

void RouteActions::start(int route) const
{
    inOwnConnection([&](TCON_DB& conn) { TRUTASERVICE::CAMBIAR_ESTATUS_RUTA(route, RouteState::OnRoad, conn); });
}

int RouteActions::finish(int route) const
{
    int state = RouteState::Finished;
    inOwnConnection([&](TCON_DB& conn) {
        // Any state other than Error derived from the lines still finishes the route as Finished.
        if (TRUTASERVICE::OBTENER_STATUS_APARTIR_DEL_DETALLE(route, conn) == RouteState::Error)
            state = RouteState::Error;
        TRUTASERVICE::CAMBIAR_ESTATUS_RUTA(route, state, conn);
    });
    return state;
}

void RouteActions::addDocuments(const QList<TRUTADETBEAN>& documents, int route) const
{
    // An empty list returns before a connection is opened.
    if (documents.isEmpty())
        return;
    inOwnConnection([&](TCON_DB& conn) { TRUTASERVICE::INSERT_LIST_VENTAS_TO_RUTA(documents, route, conn); });
}

void RouteActions::removeDocument(int route, int folio, int kind, const QString& serie) const
{
    std::unique_ptr<TCON_DB> conn = connect_();
    TRUTASERVICE::DEL_VENTA_ON_RUTA(route, folio, kind, serie, *conn);
    TCON_DB::CLOSE_CONN(conn.get());
}

void RouteActions::saveLineResult(int route, int folio, int kind, const QString& serie, int ctrl, int state,
                                  const QString& remark) const
{
    inOwnConnection([&](TCON_DB& conn) {
        TRUTADAO::INS_UPDATE_RUTA_DET_DET(route, state, folio, kind, ctrl, serie, remark, conn);
        // Runs in the same transaction as the line's result, so neither is saved without the
        // other. A later good result does not take the error off the document here.
        if (state == RouteState::Error)
            TRUTADAO::UPDATE_STATUS_ON_RUTADET(RouteState::Error, route, folio, kind, serie, conn);
    });
}

void RouteActions::clearSaleRoute(int folio, int kind, const QString& serie) const
{
    inOwnConnection([&](TCON_DB& conn) { TRUTADAO::DEL_RUTA_ON_VENTA(folio, kind, serie, conn); });
}

void RouteActions::deliverAtBranch(int folio, int kind, const QString& serie) const
{
    inOwnConnection([&](TCON_DB& conn) { TRUTADAO::UPDATE_TIPO_ENTREGA_ON_VENTA(0, folio, kind, serie, conn); });
}
