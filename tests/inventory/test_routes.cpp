/*
 * Follows delivery routes through the database: creating them, adding and removing sales,
 * recording results, finishing, and the queries that list them. Most steps go through actions(),
 * while some call TRUTADAO or TRUTASERVICE directly on a connection that the test commits itself;
 * the outcome is read back from the tables. Routes and their documents share state numbers: both
 * begin at 0 and end at 5, or at 6 when a delivery error counts, and a started route is at 1. A
 * document can also be cancelled, at -1.
 */
#include "RouteFixture.h"
#include "core/base/TIBQ_CONV.h"
#include "inventory/data/TRUTADAO.h"
#include "inventory/rules/TRUTASERVICE.h"
#include "platform/base/AppError.h"
#include "sales/data/SaleLoader.h"

namespace {

using Routes = RouteFixture;

TEST_F(Routes, LifeOfARouteFromCreationToFinishWithOneDeliveryError)
{
    sale(1, 1);
    sale(2, 2);
    // Five seconds of slack, so a small difference between this clock and the stored time does not
    // fail the check.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-5);
    const int route = newRoute();
    EXPECT_EQ(route, 1);
    EXPECT_EQ(routeState(route), 0);
    EXPECT_EQ(read("SELECT USUARIO_N FROM RUTA").toString().trimmed(), "ADMIN");
    EXPECT_GE(read("SELECT FECHA_MOV FROM RUTA").toDateTime(), before);

    // Adding a document writes in several places: its row on the route, the route number on the
    // sale and the delivery type in VENTA_EXTRADATA.
    actions().addDocuments({doc(1, 1), doc(2, 2)}, route);
    EXPECT_EQ(docState(route, 1, 1), 0);
    EXPECT_EQ(read("SELECT ID_RUTA FROM VENTA WHERE FOLIO = 2").toInt(), route);
    EXPECT_EQ(read("SELECT TIPO_ENTREGA FROM VENTA_EXTRADATA WHERE FOLIO = 1").toInt(), 1);

    actions().start(route);
    EXPECT_EQ(routeState(route), 1);
    EXPECT_FALSE(read("SELECT FECHA_INI_RUTA FROM RUTA").isNull());
    EXPECT_TRUE(read("SELECT FECHA_FIN_RUTA FROM RUTA").isNull());

    actions().saveLineResult(route, 1, 1, "F", 2, 6, "CAJA ROTA");
    EXPECT_EQ(docState(route, 1, 1), 6);
    EXPECT_EQ(read("SELECT OBSERVA FROM RUTA_DET_DET WHERE CTRL = 2").toString(), "CAJA ROTA");

    // finish returns the state it leaves the route in. One document at 6 makes the route 6, while
    // the second, with no result saved, goes from 0 to 5.
    EXPECT_EQ(actions().finish(route), 6);
    EXPECT_EQ(routeState(route), 6);
    EXPECT_EQ(docState(route, 1, 1), 6);
    EXPECT_EQ(docState(route, 2, 2), 5);
    EXPECT_FALSE(read("SELECT FECHA_FIN_RUTA FROM RUTA").isNull());
}

TEST_F(Routes, FinishingLeavesCancelledDocumentsCancelledAndIgnoresTheirErrors)
{
    const int empty = newRoute();
    // A route with no documents has no errors either, so it ends at 5.
    EXPECT_EQ(actions().finish(empty), 5);
    EXPECT_EQ(routeState(empty), 5);

    sale(1, 1);
    sale(2, 2);
    const int route = newRoute();
    actions().addDocuments({doc(1, 1), doc(2, 2)}, route);
    actions().start(route);
    auto conn = connect();
    // The error line is stored first and the document cancelled after it, so an error result is
    // still on file when the route is finished.
    TRUTADAO::INS_UPDATE_RUTA_DET_DET(route, 6, 1, 1, 1, "F", "", *conn);
    TRUTADAO::UPDATE_STATUS_ON_RUTADET(-1, route, 1, 1, "F", *conn);
    TCON_DB::COMMIT(conn.get(), true);
    // The route ends at 5 and not 6 because the only error belongs to the cancelled document,
    // which also keeps its -1.
    EXPECT_EQ(actions().finish(route), 5);
    EXPECT_EQ(docState(route, 1, 1), -1);
    EXPECT_EQ(docState(route, 2, 2), 5);
}

TEST_F(Routes, ACancelledSaleLeavesOnlyTheRoutesWhereItWasPending)
{
    sale(1, 1);
    sale(2, 2);
    const int delivered = newRoute();
    const int pending = newRoute();
    actions().addDocuments({doc(1, 1)}, delivered);
    // Finished without being started: its document still goes to 5, and the same sale can then be
    // added to a second route.
    actions().finish(delivered);
    actions().addDocuments({doc(1, 1), doc(2, 2)}, pending);

    auto conn = connect();
    TRUTASERVICE::CANCEL_VENTA_ON_RUTAS(1, 1, "F", *conn);
    // Read on the same connection before the commit, which already sees the cancellation. The
    // lists leave the cancelled sale out, although its row stays on the route with -1, as checked
    // below.
    EXPECT_EQ(TRUTASERVICE::OBTENER_RUTA_DETALLE_ON_LIST(pending, *conn).size(), 1);
    EXPECT_EQ(TRUTADAO::OBTENER_VENTAS_FROM_RUTA_ON_LIST(pending, *conn).size(), 1);
    const TListMapString goods = TRUTADAO::OBTENER_PRODUCTOS_FROM_RUTA_ON_LIST(pending, *conn);
    // Both goods rows belong to sale 2; those of sale 1 are gone with it.
    ASSERT_EQ(goods.size(), 2);
    EXPECT_EQ(goods.first().value("FOLIO"), "2");
    EXPECT_EQ(goods.first().value("CB"), "750101");
    TCON_DB::COMMIT(conn.get(), true);
    EXPECT_EQ(docState(delivered, 1, 1), 5);
    EXPECT_EQ(docState(pending, 1, 1), -1);
    EXPECT_EQ(docState(pending, 2, 2), 0);
}

TEST_F(Routes, RemovingADocumentDeletesItsResultsOrChangesNothingOnFailure)
{
    sale(1, 1);
    const int route = newRoute();
    actions().addDocuments({doc(1, 1)}, route);
    actions().saveLineResult(route, 1, 1, "F", 1, 5, "");

    // A trigger that refuses clearing the sale's route: the results and the route row stay.
    execCommitted(path, "CREATE EXCEPTION E_PRUEBA 'NO SE PUEDE'");
    // Created after the sale got its route, so it fires only when removeDocument sets ID_RUTA to
    // null.
    execCommitted(path, "CREATE TRIGGER T_PRUEBA FOR VENTA BEFORE UPDATE AS BEGIN "
                        "IF (NEW.ID_RUTA IS NULL) THEN EXCEPTION E_PRUEBA; END");
    // The removal is all or nothing: when the sale cannot be updated, the deleted results and
    // route row must come back.
    EXPECT_THROW(actions().removeDocument(route, 1, 1, "F"), AppError);
    EXPECT_EQ(read("SELECT COUNT(*) FROM RUTA_DET_DET").toInt(), 1);
    EXPECT_EQ(read("SELECT COUNT(*) FROM RUTA_DET").toInt(), 1);

    execCommitted(path, "DROP TRIGGER T_PRUEBA");
    // The same call now goes through, which shows the trigger alone stopped it before.
    actions().removeDocument(route, 1, 1, "F");
    EXPECT_EQ(read("SELECT COUNT(*) FROM RUTA_DET_DET").toInt(), 0);
    EXPECT_EQ(read("SELECT COUNT(*) FROM RUTA_DET").toInt(), 0);
    EXPECT_TRUE(read("SELECT ID_RUTA FROM VENTA").isNull());
}

TEST_F(Routes, DynamicUpdateTakesOnlyTheStateAndDateColumns)
{
    const int route = newRoute();
    auto conn = connect();
    // A column name cannot be bound as a parameter, so only known names may reach the SQL text.
    // The second one begins with an accepted name and must still be refused, so the whole text has
    // to match.
    for (const QString column : {"DESCRIPCION_RUTA", "STATUS_RUTA=1,USUARIO_N", "USUARIO_N"})
        EXPECT_THROW(TRUTADAO::UPDATE_RUTA_DINAMICO("X", column, route, *conn), AppError) << column.toStdString();
    // The accepted names match in lower case too.
    TRUTADAO::UPDATE_RUTA_DINAMICO(1, "status_ruta", route, *conn);
    TCON_DB::COMMIT(conn.get(), true);
    EXPECT_EQ(routeState(route), 1);
    EXPECT_EQ(read("SELECT DESCRIPCION_RUTA FROM RUTA").toString(), "NORTE");
}

TEST_F(Routes, TwoWorkstationsCreatingRoutesAtOnceStoreBoth)
{
    auto first = connect();
    auto second = connect();
    TRUTABEAN a, b;
    // Both read the maximum before either inserts, so both propose route 1.
    a.ID_RUTA = TRUTADAO::GET_MAX_ID_RUTA(*first) + 1;
    b.ID_RUTA = TRUTADAO::GET_MAX_ID_RUTA(*second) + 1;
    EXPECT_EQ(a.ID_RUTA, 1);
    TRUTADAO::INSERT_RUTA(a, *first);
    TCON_DB::COMMIT(first.get(), true);
    // Number 1 is taken by now; INSERT_RUTA stores the route under the next one and writes it back
    // into the bean, hence the 2 below.
    TRUTADAO::INSERT_RUTA(b, *second);
    TCON_DB::COMMIT(second.get(), true);
    EXPECT_EQ(b.ID_RUTA, 2);
    EXPECT_EQ(read("SELECT COUNT(*) FROM RUTA").toInt(), 2);
}

TEST_F(Routes, RouteReadsAndQueries)
{
    sale(1, 1);
    const int route = newRoute();
    const int empty = newRoute();
    actions().addDocuments({doc(1, 1)}, route);
    actions().saveFinalKm(route, 1500);
    // A different driver on the second route gives the filtered query further down something to
    // tell the two apart.
    execCommitted(path, "UPDATE RUTA SET ID_CHOFER = 2 WHERE ID_RUTA = :R", {{"R", empty}});

    auto conn = connect();
    TRUTABEAN bean;
    bean.ID_RUTA = route;
    // A leftover value that the read must replace with the stored 1500.
    bean.KM_FIN_RUTA = 7;
    TRUTADAO::OBTENER_RUTA_ON_BEAN(bean, *conn);
    EXPECT_EQ(bean.DESCRIPCION_RUTA, "NORTE");
    EXPECT_EQ(bean.STATUS_DESC, "X INICIAR");
    EXPECT_EQ(bean.KM_FIN_RUTA, 1500);
    EXPECT_TRUE(bean.FECHA_INI_EMPTY);
    TRUTABEAN kept;
    kept.ID_RUTA = empty;
    // No final km was saved for this route, so the read leaves the 7 as it was: a reused bean
    // keeps its old value.
    kept.KM_FIN_RUTA = 7;
    TRUTADAO::OBTENER_RUTA_ON_BEAN(kept, *conn);
    EXPECT_EQ(kept.KM_FIN_RUTA, 7);
    TRUTABEAN missing;
    missing.ID_RUTA = 99;
    TRUTADAO::OBTENER_RUTA_ON_BEAN(missing, *conn);
    // An unknown route raises no error; the ID set to 0 is how the caller learns that nothing was
    // found.
    EXPECT_EQ(missing.ID_RUTA, 0);

    EXPECT_EQ(TRUTASERVICE::OBTENER_LAST_RUTA_BY_UNIDAD_ON_QRY(1, *conn).first().value("ID_RUTA").toInt(), empty);
    EXPECT_TRUE(TRUTASERVICE::OBTENER_LAST_RUTA_BY_UNIDAD_ON_QRY(2, *conn).isEmpty());

    const QDate today = QDate::currentDate();
    // From midnight to the next midnight, so routes created by this run fall inside.
    const QDateTime from(today, QTime(0, 0)), to(today.addDays(1), QTime(0, 0));
    db::Query q;
    TRUTADAO::GET_RUTAS_BY_FECHA_AND_PARAMS(from, to, 0, -1, -1, q, *conn);
    const TListMapString all = TIBQ_CONV::IBQTOLIST(q);
    ASSERT_EQ(all.size(), 2);
    EXPECT_EQ(all[0].value("NUMFOLIOS"), "1");
    EXPECT_EQ(all[0].value("ALIAS_EMP"), "JUANITO");
    EXPECT_EQ(all[1].value("NUMFOLIOS"), "0");
    // With no documents there is nothing to add up, and the total comes as an empty text, not as
    // 0.
    EXPECT_EQ(all[1].value("TOTAL"), "");
    TRUTADAO::GET_RUTAS_BY_FECHA_AND_PARAMS(from, to, 2, 0, 0, q, *conn);
    EXPECT_EQ(TIBQ_CONV::IBQTOLIST(q).size(), 1);
    // The same span one day later, where no route exists yet.
    TRUTADAO::GET_RUTAS_BY_FECHA_AND_PARAMS(from.addDays(1), to.addDays(1), -1, -1, -1, q, *conn);
    EXPECT_TRUE(q.isEmpty());
    TRUTADAO::GET_RUTAS_BY_FECHA(from, to, q, *conn);
    EXPECT_EQ(TIBQ_CONV::IBQTOLIST(q).size(), 2);

    TRUTADAO::OBTENER_RUTA_BY_VENTA(1, 1, "F", q, *conn);
    EXPECT_EQ(q.field("ID_RUTA").asInt(), route);
    TRUTADAO::OBTENER_RUTA_BY_VENTA(5, 1, "F", q, *conn);
    EXPECT_TRUE(q.isEmpty());
}

TEST_F(Routes, SalesToDeliverOfADay)
{
    // A fixed day, so the limits at 23:59 and just after midnight do not depend on when the test
    // runs.
    const QDate day(2026, 5, 4);
    sale(1, 1, QDateTime(day, QTime(9, 0)));                  // invoice to deliver
    sale(2, 2, QDateTime(day, QTime(23, 59)));                // ticket to deliver
    sale(1, 3, QDateTime(day, QTime(10, 0)), 1, "T");         // invoice made from tickets
    sale(2, 4, QDateTime(day, QTime(10, 0)), 0);              // picked up at the branch
    sale(2, 5, QDateTime(day, QTime(10, 0)), 1, "N", 5);      // cancelled
    sale(2, 6, QDateTime(day.addDays(1), QTime(0, 0, 1)));    // next day
    sale(2, 7, QDateTime(day, QTime(11, 0)));                 // already on a route
    const int route = newRoute();
    actions().addDocuments({doc(2, 7)}, route);

    auto conn = connect();
    db::Query q;
    // The 0 asks for sales not yet on a route and the 1 for those to deliver. Sales 3 to 7 each
    // miss for the one reason noted beside them.
    SaleLoader::LOAD_VENTAS_FOR_RUTA(q, day, day.addDays(1), 0, 1, *conn);
    QStringList folios;
    for (const TMapString& row : TIBQ_CONV::IBQTOLIST(q))
        folios << row.value("FOLIO");
    EXPECT_EQ(folios, QStringList({"1", "2"}));
    // Converting the same query again starts from its first row, even though the loop above read
    // it to the end.
    EXPECT_EQ(TIBQ_CONV::IBQTOLIST(q).first().value("NOMBRE"), "ABARROTES LUPITA");

    // With the first flag at 1 only sales already on a route come, along with their state there.
    SaleLoader::LOAD_VENTAS_FOR_RUTA(q, day, day.addDays(1), 1, 1, *conn);
    ASSERT_FALSE(q.isEmpty());
    EXPECT_EQ(q.field("FOLIO").asInt(), 7);
    EXPECT_EQ(q.field("DESC_ESTATUS").asString(), "X INICIAR");
    // With both flags at 0 the first row is the sale picked up at the branch.
    SaleLoader::LOAD_VENTAS_FOR_RUTA(q, day, day.addDays(1), 0, 0, *conn);
    EXPECT_EQ(q.field("FOLIO").asInt(), 4);
}

}  // namespace
