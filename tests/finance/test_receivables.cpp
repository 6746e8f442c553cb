#include "ReceivablesFixture.h"
#include "cfdi/records/tcomplemento_pago.h"
#include "core/base/FormatFloat.h"
#include "core/base/TIBQ_CONV.h"
#include "core/records/TDATA_GEN.h"
#include "finance/data/ReceivableRows.h"
#include "finance/rules/CreditNoteRoom.h"
#include "finance/rules/TCTAXCOB.h"
#include "finance/rules/TicketShares.h"
#include "sales/rules/TVENTAD.h"
#include <cmath>
#include <random>

namespace {

const QDateTime T0(QDate(2026, 3, 2), QTime(10, 15, 30));

TPAGOS payment(const QString& serie, int folio, double amount)
{
    TPAGOS p;
    p.VCIA = 1;
    p.VTD_OR = 1;
    p.VSERIE_OR = serie;
    p.VFOLIO_OR = folio;
    p.VMONTO_ABONO = amount;
    return p;
}

class ReceivablesTest : public ReceivablesFixture {
protected:
    void SetUp() override
    {
        ReceivablesFixture::SetUp();
        cxc = std::make_unique<TCTAXCOB>(*conn, 1);
    }
    QString applyFailure(int origin, const TPAGOS& p)
    {
        return failureOf([&] { TCTAXCOB::apply_pagoCartera(origin, p, *conn); });
    }
    std::unique_ptr<TCTAXCOB> cxc;
};

}  // namespace

TEST_F(ReceivablesTest, APaymentRaisesWhatWasPaidAndWritesNoMovement)
{
    receivable(1, "F", 7, 250, 0);
    EXPECT_EQ(applyFailure(2, payment("F", 7, 100)), "");
    EXPECT_DOUBLE_EQ(paid(1, "F", 7), 100);
    EXPECT_EQ(count("SELECT COUNT(*) FROM PAGOS"), 0);
}

TEST_F(ReceivablesTest, APaymentMayReachTheBalanceInCentsButACreditNoteMayPassIt)
{
    receivable(1, "F", 7, 10.004, 0);
    EXPECT_EQ(applyFailure(2, payment("F", 7, 10.004)), "Error: EL PAGO ES MAYOR AL SALDO (10)");
    EXPECT_DOUBLE_EQ(paid(1, "F", 7), 0);
    EXPECT_EQ(applyFailure(2, payment("F", 7, 10.00)), "");
    EXPECT_DOUBLE_EQ(paid(1, "F", 7), 10);

    EXPECT_EQ(applyFailure(3, payment("F", 7, 300)), "");
    EXPECT_DOUBLE_EQ(paid(1, "F", 7), 310);
    EXPECT_GT(paid(1, "F", 7), value("SELECT IMPORTE FROM CARTERA").toDouble());
}

TEST_F(ReceivablesTest, PaymentsThatWouldLoseMoneyAreRefused)
{
    receivable(1, "F", 7, 250, 0);
    receivable(1, "F", 8, 250, 0, 5);
    const struct {
        int folio;
        double amount;
        int origin;
        QString failure;
    } cases[] = {
        {8, 100, 2, "Error: VENTA CANCELADA F-8"},
        {8, 100, 3, "Error: VENTA CANCELADA F-8"},
        {7, 0, 2, "Error: EL IMPORTE DEBE SER MAYOR A CERO"},
        {7, 0.004, 2, "Error: EL IMPORTE DEBE SER MAYOR A CERO"},
        {7, -50, 3, "Error: EL IMPORTE DEBE SER MAYOR A CERO"},
        {99, 100, 2, "Error: VENTA NO ENCONTRADA F-99"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(applyFailure(c.origin, payment("F", c.folio, c.amount)), c.failure) << c.folio << " " << c.amount;
    EXPECT_DOUBLE_EQ(value("SELECT SUM(PAGADO) FROM CARTERA").toDouble(), 0);
}

namespace {

// Invoice F-20 made from tickets 0-1, 0-2 and 0-3, each owing 100 on its receivable.
class SpreadTest : public ReceivablesFixture {
protected:
    void SetUp() override
    {
        ReceivablesFixture::SetUp();
        execSql(*conn,
                "INSERT INTO VENTA (CIA, TIPO_DOC, SERIE, FOLIO, ORIGEN, TOTAL) VALUES (1, 1, 'F', 20, 'T', 300)");
        execSql(*conn, "INSERT INTO VENTA (CIA, TIPO_DOC, SERIE, FOLIO, ORIGEN) VALUES (1, 1, 'F', 21, 'N')");
        for (int folio : {3, 1, 2}) {
            execSql(*conn,
                    "INSERT INTO VENTA (CIA, TIPO_DOC, SERIE, FOLIO, FACTURA_SERIE, FACTURA) VALUES "
                    "(1, 2, '0', :F, 'F', 20)",
                    {{"F", folio}});
            receivable(2, "0", folio, 100, 0);
        }
    }
    QString spread(double amount, int kind = 1, int folio = 20)
    {
        return failureOf([&] {
            TCTAXCOB::appply_pagoFactura_to_ticketsOrigen(1, kind, folio, "F", *conn, amount, 4, 2, "CH-9", "DEPOSITO",
                                                          "CAJA1", "ALM1", T0, QDate(2026, 3, 1));
        });
    }
};

}  // namespace

TEST_F(SpreadTest, APaymentFillsTheTicketsInOrderAndGivesEveryTicketARow)
{
    EXPECT_EQ(spread(150), "");
    const QString rows = "FROM PAGOS WHERE TIPO_DOC=2 AND SERIE='0' AND TIPO_MOV=2 AND N_CORTE IS NULL AND TIPO_PAGO=4 "
                         "AND ID_BANCO=2 AND NO_CHEQUE='CH-9' AND REFERENCIA='DEPOSITO' AND PUNTO_VENTA='CAJA1' "
                         "AND FAC_ALM='ALM1' AND FECHA=:T AND FECHA_COB=:C";
    const QVariantMap when{{"T", T0}, {"C", QDate(2026, 3, 1).startOfDay()}};
    EXPECT_EQ(count("SELECT COUNT(*) FROM PAGOS"), 3);
    EXPECT_EQ(count("SELECT COUNT(*) " + rows, when), 3);
    const double expected[] = {100, 50, 0};
    for (int folio = 1; folio <= 3; ++folio) {
        EXPECT_DOUBLE_EQ(value("SELECT IMPORTE " + rows + " AND FOLIO=" + QString::number(folio), when).toDouble(),
                         expected[folio - 1]);
        EXPECT_DOUBLE_EQ(paid(2, "0", folio), expected[folio - 1]);
    }
}

TEST_F(SpreadTest, WhatCannotBeSpreadWritesNothing)
{
    const struct {
        double amount;
        int kind;
        int folio;
        QString failure;
    } cases[] = {
        {350, 1, 20, "Error Saldo de los tickets es menor al pago: $300"},
        {100, 1, 21, "Error NO ES UNA FACTURA DE TICKETS"},
        {100, 2, 20, "Error NO ES UNA FACTURA, VERIFICAR "},
        {0, 1, 20, "Error: EL IMPORTE DEBE SER MAYOR A CERO"},
        {100, 1, 22, "Error ventag sin datos"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(spread(c.amount, c.kind, c.folio), c.failure) << c.amount;

    execSql(*conn, "DELETE FROM CARTERA WHERE FOLIO=3");
    EXPECT_EQ(spread(100), "Error: VENTA NO ENCONTRADA 0-3");
    EXPECT_EQ(count("SELECT COUNT(*) FROM PAGOS"), 0);
    EXPECT_DOUBLE_EQ(value("SELECT SUM(PAGADO) FROM CARTERA").toDouble(), 0);
}

namespace {

qint64 cents(double amount) { return std::llround(amount * 100); }

// Invoices made from tickets, credited by notes (applied as their save applies them), paid as
// "RECEPCION PAGO" pays them and the notes cancelled as the CFDI cancellation does.
class TicketCreditTest : public ReceivablesFixture {
protected:
    // Invoice R-folio made from tickets of series T owing the amounts, numbered from firstTicket.
    void invoiceOfTickets(int folio, const QList<double>& tickets, int firstTicket)
    {
        double total = 0;
        for (int i = 0; i < tickets.size(); ++i) {
            execSql(*conn,
                    "INSERT INTO VENTA (CIA, TIPO_DOC, SERIE, FOLIO, FACTURA_SERIE, FACTURA) VALUES "
                    "(1, 2, 'T', :F, 'R', :I)",
                    {{"F", firstTicket + i}, {"I", folio}});
            receivable(2, "T", firstTicket + i, tickets[i], 0);
            execSql(*conn, "UPDATE CARTERA SET FACTURA=:I WHERE TIPO_DOC=2 AND SERIE='T' AND FOLIO=:F",
                    {{"F", firstTicket + i}, {"I", folio}});  // as the invoicing marks its tickets
            total += tickets[i];
        }
        execSql(*conn, "INSERT INTO VENTA (CIA, TIPO_DOC, SERIE, FOLIO, ORIGEN, TOTAL) VALUES (1, 1, 'R', :F, 'T', :T)",
                {{"F", folio}, {"T", total}});
        receivable(1, "R", folio, total, 0);
    }
    // The payment of credit note NC-note of customer 8 of the amount relating invoice serie-folio,
    // as the note's save fills it.
    static TPAGOS notePayment(int note, double amount, int folio, const QString& serie = "R")
    {
        TPAGOS p = payment(serie, folio, amount);
        p.VCLIENTE = 8;
        p.VALMACEN = "ALM1";
        p.VFECHA_MOV = p.VFECHA_PAGO = T0;
        p.VTIPO_PAGO = 3;
        p.VREF = "NOTA DE CREDITO";
        p.VTIPO_MOV = 2;
        p.VPV = "CAJA1";
        p.vTD_PAGO = 3;
        p.VFOLIO_PAGO = note;
        p.VSERIE_FOLIO_PAGO = "NC";
        return p;
    }
    // Credit note NC-note of the amount relating invoice serie-folio.
    void credit(int note, double amount, int folio, const QString& serie = "R")
    {
        const TPAGOS p = notePayment(note, amount, folio, serie);
        TCTAXCOB::apply_pagoCartera(3, p, *conn);
        TCTAXCOB::apply_notaCredito_to_ticketsOrigen(p, *conn);
        TVENTAD::INS_PAGO_FROM_BEAN(p, *conn);
    }
    void pay(int folio, double amount)
    {
        execSql(*conn, "UPDATE CARTERA SET PAGADO=PAGADO+:A WHERE TIPO_DOC=1 AND SERIE='R' AND FOLIO=:F",
                {{"A", amount}, {"F", folio}});
        TCTAXCOB::appply_pagoFactura_to_ticketsOrigen(1, 1, folio, "R", *conn, amount, 0, 0, "", "", "CAJA1", "ALM1",
                                                      T0, T0.date());
    }
    void cancel(int note)
    {
        TVENTAD::cancelar_documento(3, note, "NC", 1, "ALM1", *conn);
        TCTAXCOB::settleTicketsAfterNoteCancelled(1, note, "NC", *conn);
    }

    double invoiceBalance(int folio)
    {
        return value("SELECT IMPORTE-PAGADO FROM CARTERA WHERE TIPO_DOC=1 AND SERIE='R' AND FOLIO=:F", {{"F", folio}})
            .toDouble();
    }
    // What the invoice's tickets owe together, and the least one of them owes.
    std::pair<double, double> ticketBalances(int folio)
    {
        const QString of = "FROM CARTERA C JOIN VENTA V ON V.CIA=C.CIA AND V.TIPO_DOC=C.TIPO_DOC AND V.SERIE=C.SERIE "
                           "AND V.FOLIO=C.FOLIO WHERE C.TIPO_DOC=2 AND V.FACTURA_SERIE='R' AND V.FACTURA=:F";
        return {value("SELECT SUM(C.IMPORTE-C.PAGADO) " + of, {{"F", folio}}).toDouble(),
                value("SELECT MIN(C.IMPORTE-C.PAGADO) " + of, {{"F", folio}}).toDouble()};
    }
    // The credit-note rows of the tickets: folio and amount of each, in folio order.
    QStringList noteRowsOnTickets(int note)
    {
        QStringList rows;
        db::Query q;
        conn->SET_PROPERTIES(q);
        q.setSQL("SELECT FOLIO,IMPORTE FROM PAGOS WHERE TIPO_DOC=2 AND SERIE='T' AND TIPO_MOV=2 AND TIPO_PAGO=3 "
                 "AND N_CORTE=-1 AND TD_REL=3 AND FOLIO_PAGO=:N AND SERIE_FOLIO_PAGOS='NC' AND "
                 "REFERENCIA='NOTA DE CREDITO' AND PUNTO_VENTA='CAJA1' AND FAC_ALM='ALM1' AND FECHA=:T ORDER BY FOLIO");
        q.bind("N", note).bind("T", T0);
        q.open();
        for (; !q.eof(); q.next())
            rows << q.field(0).asString() + ":" + QString::number(q.field(1).asDouble(), 'f', 2);
        return rows;
    }
};

}  // namespace

// Invoice R-1 of tickets T-1, T-2 and T-3 owing 100.00 each (out of order in the table). Each note
// credits the invoice and, as a payment would, the oldest tickets first, each up to what it owes,
// with a row of its own on each ticket it reached; a cancelled note gives each ticket back what it
// took; a credit beyond what the tickets owe settles them and the rest stays on the invoice. A
// note of an invoice not made from tickets touches no ticket.
TEST_F(TicketCreditTest, ACreditNoteReachesTheTicketsAsAPaymentDoesAndItsCancellationGivesItBack)
{
    invoiceOfTickets(1, {100, 100, 100}, 1);
    execSql(*conn, "INSERT INTO VENTA (CIA, TIPO_DOC, SERIE, FOLIO, ORIGEN, TOTAL) VALUES (1, 1, 'R', 2, 'N', 50)");
    receivable(1, "R", 2, 50, 0);
    const struct {
        const char* step;
        std::function<void()> run;
        double invoice;  // its balance afterwards
        QList<double> tickets;
    } steps[] = {
        {"nota 1 de 150.00", [&] { credit(1, 150, 1); }, 150, {0, 50, 100}},
        {"nota 2 de 0.37", [&] { credit(2, 0.37, 1); }, 149.63, {0, 49.63, 100}},
        {"nota 1 cancelada", [&] { cancel(1); }, 299.63, {100, 99.63, 100}},
        {"pago de 200.00", [&] { pay(1, 200); }, 99.63, {0, 0, 99.63}},
        {"nota 3 de 120.00", [&] { credit(3, 120, 1); }, -20.37, {0, 0, 0}},
        {"nota 3 cancelada", [&] { cancel(3); }, 99.63, {0, 0, 99.63}},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.step);
        s.run();
        EXPECT_NEAR(invoiceBalance(1), s.invoice, 0.001);
        for (int t = 1; t <= 3; ++t)
            EXPECT_NEAR(100 - paid(2, "T", t), s.tickets[t - 1], 0.001) << "T-" << t;
    }
    EXPECT_EQ(noteRowsOnTickets(1), (QStringList{"1:0.00", "2:0.00"})) << "cancelled";
    EXPECT_EQ(noteRowsOnTickets(2), QStringList{"2:0.37"});
    EXPECT_EQ(noteRowsOnTickets(3), (QStringList{"3:0.00"})) << "cancelled";

    credit(4, 30, 2);
    EXPECT_NEAR(invoiceBalance(2), 20, 0.001);
    EXPECT_EQ(count("SELECT COUNT(*) FROM PAGOS WHERE TIPO_DOC=2 AND FOLIO_PAGO=4"), 0);
}

// Invoice R-1 of tickets T-1 (60.00) and T-2 (40.00), 30.00 of it paid. Credit notes applied as a
// note's save applies them credit exactly their totals while the notes in force on it stay within
// what it carries (100.00), whatever was paid: a note beyond what it owes puts it in the customer's
// favour, the next one takes what is left; one past what is left is refused, saying so, and
// writes nothing, on the invoice nor its tickets; a cancelled note leaves its credit to take again.
TEST_F(TicketCreditTest, CreditNotesOfADocumentCreditTheirTotalsOrAreRefusedPastWhatItTakes)
{
    invoiceOfTickets(1, {60, 40}, 1);
    pay(1, 30);
    const auto note = [&](int folio, double amount) {
        return failureOf([&] { TCTAXCOB::applyCreditNote(notePayment(folio, amount, 1), *conn); });
    };
    const auto credited = [&] {
        return value("SELECT SUM(IMPORTE) FROM PAGOS WHERE TIPO_DOC=1 AND TIPO_PAGO=3 AND TIPO_MOV=2").toDouble();
    };
    const auto ticketsPaid = [&] { return paid(2, "T", 1) + paid(2, "T", 2); };
    const QString past = "Error: LA NOTA DE CREDITO DE %1 PASA LO QUE LA FACTURA R-1 ADMITE TODAVIA EN NOTAS: %2 "
                         "(SU IMPORTE 100.00 MENOS %3 DE SUS NOTAS DE CREDITO VIGENTES)";
    EXPECT_EQ(note(1, 80), "");
    EXPECT_NEAR(invoiceBalance(1), -10, 0.001);
    EXPECT_EQ(note(2, 50), past.arg("50.00", "20.00", "80.00"));
    EXPECT_NEAR(invoiceBalance(1), -10, 0.001);
    EXPECT_NEAR(credited(), 80, 0.001);
    EXPECT_NEAR(ticketsPaid(), 100, 0.001);
    EXPECT_EQ(note(2, 20), "");
    EXPECT_NEAR(invoiceBalance(1), -30, 0.001);
    EXPECT_EQ(note(3, 0.01), past.arg("0.01", "0.00", "100.00"));
    EXPECT_EQ(count("SELECT COUNT(*) FROM PAGOS WHERE FOLIO_PAGO=3"), 0);
    EXPECT_NEAR(credited(), 100, 0.001);
    cancel(2);
    EXPECT_EQ(note(4, 20.01), past.arg("20.01", "20.00", "80.00"));
    EXPECT_EQ(note(4, 20), "");
    EXPECT_NEAR(invoiceBalance(1), -30, 0.001);
    EXPECT_NEAR(credited(), 100, 0.001);
    EXPECT_EQ(count("SELECT COUNT(*) FROM PAGOS WHERE TIPO_DOC=1 AND FOLIO_PAGO=4 AND IMPORTE=20"), 1);
}

namespace {

// Invoices of customer 8 with their sales and stamped CFDI, credited by notes as their saves
// credit them and cancelled as the CFDI cancellation cancels them.
class CreditNoteRoomTest : public TicketCreditTest {
protected:
    void SetUp() override
    {
        TicketCreditTest::SetUp();
        execSql(*conn, "INSERT INTO MONEDA (ID_MONEDA, DESCRIPCION, ID_MON_SAT) VALUES (0, 'PESO MEXICANO', 'MXN')");
        execSql(*conn, "INSERT INTO MONEDA (ID_MONEDA, DESCRIPCION, ID_MON_SAT) VALUES (1, 'DOLAR AMERICANO', 'USD')");
        execSql(*conn, "INSERT INTO MONEDA (ID_MONEDA, DESCRIPCION, ID_MON_SAT) VALUES (2, 'PESOS', 'MXN')");
    }
    // Invoice A-folio of the amount, paid as said, in the currency, its CFDI stamped.
    void invoice(int folio, double amount, double paidAmount = 0, int currency = 0)
    {
        execSql(*conn,
                "INSERT INTO VENTA (CIA, TIPO_DOC, SERIE, FOLIO, TOTAL, CLIENTE, STATUS, ID_MONEDA, ORIGEN, FAC_ALM) "
                "VALUES (1, 1, 'A', :F, :T, 8, 0, :M, 'N', 'ALM1')",
                {{"F", folio}, {"T", amount}, {"M", currency}});
        receivable(1, "A", folio, amount, paidAmount, 0, paidAmount > 0 ? 0 : 1);
        stamp(folio, uuidOf(folio));
    }
    static QString uuidOf(int folio) { return QString("UUID-A-%1").arg(folio); }
    void stamp(int folio, const QString& uuid, int status = 0)
    {
        execSql(*conn,
                "INSERT INTO FAC_ELEC_DATOS (ID_TRAN, TIPO_CFDI, SERIE_CFDI, FOLIO_CFDI, STATUS, UUID, TOTAL) "
                "VALUES (:F, 1, 'A', :F, :S, :U, 0)",
                {{"F", folio}, {"S", status}, {"U", uuid}});
    }
    // Credit note NC-note of the amount in the currency, relating A-folio's CFDI uuid.
    QString credit(int note, double amount, int folio, int currency = 0, const QString& uuid = {})
    {
        TPAGOS p = notePayment(note, amount, folio, "A");
        p.VIDMONEDA = currency;
        p.VUUID = uuid.isEmpty() ? uuidOf(folio) : uuid;
        return failureOf([&] { TCTAXCOB::applyCreditNote(p, *conn); });
    }
    double creditedBy(int note)
    {
        return value("SELECT COALESCE(SUM(IMPORTE),0) FROM PAGOS WHERE TIPO_DOC=1 AND TIPO_PAGO=3 AND FOLIO_PAGO=:N",
                     {{"N", note}})
            .toDouble();
    }
    double left(int folio, const QString& uuid = {})
    {
        return CreditNoteRoom::of({1, 1, "A", folio, uuid}, *conn).left;
    }
};

QString pastLeft(double note, int folio, double left, double amount, double credited)
{
    const auto money = [](double v) { return formatFloat("###,###,##0.00", v); };
    return CreditNoteRoom::kPastLeft.arg(money(note), "LA FACTURA A-" + QString::number(folio), money(left),
                                         money(amount), money(credited));
}

}  // namespace

// One measure for every note: invoice A-101 of 1,160.00 on credit takes a note in part (464.00) and
// one for the rest (696.00), each crediting exactly its total; one more cent is refused, as is a
// note past the rest, naming the invoice and what is left; a cancelled note gives back what it
// took, to take once more, never more. Cash invoice A-102 of 580.00, paid, is credited (a refund)
// in part and for the rest. A-103 cancelled in the books, its CFDI still in force, and A-104 whose
// CFDI is cancelled take none; A-105, re-stamped after its first CFDI was cancelled, takes notes
// relating its CFDI in force, never the cancelled one. Dollar invoice A-106 takes a note in
// dollars, never one in pesos; peso invoice A-101 none in dollars; A-107, of no currency, whose
// CFDI says pesos, takes one in pesos of another key. Nothing refused is written.
TEST_F(CreditNoteRoomTest, ANoteCreditsItsTotalWithinWhatItsInvoiceTakesOrIsRefused)
{
    invoice(101, 1160);
    invoice(102, 580, 580);
    invoice(103, 159);
    TVENTAD::cancelar_documento(1, 103, "A", 1, "ALM1", *conn);
    invoice(104, 200);
    execSql(*conn, "UPDATE FAC_ELEC_DATOS SET STATUS=5 WHERE FOLIO_CFDI=104");
    invoice(105, 300);
    execSql(*conn, "UPDATE FAC_ELEC_DATOS SET STATUS=5 WHERE FOLIO_CFDI=105");
    stamp(105, "UUID-A-105-BIS");
    invoice(106, 1160, 0, 1);
    invoice(107, 100);
    execSql(*conn, "UPDATE VENTA SET ID_MONEDA=NULL WHERE FOLIO=107");
    const QString cancelled = CreditNoteRoom::kCancelled.arg("LA FACTURA A-103");
    const QString cfdiCancelled = CreditNoteRoom::kCfdiCancelled.arg("LA FACTURA A-104");
    const struct {
        const char* step;
        std::function<QString()> run;
        QString refusal;
        int folio;
        double owes;  // the invoice's balance afterwards
        double left;  // what it takes afterwards
    } steps[] = {
        {"en parte", [&] { return credit(1, 464, 101); }, "", 101, 696, 696},
        {"mas alla del resto", [&] { return credit(2, 928, 101); }, pastLeft(928, 101, 696, 1160, 464), 101, 696, 696},
        {"el resto", [&] { return credit(2, 696, 101); }, "", 101, 0, 0},
        {"un centavo mas", [&] { return credit(3, 0.01, 101); }, pastLeft(0.01, 101, 0, 1160, 1160), 101, 0, 0},
        {"nota 1 cancelada",
         [&] {
             cancel(1);
             return QString();
         },
         "", 101, 464, 464},
        {"tras la cancelacion, de mas", [&] { return credit(4, 464.01, 101); }, pastLeft(464.01, 101, 464, 1160, 696),
         101, 464, 464},
        {"tras la cancelacion, el resto", [&] { return credit(4, 464, 101); }, "", 101, 0, 0},
        {"en dolares a una factura en pesos", [&] { return credit(5, 1, 101, 1); },
         CreditNoteRoom::kOtherCurrency.arg("DOLAR AMERICANO", "LA FACTURA A-101", "PESO MEXICANO"), 101, 0, 0},
        {"de contado, en parte", [&] { return credit(6, 290, 102); }, "", 102, -290, 290},
        {"de contado, el resto", [&] { return credit(7, 290, 102); }, "", 102, -580, 0},
        {"de contado, de mas", [&] { return credit(8, 0.01, 102); }, pastLeft(0.01, 102, 0, 580, 580), 102, -580, 0},
        {"cancelada en el sistema", [&] { return credit(9, 10, 103); }, cancelled, 103, 0, 0},
        {"su CFDI cancelado", [&] { return credit(10, 10, 104); }, cfdiCancelled, 104, 200, 200},
        {"su CFDI cancelado, sin nombrar UUID",
         [&] { return failureOf([&] {
                   CreditNoteRoom::of({1, 1, "A", 104, {}}, *conn).require(10, 0, 8, *conn);
               }); },
         cfdiCancelled, 104, 200, 200},
        {"timbrada de nuevo, relacionando el cancelado", [&] { return credit(11, 10, 105); },
         CreditNoteRoom::kCfdiCancelled.arg("LA FACTURA A-105"), 105, 300, 300},
        {"timbrada de nuevo, relacionando el vigente", [&] { return credit(11, 10, 105, 0, "UUID-A-105-BIS"); }, "",
         105, 290, 290},
        {"en pesos a una factura en dolares", [&] { return credit(12, 116, 106); },
         CreditNoteRoom::kOtherCurrency.arg("PESO MEXICANO", "LA FACTURA A-106", "DOLAR AMERICANO"), 106, 1160, 1160},
        {"en dolares a una factura en dolares", [&] { return credit(12, 116, 106, 1); }, "", 106, 1044, 1044},
        {"en pesos de otra clave a una factura sin moneda, que su CFDI dice en pesos",
         [&] { return credit(13, 40, 107, 2); }, "", 107, 60, 60},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.step);
        const int before = count("SELECT COUNT(*) FROM PAGOS");
        EXPECT_EQ(s.run(), s.refusal);
        if (!s.refusal.isEmpty()) {
            EXPECT_EQ(count("SELECT COUNT(*) FROM PAGOS"), before) << "nothing written";
        }
        EXPECT_NEAR(
            value("SELECT IMPORTE-PAGADO FROM CARTERA WHERE SERIE='A' AND FOLIO=:F", {{"F", s.folio}}).toDouble(),
            s.owes, 0.001);
        EXPECT_NEAR(left(s.folio, s.folio == 105 ? "UUID-A-105-BIS" : QString()), s.left, 0.001);
    }
    EXPECT_NEAR(creditedBy(2), 696, 0.001);
    EXPECT_NEAR(creditedBy(4), 464, 0.001);
    EXPECT_EQ(CreditNoteRoom::of({1, 1, "A", 999, {}}, *conn).refusal(), "Error: VENTA NO ENCONTRADA A-999");
}

// Seeded: invoices of random cents, on credit or paid, take notes of random totals up to a little
// past what they take, and notes are cancelled at random: each note is stored crediting exactly its
// total when it fits what its invoice takes and refused, writing nothing, when it does not; after
// every step the notes in force on an invoice credit together no more than it carries, and what it
// takes is what it carries less them.
TEST_F(CreditNoteRoomTest, NotesAndCancellationsAtRandomNeverCreditAnInvoicePastWhatItCarries)
{
    std::mt19937 rng(16601);
    const auto centsUpTo = [&](qint64 top) { return std::uniform_int_distribution<qint64>(1, top)(rng); };
    int note = 1;
    for (int folio = 1; folio <= 60; ++folio) {
        const qint64 amount = centsUpTo(500000);
        const bool cash = std::uniform_int_distribution<int>(0, 1)(rng) == 1;
        invoice(folio, double(amount) / 100, cash ? double(amount) / 100 : 0);
        QList<std::pair<int, qint64>> live;
        for (int step = 0; step < 12; ++step) {
            qint64 inForce = 0;
            for (const auto& [n, c] : live)
                inForce += c;
            ASSERT_EQ(cents(left(folio)), amount - inForce) << "factura " << folio;
            if (!live.isEmpty() && std::uniform_int_distribution<int>(0, 3)(rng) == 0) {
                const auto [n, c] = live.takeAt(std::uniform_int_distribution<qsizetype>(0, live.size() - 1)(rng));
                cancel(n);
                continue;
            }
            const qint64 total = centsUpTo(std::max<qint64>(amount - inForce, 1) + 2000);
            const QString refusal = credit(note, double(total) / 100, folio);
            if (total <= amount - inForce) {
                ASSERT_EQ(refusal, "") << "factura " << folio << " nota " << note;
                ASSERT_EQ(cents(creditedBy(note)), total);
                live << std::pair{note, total};
            } else {
                ASSERT_EQ(refusal, pastLeft(double(total) / 100, folio, double(amount - inForce) / 100,
                                            double(amount) / 100, double(inForce) / 100));
                ASSERT_EQ(count("SELECT COUNT(*) FROM PAGOS WHERE FOLIO_PAGO=:N", {{"N", note}}), 0);
            }
            ++note;
            ASSERT_EQ(cents(paid(1, "A", folio)), (cash ? amount : 0) + amount - cents(left(folio)));
        }
    }
}

// Invoice R-1 of tickets T-1 (60.00) and T-2 (40.00), with a note beyond what it owes: a note
// cancelled meanwhile leaves the tickets owing nothing while the invoice is in the customer's
// favour, the credit it gave back taken from what the larger note could not reach; each later
// cancellation gives the tickets back what it took of them, and they end owing what the invoice does.
TEST_F(TicketCreditTest, ACancelledNoteLeavesNoTicketOwingWhileTheInvoiceIsInFavour)
{
    invoiceOfTickets(1, {60, 40}, 1);
    const struct {
        const char* step;
        std::function<void()> run;
        double invoice;
        QList<double> tickets;
    } steps[] = {
        {"nota 1 de 10.00", [&] { credit(1, 10, 1); }, 90, {50, 40}},
        {"nota 2 de 120.00", [&] { credit(2, 120, 1); }, -30, {0, 0}},
        {"nota 1 cancelada", [&] { cancel(1); }, -20, {0, 0}},
        {"nota 3 de 5.00", [&] { credit(3, 5, 1); }, -25, {0, 0}},
        {"nota 2 cancelada", [&] { cancel(2); }, 95, {55, 40}},
        {"nota 3 cancelada", [&] { cancel(3); }, 100, {60, 40}},
    };
    const double amounts[] = {60, 40};
    for (const auto& s : steps) {
        SCOPED_TRACE(s.step);
        s.run();
        EXPECT_NEAR(invoiceBalance(1), s.invoice, 0.001);
        for (int t = 1; t <= 2; ++t)
            EXPECT_NEAR(amounts[t - 1] - paid(2, "T", t), s.tickets[t - 1], 0.001) << "T-" << t;
    }
    EXPECT_EQ(noteRowsOnTickets(2), (QStringList{"1:0.00", "1:0.00", "2:0.00"})) << "cancelled";
}

// 150 invoices of one to nine tickets at random cents, credited by notes of up to 50.00 beyond what
// they owe (also while in the customer's favour), paid up to their balance and with notes
// cancelled in random order, then with all their notes cancelled: after every step the tickets owe
// together what the invoice owes, or nothing while it is in the customer's favour, none below 0.
TEST_F(TicketCreditTest, NotesBeyondTheBalanceAndTheirCancellationsKeepTheTicketsOwingWhatTheInvoiceOwes)
{
    std::mt19937 rng(20261215);
    const auto centsUpTo = [&](qint64 top) { return std::uniform_int_distribution<qint64>(1, top)(rng); };
    int ticket = 1, note = 1;
    for (int folio = 1; folio <= 150; ++folio) {
        QList<double> tickets;
        const int made = std::uniform_int_distribution<int>(1, 9)(rng);
        for (int t = 0; t < made; ++t)
            tickets << double(centsUpTo(99999)) / 100;
        invoiceOfTickets(folio, tickets, ticket);
        ticket += made;
        QList<int> notes;
        const auto check = [&](const QString& done) {
            const auto [together, least] = ticketBalances(folio);
            ASSERT_EQ(cents(together), std::max<qint64>(0, cents(invoiceBalance(folio))))
                << "factura " << folio << ", " << done.toStdString();
            ASSERT_GE(cents(least), 0) << "factura " << folio << ", " << done.toStdString();
        };
        for (int step = 0; step < 10; ++step) {
            const qint64 owed = cents(invoiceBalance(folio));
            const int kind = std::uniform_int_distribution<int>(0, 2)(rng);
            QString done;
            if (kind == 2 && !notes.isEmpty()) {
                const int n = notes.takeAt(std::uniform_int_distribution<qsizetype>(0, notes.size() - 1)(rng));
                cancel(n);
                done = "nota cancelada " + QString::number(n);
            } else if (kind == 1 && owed > 0) {
                const double amount = double(centsUpTo(owed)) / 100;
                pay(folio, amount);
                done = "pago de " + QString::number(amount, 'f', 2);
            } else {
                const double amount = double(centsUpTo(std::max<qint64>(owed, 0) + 5000)) / 100;
                credit(note, amount, folio);
                notes << note++;
                done = "nota de " + QString::number(amount, 'f', 2);
            }
            ASSERT_NO_FATAL_FAILURE(check(done));
        }
        while (!notes.isEmpty()) {
            const int n = notes.takeLast();
            cancel(n);
            ASSERT_NO_FATAL_FAILURE(check("nota cancelada al final " + QString::number(n)));
        }
    }
}

// 250 invoices of one to nine tickets at random cents, each credited by notes, paid and with
// notes cancelled in random order (each note and payment at most the balance), then paid in full:
// after every step the tickets owe together what the invoice owes, none below 0, and a settled
// invoice leaves no ticket owing.
TEST_F(TicketCreditTest, NotesPaymentsAndCancellationsKeepAnInvoiceAndItsTicketsAgreeing)
{
    std::mt19937 rng(20261214);
    const auto centsUpTo = [&](qint64 top) { return std::uniform_int_distribution<qint64>(1, top)(rng); };
    int ticket = 1, note = 1;
    for (int folio = 1; folio <= 250; ++folio) {
        QList<double> tickets;
        const int made = std::uniform_int_distribution<int>(1, 9)(rng);
        for (int t = 0; t < made; ++t)
            tickets << double(centsUpTo(99999)) / 100;
        invoiceOfTickets(folio, tickets, ticket);
        ticket += made;
        QList<int> notes;
        for (int step = 0; step < 8; ++step) {
            const qint64 owed = cents(invoiceBalance(folio));
            const int kind = std::uniform_int_distribution<int>(0, 2)(rng);
            QString done;
            if (kind == 2 && !notes.isEmpty()) {
                const int n = notes.takeAt(std::uniform_int_distribution<qsizetype>(0, notes.size() - 1)(rng));
                cancel(n);
                done = "nota cancelada " + QString::number(n);
            } else if (owed > 0) {
                const double amount = double(centsUpTo(owed)) / 100;
                if (kind == 0) {
                    credit(note, amount, folio);
                    notes << note++;
                    done = "nota de " + QString::number(amount, 'f', 2);
                } else {
                    pay(folio, amount);
                    done = "pago de " + QString::number(amount, 'f', 2);
                }
            }
            const auto [together, least] = ticketBalances(folio);
            ASSERT_EQ(cents(together), cents(invoiceBalance(folio)))
                << "factura " << folio << ", " << done.toStdString();
            ASSERT_GE(cents(least), 0) << "factura " << folio << ", " << done.toStdString();
        }
        const double rest = invoiceBalance(folio);
        if (cents(rest) > 0)
            pay(folio, double(cents(rest)) / 100);
        EXPECT_EQ(cents(invoiceBalance(folio)), 0);
        EXPECT_EQ(count("SELECT COUNT(*) FROM CARTERA C JOIN VENTA V ON V.CIA=C.CIA AND V.TIPO_DOC=C.TIPO_DOC AND "
                        "V.SERIE=C.SERIE AND V.FOLIO=C.FOLIO WHERE C.TIPO_DOC=2 AND V.FACTURA=:F AND "
                        "C.IMPORTE-C.PAGADO>0.001",
                        {{"F", folio}}),
                  0)
            << "factura " << folio;
    }
}

// Invoice R-1 on credit made from tickets T-1 (60.00) and T-2 (40.00): its receivable (ORIGEN "T")
// and its tickets' stand for the same debt, so the customer's balance, which the credit limit and
// the payment screens read, counts it once, as a payment names it, after a note and a payment too.
TEST_F(TicketCreditTest, TheCustomersBalanceCountsAnInvoiceOfTicketsOnce)
{
    invoiceOfTickets(1, {60, 40}, 1);
    execSql(*conn, "UPDATE CARTERA SET ORIGEN='T' WHERE TIPO_DOC=1 AND SERIE='R' AND FOLIO=1");
    const auto balance = [&] {
        double cargos = 0, abono = 0, saldo = 0;
        TCTAXCOB(*conn, 1).GET_SALDO_CLI(1, 8, cargos, abono, saldo);
        return QList<double>{cargos, abono, saldo};
    };
    EXPECT_EQ(balance(), (QList<double>{100, 0, 100}));
    credit(1, 10, 1);
    EXPECT_EQ(balance(), (QList<double>{100, 10, 90}));
    pay(1, 30);
    EXPECT_EQ(balance(), (QList<double>{100, 40, 60}));
    pay(1, 60);
    EXPECT_EQ(balance(), (QList<double>{0, 0, 0}));
}

// Thousands of amounts spread over one to twelve balances at random cents (some 0, some off the
// cent by the float's noise): each share is whole cents, between 0 and its ticket's balance; the
// shares add up to the amount, or to what the tickets owe when they owe less; and the tickets are
// settled in order: every ticket before the last one reached is settled, none after it is touched.
TEST(TicketSharesTest, AnAmountSettlesTheTicketsInOrderToTheCent)
{
    std::mt19937 rng(7);
    for (int run = 0; run < 20000; ++run) {
        const int n = std::uniform_int_distribution<int>(1, 12)(rng);
        QList<double> balances;
        qint64 owed = 0;
        for (int i = 0; i < n; ++i) {
            const qint64 c = std::uniform_int_distribution<int>(0, 5)(rng) == 0
                                 ? 0
                                 : std::uniform_int_distribution<qint64>(1, 150000)(rng);
            owed += c;
            balances << double(c) / 100 + (run % 3 == 0 ? 1e-9 : run % 3 == 1 ? -1e-9 : 0);
        }
        const qint64 amount = std::uniform_int_distribution<qint64>(0, owed + 3000)(rng);
        const QList<double> shares = TicketShares::spread(balances, double(amount) / 100);
        ASSERT_EQ(shares.size(), n);
        qint64 total = 0;
        int reached = -1;
        for (int i = 0; i < n; ++i) {
            ASSERT_NEAR(shares[i] * 100, double(cents(shares[i])), 1e-6) << run;
            ASSERT_GE(cents(shares[i]), 0) << run;
            ASSERT_LE(cents(shares[i]), cents(balances[i])) << run;
            total += cents(shares[i]);
            if (cents(shares[i]) > 0)
                reached = i;
        }
        ASSERT_EQ(total, std::min(amount, owed)) << run;
        for (int i = 0; i < reached; ++i)
            ASSERT_EQ(cents(shares[i]), cents(balances[i])) << run << " ticket " << i;
    }
}

namespace {

// Invoice F-30 of 100 in currency 2, paid in instalments.
class PaidDocumentTest : public ReceivablesFixture {
protected:
    void SetUp() override
    {
        ReceivablesFixture::SetUp();
        execSql(*conn, "INSERT INTO VENTA (CIA, TIPO_DOC, SERIE, FOLIO, TOTAL, ID_MONEDA, FORMA_PAGO_CFDI) VALUES "
                       "(1, 1, 'F', 30, 100, 2, 'PPD')");
        movement(1, "F", 30, 1, 100, at(1, 8));  // the charge is no instalment
    }
    static QDateTime at(int day, int hour) { return QDateTime(QDate(2026, 3, day), QTime(hour, 0)); }
    // A payment of the invoice collected on the given day and recorded at the given hour.
    void pay(double amount, int day, int hour) { movement(1, "F", 30, 2, amount, at(day, hour), at(day, 0)); }
    TPAGO_DOCTOREL describe(double amount, int day, int hour)
    {
        TPAGOS p = payment("F", 30, amount);
        p.VFECHA_PAGO = at(day, hour);
        p.VFECHA_MOV = at(day, hour);
        p.VTIPO_PAGO = 3;
        p.VUUID = "5FB2822E-396D-4725-8521-CDC4BDD20CCF";
        p.VMONTO_FACTURA = 1;  // the sale's total replaces it
        return TCTAXCOB(*conn, 1).GET_DATOS_PAGO_DOC_REL(p);
    }
};

}  // namespace

TEST_F(PaidDocumentTest, InstalmentAndBalancesCountThePaymentsCollectedBefore)
{
    pay(30, 1, 10);
    pay(20, 5, 9);
    for (bool stored : {false, true}) {
        if (stored)
            pay(25, 10, 12);
        const TPAGO_DOCTOREL d = describe(25, 10, 12);
        EXPECT_EQ(d.VNUM_PARCIALIDAD, 3) << stored;
        EXPECT_DOUBLE_EQ(d.VIMP_SAL_ANT, 50);
        EXPECT_DOUBLE_EQ(d.vImpSaldoInsoluto, 25);
        EXPECT_DOUBLE_EQ(d.VIMPORTE_FAC, 100);
        EXPECT_DOUBLE_EQ(d.VMONTO_PAGO, 25);
        EXPECT_DOUBLE_EQ(d.vImpPagado, 25);
        EXPECT_EQ(d.VMONEDA_DOCTO_OR, 2);
        EXPECT_EQ(d.VMETODOPAGO_DOCTO_OR, "PPD");
        EXPECT_EQ(d.VUUID, "5FB2822E-396D-4725-8521-CDC4BDD20CCF");
        EXPECT_EQ(d.VTIPO_PAGO, 3);
        EXPECT_EQ(d.VSERIE_OR + QString::number(d.VFOLIO_OR), "F30");
    }
}

TEST_F(PaidDocumentTest, PaymentsOfOneDayFollowTheTimeTheyWereRecorded)
{
    pay(30, 1, 9);
    pay(20, 1, 11);
    const TPAGO_DOCTOREL first = describe(30, 1, 9);
    EXPECT_EQ(first.VNUM_PARCIALIDAD, 1);
    EXPECT_DOUBLE_EQ(first.VIMP_SAL_ANT, 100);
    const TPAGO_DOCTOREL second = describe(20, 1, 11);
    EXPECT_EQ(second.VNUM_PARCIALIDAD, 2);
    EXPECT_DOUBLE_EQ(second.VIMP_SAL_ANT, 70);
    EXPECT_DOUBLE_EQ(second.vImpSaldoInsoluto, 50);
}

// Only money received for the invoice is an instalment: what its tickets received before it was
// made (carried onto it), a credit note, a note a cancellation left at 0.00 and a payment of
// nothing lower the balance or not, but take no instalment number.
TEST_F(PaidDocumentTest, CreditNotesCancelledRowsAndCarriedMoneyAreNoInstalments)
{
    movement(1, "F", 30, 2, 10, at(1, 9), at(1, 0), 4);
    execSql(*conn, "UPDATE PAGOS SET ACARREO=1 WHERE FOLIO=30 AND TIPO_MOV=2");
    movement(1, "F", 30, 2, 20, at(2, 9), at(2, 0), 3);  // a credit note
    movement(1, "F", 30, 2, 0, at(3, 9), at(3, 0), 3);   // a note cancelled
    pay(0, 3, 10);
    pay(30, 4, 12);
    pay(15, 6, 12);
    struct Case {
        double amount;
        int day, hour, instalment;
        double before;
    };
    for (const Case& c : {Case{30, 4, 12, 1, 70}, Case{15, 6, 12, 2, 40}}) {
        const TPAGO_DOCTOREL d = describe(c.amount, c.day, c.hour);
        EXPECT_EQ(d.VNUM_PARCIALIDAD, c.instalment) << c.amount;
        EXPECT_DOUBLE_EQ(d.VIMP_SAL_ANT, c.before) << c.amount;
        EXPECT_DOUBLE_EQ(d.vImpSaldoInsoluto, c.before - c.amount) << c.amount;
    }
}

TEST_F(PaidDocumentTest, AMissingSaleStopsIt)
{
    EXPECT_EQ(failureOf([&] {
                  TPAGOS p = payment("F", 31, 10);
                  TCTAXCOB(*conn, 1).GET_DATOS_PAGO_DOC_REL(p);
              }),
              "Error ventag sin datos");
}

TEST_F(ReceivablesTest, PaymentDocumentIsLinkedToTheMovementsItsDocumentsCameFrom)
{
    const QDateTime other = T0.addSecs(60);
    movement(1, "F", 40, 2, 10, T0, {}, 3);     // matches
    movement(1, "F", 40, 2, 10, T0, {}, 4);     // another payment form
    movement(1, "F", 40, 2, 10, other, {}, 3);  // recorded at another time
    movement(1, "F", 41, 2, 10, T0, {}, 3);     // another folio
    movement(1, "G", 40, 2, 10, T0, {}, 3);     // another series
    movement(1, "F", 40, 2, 10, T0, {}, 3, 2);  // another company
    tpago_docto_rel doc;
    doc.TD = 1;
    doc.Serie = "F";
    doc.Folio = "40";
    doc.fecha_mov = T0;
    doc.tipo_pago = 3;
    tcomplemento_pago withDocument;
    withDocument.DoctosRelacionados << doc;
    cxc->UPDATE_PAGOS_WITH_DOCTOPAGO(1, 10, 5, "P", {tcomplemento_pago(), withDocument});
    EXPECT_EQ(count("SELECT COUNT(*) FROM PAGOS WHERE TD_REL IS NOT NULL OR FOLIO_PAGO IS NOT NULL"), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM PAGOS WHERE TD_REL=10 AND FOLIO_PAGO=5 AND SERIE_FOLIO_PAGOS='P' "
                    "AND CIA=1 AND SERIE='F' AND FOLIO=40 AND FECHA=:T AND TIPO_PAGO=3",
                    {{"T", T0}}),
              1);

    // Payments already reported count for the invoice they belong to.
    TPAGOS invoice = payment("F", 40, 0);
    invoice.VALMACEN = "ALM1";
    EXPECT_EQ(TCTAXCOB::NUM_PAGOS_CON_FOLIO(invoice, *conn), 1);
    invoice.VALMACEN = "ALM2";
    EXPECT_EQ(TCTAXCOB::NUM_PAGOS_CON_FOLIO(invoice, *conn), 0);
}

// Money received is collected the day it is recorded unless its writer says when; a charge, money
// a row only carries and a credit note applied by hand keep no collection date.
TEST_F(ReceivablesTest, MoneyReceivedWithoutACollectionDateIsCollectedTheDayItIsRecorded)
{
    const QDate given(2026, 3, 5);
    struct Case {
        const char* name;
        int tipoMov, tipoPago;
        bool carried;
        QDate fechaCob;
        QString stored;
    };
    const Case cases[] = {
        {"cash payment", 2, 0, false, {}, "2026-03-02"},
        {"voucher", 2, 9, false, {}, "2026-03-02"},
        {"dated payment", 2, 1, false, given, "2026-03-05"},
        {"dated credit note", 2, 3, false, given, "2026-03-05"},
        {"charge", 1, -3, false, {}, "nula"},
        {"credit note by hand", 2, 3, false, {}, "nula"},
        {"carried money", 2, 0, true, {}, "nula"},
    };
    int folio = 0;
    for (const Case& c : cases) {
        PagoRow row;
        row.CIA = 1;
        row.TIPO_DOC = 1;
        row.FOLIO = ++folio;
        row.FAC_ALM = "ALM1";
        row.TIPO_MOV = c.tipoMov;
        row.TIPO_PAGO = c.tipoPago;
        row.ACARREO = c.carried;
        row.FECHA = T0;
        row.FECHA_COB = c.fechaCob;
        row.IMPORTE = 10;
        db::Query q;
        conn->SET_PROPERTIES(q);
        ReceivableRows::insertPago(q, row);
        EXPECT_EQ(
            value("SELECT COALESCE(CAST(FECHA_COB AS VARCHAR(30)), 'nula') FROM PAGOS WHERE FOLIO=:F", {{"F", folio}})
                .toString()
                .left(10),
            c.stored)
            << c.name;
    }
}

TEST_F(ReceivablesTest, CustomerBalanceCountsOpenCreditDocumentsOnly)
{
    receivable(1, "F", 1, 500, 200);           // owes 300
    receivable(1, "F", 2, 100.01, 100);        // owes a cent: paid
    receivable(1, "F", 3, 500, 0, 5);          // cancelled
    receivable(2, "0", 4, 80, 0, 0, 0);        // cash sale
    receivable(1, "F", 5, 70, 0, 0, 1, 9);     // another customer
    receivable(1, "F", 6, 70, 0, 0, 1, 8, 2);  // another company
    double cargos = -1, abono = -1, saldo = -1;
    cxc->GET_SALDO_CLI(1, 8, cargos, abono, saldo);
    EXPECT_DOUBLE_EQ(cargos, 500);
    EXPECT_DOUBLE_EQ(abono, 200);
    EXPECT_DOUBLE_EQ(saldo, 300);
    cxc->GET_SALDO_CLI(1, 10, cargos, abono, saldo);
    EXPECT_EQ(QList<double>({cargos, abono, saldo}), QList<double>({0, 0, 0}));

    // One document, of any warehouse, unless cancelled.
    cxc->GET_SALDO_VTA(1, 1, 1, " F ", cargos, abono, saldo);
    EXPECT_EQ(QList<double>({cargos, abono, saldo}), QList<double>({500, 200, 300}));
    cxc->GET_SALDO_VTA(1, 1, 3, "F", cargos, abono, saldo);
    EXPECT_EQ(QList<double>({cargos, abono, saldo}), QList<double>({0, 0, 0}));

    // The receivable itself is read whatever its status.
    const std::optional<TMapString> cancelled = TCTAXCOB::GET_venta_cartera(1, 1, 3, "OTRO", "F", *conn);
    ASSERT_TRUE(cancelled);
    EXPECT_EQ(cancelled->value("STATUS"), "5");
    EXPECT_EQ(cancelled->value("SALDO"), "500");
    EXPECT_EQ(cancelled->value("CLIENTE"), "8");
    EXPECT_FALSE(TCTAXCOB::GET_venta_cartera(1, 1, 99, "ALM1", "F", *conn));
}

TEST_F(ReceivablesTest, CustomerDataAndAuthorisedCredit)
{
    execSql(*conn, "INSERT INTO CLIENTES (CIA, CLAVE, NOMBRE, ALIAS_CLIENTE, RFC, LIM_IMPORTE_CREDITO) VALUES "
                   "(1, 8, 'ABARROTES LUNA', 'LUNA', 'XAXX010101000', 1500)");
    execSql(*conn, "INSERT INTO CLIENTES (CIA, CLAVE, NOMBRE) VALUES (1, 9, 'BODEGA SOL')");
    EXPECT_DOUBLE_EQ(cxc->GET_LIM_IMPORTE_CRED_AUT(1, 8), 1500);
    EXPECT_DOUBLE_EQ(cxc->GET_LIM_IMPORTE_CRED_AUT(1, 9), -1);
    EXPECT_EQ(failureOf([&] { cxc->GET_LIM_IMPORTE_CRED_AUT(1, 77); }),
              "Error: NO SE ENCUENTRA CLIENTE EN EL CATALOGO:77");

    const TListMapString luna = cxc->GET_DATOS_CLI(1, 8);
    ASSERT_EQ(luna.size(), 1);
    EXPECT_EQ(luna[0].value("ALIAS"), "ABARROTES LUNA - LUNA");
    EXPECT_EQ(luna[0].value("RFC"), "XAXX010101000");
    EXPECT_EQ(cxc->GET_DATOS_CLI(1, 9)[0].value("ALIAS"), "BODEGA SOL");
    EXPECT_TRUE(cxc->GET_DATOS_CLI(2, 8).isEmpty());
}

TEST_F(ReceivablesTest, PaymentListsReadTheCompanyOfTheRun)
{
    execSql(*conn, "INSERT INTO BANCOS (ID_BANCO, DESCRIPCION) VALUES (1, 'BANCO UNO')");
    execSql(*conn, "INSERT INTO TIPO_PAGOS (ID_TIPO_PAGO, DESC_TIPO_PAGO) VALUES (0, 'EFECTIVO')");
    execSql(*conn, "UPDATE OR INSERT INTO TIPO_PAGOS (ID_TIPO_PAGO, DESC_TIPO_PAGO) VALUES (-1, 'CREDITO') MATCHING (ID_TIPO_PAGO)");
    for (int cia : {1, 2}) {
        movement(1, "F", 7, 2, 30 * cia, T0.addDays(2), {}, 0, cia);
        movement(1, "F", 7, 1, 100 * cia, T0, {}, -1, cia);
        movement(1, "F", 7, 2, 20 * cia, T0.addDays(1), {}, 0, cia);
    }
    TCTAXCOB second(*conn, 2);
    db::Query& q = second.GET_PAGOS(1, 7, "ALM1", "F");
    QStringList listed;
    for (q.first(); !q.eof(); q.next())
        listed << q.field("CARGO").asString() + "/" + q.field("ABONO").asString() + " " + q.field("PAGO").asString()
                      + " " + q.field("DESCRIPCION").asString();
    EXPECT_EQ(listed, (QStringList{"200/ CREDITO BANCO UNO", "/40 EFECTIVO BANCO UNO", "/60 EFECTIVO BANCO UNO"}));
    EXPECT_EQ(second.GET_NUM_ONLY_PAGOS(1, 7, "ALM1", "F"), 3);
    EXPECT_EQ(second.GET_NUM_ONLY_PAGOS(1, 7, "ALM2", "F"), 0);

    const TListMapString payments = second.GET_ONLY_PAGOS(1, 7, "ALM1", "F");
    ASSERT_EQ(payments.size(), 2);
    EXPECT_EQ(payments[0].value("IMPORTE") + " " + payments[1].value("IMPORTE"), "40 60");
    const TListMapString thatDay = second.GET_ONLY_PAGOSXFECHA(1, 7, "ALM1", "F", T0.addDays(2));
    ASSERT_EQ(thatDay.size(), 1);
    EXPECT_EQ(thatDay[0].value("IMPORTE") + " " + thatDay[0].value("PAGO"), "60 EFECTIVO");

    const std::optional<TMapString> charge = second.GET_1_PAGO(1, 7, 1, "ALM1", "F");
    ASSERT_TRUE(charge);
    EXPECT_EQ(charge->value("CARGO") + " " + charge->value("PAGO"), "200 CREDITO");
    EXPECT_FALSE(second.GET_1_PAGO(1, 7, 5, "ALM1", "F"));

    db::Query own;
    conn->SET_PROPERTIES(own);
    cxc->GET_PAGOS_ON_QUERY(1, 7, "ALM1", "F", own);
    own.last();
    EXPECT_EQ(own.recordCount(), 3);
    EXPECT_DOUBLE_EQ(own.field("IMPORTE").asDouble(), 30);
}

TEST_F(ReceivablesTest, InvoiceListCoversWholeDaysAndTheAskedStatus)
{
    execSql(*conn, "INSERT INTO CLIENTES (CIA, CLAVE, NOMBRE) VALUES (1, 8, 'ABARROTES LUNA')");
    const QDate first(2026, 3, 1), last(2026, 3, 3);
    const struct {
        int folio;
        QDateTime when;
        int status;
    } docs[] = {
        {1, first.startOfDay(), 0},                             // first instant
        {2, QDateTime(last, QTime(23, 59, 59)), 5},             // last day's end
        {3, last.addDays(1).startOfDay(), 0},                   // the day after
        {4, first.addDays(-1).startOfDay().addSecs(86399), 0},  // the day before
    };
    for (const auto& d : docs) {
        receivable(1, "F", d.folio, 100, 40, d.status);
        execSql(*conn, "UPDATE CARTERA SET FECHA=:W WHERE FOLIO=:F", {{"W", d.when}, {"F", d.folio}});
    }
    execSql(*conn, "INSERT INTO FAC_ELEC_DATOS (ID_TRAN, TIPO_CFDI, FOLIO_CFDI, SERIE_FOLIO_REMISION, UUID) "
                   "VALUES (1, 1, 1, 'F', 'AAAA-1')");
    TDATA_GEN datos;
    datos.CONN = conn.get();
    datos.VCIA = 1;
    datos.TIPO_DOC = 1;
    datos.FEC_INI = first;
    datos.FEC_FIN = last;
    datos.STATUS = -1;
    db::Query q;
    auto listed = [&] {
        TCTAXCOB::GET_ALL_FAC(q, datos);
        QStringList out;
        for (const TMapString& r : TIBQ_CONV::IBQTOLIST(q))
            out << r.value("FAC") + " " + r.value("STATUS_FAC") + " " + r.value("SALDO") + " " + r.value("NOM_CLI")
                       + " " + r.value("UUID");
        out.sort();
        return out;
    };
    EXPECT_EQ(listed(), (QStringList{"F1 A 60 ABARROTES LUNA AAAA-1", "F2 C 60 ABARROTES LUNA "}));
    datos.STATUS = 5;
    EXPECT_EQ(listed(), (QStringList{"F2 C 60 ABARROTES LUNA "}));
}
