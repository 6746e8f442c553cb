/*
 * Checks the ticket queries behind automatic invoicing and the report of tickets paid in several
 * rows, by running them against real tables and comparing the rows or text that come back. The
 * shared setup stores three tickets, 1001 to 1003, that differ only in folio, sale number and
 * invoicing mark; each test then adds the invoice or payment rows it needs before it queries.
 * Expected values are written as joined strings, so a wrong row, order or field shows up in one
 * comparison.
 */
#include "TicketFixture.h"
#include "einvoice_admin/data/TFAC_TICKETS.h"
#include "einvoice_admin/data/TTICKETSFACDAO.h"
#include "einvoice_admin/rules/TFAC_TICKETS_SERVICES.h"
#include "einvoice_admin/rules/tPagosServices.h"
#include "sales/records/TVENTAGRAL.h"

namespace {

class TicketListsTest : public TicketFixture {
protected:
    // The base setup has to come first, as the inserts go through the fixture's conn. Sale numbers
    // are 9000 plus the folio, so ticket 1001 has FOL_SAL 10001, and that number ties the
    // VENTA_EXTRADATA row to its ticket. BAN_FACTURA is 1 for 1001 and 1002 and 0 for 1003, which
    // leaves one ticket unmarked from the start.
    void SetUp() override
    {
        TicketFixture::SetUp();
        execSql(*conn, "INSERT INTO CLIENTES (CIA,CLAVE,NOMBRE,USO_CFDI_DEFAULT) VALUES (1,7,'CLIENTE SIETE','G03')");
        for (int f : {1001, 1002, 1003}) {
            ticket(f, "01", 1, 100, 0, 116, 7, 9000 + f);
            execSql(*conn,
                    "INSERT INTO VENTA_EXTRADATA (CIA,FOL_SAL,TIPO_DOC,FOLIO,SERIE,ID_CLIENTE_FACTURA,BAN_FACTURA) "
                    "VALUES (1,:FS,2,:F,'0',7,:B)",
                    {{"FS", 9000 + f}, {"F", f}, {"B", f == 1003 ? "0" : "1"}});
        }
    }
    // Returns one "FOLIO:AFACTURAR:UUID" string per listed row, in folio order. The query already
    // stands on its first row after the call, so the loop reads before it calls next(). The name
    // is trimmed so that padding can't fail a comparison.
    QStringList folios(bool showAll)
    {
        TTIPO_SELECCION sel;
        sel.TICK_INI = 1001;
        sel.TICK_FIN = 1003;
        db::Query q;
        TTICKETSFACDAO::LOCATE_TIKETS_TO_FAC(showAll, "01", *conn, q, "FOLIO", sel);
        QStringList out;
        for (; !q.eof(); q.next())
            out << q.field("FOLIO").value().toString() + ":" + q.field("AFACTURAR").value().toString().trimmed() +
                            ":" + q.field("UUID").value().toString();
        return out;
    }
};

}  // namespace

TEST_F(TicketListsTest, AutomaticInvoicingListsMarkedUninvoicedTicketsUnlessAllAreShown)
{
    // Invoices ticket 1002 alone, as A 77. The FAC_ELEC_DATOS row must repeat that series and
    // folio for UUID-77 to appear beside the ticket. An empty string from the update means
    // success, and the test stops there otherwise.
    TTIPO_SELECCION sel;
    sel.typeSelec = selec_list;
    sel.LISTA_S = {"1002"};
    sel.VNEWFAC = 77;
    sel.VSERIE = "A";
    sel.VALM = "01";
    ASSERT_EQ(TFAC_TICKETS::UPDATE_CARTERAYVENTAS(*conn, 1, "", QDate(), false, "0", sel, 1), "");
    execSql(*conn, "INSERT INTO FAC_ELEC_DATOS (ID_TRAN,TIPO_CFDI,SERIE_CFDI,FOLIO_CFDI,UUID) VALUES (1,1,'A',77,'UUID-77')");

    // 1002 drops out because it is invoiced and 1003 because its mark is 0. Showing all brings
    // both back, with an empty UUID where there is no invoice.
    EXPECT_EQ(folios(false), QStringList({"1001:CLIENTE SIETE:"}));
    EXPECT_EQ(folios(true), QStringList({"1001:CLIENTE SIETE:", "1002:CLIENTE SIETE:UUID-77", "1003:CLIENTE SIETE:"}));

    TVENTAGRAL t;
    t.vtipo_doc = 2;
    t.vfolio = 1001;
    t.VSERIE = "0";
    t.VFOL_SAL = 10001;
    t.VCLIENTE = 7;
    // Disabling clears the mark but keeps client 7 on the row. With 1001 unmarked too, nothing is
    // left to invoice.
    TFAC_TICKETS_SERVICES::deshabilitarTicketsToFac({t}, *conn);
    EXPECT_EQ(value("SELECT BAN_FACTURA||':'||ID_CLIENTE_FACTURA FROM VENTA_EXTRADATA WHERE FOL_SAL=10001").toString(),
              "0:7");
    EXPECT_TRUE(folios(false).isEmpty());
}

// The list shows the form of each ticket's first payment, in the order the payments were taken.
TEST_F(TicketListsTest, AutomaticInvoicingShowsTheFormOfTheFirstPayment)
{
    for (const auto& [id, name] : {std::pair{0, "EFECTIVO"}, std::pair{2, "TARJETA"}})
        execSql(*conn,
                "UPDATE OR INSERT INTO TIPO_PAGOS (ID_TIPO_PAGO,DESC_TIPO_PAGO) VALUES (:I,:N) MATCHING (ID_TIPO_PAGO)",
                {{"I", id}, {"N", name}});
    // Card, type 2, is taken before cash, type 0, so picking the lowest type instead of the first
    // payment would wrongly give EFECTIVO for 1001. Ticket 1003 has no payment and must still be
    // listed, with an empty form.
    payment(1001, 2, 300);
    payment(1001, 0, 280);
    payment(1002, 0, 116);
    TTIPO_SELECCION sel;
    sel.TICK_INI = 1001;
    sel.TICK_FIN = 1003;
    db::Query q;
    TTICKETSFACDAO::LOCATE_TIKETS_TO_FAC(true, "01", *conn, q, "FOLIO", sel);
    QStringList forms;
    for (; !q.eof(); q.next())
        forms << q.field("FOLIO").value().toString() + ":" + q.field("FORMAPAGO").value().toString();
    EXPECT_EQ(forms, QStringList({"1001:TARJETA", "1002:EFECTIVO", "1003:"}));

    // Every order the grid offers reads the same rows.
    for (const QString& order : TTICKETSFACDAO::ORDER_COLUMNS()) {
        // Ticket 1001 has two payments, so a join that repeated it for each payment would give 4
        // rows instead of 3.
        TTICKETSFACDAO::LOCATE_TIKETS_TO_FAC(true, "01", *conn, q, order, sel);
        int rows = 0;
        for (; !q.eof(); q.next())
            ++rows;
        EXPECT_EQ(rows, 3) << order.toStdString();
    }
}

TEST_F(TicketListsTest, TicketsPaidWithSeveralPaymentRowsArePointedOut)
{
    payment(1001, 0, 300);
    payment(1001, 2, 280);
    payment(1002, 0, 116);
    // Only 1001 has more than one payment; 1002 has one and 1003 none, so the list holds a single
    // ticket with two payment lines.
    const TPagosList list = tPagosServices::getlistPagosFromListDocsMore2(
            {TDocBean{2, 1002, "0", "01"}, TDocBean{2, 1001, "0", "01"}, TDocBean{2, 1003, "0", "01"}}, *conn);
    ASSERT_EQ(list.pagosListFromDocs.size(), 1);
    const QString text = tPagosServices::showDataList(list);
    EXPECT_TRUE(text.startsWith("Folio:1001 Pagos:\n")) << text.toStdString();
    EXPECT_EQ(text.count("Forma de pago:"), 2);

    EXPECT_TRUE(tPagosServices::getlistPagosFromListDocsMore2({TDocBean{2, 1002, "0", "01"}}, *conn)
                        .pagosListFromDocs.isEmpty());
}

// A cancelled credit note leaves its payment row on the ticket at 0: no payment. A ticket paid
// once besides such a row is not pointed out; one paid twice shows its two payments, once however
// often it is given.
TEST_F(TicketListsTest, RowsWithoutMoneyAreNoPaymentsAndATicketIsListedOnce)
{
    for (const auto& [id, name] : {std::pair{0, "EFECTIVO"}, std::pair{2, "TARJETA"}})
        execSql(*conn,
                "UPDATE OR INSERT INTO TIPO_PAGOS (ID_TIPO_PAGO,DESC_TIPO_PAGO) VALUES (:I,:N) MATCHING (ID_TIPO_PAGO)",
                {{"I", id}, {"N", name}});
    // Ticket 1001 has one real payment, 42.36, beside a row at 0. Ticket 1002 has two, 30 and 86,
    // with 0.004 between them, which must count as no money too. The minutes give each ticket's
    // rows distinct, rising times.
    const struct {
        int folio, tipoPago, minute;
        double importe;
    } rows[] = {{1001, 0, 1, 42.36}, {1001, 3, 2, 0}, {1002, 0, 1, 30}, {1002, 3, 2, 0.004}, {1002, 2, 3, 86}};
    for (const auto& r : rows)
        execSql(*conn,
                "INSERT INTO PAGOS (CIA,TIPO_DOC,SERIE,FOLIO,FAC_ALM,TIPO_PAGO,FECHA,IMPORTE,TIPO_MOV) "
                "VALUES (1,2,'0',:F,'01',:TP,:D,:I,2)",
                {{"F", r.folio}, {"TP", r.tipoPago}, {"D", QDateTime(QDate(2024, 5, 2), QTime(10, r.minute))},
                 {"I", r.importe}});
    const TDocBean t1001{2, 1001, "0", "01"}, t1002{2, 1002, "0", "01"};
    // The second case passes 1002 twice and 1001 once: 1002 must appear a single time with its two
    // payments, and 1001 not at all. With nothing to point out, the text is empty.
    const struct {
        QList<TDocBean> docs;
        QString shown;
    } cases[] = {
        {{t1001}, ""},
        {{t1002, t1001, t1002}, "Folio:1002 Pagos:\nForma de pago:EFECTIVO $30\nForma de pago:TARJETA $86\n\n\n"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(tPagosServices::showDataList(tPagosServices::getlistPagosFromListDocsMore2(c.docs, *conn)), c.shown)
            << c.docs.size();
}
