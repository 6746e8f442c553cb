/*
 * Checks the sales list of a period against a fixed set of documents: which rows each filter
 * leaves, what they show, their totals, the choices offered beside them, the exported text and the
 * report of cancelled tickets. Most tests start from a filter for the whole of May, narrow it and
 * hand it to SalesList, whose query is then read row by row or passed on to SalesExport. The
 * expected values lean on the fixture's documents, so changing one of those can move results in
 * several tests. The last test needs no database.
 */
#include "SalesListFixture.h"
#include "core/base/FormatFloat.h"
#include "sales/data/SalesList.h"
#include "sales/rules/SalesExport.h"
#include "sales/rules/SalesQueryPrinting.h"
#include "sales/rules/TVENTAD.h"
#include "support/TestDb.h"
#include <QFile>
#include <QTemporaryDir>

namespace {

class SalesListTest : public SalesListFixture {
protected:
    // Sets only the dates. The other fields keep their defaults, which must let through both kinds
    // of document, both currencies, and active and cancelled alike.
    SalesListFilter may() const
    {
        SalesListFilter f;
        f.from = MAY1;
        f.to = MAY31;
        return f;
    }

    // The listed documents as "T11" (series and folio), in the list's order.
    QStringList listed(const SalesListFilter& f)
    {
        db::Query q;
        conn->SET_PROPERTIES(q);
        SalesList::list(q, f);
        QStringList docs;
        // The query comes back already on its first row, so the loop starts without first(); a
        // next() before it would lose a document.
        for (; !q.eof(); q.next())
            docs << q.field("SERIE").asString() + q.field("FOLIO").asString();
        return docs;
    }

    // The mask requires no digit before the point, so zero comes out as ".00" and not "0.00".
    static QString money(double v) { return formatFloat("###,###,###.00", v); }
};

}  // namespace

TEST_F(SalesListTest, EachFilterAloneAndAllTogether)
{
    struct Case {
        const char* name;
        std::function<void(SalesListFilter&)> set;
        QStringList docs;
    };
    // The folios are compared in order, by series and then folio, so a wrong sort fails as well as
    // a wrong row. For currency, payment and status 0 is a real choice (pesos, cash, active), so
    // "no filter" has to be some other value.
    const QList<Case> cases = {
        {"none", [](SalesListFilter&) {}, {"F21", "F23", "T11", "T12", "T13", "T14"}},
        {"invoices", [](SalesListFilter& f) { f.docKind = 1; }, {"F21", "F23"}},
        {"tickets", [](SalesListFilter& f) { f.docKind = 2; }, {"T11", "T12", "T13", "T14"}},
        {"dollars", [](SalesListFilter& f) { f.currency = 1; }, {"F21"}},
        {"pesos", [](SalesListFilter& f) { f.currency = 0; }, {"F23", "T11", "T12", "T13", "T14"}},
        {"warehouse", [](SalesListFilter& f) { f.warehouse = "ALM2"; }, {"F23", "T12"}},
        {"user", [](SalesListFilter& f) { f.user = "LUIS"; }, {"T12", "T13", "T14"}},
        {"till", [](SalesListFilter& f) { f.pointOfSale = "CAJA2"; }, {"F23", "T12", "T13"}},
        {"attendant", [](SalesListFilter& f) { f.attendant = "LUIS"; }, {"T11", "T13"}},
        {"customer", [](SalesListFilter& f) { f.customer = 7; }, {"F23", "T12", "T14"}},
        {"credit", [](SalesListFilter& f) { f.paymentKind = 1; }, {"F23", "T12"}},
        {"cash", [](SalesListFilter& f) { f.paymentKind = 0; }, {"F21", "T11", "T13", "T14"}},
        {"cancelled", [](SalesListFilter& f) { f.status = 5; }, {"T14"}},
        {"active", [](SalesListFilter& f) { f.status = 0; }, {"F21", "F23", "T11", "T12", "T13"}},
        {"allowed and blocked",
         [](SalesListFilter& f) {
             // Customer 7 is in both lists and the block wins: F23, T12 and T14 drop out and
             // customer 5's T11 and T13 remain.
             f.allowed = {5, 7};
             f.blocked = {7};
         },
         {"T11", "T13"}},
        {"other company", [](SalesListFilter& f) { f.cia = 2; }, {"T11"}},
        {"one day", [](SalesListFilter& f) { f.from = f.to = QDate(2024, 5, 31); }, {"T14"}},
        {"all together",
         [](SalesListFilter& f) {
             // Kind and warehouse alone already narrow the list to T12, so the other seven
             // conditions must each admit it; one compared with the wrong column would empty the
             // list.
             f.docKind = 2, f.currency = 0, f.warehouse = "ALM2", f.user = "LUIS", f.pointOfSale = "CAJA2";
             f.attendant = "PEDRO", f.customer = 7, f.paymentKind = 1, f.status = 0;
         },
         {"T12"}},
    };
    for (const Case& c : cases) {
        SalesListFilter f = may();
        c.set(f);
        EXPECT_EQ(listed(f), c.docs) << c.name;
    }
}

TEST_F(SalesListTest, RowsShowCustomerRouteInvoiceAndSeller)
{
    SalesListFilter f = may();
    // Customer 5 has T11 and T13: first a ticket without an invoice, then one that has been
    // invoiced.
    f.customer = 5;
    db::Query q;
    conn->SET_PROPERTIES(q);
    SalesList::list(q, f);
    ASSERT_FALSE(q.eof());
    EXPECT_EQ(q.field("NOM_CLI").asString(), "O'HARA");
    EXPECT_EQ(q.field("CHOFER").asString(), "CHOFO");
    EXPECT_EQ(q.field("TIPO_ENTREGA_DESC").asString(), "ENTREGA A DOMICILIO");
    EXPECT_EQ(q.field("UATENDIO").asString(), "LUIS");
    EXPECT_EQ(q.field("NOMBRE_AGENTE").asString(), "ANA");
    EXPECT_EQ(q.field("DESC_ESTATUS").asString(), "ACTIVO");
    EXPECT_EQ(q.field("SALDO").asDouble(), 1000);
    EXPECT_TRUE(q.field("FACTURA").isNull());
    // The ticket taken by invoice F22 (origin "T", never listed itself) shows it.
    q.next();
    EXPECT_EQ(q.field("FOLIO").asInt(), 13);
    EXPECT_EQ(q.field("FACTURA").asInt(), 22);
    EXPECT_EQ(q.field("FACTURADO_A").asString(), "PEREZ");
    EXPECT_EQ(q.field("UUID").asString(), "UUID-22");
}

TEST_F(SalesListTest, TotalsCoverExactlyTheListedRows)
{
    SalesListFilter f = may();
    f.to = QDate(2024, 5, 10);
    // T11 (1160, 160 of it paid) and T12 (116, all paid) fall in these days, T12 on the last one:
    // 1160 + 116 = 1276 charged, 160 + 116 = 276 paid, 1000 still owed.
    SalesList::Totals t = SalesList::totals(*conn, f);
    EXPECT_EQ(money(t.charges), "1,276.00");
    EXPECT_EQ(money(t.payments), "276.00");
    EXPECT_EQ(money(t.balance), "1,000.00");

    // The first currency with a dollar document in range: the totals are the listed rows'.
    f = may();
    f.currency = 0;
    t = SalesList::totals(*conn, f);
    db::Query q;
    conn->SET_PROPERTIES(q);
    SalesList::list(q, f);
    double charges = 0, payments = 0;
    for (; !q.eof(); q.next())
        charges += q.field("IMPORTE").asDouble(), payments += q.field("PAGADO").asDouble();
    EXPECT_DOUBLE_EQ(t.charges, charges);
    EXPECT_DOUBLE_EQ(t.payments, payments);
    // Four amounts for five listed peso documents: T14 is cancelled, and its 126.00 appears only
    // when status 5 is asked for, as below.
    EXPECT_DOUBLE_EQ(t.charges, 1160 + 116 + 116 + 116);

    f = may();
    f.status = 5;
    t = SalesList::totals(*conn, f);
    EXPECT_EQ(money(t.charges), "126.00");
    EXPECT_EQ(money(t.payments), ".00");
    // For a cancelled document the balance is not charges less payments: 126.00 charged and
    // nothing paid still leaves nothing owed.
    EXPECT_EQ(money(t.balance), ".00");

    f = may();
    // No document matches, and the sums must still come back as zeros.
    f.customer = 404;
    t = SalesList::totals(*conn, f);
    EXPECT_EQ(QStringList({money(t.charges), money(t.payments), money(t.balance)}), QStringList({".00", ".00", ".00"}));
}

TEST_F(SalesListTest, ChoiceListsIgnoreCurrencyWarehouseAndCustomerLists)
{
    SalesListFilter f = may();
    // No listed document meets these conditions together: only F21 is in dollars, and only F23 and
    // T12 belong to ALM2. Users are found because the choices leave these conditions out.
    f.currency = 1, f.warehouse = "ALM2", f.allowed = {9};
    db::Query q;
    conn->SET_PROPERTIES(q);
    SalesList::choices(q, f);
    QSet<QString> users;
    for (; !q.eof(); q.next())
        users << q.field("USUARIO").asString().trimmed();
    EXPECT_EQ(users, QSet<QString>({"ANA", "LUIS", "PEDRO"}));
}

TEST_F(SalesListTest, ExportWritesTheListInWindows1252WithCrLf)
{
    SalesListFilter f = may();
    f.docKind = 2;
    db::Query q;
    conn->SET_PROPERTIES(q);
    SalesList::list(q, f);
    QTemporaryDir dir;
    const QString path = dir.filePath("ventas.txt");
    SalesExport::write(path, MAY1, MAY31, q);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Splitting at the line feed leaves the carriage return on each line; chopped(1) takes it off
    // before the columns are compared.
    const QList<QByteArray> lines = file.readAll().split('\n');
    ASSERT_EQ(lines.size(), 2 + 4 + 1);  // title, header, four tickets, the empty end
    EXPECT_EQ(lines[0], "Ventas del 01/05/2024 al 31/05/2024\r");
    EXPECT_EQ(lines[1].chopped(1).split('\t').size(), 28);
    for (int i = 0; i < 6; ++i)
        EXPECT_TRUE(lines[i].endsWith('\r')) << i;
    const QList<QByteArray> t11 = lines[2].chopped(1).split('\t');
    EXPECT_EQ(t11[1], "O'HARA");
    EXPECT_EQ(t11[5], "03/05/2024 10:00:00");
    EXPECT_EQ(t11[7], "1160");
    EXPECT_EQ(t11[9], "1000");
    const QList<QByteArray> t12 = lines[3].chopped(1).split('\t');
    // In Windows-1252 the Ñ is the single byte D1, where UTF-8 would take two. The O after it is
    // no hexadecimal digit, so the escape ends there.
    EXPECT_EQ(t12[1], QByteArray("MU\xD1OZ"));
    EXPECT_EQ(t12[5], "10/05/2024");
}

TEST_F(SalesListTest, CancelledDocumentsWithTheirReasonsOverWholeDays)
{
    // T14 was cancelled on the last day at 23:59:59 with a notice; T12 is cancelled without one.
    execSql(*conn, "UPDATE VENTA SET STATUS=5 WHERE CIA=1 AND SERIE='T' AND FOLIO IN (12,14)");
    // The notice points to its ticket by VALE and SERIE and names no company, yet the call for
    // company 2 below must find nothing.
    execSql(*conn, "INSERT INTO NOTIFICATION (ID_NOTIFI, ID_USER, FECHA_MOV, ACTION, REASON, VALE, SERIE) "
                   "VALUES (1, 22, '2024-05-31 23:59:59', 'CANCEL_TICKET', '  CLIENTE SE ARREPINTIO ', 14, 'T')");
    db::Query q;
    TVENTAD::GET_REASON_CANCEL_TICKETS(1, MAY1, MAY31, q, *conn);
    ASSERT_FALSE(q.eof());
    EXPECT_EQ(q.field("FOLIO").asInt(), 14);
    EXPECT_EQ(q.field("LOGIN").asString(), "LUIS");
    EXPECT_EQ(q.field("REASON").asString().trimmed(), "CLIENTE SE ARREPINTIO");
    q.next();
    EXPECT_TRUE(q.eof());
    TVENTAD::GET_REASON_CANCEL_TICKETS(2, MAY1, MAY31, q, *conn);
    EXPECT_TRUE(q.eof());
}

TEST(SalesQueryPrinting, TicketsArePrintedWhenAskedAndFiledUnderTheirOwnName)
{
    // Only kind 2, a ticket, with the option at "S" gives 1; an invoice, an "N" or a missing
    // option gives 0.
    EXPECT_EQ(salesprint::printMode(1, {{"IMP_TICKET", "S"}}), 0);
    EXPECT_EQ(salesprint::printMode(2, {{"IMP_TICKET", "S"}}), 1);
    EXPECT_EQ(salesprint::printMode(2, {{"IMP_TICKET", "N"}}), 0);
    EXPECT_EQ(salesprint::printMode(2, {}), 0);
    // The series is trimmed before it goes into the name, and an invoice gets no roll file at all,
    // hence the empty text.
    EXPECT_EQ(salesprint::rollTicketFile("/c/", 2, " 0 ", 15), "/c/NR_0_15.PDF");
    EXPECT_EQ(salesprint::rollTicketFile("/c/", 1, "F", 21), "");
}
