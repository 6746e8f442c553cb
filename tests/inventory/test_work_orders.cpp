/*
 * Checks work orders on three levels: the order and material data classes, the assignment of stock
 * to an order line, and the editing session that moves between browsing, new and modified orders.
 * Helper statements run on one connection and stay uncommitted until a commit or a save, while the
 * fixture's scalar and readCommitted look from outside and see only what was committed. The stock
 * tests hold three records of one quantity against each other: stock, movements and price layers.
 * The last test has a private Firebird server end the connection in mid-edit and checks that no
 * partial order is stored.
 */
#include "StockFixture.h"
#include "core/base/KeptWork.h"
#include "core/base/TUTILS_DB.h"
#include "inventory/data/TORDENT.h"
#include "inventory/data/TOT_MATERIA_DAO.h"
#include "inventory/records/MovementCodes.h"
#include "inventory/rules/PendingLayers.h"
#include "inventory/rules/WorkOrderAdmin.h"
#include "inventory/rules/WorkOrderMaterial.h"
#include "platform/db/DbError.h"
#include "platform/db/LostTransactions.h"
#include "platform/db/Query.h"
#include "support/TestDb.h"
#include "support/TestErrors.h"
#include "support/TestServer.h"
#include "support/TestSql.h"
#include <functional>
#include <gtest/gtest.h>

namespace {

// Runs one statement on the caller's connection and does not commit. The rows are visible to that
// connection at once, but a test that reads them through another connection has to commit first.
void exec(TCON_DB& conn, const QString& sql)
{
    db::Query q;
    conn.SET_PROPERTIES(q);
    q.setSQL(sql);
    q.exec();
}

// Customers 1 and 2, orders 40 (customer 1, status 10), 41 (customer 2, status 0) and 42
// (customer 1, status 99 which has no row).
void seedOrders(TCON_DB& conn)
{
    exec(conn, "INSERT INTO CLIENTES (CIA, CLAVE, NOMBRE) VALUES (1, 1, 'UNO')");
    exec(conn, "INSERT INTO CLIENTES (CIA, CLAVE, NOMBRE) VALUES (1, 2, 'DOS')");
    // The rows name no columns, so the values follow the table's own order: number, customer,
    // date, status and the customer's own order number. A column added or moved in ORDEN_TRABAJO
    // breaks these inserts.
    exec(conn, "INSERT INTO ORDEN_TRABAJO VALUES (40, 1, '2026-01-05 10:00', 10, 700)");
    exec(conn, "INSERT INTO ORDEN_TRABAJO VALUES (41, 2, '2026-01-06 10:00', 0, 701)");
    exec(conn, "INSERT INTO ORDEN_TRABAJO VALUES (42, 1, '2026-01-07 10:00', 99, 702)");
}

// Keeps the sequence in which the rows arrive, so a caller checks the sorting as well as the
// filter. The filter is whatever the caller left in ot.OTBEAN.
QList<int> orderNumbers(TORDENT& ot, TCON_DB& conn, const QString& orderBy = "NUM_ORDENT")
{
    db::Query q;
    ot.LOAD_OT(conn, q, orderBy);
    QList<int> numbers;
    // LOAD_OT hands the query back open on its first row, so there is no open here. An empty
    // result is at its end at once and gives an empty list.
    for (; !q.eof(); q.next())
        numbers << q.field("NUM_ORDENT").asInt();
    return numbers;
}

}  // namespace

TEST(WorkOrders, LineNumbersFollowTheHighestAndStartAtOne)
{
    StockFixture f("ot_ctrl");
    auto conn = f.connect();
    EXPECT_EQ(TORDENT::MAX_CTRL_DETAIL(*conn, 41), 1);
    for (int ctrl : {1, 2, 5})
        exec(*conn, QString("INSERT INTO ORDEN_TRABAJO_DET (FOLIO_OT, CTRL, CANTIDAD) VALUES (41, %1, 1)").arg(ctrl));
    EXPECT_EQ(TORDENT::MAX_CTRL_DETAIL(*conn, 41), 6);
    EXPECT_EQ(TORDENT::MAX_CTRL_DETAIL(*conn, 40), 1);
    // Material lines have a numbering of their own: order 41 holds three detail lines by now, yet
    // its first material line is still 1.
    EXPECT_EQ(TOT_MATERIA_DAO::GET_CTRL(41, *conn), 1);
}

// One bean serves as the filter throughout, so each step first resets the field the step before it
// had set. A reset left out would narrow the later results too.
TEST(WorkOrders, ListingFiltersByCustomerAndCheckedStatusKeys)
{
    StockFixture f("ot_load");
    auto conn = f.connect();
    seedOrders(*conn);
    TORDENT ot;
    EXPECT_EQ(orderNumbers(ot, *conn), (QList<int>{40, 41}));  // 42's status has no row
    ot.OTBEAN.CLIENTE = 1;
    EXPECT_EQ(orderNumbers(ot, *conn), (QList<int>{40}));
    // -1 stands for no customer filter. The status list then decides alone: order 41 has status 0,
    // and no seeded order has 50.
    ot.OTBEAN.CLIENTE = -1;
    ot.OTBEAN.SOME_STATUS = "0, 50";
    EXPECT_EQ(orderNumbers(ot, *conn), (QList<int>{41}));
    // The map goes from customer to number of orders: one order of customer 2 has a status in the
    // list.
    EXPECT_EQ(ot.LOAD_OT_GROUP_CLI(*conn), (QMap<int, int>{{2, 1}}));
    ot.OTBEAN.SOME_STATUS.clear();
    ot.OTBEAN.STATUS_GRAL = 99;
    // The grouping counts order 42 although its status 99 has no row, whereas the listing at the
    // top of this test leaves that order out.
    EXPECT_EQ(ot.LOAD_OT_GROUP_CLI(*conn), (QMap<int, int>{{1, 1}}));

    // Text that is not a whole number never reaches the statement, nor does a free ORDER BY.
    ot.OTBEAN.SOME_STATUS = "0) OR (1=1";
    EXPECT_THROW(orderNumbers(ot, *conn), std::exception);
    EXPECT_THROW(ot.LOAD_OT_GROUP_CLI(*conn), std::exception);
    ot.OTBEAN.SOME_STATUS.clear();
    EXPECT_THROW(orderNumbers(ot, *conn, "NOMBRE; DROP TABLE X"), std::exception);
    // A plain column name is accepted as the order: customer 1's order 40 comes before customer
    // 2's order 41.
    EXPECT_EQ(orderNumbers(ot, *conn, "CLIENTE"), (QList<int>{40, 41}));
}

// SAVE_OT writes NO_ID_CLI and UPDATE_OT leaves it alone. The bean carries 1 at the update, yet
// the row keeps the 555 of the save, while customer, date and status change.
TEST(WorkOrders, SaveAndUpdateKeepTheCustomersOwnNumber)
{
    StockFixture f("ot_save");
    auto conn = f.connect();
    seedOrders(*conn);
    TORDENT ot;
    ot.OTBEAN.NUM_ORDEN = 43;
    ot.OTBEAN.CLIENTE = 1;
    ot.OTBEAN.FECHA_OT = QDateTime(QDate(2026, 2, 1), QTime(9, 0));
    ot.OTBEAN.STATUS_GRAL = 0;
    ot.OTBEAN.NO_ID_CLI = 555;
    ot.SAVE_OT(*conn);
    ot.OTBEAN.CLIENTE = 2;
    ot.OTBEAN.FECHA_OT = QDateTime(QDate(2026, 2, 3), QTime(9, 0));
    ot.OTBEAN.STATUS_GRAL = 50;
    ot.OTBEAN.NO_ID_CLI = 1;
    ot.UPDATE_OT(*conn);
    db::Query q;
    conn->SET_PROPERTIES(q);
    // Read on the same connection, because the test commits neither the save nor the update.
    q.setSQL("SELECT CLIENTE, FECHA_OT, STATUS_GRAL, ID_NO_CLI FROM ORDEN_TRABAJO WHERE NUM_ORDENT = 43");
    q.open();
    EXPECT_EQ(q.field("CLIENTE").asInt(), 2);
    EXPECT_EQ(q.field("FECHA_OT").asDateTime().date(), QDate(2026, 2, 3));
    EXPECT_EQ(q.field("STATUS_GRAL").asInt(), 50);
    EXPECT_EQ(q.field("ID_NO_CLI").asInt(), 555);
}

TEST(WorkOrders, LinesCarryEmployeeStatusDifferenceAndDays)
{
    StockFixture f("ot_detail");
    auto conn = f.connect();
    seedOrders(*conn);
    exec(*conn, "INSERT INTO EMPLEADO (ID_EMPLEADO, NOMBRES, APELLIDOS) VALUES (7, ' ANA ', 'PEREZ ')");
    const QDate today = QDate::currentDate();
    struct Case {
        int ctrl;
        const char* made;
        double dif;
        int daysAgo;
    };
    const Case cases[] = {{1, "7.6", 2.4, 3}, {2, "2.5", 7.5, -4}, {3, "NULL", 10, 0}};
    // The made quantity goes in without quotes so that the text NULL becomes an SQL NULL. The
    // delivery date is built from today because DIAS depends on the day the test runs.
    for (const Case& c : cases)
        exec(*conn, QString("INSERT INTO ORDEN_TRABAJO_DET (FOLIO_OT, CTRL, CANTIDAD, CANT_FABRICADA, FECHA_ENTREGA, "
                            "RESPONSABLE, STATUS, DESC_PROD) VALUES (40, %1, 10, %2, '%3', 7, 50, ' PIEZA ')")
                        .arg(c.ctrl)
                        .arg(c.made)
                        .arg(today.addDays(-c.daysAgo).toString("yyyy-MM-dd")));
    TORDENT ot;
    ot.OTBEAN.NUM_ORDEN = 40;
    db::Query q;
    ot.LOAD_OT_DETAIL(*conn, q);
    // Walks the cases and the query side by side, so it relies on the lines arriving by CTRL.
    for (const Case& c : cases) {
        ASSERT_FALSE(q.eof());
        EXPECT_NEAR(q.field("DIF").asDouble(), c.dif, 1e-9) << c.ctrl;
        EXPECT_EQ(q.field("DIAS").asInt(), c.daysAgo) << c.ctrl;
        // First and last names are stored with stray blanks; each part is trimmed before the two
        // are joined by one blank.
        EXPECT_EQ(q.field("NOM_EMP").asString(), "ANA PEREZ");
        EXPECT_EQ(q.field("DESC_STATUS_OT").asString(), "TERMINADO");
        q.next();
    }

    // The "10" matches the status of order 40 itself. Its lines have status 50, and all three
    // still come along.
    const QList<TORDENTBEAN> orders = ot.LOAD_OT_AND_DETAIL(*conn, "10");
    ASSERT_EQ(orders.size(), 1);
    EXPECT_EQ(orders[0].NUM_ORDEN, 40);
    EXPECT_EQ(orders[0].NOMBRE_CLI, "UNO");
    ASSERT_EQ(orders[0].LIST_DETAIL_OT.size(), 3);
    // In the bean the difference is text, so the third line's 10 is compared as a string.
    EXPECT_EQ(orders[0].LIST_DETAIL_OT[2].DIFERENCIA, "10");
    EXPECT_EQ(orders[0].LIST_DETAIL_OT[0].NOM_EMPLEADO, "ANA PEREZ");
    EXPECT_EQ(orders[0].LIST_DETAIL_OT[0].DESC_PROD, "PIEZA");
    EXPECT_EQ(orders[0].LIST_DETAIL_OT[0].DESC_STATUS, "TERMINADO");
}

// INSERT_OT_MATERIA stores no assignment date even when the bean carries one: FECHA_ASIG is set
// below and the row still ends up with NULL.
TEST(WorkOrders, AssignedMaterialKeepsNoAssignmentDate)
{
    StockFixture f("ot_fecha");
    auto conn = f.connect();
    TOT_MATERIA_BEAN m;
    m.FOLIO_OT = 41;
    m.CTRL_OT = 1;
    m.CTRL = 1;
    m.MATERIAL = "P1";
    m.CANTIDAD = 2;
    m.FECHA_ASIG = QDateTime::currentDateTime();
    TOT_MATERIA_DAO::INSERT_OT_MATERIA(m, *conn);
    // The same connection sees its own uncommitted row, so the next material line of order 41 is
    // 2. Order 40 is still at 1, as the count runs per order.
    EXPECT_EQ(TOT_MATERIA_DAO::GET_CTRL(41, *conn), 2);
    EXPECT_EQ(TOT_MATERIA_DAO::GET_CTRL(40, *conn), 1);
    EXPECT_EQ(f.scalar("SELECT COUNT(*) FROM OT_MATERIAL"), 0);  // not committed
    TCON_DB::COMMIT(conn.get(), true);
    EXPECT_EQ(f.scalar("SELECT COUNT(*) FROM OT_MATERIAL WHERE FECHA_ASIG IS NULL"), 1);
}

namespace {

// Each test starts with 10 pieces of P1 in ALM1, entered both as a movement and as one price
// layer. Assigning and removing must change stock, movements and layers by the same amount, which
// balanced() checks.
class MaterialTest : public ::testing::Test {
protected:
    // Declared before material, whose initializer reads f.path; members are built in the order
    // they are declared.
    StockFixture f{"ot_material"};
    WorkOrderMaterial material{{f.path, TestDb::USER_LINE, TestDb::PASSWORD_LINE, StockFixture::ALM1, 1}};
    const WorkOrderMaterial::Product p1{"P1", "CB1", 1, 1};
    const QDateTime picked{QDate(2026, 3, 2), QTime(8, 30)};

    void SetUp() override
    {
        f.postCommitted({.status = MovCode::ENTRADA_DIRECTA, .cantidad = 10});
        // The layer holds 10 pieces for 50 in total, which is the price of 5 each the tests look
        // for later. An empty text means the posting succeeded.
        ASSERT_EQ(f.postLayers({StockFixture::layerRow(StockFixture::ALM1, "P1", MovCode::ENTRADA_DIRECTA, 10, 50)}),
                  "");
    }
    // The hook is static and outlives the test. Clearing it here keeps it from throwing in later
    // tests when a test stops before its own reset.
    void TearDown() override { TINV_PEPS::beforePendingCommit = nullptr; }

    // Stock, ledger and open layers of P1 in the default warehouse agree; returns the stock.
    double balanced() const
    {
        const double stock = f.stock(StockFixture::ALM1, "P1").final;
        // Movements with a status below 20 count as entries, the others as exits. After the entry
        // of 10 and an exit of 4 the sum is 6, the same as the stock.
        EXPECT_DOUBLE_EQ(stock, f.scalar("SELECT SUM(IIF(STATUS < 20, CANTIDAD, -CANTIDAD)) FROM MOVALM "
                                         "WHERE CIA=1 AND ALMACEN='ALM1' AND MATERIAL='P1'"));
        EXPECT_DOUBLE_EQ(stock, f.scalar("SELECT SUM(CANTIDAD_ENT-CANTIDAD_SAL) FROM DET_INV_PEPS "
                                         "WHERE CIA=1 AND ALMACEN='ALM1' AND PRODUCTO='P1'"));
        return stock;
    }
};

}  // namespace

TEST_F(MaterialTest, AssigningTakesStockAndLayersAndRemovingGivesBackThatLine)
{
    EXPECT_EQ(material.assign(41, 1, p1, "4", picked), "");
    EXPECT_DOUBLE_EQ(balanced(), 6);
    EXPECT_EQ(material.assign(41, 1, p1, "3", picked), "");
    EXPECT_DOUBLE_EQ(balanced(), 3);
    EXPECT_EQ(f.scalar("SELECT COUNT(*) FROM OT_MATERIAL WHERE FOLIO_OT=41 AND CTRL_OT=1 AND "
                       "((CTRL=1 AND CANTIDAD=4) OR (CTRL=2 AND CANTIDAD=3)) AND FECHA_ASIG IS NULL"),
              2);
    // The CTRL of the exit is that of the material line, and this pairing lets a removal find its
    // exit. The picking date goes into the movement, while the OT_MATERIAL row has no date.
    EXPECT_EQ(f.scalar("SELECT COUNT(*) FROM MOVALM WHERE STATUS=24 AND VALE='41' AND ORDEN=41 AND "
                       "OBSERV='SALIDA X OT' AND CAST(FECHA AS DATE)='2026-03-02' AND "
                       "((CTRL=1 AND CANTIDAD=4) OR (CTRL=2 AND CANTIDAD=3))"),
              2);
    auto layers = f.openLayers(StockFixture::ALM1, "P1");
    ASSERT_EQ(layers.size(), 1u);
    EXPECT_DOUBLE_EQ(layers[0].remaining, 3);
    EXPECT_DOUBLE_EQ(layers[0].price, 5);

    // The arguments are order, order line, material line and product. The trailing blank in the
    // code must not prevent the match.
    EXPECT_EQ(material.remove(41, 1, 1, "P1 "), "");
    EXPECT_DOUBLE_EQ(balanced(), 7);
    EXPECT_EQ(f.scalar("SELECT COUNT(*) FROM OT_MATERIAL WHERE CTRL=2"), 1);
    EXPECT_EQ(f.scalar("SELECT COUNT(*) FROM OT_MATERIAL"), 1);
    EXPECT_EQ(f.scalar("SELECT COUNT(*) FROM MOVALM WHERE STATUS=24 AND CTRL=2"), 1);
    EXPECT_EQ(f.scalar("SELECT COUNT(*) FROM MOVALM WHERE STATUS=24"), 1);
    layers = f.openLayers(StockFixture::ALM1, "P1");
    // The pieces return to the layer they came from: still one layer at price 5, now with 3 + 4 =
    // 7 left. A second layer here would mean the return had been posted as a new entry.
    ASSERT_EQ(layers.size(), 1u);
    EXPECT_DOUBLE_EQ(layers[0].remaining, 7);
    EXPECT_DOUBLE_EQ(layers[0].price, 5);
    // No layer work is left waiting once both steps have gone through.
    EXPECT_EQ(f.scalar("SELECT COUNT(*) FROM PEPS_PENDIENTE"), 0);
}

TEST_F(MaterialTest, InputThatIsNotAnAssignmentWritesNothing)
{
    const struct {
        WorkOrderMaterial::Product product;
        const char* cantidad;
        QString message;
    } cases[] = {
        {{}, "4", "Error NO EXISTE PRODUCTO A ASIGNAR..."},
        {p1, "abc", "error:'abc' no es un valor de punto flotante válido"},
        {p1, "0", "Cantidad no válida, favor de verificar ..."},
        {p1, "-2", "Cantidad no válida, favor de verificar ..."},
    };
    // Bad input comes back as the message for the user and is not thrown. Zero and negative
    // quantities share one message; text that is no number has its own.
    for (const auto& c : cases)
        EXPECT_EQ(material.assign(41, 1, c.product, c.cantidad, picked), c.message) << c.cantidad;
    EXPECT_EQ(f.scalar("SELECT COUNT(*) FROM OT_MATERIAL"), 0);
    EXPECT_EQ(f.scalar("SELECT COUNT(*) FROM MOVALM WHERE STATUS=24"), 0);
    EXPECT_DOUBLE_EQ(balanced(), 10);
}

// A failure between the document's commit and its layers' commit stands for a kill there: the
// work stays on record and the next start posts it once.
TEST_F(MaterialTest, LayerWorkCutOffAfterTheCommitIsPostedOnceLater)
{
    // The hook runs after the document's commit and before that of its layers, so throwing there
    // leaves the document stored and its layer work pending.
    TINV_PEPS::beforePendingCommit = [] { throw std::runtime_error("corte de luz"); };
    // Both calls report success, because what the user asked for is already committed; only the
    // layers lag behind.
    EXPECT_EQ(material.assign(41, 1, p1, "4", picked), "");
    EXPECT_EQ(material.remove(41, 1, 1, "P1"), "");
    TINV_PEPS::beforePendingCommit = nullptr;
    EXPECT_DOUBLE_EQ(f.stock(StockFixture::ALM1, "P1").final, 10);
    // One pending entry for the exit and one for its return. The stock is back at 10 (10 - 4 + 4),
    // and the layers still show 10 because neither step has reached them.
    EXPECT_EQ(f.scalar("SELECT COUNT(*) FROM PEPS_PENDIENTE"), 2);
    EXPECT_DOUBLE_EQ(f.scalar("SELECT SUM(CANTIDAD_ENT-CANTIDAD_SAL) FROM DET_INV_PEPS"), 10);

    EXPECT_EQ(PendingLayers::recover(f.path, TestDb::USER_LINE, TestDb::PASSWORD_LINE, 0), 2);
    // A second recovery finds nothing, which shows that posted work is taken off the record and
    // cannot be posted twice.
    EXPECT_EQ(PendingLayers::recover(f.path, TestDb::USER_LINE, TestDb::PASSWORD_LINE, 0), 0);
    EXPECT_DOUBLE_EQ(balanced(), 10);
    // Shows that both steps were posted: the 4 pieces taken by the exit are matched by 4 returned.
    EXPECT_DOUBLE_EQ(f.scalar("SELECT SUM(CANTIDAD - CANTIDAD_DEV) FROM DET_INV_PEPS_SAL WHERE TIPO_MOV=24"), 0);
}

// An exit is known by the order number and the material line only: material lines are numbered
// across the order, so removing one order line's material never takes another line's exit.
TEST_F(MaterialTest, RemovingOneOrderLinesMaterialLeavesTheOtherLinesExits)
{
    EXPECT_EQ(material.assign(41, 1, p1, "2", picked), "");
    EXPECT_EQ(material.assign(41, 2, p1, "5", picked), "");
    EXPECT_EQ(material.assign(41, 1, p1, "1", picked), "");
    // Pairs of order line and material line. The second number runs on across the order lines, so
    // the third assignment is 1.3 and not 1.2. The inner query sorts the rows before LIST joins
    // them.
    EXPECT_EQ(readCommitted(f.path,
                            "SELECT LIST(CTRL_OT || '.' || CTRL, ',') FROM (SELECT CTRL_OT, CTRL FROM OT_MATERIAL "
                            "ORDER BY CTRL)")
                  .toString(),
              "1.1,2.2,1.3");
    // 10 - 2 - 5 - 1 = 2.
    EXPECT_DOUBLE_EQ(balanced(), 2);

    // Line 2 holds no material line 1: nothing is removed (line 1's exit stays).
    EXPECT_EQ(material.remove(41, 2, 1, "P1"), "");
    EXPECT_DOUBLE_EQ(balanced(), 2);
    EXPECT_EQ(f.scalar("SELECT COUNT(*) FROM MOVALM WHERE STATUS=24"), 3);

    EXPECT_EQ(material.remove(41, 2, 2, "P1"), "");
    EXPECT_DOUBLE_EQ(balanced(), 7);
    EXPECT_EQ(readCommitted(f.path,
                            "SELECT LIST(CTRL || '=' || CAST(CANTIDAD AS INTEGER), ',') FROM (SELECT CTRL, CANTIDAD "
                            "FROM MOVALM WHERE STATUS=24 AND VALE='41' ORDER BY CTRL)")
                  .toString(),
              "1=2,3=1");
    EXPECT_EQ(f.scalar("SELECT COUNT(*) FROM OT_MATERIAL WHERE CTRL_OT=1"), 2);
    const auto layers = f.openLayers(StockFixture::ALM1, "P1");
    ASSERT_EQ(layers.size(), 1u);
    EXPECT_DOUBLE_EQ(layers[0].remaining, 7);
    EXPECT_DOUBLE_EQ(layers[0].price, 5);
    EXPECT_EQ(f.scalar("SELECT COUNT(*) FROM PEPS_PENDIENTE"), 0);
}

TEST(WorkOrders, WhatIsLeftToMakeCountsWholePieces)
{
    const struct {
        QVariant cantidad, fabricada;
        double dif;
    } cases[] = {{10, 7.6, 2}, {10, 2.5, 8}, {10, QVariant(), 10}, {10, "", 10}, {9.5, 3.5, 6}, {QVariant(), 4, -4}};
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(WorkOrderAdmin::diferencia(c.cantidad, c.fabricada), c.dif)
            << c.cantidad.toString().toStdString() << " " << c.fabricada.toString().toStdString();
}

namespace {

// An order administration on its own connection, with customers 1 and 2 and counter "R" at 40.
class OrderAdminTest : public ::testing::Test {
protected:
    // The order of these members matters: the connection comes from the fixture, and admin works
    // on that connection and must go before it.
    StockFixture f{"ot_admin"};
    std::unique_ptr<TCON_DB> conn = f.connect();
    WorkOrderAdmin admin{*conn};

    void SetUp() override
    {
        exec(*conn, "INSERT INTO CLIENTES (CIA, CLAVE, NOMBRE) VALUES (1, 1, 'UNO')");
        exec(*conn, "INSERT INTO CLIENTES (CIA, CLAVE, NOMBRE) VALUES (1, 2, 'DOS')");
        // Sets the counter at 40, so the first nueva() of a test gives 41. It is committed so that
        // dropping an order later cannot take the starting point away.
        TUTILS_DB::GET_FOLIO("R", 40, *conn);
        TCON_DB::COMMIT(conn.get(), false);
    }
    // Adds a line to the order being edited, on admin's own connection, so that the line is saved
    // or dropped together with the order.
    void line(int ctrl)
    {
        exec(*conn, QString("INSERT INTO ORDEN_TRABAJO_DET (FOLIO_OT, CTRL, CANTIDAD) VALUES (%1, %2, 5)")
                        .arg(admin.orden().NUM_ORDEN)
                        .arg(ctrl));
    }
    // Reads committed data as customer|date|status|customer's number|lines. Joining with NULL
    // gives NULL in SQL, so the text is empty when the order does not exist and also when it has
    // no lines.
    QString stored(int orden) const
    {
        return readCommitted(f.path, QString("SELECT CLIENTE || '|' || CAST(FECHA_OT AS DATE) || '|' || STATUS_GRAL || "
                                             "'|' || ID_NO_CLI || '|' || (SELECT LIST(CTRL) FROM ORDEN_TRABAJO_DET "
                                             "WHERE FOLIO_OT = NUM_ORDENT) FROM ORDEN_TRABAJO WHERE NUM_ORDENT = %1")
                                         .arg(orden))
            .toString();
    }
};

}  // namespace

TEST_F(OrderAdminTest, ANewOrderIsStoredWithItsLinesOnlyWhenSaved)
{
    EXPECT_EQ(admin.nueva(), 41);
    EXPECT_EQ(admin.mode(), WorkOrderAdmin::Mode::New);
    // siguienteLinea has to see the line just inserted, so asking and inserting must alternate;
    // asking twice in a row would give the same number.
    for (int i = 0; i < 2; ++i)
        line(admin.siguienteLinea());
    EXPECT_EQ(stored(41), "");
    admin.guardar({2, QDateTime(QDate(2026, 4, 1), QTime(0, 0)), 10, "77"});
    EXPECT_EQ(stored(41), "2|2026-04-01|10|77|1,2");
    EXPECT_EQ(admin.mode(), WorkOrderAdmin::Mode::Browse);

    // Dropped before it is saved: neither header nor lines, and the number stays taken.
    EXPECT_EQ(admin.nueva(), 42);
    line(admin.siguienteLinea());
    admin.descartar();
    EXPECT_EQ(readCommitted(f.path, "SELECT COUNT(*) FROM ORDEN_TRABAJO_DET WHERE FOLIO_OT = 42").toInt(), 0);
    EXPECT_EQ(stored(42), "");
    // 42 was dropped but not given out again, so numbers may have gaps.
    EXPECT_EQ(admin.nueva(), 43);

    // A customer's number that is not a whole number is refused.
    EXPECT_THROW(admin.guardar({2, QDateTime::currentDateTime(), 0, "7a"}), std::exception);
    EXPECT_EQ(stored(43), "");
}

TEST_F(OrderAdminTest, ModifyingUpdatesCustomerDateAndStatusWithTheLines)
{
    exec(*conn, "INSERT INTO ORDEN_TRABAJO VALUES (40, 1, '2026-01-05 10:00', 10, 700)");
    db::Query q;
    // Follows the screen's path: the search opens the query on its first row, and seleccionar
    // takes over that row's values, after which the query can be closed.
    admin.buscar(-1, q);
    admin.seleccionar(q.field("NUM_ORDENT").asInt(), q.field("CLIENTE").asInt(), q.field("FECHA_OT").asDateTime(),
                      q.field("STATUS_GRAL").asInt(), q.field("ID_NO_CLI").asInt());
    q.close();
    EXPECT_EQ(admin.orden().NUM_ORDEN, 40);
    EXPECT_EQ(admin.orden().NO_ID_CLI, 700);
    // Touching a line is enough to go from browsing to modifying. Without that step guardar would
    // store nothing, as the end of this test shows.
    admin.lineaEditada();
    EXPECT_EQ(admin.mode(), WorkOrderAdmin::Mode::Modify);
    line(admin.siguienteLinea());
    // The "1" for the customer's number is ignored for an existing order, which keeps its 700.
    admin.guardar({2, QDateTime(QDate(2026, 5, 2), QTime(0, 0)), 50, "1"});
    EXPECT_EQ(stored(40), "2|2026-05-02|50|700|1");

    // Nothing to save while browsing.
    admin.guardar({1, QDateTime(QDate(2026, 5, 3), QTime(0, 0)), 0, "1"});
    EXPECT_EQ(stored(40), "2|2026-05-02|50|700|1");
}

// The rows go in out of sequence and come back sorted by number. Order 42 is missing from each
// result because its status 99 has no row, so customer 1 has only order 40.
TEST_F(OrderAdminTest, SearchingListsEveryCustomersOrdersOrOnlyOnesByNumber)
{
    for (const char* row : {"41, 2, '2026-01-06 10:00', 0, 701", "39, 2, '2026-01-04 10:00', 60, 1",
                            "40, 1, '2026-01-05 10:00', 10, 700", "42, 1, '2026-01-07 10:00', 99, 702"})
        exec(*conn, QString("INSERT INTO ORDEN_TRABAJO VALUES (%1)").arg(row));
    const auto numbers = [&](int cliente) {
        db::Query q;
        admin.buscar(cliente, q);
        QList<int> list;
        for (; !q.eof(); q.next())
            list << q.field("NUM_ORDENT").asInt();
        return list;
    };
    EXPECT_EQ(numbers(-1), (QList<int>{39, 40, 41}));
    EXPECT_EQ(numbers(2), (QList<int>{39, 41}));
    EXPECT_EQ(numbers(1), (QList<int>{40}));
}

// A new order and a modified one, each with two unsaved lines, whose attachment the server ends;
// then the user's next action: it answers (the screen's failure helper then ends what was lost) or
// works, the same action again works, a third line is typed when the order is still being edited
// and the order saved. What is stored is the order with its three lines, or nothing of what was
// typed: never an order with only the lines after the loss.
TEST(WorkOrdersOnServer, AnOrderWhoseTransactionTheServerEndedIsStoredWholeOrNotAtAll)
{
    if (!TestServer::installed())
        GTEST_SKIP() << "sin servidor Firebird";
    // Declared first so that it is destroyed last, after the connection that uses it.
    TestServer server;
    StockFixture f("ot_servidor");
    f.path = server.remoteName(f.path);
    auto conn = f.connect();
    seedOrders(*conn);
    // Committed because ending the attachment rolls back open work; otherwise order 40 would
    // vanish along with the typed lines.
    TCON_DB::COMMIT(conn.get(), false);
    const auto typeLine = [&](int order, int ctrl) {
        exec(*conn,
             QString("INSERT INTO ORDEN_TRABAJO_DET (FOLIO_OT, CTRL, CANTIDAD) VALUES (%1, %2, 1)").arg(order).arg(ctrl));
    };
    const WorkOrderAdmin::Header header{1, QDateTime(QDate(2026, 2, 1), QTime(9, 0)), 0, "9"};
    struct Case {
        const char* action;
        std::function<void(WorkOrderAdmin&)> act;
    };
    const QList<Case> cases{
        {"RENGLON NUEVO", [](WorkOrderAdmin& a) { a.siguienteLinea(); }},
        {"GUARDAR", [&](WorkOrderAdmin& a) { a.guardar(header); }},
    };
    const QString worked = "(no error)";
    // Two kinds of order times two next actions: four rounds, each with an administration of its
    // own on the same connection.
    for (const bool nueva : {true, false}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(nueva ? "NUEVA " : "MODIFICAR ") + c.action);
            WorkOrderAdmin admin(*conn);
            int order = 40;
            if (nueva) {
                order = admin.nueva();
            } else {
                admin.seleccionar(40, 1, QDateTime(QDate(2026, 1, 5), QTime(10, 0)), 10, 700);
                admin.modificar();
            }
            typeLine(order, admin.siguienteLinea());
            typeLine(order, admin.siguienteLinea());
            // Both lines are typed but not committed, so the server discards them here, and the
            // program learns of it only at its next statement.
            server.endAttachments(f.path);

            const QString first = errorOf([&] { c.act(admin); });
            if (first != worked) {
                EXPECT_TRUE(first == KeptWork::MSG_LOST || first.contains(db::kNoServer)) << first.toStdString();
                db::endLostTransactions();  // as the screens' failure helper does
                EXPECT_EQ(errorOf([&] { c.act(admin); }), worked);
            }
            // After a save that worked the order is closed and there is nothing left to type.
            // Otherwise the edit goes on and must end in a normal save.
            if (admin.mode() != WorkOrderAdmin::Mode::Browse) {
                EXPECT_EQ(errorOf([&] {
                              typeLine(order, admin.siguienteLinea());
                              admin.guardar(header);
                          }),
                          worked);
            }
            const int orders =
                readCommitted(f.path, "SELECT COUNT(*) FROM ORDEN_TRABAJO WHERE NUM_ORDENT=:N", {{"N", order}}).toInt();
            const int lines =
                readCommitted(f.path, "SELECT COUNT(*) FROM ORDEN_TRABAJO_DET WHERE FOLIO_OT=:N", {{"N", order}})
                    .toInt();
            // For a modified order "nothing" means one header and no lines, because order 40 was
            // there before; for a new one it means no header either. One header with a single line
            // would be the partial order this test exists to catch.
            EXPECT_TRUE((orders == 1 && lines == 3) || (orders == (nueva ? 0 : 1) && lines == 0))
                << "ordenes " << orders << " renglones " << lines;
            // Only the lines are cleared between rounds: the next modifying round needs the header
            // of order 40 again.
            execCommitted(f.path, "DELETE FROM ORDEN_TRABAJO_DET");
        }
    }
}
