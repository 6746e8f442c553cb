#include "PaymentFixture.h"
#include "core/base/TCON_DB.h"
#include "core/records/TDATA_GEN.h"
#include "finance/rules/ReceivablesQuery.h"
#include "finance/rules/TCTAXCOB.h"
#include "platform/report/ReportEngine.h"
#include "platform/report/ReportOutput.h"
#include "reports/print/ReceivablePrintouts.h"
#include "reports/print/ReceivablesQueryPrints.h"
#include "reports/print/ReportForm.h"
#include "support/TestErrors.h"
#include "support/TestTools.h"
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace {

using Age = ReceivableFilter::Age;

// Reads from the query's current position to its end, so the cursor is used up afterwards. Keys
// are upper-cased field names and values are trimmed display text, which lets the tests compare
// plain strings and ignore padding.
TListMapString rowsOf(db::Query& q)
{
    TListMapString rows;
    for (; !q.eof(); q.next()) {
        TMapString row;
        for (int i = 0; i < q.fieldCount(); ++i)
            row.insert(q.fieldName(i).toUpper(), db::displayText(q.field(i).value()).trimmed());
        rows << row;
    }
    return rows;
}

// Takes the place of the preview window. It still renders the report, so layout code runs and its
// errors surface, and the count tells a test whether a print request got as far as a preview.
class NoOutlet : public rpt::PrintOutlet {
public:
    void preview(rpt::Report& report) override
    {
        rpt::render(report);
        ++previews;
    }
    void print(rpt::Report&) override {}
    int previews = 0;
};

// A printout that records what it was asked to print.
class RecordingForm : public ReportForm {
public:
    // PRINT_RPT below only records and lays nothing out, so the form is given a report of its own
    // here.
    RecordingForm() { addReport("REGISTRO"); }
    void PRINT_RPT(TDATA_GEN& d) override
    {
        // The list of invoices fills other fields than a single invoice does, so the line recorded
        // depends on NOM_RPT. Both forms end up in the same list and can be told apart by their
        // text.
        if (d.NOM_RPT == "TFQRALL_FAC")
            seen << QStringList{QString::number(d.TIPO_DOC), d.NOM_RPT, QString::number(d.STATUS),
                                QString::number(d.ID_CLI), d.FEC_INI.toString("dd/MM/yyyy")}
                        .join(' ');
        else
            seen << QStringList{QString::number(d.TIPO_DOC),
                                d.SERIE,
                                QString::number(d.FOL),
                                d.NOM_RPT,
                                d.CAN_REC,
                                d.CAN_CAM,
                                d.PRINT2,
                                d.ALM}
                        .join(' ');
    }
    // Static because the forms are created by the registered factories and the test never holds an
    // instance. It keeps growing across prints, so it has to be cleared between two expectations.
    static inline QStringList seen;
};

class ReceivablesQueryTest : public PaymentFixture {
protected:
    void SetUp() override
    {
        // The base must run first: it prepares the database that the inserts and the connection
        // below rely on. Customers 5 and 7 join the ones it provides; 5 has an alias and 7 has
        // none, which matters for the text in the customer combo.
        PaymentFixture::SetUp();
        run("INSERT INTO CLIENTES (CIA, CLAVE, NOMBRE, ALIAS_CLIENTE) VALUES (1, 5, 'CREMERIA ALBA', 'ALBA')");
        run("INSERT INTO CLIENTES (CIA, CLAVE, NOMBRE) VALUES (1, 7, 'DULCERIA MAR')");
        conn = std::make_unique<TCON_DB>(path, TestDb::USER_LINE, TestDb::PASSWORD_LINE);
    }
    void TearDown() override
    {
        // The cursor belongs to conn, so it is closed before the connection's work is committed.
        rows.close();
        TCON_DB::COMMIT(conn.get(), true);
    }

    // A credit document of customer 8 dated at `fecha`, due `dueDays` from the server's date.
    void doc(int kind, const QString& serie, int folio, double importe, double pagado, int dueDays,
             const QDateTime& fecha = QDateTime(QDate(2026, 3, 1), QTime(9, 0)), const QString& origen = "N",
             int cliente = 8, int status = 0, int tipoPago = 1) const
    {
        // Only the CARTERA row is written: PAGADO is just a column here, and a test that needs
        // movements adds them itself. A negative D puts the due date in the past. Callers that
        // pass {} for `fecha` to reach a later argument get a null QDateTime, not the default of 1
        // March.
        run("INSERT INTO CARTERA (CIA, TIPO_DOC, SERIE, FOLIO, FAC_ALM, CLIENTE, FECHA, FECHA_VCTO, IMPORTE, PAGADO, "
            "ORIGEN, TIPO_PAGO, STATUS) VALUES (1, :K, :S, :F, 'ALM1', :C, :FE, DATEADD(:D DAY TO CURRENT_DATE), :I, "
            ":P, :O, :TP, :ST)",
            {{"K", kind},
             {"S", serie},
             {"F", folio},
             {"C", cliente},
             {"FE", fecha},
             {"D", dueDays},
             {"I", importe},
             {"P", pagado},
             {"O", origen},
             {"TP", tipoPago},
             {"ST", status}});
    }

    // Each call destroys the previous object, so a reference kept from an earlier call must not be
    // used afterwards. Parameters the constructor reads have to be in the database before the
    // call.
    ReceivablesQuery& query(const QString& user = "ADMIN")
    {
        query_ = std::make_unique<ReceivablesQuery>(*conn, 1, user, "ALM1");
        return *query_;
    }

    // The listed documents as "serie-folio", in list order, and their balance.
    QStringList listed(const ReceivablesQuery::Search& search, double* balance = nullptr)
    {
        // Reuses the query a test has already made, and makes one for ADMIN only when there is
        // none. One filter serves both the list and the balance, so a difference between the two
        // shows up as a failure.
        ReceivablesQuery& q = query_ ? *query_ : query();
        const ReceivableFilter filter = q.filterOf(search);
        q.documents(filter, rows);
        QStringList out;
        for (const TMapString& row : rowsOf(rows))
            out << row.value("SERIE") + "-" + row.value("FOLIO");
        if (balance)
            *balance = q.balance(filter);
        return out;
    }

    // Builds a search by age alone. The day count matters for DueSoon; the other ages are called
    // with 0.
    static ReceivablesQuery::Search age(Age a, int days = 0, bool paid = false)
    {
        ReceivablesQuery::Search s;
        s.age = a;
        s.dueDays = days;
        s.paid = paid;
        return s;
    }

    QString pdf(rpt::Report& report)
    {
        // Every call overwrites the same file. simplified() turns line ends and the form feeds
        // between pages into single spaces, so a text that wraps or crosses a page can still be
        // found with contains().
        const QString file = dir.path() + "/r.pdf";
        rpt::exportPdf(report, file);
        return pdfPages(file).join("\f").simplified();
    }

    // Declared before query_ and rows so that it is destroyed after them, as both work through
    // this connection.
    std::unique_ptr<TCON_DB> conn;
    std::unique_ptr<ReceivablesQuery> query_;
    db::Query rows;
    QTemporaryDir dir;
};

}  // namespace

// Pins the edges of each age. DueSoon with 3 takes F-1, due in 1 day, and F-2, due in 4, but
// neither F-3, due today, nor F-4, due in 5. A document due today is not overdue either, so F-3
// shows up only under Any.
TEST_F(ReceivablesQueryTest, DocumentsByAgeListOnlyOpenCreditDocumentsAndTheirBalance)
{
    doc(1, "F", 1, 100, 0, 1);
    doc(1, "F", 2, 250, 50, 4);
    doc(1, "F", 3, 50, 0, 0);
    doc(1, "F", 4, 400, 0, 5);
    doc(1, "F", 5, 70, 0, -3);
    doc(1, "F", 6, 80, 79.995, 10);               // paid: owes just under half a cent
    doc(1, "F", 7, 90, 89.98, 10);                // owes two cents
    doc(1, "F", 8, 60, 0, -9, {}, "N", 8, 5);     // cancelled
    doc(2, "T", 9, 60, 0, -9, {}, "N", 8, 0, 0);  // cash
    doc(1, "F", 10, 60, 30, -20, {}, "T");        // invoice made from tickets, owing 30
    doc(2, "T", 11, 30, 0, -8, {}, "N");          // one of its tickets, owing
    doc(2, "T", 12, 30, 30, -8, {}, "N");         // another, paid
    // Links both tickets to invoice 10 the way an invoice made from tickets does. From then on the
    // debt is F-10's, and T-11 must not appear although it still owes 30.
    run("UPDATE CARTERA SET FACTURA=10, HABILI=0 WHERE TIPO_DOC=2 AND FOLIO IN (11, 12)");

    struct Case {
        const char* name;
        ReceivablesQuery::Search search;
        QStringList folios;
        double balance;
    };
    // Expected folios run from the oldest due date to the latest. The balance of TODAS is 30 + 70
    // + 50 + 100 + 200 + 400 + 0.02 = 850.02. The paid flag counts only together with Any: with
    // Overdue it changes nothing, so the last case repeats VENCIDAS.
    const Case cases[] = {
        {"POR VENCER 3", age(Age::DueSoon, 3), {"F-1", "F-2"}, 300},
        {"VENCIDAS", age(Age::Overdue), {"F-10", "F-5"}, 100},
        {"TODAS", age(Age::Any), {"F-10", "F-5", "F-3", "F-1", "F-2", "F-4", "F-7"}, 850.02},
        {"PAGADAS", age(Age::Any, 0, true), {"F-6"}, 0},
        {"PAGADAS only with TODAS", age(Age::Overdue, 0, true), {"F-10", "F-5"}, 100},
    };
    for (const Case& c : cases) {
        double balance = 0;
        EXPECT_EQ(listed(c.search, &balance), c.folios) << c.name;
        EXPECT_NEAR(balance, c.balance, 1e-9) << c.name;
    }
}

// Invoice F-10 on credit made from tickets T-11 and T-12 is one debt of 60.00 owed through the
// invoice: the customers owing and the totals of "CUENTAS POR COBRAR" count it once, beside direct
// invoice F-1 of 100.00.
TEST_F(ReceivablesQueryTest, TheCustomersOwingAndTheTotalsCountAnInvoiceOfTicketsOnce)
{
    doc(1, "F", 1, 100, 0, 1);
    doc(1, "F", 10, 60, 0, -20, {}, "T");
    doc(2, "T", 11, 30, 0, -8, {}, "N");
    doc(2, "T", 12, 30, 0, -8, {}, "N");
    run("UPDATE CARTERA SET FACTURA=10, HABILI=0 WHERE TIPO_DOC=2 AND FOLIO IN (11, 12)");
    ReceivablesQuery& q = query();
    db::Query rows;
    // Two documents are expected, 100 + 60 = 160. Counting the tickets as well would give four
    // documents and 220.
    q.customersWithBalances(rows);
    const TListMapString customers = rowsOf(rows);
    ASSERT_EQ(customers.size(), 1);
    EXPECT_EQ(customers.first().value("NUM_FAC"), "2");
    EXPECT_DOUBLE_EQ(customers.first().value("DIF").toDouble(), 160);
    const ReceivablesQuery::Totals totals = q.totals();
    EXPECT_DOUBLE_EQ(totals.credit, 160);
    EXPECT_DOUBLE_EQ(totals.balance, 160);
}

// Customer 8 owes invoice F-1, ticket T-2 and charge note N-3; customer 9 a ticket only; customer 5
// owes 300.00 of invoice F-5. As the screen opens every document owed is counted under "FACTURAS";
// a click on the title of "NOMBRE" or "DIF" counts the invoices only, by name or by balance, largest
// first, while the totals stay those of every document.
TEST_F(ReceivablesQueryTest, ATitleClickCountsWhatTheCustomersOweOnInvoicesOnly)
{
    doc(1, "F", 1, 100, 0, 1);
    doc(2, "T", 2, 40, 0, 1);
    doc(7, "N", 3, 25, 0, 1);
    doc(2, "T", 4, 300, 0, 1, {}, "N", 9);
    doc(1, "F", 5, 500, 200, 1, {}, "N", 5);
    using Order = ReceivablesQuery::CustomerOrder;
    // Each text is name, number of documents, amount, paid and owed. Customer 8 has 100 + 40 + 25
    // = 165 when opened and only the invoice's 100 after a click. Customer 9, with just a ticket,
    // drops out of both clicked lists.
    const std::pair<Order, QStringList> cases[] = {
        {Order::Open, {"ABARROTES LUNA 3 165 0 165", "BODEGA SOL 1 300 0 300", "CREMERIA ALBA 1 500 200 300"}},
        {Order::ByName, {"ABARROTES LUNA 1 100 0 100", "CREMERIA ALBA 1 500 200 300"}},
        {Order::ByBalance, {"CREMERIA ALBA 1 500 200 300", "ABARROTES LUNA 1 100 0 100"}},
    };
    ReceivablesQuery& q = query();
    for (const auto& [order, expected] : cases) {
        q.customersWithBalances(rows, order);
        QStringList shown;
        for (const TMapString& row : rowsOf(rows))
            shown << QStringList{row.value("NOMBRE"), row.value("NUM_FAC"), row.value("IMPORTE"), row.value("PAGADO"),
                                 row.value("DIF")}
                         .join(' ');
        EXPECT_EQ(shown, expected) << int(order);
    }
    // Read after the clicked orders on the same query, to show they leave the totals alone: 100 +
    // 40 + 25 + 300 + 500 = 965 of credit, less the 200 paid on F-5, leaves 765.
    const ReceivablesQuery::Totals totals = q.totals();
    EXPECT_DOUBLE_EQ(totals.credit, 965);
    EXPECT_DOUBLE_EQ(totals.balance, 765);
}

// Invoice F-10 on credit made from tickets T-11 and T-12 is listed itself, with what it owes, the
// document its payment CFDI relates, and its tickets are not: a payment of them goes through it.
// The statement and the selection a payment batch picks from list the same.
TEST_F(ReceivablesQueryTest, TheDocumentsOweAnInvoiceOfTicketsAndNotItsTickets)
{
    doc(1, "F", 1, 100, 0, 1);
    doc(1, "F", 10, 60, 10, -20, {}, "T");
    doc(2, "T", 11, 30, 10, -8, {}, "N");
    doc(2, "T", 12, 30, 0, -7, {}, "N");
    doc(2, "T", 13, 25, 0, -9, {}, "N");  // a ticket of no invoice
    run("UPDATE CARTERA SET FACTURA=10, HABILI=0 WHERE TIPO_DOC=2 AND FOLIO IN (11, 12)");
    double balance = 0;
    // The balance is 50 for F-10, 25 for T-13 and 100 for F-1. The linked tickets would add
    // another 20 + 30 if they were listed.
    EXPECT_EQ(listed(age(Age::Any), &balance), QStringList({"F-10", "T-13", "F-1"}));
    EXPECT_DOUBLE_EQ(balance, 175);
    EXPECT_EQ(listed(age(Age::Overdue)), QStringList({"F-10", "T-13"}));
}

// The four documents sit right at the edges: F-9 one second before the first day, F-10 at its
// midnight, F-12 in the last minute of the last day and F-13 at the midnight that follows.
// Comparing with the last date at 00:00 would lose F-12.
TEST_F(ReceivablesQueryTest, TheDateRangeCoversItsFirstAndLastDayWhole)
{
    doc(1, "F", 9, 10, 0, 1, QDateTime(QDate(2026, 3, 9), QTime(23, 59, 59)));
    doc(1, "F", 10, 10, 0, 1, QDateTime(QDate(2026, 3, 10), QTime(0, 0)));
    doc(1, "F", 12, 10, 0, 1, QDateTime(QDate(2026, 3, 12), QTime(23, 59)));
    doc(1, "F", 13, 10, 0, 1, QDateTime(QDate(2026, 3, 13), QTime(0, 0)));
    ReceivablesQuery::Search s;
    s.dateRange = true;
    s.from = QDate(2026, 3, 10);
    s.to = QDate(2026, 3, 12);
    // These documents fall due on the same day, so the due date does not settle their order;
    // sorting makes the comparison stable.
    QStringList found = listed(s);
    found.sort();
    EXPECT_EQ(found, QStringList({"F-10", "F-12"}));
}

// The allowed list 5,7 less the blocked 7 leaves customer 5. The same restriction must hold in the
// combo and in the documents: F-2 of customer 7 and F-3 of customer 8, who is in neither list,
// stay out of the balance.
TEST_F(ReceivablesQueryTest, TheUsersListsAreWholeCustomerKeys)
{
    doc(1, "F", 1, 10, 0, 1, {}, "N", 5);
    doc(1, "F", 2, 20, 0, 1, {}, "N", 7);
    doc(1, "F", 3, 30, 0, 1, {}, "N", 8);
    run("INSERT INTO PARAMS_SYSTEM (ID_PARAM, MODULO, VALOR) VALUES ('ALLOW_CLIENTES_ALL', 'CLIENTES_DAO', '5,7')");
    run("INSERT INTO PARAMS_SYSTEM (ID_PARAM, MODULO, VALOR) VALUES ('BLOCK_CLIENTES_ALL', 'CLIENTES_DAO', '7')");
    ReceivablesQuery& q = query();
    EXPECT_EQ(q.customers().LIST_DATO, QStringList{"CREMERIA ALBA - ALBA"});
    // Entry 0 stands for no single customer and gives key 0, so the first name in the combo
    // belongs to entry 1.
    EXPECT_EQ(q.customerAt(0), 0);
    EXPECT_EQ(q.customerAt(1), 5);
    double balance = 0;
    EXPECT_EQ(listed(age(Age::Any), &balance), QStringList{"F-1"});
    EXPECT_DOUBLE_EQ(balance, 10);

    // A customer chosen in the combo stands alone.
    ReceivablesQuery::Search one = age(Age::Any);
    one.customerEntry = 1;
    EXPECT_EQ(listed(one), QStringList{"F-1"});

    // A value that is not a plain list of keys must stop the construction with an error that
    // quotes it, and never become part of a condition. The query is built anew because the lists
    // are read at that point.
    run("UPDATE PARAMS_SYSTEM SET VALOR='5 OR 1=1' WHERE ID_PARAM='ALLOW_CLIENTES_ALL'");
    query_.reset();
    EXPECT_EQ(errorOf([&] { query(); }), "LISTA DE CLIENTES NO VALIDA EN ALLOW_CLIENTES_: 5 OR 1=1");
}

// The window of DueSoon with 3 holds F-1, F-2 and F-10, so each printout must reach 100 + 200 +
// 500 = 800. F-3 and F-4 lie just outside it, and F-11 is cash.
TEST_F(ReceivablesQueryTest, ThePrintoutsListExactlyTheDocumentsOfTheQuery)
{
    doc(1, "F", 1, 100, 0, 1);
    doc(1, "F", 2, 200, 0, 4);
    doc(1, "F", 3, 50, 0, 0);
    doc(1, "F", 4, 400, 0, 5);
    doc(1, "F", 10, 500, 0, 2, {}, "T");           // an invoice of tickets, owed itself
    doc(1, "F", 11, 900, 0, 2, {}, "N", 9, 0, 0);  // cash
    // Gives each credit document a charge movement equal to its amount, so that printouts working
    // from movements have the same figures as CARTERA.
    for (int folio : {1, 2, 3, 4, 10})
        movement(1, "F", folio, 1, read("SELECT IMPORTE FROM CARTERA WHERE FOLIO=:F", {{"F", folio}}).toDouble(),
                 QDateTime(QDate(2026, 3, 1), QTime(9, 0)));
    const ReceivableFilter filter = query().filterOf(age(Age::DueSoon, 3));

    TQRCUENTAS cuentas;
    cuentas.print(filter, *conn);
    EXPECT_TRUE(pdf(cuentas.report()).contains("TOTAL SALDO 800.00 TOTAL SALDO 800.00"))
        << pdf(cuentas.report()).toStdString();
    TQRSALDO_CLI saldo;
    saldo.print_(filter, *conn);
    EXPECT_TRUE(pdf(saldo.report()).contains("TOTAL CARGO 800.00 TOTAL ABONO .00 SALDO 800.00"))
        << pdf(saldo.report()).toStdString();
    TQRCUENTAS2 cuentas2;
    cuentas2.print(filter, *conn);
    // Called only to render the report; its text is ignored. The charges are read once that is
    // done.
    pdf(cuentas2.report());
    EXPECT_DOUBLE_EQ(cuentas2.charges(), 800);
}

// DIAS counts days overdue, so negative values are days still to go. A balance of 0.04 is coloured
// as paid even 9 days late, while 0.05 is not. From -2 to 0 the row is due soon, at -3 it has
// several days left, and with no DIAS there is no colour, given as -1.
TEST_F(ReceivablesQueryTest, RowColoursFollowTheBalanceAndTheDaysOverdue)
{
    struct Case {
        QString dif, dias;
        int colour;
    };
    const Case cases[] = {{"0.04", "9", ReceivablesQuery::PAID},
                          {"10", "-3", ReceivablesQuery::SEVERAL_DAYS},
                          {"10", "-2", ReceivablesQuery::DUE_SOON},
                          {"10", "0", ReceivablesQuery::DUE_SOON},
                          {"10", "1", ReceivablesQuery::OVERDUE},
                          {"0.05", "1", ReceivablesQuery::OVERDUE},
                          {"10", "", -1}};
    for (const Case& c : cases)
        EXPECT_EQ(ReceivablesQuery::documentColour({{"DIF", c.dif}, {"DIAS", c.dias}}), c.colour)
            << c.dif.toStdString() << " " << c.dias.toStdString();
    EXPECT_EQ(ReceivablesQuery::invoiceColour({{"STATUS", "0"}}), ReceivablesQuery::PAID);
    EXPECT_EQ(ReceivablesQuery::invoiceColour({{"STATUS", "5"}}), ReceivablesQuery::OVERDUE);
}

// Sets up a stamped invoice F-20 with a charge and three payments, an invoice F-21 without a CFDI,
// and a ticket T-22. Each refusal changes one condition, so the message tells which check stopped
// it. An accepted payment returns an empty text and fills the shared TPAGOS.
TEST_F(ReceivablesQueryTest, ThePaymentPickerTakesOnlyAnUnlinkedPaymentOfAStampedInvoice)
{
    doc(1, "F", 20, 300, 150, 5);
    doc(1, "F", 21, 300, 100, 5);
    doc(2, "T", 22, 300, 100, 5);
    run("INSERT INTO VENTA (CIA, TIPO_DOC, SERIE, FOLIO, TOTAL, FECHA, CLIENTE, STATUS, FAC_ALM, TIPO_FAC, NUM_PAGOS) "
        "VALUES (1, 1, 'F', 20, 300, '2026-03-01', 8, 0, 'ALM1', 0, 3)");
    run("INSERT INTO FAC_ELEC_DATOS (ID_TRAN, TIPO_CFDI, SERIE_CFDI, FOLIO_CFDI, STATUS, UUID, SERIE_FOLIO_REMISION, "
        "FOLIO_REMISION) VALUES (1, 1, 'F', 20, 0, 'UUID-20', 'F', 20)");
    const QDateTime t0(QDate(2026, 3, 1), QTime(9, 0));
    movement(1, "F", 20, 1, 300, t0);
    // Two payments collected on the 5th and the 6th, the second recorded a moment after the first.
    run("INSERT INTO PAGOS (CIA, TIPO_DOC, SERIE, FOLIO, FAC_ALM, TIPO_MOV, IMPORTE, FECHA, FECHA_COB, TIPO_PAGO, "
        "ID_BANCO, REFERENCIA) VALUES (1, 1, 'F', 20, 'ALM1', 2, 100, '2026-03-06 10:00:00.250', '2026-03-05', 0, 1, "
        "' REF1 ')");
    run("INSERT INTO PAGOS (CIA, TIPO_DOC, SERIE, FOLIO, FAC_ALM, TIPO_MOV, IMPORTE, FECHA, FECHA_COB, TIPO_PAGO, "
        "ID_BANCO) VALUES (1, 1, 'F', 20, 'ALM1', 2, 50, '2026-03-06 10:00:00.500', '2026-03-06', 0, 1)");
    // This payment already carries a payment folio, so it is the one to be refused as assigned.
    // Its later date also keeps it out of the instalment figures of the two before it.
    run("INSERT INTO PAGOS (CIA, TIPO_DOC, SERIE, FOLIO, FAC_ALM, TIPO_MOV, IMPORTE, FECHA, TIPO_PAGO, ID_BANCO, "
        "FOLIO_PAGO, SERIE_FOLIO_PAGOS) VALUES (1, 1, 'F', 20, 'ALM1', 2, 0.5, '2026-03-07 09:00', 0, 1, 7, 'P')");
    movement(1, "F", 21, 2, 100, t0.addDays(3));
    movement(2, "T", 22, 2, 100, t0.addDays(3));

    ReceivablesQuery& q = query();
    q.documents(q.filterOf(age(Age::Any)), rows);
    // The documents are copied out first because movementsOf reuses the same `rows` cursor.
    QMap<QString, TMapString> docs;
    for (const TMapString& row : rowsOf(rows))
        docs.insert(row.value("SERIE") + "-" + row.value("FOLIO"), row);
    const auto movementsOf = [&](const QString& key) {
        q.movements(docs.value(key), rows);
        return rowsOf(rows);
    };
    // The expected order is by date: the charge at 0, the payments of 100 and 50 at 1 and 2, and
    // the one with a folio at 3. The cases below depend on these positions.
    const TListMapString f20 = movementsOf("F-20");
    ASSERT_EQ(f20.size(), 4);

    // A payment row that only carries money another row counts (what an invoice's tickets received),
    // and a credit note applied: no payment a payment CFDI states.
    TMapString carried = f20[2];
    carried.insert("ACARREO", "1");
    TMapString credited = f20[2];
    credited.insert("TIPO_PAGO", "3");
    struct Case {
        QString document;
        TMapString movement;
        QString refusal;
    };
    const Case cases[] = {
        {"T-22", movementsOf("T-22").first(), "Error Message DEBE DE SER UNA FACTURA "},
        {"F-20", f20[0], "Error Debes elegir un ABONO para generar el CFDI "},
        {"F-20", carried, "Error Debes elegir un ABONO para generar el CFDI "},
        {"F-20", credited, "Error Debes elegir un ABONO para generar el CFDI "},
        {"F-20", f20[3], "Error Message YA TIENE UN FOLIO DE PAGO ASIGNADO VERIFICAR "},
        {"F-21", movementsOf("F-21").first(), "Error : Aun no se genera el CFDI por el valor total "},
    };
    TPAGOS shared;
    // A marker value: a refused pick must leave it as it is, so the payment chosen earlier is not
    // half overwritten.
    shared.VFOLIO_OR = 99;
    for (const Case& c : cases) {
        EXPECT_EQ(q.pickPayment(docs.value(c.document), c.movement, shared), c.refusal) << c.document.toStdString();
        EXPECT_EQ(shared.VFOLIO_OR, 99);
    }

    // What an invoice received that its tickets carry onto their next invoice is that one's payment.
    TMapString paidOnCancelled = f20[2];
    paidOnCancelled.insert("ACARREO", "2");
    EXPECT_EQ(q.pickPayment(docs.value("F-20"), paidOnCancelled, shared), "");
    EXPECT_EQ(q.pickPayment(docs.value("F-20"), f20[2], shared), "");
    EXPECT_EQ(shared.VTD_OR, 1);
    EXPECT_EQ(shared.VFOLIO_OR, 20);
    EXPECT_EQ(shared.VSERIE_OR, "F");
    EXPECT_DOUBLE_EQ(shared.VMONTO_ABONO, 50);
    EXPECT_DOUBLE_EQ(shared.VMONTO_FACTURA, 300);
    EXPECT_EQ(shared.VCLIENTE, 8);
    EXPECT_EQ(shared.VALMACEN, "ALM1");
    EXPECT_EQ(shared.VNUM_PAGOS, 3);
    // The payment date is the day of collection at midnight, while the movement date keeps its
    // milliseconds. The two payments were recorded only 250 ms apart, so a date cut to seconds
    // could not tell them apart.
    EXPECT_EQ(shared.VFECHA_PAGO, QDateTime(QDate(2026, 3, 6), QTime(0, 0)));
    EXPECT_EQ(shared.VFECHA_MOV, QDateTime(QDate(2026, 3, 6), QTime(10, 0, 0, 500)));
    // The payment complement counts the earlier payment: the second instalment, from 200.
    const TPAGO_DOCTOREL rel = TCTAXCOB(*conn, 1).GET_DATOS_PAGO_DOC_REL(shared);
    // The invoice of 300 less the earlier 100 leaves 200 before this payment, and its 50 leaves
    // 150.
    EXPECT_EQ(rel.VNUM_PARCIALIDAD, 2);
    EXPECT_DOUBLE_EQ(rel.VIMP_SAL_ANT, 200);
    EXPECT_DOUBLE_EQ(rel.vImpSaldoInsoluto, 150);

    // Picking the earlier payment into the same object must replace the values of the later one,
    // which makes it instalment 1.
    EXPECT_EQ(q.pickPayment(docs.value("F-20"), f20[1], shared), "");
    EXPECT_EQ(shared.VREF, "REF1");
    EXPECT_EQ(TCTAXCOB(*conn, 1).GET_DATOS_PAGO_DOC_REL(shared).VNUM_PARCIALIDAD, 1);
}

// The rows are passed in reverse of the list, so the result has to follow the order of the
// selection. The headers are built from the text rows alone, with no query object, and an empty
// selection gives an empty list.
TEST_F(ReceivablesQueryTest, TheSelectionHandsBackOneSaleHeaderPerSelectedRow)
{
    doc(1, "F", 1, 100, 0, 1);
    doc(2, "T", 2, 40.5, 0, 2, {}, "N", 9);
    ReceivablesQuery& q = query();
    q.documents(q.filterOf(age(Age::Any)), rows);
    const TListMapString listed = rowsOf(rows);
    ASSERT_EQ(listed.size(), 2);
    const QList<TVENTAGRAL> picked = ReceivablesQuery::selection({listed[1], listed[0]});
    ASSERT_EQ(picked.size(), 2);
    EXPECT_EQ(picked[0].vcia, 1);
    EXPECT_EQ(picked[0].vtipo_doc, 2);
    EXPECT_EQ(picked[0].vfolio, 2);
    EXPECT_EQ(picked[0].VSERIE, "T");
    EXPECT_EQ(picked[0].VCLIENTE, 9);
    EXPECT_DOUBLE_EQ(picked[0].vtotal, 40.5);
    EXPECT_EQ(picked[1].vfolio, 1);
    EXPECT_TRUE(ReceivablesQuery::selection({}).isEmpty());
}

// Walks the print requests from files to forms: two exports, then a single invoice that is refused
// until its UUID is empty and both settings are present, and finally the list of invoices. The
// preview count separates the requests that end early from the ones that reach a form.
TEST_F(ReceivablesQueryTest, ExportsAndTheSingleInvoicePrint)
{
    doc(1, "F", 1, 100, 0, 1);
    run("INSERT INTO VENTA (CIA, TIPO_DOC, SERIE, FOLIO, TOTAL, FECHA, CLIENTE, STATUS, FAC_ALM, TIPO_FAC) "
        "VALUES (1, 1, 'F', 1, 100, CURRENT_TIMESTAMP, 8, 0, 'ALM1', 0)");
    // The export path is PATH_COMPARTIDOS followed by REPORTES, joined as they are, which is why
    // both settings end in a slash.
    QDir(dir.path()).mkpath("REPORTES");
    const TMapString settings{{"PATH_COMPARTIDOS", dir.path() + "/"}, {"REPORTES", "REPORTES/"}};
    NoOutlet outlet;
    rpt::setPrintOutlet(&outlet);
    ReceivablesQueryPrints prints(*conn, {1, "ALM1", settings});

    ReceivablesQueryPrints::Documents documents;
    documents.filter = query().filterOf(age(Age::Any));
    documents.exportFile = true;
    documents.customerText = "TODOS LOS CLIENTES";
    EXPECT_EQ(prints.printDocuments(documents), QStringList{"Reporte exportado ..."});
    QStringList written = QDir(dir.path() + "/REPORTES").entryList({"CTASXCOBRAR__*.TXT"});
    ASSERT_EQ(written.size(), 1);
    EXPECT_TRUE(
        QRegularExpression("^CTASXCOBRAR__\\d{4}_\\d+_\\d+_\\d+_\\d+_\\d+\\.TXT$").match(written[0]).hasMatch());
    QFile file(dir.path() + "/REPORTES/" + written[0]);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromLatin1(file.readAll()).split("\r\n");
    EXPECT_EQ(lines.value(0).trimmed(), "CONSULTA CUENTAS X COBRAR");
    EXPECT_EQ(lines.value(1).trimmed(), "CLIENTE: TODOS LOS CLIENTES");
    // The trimmed comparison above cannot see the indent, so this one pins the single space before
    // the label.
    EXPECT_TRUE(lines.value(1).startsWith(" CLIENTE: TODOS LOS CLIENTES"));

    ReceivablesQueryPrints::Invoices invoices;
    invoices.exportFile = true;
    // A range of one day, today, which takes in the sale inserted above with the current time.
    invoices.from = invoices.to = QDate::currentDate();
    EXPECT_EQ(prints.printInvoices(invoices), QStringList());
    written = QDir(dir.path() + "/REPORTES").entryList({"facturacion.txt_*.TXT"});
    ASSERT_EQ(written.size(), 1);
    QFile invoiceFile(dir.path() + "/REPORTES/" + written[0]);
    ASSERT_TRUE(invoiceFile.open(QIODevice::ReadOnly));
    EXPECT_TRUE(invoiceFile.readLine().startsWith("FACTURACION"));

    invoices.exportFile = false;
    invoices.all = false;
    // An invoice with a UUID is turned away with a message, before any printer setting is looked
    // up: `prints` has no PRINTER2, and that error appears only once the UUID is empty.
    invoices.selected = {{"SERIE", "F"}, {"FOLIO", "1"}, {"UUID", "ABC-123"}};
    EXPECT_EQ(prints.printInvoices(invoices), QStringList{"IMPRIMIR DESDE MODULO DE TIMBRAR "});
    invoices.selected["UUID"] = "";
    EXPECT_EQ(errorOf([&] { prints.printInvoices(invoices); }), "NO SE ENCONTRO PARAMETRO DEL SISTEMA:PRINTER2");
    // With PRINTER2 given, the next setting asked for is REPORT, which shows the order of the two
    // lookups.
    ReceivablesQueryPrints withPrinter(*conn, {1, "ALM1", {{"PRINTER2", "TICKETS"}}});
    EXPECT_EQ(errorOf([&] { withPrinter.printInvoices(invoices); }), "NO SE ENCONTRO PARAMETRO DEL SISTEMA:REPORT");
    EXPECT_EQ(outlet.previews, 0);

    // With its printer and layout key the invoice goes to the layout's form, previewed.
    ReportClasses::registerClass("TQRFAC_YUX2", [] { return std::make_unique<RecordingForm>(); });
    ReportClasses::registerClass("TFQRALL_FAC", [] { return std::make_unique<RecordingForm>(); });
    ReceivablesQueryPrints complete(*conn, {1, "ALM1", {{"PRINTER2", "TICKETS"}, {"REPORT", "QUIRVAL"}}});
    EXPECT_EQ(complete.printInvoices(invoices), QStringList());
    EXPECT_EQ(RecordingForm::seen, QStringList{"1 F 1 TQRFac 0 0 TICKETS ALM1"});
    // The list request takes the customer from the selected row and the dates from the range set
    // earlier. Cancelled arrives at the form as status 5, the value cancelled documents carry in
    // CARTERA.
    invoices.all = true;
    invoices.status = ReceivablesQueryPrints::Status::Cancelled;
    invoices.selected["CLIENTE"] = "8";
    RecordingForm::seen.clear();
    EXPECT_EQ(complete.printInvoices(invoices), QStringList());
    EXPECT_EQ(RecordingForm::seen, QStringList{"1 TFQRALL_FAC 5 8 " + QDate::currentDate().toString("dd/MM/yyyy")});
    // One preview for the single invoice and one for the list.
    EXPECT_EQ(outlet.previews, 2);
    // The outlet is a local object, so the report engine must let go of it before the test
    // returns.
    rpt::setPrintOutlet(nullptr);
}
