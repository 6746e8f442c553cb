/*
 * Cancels tickets, a credit note and a payment document against the test database and reads back
 * what each cancellation left in VENTA, CARTERA, PAGOS, MOVALM and the pending layers.
 * CANCELAR_TICKET answers with text, "OK" or an error, and leaves the commit or rollback to its
 * caller, so a test decides what becomes of the changes. The goods of a cancelled ticket are
 * posted as movements within that transaction, while their cost layers wait as one pending entry
 * until PendingLayers::recover works through it. Work done on one connection must be committed
 * before another can see it.
 */
#include "CashCutFixture.h"
#include "core/records/TDATA_GEN.h"
#include "inventory/data/TMOV_DIRECTOS.h"
#include "inventory/rules/PendingLayers.h"
#include "inventory/rules/TINV_PEPS.h"
#include "sales/rules/TVENTAD.h"
#include "support/TestServer.h"

namespace {

class Cancellations : public CashCutFixture {
protected:
    // A three-line ticket of warehouse ALM2, one of its payments already in cut 3.
    void ticketOfAlm2(int folio)
    {
        sale(2, "0", folio, 0, 348, 1, -1, "N", 0, "CAJA1", "ALM2");
        line(2, "0", folio, 1, "ARROZ", 1, 116, 100, 16, 0, 16, 0, "ALM2");
        line(2, "0", folio, 2, "AGUA", 2, 29, 29, 0, 0, 0, 0, "ALM2");
        line(2, "0", folio, 3, "GALLET", 3, 62.64, 54, 8.64, 4, 16, 8, "ALM2");
        // These two rows carry no cut, so a cancellation may stamp them -1. The payment of 300 and
        // the 48 below add up to the charge of 348.
        money(2, "0", folio, {{-3, 1, 348}, {0, 2, 300}}, "CAJA1", "ALM2");
        // The last argument puts this payment in cut 3, and a cancellation must leave that number
        // alone.
        money(2, "0", folio, {{2, 2, 48}}, "CAJA1", "ALM2", 3);
        // Committed here so that a rollback in a test takes back the cancellation and not the
        // ticket itself.
        TCON_DB::COMMIT(conn.get(), false);
    }

    static TDATA_GEN request(int folio)
    {
        TDATA_GEN d;
        d.VCIA = 1;
        d.FOL = folio;
        // Differs on purpose from the ALM2 of ticketOfAlm2: goods posted to ALM1 would show that
        // the request's warehouse had won over the ticket's.
        d.ALM = "ALM1";  // the run's default warehouse
        d.FECHA = "05/05/2026";
        // Becomes the STATUS of the posted movements, the 7 in the strings that entries() returns;
        // the text below ends up in their OBSERV.
        d.STATUS = 7;
        d.DESC_STATUS = "CANCELACION TICKET";
        return d;
    }

    QString entries(int folio)
    {
        db::Query q;
        conn->SET_PROPERTIES(q);
        // Sorting by CTRL keeps the joined text in ticket line order, so it can be compared whole.
        q.setSQL("SELECT ALMACEN,MATERIAL,STATUS,CANTIDAD,CTRL FROM MOVALM WHERE VALE=:V ORDER BY CTRL");
        q.bind("V", QString::number(folio));
        q.open();
        QStringList out;
        for (; !q.eof(); q.next())
            out << QString("%1 %2 %3 %4 %5")
                       .arg(q.field(0).asString(), q.field(1).asString().trimmed())
                       .arg(q.field(2).asInt())
                       .arg(q.field(3).asDouble())
                       .arg(q.field(4).asInt());
        return out.join("; ");
    }
};

}  // namespace

// A credit note gives back what it paid to the invoice it paid, and only that; a payment
// document frees the payments it covered.
TEST_F(Cancellations, CreditNoteAndPaymentDocument)
{
    // Invoice 110 starts with 300 of its 500 paid, 100 of it through the note below; invoice 111
    // has 100 paid, none of it by the note.
    sale(1, "A", 110, 1, 500, 2, 300);
    sale(1, "A", 111, 1, 400, 2, 100);
    sale(3, "NC", 5, 0, 100, 2);
    // TD_REL, FOLIO_PAGO and SERIE_FOLIO_PAGOS tie this payment to the document that made it: type
    // 3, folio 5, series NC.
    exec("INSERT INTO PAGOS (CIA, TIPO_DOC, SERIE, FOLIO, FAC_ALM, TIPO_PAGO, IMPORTE, TIPO_MOV, TD_REL, FOLIO_PAGO, "
         "SERIE_FOLIO_PAGOS, PUNTO_VENTA) VALUES (1, 1, 'A', 110, 'ALM1', 3, 100, 2, 3, 5, 'NC', 'CAJA1')");
    // Paid by a payment document that happens to share the note's series and folio.
    exec("INSERT INTO PAGOS (CIA, TIPO_DOC, SERIE, FOLIO, FAC_ALM, TIPO_PAGO, IMPORTE, TIPO_MOV, TD_REL, FOLIO_PAGO, "
         "SERIE_FOLIO_PAGOS, PUNTO_VENTA) VALUES (1, 1, 'A', 111, 'ALM1', 0, 100, 2, 10, 5, 'NC', 'CAJA1')");
    money(3, "NC", 5, {{-3, 1, 100}});

    TVENTAD::cancelar_documento(3, 5, "NC", 1, "ALM1", *conn);
    EXPECT_DOUBLE_EQ(value("SELECT IMPORTE FROM PAGOS WHERE FOLIO=110 AND TD_REL=3").toDouble(), 0);
    // 300 paid less the note's 100 leaves 200.
    EXPECT_DOUBLE_EQ(value("SELECT PAGADO FROM CARTERA WHERE TIPO_DOC=1 AND FOLIO=110").toDouble(), 200);
    // Its TD_REL is 10, not 3, so matching on series and folio alone would wrongly clear this
    // payment.
    EXPECT_DOUBLE_EQ(value("SELECT IMPORTE FROM PAGOS WHERE FOLIO=111").toDouble(), 100);
    EXPECT_DOUBLE_EQ(value("SELECT PAGADO FROM CARTERA WHERE TIPO_DOC=1 AND FOLIO=111").toDouble(), 100);
    EXPECT_EQ(count("SELECT STATUS FROM VENTA WHERE TIPO_DOC=3 AND FOLIO=5"), 5);
    EXPECT_EQ(count("SELECT STATUS FROM CARTERA WHERE TIPO_DOC=3 AND FOLIO=5"), 5);
    // The note's own charge row is stamped -1, which keeps it out of every cut.
    EXPECT_EQ(count("SELECT N_CORTE FROM PAGOS WHERE TIPO_DOC=3 AND FOLIO=5"), -1);
    // Cancelled twice, the invoice is not paid back twice.
    TVENTAD::cancelar_documento(3, 5, "NC", 1, "ALM1", *conn);
    // Taking the 100 off again would have left 100 here.
    EXPECT_DOUBLE_EQ(value("SELECT PAGADO FROM CARTERA WHERE TIPO_DOC=1 AND FOLIO=110").toDouble(), 200);

    // Turns the payment the fixture already holds on invoice 101 into one made by payment document
    // P 3.
    exec("UPDATE PAGOS SET TD_REL=10, FOLIO_PAGO=3, SERIE_FOLIO_PAGOS='P' WHERE TIPO_DOC=1 AND SERIE='A' "
         "AND FOLIO=101 AND TIPO_MOV=2");
    sale(10, "P", 3, 0, 100, 2);
    TVENTAD::cancelar_documento(10, 3, "P", 1, "ALM1", *conn);
    // Freeing a payment clears just its FOLIO_PAGO; the amount and the series stay, unlike the
    // credit note's payment, whose amount drops to 0.
    EXPECT_TRUE(value("SELECT FOLIO_PAGO FROM PAGOS WHERE FOLIO=101 AND TIPO_MOV=2").isNull());
    EXPECT_DOUBLE_EQ(value("SELECT IMPORTE FROM PAGOS WHERE FOLIO=101 AND TIPO_MOV=2").toDouble(), 100);
    EXPECT_EQ(value("SELECT TRIM(SERIE_FOLIO_PAGOS) FROM PAGOS WHERE FOLIO=101 AND TIPO_MOV=2").toString(), "P");
}

// A ticket that is not there, already cancelled or in an invoice is refused and nothing changes.
TEST_F(Cancellations, RefusedTickets)
{
    // The closing 5 is the document's status, the same value a cancellation writes, so ticket 15
    // starts out cancelled.
    sale(2, "0", 15, 0, 116, 1, -1, "N", 5);
    line(2, "0", 15, 1, "ARROZ", 1, 116, 100, 16, 0, 16, 0);
    // Ticket 2 keeps status 0, so its link to invoice A 101 is the one reason left to refuse it.
    exec("UPDATE VENTA SET FACTURA=101, FACTURA_SERIE='A' WHERE TIPO_DOC=2 AND FOLIO=2");
    struct Case {
        int folio;
        const char* answer;
    };
    for (const Case& c : {Case{99, "TICKET NO ENCONTRADO"}, Case{15, "ERROR DE ESTATUS INVALIDO DEL TIKET 15"},
                          Case{2, "ERROR EL TICKET YA ESTA ASIGNADO UNA FACTURA "}})
        EXPECT_EQ(TVENTAD::CANCELAR_TICKET(request(c.folio), *conn), c.answer);
    // Counted over the whole table, since none of the three refusals may post a movement for any
    // ticket.
    EXPECT_EQ(count("SELECT COUNT(*) FROM MOVALM"), 0);
    EXPECT_EQ(count("SELECT STATUS FROM VENTA WHERE TIPO_DOC=2 AND FOLIO=2"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM PAGOS WHERE N_CORTE=-1"), 2);  // ticket 6's own
    EXPECT_TRUE(PendingLayers::list(*conn).isEmpty());
}

// The goods go back to the warehouse the ticket was sold from, not the run's default one.
TEST_F(Cancellations, TicketOfAnotherWarehouse)
{
    ticketOfAlm2(30);
    EXPECT_EQ(TVENTAD::CANCELAR_TICKET(request(30), *conn), "OK");
    // One entry per ticket line with the quantity sold, under status 7 and in ALM2 although the
    // request named ALM1.
    EXPECT_EQ(entries(30), "ALM2 ARROZ 7 1 1; ALM2 AGUA 7 2 2; ALM2 GALLET 7 3 3");
    EXPECT_EQ(value("SELECT MIN(TRIM(OBSERV)) FROM MOVALM WHERE VALE='30'").toString(), "CANCELACION TICKET");
    EXPECT_EQ(count("SELECT STATUS FROM VENTA WHERE TIPO_DOC=2 AND FOLIO=30"), 5);
    EXPECT_EQ(count("SELECT STATUS FROM CARTERA WHERE TIPO_DOC=2 AND FOLIO=30"), 5);
    // The charge of 348 and the payment of 300 had no cut yet and leave the next one; the 48
    // already counted in cut 3 stays there.
    EXPECT_EQ(count("SELECT COUNT(*) FROM PAGOS WHERE FOLIO=30 AND TIPO_DOC=2 AND N_CORTE=-1"), 2);
    EXPECT_EQ(count("SELECT COUNT(*) FROM PAGOS WHERE FOLIO=30 AND TIPO_DOC=2 AND N_CORTE=3"), 1);
    const QList<PendingLayers::Entry> pending = PendingLayers::list(*conn);
    // ASSERT rather than EXPECT, because the lines below index the first element.
    ASSERT_EQ(pending.size(), 1);
    EXPECT_EQ(pending[0].docTipo, 2);
    EXPECT_EQ(pending[0].docFolio, 30);
    // Ticket 1 of ALM1 was not touched.
    EXPECT_EQ(count("SELECT STATUS FROM VENTA WHERE TIPO_DOC=2 AND FOLIO=1"), 0);
    // Nothing was committed in between: the same connection already sees its own status 5 and
    // refuses the second try.
    EXPECT_EQ(TVENTAD::CANCELAR_TICKET(request(30), *conn), "ERROR DE ESTATUS INVALIDO DEL TIKET 30");
    EXPECT_EQ(count("SELECT COUNT(*) FROM MOVALM WHERE VALE='30'"), 3);
}

// A line that cannot be posted stops the cancellation; the caller's rollback leaves nothing.
TEST_F(Cancellations, FailingEntryRollsBack)
{
    ticketOfAlm2(31);
    // The blank product sits on the middle line, with a good line before and after it.
    exec("UPDATE FAC_DET SET PRODUCTO='' WHERE TIPO_DOC=2 AND FOLIO=31 AND CTRL=2");
    // Without this commit the rollback below would also undo the blanked product.
    TCON_DB::COMMIT(conn.get(), false);
    const QString answer = TVENTAD::CANCELAR_TICKET(request(31), *conn);
    // The answer must carry both the fixed prefix and the cause raised while posting the movement.
    EXPECT_TRUE(answer.startsWith("ERROR, NO SE CANCELO EL TICKET: ")) << answer.toStdString();
    EXPECT_TRUE(answer.contains("Movimiento sin producto")) << answer.toStdString();
    // The refused call does not undo its own work for the caller; the zero counts below hold once
    // this rollback has run.
    TCON_DB::ROLLBACK(conn.get());
    EXPECT_EQ(count("SELECT COUNT(*) FROM MOVALM"), 0);
    EXPECT_EQ(count("SELECT STATUS FROM VENTA WHERE TIPO_DOC=2 AND FOLIO=31"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM PAGOS WHERE FOLIO=31 AND N_CORTE=-1"), 0);
    EXPECT_TRUE(PendingLayers::list(*conn).isEmpty());
}

// Two workstations cancel one ticket: the second meets the first's uncommitted change (and
// rolls back) or, once the first committed, its status; the goods come back once.
TEST_F(Cancellations, TwoWorkstationsCancelOneTicket)
{
    TCON_DB other(path, TestDb::USER_LINE, TestDb::PASSWORD_LINE);
    // Limits the wait for a lock to one second. Both connections run in this one thread, so an
    // endless wait for the first one's commit would never return.
    other.DBT_->params << "lock_timeout=1";
    EXPECT_EQ(TVENTAD::CANCELAR_TICKET(request(1), *conn), "OK");
    const QString meeting = TVENTAD::CANCELAR_TICKET(request(1), other);
    EXPECT_TRUE(meeting.startsWith("ERROR, NO SE CANCELO EL TICKET: ")) << meeting.toStdString();
    // Ends the failed attempt's transaction, so that the next try on this connection starts afresh
    // and can read the committed status.
    TCON_DB::ROLLBACK(&other);
    TCON_DB::COMMIT(conn.get(), false);
    EXPECT_EQ(TVENTAD::CANCELAR_TICKET(request(1), other), "ERROR DE ESTATUS INVALIDO DEL TIKET 1");
    TCON_DB::ROLLBACK(&other);
    // Ticket 1 has one line, so a second cancellation that went through would show as 2.
    EXPECT_EQ(readCommitted(path, "SELECT COUNT(*) FROM MOVALM WHERE VALE='1'").toInt(), 1);
    EXPECT_EQ(readCommitted(path, "SELECT COUNT(*) FROM PEPS_PENDIENTE").toInt(), 1);
}

// A ticket sold with its cost layers and cancelled: after the commit and the layer pass, stock,
// ledger and open layers agree again in its warehouse.
TEST_F(Cancellations, GoodsAndLayersComeBack)
{
    ticketOfAlm2(32);
    // The opening stock is dated a day before the sale, so its layers exist before the sale draws
    // on them.
    const QDateTime entered = SALE_TIME.addDays(-1);
    TLIST_INV_PEPS layers;
    TMOV_DIRECTOS mov;
    // Writes one movement and queues the matching layer row: code 2 brings opening stock in, code
    // 21 takes sold goods out. Both records must agree on product, date, quantity, voucher and
    // line, or ledger and layers would differ from the start.
    const auto post = [&](const QString& product, int code, double quantity, int ctrl) {
        mov.VCIA = 1;
        mov.VALMACEN = mov.VALM_MOV = "ALM2";
        mov.VMAT = product;
        mov.VFECHA = code == 2 ? entered : SALE_TIME;
        mov.VSTATUS = static_cast<qint16>(code);
        mov.VCANTIDAD = quantity;
        mov.VFAC_CONV = 1;
        // Opening stock costs 10 a unit, so 10 units give 100; sales pass no cost.
        mov.VP_COMPRA = code == 2 ? quantity * 10 : 0;
        mov.VVALE = code == 2 ? "INICIAL" : "900";
        mov.VCTRL = static_cast<qint16>(ctrl);
        mov.INS_ALMACEN(conn->DB_.get(), conn->DBT_.get());
        TOBJ_INV_PEPS row;
        row.FECHA = mov.VFECHA;
        row.VCIA = 1;
        row.PK_ALMACEN = row.PK_ALM_MOV = "ALM2";
        row.PK_MATERIAL = product;
        row.C_TIPO_MOV = code;
        row.PK_VALE = mov.VVALE;
        row.C_CAN = quantity;
        row.FAC_CONV = 1;
        row.P_COMPRA = mov.VP_COMPRA;
        row.C_VCO = row.C_VCD = "0";
        row.VCTRL_IN = ctrl;
        // Sale rows alone name the ticket they belong to, type 2, series 0, folio 32.
        if (code == 21) {
            row.DOC_TIPO = 2;
            row.DOC_SERIE = "0";
            row.DOC_FOLIO = 32;
        }
        layers << row;
    };
    const QStringList products{"ARROZ", "AGUA", "GALLET"};
    for (const QString& product : products)
        post(product, 2, 10, 0);
    // Sells 1, 2 and 3 units, the quantities of ticket 32's lines, which leaves 9, 8 and 7 in
    // stock.
    post("ARROZ", 21, 1, 1);
    post("AGUA", 21, 2, 2);
    post("GALLET", 21, 3, 3);
    TCON_DB::COMMIT(conn.get(), false);
    {
        // Works from the path on a connection of its own, hence the commit above; the block closes
        // it before the ticket is cancelled.
        TINV_PEPS peps(path, TestDb::USER_LINE, TestDb::PASSWORD_LINE);
        ASSERT_EQ(peps.EXEC_INVPEPS(layers), "");
    }

    ASSERT_EQ(TVENTAD::CANCELAR_TICKET(request(32), *conn), "OK");
    TCON_DB::COMMIT(conn.get(), false);
    // Returns 1 for the single pending ticket; the cancellation had to be committed first for this
    // pass to find it.
    EXPECT_EQ(PendingLayers::recover(path, TestDb::USER_LINE, TestDb::PASSWORD_LINE, 0), 1);
    for (const QString& product : products) {
        const QVariantMap p{{"P", product}};
        const double stock = readCommitted(path, "SELECT FINAL FROM EXISTENCIA WHERE ALMACEN='ALM2' AND MATERIAL=:P", p)
                                 .toDouble();
        // Statuses below 20 add and the rest subtract. For GALLET that is 10 in, 3 sold under 21
        // and 3 back under 7, again 10.
        const double ledger = readCommitted(path, "SELECT SUM(IIF(STATUS<20,CANTIDAD,-CANTIDAD)) FROM MOVALM "
                                                  "WHERE ALMACEN='ALM2' AND MATERIAL=:P",
                                            p)
                                  .toDouble();
        // What remains open is the quantity entered less the quantity drawn, summed over all the
        // product's layers, so it does not matter which layer took the goods back.
        const double open = readCommitted(path, "SELECT SUM(CANTIDAD_ENT-CANTIDAD_SAL) FROM DET_INV_PEPS "
                                                "WHERE ALMACEN='ALM2' AND PRODUCTO=:P",
                                          p)
                                .toDouble();
        EXPECT_DOUBLE_EQ(stock, 10) << product.toStdString();
        EXPECT_DOUBLE_EQ(ledger, 10) << product.toStdString();
        EXPECT_DOUBLE_EQ(open, 10) << product.toStdString();
    }
    // A new connection, so the list shows the committed state and not an older view held by conn.
    TCON_DB conn2(path, TestDb::USER_LINE, TestDb::PASSWORD_LINE);
    EXPECT_TRUE(PendingLayers::list(conn2).isEmpty());
}
