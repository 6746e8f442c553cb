#include "TicketShop.h"
#include "core/base/TUTILS_DB.h"
#include "inventory/rules/PendingLayers.h"
#include "sales/rules/TDEVDAO.h"
#include "support/PrintTo.h"
#include "support/StatementWatch.h"
#include "support/TestChild.h"
#include "support/TestErrors.h"
#include "support/TestServer.h"
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <csignal>
#include <cstdio>
#include <gtest/gtest.h>

namespace {

// Cash ticket 15: line 1 5 x 116.00 at VAT 16, line 2 2 x 58.00 at VAT 0 (696.00).
const QList<shop::Line> kTicket15{{"ARROZ", 5, 116, 100, 16, 16}, {"AGUA", 2, 58, 58, 0, 0}};
const TMapString kSettings{{"CN", "CAJA2"}, {"LOGIN", "CAJERO"}};

// A return transaction of the ticket with `quantity` of line 1 typed, committed as the screen does.
int typed(TCON_DB& screen, int folio, double quantity)
{
    const int trx = TDEVDAO::START_DEV(folio, "0", 1, screen);
    TDEVDAO::UPDATE_X_DEV(trx, 1, quantity, screen);
    TCON_DB::COMMIT(&screen, false);
    return trx;
}

TVENTAGRAL doReturn(const QString& db, int trx, int folio)
{
    return TDEVDAO::DO_DEVOLUCION(kSettings, trx, {db, {TestDb::USER_LINE, TestDb::PASSWORD_LINE}}, 1, "0", folio, 2)
        .document;
}

// A workstation returning `quantity` of line 1 of a ticket once the start file exists
// (arguments: database, folio, quantity, "matar" to die between the return's commit and its
// layers', start file).
const ChildScenarioRegistration returnScenario("devolver", [](const QStringList& args) {
    if (args.value(3) == "matar")
        TINV_PEPS::beforePendingCommit = [] { std::raise(SIGKILL); };
    TCON_DB screen(args.value(0), TestDb::USER_LINE, TestDb::PASSWORD_LINE);
    const int trx = typed(screen, args.value(1).toInt(), args.value(2).toDouble());
    childReady();
    while (!QFile::exists(args.value(4)))
        QThread::msleep(2);
    QString out = "DEVOLUCION EXITOSA...";
    try {
        doReturn(args.value(0), trx, args.value(1).toInt());
    } catch (const std::exception& e) {
        out = errorText(e);
    }
    std::printf("%s\n", qPrintable(out));
    std::fflush(stdout);
    return 0;
});

class TicketReturns : public ::testing::Test {
protected:
    void SetUp() override
    {
        path = TestDb::freshCopy("ticket_returns");
        shop::prepare(path);
        shop::ticket(path, 15, 0, kTicket15);
        screen = std::make_unique<TCON_DB>(path, TestDb::USER_LINE, TestDb::PASSWORD_LINE);
    }
    QVariant value(const QString& sql) const { return readCommitted(path, sql); }
    void exec(const QString& sql)
    {
        execSql(*screen, sql);
        TCON_DB::COMMIT(screen.get(), false);
    }

    QString path;
    std::unique_ptr<TCON_DB> screen;
};

}  // namespace

// Two units of line 1 come back: the line keeps 3, a return document holds them, the goods and
// their layers are back in the ticket's warehouse, and the till making the return pays back.
TEST_F(TicketReturns, TwoUnitsOfALineComeBack)
{
    const int trx = typed(*screen, 15, 2);
    EXPECT_DOUBLE_EQ(TDEVDAO::GET_IMPORTE_TO_DEV(trx, *screen), 232);
    const TVENTAGRAL ret = doReturn(path, trx, 15);

    EXPECT_EQ(
        value("SELECT CANTIDAD||' '||DEVOLUCION FROM FAC_DET WHERE TIPO_DOC=2 AND FOLIO=15 AND CTRL=1").toString(),
        "3.000000000000000 2.000000000000000");
    EXPECT_EQ(ret.vtipo_doc, 5);
    EXPECT_EQ(ret.VSERIE, "DEV");
    EXPECT_EQ(ret.vfolio, TUTILS_DB::GET_FOLIO("H", 0, *screen));
    const QString document = QString("FROM VENTA WHERE TIPO_DOC=5 AND FOLIO=%1").arg(ret.vfolio);
    EXPECT_EQ(value("SELECT NO_DOC||' '||TIPO_DOC_REL||' '||TRIM(SERIE)||' '||FOLIO_SAL " + document).toString(),
              QString("15 2 DEV %1").arg(trx));
    EXPECT_DOUBLE_EQ(value("SELECT SUBTOTAL " + document).toDouble(), 200);
    EXPECT_DOUBLE_EQ(value("SELECT IVA " + document).toDouble(), 32);
    EXPECT_DOUBLE_EQ(value("SELECT TOTAL " + document).toDouble(), 232);
    EXPECT_EQ(value("SELECT LIST(CTRL||' '||TRIM(PRODUCTO)||' '||CANTIDAD) FROM FAC_DET WHERE TIPO_DOC=5").toString(),
              "1 ARROZ 2.000000000000000");
    EXPECT_EQ(value("SELECT LIST(TRIM(ALMACEN)||' '||TRIM(OBSERV)||' '||CANTIDAD||' '||TRIM(VALE)) FROM MOVALM "
                    "WHERE STATUS=8")
                  .toString(),
              QString("ALM1 ENTRADA X DEVOLUCION 2.000 %1").arg(ret.vfolio));

    EXPECT_DOUBLE_EQ(value("SELECT TOTAL FROM VENTA WHERE TIPO_DOC=2 AND FOLIO=15").toDouble(), 464);
    EXPECT_DOUBLE_EQ(value("SELECT SUBTOTAL FROM VENTA WHERE TIPO_DOC=2 AND FOLIO=15").toDouble(), 416);
    EXPECT_DOUBLE_EQ(value("SELECT IVA FROM VENTA WHERE TIPO_DOC=2 AND FOLIO=15").toDouble(), 48);
    EXPECT_EQ(value("SELECT CAST(IMPORTE AS NUMERIC(18,2))||' '||CAST(PAGADO AS NUMERIC(18,2)) FROM CARTERA WHERE "
                    "TIPO_DOC=2 AND FOLIO=15")
                  .toString(),
              "464.00 464.00");
    EXPECT_EQ(value("SELECT LIST(TIPO_MOV||' '||TIPO_PAGO||' '||CAST(IMPORTE AS NUMERIC(18,2))||' "
                    "'||COALESCE(N_CORTE,'-'), ', ') FROM "
                    "(SELECT * FROM PAGOS WHERE FOLIO=15 AND PUNTO_VENTA='CAJA2' ORDER BY TIPO_MOV)")
                  .toString(),
              "1 -3 -232.00 -, 2 0 -232.00 -");

    EXPECT_EQ(value("SELECT COUNT(*) FROM PEPS_PENDIENTE").toInt(), 0);
    const shop::Ways arroz = shop::ways(path, "ARROZ");
    EXPECT_DOUBLE_EQ(arroz.stock, shop::kOpening - 3);
    EXPECT_DOUBLE_EQ(arroz.ledger, arroz.stock);
    EXPECT_DOUBLE_EQ(arroz.layers, arroz.stock);
    TCON_DB::COMMIT(screen.get(), false);
}

// What cannot be returned is refused and changes nothing; an empty return takes no folio.
TEST_F(TicketReturns, RefusalsChangeNothing)
{
    doReturn(path, typed(*screen, 15, 2), 15);
    const QString fourMore = errorOf([&] { doReturn(path, typed(*screen, 15, 4), 15); });
    EXPECT_EQ(fourMore, "Error:CANTIDAD A DEVOLVER MAYOR A LA DISPONIBLE");
    const int folioH = TUTILS_DB::GET_FOLIO("H", 0, *screen);
    TCON_DB::COMMIT(screen.get(), false);
    EXPECT_EQ(errorOf([&] { doReturn(path, typed(*screen, 15, 0), 15); }), "Error:NO HAY CANTIDAD A DEVOLVER");
    EXPECT_EQ(TUTILS_DB::GET_FOLIO("H", 0, *screen), folioH);
    EXPECT_EQ(value("SELECT COUNT(*) FROM VENTA WHERE TIPO_DOC=5").toInt(), 1);
    EXPECT_EQ(value("SELECT COUNT(*) FROM MOVALM WHERE STATUS=8").toInt(), 1);
    EXPECT_EQ(value("SELECT CANTIDAD FROM FAC_DET WHERE TIPO_DOC=2 AND FOLIO=15 AND CTRL=1").toDouble(), 3);

    shop::ticket(path, 16, 0, kTicket15);
    shop::ticket(path, 17, 1, kTicket15);
    shop::ticket(path, 18, 0, kTicket15);
    shop::ticket(path, 19, 0, kTicket15);
    shop::ticket(path, 20, 0, kTicket15);
    exec("UPDATE PAGOS SET N_CORTE=7 WHERE TIPO_DOC=2 AND FOLIO IN (16, 17)");
    exec("UPDATE VENTA SET TIPO_FAC=1 WHERE TIPO_DOC=2 AND FOLIO=20");
    exec("UPDATE VENTA SET FACTURA=101, FACTURA_SERIE='A' WHERE TIPO_DOC=2 AND FOLIO=18");
    exec("UPDATE VENTA SET STATUS=5 WHERE TIPO_DOC=2 AND FOLIO=19");
    const struct {
        int folio;
        const char* answer;
    } loads[] = {{16, "E: VENTA CON CORTE DE CAJA ...7"},
                 {17, "(no error)"},  // a credit ticket passes the cut
                 {18, "E: Venta TICKET con factura "},
                 {19, "E: Venta status "},
                 // its FOLIO_SAL is its service order's number, another sale's exit folio
                 {20, "E: TICKET DE SERVICIO, SIN MERCANCIA QUE DEVOLVER AL ALMACEN"}};
    for (const auto& c : loads) {
        EXPECT_EQ(errorOf([&] { TDEVDAO::START_DEV(c.folio, "0", 1, *screen); }), c.answer) << c.folio;
        TCON_DB::ROLLBACK(screen.get());
    }
}

// On a server: a return killed before its commit leaves nothing, one killed after it has its
// layers posted once at the next start, and of two workstations returning the line's last units
// at once only one does.
TEST(TicketReturnsServer, KillsAndTwoWorkstations)
{
    if (!TestServer::installed())
        GTEST_SKIP() << "sin servidor Firebird";
    TestServer server;
    const QString name = server.freshCompany("ticket_returns_server");
    shop::prepare(name);
    shop::ticket(name, 15, 0, kTicket15);
    QTemporaryDir dir;
    const QString start = dir.filePath("arranque");
    QString failure;
    const auto line1 = [&] {
        return readCommitted(name, "SELECT CANTIDAD FROM FAC_DET WHERE TIPO_DOC=2 AND FOLIO=15 AND CTRL=1").toDouble();
    };

    {
        // Another workstation holds line 1 while the return waits for it; the return is killed.
        TCON_DB holder(name, TestDb::USER_LINE, TestDb::PASSWORD_LINE);
        ChildProgram waiting = startChild("devolver", {name, "15", "2", "", start}, &failure);
        ASSERT_TRUE(waiting.process) << failure.toStdString();
        execSql(holder, "UPDATE FAC_DET SET CANTIDAD=CANTIDAD WHERE TIPO_DOC=2 AND FOLIO=15 AND CTRL=1");
        QFile(start).open(QIODevice::WriteOnly);
        ASSERT_TRUE(waitForStatements(name, {.text = "UPDATE FAC_DET"}));
        ASSERT_EQ(waiting.process->state(), QProcess::Running);
        waiting.process->kill();
        ASSERT_TRUE(waiting.waitForEnd(10000));
        TCON_DB::ROLLBACK(&holder);
    }
    EXPECT_DOUBLE_EQ(line1(), 5);
    EXPECT_EQ(readCommitted(name, "SELECT COUNT(*) FROM VENTA WHERE TIPO_DOC=5").toInt(), 0);
    EXPECT_EQ(readCommitted(name, "SELECT COUNT(*) FROM MOVALM WHERE STATUS=8").toInt(), 0);

    QFile::remove(start);
    ChildProgram killed = startChild("devolver", {name, "15", "2", "matar", start}, &failure);
    ASSERT_TRUE(killed.process) << failure.toStdString();
    QFile(start).open(QIODevice::WriteOnly);
    ASSERT_TRUE(killed.waitForEnd(60000));
    EXPECT_DOUBLE_EQ(line1(), 3);
    EXPECT_EQ(readCommitted(name, "SELECT COUNT(*) FROM PEPS_PENDIENTE").toInt(), 1);
    EXPECT_EQ(PendingLayers::recover(name, TestDb::USER_LINE, TestDb::PASSWORD_LINE, 0), 1);
    EXPECT_EQ(PendingLayers::recover(name, TestDb::USER_LINE, TestDb::PASSWORD_LINE, 0), 0);

    QFile::remove(start);
    std::vector<ChildProgram> stations;
    for (int i = 0; i < 2; ++i) {
        stations.push_back(startChild("devolver", {name, "15", "3", "", start}, &failure));
        ASSERT_TRUE(stations.back().process) << failure.toStdString();
    }
    QFile(start).open(QIODevice::WriteOnly);
    QStringList answers;
    for (ChildProgram& s : stations) {
        ASSERT_TRUE(s.waitForEnd(60000));
        answers << QString::fromUtf8(s.process->readAllStandardOutput()).trimmed();
    }
    answers.sort();
    EXPECT_EQ(answers, QStringList({"DEVOLUCION EXITOSA...", "Error:CANTIDAD A DEVOLVER MAYOR A LA DISPONIBLE"}));
    EXPECT_DOUBLE_EQ(line1(), 0);
    EXPECT_EQ(readCommitted(name, "SELECT COUNT(*) FROM PEPS_PENDIENTE").toInt(), 0);
    const shop::Ways arroz = shop::ways(name, "ARROZ");
    EXPECT_DOUBLE_EQ(arroz.stock, shop::kOpening);  // 5 sold, 2 and 3 back
    EXPECT_DOUBLE_EQ(arroz.ledger, arroz.stock);
    EXPECT_DOUBLE_EQ(arroz.layers, arroz.stock);
}

// A product sold on two lines from layers of two costs: a return of the first line gives back
// the first line's layer, not the newest piece of the product.
TEST_F(TicketReturns, AReturnGivesBackItsOwnLinesLayer)
{
    {
        TCON_DB conn(path, TestDb::USER_LINE, TestDb::PASSWORD_LINE);
        const TOBJ_INV_PEPS later = shop::movement(conn, "ALM1", "FRIJOL", MovCode::ENTRADA_DIRECTA, 5, "SEGUNDA", 0, 0,
                                                   shop::kSold.addSecs(-60));
        shop::post(path, conn, {later});
    }
    exec("UPDATE DET_INV_PEPS SET PRECIO_COMPRA=20 WHERE PRODUCTO='FRIJOL' AND FACTURA='SEGUNDA'");
    shop::ticket(path, 30, 0, {{"FRIJOL", 10, 116, 100, 16, 16}, {"FRIJOL", 3, 116, 100, 16, 16}});
    doReturn(path, typed(*screen, 30, 2), 30);
    EXPECT_DOUBLE_EQ(value("SELECT CANTIDAD_ENT-CANTIDAD_SAL FROM DET_INV_PEPS WHERE PRODUCTO='FRIJOL' "
                           "AND ALMACEN='ALM1' AND FACTURA='INICIAL'")
                         .toDouble(),
                     2);
    EXPECT_DOUBLE_EQ(value("SELECT CANTIDAD_ENT-CANTIDAD_SAL FROM DET_INV_PEPS WHERE PRODUCTO='FRIJOL' "
                           "AND ALMACEN='ALM1' AND FACTURA='SEGUNDA'")
                         .toDouble(),
                     2);
    const shop::Ways frijol = shop::ways(path, "FRIJOL");
    EXPECT_DOUBLE_EQ(frijol.stock, 4);
    EXPECT_DOUBLE_EQ(frijol.ledger, frijol.stock);
    EXPECT_DOUBLE_EQ(frijol.layers, frijol.stock);
}

// Quantities typed for a line of 5 at 116.00, each on a ticket of its own: taken at the stock's
// three decimals, so a hair over the line returns the line and a hair over nothing returns
// nothing; what is no quantity, or more than the line holds, is refused before anything is stored.
TEST_F(TicketReturns, TypedQuantitiesAreTakenAtTheStocksPrecision)
{
    {
        TCON_DB conn(path, TestDb::USER_LINE, TestDb::PASSWORD_LINE);
        shop::post(path, conn,
                   {shop::movement(conn, "ALM1", "ARROZ", MovCode::ENTRADA_DIRECTA, 100, "MAS", 0, 0,
                                   shop::kSold.addSecs(-60))});
    }
    const QString over = TDEVDAO::kOverReturn;
    const QString bad = TDEVDAO::kBadQuantity;
    const struct {
        const char* typed;
        double returned;
        QString refusal;  // the cell's message; nothing returned then
    } cases[] = {
        {"5.0001", 5, {}}, {"5.0004", 5, {}}, {"5.0005", 5, {}}, {"0.0001", 0, {}}, {"0", 0, {}},
        {"-1", 0, bad},    {"NaN", 0, bad},   {"abc", 0, bad},   {"1e308", 0, over}, {"5", 5, {}},
        {"2.5", 2.5, {}},
    };
    int folio = 40;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        ++folio;
        shop::ticket(path, folio, 0, {{"ARROZ", 5, 116, 100, 16, 16}});
        const int trx = TDEVDAO::START_DEV(folio, "0", 1, *screen);
        TCON_DB::COMMIT(screen.get(), false);
        const QString refusal = errorOf([&] { TDEVDAO::TYPED_X_DEV(trx, 1, c.typed, *screen); });
        TCON_DB::COMMIT(screen.get(), false);
        const QVariantMap row{{"T", trx}};
        if (!c.refusal.isEmpty()) {
            EXPECT_EQ(refusal, c.refusal);
            EXPECT_EQ(readCommitted(path, "SELECT CANTIDAD_X_DEV FROM DEVOLUCION WHERE TRX=:T", row).toDouble(), 0);
            continue;
        }
        ASSERT_EQ(refusal, "(no error)");
        EXPECT_EQ(readCommitted(path, "SELECT CANTIDAD_X_DEV FROM DEVOLUCION WHERE TRX=:T", row).toDouble(),
                  c.returned);
        EXPECT_DOUBLE_EQ(TDEVDAO::GET_IMPORTE_TO_DEV(trx, *screen), c.returned * 116);
        TCON_DB::COMMIT(screen.get(), false);
        if (c.returned == 0) {
            EXPECT_EQ(errorOf([&] { doReturn(path, trx, folio); }), TDEVDAO::kNothing);
        } else {
            const TVENTAGRAL ret = doReturn(path, trx, folio);
            EXPECT_DOUBLE_EQ(
                value(QString("SELECT TOTAL FROM VENTA WHERE TIPO_DOC=5 AND FOLIO=%1").arg(ret.vfolio)).toDouble(),
                c.returned * 116);
        }
        EXPECT_DOUBLE_EQ(value(QString("SELECT CANTIDAD FROM FAC_DET WHERE TIPO_DOC=2 AND FOLIO=%1").arg(folio))
                             .toDouble(),
                         5 - c.returned);
        const shop::Ways arroz = shop::ways(path, "ARROZ");
        EXPECT_DOUBLE_EQ(arroz.ledger, arroz.stock);
        EXPECT_DOUBLE_EQ(arroz.layers, arroz.stock);
    }
    // Ticket 15 and the eleven tickets sold 5 each; four returns of 5 and one of 2.5 came back.
    EXPECT_DOUBLE_EQ(shop::ways(path, "ARROZ").stock, shop::kOpening + 100 - 5 * 12 + 5 * 4 + 2.5);
    EXPECT_EQ(value("SELECT COUNT(*) FROM PEPS_PENDIENTE").toInt(), 0);
}
