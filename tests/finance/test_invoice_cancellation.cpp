/*
 * Checks InvoiceCancellation::cancel against a real database: the tests prepare a company, cancel
 * an invoice and compare the message returned with the rows left committed. An empty message means
 * the cancellation went through whole; a refusal, an error or a problem with the costs comes back
 * as text. The cancellation is built from the database path and not from the fixture's connection,
 * so setup must be committed first and results read in a new transaction. Costs are posted in a
 * second commit after the books, which the hook TINV_PEPS::beforePendingCommit lets a test
 * interrupt. The server tests make two workstations meet on invoice B-7.
 */
#include "InvoiceCancellationFixture.h"
#include "cfdi/records/tcomplemento_pago.h"
#include "finance/rules/TCTAXCOB.h"
#include "inventory/rules/PendingLayers.h"
#include "platform/db/DbError.h"
#include "support/TestChild.h"
#include "support/TestServer.h"
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <csignal>
#include <cstdio>
#include <future>
#include <gtest/gtest.h>

using namespace cancel_fixture;

namespace {

class InvoiceCancellationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        path = TestDb::freshCopy("cancelacion_factura");
        prepare(path);
        conn = std::make_unique<TCON_DB>(path, USER, PASSWORD);
    }
    void TearDown() override
    {
        // The hook is a static of TINV_PEPS and outlives the test object. Cleared here too, it
        // cannot fire in a later test when an exception leaves a body before its own reset.
        TINV_PEPS::beforePendingCommit = nullptr;
        TCON_DB::COMMIT(conn.get(), true);
    }

    // Read in a transaction of its own, so only committed rows count.
    double read(const QString& sql, const QVariantMap& params = {})
    {
        TCON_DB::COMMIT(conn.get(), false);
        return number(*conn, sql, params);
    }
    int movements() { return int(read("SELECT COUNT(*) FROM MOVALM WHERE STATUS=5")); }
    QList<int> openFolios()
    {
        TCON_DB::COMMIT(conn.get(), false);
        db::Query rows;
        InvoiceCancellation::openList(1, rows, *conn);
        QList<int> folios;
        for (; !rows.eof(); rows.next())
            folios << rows.field("FOLIO").asInt();
        return folios;
    }
    // Compares the three figures ways() gives for each product, since a return could reach the
    // stock and the ledger but not the cost layers. The 30 units of P1 include the 24 that B-7's
    // cancellation enters, and the 10 of P2 include 3.
    void expectLayersBack()
    {
        TCON_DB::COMMIT(conn.get(), false);
        for (const auto& [product, units] : {std::pair{"P1", 30.0}, std::pair{"P2", 10.0}}) {
            const Ways w = ways(*conn, product);
            EXPECT_DOUBLE_EQ(w.stock, units) << product;
            EXPECT_DOUBLE_EQ(w.ledger, units) << product;
            EXPECT_DOUBLE_EQ(w.layers, units) << product;
        }
    }

    QString path;
    std::unique_ptr<TCON_DB> conn;
};

// Payment document P-folio (exit folio 900 + folio) paying 40.00 of invoice serie-invoiceFolio, as
// the save of "PAGOS CFDI 2" relates it, in the transaction of the workstation given, left open.
void paymentOn(TCON_DB& station, int folio, const QString& serie, int invoiceFolio)
{
    // This number goes into VENTA.FOLIO_SAL, FAC_ELEC_PAGO and FAC_ELEC_PAGO_DET, and it is what
    // joins the three rows: folio 2 gives 902 in each. A folio used twice in one database would
    // mix two payments.
    const int folSal = 900 + folio;
    exec(station,
         "INSERT INTO VENTA (CIA, TIPO_DOC, SERIE, FOLIO, TOTAL, FECHA, CLIENTE, STATUS, FAC_ALM, ORIGEN, FOLIO_SAL) "
         "VALUES (1, 10, 'P', :P, 0, CURRENT_TIMESTAMP, 8, 0, 'ALM1', 'N', :FS)",
         {{"P", folio}, {"FS", folSal}});
    exec(station, "INSERT INTO FAC_ELEC_PAGO (FOL_SAL, CTRL, MONEDAP, MONTO) VALUES (:FS, 1, 'MXN', 40)",
         {{"FS", folSal}});
    exec(station,
         "INSERT INTO FAC_ELEC_PAGO_DET (FOL_SAL, CTRL, CTRL_DET, SERIE, FOLIO, TD, IMPPAGADO, TIPO_PAGO) "
         "VALUES (:FS, 1, 1, :S, :F, 1, 40, 0)",
         {{"FS", folSal}, {"S", serie}, {"F", QString::number(invoiceFolio)}});
    tpago_docto_rel paid;
    paid.TD = 1;
    paid.Serie = serie;
    paid.Folio = QString::number(invoiceFolio);
    tcomplemento_pago payment;
    payment.CTRL = 1;
    payment.DoctosRelacionados << paid;
    TCTAXCOB(station, 1).UPDATE_PAGOS_WITH_DOCTOPAGO(1, 10, folio, "P", {payment});
}

}  // namespace

TEST_F(InvoiceCancellationTest, AnInvoiceOfTicketsReleasesThemInEveryWarehouseAndMovesNoStock)
{
    EXPECT_EQ(openFolios(), (QList<int>{125, 7}));
    EXPECT_EQ(cancellation(path).cancel(A125), "");

    EXPECT_EQ(
        read("SELECT COUNT(*) FROM VENTA WHERE TIPO_DOC=2 AND (FACTURA IS NOT NULL OR FACTURA_SERIE IS NOT NULL)"), 0);
    EXPECT_EQ(read("SELECT COUNT(*) FROM CARTERA WHERE TIPO_DOC=2 AND HABILI=1 AND FACTURA IS NULL"), 3);
    // Packs three columns into one number: 50000 is 5*10000 + 0*100 + 0, that is STATUS 5 with
    // IMPORTE and PAGADO both at zero. An IMPORTE left at 200 would read 70000.
    EXPECT_EQ(read("SELECT STATUS*10000+IMPORTE*100+PAGADO FROM CARTERA WHERE TIPO_DOC=1 AND SERIE='A'"), 50000);
    EXPECT_EQ(read("SELECT STATUS FROM VENTA WHERE TIPO_DOC=1 AND SERIE='A'"), 5);
    // The payment of 30 still reads 12 in N_CORTE, while the one of 20 is marked -1, so cancelling
    // must not rewrite a payment that already has a number there.
    EXPECT_EQ(read("SELECT N_CORTE FROM PAGOS WHERE SERIE='A' AND IMPORTE=30"), 12);
    EXPECT_EQ(read("SELECT N_CORTE FROM PAGOS WHERE SERIE='A' AND IMPORTE=20"), -1);
    EXPECT_EQ(movements(), 0);
    EXPECT_TRUE(PendingLayers::list(*conn).isEmpty());
    EXPECT_EQ(openFolios(), QList<int>{7});
}

TEST_F(InvoiceCancellationTest, ADirectInvoiceGivesBackWhatItsExitTookOnce)
{
    EXPECT_EQ(cancellation(path).cancel(B7), "");

    TCON_DB::COMMIT(conn.get(), false);
    db::Query q;
    conn->SET_PROPERTIES(q);
    q.setSQL("SELECT MATERIAL,CANTIDAD,VALE,OBSERV,FECHA FROM MOVALM WHERE STATUS=5 ORDER BY MATERIAL");
    q.open();
    QStringList rows;
    // A set keeps one copy of equal times, so size 1 below means that both movements carry the
    // very same FECHA and belong to one return.
    QSet<QDateTime> times;
    for (; !q.eof(); q.next()) {
        rows << q.field("MATERIAL").asString() + " " + q.field("CANTIDAD").asString() + " " + q.field("VALE").asString()
                    + " " + q.field("OBSERV").asString();
        times << q.field("FECHA").value().toDateTime();
    }
    EXPECT_EQ(rows, (QStringList{"P1 24 7 ENTRADA X CAN FAC", "P2 3 7 ENTRADA X CAN FAC"}));
    EXPECT_EQ(times.size(), 1);
    EXPECT_TRUE(PendingLayers::list(*conn).isEmpty());
    expectLayersBack();
    // The check above counts units whatever their cost. This one asks that the 30 units of P1
    // stand in layers bought at 10, so a return entered at another price would be caught.
    EXPECT_DOUBLE_EQ(read("SELECT SUM(CANTIDAD_ENT-CANTIDAD_SAL) FROM DET_INV_PEPS WHERE PRODUCTO='P1' "
                          "AND PRECIO_COMPRA=10"),
                     30);

    // A second workstation's stale list: refused, and the goods are not given back again.
    EXPECT_EQ(cancellation(path).cancel(B7), "Error: FACTURA YA CANCELADA B-7");
    EXPECT_EQ(movements(), 2);
    expectLayersBack();
}

TEST_F(InvoiceCancellationTest, AServiceInvoiceCancelsItsBooksOnly)
{
    {
        TCON_DB setup(path, USER, PASSWORD);
        document(setup, 1, "S", 9, 200, "N", 1);
        // S-9 has a line for one unit of P1, so the zero movements expected below show that a line
        // with a product is not enough for a service invoice to return goods.
        exec(setup, "INSERT INTO FAC_DET (CIA, TIPO_DOC, SERIE, FOLIO, CTRL, PRODUCTO, CANTIDAD, FAC_ALM, "
                    "FACTOR_CONV) VALUES (1, 1, 'S', 9, 1, 'P1', 1, 'ALM1', 1)");
        payment(setup, "S", 9, 25, QVariant());
        exec(setup, "INSERT INTO RUTA (ID_RUTA) VALUES (3)");
        exec(setup,
             "INSERT INTO RUTA_DET (ID_RUTA, CIA, TIPO_DOC, SERIE, FOLIO, STATUS_RD) VALUES (3, 1, 1, 'S', 9, 1)");
        // The cancellation works from the database path and not from this connection, so it would
        // not see these rows until they are committed.
        TCON_DB::COMMIT(&setup, true);
    }
    EXPECT_EQ(cancellation(path).cancel({"S", 9, "ALM1", 1}), "");
    EXPECT_EQ(read("SELECT STATUS*10000+IMPORTE*100+PAGADO FROM CARTERA WHERE SERIE='S'"), 50000);
    EXPECT_EQ(read("SELECT STATUS FROM VENTA WHERE SERIE='S'"), 5);
    EXPECT_EQ(read("SELECT N_CORTE FROM PAGOS WHERE SERIE='S'"), -1);
    // The route row stays at 1 here, whereas for B-7 the same state becomes -1: a service invoice
    // does not touch its routes.
    EXPECT_EQ(read("SELECT STATUS_RD FROM RUTA_DET WHERE SERIE='S'"), 1);
    EXPECT_EQ(movements(), 0);
    EXPECT_EQ(cancellation(path).cancel({"S", 9, "ALM1", 1}), "Error: FACTURA YA CANCELADA S-9");
}

// An invoice of tickets, a direct one and a service one, each paid by a payment document in force:
// each is refused naming it and left as it was; once the payment document is cancelled, it is
// cancelled.
TEST_F(InvoiceCancellationTest, AnInvoiceAPaymentDocumentInForcePaysIsNotCancelledUntilItIs)
{
    {
        TCON_DB setup(path, USER, PASSWORD);
        document(setup, 1, "S", 9, 200, "N", 1);
        paymentOn(setup, 1, "A", 125);
        paymentOn(setup, 2, "B", 7);
        paymentOn(setup, 3, "S", 9);
        TCON_DB::COMMIT(&setup, true);
    }
    const struct {
        InvoiceCancellation::Invoice invoice;
        int payment;
    } cases[] = {{A125, 1}, {B7, 2}, {{"S", 9, "ALM1", 1}, 3}};
    for (const auto& c : cases) {
        const QString name = c.invoice.serie + "-" + QString::number(c.invoice.folio);
        SCOPED_TRACE(name.toStdString());
        const QVariantMap keys{{"S", c.invoice.serie}, {"F", c.invoice.folio}};
        EXPECT_EQ(cancellation(path).cancel(c.invoice),
                  QString("Error: LA FACTURA %1 TIENE CFDI VIGENTES QUE LA RELACIONAN: PAGOS P-%2 (40.00). CANCELELOS "
                          "ANTES DE CANCELAR LA FACTURA")
                      .arg(name)
                      .arg(c.payment));
        // Reads 0*10000 + 50: the invoice is still in force with the 50 it had paid. Had the
        // refusal come after the books were changed and stored, STATUS 5 would push this to 50000
        // or more.
        EXPECT_EQ(read("SELECT STATUS*10000+PAGADO FROM CARTERA WHERE TIPO_DOC=1 AND SERIE=:S AND FOLIO=:F", keys), 50);
        EXPECT_EQ(read("SELECT STATUS FROM VENTA WHERE TIPO_DOC=1 AND SERIE=:S AND FOLIO=:F", keys), 0);
        {
            TCON_DB screen(path, USER, PASSWORD);
            // Changes just the VENTA row of the payment document. Its FAC_ELEC_PAGO and detail
            // rows stay, so the next cancel passes because the document is no longer in force, not
            // because the relation is gone.
            exec(screen, "UPDATE VENTA SET STATUS=5 WHERE TIPO_DOC=10 AND FOLIO=:P", {{"P", c.payment}});
            TCON_DB::COMMIT(&screen, true);
        }
        EXPECT_EQ(cancellation(path).cancel(c.invoice), "");
        EXPECT_EQ(read("SELECT STATUS FROM CARTERA WHERE TIPO_DOC=1 AND SERIE=:S AND FOLIO=:F", keys), 5);
    }
    EXPECT_EQ(movements(), 2) << "the direct invoice's goods came back";
}

TEST_F(InvoiceCancellationTest, TheInvoiceLeavesTheRoutesItIsStillOn)
{
    execCommitted(path, "INSERT INTO RUTA (ID_RUTA) VALUES (1)");
    execCommitted(path, "INSERT INTO RUTA (ID_RUTA) VALUES (2)");
    execCommitted(path,
                  "INSERT INTO RUTA_DET (ID_RUTA, CIA, TIPO_DOC, SERIE, FOLIO, STATUS_RD) VALUES (1,1,1,'B',7,1)");
    execCommitted(path,
                  "INSERT INTO RUTA_DET (ID_RUTA, CIA, TIPO_DOC, SERIE, FOLIO, STATUS_RD) VALUES (2,1,1,'B',7,5)");
    EXPECT_EQ(cancellation(path).cancel(B7), "");
    // Route 1 holds B-7 in state 1 and is released to -1. Route 2 holds it in state 5 and must
    // keep that, so an update by document alone, without looking at STATUS_RD, would spoil the
    // second row.
    EXPECT_EQ(read("SELECT STATUS_RD FROM RUTA_DET WHERE ID_RUTA=1"), -1);
    EXPECT_EQ(read("SELECT STATUS_RD FROM RUTA_DET WHERE ID_RUTA=2"), 5);
}

// A failure anywhere in the unit is told and leaves everything as it was.
TEST_F(InvoiceCancellationTest, AFailureIsToldAndChangesNothing)
{
    execCommitted(path, "INSERT INTO RUTA (ID_RUTA) VALUES (1)");
    execCommitted(path,
                  "INSERT INTO RUTA_DET (ID_RUTA, CIA, TIPO_DOC, SERIE, FOLIO, STATUS_RD) VALUES (1,1,1,'B',7,1)");
    // Makes B-7's route update raise. The route row committed above is needed for this: without a
    // row to update the trigger would not fire and the cancellation would succeed.
    execCommitted(path, "CREATE TRIGGER RUTA_FALLA FOR RUTA_DET BEFORE UPDATE AS BEGIN "
                        "EXCEPTION E_INVENTARIO 'RUTA FORZADA'; END");
    // Limited to series S so that it cannot be what stops B-7, which has to fail at its route. S-9
    // has no route row, so it needs this second way to fail.
    execCommitted(path, "CREATE TRIGGER SERVICIO_FALLA FOR PAGOS BEFORE UPDATE AS BEGIN "
                        "IF (NEW.SERIE = 'S') THEN EXCEPTION E_INVENTARIO 'PAGO FORZADO'; END");
    {
        TCON_DB setup(path, USER, PASSWORD);
        document(setup, 1, "S", 9, 200, "N", 1);
        payment(setup, "S", 9, 25, QVariant());
        TCON_DB::COMMIT(&setup, true);
    }
    const QString goods = cancellation(path).cancel(B7);
    EXPECT_TRUE(goods.startsWith("Ocurrio un error :")) << goods.toStdString();
    EXPECT_TRUE(goods.contains("RUTA FORZADA")) << goods.toStdString();
    const QString service = cancellation(path).cancel({"S", 9, "ALM1", 1});
    EXPECT_TRUE(service.startsWith("Ocurrio un error :")) << service.toStdString();
    EXPECT_TRUE(service.contains("PAGO FORZADO")) << service.toStdString();

    EXPECT_EQ(read("SELECT COUNT(*) FROM CARTERA WHERE STATUS<>0"), 0);
    EXPECT_EQ(read("SELECT COUNT(*) FROM VENTA WHERE STATUS<>0"), 0);
    EXPECT_EQ(read("SELECT COUNT(*) FROM PAGOS WHERE N_CORTE=-1"), 0);
    EXPECT_EQ(movements(), 0);
    EXPECT_TRUE(PendingLayers::list(*conn).isEmpty());
    EXPECT_EQ(openFolios(), (QList<int>{125, 9, 7}));
}

// Layers that fail after the commit (the server lost) stay recorded and are logged; the user
// reads that the cancellation is stored and its costs come later, never to try again; the next
// pass posts them.
TEST_F(InvoiceCancellationTest, ALayerFailureAfterTheCommitSaysTheCancellationIsStoredAndWaitsForTheNextPass)
{
    const double logged = read("SELECT COUNT(*) FROM LOGS_ERRORS");
    // Throws in place of the layers' commit, when the books are already stored. This is why STATUS
    // 5 is expected below although the message speaks of a problem.
    TINV_PEPS::beforePendingCommit = [] { throw AppError(db::kNoServer); };
    const QString outcome = cancellation(path).cancel(B7);
    TINV_PEPS::beforePendingCommit = nullptr;
    EXPECT_EQ(outcome, "EN EL INV PEPS EXISTIO UN PROBLEMA: NO HAY CONEXION CON EL SERVIDOR DE DATOS. LA CANCELACION "
                       "DE LA FACTURA SERIE B FOLIO 7 QUEDO GUARDADA; SUS COSTOS SE APLICARAN DESPUES");
    EXPECT_EQ(read("SELECT STATUS FROM CARTERA WHERE SERIE='B'"), 5);
    EXPECT_GT(read("SELECT COUNT(*) FROM LOGS_ERRORS"), logged);
    TCON_DB::COMMIT(conn.get(), false);
    EXPECT_EQ(PendingLayers::list(*conn).size(), 1);

    // The first pass returns 1 for the entry it posted, the second 0 because nothing is pending
    // any more. The repeat guards against the layers being entered twice.
    EXPECT_EQ(PendingLayers::recover(path, USER, PASSWORD, 0), 1);
    EXPECT_EQ(PendingLayers::recover(path, USER, PASSWORD, 0), 0);
    expectLayersBack();
}

namespace {

// A workstation that cancels B-7 once the start file exists (at once without one) and prints
// what it was told; "muere" kills it between the commit and the layers' commit.
const ChildScenarioRegistration cancelScenario("cancela_factura", [](const QStringList& args) {
    // value() gives an empty string for an argument that was not passed, so the server test can
    // send two arguments and get no kill, and an empty start skips the wait.
    const QString database = args.value(0), start = args.value(1);
    // SIGKILL cannot be handled, so no destructor, rollback or retry runs in the child: the
    // database is left as a power cut at that workstation would leave it.
    if (args.value(2) == "muere")
        TINV_PEPS::beforePendingCommit = [] { std::raise(SIGKILL); };
    // Told before the wait, so that the parent can have both children up before it creates the
    // start file.
    childReady();
    while (!start.isEmpty() && !QFile::exists(start))
        QThread::msleep(2);
    const QString outcome = cancellation(database).cancel(B7);
    std::printf("resultado [%s]\n", qPrintable(outcome));
    std::fflush(stdout);
    return 0;
});

}  // namespace

TEST_F(InvoiceCancellationTest, AKillBetweenTheCommitAndTheLayersLeavesThemForTheNextStart)
{
    TCON_DB::COMMIT(conn.get(), true);
    QString failure;
    ChildProgram child = startChild("cancela_factura", {path, QString(), "muere"}, &failure);
    ASSERT_TRUE(child.process) << failure.toStdString();
    ASSERT_TRUE(child.waitForEnd(120000));
    // Proves that the child died in the hook. Had the cancellation run to its end, the child would
    // have returned 0 and the recovery below would find nothing to post.
    EXPECT_EQ(child.process->exitStatus(), QProcess::CrashExit);

    conn = std::make_unique<TCON_DB>(path, USER, PASSWORD);
    EXPECT_EQ(read("SELECT STATUS FROM CARTERA WHERE SERIE='B'"), 5);
    EXPECT_EQ(PendingLayers::list(*conn).size(), 1);
    EXPECT_EQ(PendingLayers::recover(path, USER, PASSWORD, 0), 1);
    EXPECT_EQ(PendingLayers::recover(path, USER, PASSWORD, 0), 0);
    expectLayersBack();
}

// Two workstations on the server cancel B-7 at once: one does, the other is told it is
// cancelled, and the goods come back once.
TEST(InvoiceCancellationServer, TwoWorkstationsCancelOneInvoiceOnce)
{
    if (!TestServer::installed())
        GTEST_SKIP() << "sin servidor Firebird";
    TestServer server;
    const QString name = server.freshCompany("cancelacion_servidor");
    prepare(name);
    QTemporaryDir dir;
    const QString start = dir.filePath("arranque");
    std::vector<ChildProgram> stations;
    for (int i = 0; i < 2; ++i) {
        QString failure;
        stations.push_back(startChild("cancela_factura", {name, start}, &failure));
        ASSERT_TRUE(stations.back().process) << failure.toStdString();
    }
    // Opening for writing creates the file, and its existence is the signal; both children poll
    // for it every 2 ms, so they start the cancellation close together.
    QFile(start).open(QIODevice::WriteOnly);
    QStringList outcomes;
    for (ChildProgram& s : stations) {
        ASSERT_TRUE(s.waitForEnd(120000));
        outcomes << QString::fromUtf8(s.process->readAllStandardOutput()).trimmed();
    }
    // Either workstation may win, so the order of the answers is not fixed. Sorted, the error
    // comes first because 'E' precedes ']'.
    outcomes.sort();
    EXPECT_EQ(outcomes, (QStringList{"resultado [Error: FACTURA YA CANCELADA B-7]", "resultado []"}));

    TCON_DB check(name, USER, PASSWORD);
    // Two rows are one return of P1 and P2; a second return would make them four.
    EXPECT_EQ(number(check, "SELECT COUNT(*) FROM MOVALM WHERE STATUS=5"), 2);
    EXPECT_TRUE(PendingLayers::list(check).isEmpty());
    for (const auto& [product, units] : {std::pair{"P1", 30.0}, std::pair{"P2", 10.0}}) {
        const Ways w = ways(check, product);
        EXPECT_DOUBLE_EQ(w.stock, units) << product;
        EXPECT_DOUBLE_EQ(w.ledger, units) << product;
        EXPECT_DOUBLE_EQ(w.layers, units) << product;
    }
    TCON_DB::COMMIT(&check, true);
}

namespace {

// Credit note Z-1 of 40.00 crediting B-7, as a note's save applies it, in the transaction of the
// workstation given, left open.
void noteOnB7(TCON_DB& station)
{
    exec(station, "INSERT INTO VENTA (CIA, TIPO_DOC, SERIE, FOLIO, TOTAL, FECHA, CLIENTE, STATUS, FAC_ALM, ORIGEN) "
                  "VALUES (1, 3, 'Z', 1, 40, CURRENT_TIMESTAMP, 8, 0, 'ALM1', 'N')");
    // The OR fields point at the invoice credited, 1 / B / 7, and the PAGO ones at the note
    // itself, 3 / Z / 1. Both must agree with the VENTA row above and with B-7, since the refusal
    // names the note as Z-1.
    TPAGOS note;
    note.VCIA = 1;
    note.VALMACEN = "ALM1";
    note.VTD_OR = 1;
    note.VSERIE_OR = "B";
    note.VFOLIO_OR = 7;
    note.VFECHA_MOV = note.VFECHA_PAGO = QDateTime::currentDateTime();
    note.VTIPO_PAGO = 3;
    note.VREF = "NOTA DE CREDITO";
    note.VCLIENTE = 8;
    note.VTIPO_MOV = 2;
    note.VMONTO_ABONO = 40;
    note.VPV = "CAJA1";
    note.vTD_PAGO = 3;
    note.VFOLIO_PAGO = 1;
    note.VSERIE_FOLIO_PAGO = "Z";
    TCTAXCOB::applyCreditNote(note, station);
}

void paymentOnB7(TCON_DB& station) { paymentOn(station, 1, "B", 7); }

}  // namespace

// One workstation saves credit note Z-1 on B-7 while another cancels B-7 in the books. A note
// committed while the cancellation waits for it has the cancellation refused, naming it; one
// rolled back, or whose attachment the server ends, lets the cancellation through. The invoice
// never ends cancelled with a note in force on it.
TEST(InvoiceCancellationServer, ANoteSavedWhileTheInvoiceIsCancelledIsNeverLeftOnACancelledInvoice)
{
    if (!TestServer::installed())
        GTEST_SKIP() << "sin servidor Firebird";
    TestServer server;
    for (const QString ending : {"COMMIT", "ROLLBACK", "FIN DE CONEXION"}) {
        SCOPED_TRACE(ending.toStdString());
        const QString name = server.freshCompany("cancelacion_con_nota");
        prepare(name);
        TCON_DB station(name, USER, PASSWORD);
        // The number is asked through station itself because it identifies that connection; the
        // third ending uses it to cut off just this attachment while the cancellation's own stays
        // alive.
        const int attachment = int(number(station, "SELECT CURRENT_CONNECTION FROM RDB$DATABASE"));
        noteOnB7(station);
        std::future<QString> cancelled = std::async(std::launch::async, [&] { return cancellation(name).cancel(B7); });
        // Gives the cancellation time to reach the rows held by station before that transaction
        // ends.
        QThread::msleep(400);
        if (ending == "COMMIT")
            TCON_DB::COMMIT(&station, true);
        else if (ending == "ROLLBACK")
            TCON_DB::ROLLBACK(&station);
        else
            server.endAttachment(name, attachment);
        const QString outcome = cancelled.get();

        TCON_DB check(name, USER, PASSWORD);
        const double status = number(check, "SELECT STATUS FROM CARTERA WHERE SERIE='B' AND FOLIO=7");
        // SUM over no rows is null, and COALESCE turns it into the 0 expected when the note did
        // not survive.
        const double credited = number(check, "SELECT COALESCE(SUM(IMPORTE),0) FROM PAGOS WHERE SERIE='B' AND "
                                              "FOLIO=7 AND TIPO_PAGO=3");
        if (ending == "COMMIT") {
            EXPECT_EQ(outcome, "Error: LA FACTURA B-7 TIENE NOTAS DE CREDITO VIGENTES: Z-1 (40.00). CANCELELAS "
                               "ANTES DE CANCELAR LA FACTURA");
            EXPECT_EQ(status, 0);
            EXPECT_EQ(credited, 40);
            // PAGADO is the 50 the invoice had plus the 40 of the note.
            EXPECT_EQ(number(check, "SELECT PAGADO FROM CARTERA WHERE SERIE='B' AND FOLIO=7"), 90);
        } else {
            EXPECT_EQ(outcome, "");
            EXPECT_EQ(status, 5);
            EXPECT_EQ(credited, 0);
        }
        TCON_DB::COMMIT(&check, true);
    }
}

// One workstation saves payment document P-1 paying B-7 while another cancels B-7 in the books: a
// payment document committed while the cancellation waits for it has the cancellation refused,
// naming it; one rolled back, or whose attachment the server ends, lets the cancellation through.
// The invoice never ends cancelled with a payment document in force relating it.
TEST(InvoiceCancellationServer, APaymentDocumentSavedWhileTheInvoiceIsCancelledIsNeverLeftOnACancelledInvoice)
{
    if (!TestServer::installed())
        GTEST_SKIP() << "sin servidor Firebird";
    TestServer server;
    for (const QString ending : {"COMMIT", "ROLLBACK", "FIN DE CONEXION"}) {
        SCOPED_TRACE(ending.toStdString());
        const QString name = server.freshCompany("cancelacion_con_pago");
        prepare(name);
        TCON_DB station(name, USER, PASSWORD);
        const int attachment = int(number(station, "SELECT CURRENT_CONNECTION FROM RDB$DATABASE"));
        // From here until the ending chosen below, P-1 exists for station alone; the cancellation
        // has to wait to learn whether it will count.
        paymentOnB7(station);
        std::future<QString> cancelled = std::async(std::launch::async, [&] { return cancellation(name).cancel(B7); });
        QThread::msleep(400);
        if (ending == "COMMIT")
            TCON_DB::COMMIT(&station, true);
        else if (ending == "ROLLBACK")
            TCON_DB::ROLLBACK(&station);
        else
            server.endAttachment(name, attachment);
        const QString outcome = cancelled.get();

        TCON_DB check(name, USER, PASSWORD);
        const double status = number(check, "SELECT STATUS FROM CARTERA WHERE SERIE='B' AND FOLIO=7");
        if (ending == "COMMIT") {
            // The refusal must name P-1 although the cancellation began before it was committed,
            // so the search for payment documents has to see rows committed during the wait.
            EXPECT_EQ(outcome, "Error: LA FACTURA B-7 TIENE CFDI VIGENTES QUE LA RELACIONAN: PAGOS P-1 (40.00). "
                               "CANCELELOS ANTES DE CANCELAR LA FACTURA");
            EXPECT_EQ(status, 0);
        } else {
            EXPECT_EQ(outcome, "");
            EXPECT_EQ(status, 5);
            EXPECT_EQ(number(check, "SELECT COUNT(*) FROM VENTA WHERE TIPO_DOC=10"), 0);
        }
        TCON_DB::COMMIT(&check, true);
    }
}
