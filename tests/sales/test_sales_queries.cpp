/*
 * Stores small sales in June 2026 and checks what the sales reports make of them: whole-day
 * periods, company and status limits, key lists, ordering, and the accounting and invoice lists.
 * Each test writes its sales through one helper that fills the sale, its line, its receivable and
 * its pre-sale, then runs a report on the same connection and reads the query it fills or returns.
 * Quantities and folios are picked so that a total or a list of folios tells which sales were
 * counted. Reports leave their query on the first row, while reading a whole column leaves it past
 * the last.
 */
#include "SaleDocuments.h"
#include "core/records/TDATA_GEN.h"

namespace {

const QDate FIRST(2026, 6, 1);
const QDate LAST(2026, 6, 30);

class SalesQueriesTest : public SaleDocuments {
protected:
    // The defaults make an active cash ticket of one unit, sold directly by ADMIN in company 1. In
    // kind, 1 is an invoice and 2 a ticket; a status of 5 is cancelled.
    struct Sale {
        int folio;
        QDateTime when;
        QString product = "PRO001";
        double quantity = 1;
        int kind = 2;
        QString origin = "N";
        int cia = 1;
        int customer = 1;
        QString user = "ADMIN";
        int status = 0;
    };

    // A stored sale of one line of 116.00, with its receivable and its pre-sale's user.
    void sale(const Sale& s)
    {
        // The folio also serves as FOLIO_SAL and as the pre-sale's ID_PREVENTA, which is how a
        // report gets from a sale to its seller. ID_PREVENTA holds neither company nor kind, so
        // each sale in a test needs a folio of its own.
        const QVariantMap keys{{"CIA", s.cia}, {"K", s.kind}, {"F", s.folio}, {"D", s.when}};
        execSql(*conn,
                "INSERT INTO VENTA (CIA, TIPO_DOC, SERIE, FOLIO, TOTAL, FECHA, STATUS, ORIGEN, CLIENTE, USUARIO, "
                "COMISION, FOLIO_SAL, FAC_ALM) VALUES (:CIA, :K, 'A', :F, :T, :D, :ST, :O, :C, :U, 1.5, :F, 'ALM1')",
                {{"CIA", s.cia},
                 {"K", s.kind},
                 {"F", s.folio},
                 {"T", 116 * s.quantity},
                 {"D", s.when},
                 {"ST", s.status},
                 {"O", s.origin},
                 {"C", s.customer},
                 {"U", s.user}});
        execSql(*conn,
                "INSERT INTO FAC_DET (CIA, TIPO_DOC, SERIE, FOLIO, CTRL, PRODUCTO, NOMBRE, CANTIDAD, PRECIO, IVA, "
                "TOTALMIVA, FACTOR_CONV, CB, CVE_UNIDAD) VALUES (:CIA, :K, 'A', :F, 1, :P, :P, :Q, 100, 16, 116, 1, "
                "'750001', 1)",
                {{"CIA", s.cia}, {"K", s.kind}, {"F", s.folio}, {"P", s.product}, {"Q", s.quantity}});
        // The receivable is 116, fully paid, and of customer 1 whatever the sale's quantity or
        // customer, so a test on balances or customers can't take them from the sale's figures.
        execSql(*conn,
                "INSERT INTO CARTERA (CIA, TIPO_DOC, SERIE, FOLIO, FECHA, IMPORTE, PAGADO, ORIGEN, TIPO_PAGO, CLIENTE) "
                "VALUES (:CIA, :K, 'A', :F, :D, 116, 116, 'N', 0, 1)",
                keys);
        execSql(*conn,
                "INSERT INTO PREVENTA (ID_PREVENTA, TIPO_MOV, FECHA_MOV, USUARIO, STATUS) VALUES (:F, 1, :D, :U, 1)",
                {{"F", s.folio}, {"D", s.when}, {"U", s.user}});
    }

    // The four edges of June: the last second of May and the first of July stay out.
    void edges()
    {
        sale({1, QDateTime(FIRST.addDays(-1), QTime(23, 59, 59))});
        sale({2, QDateTime(FIRST, QTime(0, 0))});
        sale({3, QDateTime(LAST, QTime(23, 59, 59))});
        sale({4, QDateTime(LAST.addDays(1), QTime(0, 0))});
    }

    // Rewinds first, so it can be called on a query that has already been read, and ends past the
    // last row: call first() again before reading a field.
    static QList<int> column(db::Query& q, const char* name)
    {
        QList<int> values;
        for (q.first(); !q.eof(); q.next())
            values << q.field(name).asInt();
        return values;
    }
};

}  // namespace

TEST_F(SalesQueriesTest, PeriodsAreWholeDaysFromTheFirstToTheLast)
{
    edges();
    TDATA_GEN datos;
    datos.CONN = conn.get();
    datos.FEC_INI = FIRST;
    datos.FEC_FIN = LAST;
    db::Query byProduct;
    // Only folios 2 and 3 belong to June: its first midnight counts and so does 23:59:59 on its
    // last day.
    TVENTAD::get_PRODXVENTA(byProduct, datos);
    EXPECT_EQ(column(byProduct, "FOLIO"), (QList<int>{2, 3}));

    TCOMISION commissions(*conn, 1);
    const TListMapString all = commissions.GET_COMISION_ALL(FIRST, LAST);
    ASSERT_EQ(all.size(), 1);
    EXPECT_EQ(all[0].value("USUARIO"), "ADMIN");
    // Two sales at the helper's commission of 1.5 each make 3; a sale from outside June would make
    // it 4.5.
    EXPECT_DOUBLE_EQ(all[0].value("COM").toDouble(), 3);
    db::Query& ofUser = commissions.GET_COMISION_USER(FIRST, LAST, "ADMIN");
    EXPECT_EQ(column(ofUser, "FOLIO"), (QList<int>{2, 3}));
    ofUser.first();
    EXPECT_EQ(ofUser.field("DOC").asString(), "TICKET");
    EXPECT_EQ(ofUser.field("TIPO_P").asString(), "CONTADO");

    db::Query best;
    TVENTAD::MASVENDIDOSXCB(1, FIRST, LAST, best, *conn);
    EXPECT_DOUBLE_EQ(best.field("TOTAL").asDouble(), 2);
    // The helper stores the product's key as the line's name, so REFRESCO can't come from the sale
    // line.
    EXPECT_EQ(best.field("NOMBRE").asString(), "REFRESCO");
    EXPECT_EQ(best.field("DESC_UNIDAD").asString(), committed("SELECT DESCRIPCION FROM UNIDAD WHERE CVE_UNIDAD=1"));
    // Two empty texts would pass the comparison above, so the unit must also have a description.
    EXPECT_FALSE(best.field("DESC_UNIDAD").asString().isEmpty());
}

TEST_F(SalesQueriesTest, OnlyTheRunsCompanyAndItsDirectSalesCount)
{
    const QDateTime june(FIRST, QTime(12, 0));
    // The quantities are powers of two, so a total shows exactly which sales went into it: 3 is 1
    // + 2, the two direct sales of company 1, and 8 is company 2's alone.
    sale({10, june, "PRO001", 1});
    sale({11, june, "PRO001", 2, 1, "N"});
    sale({12, june, "PRO001", 4, 1, "T"});                     // an invoice made from tickets
    sale({13, june, "PRO001", 8, 2, "N", 2});                  // another company
    sale({14, june, "PRO001", 16, 2, "N", 1, 1, "ADMIN", 5});  // cancelled
    db::Query best;
    TVENTAD::MASVENDIDOSXCB(1, FIRST, LAST, best, *conn);
    EXPECT_DOUBLE_EQ(best.field("TOTAL").asDouble(), 3);
    TVENTAD::MASVENDIDOSXCB(2, FIRST, LAST, best, *conn);
    EXPECT_DOUBLE_EQ(best.field("TOTAL").asDouble(), 8);
    db::Query sellers;
    TVENTAD::ventasxVendedor(1, FIRST, LAST, sellers, *conn, "ventas");
    EXPECT_EQ(sellers.field("NUMVENTAS").asInt(), 2);
    // 116 x 1 + 116 x 2 = 348, from the ticket and the direct invoice.
    EXPECT_DOUBLE_EQ(sellers.field("VENTAS").asDouble(), 348);
}

// Ticket 40 of exit folio 40, sold by ADMIN, and service invoice 41 of order 40 (its FOLIO_SAL,
// no exit folio) by CAJERO: the sellers report counts ADMIN's ticket once, never the service
// invoice by the ticket's pre-sale.
TEST_F(SalesQueriesTest, AServiceDocumentIsNoSaleOfThePreSaleOfItsOrdersNumber)
{
    const QDateTime june(FIRST, QTime(12, 0));
    sale({40, june});
    // Written by hand because the helper would add a pre-sale. This invoice shares the value 40 in
    // FOLIO_SAL with the ticket and differs by its TIPO_FAC.
    execSql(
        *conn,
        "INSERT INTO VENTA (CIA, TIPO_DOC, SERIE, FOLIO, TOTAL, FECHA, STATUS, ORIGEN, CLIENTE, USUARIO, FOLIO_SAL, "
        "FAC_ALM, TIPO_FAC) VALUES (1, 1, 'A', 41, 500, :D, 0, 'N', 1, 'CAJERO', 40, 'ALM1', 1)",
        {{"D", june}});
    db::Query sellers;
    TVENTAD::ventasxVendedor(1, FIRST, LAST, sellers, *conn, "ventas");
    QStringList found;
    for (sellers.first(); !sellers.eof(); sellers.next())
        found << sellers.field("UATENDIO").asString() + ":" + sellers.field("NUMVENTAS").asString();
    // Sorted here so the result doesn't depend on the report's own order; the colon sorts before
    // letters, which puts the entry without a seller first.
    found.sort();
    // The service invoice is still counted, but under an empty seller. Matching pre-sales by
    // FOLIO_SAL alone would give "ADMIN:2".
    EXPECT_EQ(found, (QStringList{":1", "ADMIN:1"}));
}

TEST_F(SalesQueriesTest, KeyListsAreReadAsKeysAndBound)
{
    execSql(*conn, "INSERT INTO CLASIFICACION (ID_CLASIFICACION, DESC_CLASIFICACION) VALUES (5, 'GALLETAS')");
    execSql(*conn, "INSERT INTO PRODUCTO_GRAL (CIA, MATERIAL, NOMBRE, ID_CLASIFICACION) VALUES (1, 'PRO001', 'R', 3)");
    execSql(*conn, "INSERT INTO PRODUCTO_GRAL (CIA, MATERIAL, NOMBRE, ID_CLASIFICACION) VALUES (1, 'PRO002', 'G', 5)");
    const QDateTime june(FIRST, QTime(12, 0));
    sale({20, june, "PRO001", 1});
    sale({21, june, "PRO002", 2});
    // Product keys may come quoted or bare, with spaces around them, and an empty list means no
    // limit. Both lists must hold at once: PRO001 is of class 3, so asking for it with class 5
    // finds nothing. The last text is taken as a key that no product has.
    const struct {
        QString products;
        QString classes;
        QList<int> totals;  // largest first
    } cases[] = {
        {"", "", {2, 1}},    {"'PRO001', PRO002", "", {2, 1}}, {" PRO001 ", "", {1}}, {"", "5", {2}},
        {"PRO001", "5", {}}, {"PRO001') OR ('1'='1", "", {}},
    };
    for (const auto& c : cases) {
        db::Query q;
        TVENTAD::MASVENDIDOSGRAL(1, FIRST, LAST, q, *conn, c.products, c.classes);
        EXPECT_EQ(column(q, "TOTAL"), c.totals) << c.products.toStdString() << " / " << c.classes.toStdString();
    }
    db::Query q;
    // Class keys are whole numbers, so text that isn't one stops the report with an error, where
    // an unknown product key merely finds nothing.
    EXPECT_EQ(failureOf([&] { TVENTAD::MASVENDIDOSGRAL(1, FIRST, LAST, q, *conn, "", "5) OR (1=1"); }),
              "'5) OR (1=1' no es un valor entero válido");
}

TEST_F(SalesQueriesTest, OrderingNamesOnlyTheQuerysOwnColumns)
{
    execSql(*conn, "INSERT INTO CLIENTES (CIA, CLAVE, NOMBRE) VALUES (1, 1, 'ZAPATA')");
    execSql(*conn, "INSERT INTO CLIENTES (CIA, CLAVE, NOMBRE) VALUES (1, 2, 'ALVAREZ')");
    sale({30, QDateTime(FIRST, QTime(9, 0)), "PRO001", 1});
    sale({31, QDateTime(FIRST.addDays(1), QTime(9, 0)), "PRO001", 3, 2, "N", 1, 2});
    TMapString options{{"VDAY", "1"}, {"VMONTH", "1"}, {"VYEAR", "1"}};
    db::Query q;

    // ALVAREZ, customer 2, comes before ZAPATA, customer 1, so the order by name is the reverse of
    // the order by key.
    options["VORDENAR"] = "NOMBRE_CLIENTE";
    TVENTAD::GET_VENTAS_GRAL_XCLI(-1, FIRST, LAST, options, q, *conn);
    EXPECT_EQ(column(q, "CLIENTE"), (QList<int>{2, 1}));
    q.first();
    // Year, month and day are each added by their own option, without leading zeros; the spaces at
    // both ends are part of the value.
    EXPECT_EQ(q.field("FECHA_V").asString(), " 2026/6/2 ");
    // Several columns, a direction and lower case are accepted. Customer 2 leads with 348 against
    // 116. The customer argument 0 limits nothing, just as -1 does above.
    options["VORDENAR"] = "t_total desc, FECHA_V";
    TVENTAD::GET_VENTAS_GRAL_XCLI(0, FIRST, LAST, options, q, *conn);
    EXPECT_EQ(column(q, "CLIENTE"), (QList<int>{2, 1}));
    TVENTAD::GET_VENTAS_GRAL_XCLI(1, FIRST, LAST, options, q, *conn);
    EXPECT_EQ(column(q, "CLIENTE"), (QList<int>{1}));
    options["VORDENAR"] = "FOLIO";
    TVENTAD::GET_VENTASXFOLIO(-1, FIRST, LAST, options, q, *conn);
    EXPECT_EQ(column(q, "FOLIO"), (QList<int>{30, 31}));

    const struct {
        QString order;
        QString message;
    } refused[] = {
        {"", "NO SE ENCONTRO PARAMETRO DEL SISTEMA:VORDENAR"},
        {"CLIENTE; DELETE FROM VENTA", "COLUMNA DE ORDEN NO VALIDA: CLIENTE; DELETE FROM VENTA"},
        {"(SELECT 1 FROM USUARIOS)", "COLUMNA DE ORDEN NO VALIDA: (SELECT 1 FROM USUARIOS)"},
    };
    // An empty order is reported as a missing parameter, the others as an invalid column with the
    // whole text quoted.
    for (const auto& r : refused) {
        options["VORDENAR"] = r.order;
        EXPECT_EQ(failureOf([&] { TVENTAD::GET_VENTAS_GRAL_XCLI(-1, FIRST, LAST, options, q, *conn); }), r.message);
    }
    db::Query sellers;
    // One valid column doesn't save the list: the second term gets all of it refused.
    EXPECT_EQ(failureOf([&] { TVENTAD::ventasxVendedor(1, FIRST, LAST, sellers, *conn, "ventas desc, (select 1)"); }),
              "COLUMNA DE ORDEN NO VALIDA: ventas desc, (select 1)");
    EXPECT_EQ(count("SELECT COUNT(*) FROM VENTA"), 2);
}

TEST_F(SalesQueriesTest, AccountingAndInvoiceLists)
{
    execSql(*conn, "INSERT INTO PRODUCTO_GRAL (CIA, MATERIAL, NOMBRE, ID_CLASIFICACION, CVE_MARCA) "
                   "VALUES (1, 'PRO001', 'REFRESCO', 3, 7)");
    const QDateTime june(FIRST, QTime(12, 0));
    sale({40, june, "PRO001", 2});
    sale({41, june, "TICKET", 1, 1, "N"});
    sale({42, june, "PRO001", 1, 1, "N", 1, 9});
    TVENTAD data;
    // The object needs its connection and transaction before its reports can run; the static
    // reports take the connection as an argument instead.
    data.INIT_VENTA(conn->DB_.get(), conn->DBT_.get());
    db::Query& conta = data.GET_VENTAS_CONTA(FIRST, LAST, {{"VORDENAR", "0"}});
    EXPECT_EQ(conta.field("PRODUCTO").asString(), "PRO001") << "never the TICKET line of an invoice";
    // Ticket 40 brings 2 and invoice 42 brings 1, both at 116 a unit with tax, so the average
    // stays 116.
    EXPECT_DOUBLE_EQ(conta.field("T_CANTIDAD").asDouble(), 3);
    EXPECT_DOUBLE_EQ(conta.field("PROMEDIO").asDouble(), 116);
    conta.next();
    EXPECT_TRUE(conta.eof());
    // 7 is the brand given to PRO001 above, the only product left once the TICKET line is out, so
    // the report comes back empty.
    data.VARGEN = 7;
    EXPECT_TRUE(data.GET_VENTAS_CONTA(FIRST, LAST, {{"VORDENAR", "1"}}).eof()) << "that brand left out";
    db::Query& lines = data.GET_VENTAS_CONTA_WITH_DATA_FOLIO(FIRST, LAST, {{"VMONTH", "1"}});
    // Only the month was asked for, so year and day are absent, but the separator and the space
    // remain.
    EXPECT_EQ(lines.field("FECHA_V").asString(), "6/ ");
    lines.last();
    // All three lines are here although VARGEN is still 7: this report leaves out neither the
    // TICKET line nor that brand.
    EXPECT_EQ(lines.recordCount(), 3);

    db::Query invoices;
    TVENTAD::GET_FACTURACION(-1, invoices, FIRST, LAST, {{"CIA", "1"}}, *conn);
    // Invoices only, the highest folio first; ticket 40 stays out.
    EXPECT_EQ(column(invoices, "FOLIO"), (QList<int>{42, 41}));
    // Invoice 42 is found by the sale's customer, 9; its receivable was stored under customer 1.
    TVENTAD::GET_FACTURACION(9, invoices, FIRST, LAST, {{"CIA", "1"}}, *conn);
    EXPECT_EQ(column(invoices, "FOLIO"), (QList<int>{42}));
    invoices.first();
    // The receivable's 116 less the 116 paid.
    EXPECT_DOUBLE_EQ(invoices.field("SALDO").asDouble(), 0);
}
