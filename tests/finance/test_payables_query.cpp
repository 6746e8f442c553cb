/*
 * Tests the queries behind the payables screens and the printouts made from them: the summary per
 * supplier and currency, the lists by due date, status and text, row colours and file names.
 * PayablesQuery remembers the last search in params() and orderLetter(), and the two account
 * reports print from those params, so buscar_facturas has to run first. Printouts are checked
 * either as rendered text elements or as a PDF read back through pdftotext. The printed purchase
 * form works on its own connection through TDMod, so its cases commit their rows before printing.
 */
#include "PayablesFixture.h"
#include "core/base/FormatFloat.h"
#include "core/records/TDATA_GEN.h"
#include "core/rules/TDMod.h"
#include "finance/rules/PayablesQuery.h"
#include "platform/report/ReportEngine.h"
#include "platform/report/ReportOutput.h"
#include "reports/print/PayablesPrintouts.h"
#include "reports/print/TQRDET_COM.h"
#include "support/TestTools.h"
#include <QDir>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace {

// Adds named suppliers and builders for invoices and movements to the payables fixture, and shares
// one result set, rows, which each query call refills.
class PayablesQueryTest : public PayablesFixture {
protected:
    // The base setup must run first, because it provides the connection used for the inserts. S9
    // is left out so that it can serve as a supplier without invoices.
    void SetUp() override
    {
        PayablesFixture::SetUp();
        for (const char* prov : {"S1", "S2", "S3"})
            execSql(*conn, "INSERT INTO PROVEEDOR (CVE_PROV, CIA, NOMBRE) VALUES (:P, 1, :N)",
                    {{"P", prov}, {"N", QString("PROVEEDOR ") + prov}});
    }

    // An open invoice of a supplier in a currency, dated and due on the days given.
    void invoice(const QString& prov, const QString& factura, double importe, int currency, const QDate& dated,
                 const QDate& due, double pagado = 0)
    {
        payable(factura, importe, pagado, QDateTime(dated, QTime(9, 0)), due, 0, prov);
        // payable() takes no currency, so it is written to the row afterwards: 0 counts in the MX
        // totals and 1 in the DL ones.
        execSql(*conn, "UPDATE DEUDAS SET MONEDA=:M WHERE ID_PROV=:P AND FACTURA=:F",
                {{"M", currency}, {"P", prov}, {"F", factura}});
    }

    // Adds a charge (kind 1) or a payment (kind 2) to PAGOS_COMPRAS only. The invoice's own paid
    // amount does not follow, so a case that needs both passes the same sum to invoice().
    void movement(const QString& prov, const QString& factura, int kind, double amount)
    {
        execSql(*conn,
                "INSERT INTO PAGOS_COMPRAS (CIA, TIPO_DOC, FACTURA, ID_PROV, TIPO_PAGO, FECHA, IMPORTE, TIPO_MOV) "
                "VALUES (1, 1, :F, :P, 20, :D, :I, :K)",
                {{"F", factura}, {"P", prov}, {"D", QDateTime(today, QTime(8, 0))}, {"I", amount}, {"K", kind}});
    }

    // Rewinds before reading, so it can be called several times on one result, and leaves the rows
    // at their end. Values are trimmed before they are compared.
    static QStringList column(db::Query& rows, const char* field)
    {
        QStringList values;
        for (rows.first(); !rows.eof(); rows.next())
            values << rows.field(field).asString().trimmed();
        return values;
    }

    // Collects the text elements in page order and leaves out other kinds. That order lets a case
    // look for an amount right after its label.
    static QStringList texts(const rpt::Document& document)
    {
        QStringList list;
        for (const rpt::Page& page : document.pages)
            for (const rpt::Element& e : page.elements)
                if (e.kind == rpt::Element::Kind::Text)
                    list << e.text;
        return list;
    }

    const QDate today = QDate::currentDate();
    db::Query rows;
};

// The summary has one row per supplier and currency. S2 is renamed so that name order differs from
// code order, and F-X, a partial capture with status 10, must count neither in NUM_FAC nor in the
// sums.
TEST_F(PayablesQueryTest, SummaryAddsEachSuppliersLiveInvoicesPerCurrencyInNameOrder)
{
    execSql(*conn, "UPDATE PROVEEDOR SET NOMBRE = 'A PRIMERO' WHERE CVE_PROV = 'S2'");
    invoice("S1", "F-1", 1000.00, 0, today, today, 400.00);
    invoice("S1", "F-2", 250.50, 1, today, today);
    payable("F-X", 99.00, 0, QDateTime(today, QTime(9, 0)), today, 10, "S1");
    invoice("S2", "F-3", 10.00, 0, today, today);

    PayablesQuery query(*conn, 1);
    query.openSummary(rows);
    EXPECT_EQ(column(rows, "ID_PROV"), QStringList({"S2", "S1", "S1"}));
    EXPECT_EQ(column(rows, "MONEDA"), QStringList({"0", "0", "1"}));
    const struct {
        int row, facturas;
        double importe, pagado, saldo;
    } expected[] = {{0, 1, 10.00, 0, 10.00}, {1, 1, 1000.00, 400.00, 600.00}, {2, 1, 250.50, 0, 250.50}};
    for (const auto& e : expected) {
        SCOPED_TRACE(e.row);
        rows.first();
        for (int i = 0; i < e.row; ++i)
            rows.next();
        EXPECT_EQ(rows.field("NUM_FAC").asInt(), e.facturas);
        EXPECT_DOUBLE_EQ(rows.field("IMPORTE").asDouble(), e.importe);
        EXPECT_DOUBLE_EQ(rows.field("PAGADO").asDouble(), e.pagado);
        EXPECT_DOUBLE_EQ(rows.field("SALDO").asDouble(), e.saldo);
    }
    rows.last();
    EXPECT_EQ(rows.field("NOMBRE").asString(), "PROVEEDOR S1");

    // The totals run across suppliers within one currency: 1000.00 + 10.00 = 1010.00 in MX, less
    // 400.00 paid, leaves 610.00. Amounts in different currencies are kept apart.
    const QList<PayablesQuery::Totals> totals = query.totals();
    ASSERT_EQ(totals.size(), 2);
    EXPECT_EQ(totals[0].currency, "MX $");
    EXPECT_DOUBLE_EQ(totals[0].importe, 1010.00);
    EXPECT_DOUBLE_EQ(totals[0].pagado, 400.00);
    EXPECT_DOUBLE_EQ(totals[0].saldo, 610.00);
    EXPECT_EQ(totals[1].currency, "DL $");
    EXPECT_DOUBLE_EQ(totals[1].saldo, 250.50);
}

// The balances returned by buscar_facturas must agree with the rows it lists, per currency:
// 1000.00 + 250.50 = 1,250.50 in MX and 300.00 in DL.
TEST_F(PayablesQueryTest, SecondTabListsByDueBucketAndSumsBalancesPerCurrency)
{
    invoice("S1", "F-1000", 1000.00, 0, today.addDays(-20), today.addDays(10));
    invoice("S1", "F-250", 250.50, 0, today.addDays(-20), today);
    invoice("S1", "F-300", 300.00, 1, today.addDays(-20), today.addDays(1));
    for (int days : {-3, 0, 1, 4, 5})
        invoice("S2", "D" + QString::number(days), 10, 0, today.addDays(-20), today.addDays(days));

    PayablesQuery query(*conn, 1);
    PayablesQuery::Search search;
    search.supplier = "S1";
    PayablesQuery::Balances balances = query.buscar_facturas(search, "D", rows);
    EXPECT_EQ(formatFloat("###,###,###.00", balances.mx), "1,250.50");
    EXPECT_EQ(formatFloat("###,###,###.00", balances.dl), "300.00");
    EXPECT_EQ(column(rows, "FACTURA").size(), 3);

    search.supplier = "S2";
    // Invoices are named after the days left until they fall due. "Falling due" starts tomorrow
    // and reaches one day past the number given: 0 lists D1, and 3 lists D1 and D4 but not D5.
    // Asking for paid invoices matters only with TODAS, where nothing is paid and the list is
    // empty; with a due filter the unpaid ones are still listed.
    const struct {
        PayablesQuery::Due due;
        int days;
        bool pagadas;
        QStringList listed;
        const char* owed;
    } cases[] = {
        {PayablesQuery::Due::TODAS, 0, false, {"D-3", "D0", "D1", "D4", "D5"}, "50.00"},
        {PayablesQuery::Due::POR_VENCER, 0, false, {"D1"}, "10.00"},
        {PayablesQuery::Due::POR_VENCER, 3, true, {"D1", "D4"}, "20.00"},
        {PayablesQuery::Due::VENCIDAS, 0, true, {"D-3"}, "10.00"},
        {PayablesQuery::Due::TODAS, 0, true, {}, ".00"},
    };
    for (const auto& c : cases) {
        search.due = c.due;
        search.days = c.days;
        search.pagadas = c.pagadas;
        balances = query.buscar_facturas(search, "T", rows);
        EXPECT_EQ(formatFloat("###,###,###.00", balances.mx), c.owed) << int(c.due) << " " << c.days;
        QStringList listed = column(rows, "FACTURA");
        listed.sort();
        QStringList expected = c.listed;
        expected.sort();
        EXPECT_EQ(listed, expected) << int(c.due) << " " << c.days;
    }

    // Clears the due filter and the paid flag left by the last case, so that only the unknown
    // supplier explains the empty result.
    search = {};
    search.supplier = "S9";
    balances = query.buscar_facturas(search, "D", rows);
    EXPECT_TRUE(rows.eof());
    // The mask has no fixed digit before the point, so zero is written ".00".
    EXPECT_EQ(formatFloat("###,###,###.00", balances.mx), ".00");
    EXPECT_EQ(formatFloat("###,###,###.00", balances.dl), ".00");
}

// Uses the tenth of the current month as the base, so the days 9 to 16 exist whichever month the
// case runs in.
TEST_F(PayablesQueryTest, DateRangeListsBothChosenDaysAndTitleClicksKeepTheirOrder)
{
    const QDate tenth(today.year(), today.month(), 10);
    for (int day : {9, 10, 15, 16})
        invoice("S3", "R" + QString::number(day), 10, 0, tenth.addDays(day - 10), today.addDays(30));
    invoice("S3", "R15B", 10, 0, tenth.addDays(5).addDays(0), today.addDays(30));
    // Moves one invoice to the last minute of the final day. R15B is listed only if the range
    // reaches to the end of the 15th and not just to its midnight.
    execSql(*conn, "UPDATE CARTERA_PROV SET FECHA=:D WHERE FOLIO='R15B'",
            {{"D", QDateTime(tenth.addDays(5), QTime(23, 59))}});

    PayablesQuery query(*conn, 1);
    PayablesQuery::Search search;
    search.range = std::pair{tenth, tenth.addDays(5)};
    const PayablesQuery::Balances ranged = query.buscar_facturas(search, query.letterForTitle("FACTURA"), rows);
    EXPECT_EQ(column(rows, "FACTURA"), QStringList({"R10", "R15", "R15B"}));
    // Three invoices of 10 are inside the range; R9 and R16 must not add to the balance.
    EXPECT_DOUBLE_EQ(ranged.mx, 30.0);
    EXPECT_EQ(query.params().value("VFECHAINI"), tenth.toString("dd/MM/yyyy"));
    EXPECT_EQ(query.orderLetter(), "T");
    // SALDO has no order of its own, so the letter in use, T from the search above, is returned.
    EXPECT_EQ(query.letterForTitle("SALDO"), "T");
    EXPECT_EQ(query.letterForTitle("FOLIO_ENTRADA"), "I");
    EXPECT_EQ(query.letterForTitle("FECHA_FAC"), "F");
    EXPECT_EQ(query.letterForTitle("DIAS"), "D");
}

// These rules need no database. A balance below 0.05 counts as paid whatever the delay; otherwise
// the days decide, with -3 still early, -2 to 0 close to the due date, and 1 already late.
TEST(PayablesQueryRules, ColoursOfTheTwoLists)
{
    // Packs red into the lowest byte and blue into the highest, the layout Windows uses for
    // colours.
    auto rgb = [](int r, int g, int b) { return (b << 16) | (g << 8) | r; };
    EXPECT_EQ(PayablesQuery::invoiceColour(0.04, 30), rgb(224, 244, 221));
    EXPECT_EQ(PayablesQuery::invoiceColour(10, -3), rgb(224, 241, 239));
    EXPECT_EQ(PayablesQuery::invoiceColour(10, -2), rgb(243, 247, 179));
    EXPECT_EQ(PayablesQuery::invoiceColour(10, 0), rgb(243, 247, 179));
    EXPECT_EQ(PayablesQuery::invoiceColour(0.05, 1), rgb(250, 134, 105));
    // The VALOR_1 column is coloured by the third argument and FOLIO by the second. When no colour
    // applies the result is -1, which no packed colour can equal.
    EXPECT_EQ(PayablesQuery::periodColour("VALOR_1", 0, 2), rgb(224, 255, 224));
    EXPECT_EQ(PayablesQuery::periodColour("VALOR_1", 0, 1), rgb(0, 255, 255));
    EXPECT_EQ(PayablesQuery::periodColour("FOLIO", 0, 2), rgb(224, 244, 221));
    EXPECT_EQ(PayablesQuery::periodColour("FOLIO", 10, 2), rgb(250, 134, 105));
    EXPECT_EQ(PayablesQuery::periodColour("FOLIO", 5, 2), -1);
}

// Each name is built from the trimmed invoice number. The supplier is added only when the name is
// already taken, as with the second "100". Every character that could form a path or is not
// allowed in a file name becomes "_", so "../x" turns into ".._x" and stays inside the folder.
TEST(PayablesQueryRules, PurchaseFilesStayInTheFolderAndNeverOverwriteEachOther)
{
    EXPECT_EQ(
        PayablesQuery::purchaseFileNames({{"A-17 ", "S1"},
                                          {"100", "S1"},
                                          {"100", "S2"},
                                          {"B/9", "S1"},
                                          {"../x", "S1"},
                                          {"a:b*c?\"d<e>f|g\\h", "S1"}}),
        QStringList({"FACTURA_COMPRA_A-17_.PDF", "FACTURA_COMPRA_100_.PDF", "FACTURA_COMPRA_100_S2.PDF",
                     "FACTURA_COMPRA_B_9_.PDF", "FACTURA_COMPRA_.._x_.PDF", "FACTURA_COMPRA_a_b_c__d_e_f_g_h_.PDF"}));
}

// ACTIVAS leaves out the cancelled F-129, CANCELADAS shows nothing else, and TODAS with "12" finds
// both live and cancelled invoices.
TEST_F(PayablesQueryTest, ThirdTabListsByStatusAndInvoiceTextAndExportsTheList)
{
    invoice("S1", "F-120", 10, 0, today, today.addDays(30));
    invoice("S1", "F-300", 10, 0, today, today.addDays(30));
    payable("F-129", 10, 0, QDateTime(today, QTime(9, 0)), today.addDays(30), 5, "S2");
    execSql(*conn, "UPDATE DEUDAS SET STATUS_FISICO=2 WHERE FACTURA='F-120'");
    PayablesQuery query(*conn, 1);
    query.facturas(PayablesQuery::Status::ACTIVAS, today, today, {}, rows);
    QStringList listed = column(rows, "FOLIO");
    listed.sort();
    EXPECT_EQ(listed, QStringList({"F-120", "F-300"}));
    query.facturas(PayablesQuery::Status::TODAS, today, today, "12", rows);
    listed = column(rows, "FOLIO");
    listed.sort();
    EXPECT_EQ(listed, QStringList({"F-120", "F-129"}));
    query.facturas(PayablesQuery::Status::CANCELADAS, today, today, {}, rows);
    EXPECT_EQ(column(rows, "FOLIO"), QStringList{"F-129"});

    QTemporaryDir dir;
    // The export writes into this subfolder, which is created beforehand. The two settings are
    // joined as they stand, hence the slash at the end of each.
    ASSERT_TRUE(QDir(dir.path()).mkpath("REPORTES"));
    const TMapString settings{{"PATH_COMPARTIDOS", dir.path() + "/"}, {"REPORTES", "REPORTES/"}};
    // Loads the full list again, since rows still holds only the cancelled invoice.
    query.facturas(PayablesQuery::Status::TODAS, today, today, {}, rows);
    PayablesQuery::exportList(settings, rows);
    const QStringList files = QDir(dir.path() + "/REPORTES").entryList(QDir::Files);
    ASSERT_EQ(files.size(), 1);
    // The name carries a four-digit year and five more parts of one or two digits, not padded with
    // zeros.
    EXPECT_TRUE(QRegularExpression(R"(^COMPRAS\.TXT_\d{4}(_\d{1,2}){5}\.TXT$)").match(files[0]).hasMatch())
        << files[0].toStdString();
    QFile file(dir.path() + "/REPORTES/" + files[0]);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readLine().startsWith("TODAS LAS COMPRAS"));
}

// The group footers sum the balances as printed; the balances per currency sum each invoice's
// balance in whole units, halves to the even one (250.50 counts 250).
TEST_F(PayablesQueryTest, GeneralReportGroupsBySupplierAndCurrencyWithCurrencyBalancesInWholeUnits)
{
    // The footers give 1,250.50 and 300.00 for S1 and 20.80 for S2. The MX balance rounds invoice
    // by invoice: 1000 + 250 + 10 + 10 = 1,270, not the 1,271.30 of the exact sum.
    invoice("S1", "F-1000", 1000.00, 0, today.addDays(-5), today.addDays(10));
    invoice("S1", "F-250", 250.50, 0, today.addDays(-4), today.addDays(10));
    invoice("S1", "F-300", 300.00, 1, today.addDays(-3), today.addDays(10));
    invoice("S2", "P-1", 10.40, 0, today.addDays(-2), today.addDays(10));
    invoice("S2", "P-2", 10.40, 0, today.addDays(-1), today.addDays(10));
    PayablesQuery query(*conn, 1);
    query.buscar_facturas({}, "D", rows);

    TQRCUENTASXPAG report;
    report.print(*conn, query.params());
    // The search was ordered by "D"; printing changes the letter to "R" in the shared params, so a
    // later use of them sees the report's order.
    EXPECT_EQ(query.params().value("VORDERBY"), "R");
    QTemporaryDir dir;
    const QString pdf = dir.path() + "/general.pdf";
    rpt::exportPdf(report.report(), pdf);
    // With -layout a label and its amount stay on the same line, which the patterns below rely on.
    const QString text = runTool("pdftotext", {"-layout", pdf, "-"});
    for (const char* pattern : {R"(TOTAL SALDO\s+1,250\.50)", R"(TOTAL SALDO\s+300\.00)", R"(TOTAL SALDO\s+20\.80)",
                                R"(TOTAL SALDO MX\s+1,270\.0\b)", R"(TOTAL SALDO DL\s+300\.0\b)",
                                R"(CONSULTA CUENTAS POR PAGAR)", R"(DIAS ATRASO)"})
        EXPECT_TRUE(QRegularExpression(pattern).match(text).hasMatch()) << pattern << "\n" << text.toStdString();
    // Rendering twice must give the same texts, so sums have to start from zero on each pass.
    EXPECT_EQ(texts(rpt::render(report.report())), texts(rpt::render(report.report())));
}

// The supplier balance is charges less payments: S1 has 500 - 300 = 200 and 300 - 50 = 250,
// together 450.00. S2 adds 100.00, which makes 550.00 in all.
TEST_F(PayablesQueryTest, DetailedReportPrintsChargesAndPaymentsPerSupplier)
{
    invoice("S1", "F-500", 500, 0, today.addDays(-5), today.addDays(10), 300);
    invoice("S1", "F-300", 300, 0, today.addDays(-4), today.addDays(10), 50);
    invoice("S2", "G-100", 100, 0, today.addDays(-3), today.addDays(10));
    movement("S1", "F-500", 1, 500);
    movement("S1", "F-500", 2, 200);
    movement("S1", "F-500", 2, 100);
    movement("S1", "F-300", 1, 300);
    movement("S1", "F-300", 2, 50);
    movement("S2", "G-100", 1, 100);
    PayablesQuery query(*conn, 1);
    query.buscar_facturas({}, "D", rows);
    // Replaces the letter left by the search before the report reads the params.
    query.params().insert("VORDERBY", "N");

    TQRCUENTASXPAG2 report;
    report.print(query.params(), *conn);
    const QStringList printed = texts(rpt::render(report.report()));
    EXPECT_TRUE(printed.contains("450.00")) << printed.join('|').toStdString();
    EXPECT_TRUE(printed.contains("100.00"));
    const int total = printed.indexOf("TOTAL SALDO");
    ASSERT_GE(total, 0);
    // The total is taken from the element right after its label, because the same figure elsewhere
    // on the page would prove nothing.
    EXPECT_EQ(printed.value(total + 1), "550.00");
    EXPECT_EQ(texts(rpt::render(report.report())), printed);
}

// The ticket sums the movements of one invoice: a charge of 250.00 less a payment of 100.00 leaves
// 150.00. The trailing blank in the invoice number must not prevent the match.
TEST_F(PayablesQueryTest, AccountTicketSumsTheInvoiceMovements)
{
    invoice("S1", "F-250", 250, 0, today.addDays(-5), today.addDays(10), 100);
    movement("S1", "F-250", 1, 250);
    movement("S1", "F-250", 2, 100);
    TDATA_GEN datos;
    datos.CONN = conn.get();
    datos.VCIA = 1;
    datos.FAC_COMPRA = "F-250 ";
    datos.ID_PROV = "S1";
    TFQRTICKET_DET_PAGO_COMPRA ticket;
    ticket.PRINT_RPT(datos);
    EXPECT_DOUBLE_EQ(ticket.report().page.widthMm, 80);
    QTemporaryDir dir;
    rpt::exportPdf(ticket.report(), dir.path() + "/ticket.pdf");
    const QString text = runTool("pdftotext", {"-layout", dir.path() + "/ticket.pdf", "-"});
    for (const char* pattern : {R"(TOTAL CARGO\s+250\.00)", R"(TOTAL ABONO\s+100\.00)", R"(SALDO\s+150\.00)",
                                R"(PROV\s+PROVEEDOR S1)", R"(CONSULTA DE FACTURA)"})
        EXPECT_TRUE(QRegularExpression(pattern).match(text).hasMatch()) << pattern << "\n" << text.toStdString();
    EXPECT_EQ(texts(rpt::render(ticket.report())), texts(rpt::render(ticket.report())));

    // An unknown supplier still gives a ticket with its PROV label, only without a name. The last
    // check works because the suppliers' names in these cases begin with PROVEEDOR.
    datos.ID_PROV = "NO EXISTE";
    TFQRTICKET_DET_PAGO_COMPRA unknown;
    unknown.PRINT_RPT(datos);
    const QStringList printed = texts(rpt::render(unknown.report()));
    EXPECT_TRUE(printed.contains("PROV"));
    EXPECT_FALSE(printed.join(' ').contains("PROVEEDOR"));
}

// The printed purchase reads the company logged in on a connection of its own.
class PrintedPurchaseTest : public PayablesQueryTest {
protected:
    // Points TDMod at the same database file as the fixture and sets company 1, the one the
    // purchases are stored under.
    void SetUp() override
    {
        PayablesQueryTest::SetUp();
        dmod = std::make_unique<TDMod>(TestDb::runDir());
        dmod->DBZUVA.databaseName = path;
        dmod->DBZUVA.params = {TestDb::USER_LINE, TestDb::PASSWORD_LINE};
        dmod->CIA = 1;
    }

    // Writes a purchase whose figures agree: 3 x 100 = 300, less a discount of 10 gives 290, and
    // 46.40 of tax brings it to 336.40.
    void purchase(const QString& prov, const QString& factura, int entry)
    {
        execSql(*conn,
                "INSERT INTO DEUDAS (CIA, ID_PROV, FACTURA, FECHA_FAC, IMPORTE, DESCUENTO, IVA, TOTAL, SERIE, "
                "FOLIO_ENTRADA) VALUES (1, :P, :F, :D, 290, 10, 46.40, 336.40, 'A', :E)",
                {{"P", prov}, {"F", factura}, {"D", QDate(2024, 3, 5)}, {"E", entry}});
        execSql(*conn,
                "INSERT INTO DET_COMPRA (CIA, PROV, FACTURA, CTRL, PROD, NOMBRE, CANTIDAD, PRECIO, PRECIO_SD, "
                "TOTAL_IVA, TOTAL_IEPS, PORC_IEPS) VALUES (1, :P, :F, 1, 'P2', 'AZUCAR KG', 3, 100, 100, 46.4, 0, 0)",
                {{"P", prov}, {"F", factura}});
    }
    std::unique_ptr<TDMod> dmod;
};

TEST_F(PrintedPurchaseTest, PurchaseFillsTheInvoiceFormBoxes)
{
    purchase("S1", "42", 42);
    execSql(*conn, "UPDATE PROVEEDOR SET DOMICILIO = 'AV. JUAREZ 12', POBLACION = 'SALTILLO', RFC = 'PRO010101AAA' "
                   "WHERE CVE_PROV = 'S1'");
    // The form reads through its own connection, so uncommitted rows would not be found.
    TCON_DB::COMMIT(conn.get(), false);
    TQRDET_COM form;
    form.PRINT_COMPRA("42", "S1");
    const rpt::Document document = rpt::render(form.report());
    const QStringList printed = texts(document);
    // The date 2024-03-05 is split into separate boxes for day, month and year. 300.00 is not
    // stored in the header; it is the amount before the discount, 290 + 10.
    for (const char* expected :
         {"COMPRA A PROVEEDOR", "PROVEEDOR S1", "300.00", "290.00", "10.00", "46.40", "336.40", "05", "03", "2024",
          "FOLIO INTERNO:", "A - 42", "AZUCAR KG", "42", "AV. JUAREZ 12", "SALTILLO", "PRO010101AAA"})
        EXPECT_TRUE(printed.contains(expected)) << expected << "\n" << printed.join('|').toStdString();
    // The total in words ends with the cents of 336.40.
    EXPECT_TRUE(printed.join(' ').contains("40/100 M.N.)")) << printed.join('|').toStdString();
    EXPECT_EQ(printed.count("SUBTOTAL"), 2);
    EXPECT_TRUE(printed.contains("DESCUENTO"));
}

// Ties the file names to their contents: invoice 100 exists for two suppliers, and neither PDF may
// replace the other.
TEST_F(PrintedPurchaseTest, EachListedPurchaseGetsItsOwnPdf)
{
    purchase("S1", "A-17 ", 17);
    purchase("S1", "100", 18);
    purchase("S2", "100", 19);
    purchase("S1", "B/9", 20);
    TCON_DB::COMMIT(conn.get(), false);
    QTemporaryDir dir;
    TQRDET_COM::EXPORT_EACH({{"A-17 ", "S1"}, {"100", "S1"}, {"100", "S2"}, {"B/9", "S1"}}, dir.path() + "/");
    QStringList files = QDir(dir.path()).entryList(QDir::Files);
    EXPECT_EQ(files, QStringList({"FACTURA_COMPRA_100_.PDF", "FACTURA_COMPRA_100_S2.PDF", "FACTURA_COMPRA_A-17_.PDF",
                                  "FACTURA_COMPRA_B_9_.PDF"}));
    // Opens the file that carries the supplier in its name, to make sure it holds the purchase of
    // S2 and not that of S1 under the same number.
    EXPECT_TRUE(pdfPages(dir.path() + "/FACTURA_COMPRA_100_S2.PDF").join(' ').contains("PROVEEDOR S2"));
}

}  // namespace
