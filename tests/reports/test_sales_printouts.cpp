/*
 * Checks sales printouts end to end: a test writes rows into the fixture's database, fills the
 * shared datos with folios, dates, a printer or parameters, and lets a form print from them. The
 * form is then rendered to a document whose texts are compared with totals worked out by hand.
 * Rows and datos must be in place before render, because PRINT_RPT receives datos there. Where
 * output is repeated on one form, the checks show that its totals do not pile up.
 */
#include "SaleTicketFixture.h"
#include "core/rules/TDMod.h"
#include "platform/report/ReportOutput.h"
#include "reports/print/SalesPrintouts.h"
#include "support/TestErrors.h"
#include "support/TestTools.h"

namespace {

const QDateTime RETURN_TIME{QDate(2026, 5, 6), QTime(17, 45, 12)};

// Sales of ticket 15 (SaleTicketFixture) and of the documents written here, printed by the forms
// of the registry.
class SalesPrintoutsTest : public SaleTicketFixture {
protected:
    void exec(const QString& sql, const QVariantMap& params = {}) { execSql(*conn, sql, params); }

    // A sale line of a product and presentation: quantity, unit price with taxes, conversion factor.
    void goods(int kind, int folio, int ctrl, const QString& product, const QString& cb, int unit, double qty,
               double price, double factor)
    {
        // Company 1 and series '0' are fixed, so kind, folio and ctrl tell the lines apart. The
        // name is built from the product code, so a test can look for "PRODUCTO P50" to learn
        // whether that line was printed.
        exec("INSERT INTO FAC_DET (CIA, TIPO_DOC, SERIE, FOLIO, CTRL, PRODUCTO, NOMBRE, CANTIDAD, TOTALMIVA, CB, "
             "CVE_UNIDAD, DESC_UNIDAD, FACTOR_CONV) VALUES (1, :K, '0', :F, :C, :P, :N, :Q, :PR, :CB, :U, :DU, :FC)",
             {{"K", kind},
              {"F", folio},
              {"C", ctrl},
              {"P", product},
              {"N", "PRODUCTO " + product},
              {"Q", qty},
              {"PR", price},
              {"CB", cb},
              {"U", unit},
              {"DU", unit == 2 ? "CAJA" : "PIEZA"},
              {"FC", factor}});
    }

    // Moves a document that sale() has already written to another moment. Call it after sale(),
    // since an UPDATE that matches no row is not an error in SQL.
    void dated(int kind, int folio, const QDateTime& when)
    {
        exec("UPDATE VENTA SET FECHA=:D WHERE TIPO_DOC=:K AND FOLIO=:F", {{"D", when}, {"K", kind}, {"F", folio}});
    }

    // A line of exit folio 880: quantity, unit price and unit discount.
    void exitLine(int order, const QString& cb, double kgs, double price, double discount)
    {
        // The line order is stored in FECHA. The amount expected from a line is KGS * (PRECIOV -
        // IMPORTE_DESC_UNI).
        exec("INSERT INTO SAL_PROD (CIA, FOLIO, PRODUCTO, CB, FECHA, KGS, PRECIOV, IMPORTE_DESC_UNI, CVE_UNIDAD) "
             "VALUES (1, 880, 'PRO001', :CB, :O, :K, :P, :D, 1)",
             {{"CB", cb}, {"O", order}, {"K", kgs}, {"P", price}, {"D", discount}});
    }

    rpt::Document render(ReportForm& form, const QString& component = {})
    {
        // PRINT_RPT must run first, as it hands datos to the form. The form stays with the caller,
        // who can then ask for its total or render its report again.
        form.PRINT_RPT(datos);
        return rpt::render(*form.component(component));
    }

    // Counts whole texts equal to the given one, so "A" is not found inside "ACTIVA = A".
    static int count(const QStringList& texts, const QString& text) { return int(texts.count(text)); }
};

}  // namespace

TEST_F(SalesPrintoutsTest, TheReturnTicketTotalsItsLinesAndTheRefundOfItsInstant)
{
    sale(5, 3, 25.50);
    exec("UPDATE VENTA SET FECHA=:D, NO_DOC=15, TIPO_DOC_REL=2, SERIE_REL='0' WHERE TIPO_DOC=5 AND FOLIO=3",
         {{"D", RETURN_TIME}});
    // The two lines add up to 2 * 10.00 + 1 * 5.50 = 25.50, the amount of the return itself.
    goods(5, 3, 1, "PRO001", "7501", 1, 2, 10.00, 1);
    goods(5, 3, 2, "PRO002", "7502", 1, 1, 5.50, 1);
    datos.FOL = 15;
    datos.FOLIO_DEV = 3;
    datos.FECHA = "06/05/2026 17:45:12";
    datos.NOM_CIA = "ABARROTES DEMO";

    {
        TFQRDEVOLUCION form;
        const rpt::Document doc = render(form);
        EXPECT_EQ(besideOf(doc, "TOTAL DEVOLUCION:"), "25.50");
        EXPECT_EQ(besideOf(doc, "TOTAL DEVOLUCION EFECTIVO:"), "0.00");
        EXPECT_EQ(besideOf(doc, "FOLIO DEVOLUCION:"), "3");
        EXPECT_EQ(besideOf(doc, "FOLIO TICKET:"), "15");
        EXPECT_EQ(besideOf(doc, "SISTEMA:"), "ABARROTES DEMO");
        const QStringList texts = textsOf(doc);
        for (const char* text : {"CANTIDAD", "UNIDAD", "P.U.", "IMPORTE", "20.00", "10.00"})
            EXPECT_EQ(count(texts, text), 1) << text;
        EXPECT_EQ(count(texts, "5.50"), 2);  // its unit price and amount
    }

    // The refund is booked against ticket 2/15, not against return 5/3, so its instant is what
    // sets it apart from the other payment. Counting both would show 29.50.
    payment(2, 15, 25.50, RETURN_TIME);
    payment(2, 15, 4.00, RETURN_TIME.addSecs(1));  // another instant
    TFQRDEVOLUCION form;
    const rpt::Document preview = render(form);
    EXPECT_EQ(besideOf(preview, "TOTAL DEVOLUCION:"), "25.50");
    EXPECT_EQ(besideOf(preview, "TOTAL DEVOLUCION EFECTIVO:"), "25.50");
    // A preview then a PDF: the total starts again.
    const QString file = dir.path() + "/dev.pdf";
    rpt::exportPdf(form.report(), file);
    // The same form has now been laid out twice; a total carried over from the preview would read
    // 51.00.
    EXPECT_DOUBLE_EQ(form.total(), 25.50);
    const QString text = pdfPages(file).join(' ').simplified();
    EXPECT_TRUE(text.contains("TOTAL DEVOLUCION: 25.50 TOTAL DEVOLUCION EFECTIVO: 25.50")) << text.toStdString();
}

TEST_F(SalesPrintoutsTest, BestSellersCountBoxesInBaseUnitsOrEachPresentationApart)
{
    exec("INSERT INTO PRODUCTO_GRAL (CIA, MATERIAL, NOMBRE) VALUES (1, 'REF600', 'REFRESCO 600')");
    exec("INSERT INTO UNIDAD (CVE_UNIDAD, DESCRIPCION) VALUES (71, 'CAJA12')");
    // The 3 boxes hold 12 units each, so in base units the product sold 3 * 12 + 5 = 41; the
    // cancelled sale would raise that to 141 if it counted.
    sale(2, 40);
    goods(2, 40, 1, "REF600", "7500000000012", 71, 3, 120, 12);
    goods(2, 40, 2, "REF600", "7500000000029", 1, 5, 10, 1);
    sale(2, 41, 20, 5);  // cancelled
    goods(2, 41, 1, "REF600", "7500000000029", 1, 100, 10, 1);
    datos.FEC_INI = SALE_TIME.date();
    datos.FEC_FIN = SALE_TIME.date();

    TMapString byUnit{{"XUNIDAD", "1"}};
    datos.PARAMS_R = &byUnit;
    TFMASVENDIDO units;
    QStringList texts = textsOf(render(units, "QRMASVENDIDOS"));
    EXPECT_EQ(count(texts, "41.00"), 1) << texts.join('|').toStdString();
    EXPECT_TRUE(texts.contains("LO MAS VENDIDO"));
    EXPECT_FALSE(texts.contains("7500000000012"));

    // Without XUNIDAD the quantities stay as sold, with a row for each barcode. The order then
    // follows those quantities: 5 pieces come before 3 boxes, even though the boxes hold 36 units.
    TMapString none;
    datos.PARAMS_R = &none;
    TFMASVENDIDO barcodes;
    texts = textsOf(render(barcodes, "QRMASVENDIDOS"));
    EXPECT_EQ(count(texts, "3.00"), 1) << texts.join('|').toStdString();
    EXPECT_EQ(count(texts, "5.00"), 1);
    EXPECT_EQ(texts.indexOf("5.00") < texts.indexOf("3.00"), true);  // largest first
    EXPECT_TRUE(texts.contains("7500000000012"));
    EXPECT_TRUE(texts.contains("DEL 04/05/2026 AL 04/05/2026"));
}

TEST_F(SalesPrintoutsTest, SalesByProductListTheFirstAndLastDayWhole)
{
    const QDate first(2026, 5, 1), last(2026, 5, 3);
    // The moments sit on both sides of each limit: midnight opening 1 May and 23:59 on 3 May are
    // inside, the other two are outside. An upper limit of 3 May at midnight would lose folio 51.
    const std::pair<int, QDateTime> sales[] = {{50, QDateTime(first, QTime(0, 0))},
                                               {51, QDateTime(last, QTime(23, 59))},
                                               {52, QDateTime(last.addDays(1), QTime(0, 0))},
                                               {53, QDateTime(first.addDays(-1), QTime(23, 59))}};
    for (const auto& [folio, when] : sales) {
        sale(2, folio);
        dated(2, folio, when);
        goods(2, folio, 1, "P" + QString::number(folio), "CB", 1, 1, 10, 1);
    }
    datos.FEC_INI = first;
    datos.FEC_FIN = last;
    datos.PARAMS_R = nullptr;
    TFQRVENTAXPROD form;
    const QStringList texts = textsOf(render(form, "QVENTAXPROD"));
    EXPECT_TRUE(texts.contains("PRODUCTO P50"));
    EXPECT_TRUE(texts.contains("PRODUCTO P51"));
    EXPECT_FALSE(texts.contains("PRODUCTO P52"));
    EXPECT_FALSE(texts.contains("PRODUCTO P53"));
    EXPECT_TRUE(texts.contains("CONSULTA DEL 01/05/2026 AL 03/05/2026"));
    EXPECT_TRUE(texts.contains("VENTA POR PRODUCTOS"));
}

TEST_F(SalesPrintoutsTest, AllInvoicesListActiveAndCancelledWithTheSumOfTheirBalances)
{
    const auto invoice = [&](int folio, double importe, double pagado, int status) {
        exec("INSERT INTO CARTERA (CIA, TIPO_DOC, SERIE, FOLIO, FAC_ALM, CLIENTE, FECHA, IMPORTE, PAGADO, STATUS, "
             "TIPO_PAGO) VALUES (1, 1, 'A', :F, 'ALM1', 2, :D, :I, :P, :S, 1)",
             {{"F", folio}, {"D", SALE_TIME}, {"I", importe}, {"P", pagado}, {"S", status}});
    };
    // Balances are IMPORTE - PAGADO: 1000 - 250 = 750 for the active invoice and 300 - 0 = 300 for
    // the cancelled one (STATUS 5).
    invoice(101, 1000, 250, 0);
    invoice(102, 300, 0, 5);
    datos.TIPO_DOC = 1;
    datos.FEC_INI = datos.FEC_FIN = SALE_TIME.date();
    // -1 asks for both statuses, and the cancelled balance is part of the sum: 750 + 300 =
    // 1,050.00. With 0 further down, just the active 750.00 remains.
    datos.STATUS = -1;
    TFQRALL_FAC form;
    rpt::Document doc = render(form);
    QStringList texts = textsOf(doc);
    EXPECT_EQ(count(texts, "A"), 1) << texts.join('|').toStdString();
    EXPECT_EQ(count(texts, "C"), 1);
    EXPECT_EQ(besideOf(doc, "TOTAL SALDO"), "1,050.00");
    for (const char* text : {"CONSULTA DE FACTURAS", "ACTIVA = A", "CANCELADA = C", "A101", "A102", "Pag. 1"})
        EXPECT_TRUE(texts.contains(text)) << text;

    datos.STATUS = 0;
    TFQRALL_FAC active;
    doc = render(active);
    EXPECT_EQ(besideOf(doc, "TOTAL SALDO"), "750.00");
    EXPECT_FALSE(textsOf(doc).contains("C"));
}

TEST_F(SalesPrintoutsTest, TheExitTicketShowsItsTotalAndMessagesWithOrWithoutItsBarcode)
{
    // 2 * (10 - 1) + 1 * 5.25 = 23.25. The discount is per unit; taken once per line it would give
    // 24.25.
    exitLine(1, "CB1", 2, 10, 1);
    exitLine(2, "CB2", 1, 5.25, 0);
    datos.FOL = 880;
    datos.FECHA = "04/05/2026 12:30:00";
    datos.PRINT2 = "CAJA";
    datos.PATH_CODBAR = dir.path() + "/no_existe";
    settings["CN"] = "CAJA1";
    TMapString messages{{"MSG_HEADER_PREV", "PASE A CAJA"}, {"MSG_FOOT_PREV", "GRACIAS"}};
    datos.PARAMS_R = &messages;
    TFQRFOL_SAL form;
    rpt::Document doc = render(form);
    EXPECT_EQ(besideOf(doc, "TOTAL:  $"), "23.25");
    const QStringList texts = textsOf(doc);
    for (const char* text : {"PASE A CAJA", "GRACIAS", "CAJA1", "880", "04/05/2026 12:30:00"})
        EXPECT_TRUE(texts.contains(text)) << text;
    EXPECT_EQ(form.report().printerName, "CAJA");

    // The message map is gone as well, but the error has to name CN, the setting without which
    // PRINT_RPT refuses to go on.
    datos.PARAMS_R = nullptr;
    settings.remove("CN");
    TFQRFOL_SAL missing;
    EXPECT_EQ(errorOf([&] { missing.PRINT_RPT(datos); }), "NO SE ENCONTRO PARAMETRO DEL SISTEMA:CN");
}

TEST_F(SalesPrintoutsTest, TheExitWithPricesSumsRowsAndWordsAlikeOnEveryRendering)
{
    exitLine(1, "CB1", 3, 10.005, 0);  // 30.015 rounds to 30.02
    // 5.25 - 0.25 = 5.00, so the rounded rows give 30.02 + 5.00 = 35.02. Summing unrounded amounts
    // gives 35.015, which could print differently from the rows above it.
    exitLine(2, "CB2", 1, 5.25, 0.25);
    datos.FOL = 880;
    datos.ID_CLI = 2;
    datos.FECHA = "04/05/2026";
    TFQRSAL_ALM_PRECIOS form;
    const rpt::Document first = render(form);
    // Renders the report again without another PRINT_RPT, so the total has to restart by itself;
    // carried over it would reach 70.04, and the amount in words would no longer match.
    const rpt::Document again = rpt::render(form.report());
    for (const rpt::Document* doc : {&first, &again}) {
        EXPECT_EQ(besideOf(*doc, "TOTAL $"), "35.02");
        EXPECT_TRUE(textsOf(*doc).contains(TDMod::cantidad_letra(35.02)));
    }
    EXPECT_DOUBLE_EQ(form.total(), 35.02);
    const QStringList texts = textsOf(first);
    for (const char* text : {"SALIDA DE ALMACEN", "ABARROTES DEMO", "COMERCIALIZADORA DEL NORTE SA DE CV", "880"})
        EXPECT_TRUE(texts.contains(text)) << text;
}

TEST_F(SalesPrintoutsTest, ALineLabelPrintsItsSaleOnlyWhenTheLineHasADescription)
{
    line(2, 15, 2, "GALLETAS", 1, 12.00, 0);
    datos.CTRL = 2;
    datos.PRODUCTO = "GALLETAS";
    // The spaces around the name must be trimmed before it becomes the printer name.
    settings["PRINTER1"] = " ETIQUETAS ";
    TFQRETI bare;
    QStringList texts = textsOf(render(bare));
    // Comparing the entire list proves that nothing of the sale is printed, just the company and
    // the fixed titles.
    EXPECT_EQ(texts, QStringList({"ABARROTES DEMO", "FOLIO", "FECHA", "CLIENTE"}));
    EXPECT_EQ(bare.report().printerName, "ETIQUETAS");

    datos.CTRL = 1;
    datos.PRODUCTO = "REFRESCO";
    TFQRETI labelled;
    texts = textsOf(render(labelled));
    for (const QString& text : {QString("15"), QString("04/05/2026 12:30:00"), QString("REFRESCO"), DETAIL,
                                QString("COMERCIALIZADORA DEL NORTE SA DE CV")})
        EXPECT_TRUE(texts.contains(text)) << text.toStdString();
}

TEST_F(SalesPrintoutsTest, TheExitByClassificationPrintsOnlyThatClassificationsLines)
{
    exec("INSERT INTO CLASIFICACION (ID_CLASIFICACION, DESC_CLASIFICACION) VALUES (3, 'BEBIDAS')");
    exec("INSERT INTO CLASIFICACION (ID_CLASIFICACION, DESC_CLASIFICACION) VALUES (4, 'GALLETAS')");
    exec("INSERT INTO PRODUCTO_GRAL (CIA, MATERIAL, NOMBRE, ID_CLASIFICACION) VALUES (1, 'PRO001', 'REFRESCO', 3)");
    exec("INSERT INTO PRODUCTO_GRAL (CIA, MATERIAL, NOMBRE, ID_CLASIFICACION) VALUES (1, 'PRO009', 'MARIAS', 4)");
    // The line carries its own name, PRODUCTO PRO009, while the catalogue calls the product
    // MARIAS; the checks look for the line's name. Its classification, 4, comes from the catalogue
    // row.
    goods(2, 15, 2, "PRO009", "CB9", 1, 1.5, 8, 1);
    datos.INDICE_CLAS = 3;
    datos.PRINT2 = "BODEGA";
    TfQRSAL_ALMXCLAS form;
    rpt::Document doc = render(form);
    const QStringList texts = textsOf(doc);
    EXPECT_TRUE(texts.contains("REFRESCO " + DETAIL)) << texts.join('|').toStdString();
    EXPECT_FALSE(texts.contains("PRODUCTO PRO009"));
    EXPECT_EQ(besideOf(doc, "SALIDA DEL ALMACEN:"), "BEBIDAS");
    EXPECT_EQ(besideOf(doc, "TRX"), "880");
    EXPECT_EQ(besideOf(doc, "CLIENTE:"), "COMERCIALIZADORA DEL NORTE SA DE CV");
    EXPECT_TRUE(texts.contains("2"));
    EXPECT_EQ(form.report().printerName, "BODEGA");

    datos.INDICE_CLAS = 4;
    TfQRSAL_ALMXCLAS other;
    const QStringList otherTexts = textsOf(render(other));
    EXPECT_TRUE(otherTexts.contains("PRODUCTO PRO009"));
    EXPECT_TRUE(otherTexts.contains("1.5"));
    EXPECT_FALSE(otherTexts.contains("REFRESCO " + DETAIL));
}
