#include "TicketFixture.h"
#include "cfdi/rules/Cfdi40Prefixes.h"
#include "cfdi/rules/TCFDI_4_0.h"
#include "cfdi/rules/TraceFile.h"
#include "core/base/FormatFloat.h"
#include "core/base/Rounding.h"
#include "core/base/TIBQ_CONV.h"
#include "core/base/TUTILS_DB.h"
#include "einvoice_admin/rules/CfdiCancellation.h"
#include "einvoice_admin/rules/PaymentComplementRows.h"
#include "einvoice_admin/rules/TFAC_TICKETS_SERVICES.h"
#include "einvoice_admin/rules/TicketInvoiceSave.h"
#include "finance/rules/BatchPaymentReception.h"
#include "finance/rules/CreditNoteRoom.h"
#include "finance/rules/InvoiceCancellation.h"
#include "finance/rules/ManualDocuments.h"
#include "finance/rules/PaymentReception.h"
#include "finance/rules/ReceivablesQuery.h"
#include "finance/rules/ReceivedPayments.h"
#include "finance/rules/TCTAXCOB.h"
#include "platform/base/AppError.h"
#include "platform/report/ReportEngine.h"
#include "reports/print/ReceivablePrintouts.h"
#include "sales/data/DocumentCancellation.h"
#include "sales/data/TCOR_CAJADAO.h"
#include "sales/rules/CreditNoteApplication.h"
#include "sales/rules/TVENTAD.h"
#include "support/CfdiChecker.h"
#include "support/QuietProgress.h"
#include "support/TestServer.h"
#include <QDate>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <future>
#include <map>
#include <random>

namespace {

// Invoice series "A" (id 1) whose counter stands at 100; customers 2, 3 and 5 with what an
// invoice's receiver needs; credit tickets of series "0" and warehouse "01", each one line without
// taxes worth its total, with its charge row and what it received before.
class CustomerDebtTest : public TicketFixture {
protected:
    void SetUp() override
    {
        TicketFixture::SetUp();
        for (const char* sql : {
                 "INSERT INTO FOLIOS_FAC_SERIES (ID_SERIE,NOM_SERIE) VALUES (1,'A')",
                 "INSERT INTO MONEDA (ID_MONEDA,DESCRIPCION,ID_MON_SAT,DATO_SAT) VALUES (0,'PESOS','MXN','2')",
                 "INSERT INTO CLIENTES (CIA,CLAVE,NOMBRE,RFC,CP,ID_REG_FISCAL,USO_CFDI_DEFAULT) "
                 "VALUES (1,2,'CREMERIA DOS','CDO010101AB1','64700','601','G03')",
                 "INSERT INTO CLIENTES (CIA,CLAVE,NOMBRE,RFC,CP,ID_REG_FISCAL,USO_CFDI_DEFAULT) "
                 "VALUES (1,3,'TIENDA TRES','TTR010101AB1','64700','601','G03')",
                 "INSERT INTO CLIENTES (CIA,CLAVE,NOMBRE,RFC,CP,ID_REG_FISCAL,USO_CFDI_DEFAULT) "
                 "VALUES (1,5,'ABARROTES CINCO','ABC010101AB1','64700','601','G03')",
             })
            execSql(*conn, sql);
        TUTILS_DB::GET_FOLIO_FAC(1, 100 - TUTILS_DB::GET_FOLIO_FAC(1, 0, *conn), *conn);
        TCON_DB::COMMIT(conn.get(), false);
        formConn = std::make_unique<TCON_DB>(path, TestDb::USER_LINE, TestDb::PASSWORD_LINE);
    }

    void creditTicket(int folio, int cliente, double total, double received)
    {
        const QVariantMap keys{{"F", folio}, {"T", total}};
        execSql(*conn,
                "INSERT INTO VENTA (CIA,TIPO_DOC,SERIE,FOLIO,SUBTOTAL,IVA,TOTAL,FECHA,CLIENTE,STATUS,FAC_ALM,"
                "FORMA_PAGO,FOLIO_SAL,ORIGEN) VALUES (1,2,'0',:F,:T,0,:T,'2024-05-02 10:00:00',:C,0,'01',1,0,'N')",
                {{"F", folio}, {"T", total}, {"C", cliente}});
        execSql(*conn,
                "INSERT INTO CARTERA (CIA,TIPO_DOC,SERIE,FOLIO,FAC_ALM,CLIENTE,HABILI,FECHA,FECHA_VCTO,IMPORTE,PAGADO,"
                "TIPO_PAGO,STATUS,ORIGEN) VALUES (1,2,'0',:F,'01',:C,1,'2024-05-02 10:00:00','2024-06-01 00:00:00',:T,"
                ":P,1,0,'N')",
                {{"F", folio}, {"T", total}, {"C", cliente}, {"P", received}});
        execSql(*conn,
                "INSERT INTO FAC_DET (CIA,TIPO_DOC,SERIE,FOLIO,CTRL,PRODUCTO,NOMBRE,CANTIDAD,PRECIO,IVA,PORC_IVA,"
                "TOTALMIVA,FAC_ALM,B_IVA,B_IEPS) VALUES (1,2,'0',:F,1,'P1','PRODUCTO',1,:T,0,0,:T,'01','0','0')",
                keys);
        execSql(*conn,
                "INSERT INTO PAGOS (CIA,TIPO_DOC,SERIE,FOLIO,FAC_ALM,TIPO_PAGO,FECHA,IMPORTE,TIPO_MOV,N_CORTE) "
                "VALUES (1,2,'0',:F,'01',-1,'2024-05-02 10:00:00',:T,1,-1)",
                keys);
        if (received > 0)
            execSql(*conn,
                    "INSERT INTO PAGOS (CIA,TIPO_DOC,SERIE,FOLIO,FAC_ALM,TIPO_PAGO,FECHA,FECHA_COB,IMPORTE,TIPO_MOV) "
                    "VALUES (1,2,'0',:F,'01',0,'2024-05-03 10:00:00','2024-05-03',:P,2)",
                    {{"F", folio}, {"P", received}});
    }

    // Invoices the tickets of the range to the customer, on credit (PPD) or cash (PUE).
    int invoice(int cliente, int from, int to, bool credit)
    {
        TCON_DB::COMMIT(conn.get(), false);
        TicketInvoiceOrder o = order(cliente, "G03", from, to);
        o.metodoPago = credit ? 1 : 0;
        o.tipoPago = 0;
        o.descTipoPago = credit ? "99" : "01";
        o.creditTypeListed = credit;
        TicketInvoiceSave saving(*formConn, TicketDayLimit(0, QDateTime::currentDateTime()),
                                 [this](const QString& m) { notices << m; });
        TCON_DB saveConn(path, TestDb::USER_LINE, TestDb::PASSWORD_LINE);
        return saving.save(o, saveConn);
    }
    void stamp(int folio)
    {
        execSql(*conn,
                "INSERT INTO FAC_ELEC_DATOS (ID_TRAN,TIPO_CFDI,SERIE_CFDI,FOLIO_CFDI,STATUS,UUID) "
                "VALUES (:F,1,'A',:F,0,:U)",
                {{"F", folio}, {"U", QString("UUID-A%1").arg(folio)}});
        TCON_DB::COMMIT(conn.get(), false);
    }

    std::unique_ptr<TCON_DB> reader() const
    {
        return std::make_unique<TCON_DB>(path, TestDb::USER_LINE, TestDb::PASSWORD_LINE);
    }
    PaymentReception reception() const
    {
        return PaymentReception([this] { return reader(); },
                                {1, "01", "ADMIN", "S", {{"CN", "CAJA1"}, {"TRECPAG", "N"}}},
                                [](const PaymentReception::Document&) {});
    }

    // A figure as a reader shows it: "nada" when it shows nothing (no row listed, or a sum of 0).
    static QString figure(double amount) { return amount == 0 ? QString("nada") : QString::number(amount, 'f', 2); }
    static QString listed(const QList<double>& amounts)
    {
        double sum = 0;
        for (double a : amounts)
            sum += a;
        return amounts.isEmpty() ? QString("nada") : QString::number(sum, 'f', 2);
    }
    static QList<double> column(db::Query& rows, const QString& field, const QString& key = {}, int value = 0)
    {
        QList<double> out;
        for (; !rows.eof(); rows.next())
            if (key.isEmpty() || rows.field(key).asInt() == value)
                out << rows.field(field).asDouble();
        rows.close();
        return out;
    }

    // The documents page's search with the customer chosen in its combo.
    static ReceivablesQuery::Search searchOf(const ReceivablesQuery& query, int customer)
    {
        ReceivablesQuery::Search search;
        for (int entry = 1; query.customerAt(entry) > 0; ++entry)
            if (query.customerAt(entry) == customer)
                search.customerEntry = entry;
        EXPECT_GT(search.customerEntry, 0) << "customer " << customer << " not in the combo";
        return search;
    }

    // What each reader of what a customer owes says the customer owes.
    std::map<std::string, QString> readers(int customer)
    {
        TCON_DB::COMMIT(conn.get(), false);
        std::map<std::string, QString> out;
        const auto c = reader();
        double charges = 0, paid = 0, balance = 0;
        TCTAXCOB(*c, 1).GET_SALDO_CLI(1, customer, charges, paid, balance);
        out["GET_SALDO_CLI (RECEPCION PAGO Y CFDI, ventas)"] = figure(balance);

        const PaymentReception r = reception();
        QList<double> documents;
        for (const char* origin : {"N", "T"})
            for (const TMapString& row : r.documents(*c, customer, origin))
                documents << row.value("DIF").toDouble();
        out["RECEPCION PAGO documentos"] = listed(documents);
        {
            TQRSALDO_CLI form;
            form.print_(r.statement(customer), *c);
            rpt::render(form.report());
            out["RECEPCION PAGO impresion General"] = figure(roundHalfAwayFromZero(form.charges(), 2));
        }

        ReceivablesQuery query(*c, 1, "ADMIN", "01");
        db::Query rows;
        query.customersWithBalances(rows);
        out["CUENTAS POR COBRAR clientes"] = listed(column(rows, "DIF", "CLIENTE", customer));
        const ReceivableFilter filter = query.filterOf(searchOf(query, customer));
        query.documents(filter, rows);
        out["CUENTAS POR COBRAR documentos"] = listed(column(rows, "DIF"));
        out["CUENTAS POR COBRAR SALDO"] = figure(query.balance(filter));
        query.documents(query.filterOf({}), rows);
        out["CUENTAS POR COBRAR documentos de todos"] = listed(column(rows, "DIF", "CLIENTE", customer));
        {
            TQRCUENTAS form;
            form.print(filter, *c);
            rpt::render(form.report());
            out["CUENTAS POR COBRAR impresion GENERAL"] = figure(roundHalfAwayFromZero(form.charges(), 2));
        }
        {
            TQRSALDO_CLI form;
            form.print_(filter, *c);
            rpt::render(form.report());
            out["CUENTAS POR COBRAR IMPRIMIR TICKET"] = figure(roundHalfAwayFromZero(form.charges(), 2));
        }
        {
            TQRCUENTAS2 form;
            form.print(filter, *c);
            rpt::render(form.report());
            out["CUENTAS POR COBRAR impresion DETALLE"] =
                figure(roundHalfAwayFromZero(form.charges() - form.payments(), 2));
        }
        TCON_DB::COMMIT(c.get(), true);
        return out;
    }
    // Every reader says the same figure for the customer.
    void expectOwing(int customer, const QString& owed)
    {
        for (const auto& [name, shown] : readers(customer))
            EXPECT_EQ(shown, owed) << "customer " << customer << " on " << name;
        expectOwingOnInvoices(customer);
    }
    // A click on a title of the customers counts what each owes on invoices: the open invoices the
    // grid beside lists for him.
    void expectOwingOnInvoices(int customer)
    {
        const auto c = reader();
        ReceivablesQuery query(*c, 1, "ADMIN", "01");
        db::Query rows;
        query.invoicesOf(customer, rows);
        const QString onInvoices = listed(column(rows, "DIF"));
        for (const auto order : {ReceivablesQuery::CustomerOrder::ByName, ReceivablesQuery::CustomerOrder::ByBalance}) {
            query.customersWithBalances(rows, order);
            EXPECT_EQ(listed(column(rows, "DIF", "CLIENTE", customer)), onInvoices)
                << "customer " << customer << " on CUENTAS POR COBRAR clientes, orden " << int(order);
        }
        rows.close();
        TCON_DB::COMMIT(c.get(), true);
    }
    // The open invoices the customers page lists for the customer, with what each owes.
    QStringList openInvoices(int customer)
    {
        const auto c = reader();
        ReceivablesQuery query(*c, 1, "ADMIN", "01");
        db::Query rows;
        query.invoicesOf(customer, rows);
        QStringList out;
        for (; !rows.eof(); rows.next())
            out << QString("A-%1 %2").arg(rows.field("FOLIO").asInt()).arg(rows.field("DIF").asDouble(), 0, 'f', 2);
        rows.close();
        TCON_DB::COMMIT(c.get(), true);
        return out;
    }
    QString totalOwed()
    {
        const auto c = reader();
        const ReceivablesQuery::Totals totals = ReceivablesQuery(*c, 1, "ADMIN", "01").totals();
        TCON_DB::COMMIT(c.get(), true);
        return totals.any ? QString::number(totals.balance, 'f', 2) : QString("nada");
    }

    // The document as "RECEPCION PAGO" lists it for the customer; empty when it is not listed.
    TMapString documentRow(int customer, int kind, int folio)
    {
        const auto c = reader();
        const PaymentReception r = reception();
        TMapString row;
        for (const char* origin : {"N", "T"})
            for (const TMapString& d : r.documents(*c, customer, origin))
                if (d.value("TIPO_DOC").toInt() == kind && d.value("FOLIO").toInt() == folio)
                    row = d;
        TCON_DB::COMMIT(c.get(), true);
        return row;
    }
    // Credit note Z-folio of the sales screen crediting invoice A-invoiceFolio of the customer, as
    // that screen's save applies it.
    void saleNote(int folio, int invoiceFolio, double amount, int customer = 2)
    {
        const QVariantMap keys{{"F", folio}, {"T", amount}, {"C", customer}};
        execSql(*conn,
                "INSERT INTO VENTA (CIA,TIPO_DOC,SERIE,FOLIO,SUBTOTAL,IVA,TOTAL,FECHA,CLIENTE,STATUS,FAC_ALM,"
                "FORMA_PAGO,FOLIO_SAL,ORIGEN) VALUES (1,3,'Z',:F,:T,0,:T,CURRENT_TIMESTAMP,:C,0,'01',1,0,'N')",
                keys);
        execSql(*conn,
                "INSERT INTO CARTERA (CIA,TIPO_DOC,SERIE,FOLIO,FAC_ALM,CLIENTE,HABILI,FECHA,IMPORTE,PAGADO,"
                "TIPO_PAGO,STATUS,ORIGEN) VALUES (1,3,'Z',:F,'01',:C,1,CURRENT_TIMESTAMP,:T,0,0,0,'N')",
                keys);
        TVENTAGRAL note;
        note.vcia = 1;
        note.vtipo_doc = 3;
        note.VSERIE = "Z";
        note.vfolio = folio;
        note.vtotal = amount;
        note.VCLIENTE = customer;
        note.VALM_MOV = "01";
        note.VPUNTO_VENTA = "CAJA1";
        note.VFEHAMOV = QDateTime::currentDateTime();
        creditnote::credit(note, {1, invoiceFolio, "A", QString("UUID-A%1").arg(invoiceFolio)}, *conn);
        TCON_DB::COMMIT(conn.get(), false);
    }
    // The CFDI screen cancels a credit note or payment document never stamped: in the sales tables
    // alone. What its result label says.
    QString cancelCfdi(int tipoDoc, const QString& serie, int folio)
    {
        TCON_DB::COMMIT(conn.get(), false);
        TCON_DB screen(path, TestDb::USER_LINE, TestDb::PASSWORD_LINE);
        QuietProgress progress;
        TraceFile trace("logcancel.txt");
        const CfdiCancellation::Resultado r = CfdiCancellation(screen, {{"RFC_CIA", "EKU9003173C9"}}, progress)
                                                  .cancelar({1, tipoDoc, folio, serie, "", 0}, {"", "02", ""}, trace);
        TCON_DB::COMMIT(&screen, true);
        return r.etiqueta;
    }
    // "CANCELAR FACTURA" on A-folio: what it says, empty when it cancelled it.
    QString cancelInvoice(int folio)
    {
        TCON_DB::COMMIT(conn.get(), false);
        return InvoiceCancellation([this] { return reader(); }, {1, "01", 1}).cancel({"A", folio, "01", 0});
    }

    std::unique_ptr<TCON_DB> formConn;
    QStringList notices;
};

}  // namespace

// Credit tickets 1001 (66.23, 7.77 received), 1002 (26.92) and 1003 (85.10) of customer 3 invoiced
// on credit to customer 5 as A-101 (178.25) and stamped; customer 2 with ordinary credit tickets
// 2001 (100.00) and 2002 (50.00, 20.00 received) and invoice A-102 of his own tickets 2003 (80.00,
// paid before it), 2004 (40.00, 10.00 received) and 2005 (60.00). Every reader says customer 5
// owes 170.48, customer 2 220.00 (130.00 of tickets and A-102's 90.00), customer 3 nothing.
TEST_F(CustomerDebtTest, EveryReaderSaysWhatTheCustomerOwesThroughTheInvoice)
{
    creditTicket(1001, 3, 66.23, 7.77);
    creditTicket(1002, 3, 26.92, 0);
    creditTicket(1003, 3, 85.10, 0);
    creditTicket(2001, 2, 100, 0);
    creditTicket(2002, 2, 50, 20);
    creditTicket(2003, 2, 80, 80);
    creditTicket(2004, 2, 40, 10);
    creditTicket(2005, 2, 60, 0);
    ASSERT_EQ(invoice(5, 1001, 1003, true), 101);
    stamp(101);
    ASSERT_EQ(invoice(2, 2003, 2005, true), 102);

    expectOwing(5, "170.48");
    expectOwing(3, "nada");
    expectOwing(2, "220.00");
    EXPECT_EQ(openInvoices(5), QStringList{"A-101 170.48"});
    EXPECT_EQ(openInvoices(3), QStringList());
    EXPECT_EQ(openInvoices(2), QStringList{"A-102 90.00"});
    EXPECT_EQ(totalOwed(), "390.48");

    // A payment CFDI of all A-101 owes starts from that balance.
    TPAGOS whole;
    whole.VCIA = 1;
    whole.VTD_OR = 1;
    whole.VSERIE_OR = "A";
    whole.VFOLIO_OR = 101;
    whole.VFECHA_PAGO = whole.VFECHA_MOV = QDateTime::currentDateTime();
    whole.VMONTO_ABONO = 170.48;
    const auto c = reader();
    const TPAGO_DOCTOREL paid = TCTAXCOB(*c, 1).GET_DATOS_PAGO_DOC_REL(whole);
    TCON_DB::COMMIT(c.get(), true);
    EXPECT_EQ(QString("%1/%2/%3")
                  .arg(paid.VNUM_PARCIALIDAD)
                  .arg(paid.VIMP_SAL_ANT, 0, 'f', 2)
                  .arg(paid.vImpSaldoInsoluto, 0, 'f', 2),
              "1/170.48/0.00");
}

// Customer 2's credit tickets 2101 (66.23) and 2102 (26.92), each 0.38 received, picked whole from
// the receivables query into a payment batch and processed: what each was paid leaves it owing
// less than a cent's fraction (66.23 - 0.38 - 65.85), which no reader shows; he is off the list.
TEST_F(CustomerDebtTest, ABatchPayingEveryDocumentLeavesTheCustomerOwingNothing)
{
    creditTicket(2101, 2, 66.23, 0.38);
    creditTicket(2102, 2, 26.92, 0.38);
    creditTicket(2201, 5, 10, 0);
    TCON_DB::COMMIT(conn.get(), false);
    expectOwing(2, "92.39");

    TCON_DB screen(path, TestDb::USER_LINE, TestDb::PASSWORD_LINE);
    BatchPaymentReception batch(
        screen, [this] { return reader(); }, BatchPaymentReception::Run{"CAJA1", 7, "01"});
    {
        ReceivablesQuery query(screen, 1, "ADMIN", "01");
        db::Query rows;
        query.documents(query.filterOf(searchOf(query, 2)), rows);
        const QList<TVENTAGRAL> picked = ReceivablesQuery::selection(TIBQ_CONV::IBQTOLIST(rows));
        rows.close();
        ASSERT_EQ(picked.size(), 2);
        batch.fillFromDocuments(picked, batch.datoPago(0, QDateTime::currentDateTime()));
    }
    db::Query rows;
    batch.view(rows, "CTRL");
    const TListMapString shown = TIBQ_CONV::IBQTOLIST(rows);
    rows.close();
    const QStringList messages = batch.process(shown, QString::number(batch.totalXPagar(), 'f', 2));
    ASSERT_FALSE(messages.contains("ERROR")) << messages.join(" | ").toStdString();
    TCON_DB::COMMIT(&screen, true);
    ASSERT_GT(readCommitted(path, "SELECT MAX(IMPORTE-PAGADO) FROM CARTERA WHERE CLIENTE=2").toDouble(), 0)
        << "the case needs a balance left below a cent";

    expectOwing(2, "nada");
    EXPECT_EQ(totalOwed(), "10.00");
}

namespace {

// Credit tickets of customer 2 owing cents, invoiced to customer 5 on cash (PUE).
class CashInvoiceOfCentsTest : public CustomerDebtTest {
protected:
    double ticketOwes(int folio)
    {
        return roundHalfAwayFromZero(
            readCommitted(path, "SELECT IMPORTE-PAGADO FROM CARTERA WHERE TIPO_DOC=2 AND FOLIO=:F", {{"F", folio}})
                .toDouble(),
            2);
    }
    QString invoiceOf(int ticket)
    {
        return readCommitted(path, "SELECT FACTURA FROM VENTA WHERE TIPO_DOC=2 AND FOLIO=:F", {{"F", ticket}})
            .toString();
    }
    // The payments the received-payments statement lists from the day the tickets were sold.
    double collected()
    {
        TCON_DB::COMMIT(conn.get(), false);
        const auto c = reader();
        ReceivedPayments query(*c, 1, "01");
        db::Query rows;
        double total = 0;
        for (const bool credit : {true, false}) {
            ReceivedPayments::Filter f;
            f.from = QDate(2024, 5, 1);
            f.to = QDate::currentDate();
            f.credit = credit;
            total += query.BBCONSULTARClick(f, rows);
            rows.close();
        }
        TCON_DB::COMMIT(c.get(), true);
        return roundHalfAwayFromZero(total, 2);
    }
};

}  // namespace

// Credit tickets 3001 and 3002 owing 0.06 and 0.09 go into cash invoice A-101 to customer 5: what
// the invoice settles its tickets settle, with a row each out of the cash cuts and of the statement
// (no money came in), and no reader says anybody owes the 0.15. Cancelling the invoice gives the
// tickets back what they owed.
TEST_F(CashInvoiceOfCentsTest, TheTicketsOfACashInvoiceOweWhatTheInvoiceOwes)
{
    creditTicket(3001, 2, 26.92, 26.86);
    creditTicket(3002, 2, 85.10, 85.01);
    expectOwing(2, "0.15");
    const double before = collected();
    ASSERT_EQ(invoice(5, 3001, 3002, false), 101);
    EXPECT_EQ(notices, QStringList());

    EXPECT_EQ(ticketOwes(3001), 0);
    EXPECT_EQ(ticketOwes(3002), 0);
    EXPECT_EQ(readCommitted(path, "SELECT LIST(FOLIO||':'||CAST(IMPORTE AS NUMERIC(18,2))||':'||N_CORTE||':'||ACARREO"
                                  "||':'||TD_REL||':'||SERIE_FOLIO_PAGOS||'-'||FOLIO_PAGO, ' ') FROM (SELECT * FROM "
                                  "PAGOS WHERE TIPO_DOC=2 AND TIPO_MOV=2 AND FECHA_COB>'2024-05-03' ORDER BY FOLIO)")
                  .toString(),
              "3001:0.06:-1:1:1:A-101 3002:0.09:-1:1:1:A-101");
    EXPECT_EQ(collected(), before) << "no money came in";
    expectOwing(2, "nada");
    expectOwing(5, "nada");

    InvoiceCancellation cancellation([this] { return reader(); }, {1, "01", 1});
    EXPECT_EQ(cancellation.cancel({"A", 101, "01", 0}), QString());
    EXPECT_EQ(ticketOwes(3001), 0.06);
    EXPECT_EQ(ticketOwes(3002), 0.09);
    EXPECT_EQ(invoiceOf(3001), QString());
    expectOwing(2, "0.15");
}

// The cash invoice takes credit tickets owing up to 0.10 at cents, whatever the stored figures'
// last bits, and leaves out one owing 0.11: 66.23 - 66.13 is a little above 0.10, 116.00 - 115.90
// a little below.
TEST_F(CashInvoiceOfCentsTest, TicketsOwingTheToleranceExactlyGoIntoTheCashInvoice)
{
    creditTicket(3101, 2, 66.23, 66.13);
    creditTicket(3102, 2, 116, 115.90);
    creditTicket(3103, 2, 26.92, 26.81);
    ASSERT_EQ(invoice(5, 3101, 3103, false), 101);
    EXPECT_EQ(notices, QStringList{"ESTOS TICKETS NO SERAN INCLUIDOS, YA QUE NO PUEDES INCLUIR TICKETS DE CREDITO "
                                   "SIN SALDAR A FACTURA (PUE): 3103"});
    struct Case {
        int ticket;
        QString invoice;
        double owes;
    };
    for (const Case& c : {Case{3101, "101", 0}, Case{3102, "101", 0}, Case{3103, "", 0.11}}) {
        EXPECT_EQ(invoiceOf(c.ticket), c.invoice) << c.ticket;
        EXPECT_EQ(ticketOwes(c.ticket), c.owes) << c.ticket;
    }
    EXPECT_NEAR(readCommitted(path, "SELECT TOTAL FROM VENTA WHERE TIPO_DOC=1 AND FOLIO=101").toDouble(), 182.23, 1e-9);
    expectOwing(2, "0.11");
}

namespace {

// Payment documents of series "P" made as on "PAGOS CFDI 2": the payment offered on "ADMINISTRAR
// COMPLEMENTOS PAGOS"'s picker, its complement's rows as the editor writes them from it, the
// document saved as the sale screens save it.
class PaymentDocumentsTest : public CashInvoiceOfCentsTest {
protected:
    void SetUp() override
    {
        CashInvoiceOfCentsTest::SetUp();
        execSql(*conn, "INSERT INTO MONEDA (ID_MONEDA,DESCRIPCION,ID_MON_SAT,DATO_SAT) VALUES (99,'XXX','XXX','0')");
        TCON_DB::COMMIT(conn.get(), false);
    }

    // "RECEPCION PAGO" of A-folio of the customer: the amount in cash.
    void payOn(int folio, double amount, int customer = 3)
    {
        PaymentReception::Payment p;
        p.document = documentRow(customer, 1, folio);
        ASSERT_FALSE(p.document.isEmpty()) << "A-" << folio << " not listed";
        p.paymentForm = 0;
        p.date = QDate::currentDate();
        p.amount = amount;
        reception().save(p, {});
    }
    // The picker of the payment complement's editor, on the customer's invoices on credit (every
    // customer's with 0).
    struct Picker {
        std::unique_ptr<TCON_DB> conn;
        std::unique_ptr<ReceivedPayments> query;
        TListMapString rows;
    };
    Picker picker(int customer = 3)
    {
        Picker p{reader(), nullptr, {}};
        p.query = std::make_unique<ReceivedPayments>(*p.conn, 1, "01");
        p.query->forComplement();
        if (customer != 0)
            p.query->set_idcliente(customer);
        ReceivedPayments::Filter f;
        f.from = QDate(2024, 5, 1);
        f.to = QDate::currentDate();
        f.documents = ReceivedPayments::FACTURAS;
        db::Query rows;
        p.query->BBCONSULTARClick(f, rows);
        p.rows = TIBQ_CONV::IBQTOLIST(rows);
        return p;
    }
    // What the picker offers: "A-101 100.00 EFECTIVO 01/06/2024" (its document, amount, form and
    // collection day), "P-1" after it when a payment document covers it.
    QStringList offered()
    {
        QStringList out;
        for (const TMapString& row : picker().rows)
            out << QString("%1-%2 %3 %4 %5 %6")
                       .arg(row.value("SERIE").trimmed(), row.value("FOLIO"))
                       .arg(row.value("IMPORTE").toDouble(), 0, 'f', 2)
                       .arg(row.value("TPAGO"), row.value("FECHA_COB").left(10),
                            row.value("FOLIO_PAGO").isEmpty() ? QString() : "P-" + row.value("FOLIO_PAGO"))
                       .trimmed();
        return out;
    }
    // The payments offered of A-folio that no payment document covers, as the picker hands them to
    // the editor.
    QList<TPAGOS> pickedAll(int folio, int customer = 3)
    {
        Picker p = picker(customer);
        QList<TPAGOS> picked;
        for (const TMapString& row : p.rows) {
            if (row.value("FOLIO").toInt() == folio && row.value("FOLIO_PAGO").isEmpty()) {
                TPAGOS pago;
                EXPECT_EQ(p.query->pickOne(row, pago), QString());
                picked << pago;
            }
        }
        EXPECT_FALSE(picked.isEmpty()) << "A-" << folio << " not offered";
        return picked;
    }
    // The last of them.
    TPAGOS picked(int folio, int customer = 3)
    {
        const QList<TPAGOS> all = pickedAll(folio, customer);
        return all.isEmpty() ? TPAGOS() : all.last();
    }
    // Payment document P-folio (exit folio 900 + folio) of the customer: one payment in cash of the
    // picked payments' amount, of the first one's day, paying their documents, saved; what the save
    // raised, empty when it saved it.
    QString paymentDocument(int folio, const QList<TPAGOS>& paid, int customer = 3)
    {
        writeComplement(folio, paid, customer);
        return savePaymentDocument(folio, customer, *conn);
    }
    QString paymentDocument(int folio, const TPAGOS& paid) { return paymentDocument(folio, QList<TPAGOS>{paid}); }
    // The complement of P-folio as "ADMINISTRAR COMPLEMENTOS PAGOS" writes it, committed.
    void writeComplement(int folio, const QList<TPAGOS>& paid, int customer)
    {
        const int folSal = 900 + folio;
        double monto = 0;
        for (const TPAGOS& one : paid)
            monto += one.VMONTO_ABONO;
        execSql(*conn,
                "INSERT INTO PREVENTA (ID_PREVENTA,TIPO_MOV,FECHA_MOV,ID_CLIENTE,USUARIO,STATUS) "
                "VALUES (:F,1,CURRENT_TIMESTAMP,:C,'ADMIN',0)",
                {{"F", folSal}, {"C", customer}});
        execSql(*conn,
                "INSERT INTO FAC_ELEC_PAGO (FOL_SAL,CTRL,FECHA_PAGO,FORMADEPAGO,MONEDAP,TIPO_CAMBIO,MONTO) "
                "VALUES (:F,1,:D,'01','MXN','1',:M)",
                {{"F", folSal}, {"D", paid.first().VFECHA_PAGO}, {"M", roundHalfAwayFromZero(monto, 2)}});
        {
            TCON_DB sat(TestDb::satCopy("cfdi_relacionados"), TestDb::USER_LINE, TestDb::PASSWORD_LINE);
            int det = 1;
            for (const TPAGOS& one : paid) {
                QVariantMap row = PaymentComplementRows::fromPayment(one, *conn, sat).campos;
                row.insert({{"FOL_SAL", folSal}, {"CTRL", 1}, {"CTRL_DET", det++}});
                execSql(*conn,
                        "INSERT INTO FAC_ELEC_PAGO_DET (FOL_SAL,CTRL,CTRL_DET,IDDOCUMENTO,SERIE,FOLIO,TD,MONEDADR,"
                        "METODODEPAGODR,NUMPARCIALIDAD,IMPSALDOANT,IMPPAGADO,IMPSALDOINS,FECHA_PAGO,TIPO_PAGO) "
                        "VALUES (:FOL_SAL,:CTRL,:CTRL_DET,:IDDOCUMENTO,:SERIE,:FOLIO,:TD,:MONEDADR,:METODODEPAGODR,"
                        ":NUMPARCIALIDAD,:IMPSALDOANT,:IMPPAGADO,:IMPSALDOINS,:FECHA_PAGO,:TIPO_PAGO)",
                        row);
            }
            TCON_DB::COMMIT(&sat, true);
        }
        TCON_DB::COMMIT(conn.get(), false);
    }
    // P-folio saved on the connection as the sale screens save it; what the save raised.
    static QString savePaymentDocument(int folio, int customer, TCON_DB& c)
    {
        TVENTAGRAL v;
        v.vcia = 1;
        v.vtipo_doc = 10;
        v.VSERIE = "P";
        v.vfolio = folio;
        v.VFEHAMOV = QDateTime::currentDateTime();
        v.VFOL_SAL = 900 + folio;
        v.VCLIENTE = customer;
        v.vorigen = "N";
        v.VALM_MOV = "01";
        v.VUSUARIO = "ADMIN";
        v.vIDuser = 1;
        v.VPUNTO_VENTA = "CAJA1";
        v.VMONEDA = 99;
        v.VUSOCFDI = "CP01";
        v.VIDEXPORTACION = "01";
        v.VVERSION = "4.0";
        TVENTADETAILBEAN line;
        line.Vctrl = 1;
        line.vproducto = "PAGO";
        line.VDESC_PROD = "Pago";
        line.vcantidad = 1;
        line.vban_iva = line.vban_ieps = "0";
        line.VDESC_UNIDAD = "ACTIVIDAD";
        line.VFC = 1;
        line.VALM = "01";
        QList<TVENTADETAILBEAN> lines{line};
        try {
            TVENTAD::SAVE_VENTA(1, v, lines, c);
        } catch (const AppError& e) {
            return e.message();
        }
        return QString();
    }
    // What P-folio states of each document it pays: "NumParcialidad ImpSaldoAnt ImpPagado
    // ImpSaldoInsoluto", by instalment, joined by " | ".
    QString stated(int folio)
    {
        return readCommitted(path,
                             "SELECT LIST(X,' | ') FROM (SELECT D.NUMPARCIALIDAD||' '||CAST(D.IMPSALDOANT AS "
                             "NUMERIC(18,2))||' '||CAST(D.IMPPAGADO AS NUMERIC(18,2))||' '||CAST(D.IMPSALDOINS AS "
                             "NUMERIC(18,2)) X FROM FAC_ELEC_PAGO_DET D WHERE D.FOL_SAL=:F "
                             "ORDER BY D.NUMPARCIALIDAD,D.CTRL_DET)",
                             {{"F", 900 + folio}})
            .toString();
    }
    // The CFDI 4.0 of the document of the customer as its stamp builds it.
    QByteArray built(int tipoDoc, const QString& serie, int folio, int customer = 3)
    {
        const QString shared = QDir(TestDb::runDir()).filePath("compartidos") + "/";
        QDir().mkpath(shared);
        TCON_DB c(path, TestDb::USER_LINE, TestDb::PASSWORD_LINE);
        TCFDI_4_0 builder(c);
        builder.tracesBuilds = false;
        const QByteArray xml = builder
                                   .GENERAR_CFD({{"PATH_COMPARTIDOS", shared}}, TTypeCFDI::m_CFDI_4_0,
                                                {{"CIA", "1"},
                                                 {"TIPO_DOC", QString::number(tipoDoc)},
                                                 {"SERIE", serie},
                                                 {"FOLIO", QString::number(folio)},
                                                 {"VAL_LAST_NOT", "0"},
                                                 {"CLAVE", QString::number(customer)},
                                                 {"ID_CLAVE", "01"}},
                                                {{"FOL_CFDI_ASSIG", QString::number(folio)}}, nullptr)
                                   .XML();
        TCON_DB::ROLLBACK(&c);
        return xml;
    }
    static QString uuidOf(int folio) { return QString("7E1D2C3B-4A5F-4E6D-8C7B-%1").arg(folio, 12, 10, QChar('0')); }
    // A-folio stamped as its CFDI 4.0 is built, which a payment CFDI reads the paid taxes from.
    void stampBuilt(int folio, int customer = 3)
    {
        execSql(*conn,
                "INSERT INTO FAC_ELEC_DATOS (ID_TRAN,TIPO_CFDI,SERIE_CFDI,FOLIO_CFDI,STATUS,UUID,XML,"
                "SERIE_FOLIO_REMISION,FOLIO_REMISION) VALUES (:F,1,'A',:F,0,:U,:X,'A',:F)",
                {{"F", folio},
                 {"U", uuidOf(folio)},
                 {"X", cfdi40::prefixed(QString::fromUtf8(built(1, "A", folio, customer)))}});
        TCON_DB::COMMIT(conn.get(), false);
    }
    QString row(const QString& sql) { return readCommitted(path, sql).toString(); }
};

}  // namespace

namespace {

// Seeded chains of what customers 2, 3 and 5 buy, are invoiced, pay and are credited, kept beside a
// model of what each document owes at cents: credit tickets paid in part; tickets invoiced on credit
// or cash to any customer, or alone ("FACTURAR TICKET"); payments ("RECEPCION PAGO") with their
// payment CFDI's figures; payment batches of a customer's documents, of a pick of tickets and
// invoices and of a payment file naming both; credit notes of the office and of the sales screen,
// the latter cancelled on the CFDI screen; invoices cancelled. After every step every reader of what
// a customer owes, view ADEUDOS document by document, the received-payments statement, the monthly
// summary and the open cash cut say what the model says.
class ReceivableChainTest : public PaymentDocumentsTest {
protected:
    struct Ticket {
        int customer = 0;
        qint64 total = 0, owed = 0, owedBeforeInvoice = 0;
        int invoice = 0;
    };
    struct Invoice {
        int customer = 0;
        bool ppd = true, cancelled = false;
        qint64 owed = 0, total = 0;
        QList<int> tickets;
        int received = 0;  // payments of it a payment CFDI states
        qint64 notes = 0;  // office credit notes: no CFDI, so a payment CFDI's balance keeps them
        // A note of it cancelled: what the payment CFDI stated before leave what it credited.
        bool noteCancelled = false;
    };
    std::map<int, Ticket> tickets;
    std::map<int, Invoice> invoices;
    qint64 receivedCents = 0, cutCents = 0;
    int nextTicket = 1001, nextUser = 10, nextNote = 1;
    std::map<int, std::pair<int, qint64>> notes;  // live sales-screen notes: invoice, amount
    // Live payment documents: the customer, and each invoice they pay with the amount of the payment.
    struct PaymentDoc {
        int customer = 0;
        QList<std::pair<int, qint64>> paid;
    };
    std::map<int, PaymentDoc> paymentDocs;
    int nextPaymentDoc = 1;
    qint64 invoicePaidCents = 0;  // money received on invoices on credit
    std::mt19937 random{1};
    QTemporaryDir dir;
    QStringList log;

    int pick(int from, int to) { return std::uniform_int_distribution<int>(from, to)(random); }
    static double pesos(qint64 c) { return c / 100.0; }
    static QString text(qint64 c) { return c == 0 ? QString("nada") : QString::number(c / 100.0, 'f', 2); }

    qint64 owedBy(int customer) const
    {
        qint64 sum = 0;
        for (const auto& [f, t] : tickets)
            if (t.invoice == 0 && t.customer == customer && t.owed > 1)
                sum += t.owed;
        for (const auto& [f, i] : invoices)
            if (!i.cancelled && i.ppd && i.customer == customer && i.owed > 1)
                sum += i.owed;
        return sum;
    }
    qint64 dbCents(const QString& sql, const QVariantMap& p = {})
    {
        return qRound64(readCommitted(path, sql, p).toDouble() * 100);
    }

    // Shows the batch's lines, checks what it proposes to apply and applies it.
    void process(BatchPaymentReception& batch, TCON_DB& screen, qint64 expected, const QString& what)
    {
        db::Query rows;
        batch.view(rows, "CTRL");
        const TListMapString shown = TIBQ_CONV::IBQTOLIST(rows);
        rows.close();
        log << what;
        EXPECT_EQ(qRound64(batch.totalXPagar() * 100), expected) << what.toStdString();
        const QStringList messages = batch.process(shown, QString::number(batch.totalXPagar(), 'f', 2));
        EXPECT_FALSE(messages.contains("ERROR")) << messages.join(" | ").toStdString();
        TCON_DB::COMMIT(&screen, true);
    }
    void newTickets()
    {
        const int n = pick(1, 4);
        for (int i = 0; i < n; ++i) {
            Ticket t;
            t.customer = std::vector<int>{2, 3, 5}[pick(0, 2)];
            t.total = pick(1000, 30000);
            qint64 received = 0;
            switch (pick(0, 3)) {
            case 0:
                received = 0;
                break;
            case 1:
                received = pick(1, int(t.total) - 1);
                break;
            case 2:
                received = t.total - pick(1, 10);
                break;
            default:
                received = t.total;
                break;
            }
            t.owed = t.total - received;
            creditTicket(nextTicket, t.customer, pesos(t.total), pesos(received));
            receivedCents += received;
            tickets[nextTicket++] = t;
        }
        TCON_DB::COMMIT(conn.get(), false);
        log << QString("tickets up to %1").arg(nextTicket - 1);
    }
    void invoiceRange()
    {
        QList<int> free;
        for (const auto& [f, t] : tickets)
            if (t.invoice == 0)
                free << f;
        if (free.isEmpty())
            return;
        const int a = pick(0, int(free.size()) - 1), b = std::min<int>(int(free.size()) - 1, a + pick(0, 3));
        const int from = free[a], to = free[b];
        QList<int> in;
        bool allCents = true;
        for (const auto& [f, t] : tickets)
            if (f >= from && f <= to && t.invoice == 0) {
                in << f;
                allCents = allCents && t.owed <= 10;
            }
        const bool ppd = !allCents || pick(0, 1) == 0;
        Invoice inv;
        inv.customer = std::vector<int>{2, 3, 5}[pick(0, 2)];
        inv.ppd = ppd;
        notices.clear();
        const int folio = invoice(inv.customer, from, to, ppd);
        log << QString("invoice %1 %2 of %3-%4 to %5 %6")
                   .arg(folio)
                   .arg(ppd ? "PPD" : "PUE")
                   .arg(from)
                   .arg(to)
                   .arg(inv.customer)
                   .arg(notices.join(";"));
        ASSERT_GT(folio, 0);
        stampBuilt(folio, inv.customer);
        for (int f : in) {
            Ticket& t = tickets[f];
            t.invoice = folio;
            t.owedBeforeInvoice = t.owed;
            inv.total += t.total;
            inv.owed += ppd ? t.owed : 0;
            if (!ppd)
                t.owed = 0;
            inv.tickets << f;
        }
        // What a cancelled invoice of the tickets received is a payment of this one, one per time and
        // form it came.
        if (ppd)
            inv.received = int(readCommitted(path,
                                             "SELECT COUNT(*) FROM PAGOS WHERE TIPO_DOC=1 AND FOLIO=:F AND TIPO_MOV=2 "
                                             "AND ACARREO=2",
                                             {{"F", folio}})
                                   .toInt());
        invoices[folio] = inv;
    }
    void receive() { receiveOn(true); }
    // An invoice paid, mostly in part.
    void receiveOnInvoice() { receiveOn(false); }
    void receiveOn(bool tickets_)
    {
        QList<std::pair<int, int>> open;  // kind, folio
        for (const auto& [f, t] : tickets)
            if (tickets_ && t.invoice == 0 && t.owed > 1)
                open << std::pair{2, f};
        for (const auto& [f, i] : invoices)
            if (!i.cancelled && i.ppd && i.owed > 1)
                open << std::pair{1, f};
        if (open.isEmpty())
            return;
        const auto [kind, folio] = open[pick(0, int(open.size()) - 1)];
        qint64& owed = kind == 1 ? invoices[folio].owed : tickets[folio].owed;
        const int customer = kind == 1 ? invoices[folio].customer : tickets[folio].customer;
        const qint64 amount = pick(0, tickets_ ? 1 : 3) == 1 ? owed : pick(1, int(owed));
        const TMapString row = documentRow(customer, kind, folio);
        ASSERT_FALSE(row.isEmpty()) << kind << "-" << folio << " not listed";
        ASSERT_EQ(qRound64(row.value("DIF").toDouble() * 100), owed) << kind << "-" << folio;
        PaymentReception::Payment p;
        p.document = row;
        p.paymentForm = 0;
        p.date = QDate::currentDate();
        p.amount = pesos(amount);
        PaymentReception r = reception();
        r.save(p, {});
        log << QString("RECEPCION PAGO %1-%2 %3").arg(kind).arg(folio).arg(pesos(amount), 0, 'f', 2);
        if (kind == 1) {
            Invoice& inv = invoices[folio];
            // The payment CFDI of this payment.
            const auto c = reader();
            db::Query q;
            c->SET_PROPERTIES(q);
            q.setSQL("SELECT FIRST 1 FECHA,FECHA_COB FROM PAGOS WHERE TIPO_DOC=1 AND FOLIO=:F AND ACARREO=0 AND "
                     "TIPO_MOV=2 ORDER BY ID_PAGO DESC");
            q.bind("F", folio);
            q.open();
            TPAGOS pago;
            pago.VCIA = 1;
            pago.VTD_OR = 1;
            pago.VSERIE_OR = "A";
            pago.VFOLIO_OR = folio;
            pago.VFECHA_MOV = q.field("FECHA").value().toDateTime();
            pago.VFECHA_PAGO = q.field("FECHA_COB").value().toDateTime();
            pago.VMONTO_ABONO = pesos(amount);
            q.close();
            const TPAGO_DOCTOREL d = TCTAXCOB(*c, 1).GET_DATOS_PAGO_DOC_REL(pago);
            TCON_DB::COMMIT(c.get(), true);
            ++inv.received;
            invoicePaidCents += amount;
            EXPECT_EQ(QString("%1/%2/%3")
                          .arg(d.VNUM_PARCIALIDAD)
                          .arg(d.VIMP_SAL_ANT, 0, 'f', 2)
                          .arg(d.vImpSaldoInsoluto + 0.0001, 0, 'f', 2),
                      QString("%1/%2/%3")
                          .arg(inv.received)
                          .arg(pesos(owed + inv.notes), 0, 'f', 2)
                          .arg(pesos(owed + inv.notes - amount), 0, 'f', 2))
                << "payment CFDI of A-" << folio;
        }
        owed -= amount;
        receivedCents += amount;
        cutCents += amount;
    }
    void batchOf()
    {
        const int customer = std::vector<int>{2, 3, 5}[pick(0, 2)];
        const qint64 owes = owedBy(customer);
        if (owes == 0)
            return;
        TCON_DB screen(path, TestDb::USER_LINE, TestDb::PASSWORD_LINE);
        BatchPaymentReception batch(
            screen, [this] { return reader(); }, BatchPaymentReception::Run{"CAJA1", nextUser++, "01"});
        {
            ReceivablesQuery query(screen, 1, "ADMIN", "01");
            db::Query rows;
            query.documents(query.filterOf(searchOf(query, customer)), rows);
            const QList<TVENTAGRAL> picked = ReceivablesQuery::selection(TIBQ_CONV::IBQTOLIST(rows));
            rows.close();
            batch.fillFromDocuments(picked, batch.datoPago(0, QDateTime::currentDateTime()));
        }
        process(batch, screen, owes, QString("batch of customer %1's documents").arg(customer));
        for (auto& [f, t] : tickets)
            if (t.invoice == 0 && t.customer == customer && t.owed > 1)
                t.owed = 0;
        for (auto& [f, i] : invoices)
            if (!i.cancelled && i.ppd && i.customer == customer && i.owed > 1) {
                invoicePaidCents += i.owed;
                i.owed = 0;
                ++i.received;
            }
        receivedCents += owes;
        cutCents += owes;
    }
    // A payment file of a few lines naming tickets and invoices, amounts above and below.
    void batchFile()
    {
        QList<int> named;
        for (const auto& [f, t] : tickets)
            named << f;
        for (const auto& [f, i] : invoices)
            named << f;  // through the cash ticket of its number
        if (named.isEmpty())
            return;
        // What each document still owes as the fill goes (the model's figure).
        std::map<QString, qint64> left;
        const auto paidAs = [&](int folio) -> QString {
            if (tickets.count(folio)) {
                const Ticket& t = tickets[folio];
                if (t.invoice == 0)
                    return "T" + QString::number(folio);
                return "I" + QString::number(t.invoice);
            }
            return "I" + QString::number(folio);
        };
        const auto owedNow = [&](const QString& key) -> qint64& {
            const int folio = key.mid(1).toInt();
            return key[0] == 'T' ? tickets[folio].owed : invoices[folio].owed;
        };
        QString content;
        qint64 total = 0;
        std::map<QString, qint64> given;
        const int lines = pick(1, 3);
        for (int l = 0; l < lines; ++l) {
            QStringList folios;
            const int k = pick(1, 3);
            for (int j = 0; j < k; ++j)
                folios << QString::number(named[pick(0, int(named.size()) - 1)]);
            qint64 amount = pick(100, 40000);
            content += QString::number(pesos(amount), 'f', 2) + "," + folios.join('-') + "\r\n";
            for (const QString& f : folios) {
                const QString key = paidAs(f.toInt());
                if (!left.count(key)) {
                    const int folio = key.mid(1).toInt();
                    const bool live = key[0] == 'T' || (!invoices[folio].cancelled && invoices[folio].ppd);
                    left[key] = live ? owedNow(key) : 0;
                }
                const qint64 g = std::min(amount, left[key]);
                left[key] -= g;
                amount -= g;
                given[key] += g;
                total += g;
            }
        }
        QFile file(dir.filePath(QString("pagos%1.txt").arg(nextUser)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content.toLatin1());
        file.close();
        TCON_DB screen(path, TestDb::USER_LINE, TestDb::PASSWORD_LINE);
        BatchPaymentReception batch(
            screen, [this] { return reader(); }, BatchPaymentReception::Run{"CAJA1", nextUser++, "01"});
        batch.loadFile(file.fileName(), batch.datoPago(0, QDateTime::currentDateTime()));
        TCON_DB::COMMIT(&screen, false);
        process(batch, screen, total, "file " + QString(content).replace("\r\n", " "));
        for (const auto& [key, g] : given) {
            owedNow(key) -= g;
            if (key[0] == 'I' && g > 0) {
                ++invoices[key.mid(1).toInt()].received;
                invoicePaidCents += g;
            }
        }
        receivedCents += total;
        cutCents += total;
    }
    // FACTURAR TICKET: a ticket owing cents at most, invoiced alone on cash to its own customer.
    void invoiceAlone()
    {
        QList<int> paid;
        for (const auto& [f, t] : tickets)
            if (t.invoice == 0 && t.owed <= 10 && t.total - t.owed > 0)
                paid << f;
        if (paid.isEmpty())
            return;
        const int ticket = paid[pick(0, int(paid.size()) - 1)];
        TCON_DB::COMMIT(conn.get(), false);
        const TListMapString types{{{"ID_TIPO_PAGO", "0"}, {"ID_TP_SAT", "01"}, {"DESC_METODOPAGO_SAT", "Efectivo"}}};
        TCON_DB own(path, TestDb::USER_LINE, TestDb::PASSWORD_LINE);
        const int folio = TFAC_TICKETS_SERVICES({{"VERSION_CFDI", "4.0"}}, {"04", "05", "2024"})
                              .facturarTicket(1, 2, own, 1, types, "0", ticket)
                              .toInt();
        TCON_DB::COMMIT(&own, true);
        log << QString("FACTURAR TICKET %1 as %2").arg(ticket).arg(folio);
        ASSERT_GT(folio, 0);
        Ticket& t = tickets[ticket];
        Invoice inv;
        inv.customer = t.customer;
        inv.ppd = false;
        inv.total = t.total;
        inv.tickets << ticket;
        t.invoice = folio;
        t.owedBeforeInvoice = t.owed;
        t.owed = 0;
        invoices[folio] = inv;
    }
    // One of the invoices owing money, 0 when none does.
    int owingInvoice()
    {
        QList<int> open;
        for (const auto& [f, i] : invoices)
            if (!i.cancelled && i.ppd && i.owed > 1)
                open << f;
        return open.isEmpty() ? 0 : open[pick(0, int(open.size()) - 1)];
    }
    // A credit note typed in the office on an invoice owing money.
    void creditNote()
    {
        const int folio = owingInvoice();
        if (folio == 0)
            return;
        Invoice& inv = invoices[folio];
        const qint64 amount = pick(1, int(inv.owed));
        TCON_DB::COMMIT(conn.get(), false);
        ManualDocuments([this] { return reader(); }, 1)
            .applyCreditNote({1, 1, "A", folio, "01"}, pesos(amount), inv.customer, "CAJA1");
        log << QString("NOTA CREDITO A-%1 %2").arg(folio).arg(pesos(amount), 0, 'f', 2);
        inv.owed -= amount;
        inv.notes += amount;  // no money came in: neither the statement nor a cash cut counts a note
    }
    // A credit note of the sales screen (series "Z") crediting an invoice owing money, written as
    // that screen pays its related invoice.
    void saleNote()
    {
        const int folio = owingInvoice();
        if (folio == 0)
            return;
        Invoice& inv = invoices[folio];
        const qint64 amount = pick(1, int(inv.owed));
        const int note = nextNote++;
        TCON_DB::COMMIT(conn.get(), false);
        execSql(*conn,
                "INSERT INTO VENTA (CIA,TIPO_DOC,SERIE,FOLIO,SUBTOTAL,IVA,TOTAL,FECHA,CLIENTE,STATUS,FAC_ALM,"
                "FORMA_PAGO,FOLIO_SAL,ORIGEN) VALUES (1,3,'Z',:F,:T,0,:T,CURRENT_TIMESTAMP,:C,0,'01',1,0,'N')",
                {{"F", note}, {"T", pesos(amount)}, {"C", inv.customer}});
        execSql(*conn,
                "INSERT INTO CARTERA (CIA,TIPO_DOC,SERIE,FOLIO,FAC_ALM,CLIENTE,HABILI,FECHA,IMPORTE,PAGADO,"
                "TIPO_PAGO,STATUS,ORIGEN) VALUES (1,3,'Z',:F,'01',:C,1,CURRENT_TIMESTAMP,:T,0,0,0,'N')",
                {{"F", note}, {"T", pesos(amount)}, {"C", inv.customer}});
        TPAGOS pago;
        pago.VCIA = 1;
        pago.VALMACEN = "01";
        pago.VTD_OR = 1;
        pago.VFOLIO_OR = folio;
        pago.VSERIE_OR = "A";
        pago.VFECHA_MOV = pago.VFECHA_PAGO = QDateTime::currentDateTime();
        pago.VTIPO_PAGO = 3;
        pago.VREF = "NOTA DE CREDITO";
        pago.VCLIENTE = inv.customer;
        pago.VTIPO_MOV = 2;
        pago.VMONTO_ABONO = pesos(amount);
        pago.VPV = "CAJA1";
        pago.vTD_PAGO = 3;
        pago.VFOLIO_PAGO = note;
        pago.VSERIE_FOLIO_PAGO = "Z";
        TCTAXCOB::apply_pagoCartera(3, pago, *conn);
        TCTAXCOB::apply_notaCredito_to_ticketsOrigen(pago, *conn);
        TVENTAD::INS_PAGO_FROM_BEAN(pago, *conn);
        TCON_DB::COMMIT(conn.get(), false);
        log << QString("NOTA Z-%1 A-%2 %3").arg(note).arg(folio).arg(pesos(amount), 0, 'f', 2);
        inv.owed -= amount;
        notes[note] = {folio, amount};
        // The statement lists it as its invoice's payment; the cut leaves invoices of tickets out.
        receivedCents += amount;
    }
    // The CFDI screen cancels a note never stamped: in the sales tables alone.
    void cancelNote()
    {
        QList<int> live;
        for (const auto& [n, what] : notes)
            if (!invoices[what.first].cancelled)
                live << n;
        if (!live.isEmpty())
            cancelNoteOf(live[pick(0, int(live.size()) - 1)]);
    }
    void cancelNoteOf(int note)
    {
        const auto [folio, amount] = notes[note];
        EXPECT_EQ(cancelCfdi(3, "Z", note), CfdiCancellation::kEXITO);
        log << QString("cancela NOTA Z-%1").arg(note);
        notes.erase(note);
        invoices[folio].owed += amount;
        invoices[folio].noteCancelled = true;
        receivedCents -= amount;
    }
    // "PAGOS CFDI 2": one to four of the payments the picker offers a customer, stated by a new
    // payment document of his.
    void paymentDoc()
    {
        Picker p = picker(0);
        std::map<int, TListMapString> offered;
        for (const TMapString& row : p.rows) {
            const int folio = row.value("FOLIO").toInt();
            EXPECT_TRUE(invoices.count(folio) && invoices[folio].ppd && !invoices[folio].cancelled)
                << "A-" << folio << "'s payment offered";
            if (row.value("FOLIO_PAGO").isEmpty())
                offered[row.value("CLIENTE").toInt()] << row;
        }
        if (offered.empty())
            return;
        auto [customer, rows] = *std::next(offered.begin(), pick(0, int(offered.size()) - 1));
        std::shuffle(rows.begin(), rows.end(), random);
        PaymentDoc doc{customer, {}};
        QList<TPAGOS> paid;
        QStringList names;
        for (const TMapString& row : rows.mid(0, pick(1, 4))) {
            TPAGOS pago;
            EXPECT_EQ(p.query->pickOne(row, pago), QString());
            paid << pago;
            doc.paid << std::pair{pago.VFOLIO_OR, qRound64(pago.VMONTO_ABONO * 100)};
            names << QString("A-%1 %2").arg(pago.VFOLIO_OR).arg(pago.VMONTO_ABONO, 0, 'f', 2);
        }
        const int folio = nextPaymentDoc++;
        log << QString("PAGO CFDI P-%1 of %2").arg(folio).arg(names.join(", "));
        ASSERT_EQ(paymentDocument(folio, paid, customer), QString());
        paymentDocs[folio] = doc;
        EXPECT_TRUE(cfdichecker::passes(built(10, "P", folio, customer))) << "P-" << folio;
    }
    // The CFDI screen cancels a payment document never stamped: in the sales tables alone.
    void cancelPaymentDoc()
    {
        if (!paymentDocs.empty())
            cancelPaymentDocOf(std::next(paymentDocs.begin(), pick(0, int(paymentDocs.size()) - 1))->first);
    }
    void cancelPaymentDocOf(int folio)
    {
        EXPECT_EQ(cancelCfdi(10, "P", folio), CfdiCancellation::kEXITO);
        log << QString("cancela PAGO CFDI P-%1").arg(folio);
        paymentDocs.erase(folio);
    }
    // A pick of documents, an invoiced ticket among them standing for its invoice.
    void pickSome()
    {
        QList<std::pair<int, int>> named;  // kind, folio
        for (const auto& [f, t] : tickets)
            named << std::pair{2, f};
        for (const auto& [f, i] : invoices)
            if (!i.cancelled && i.ppd)
                named << std::pair{1, f};
        if (named.isEmpty())
            return;
        QList<TVENTAGRAL> picked;
        std::map<QString, qint64> left;
        qint64 total = 0;
        QStringList names;
        const int n = pick(1, 4);
        for (int k = 0; k < n; ++k) {
            const auto [kind, folio] = named[pick(0, int(named.size()) - 1)];
            TVENTAGRAL sale;
            sale.vcia = 1;
            sale.vtipo_doc = kind;
            sale.vfolio = folio;
            sale.VSERIE = kind == 1 ? "A" : "0";
            sale.VCLIENTE = kind == 1 ? invoices[folio].customer : tickets[folio].customer;
            picked << sale;
            names << QString("%1-%2").arg(kind).arg(folio);
            const int invoice = kind == 1 ? folio : tickets[folio].invoice;
            const QString key = invoice ? "I" + QString::number(invoice) : "T" + QString::number(folio);
            if (!left.count(key))
                left[key] = invoice ? (invoices[invoice].ppd ? invoices[invoice].owed : 0) : tickets[folio].owed;
            total += left[key];
            left[key] = 0;
        }
        TCON_DB screen(path, TestDb::USER_LINE, TestDb::PASSWORD_LINE);
        BatchPaymentReception batch(
            screen, [this] { return reader(); }, BatchPaymentReception::Run{"CAJA1", nextUser++, "01"});
        batch.fillFromDocuments(picked, batch.datoPago(0, QDateTime::currentDateTime()));
        process(batch, screen, total, "pick " + names.join(' '));
        for (const auto& [key, rest] : left) {
            const int folio = key.mid(1).toInt();
            qint64& owed = key[0] == 'T' ? tickets[folio].owed : invoices[folio].owed;
            if (key[0] == 'I' && owed > 0)
                ++invoices[folio].received;
            if (key[0] == 'I' && !invoices[folio].ppd)
                continue;
            if (key[0] == 'I')
                invoicePaidCents += owed;
            receivedCents += owed;
            cutCents += owed;
            owed = 0;
        }
    }
    void cancelOne()
    {
        QList<int> live;
        for (const auto& [f, i] : invoices)
            if (!i.cancelled)
                live << f;
        if (!live.isEmpty())
            cancelInvoiceOf(live[pick(0, int(live.size()) - 1)]);
    }
    // An invoice in force cancelled with the CFDI that relate it, those first.
    void cancelWithItsCfdi()
    {
        QList<int> live;
        for (const auto& [f, i] : invoices)
            if (!i.cancelled)
                live << f;
        if (live.isEmpty())
            return;
        const int folio = live[pick(0, int(live.size()) - 1)];
        QList<int> relating;
        for (const auto& [n, what] : notes)
            if (what.first == folio)
                relating << n;
        for (int n : relating)
            cancelNoteOf(n);
        relating.clear();
        for (const auto& [n, doc] : paymentDocs)
            for (const auto& [paid, amount] : doc.paid)
                if (paid == folio && !relating.contains(n))
                    relating << n;
        for (int n : relating)
            cancelPaymentDocOf(n);
        cancelInvoiceOf(folio);
    }
    void cancelInvoiceOf(int folio)
    {
        Invoice& inv = invoices[folio];
        // An invoice that CFDI in force relate (notes that credit it, payment documents that pay
        // it) is refused, naming them, and left as it was.
        QStringList inForce, paying;
        for (const auto& [n, what] : notes)
            if (what.first == folio)
                inForce << QString("Z-%1 (%2)").arg(n).arg(formatFloat("###,###,##0.00", pesos(what.second)));
        for (const auto& [n, doc] : paymentDocs) {
            qint64 paid = 0;
            bool pays = false;
            for (const auto& [f, amount] : doc.paid)
                if (f == folio) {
                    paid += amount;
                    pays = true;
                }
            if (pays)
                paying << QString("P-%1 (%2)").arg(n).arg(formatFloat("###,###,##0.00", pesos(paid)));
        }
        const QString name = "A-" + QString::number(folio);
        if (!paying.isEmpty()) {
            const QString notesPart = inForce.isEmpty() ? QString() : "NOTAS DE CREDITO " + inForce.join(", ") + "; ";
            EXPECT_EQ(cancelInvoice(folio),
                      InvoiceCancellation::kCfdiInForce.arg(name, notesPart + "PAGOS " + paying.join(", ")));
            log << QString("cancel A-%1 refused").arg(folio);
            return;
        }
        if (!inForce.isEmpty()) {
            EXPECT_EQ(cancelInvoice(folio), InvoiceCancellation::kNotesInForce.arg(name, inForce.join(", ")));
            log << QString("cancel A-%1 refused").arg(folio);
            return;
        }
        // What the tickets owe now, read from the books: with a credit invoice they hold its payments.
        std::map<int, qint64> now;
        qint64 sum = 0;
        for (int f : inv.tickets) {
            now[f] = dbCents("SELECT ROUND(IMPORTE-PAGADO,2) FROM CARTERA WHERE TIPO_DOC=2 AND FOLIO=:F", {{"F", f}});
            sum += now[f];
        }
        if (inv.ppd) {
            EXPECT_EQ(sum, inv.owed) << "tickets of A-" << folio;
        }
        EXPECT_EQ(cancelInvoice(folio), QString());
        log << QString("cancel A-%1").arg(folio);
        inv.cancelled = true;
        for (int f : inv.tickets) {
            Ticket& t = tickets[f];
            t.invoice = 0;
            t.owed = inv.ppd ? now[f] : t.owedBeforeInvoice;
        }
    }
    // The documents owing money, as the model and as view ADEUDOS say: "2-1001:12.34 1-101:5.00".
    QString modelOwing() const
    {
        QStringList out;
        for (const auto& [f, t] : tickets)
            if (t.invoice == 0 && t.owed > 1)
                out << QString("2-%1:%2").arg(f).arg(text(t.owed));
        for (const auto& [f, i] : invoices)
            if (!i.cancelled && i.ppd && i.owed > 1)
                out << QString("1-%1:%2").arg(f).arg(text(i.owed));
        return out.join(' ');
    }
    QString booksOwing() const
    {
        return readCommitted(path, "SELECT LIST(D,' ') FROM (SELECT TIPO_DOC||'-'||FOLIO||':'||"
                                   "CAST(SALDO AS NUMERIC(18,2)) D FROM ADEUDOS WHERE SALDO>0.01 "
                                   "ORDER BY TIPO_DOC DESC,FOLIO)")
            .toString();
    }
    void check()
    {
        TCON_DB::COMMIT(conn.get(), false);
        ASSERT_EQ(booksOwing(), modelOwing());
        for (int customer : {2, 3, 5})
            expectOwing(customer, text(owedBy(customer)));
        qint64 all = 0;
        for (int customer : {2, 3, 5})
            all += owedBy(customer);
        EXPECT_EQ(totalOwed(), text(all));
        for (const auto& [f, i] : invoices) {
            if (i.cancelled)
                continue;
            const QVariantMap k{{"F", f}};
            EXPECT_EQ(dbCents("SELECT SUM(IMPORTE) FROM CARTERA WHERE TIPO_DOC=2 AND FACTURA=:F", k),
                      dbCents("SELECT IMPORTE FROM CARTERA WHERE TIPO_DOC=1 AND FOLIO=:F", k))
                << "A-" << f;
            EXPECT_EQ(dbCents("SELECT SUM(ROUND(IMPORTE-PAGADO,2)) FROM CARTERA WHERE TIPO_DOC=2 AND FACTURA=:F", k),
                      dbCents("SELECT ROUND(IMPORTE-PAGADO,2) FROM CARTERA WHERE TIPO_DOC=1 AND FOLIO=:F", k))
                << "A-" << f;
        }
        EXPECT_EQ(qRound64(collected() * 100), receivedCents);
        EXPECT_EQ(dbCents("SELECT SUM(IMPORTE) FROM RESUMEN_COBRO WHERE CIA=1 AND FAC_ALM='01'"), receivedCents)
            << "PAGOS_RESUMEN";
        const auto c = reader();
        EXPECT_EQ(qRound64(TCOR_CAJADAO::CREATE_CC_GLOBAL(*c, 1, 0, 1, "01", "CAJA1", QString()) * 100), cutCents);
        TCON_DB::COMMIT(c.get(), true);
        checkPaymentDocuments();
    }
    // "doc:A-folio:cents" of each payment a live payment document states, sorted.
    static QStringList sortedPaid(QStringList paid)
    {
        paid.sort();
        return paid;
    }
    // What the payment documents state agrees with the books: each states, once, payments of
    // invoices in force that the books link to it and no other; money received on invoices is held
    // by an invoice in force or by tickets out of one, never lost nor doubled; and an invoice whose
    // every payment is stated, last of all its money, is stated in instalments 1 to n, the last
    // leaving what every reader says it owes.
    void checkPaymentDocuments()
    {
        QStringList model;
        for (const auto& [n, doc] : paymentDocs)
            for (const auto& [folio, cents] : doc.paid) {
                model << QString("%1:A-%2:%3").arg(n).arg(folio).arg(cents);
                EXPECT_FALSE(invoices[folio].cancelled) << "P-" << n << " relates A-" << folio << ", cancelled";
            }
        const auto listOf = [this](const QString& sql) {
            return readCommitted(path, "SELECT LIST(X,',') FROM (" + sql + ")")
                .toString()
                .split(',', Qt::SkipEmptyParts);
        };
        EXPECT_EQ(sortedPaid(listOf("SELECT V.FOLIO||':A-'||D.FOLIO||':'||CAST(ROUND(D.IMPPAGADO*100,0) AS INTEGER) X "
                                    "FROM FAC_ELEC_PAGO_DET D JOIN VENTA V ON V.FOLIO_SAL=D.FOL_SAL AND "
                                    "V.TIPO_DOC=10 WHERE V.STATUS=0")),
                  sortedPaid(model))
            << "payment documents' rows";
        EXPECT_EQ(sortedPaid(listOf("SELECT FOLIO_PAGO||':A-'||FOLIO||':'||CAST(ROUND(IMPORTE*100,0) AS INTEGER) X "
                                    "FROM PAGOS WHERE TD_REL=10 AND FOLIO_PAGO IS NOT NULL")),
                  sortedPaid(model))
            << "payments linked to payment documents";

        qint64 held = 0;
        for (const auto& [f, t] : tickets)
            if (t.invoice == 0 || !invoices[t.invoice].ppd)
                held += dbCents("SELECT SUM(IMPORTE) FROM PAGOS WHERE TIPO_DOC=2 AND FOLIO=:F AND TIPO_MOV=2 AND "
                                "ACARREO=1 AND TD_REL IS NULL AND TIPO_PAGO IS DISTINCT FROM 3",
                                {{"F", f}});
        for (const auto& [f, inv] : invoices) {
            if (inv.cancelled || !inv.ppd)
                continue;
            const QVariantMap k{{"F", f}};
            held += dbCents("SELECT SUM(IMPORTE) FROM PAGOS WHERE TIPO_DOC=1 AND FOLIO=:F AND TIPO_MOV=2 AND "
                            "ACARREO IN (0,2) AND TIPO_PAGO IS DISTINCT FROM 3",
                            k);
            checkInstalments(f, inv);
        }
        EXPECT_EQ(held, invoicePaidCents) << "money received on invoices";
    }
    void checkInstalments(int folio, const Invoice& inv)
    {
        const QVariantMap k{{"F", folio}};
        const int unstated = readCommitted(path,
                                           "SELECT COUNT(*) FROM PAGOS WHERE TIPO_DOC=1 AND FOLIO=:F AND TIPO_MOV=2 "
                                           "AND ACARREO IN (0,2) AND TIPO_PAGO IS DISTINCT FROM 3 AND IMPORTE>=0.005 "
                                           "AND FOLIO_PAGO IS NULL",
                                           k)
                                 .toInt();
        const QString last = readCommitted(path,
                                           "SELECT FIRST 1 IIF(ACARREO<>1 AND TIPO_PAGO IS DISTINCT FROM 3,'S','N') "
                                           "FROM PAGOS WHERE TIPO_DOC=1 AND FOLIO=:F AND TIPO_MOV=2 AND "
                                           "IMPORTE>=0.005 AND ACARREO<>1 ORDER BY CAST(FECHA_COB AS DATE) DESC "
                                           "NULLS FIRST,FECHA DESC",
                                           k)
                                 .toString();
        const auto c = reader();
        db::Query q;
        c->SET_PROPERTIES(q);
        q.setSQL("SELECT D.NUMPARCIALIDAD,CAST(ROUND(D.IMPSALDOANT*100,0) AS INTEGER) ANT,"
                 "CAST(ROUND(D.IMPPAGADO*100,0) AS INTEGER) PAGADO,CAST(ROUND(D.IMPSALDOINS*100,0) AS INTEGER) "
                 "INSOLUTO FROM FAC_ELEC_PAGO_DET D "
                 "JOIN VENTA V ON V.FOLIO_SAL=D.FOL_SAL AND V.TIPO_DOC=10 WHERE V.STATUS=0 AND D.TD=1 AND "
                 "D.FOLIO=:F ORDER BY D.NUMPARCIALIDAD");
        q.bind("F", QString::number(folio));
        QList<int> numbers;
        qint64 lastLeft = 0;
        for (q.open(); !q.eof(); q.next()) {
            numbers << q.field("NUMPARCIALIDAD").asInt();
            EXPECT_EQ(q.field("ANT").asInt() - q.field("PAGADO").asInt(), q.field("INSOLUTO").asInt()) << "A-" << folio;
            lastLeft = q.field("INSOLUTO").asInt();
        }
        q.close();
        TCON_DB::COMMIT(c.get(), true);
        if (numbers.isEmpty() || unstated > 0 || inv.notes != 0 || inv.noteCancelled || last != "S")
            return;
        QList<int> expected;
        for (int n = 1; n <= numbers.size(); ++n)
            expected << n;
        EXPECT_EQ(numbers, expected) << "instalments of A-" << folio;
        EXPECT_EQ(lastLeft, inv.owed) << "what the last instalment of A-" << folio << " leaves";
    }
    using Step = void (ReceivableChainTest::*)();
    // Every kind of step.
    static std::vector<Step> everyStep()
    {
        return {&ReceivableChainTest::newTickets,   &ReceivableChainTest::newTickets,
                &ReceivableChainTest::invoiceRange, &ReceivableChainTest::invoiceRange,
                &ReceivableChainTest::invoiceAlone, &ReceivableChainTest::receive,
                &ReceivableChainTest::receive,      &ReceivableChainTest::batchOf,
                &ReceivableChainTest::batchFile,    &ReceivableChainTest::batchFile,
                &ReceivableChainTest::pickSome,     &ReceivableChainTest::creditNote,
                &ReceivableChainTest::saleNote,     &ReceivableChainTest::saleNote,
                &ReceivableChainTest::cancelNote,   &ReceivableChainTest::cancelOne};
    }
    // Invoices on credit paid in instalments, stated by payment documents, credited by notes, and
    // cancelled with what relates them, their tickets invoiced anew.
    static std::vector<Step> paymentSteps()
    {
        return {&ReceivableChainTest::newTickets,       &ReceivableChainTest::newTickets,
                &ReceivableChainTest::invoiceRange,     &ReceivableChainTest::invoiceRange,
                &ReceivableChainTest::invoiceRange,     &ReceivableChainTest::receive,
                &ReceivableChainTest::receiveOnInvoice, &ReceivableChainTest::receiveOnInvoice,
                &ReceivableChainTest::receiveOnInvoice, &ReceivableChainTest::receiveOnInvoice,
                &ReceivableChainTest::paymentDoc,       &ReceivableChainTest::paymentDoc,
                &ReceivableChainTest::paymentDoc,       &ReceivableChainTest::cancelPaymentDoc,
                &ReceivableChainTest::saleNote,         &ReceivableChainTest::cancelNote,
                &ReceivableChainTest::cancelWithItsCfdi, &ReceivableChainTest::cancelOne};
    }
    void chain(unsigned seed, int length, const std::vector<Step>& steps = everyStep())
    {
        random.seed(seed);
        // Paid cash tickets of the general public numbered as the invoices will be: a file names an
        // invoice through them.
        for (int folio = 101; folio <= 160; ++folio) {
            execSql(*conn,
                    "INSERT INTO VENTA (CIA,TIPO_DOC,SERIE,FOLIO,SUBTOTAL,IVA,TOTAL,FECHA,CLIENTE,STATUS,FAC_ALM,"
                    "FORMA_PAGO,FOLIO_SAL,ORIGEN) VALUES (1,2,'0',:F,1,0,1,'2024-05-02 10:00:00',1,0,'01',0,0,'N')",
                    {{"F", folio}});
            execSql(*conn,
                    "INSERT INTO CARTERA (CIA,TIPO_DOC,SERIE,FOLIO,FAC_ALM,CLIENTE,HABILI,FECHA,IMPORTE,PAGADO,"
                    "TIPO_PAGO,STATUS,ORIGEN) VALUES (1,2,'0',:F,'01',1,1,'2024-05-02 10:00:00',1,1,0,0,'N')",
                    {{"F", folio}});
        }
        newTickets();
        newTickets();
        for (int step = 0; step < length && !HasFailure(); ++step) {
            (this->*steps[pick(0, int(steps.size()) - 1)])();
            check();
        }
        if (HasFailure())
            ADD_FAILURE() << "the chain of seed " << seed << ":\n  " << log.join("\n  ").toStdString();
    }
};
}  // namespace

TEST_F(ReceivableChainTest, EveryReaderAgreesAlongASeededChain) { chain(2, 40); }

namespace {

class ReceivableChainSeeds : public ReceivableChainTest, public ::testing::WithParamInterface<unsigned> {};

}  // namespace

// Longer chains, where payment documents state payments of several invoices at once and are
// cancelled, and invoices are cancelled with the CFDI relating them and their tickets invoiced anew,
// again and again.
TEST_P(ReceivableChainSeeds, PaymentDocumentsAgreeWithTheBooks) { chain(GetParam(), 120, paymentSteps()); }
INSTANTIATE_TEST_SUITE_P(Seeds, ReceivableChainSeeds, ::testing::Values(3u, 4u, 5u));

namespace {

// Credit tickets 7001 (300.00) and 7002 (200.00) of customer 2 invoiced on credit as A-101 and
// stamped; credit notes of the sales screen (series "Z") credit invoices as that screen's save
// does, and the CFDI screen cancels them (never stamped: in the sales tables alone).
class NotesInForceTest : public CustomerDebtTest {
protected:
    void SetUp() override
    {
        CustomerDebtTest::SetUp();
        creditTicket(7001, 2, 300, 0);
        creditTicket(7002, 2, 200, 0);
        ASSERT_EQ(invoice(2, 7001, 7002, true), 101);
        stamp(101);
    }

    QString cancelNote(int folio) { return cancelCfdi(3, "Z", folio); }
    double owes(int kind, int folio)
    {
        return readCommitted(path, "SELECT ROUND(IMPORTE-PAGADO,2) FROM CARTERA WHERE TIPO_DOC=:K AND FOLIO=:F",
                             {{"K", kind}, {"F", folio}})
            .toDouble();
    }

    // After every step: each live invoice owes what its tickets owe; every credit-note row of a
    // live document names a note in force, and the notes in force on each live invoice are what
    // the room counts; every reader says the customer owes `owed`.
    void check(const QString& step, const QString& owed)
    {
        SCOPED_TRACE(step.toStdString());
        TCON_DB::COMMIT(conn.get(), false);
        const QVariant live = readCommitted(path, "SELECT LIST(FOLIO) FROM CARTERA WHERE TIPO_DOC=1 AND STATUS=0");
        const auto c = reader();
        for (const QString& folio : live.toString().split(',', Qt::SkipEmptyParts)) {
            const QVariantMap k{{"F", folio.toInt()}};
            EXPECT_EQ(qRound64(readCommitted(path,
                                             "SELECT SUM(ROUND(IMPORTE-PAGADO,2)) FROM CARTERA WHERE TIPO_DOC=2 AND "
                                             "FACTURA=:F",
                                             k)
                                   .toDouble()
                               * 100),
                      qRound64(owes(1, folio.toInt()) * 100))
                << "tickets of A-" << folio.toStdString();
            const double inForce =
                readCommitted(path,
                              "SELECT COALESCE(SUM(P.IMPORTE),0) FROM PAGOS P JOIN VENTA N ON N.CIA=P.CIA AND "
                              "N.TIPO_DOC=P.TD_REL AND N.SERIE=P.SERIE_FOLIO_PAGOS AND N.FOLIO=P.FOLIO_PAGO WHERE "
                              "P.TIPO_DOC=1 AND P.FOLIO=:F AND P.TIPO_MOV=2 AND P.TIPO_PAGO=3 AND N.TIPO_DOC=3 AND "
                              "N.STATUS=0",
                              k)
                    .toDouble();
            EXPECT_DOUBLE_EQ(CreditNoteRoom::of({1, 1, "A", folio.toInt(), {}}, *c).credited, inForce)
                << "A-" << folio.toStdString();
        }
        TCON_DB::COMMIT(c.get(), true);
        EXPECT_EQ(readCommitted(
                      path, "SELECT LIST(P.TIPO_DOC||'-'||P.FOLIO||':'||CAST(P.IMPORTE AS NUMERIC(18,2))) FROM PAGOS P "
                            "JOIN CARTERA C ON "
                            "C.CIA=P.CIA AND C.TIPO_DOC=P.TIPO_DOC AND C.SERIE=P.SERIE AND C.FOLIO=P.FOLIO "
                            "WHERE C.STATUS=0 AND P.TIPO_MOV=2 AND P.TIPO_PAGO=3 AND ABS(P.IMPORTE)>=0.005 AND "
                            "NOT EXISTS(SELECT 1 FROM VENTA N WHERE N.CIA=P.CIA AND N.TIPO_DOC=3 AND P.TD_REL=3 "
                            "AND N.SERIE=P.SERIE_FOLIO_PAGOS AND N.FOLIO=P.FOLIO_PAGO AND N.STATUS=0)")
                      .toString(),
                  QString())
            << "credit-note rows naming no note in force";
        expectOwing(2, owed);
    }
};

}  // namespace

// A-101 credited 100.00 by Z-1 is not cancelled while Z-1 is in force, naming it, and nothing of it
// changes; once Z-1 is cancelled it is, and its tickets invoiced again as A-102 owe what A-102
// owes, no note credited on it. A-103 of ticket 7003 (120.00) credited 47.00 by Z-2, its CFDI
// cancelled at the SAT, is refused the same, and cancelled once Z-2 is.
TEST_F(NotesInForceTest, AnInvoiceWithCreditNotesInForceIsNotCancelledUntilTheyAre)
{
    check("A-101", "500.00");
    saleNote(1, 101, 100);
    check("Z-1 on A-101", "400.00");

    EXPECT_EQ(cancelInvoice(101),
              "Error: LA FACTURA A-101 TIENE NOTAS DE CREDITO VIGENTES: Z-1 (100.00). CANCELELAS ANTES DE CANCELAR "
              "LA FACTURA");
    EXPECT_EQ(readCommitted(path, "SELECT STATUS||' '||CAST(IMPORTE AS NUMERIC(18,2))||' '||"
                                  "CAST(PAGADO AS NUMERIC(18,2)) FROM CARTERA WHERE TIPO_DOC=1 AND FOLIO=101")
                  .toString(),
              "0 500.00 100.00");
    EXPECT_EQ(readCommitted(path, "SELECT STATUS FROM VENTA WHERE TIPO_DOC=1 AND FOLIO=101").toInt(), 0);
    EXPECT_EQ(readCommitted(path, "SELECT COUNT(*) FROM VENTA WHERE TIPO_DOC=2 AND FACTURA=101").toInt(), 2);
    EXPECT_EQ(readCommitted(path, "SELECT COUNT(*) FROM PAGOS WHERE N_CORTE=-1 AND TIPO_DOC=1 AND FOLIO=101 AND "
                                  "TIPO_MOV=2 AND ACARREO=0")
                  .toInt(),
              0);
    check("A-101 refused", "400.00");

    EXPECT_EQ(cancelNote(1), CfdiCancellation::kEXITO);
    check("Z-1 cancelled", "500.00");
    EXPECT_EQ(cancelInvoice(101), QString());
    check("A-101 cancelled", "500.00");
    EXPECT_EQ(owes(2, 7001) + owes(2, 7002), 500);

    ASSERT_EQ(invoice(2, 7001, 7002, true), 102);
    check("A-102", "500.00");
    EXPECT_EQ(owes(1, 102), 500);
    const auto c = reader();
    EXPECT_EQ(CreditNoteRoom::of({1, 1, "A", 102, {}}, *c).credited, 0);
    TCON_DB::COMMIT(c.get(), true);

    creditTicket(7003, 2, 120, 0);
    ASSERT_EQ(invoice(2, 7003, 7003, true), 103);
    stamp(103);
    saleNote(2, 103, 47);
    check("Z-2 on A-103", "573.00");
    // As the SAT's cancellation of its CFDI records it.
    execSql(*conn, "UPDATE FAC_ELEC_DATOS SET STATUS=5 WHERE TIPO_CFDI=1 AND FOLIO_CFDI=103");
    EXPECT_EQ(cancelInvoice(103),
              "Error: LA FACTURA A-103 TIENE NOTAS DE CREDITO VIGENTES: Z-2 (47.00). CANCELELAS ANTES DE CANCELAR "
              "LA FACTURA");
    check("A-103 refused", "573.00");
    EXPECT_EQ(cancelNote(2), CfdiCancellation::kEXITO);
    check("Z-2 cancelled", "620.00");
    EXPECT_EQ(cancelInvoice(103), QString());
    check("A-103 cancelled", "620.00");
    EXPECT_EQ(owes(2, 7003), 120);
}

// Tickets released by a cancellation of A-101 that left Z-1 in force (made before notes in force
// stopped one) and invoiced again as A-102: A-102 carries Z-1's share naming Z-1, so Z-1's
// cancellation gives it back on A-102 as on its tickets.
TEST_F(NotesInForceTest, ANotesShareCarriedOntoANewInvoiceGoesBackWithTheNote)
{
    saleNote(1, 101, 100);
    DocumentCancellation::cancelar_documento(1, 101, "A", 1, "01", *conn);
    execSql(*conn, "UPDATE VENTA SET FACTURA=NULL,FACTURA_SERIE=NULL WHERE TIPO_DOC=2 AND FACTURA=101");
    execSql(*conn, "UPDATE CARTERA SET FACTURA=NULL,HABILI=1 WHERE TIPO_DOC=2 AND FACTURA=101");
    TCON_DB::COMMIT(conn.get(), false);

    ASSERT_EQ(invoice(2, 7001, 7002, true), 102);
    check("A-102 with Z-1's share", "400.00");
    EXPECT_EQ(cancelNote(1), CfdiCancellation::kEXITO);
    check("Z-1 cancelled", "500.00");
    EXPECT_EQ(owes(1, 102), 500);
}

// Tickets released by a cancellation of A-101 that left Z-1 (100.00, all on 7001) and Z-2 (250.00:
// 200.00 on 7001, 50.00 on 7002) in force (made before notes in force stopped one), the 150.00
// they still owed paid on them: a cash invoice of them would be paid in full and a note's
// cancellation, giving its share back to the tickets, would leave it owed on no invoice. Every way
// of invoicing them on cash is refused before a folio is taken, naming the tickets and notes, and
// stores nothing; invoiced on credit as A-102 they owe nothing, and each note's cancellation makes
// A-102 owe its share again for every reader.
TEST_F(NotesInForceTest, TicketsCarryingANotesShareAreNotInvoicedOnCash)
{
    saleNote(1, 101, 100);
    saleNote(2, 101, 250);
    DocumentCancellation::cancelar_documento(1, 101, "A", 1, "01", *conn);
    execSql(*conn, "UPDATE VENTA SET FACTURA=NULL,FACTURA_SERIE=NULL WHERE TIPO_DOC=2 AND FACTURA=101");
    execSql(*conn, "UPDATE CARTERA SET FACTURA=NULL,HABILI=1 WHERE TIPO_DOC=2 AND FACTURA=101");
    for (int ticket : {7001, 7002}) {
        const double left = owes(2, ticket);
        execSql(*conn,
                "INSERT INTO PAGOS (CIA,TIPO_DOC,SERIE,FOLIO,FAC_ALM,TIPO_PAGO,FECHA,FECHA_COB,IMPORTE,TIPO_MOV) "
                "VALUES (1,2,'0',:F,'01',0,CURRENT_TIMESTAMP,CURRENT_DATE,:P,2)",
                {{"F", ticket}, {"P", left}});
        execSql(*conn, "UPDATE CARTERA SET PAGADO=PAGADO+:P WHERE TIPO_DOC=2 AND FOLIO=:F",
                {{"F", ticket}, {"P", left}});
    }
    for (const char* sql :
         {"INSERT INTO CLIENTES (CIA,CLAVE,NOMBRE,RFC,CP,ID_REG_FISCAL) "
          "VALUES (1,1,'PUBLICO EN GENERAL','XAXX010101000','64000','616')",
          "INSERT INTO MATERIA (CIA,MATERIAL,CB,NOMBRE,FACTOR_CONV,UNIDAD,IVA,PORC_IVA,IEPS,PORC_IEPS,GRADOS,"
          "STATUS) VALUES (1,'PGEN','PRODGENSINCOD','PRODUCTO GENERAL',1,1,'0',0,'0',0,0,1)"})
        execSql(*conn, sql);
    TCON_DB::COMMIT(conn.get(), false);
    check("tickets paid", "nada");

    const QString refused = "Error: LOS TICKETS 7001, 7002 TIENEN CREDITO DE NOTAS DE CREDITO VIGENTES: Z-1 (100.00), "
                            "Z-2 (250.00). FACTURELOS A CREDITO (PPD) O CANCELE LAS NOTAS";
    const GlobalInvoiceValues global{"04", QDate::currentDate().toString("MM"),
                                     QString::number(QDate::currentDate().year())};
    struct Way {
        const char* name;
        int customer;
        bool global, grouped;
    };
    for (const Way& way : {Way{"rango", 2, false, false}, Way{"global", 1, true, false},
                           Way{"global agrupada", 1, true, true}}) {
        SCOPED_TRACE(way.name);
        TicketInvoiceOrder o = order(way.customer, way.customer == 1 ? "S01" : "G03", 7001, 7002);
        o.global = way.global;
        o.agrupado = way.grouped;
        o.valoresGlobales = global;
        TicketInvoiceSave saving(*formConn, TicketDayLimit(0, QDateTime::currentDateTime()),
                                 [this](const QString& m) { notices << m; });
        TCON_DB saveConn(path, TestDb::USER_LINE, TestDb::PASSWORD_LINE);
        try {
            saving.save(o, saveConn);
            ADD_FAILURE() << "invoiced on cash";
        } catch (const AppError& e) {
            EXPECT_EQ(e.message(), refused);
        }
    }
    {
        SCOPED_TRACE("FACTURAR TICKET");
        const TListMapString types{{{"ID_TIPO_PAGO", "0"}, {"ID_TP_SAT", "01"}, {"DESC_METODOPAGO_SAT", "Efectivo"}}};
        TCON_DB own(path, TestDb::USER_LINE, TestDb::PASSWORD_LINE);
        try {
            TFAC_TICKETS_SERVICES({{"VERSION_CFDI", "4.0"}}, global).facturarTicket(1, 2, own, 1, types, "0", 7002);
            TCON_DB::COMMIT(&own, false);
            ADD_FAILURE() << "invoiced on cash";
        } catch (const AppError& e) {
            EXPECT_EQ(e.message(), "Error: LOS TICKETS 7002 TIENEN CREDITO DE NOTAS DE CREDITO VIGENTES: Z-2 (50.00). "
                                   "FACTURELOS A CREDITO (PPD) O CANCELE LAS NOTAS");
        }
    }
    EXPECT_EQ(readCommitted(path, "SELECT LIST(FOLIO) FROM VENTA WHERE TIPO_DOC=1").toString(), "101");
    EXPECT_EQ(readCommitted(path, "SELECT COUNT(*) FROM CARTERA WHERE TIPO_DOC=1 AND FOLIO<>101").toInt(), 0);
    EXPECT_EQ(readCommitted(path, "SELECT COUNT(*) FROM PAGOS WHERE TIPO_DOC=1 AND FOLIO<>101").toInt(), 0);
    EXPECT_EQ(readCommitted(path, "SELECT COUNT(*) FROM VENTA WHERE TIPO_DOC=2 AND FACTURA IS NOT NULL").toInt(), 0);
    check("cash refused", "nada");

    // No folio was taken by the refusals.
    ASSERT_EQ(invoice(2, 7001, 7002, true), 102);
    check("A-102 on credit with the notes' shares", "nada");
    EXPECT_EQ(owes(1, 102), 0);
    EXPECT_EQ(cancelNote(1), CfdiCancellation::kEXITO);
    check("Z-1 cancelled", "100.00");
    EXPECT_EQ(owes(1, 102), 100);
    EXPECT_EQ(cancelNote(2), CfdiCancellation::kEXITO);
    check("Z-2 cancelled", "350.00");
    EXPECT_EQ(owes(1, 102), 350);
    EXPECT_EQ(owes(2, 7001) + owes(2, 7002), 350);
}

namespace {

// Credit tickets 1001 (42.36), 1002 (26.92), 1003 (30.72), 1004 (95.17) and 1005 (92.22) of
// customer 3 invoiced on credit (PPD) as A-101 (287.39) and stamped.
class RelatingCfdiTest : public PaymentDocumentsTest {
protected:
    void SetUp() override
    {
        PaymentDocumentsTest::SetUp();
        for (const auto& [folio, total] :
             {std::pair{1001, 42.36}, {1002, 26.92}, {1003, 30.72}, {1004, 95.17}, {1005, 92.22}})
            creditTicket(folio, 3, total, 0);
        ASSERT_EQ(invoice(3, 1001, 1005, true), 101);
        stamp(101);
    }

    // "RECEPCION PAGO" of A-folio: 100.00 in cash.
    void receive(int folio) { payOn(folio, 100); }
};

}  // namespace

// A-101 credited 23.87 by Z-1 is paid 100.00 on "RECEPCION PAGO", which payment document P-1
// states (263.52 before it, 163.52 after). While P-1 is in force "CANCELAR FACTURA" refuses A-101
// naming it, with Z-1 and once Z-1 is cancelled, and nothing of A-101, its tickets or P-1 changes.
TEST_F(RelatingCfdiTest, AnInvoiceAPaymentCfdiInForceRelatesIsNotCancelledUntilItIs)
{
    saleNote(1, 101, 23.87, 3);
    receive(101);
    EXPECT_EQ(offered(), QStringList{"A-101 100.00 EFECTIVO " + QDate::currentDate().toString("dd/MM/yyyy")});
    ASSERT_EQ(paymentDocument(1, picked(101)), QString());
    EXPECT_EQ(stated(1), "1 263.52 100.00 163.52");
    expectOwing(3, "163.52");

    EXPECT_EQ(cancelInvoice(101), "Error: LA FACTURA A-101 TIENE CFDI VIGENTES QUE LA RELACIONAN: NOTAS DE CREDITO "
                                  "Z-1 (23.87); PAGOS P-1 (100.00). CANCELELOS ANTES DE CANCELAR LA FACTURA");
    EXPECT_EQ(cancelCfdi(3, "Z", 1), CfdiCancellation::kEXITO);
    expectOwing(3, "187.39");
    EXPECT_EQ(cancelInvoice(101), "Error: LA FACTURA A-101 TIENE CFDI VIGENTES QUE LA RELACIONAN: PAGOS P-1 "
                                  "(100.00). CANCELELOS ANTES DE CANCELAR LA FACTURA");
    EXPECT_EQ(row("SELECT C.STATUS||' '||CAST(C.IMPORTE AS NUMERIC(18,2))||' '||CAST(C.PAGADO AS NUMERIC(18,2))||' '||"
                  "V.STATUS FROM CARTERA C JOIN VENTA V ON V.CIA=C.CIA AND V.TIPO_DOC=C.TIPO_DOC AND V.SERIE=C.SERIE "
                  "AND V.FOLIO=C.FOLIO WHERE C.TIPO_DOC=1 AND C.FOLIO=101"),
              "0 287.39 100.00 0");
    EXPECT_EQ(row("SELECT COUNT(*) FROM VENTA WHERE TIPO_DOC=2 AND FACTURA=101"), "5");
    EXPECT_EQ(row("SELECT STATUS||' '||TD_REL||' '||FOLIO_PAGO FROM VENTA V JOIN PAGOS P ON P.TIPO_DOC=1 AND "
                  "P.FOLIO=101 AND P.TIPO_MOV=2 AND P.TIPO_PAGO=0 WHERE V.TIPO_DOC=10 AND V.FOLIO=1"),
              "0 10 1");
    expectOwing(3, "187.39");
}

// The same with P-1 cancelled first ("CANCELACION", motive 02): A-101 is cancelled, its tickets
// carry the 100.00 it received onto A-102, their invoice anew, on credit.
// "PAGOS CFDI 2" then offers it as A-102's payment with its day and form, never money of A-101;
// P-2 states it (287.39 before it, 187.39 after) relating A-102, a CFDI the SAT takes, and every
// reader says A-102 owes the 187.39 P-2 leaves it. A payment document of A-101's money is refused,
// and A-102 is not cancelled while P-2 is in force.
TEST_F(RelatingCfdiTest, WhatTheTicketsCarryOntoANewInvoiceIsStatedInItsPaymentCfdi)
{
    saleNote(1, 101, 23.87, 3);
    receive(101);
    const TPAGOS ofA101 = picked(101);
    ASSERT_EQ(paymentDocument(1, ofA101), QString());
    EXPECT_EQ(cancelCfdi(3, "Z", 1), CfdiCancellation::kEXITO);
    EXPECT_EQ(cancelCfdi(10, "P", 1), CfdiCancellation::kEXITO);
    EXPECT_EQ(offered(), QStringList{"A-101 100.00 EFECTIVO " + QDate::currentDate().toString("dd/MM/yyyy")});

    EXPECT_EQ(cancelInvoice(101), QString());
    EXPECT_NEAR(readCommitted(path, "SELECT SUM(PAGADO) FROM CARTERA WHERE TIPO_DOC=2 AND HABILI=1").toDouble(), 100,
                0.001);
    EXPECT_EQ(offered(), QStringList());
    ASSERT_EQ(invoice(3, 1001, 1005, true), 102);
    stampBuilt(102);
    expectOwing(3, "187.39");

    // The money keeps the day and time it was received and its form.
    EXPECT_EQ(row("SELECT COUNT(*) FROM PAGOS C JOIN PAGOS R ON R.TIPO_DOC=1 AND R.FOLIO=101 AND R.TIPO_MOV=2 AND "
                  "R.TIPO_PAGO=0 AND R.ACARREO=0 WHERE C.TIPO_DOC=1 AND C.FOLIO=102 AND C.TIPO_MOV=2 AND "
                  "C.FECHA=R.FECHA AND C.FECHA_COB=R.FECHA_COB AND C.TIPO_PAGO=R.TIPO_PAGO AND C.IMPORTE=100"),
              "1");
    const QString today = QDate::currentDate().toString("dd/MM/yyyy");
    EXPECT_EQ(offered(), QStringList{"A-102 100.00 EFECTIVO " + today});
    const TPAGOS ofA102 = picked(102);
    EXPECT_EQ(ofA102.VUUID, uuidOf(102));
    ASSERT_EQ(paymentDocument(2, ofA102), QString());
    EXPECT_EQ(stated(2), "1 287.39 100.00 187.39");
    EXPECT_EQ(offered(), QStringList{"A-102 100.00 EFECTIVO " + today + " P-2"});
    const QByteArray xml = built(10, "P", 2);
    EXPECT_TRUE(cfdichecker::passes(xml));
    EXPECT_TRUE(xml.contains(("IdDocumento=\"" + uuidOf(102) + "\" Serie=\"A\" Folio=\"102\"").toUtf8()))
        << xml.toStdString();
    EXPECT_TRUE(xml.contains("NumParcialidad=\"1\" ImpSaldoAnt=\"287.39\" ImpPagado=\"100.00\" "
                             "ImpSaldoInsoluto=\"187.39\""))
        << xml.toStdString();

    expectOwing(3, "187.39");
    const auto c = reader();
    EXPECT_DOUBLE_EQ(CreditNoteRoom::of({1, 1, "A", 102, {}}, *c).left, 287.39);
    TCON_DB::COMMIT(c.get(), true);
    EXPECT_EQ(row("SELECT CAST(SUM(IMPORTE-PAGADO) AS NUMERIC(18,2)) FROM CARTERA WHERE TIPO_DOC=2 AND FACTURA=102"),
              "187.39");
    EXPECT_EQ(collected(), 100) << "received once, on A-101";

    EXPECT_EQ(paymentDocument(3, ofA101), TCTAXCOB::kPaidDocumentCancelled.arg("LA FACTURA A-101"));
    EXPECT_EQ(row("SELECT COUNT(*) FROM VENTA WHERE TIPO_DOC=10 AND FOLIO=3"), "0");
    EXPECT_EQ(cancelInvoice(102), "Error: LA FACTURA A-102 TIENE CFDI VIGENTES QUE LA RELACIONAN: PAGOS P-2 "
                                  "(100.00). CANCELELOS ANTES DE CANCELAR LA FACTURA");
}

// Credit ticket 2001 of customer 3 (100.00, 30.00 received on it before) invoiced on credit as
// A-101, which starts owing 70.00, and paid 20.00, which P-1 states (70.00 before it, 50.00 after).
// With P-1 and A-101 cancelled the ticket's invoice anew, A-102, starts with the same 30.00 and
// receives the 20.00 with its day: P-2 states it as P-1 did, whatever day the 30.00 was carried on,
// and P-3 the 10.00 paid on A-102 after it, so the instalments close on what every reader says
// A-102 owes.
TEST_F(PaymentDocumentsTest, ACarriedPaymentIsStatedAfterWhatTheTicketsReceivedBeforeTheirInvoice)
{
    creditTicket(2001, 3, 100, 30);
    ASSERT_EQ(invoice(3, 2001, 2001, true), 101);
    stamp(101);
    payOn(101, 20);
    ASSERT_EQ(paymentDocument(1, picked(101)), QString());
    EXPECT_EQ(stated(1), "1 70.00 20.00 50.00");
    EXPECT_EQ(cancelCfdi(10, "P", 1), CfdiCancellation::kEXITO);
    EXPECT_EQ(cancelInvoice(101), QString());

    ASSERT_EQ(invoice(3, 2001, 2001, true), 102);
    stampBuilt(102);
    expectOwing(3, "50.00");
    ASSERT_EQ(paymentDocument(2, picked(102)), QString());
    EXPECT_EQ(stated(2), "1 70.00 20.00 50.00");
    const QByteArray xml = built(10, "P", 2);
    EXPECT_TRUE(cfdichecker::passes(xml));
    EXPECT_TRUE(xml.contains("NumParcialidad=\"1\" ImpSaldoAnt=\"70.00\" ImpPagado=\"20.00\" "
                             "ImpSaldoInsoluto=\"50.00\""))
        << xml.toStdString();
    payOn(102, 10);
    ASSERT_EQ(paymentDocument(3, picked(102)), QString());
    EXPECT_EQ(stated(3), "2 50.00 10.00 40.00");
    expectOwing(3, "40.00");
}

// The same ticket invoiced a third time: A-102 paid 10.00 more, P-2 stating both its payments, P-2
// and A-102 cancelled, A-103 receives the 20.00 and the 10.00, each with its day, and P-3 states
// them as P-2 did, closing on what every reader says A-103 owes.
TEST_F(PaymentDocumentsTest, PaymentsCarriedTwiceAreStatedAsTheyWereFirst)
{
    creditTicket(2001, 3, 100, 30);
    ASSERT_EQ(invoice(3, 2001, 2001, true), 101);
    stamp(101);
    payOn(101, 20);
    EXPECT_EQ(cancelInvoice(101), QString());
    ASSERT_EQ(invoice(3, 2001, 2001, true), 102);
    stamp(102);
    payOn(102, 10);
    ASSERT_EQ(paymentDocument(2, pickedAll(102)), QString());
    const QString statedFirst = "1 70.00 20.00 50.00 | 2 50.00 10.00 40.00";
    ASSERT_EQ(stated(2), statedFirst);

    EXPECT_EQ(cancelInvoice(102), "Error: LA FACTURA A-102 TIENE CFDI VIGENTES QUE LA RELACIONAN: PAGOS P-2 (30.00). "
                                  "CANCELELOS ANTES DE CANCELAR LA FACTURA");
    EXPECT_EQ(cancelCfdi(10, "P", 2), CfdiCancellation::kEXITO);
    EXPECT_EQ(cancelInvoice(102), QString());
    ASSERT_EQ(invoice(3, 2001, 2001, true), 103);
    stampBuilt(103);
    expectOwing(3, "40.00");
    const QString today = QDate::currentDate().toString("dd/MM/yyyy");
    QStringList offeredNow = offered();
    offeredNow.sort();
    EXPECT_EQ(offeredNow, QStringList({"A-103 10.00 EFECTIVO " + today, "A-103 20.00 EFECTIVO " + today}));
    ASSERT_EQ(paymentDocument(3, pickedAll(103)), QString());
    EXPECT_EQ(stated(3), statedFirst);
    EXPECT_TRUE(cfdichecker::passes(built(10, "P", 3)));
    EXPECT_EQ(collected(), 60) << "received once: 30.00 on the ticket, 20.00 on A-101, 10.00 on A-102";
}

// A payment that a payment document in force states is no payment of another: P-2 naming the 20.00
// P-1 states is refused, nothing of it is stored and the payment stays P-1's; once P-1 is cancelled
// P-3 states it.
TEST_F(PaymentDocumentsTest, APaymentAPaymentDocumentInForceStatesIsNotStatedByAnother)
{
    creditTicket(2001, 3, 100, 0);
    ASSERT_EQ(invoice(3, 2001, 2001, true), 101);
    stamp(101);
    payOn(101, 20);
    const TPAGOS payment = picked(101);
    ASSERT_EQ(paymentDocument(1, payment), QString());
    const QString today = QDate::currentDate().toString("dd/MM/yyyy");
    EXPECT_EQ(paymentDocument(2, payment),
              TCTAXCOB::kPaymentStated.arg(today, "LA FACTURA A-101", "P-1"));
    EXPECT_EQ(row("SELECT COUNT(*) FROM VENTA WHERE TIPO_DOC=10 AND FOLIO=2"), "0");
    EXPECT_EQ(offered(), QStringList{"A-101 20.00 EFECTIVO " + today + " P-1"});

    EXPECT_EQ(cancelCfdi(10, "P", 1), CfdiCancellation::kEXITO);
    EXPECT_EQ(offered(), QStringList{"A-101 20.00 EFECTIVO " + today});
    ASSERT_EQ(paymentDocument(3, picked(101)), QString());
    EXPECT_EQ(stated(3), "1 100.00 20.00 80.00");
    EXPECT_EQ(offered(), QStringList{"A-101 20.00 EFECTIVO " + today + " P-3"});
}

namespace {

// The same on the private server, so that workstations save at once.
class PaymentDocumentsOnServer : public PaymentDocumentsTest {
protected:
    void SetUp() override
    {
        if (!TestServer::installed())
            GTEST_SKIP() << "sin servidor Firebird";
        server = std::make_unique<TestServer>();
        PaymentDocumentsTest::SetUp();
        conn.reset();
        formConn.reset();
        path = server->remoteName(path);
        conn = std::make_unique<TCON_DB>(path, TestDb::USER_LINE, TestDb::PASSWORD_LINE);
        formConn = std::make_unique<TCON_DB>(path, TestDb::USER_LINE, TestDb::PASSWORD_LINE);
    }
    // P-folio saved on a workstation of its own, in a thread of its own.
    std::future<QString> saveApart(int folio)
    {
        return std::async(std::launch::async, [this, folio] {
            TCON_DB station(path, TestDb::USER_LINE, TestDb::PASSWORD_LINE);
            return savePaymentDocument(folio, 3, station);
        });
    }

    std::unique_ptr<TestServer> server;
};

}  // namespace

// Two workstations save P-1 and P-2 at once, each stating the 20.00 A-101 received: one saves it,
// the other is refused naming it, and the payment is stated once.
TEST_F(PaymentDocumentsOnServer, TwoPaymentDocumentsSavedAtOnceStateAPaymentOnce)
{
    creditTicket(2001, 3, 100, 0);
    ASSERT_EQ(invoice(3, 2001, 2001, true), 101);
    stamp(101);
    payOn(101, 20);
    const TPAGOS payment = picked(101);
    writeComplement(1, {payment}, 3);
    writeComplement(2, {payment}, 3);

    // A third workstation holds A-101, so that both saves wait for it and go on together.
    TCON_DB holder(path, TestDb::USER_LINE, TestDb::PASSWORD_LINE);
    CreditNoteRoom::hold({1, 1, "A", 101, {}}, holder);
    std::future<QString> first = saveApart(1), second = saveApart(2);
    QThread::msleep(400);
    TCON_DB::COMMIT(&holder, true);
    const QString outcomes[] = {first.get(), second.get()};

    const int saved = outcomes[0].isEmpty() ? 1 : 2;
    const QString refused = TCTAXCOB::kPaymentStated.arg(QDate::currentDate().toString("dd/MM/yyyy"),
                                                         "LA FACTURA A-101", "P-" + QString::number(saved));
    EXPECT_EQ(outcomes[saved - 1], QString());
    EXPECT_EQ(outcomes[2 - saved], refused);
    EXPECT_EQ(row("SELECT LIST(FOLIO) FROM VENTA WHERE TIPO_DOC=10"), QString::number(saved));
    EXPECT_EQ(row("SELECT LIST(FOLIO_PAGO) FROM PAGOS WHERE TIPO_DOC=1 AND TIPO_MOV=2 AND TD_REL=10"),
              QString::number(saved));
}
