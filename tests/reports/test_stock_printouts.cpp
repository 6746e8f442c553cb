/*
 * Checks stock printouts (transfers, direct movements, the stock card and the transfer
 * verification) against rows written straight into a fresh database copy. A test inserts its rows,
 * sets the selection in datos and renders a form; titles, totals and running balances are then
 * read back from the document or an exported PDF. Much of it guards against totals that grow when
 * the same form is laid out again and date ranges that lose part of their last day. The last test
 * examines the words of the PDF pages, so it also covers layout.
 */
#include "SaleTicketFixture.h"
#include "platform/report/ReportOutput.h"
#include "reports/print/LayoutParts.h"
#include "reports/print/StockPrintouts.h"
#include "support/PdfWords.h"
#include "support/TestTools.h"
#include <QRegularExpression>

namespace {

const QDate DAY1(2026, 3, 9);

// Warehouse ALM1 and ALM2 with product M (presentation "CB-M") and transfers, counts and
// movements written by each test.
class StockPrintoutsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Each test works on its own fresh copy, so folios can be reused between tests. ALM1 is
        // not inserted here; the tests rely on the copied database having it as ALMACEN GENERAL.
        conn =
            std::make_unique<TCON_DB>(TestDb::freshCopy("stock_printouts"), TestDb::USER_LINE, TestDb::PASSWORD_LINE);
        exec("INSERT INTO ALMACEN (CIA, CLAVE, DESCRIPCION, UBICACION, TIPO, ID_KEY) VALUES (1, 'ALM2', "
             "'BODEGA NORTE', 1, 'L', '2')");
        exec("INSERT INTO PRODUCTO_GRAL (CIA, MATERIAL, NOMBRE) VALUES (1, 'M', 'PRODUCTO M')");
        exec("INSERT INTO PRODUCTO_GRAL (CIA, MATERIAL, NOMBRE) VALUES (1, 'N', 'PRODUCTO N')");
        exec("INSERT INTO MATERIA (CIA, MATERIAL, CB, NOMBRE, FACTOR_CONV, UNIDAD, P_V_MOST) VALUES (1, 'M', "
             "'CB-M', 'PRODUCTO M', 1, 1, 12.5)");
        datos.CONN = conn.get();
        datos.PARAMS_S = &settings;
        settings = {{"NOM_SYS", "ABARROTES DEMO"}, {"NOMBRE_USER", "ADMINISTRADOR"}};
    }

    void exec(const QString& sql, const QVariantMap& params = {}) { execSql(*conn, sql, params); }

    void transferHead(int folio, const QDateTime& when)
    {
        // TIPO_ING 23 and the folio are repeated in the rows written by box(), which ties the
        // boxes to this head. CAJAS stays 1 however many boxes a test adds.
        exec("INSERT INTO ENT_CAJAS (FOLIO, PROV, FECHA, CAJAS, TIPO_ING, CAM_OR, CAM_DEST, OBSERVA) VALUES (:F, "
             "'ABC', :D, 1, 23, 'ALM1', 'ALM2', 'ANDEN 3')",
             {{"F", folio}, {"D", when}});
    }
    void box(int folio, int n, const QString& product, double kgs, double price, double received = 0)
    {
        // The box number goes into FECHA and, behind the folio, into ID_CAJA: box 1 of folio 812
        // is "812-1" and cannot clash with box 1 of another folio. KGS_VER is the received
        // quantity.
        exec("INSERT INTO INV_CAJAS (ID_CIA, ID_MATERIAL, ID_PROD, ID_ALMACEN, ID_CAJA, FECHA, KGS, KGS_REST, "
             "STATUS, TIPO_ING, FOLIO_ENT, PRODUCTO, CB, PVENTA, N_CAJAS, FACTOR_CONV, KGS_VER) VALUES (1, :P, "
             "'ABC', 'ALM2', :C, :N, :K, :K, 1, 23, :F, :P, :CB, :PV, 1, 1, :KV)",
             {{"P", product},
              {"C", QString("%1-%2").arg(folio).arg(n)},
              {"N", n},
              {"K", kgs},
              {"F", folio},
              {"CB", "CB-" + product},
              {"PV", price},
              {"KV", received}});
    }

    rpt::Document render(ReportForm& form)
    {
        form.PRINT_RPT(datos);
        return rpt::render(*form.component());
    }

    // Members are destroyed in reverse order, so datos goes before the settings and the connection
    // it points to; keep it last.
    std::unique_ptr<TCON_DB> conn;
    TMapString settings;
    TDATA_GEN datos;
};

// The text right of a title on one page.
QString besideOn(const rpt::Page& page, const QString& title)
{
    // besideOf takes a document, so the page is put into one of its own. That keeps a title
    // missing on this page from being answered by another page.
    rpt::Document one;
    one.pages << page;
    return besideOf(one, title);
}

}  // namespace

TEST_F(StockPrintoutsTest, TheTransferTotalsItsBoxesOnEveryLetterPageAndOnceOnTheTicket)
{
    transferHead(812, QDateTime(DAY1, QTime(9, 30)));
    // 3 boxes * 2 * 10.50 = 63.00, with 21 for each line.
    for (int n = 1; n <= 3; ++n)
        box(812, n, "M", 2, 10.50);
    datos.FOL = 812;
    {
        TFqrtraspaso2 letter;
        const rpt::Document doc = render(letter);
        EXPECT_EQ(besideOf(doc, "TOTAL $"), "63.00");
        EXPECT_EQ(besideOf(doc, "TRASPASO NO:"), "812");
        EXPECT_EQ(besideOf(doc, "ALMACEN ORIGEN:"), "ALMACEN GENERAL");
        EXPECT_EQ(besideOf(doc, "ALMACEN DESTINO:"), "BODEGA NORTE");
        EXPECT_EQ(besideOf(doc, "FECHA TRASPASO:"), "09/03/2026 09:30:00");
        EXPECT_EQ(besideOf(doc, "OBSERVACIONES:"), "ANDEN 3");
        EXPECT_EQ(besideOf(doc, "USUARIO:"), "ADMINISTRADOR");
        EXPECT_EQ(besideOf(doc, "SISTEMA:"), "ABARROTES DEMO");
        EXPECT_EQ(textsOf(doc).count("21"), 3);  // each line's total
        TFqrtraspasoTICKET ticket;
        const rpt::Document roll = render(ticket);
        EXPECT_EQ(besideOf(roll, "TOTAL: $"), "63.00");
        EXPECT_EQ(besideOf(roll, "ORIGEN:"), "ALMACEN GENERAL");
        EXPECT_EQ(textsOf(roll).count("FIRMA RECIBIO"), 1);
    }

    // Three letter pages: the whole transfer's total on each.
    for (int n = 4; n <= 150; ++n)
        box(812, n, "M", 2, 10.50);
    // Now 150 boxes * 21.00 = 3,150.00. A subtotal per page would fail here, since the lines are
    // spread over the pages.
    TFqrtraspaso2 letter;
    const rpt::Document doc = render(letter);
    // ASSERT stops the test on too few pages; on an empty list the loop below would pass without
    // checking anything.
    ASSERT_GE(doc.pages.size(), 3);
    for (const rpt::Page& page : doc.pages)
        EXPECT_EQ(besideOn(page, "TOTAL $"), "3,150.00");
    // A PDF of the same form prints the same total, not a doubled one.
    const QString file = TestDb::runDir() + "/traspaso.pdf";
    rpt::exportPdf(letter.report(), file);
    EXPECT_TRUE(pdfPages(file).last().contains("3,150.00"));
}

TEST_F(StockPrintoutsTest, AFolioWithoutHeadOrSettingsPrintsEmptyLabelsAndAZeroTotal)
{
    settings.clear();
    datos.FOL = 999;
    for (const bool roll : {false, true}) {
        std::unique_ptr<TransferPrintout> form;
        if (roll)
            form = std::make_unique<TFqrtraspasoTICKET>();
        else
            form = std::make_unique<TFqrtraspaso2>();
        const rpt::Document doc = render(*form);
        EXPECT_EQ(besideOf(doc, roll ? "TOTAL: $" : "TOTAL $"), ".00");
        for (const char* label : {"QRLSISTEMA", "QRLUSUARIO", "QRLORIGEN", "QRLDESTINO", "QRLFECHATRAS", "QRLOBSERVA"})
            if (form->report().findItem(label)) {
                // The guard above skips labels that a layout does not have, so one list serves
                // both forms. With no head row and no settings, the captions must end up empty.
                EXPECT_EQ(layoutparts::labelOf(form->report(), label).caption, "") << label;
            }
        EXPECT_EQ(besideOf(doc, "TRASPASO NO:"), "999");
    }
}

TEST_F(StockPrintoutsTest, DirectMovementsTotalTheWholeTransactionWithOrWithoutEmptyRows)
{
    // Kind 0 is an entry and 1 an exit: entries 2 * 10.00 + 1 * 5.00 = 25.00, exits 1 * 4.00,
    // balance 21.00. Row 4 has quantity 0, so it adds nothing despite its price, and it is the row
    // that onlyWithQuantity hides. CANTIDAD_FISICA is 3 throughout, so totals taken from it would
    // not match.
    const struct {
        int ctrl;
        const char* product;
        int kind;
        double qty, price;
    } rows[] = {{1, "M", 0, 2, 10.00}, {2, "N", 0, 1, 5.00}, {3, "N", 1, 1, 4.00}, {4, "Z", 0, 0, 7.00}};
    for (const auto& r : rows)
        exec("INSERT INTO MOV_DIRECTOS (ID_TRANS, CTRL, FECHA_MOV, ALM, PRODUCTO, CANTIDAD, CB, TIPO_MOV, CIA, "
             "STATUS_TRANS, ID_MOV, CANTIDAD_FISICA, PRECIO_COMPRA) VALUES (30, :C, :D, 'ALM1', :P, :Q, :CB, :K, 1, 5, "
             "700 + :C, 3, :PR)",
             {{"C", r.ctrl},
              {"D", QDateTime(DAY1, QTime(10, 0))},
              {"P", r.product},
              {"Q", r.qty},
              {"CB", QString("CB-") + r.product},
              {"K", r.kind},
              {"PR", r.price}});
    datos.FOL = 30;
    datos.ALM = "ALM1";
    datos.NOM_CIA = "ABARROTES DEMO";
    for (const bool onlyWithQuantity : {false, true}) {
        datos.B_BOOLEAN = onlyWithQuantity;
        TFQRMOV_DIRECTOS form;
        const rpt::Document doc = render(form);
        EXPECT_EQ(besideOf(doc, "TOTAL ENTRADAS"), "25.00");
        EXPECT_EQ(besideOf(doc, "TOTAL SALIDAS"), "4.00");
        EXPECT_EQ(besideOf(doc, "SALDO"), "21.00");
        EXPECT_EQ(besideOf(doc, "FOLIO:"), "701");
        EXPECT_EQ(besideOf(doc, "TRANSACCION:"), "30");
        EXPECT_EQ(besideOf(doc, "SISTEMA:"), "ABARROTES DEMO");
        EXPECT_EQ(textsOf(doc).contains("Z"), !onlyWithQuantity);
        // Exactly one row is an exit. The pattern allows padding after the word but is anchored,
        // so "TOTAL SALIDAS" is not counted.
        EXPECT_EQ(textsOf(doc).filter(QRegularExpression("^SALIDA *$")).size(), 1);
    }
}

TEST_F(StockPrintoutsTest, TheMovementCardRunsTheStockThroughTheWholeLastDay)
{
    // 100 in stock before the movements below, which post their own stock.
    exec("INSERT INTO EXISTENCIA_SALDO (CIA,ALMACEN,MATERIAL,FINAL,UNIDADES,MODIFY,FECHA_MOD) VALUES "
         "(1,'ALM1','M',100,0,0,CURRENT_TIMESTAMP)");
    // Statuses 1 and 15 add stock and 21 takes it away: 100 + 20 = 120, 120 - 50 = 70, 70 + 5 =
    // 75. The last movement is at 18:00 on the closing day, so a range ending at that day's
    // midnight would miss it and close at 70.
    const struct {
        QDateTime when;
        int status;
        double qty;
        int order;
        const char* vale;
    } moves[] = {{QDateTime(DAY1, QTime(8, 0)), 1, 20, 0, "V-1"},
                 {QDateTime(DAY1, QTime(12, 0)), 21, 50, 880, "V-2"},
                 {QDateTime(DAY1.addDays(1), QTime(18, 0)), 15, 5, 0, "V-3"}};
    for (const auto& m : moves)
        exec("INSERT INTO MOVALM (CIA, ALMACEN, MATERIAL, FECHA, STATUS, CANTIDAD, ORDEN, VALE) VALUES (1, 'ALM1', "
             "'M', :D, :S, :Q, :O, :V)",
             {{"D", m.when}, {"S", m.status}, {"Q", m.qty}, {"O", m.order}, {"V", m.vale}});
    datos.PRODUCTO = "M";
    datos.ALM = "ALM1";
    datos.FEC_INI = DAY1;
    datos.FEC_FIN = DAY1.addDays(1);  // the last movement's day

    TFQRMOV_ALM3 card;
    const rpt::Document doc = render(card);
    const QStringList texts = textsOf(doc);
    const qsizetype first = texts.indexOf("120.00");
    // indexOf gives -1 for a missing text, which would count as lying before 70.00 in the next
    // check, so the test stops here instead.
    ASSERT_GE(first, 0) << texts.join('|').toStdString();
    EXPECT_LT(first, texts.indexOf("70.00"));
    EXPECT_LT(texts.indexOf("70.00"), texts.indexOf("75.00"));
    // A movement with an order shows the order, 880, in place of its V-2; with ORDEN 0 the VALE
    // itself is printed, as for V-3.
    EXPECT_TRUE(texts.contains("880"));
    EXPECT_FALSE(texts.contains("V-2"));
    EXPECT_TRUE(texts.contains("V-3"));
    EXPECT_EQ(besideOf(doc, "INV. INICIAL:"), "100");
    EXPECT_EQ(besideOf(doc, "EXISTENCIAS:"), "75.0");
    EXPECT_TRUE(texts.contains("CB-M"));
    // A second pass (printing from the preview, the PDF) starts again from the opening stock.
    const QString file = TestDb::runDir() + "/cardex.pdf";
    // Had the balance been carried over from the first pass, this one would start at 75 and print
    // 95.00 for the first movement.
    rpt::exportPdf(card.report(), file);
    const QString pdf = pdfPages(file).join(' ').simplified();
    EXPECT_TRUE(pdf.contains("120.00") && pdf.contains("70.00") && pdf.contains("75.00")) << pdf.toStdString();
    EXPECT_TRUE(pdf.contains("EXISTENCIAS: 75.0")) << pdf.toStdString();

    // A range without movements: the opening and closing stock alone.
    datos.FEC_INI = DAY1.addDays(5);
    datos.FEC_FIN = DAY1.addDays(6);
    TFQRMOV_ALM3 quiet;
    const rpt::Document none = render(quiet);
    EXPECT_EQ(besideOf(none, "INV. INICIAL:"), "75");
    EXPECT_EQ(besideOf(none, "EXISTENCIAS:"), "75.0");
}

TEST_F(StockPrintoutsTest, TheVerificationReportGroupsEachFolioThroughTheLastDay)
{
    // 23:30 belongs to the requested day and midnight of the next day does not, so folio 90 is
    // expected and folio 91 is not.
    transferHead(90, QDateTime(DAY1, QTime(23, 30)));
    box(90, 1, "M", 10, 1, 9);
    box(90, 2, "N", 4, 1, 4);
    transferHead(91, QDateTime(DAY1.addDays(1), QTime(0, 0)));
    box(91, 1, "M", 1, 1, 1);
    datos.FEC_INI = DAY1;
    datos.FEC_FIN = DAY1;
    TFQRTraspasosVerifi all;
    const rpt::Document doc = render(all);
    const QStringList texts = textsOf(doc);
    // A single FOLIO: title for two boxes shows that the heading belongs to the group, and that
    // folio 91 is left out.
    EXPECT_EQ(texts.count("FOLIO:"), 1);
    EXPECT_EQ(texts.count("PZAS ENVIADAS"), 1);
    EXPECT_EQ(texts.count("PZAS RECIBIDAS"), 1);
    EXPECT_EQ(texts.count("DIFERENCIA"), 1);
    EXPECT_TRUE(texts.contains("PRODUCTO M") && texts.contains("PRODUCTO N")) << texts.join('|').toStdString();
    EXPECT_EQ(besideOf(doc, "FOLIO:"), "90");
    EXPECT_EQ(besideOf(doc, "PROCESO ORIGEN:"), "ALM1");

    datos.PRODUCTO = "N";
    TFQRTraspasosVerifi one;
    const QStringList onlyN = textsOf(render(one));
    EXPECT_FALSE(onlyN.contains("PRODUCTO M"));
    EXPECT_TRUE(onlyN.contains("PRODUCTO N"));
}

// A transfer of sixty boxes and a card of sixty movements run to a second page: labelled fields
// filled, the title above the column titles, nothing over anything; the card heads every page
// with its title and column titles (the transfer's column titles belong to its first-page title
// band). The PDFs stay in build/tests/printout-pages/.
TEST_F(StockPrintoutsTest, ATransferAndACardOfTwoPagesReadCleanly)
{
    // The name is stored in both tables, so the long text reaches the print whichever of them a
    // form reads, and it puts the column widths to the test.
    exec("UPDATE PRODUCTO_GRAL SET NOMBRE='LECHE ENTERA ULTRAPASTEURIZADA DESLACTOSADA 1 L' WHERE MATERIAL='M'");
    exec("UPDATE MATERIA SET NOMBRE='LECHE ENTERA ULTRAPASTEURIZADA DESLACTOSADA 1 L' WHERE MATERIAL='M'");
    transferHead(812, QDateTime(DAY1, QTime(9, 30)));
    for (int n = 1; n <= 60; ++n)
        box(812, n, "M", 2, 10.50);
    exec("INSERT INTO EXISTENCIA_SALDO (CIA,ALMACEN,MATERIAL,FINAL,UNIDADES,MODIFY,FECHA_MOD) VALUES "
         "(1,'ALM1','M',100,0,0,CURRENT_TIMESTAMP)");
    // One movement a minute from 08:00 to 08:59, in and out by turns, so the stock swings between
    // 101 and 100 and ends where it began.
    for (int n = 0; n < 60; ++n)
        exec("INSERT INTO MOVALM (CIA, ALMACEN, MATERIAL, FECHA, STATUS, CANTIDAD, ORDEN, VALE) VALUES (1, 'ALM1', "
             "'M', :D, :S, 1, 0, :V)",
             {{"D", QDateTime(DAY1, QTime(8, 0)).addSecs(60 * n)},
              {"S", n % 2 ? 21 : 1},
              {"V", QString("V-%1").arg(n)}});
    datos.FOL = 812;
    datos.PRODUCTO = "M";
    datos.ALM = "ALM1";
    datos.FEC_INI = DAY1;
    datos.FEC_FIN = DAY1;

    TFqrtraspaso2 transfer;
    TFQRMOV_ALM3 card;
    const struct {
        ReportForm& form;
        QString file, title;
        QStringList labels;
        QString heads;
        bool headedPages;
    } printouts[] = {
        {transfer, "traspaso", "TRASPASO NO:",
         QStringList{"TRASPASO NO:", "FECHA IMPRESION:", "SISTEMA:", "USUARIO:", "ALMACEN ORIGEN:", "ALMACEN DESTINO:",
                     "FECHA TRASPASO:", "OBSERVACIONES:", "TOTAL $"},
         "ID PROD", false},
        {card, "cardex", "CONSULTA MOVIMIENTOS ALMACEN",
         QStringList{"CONSULTA MOVIMIENTOS DEL ALMACEN DEL", "INV. INICIAL:", "EXISTENCIAS:"}, "TIPO MOV", true},
    };
    for (const auto& p : printouts) {
        SCOPED_TRACE(p.file.toStdString());
        p.form.PRINT_RPT(datos);
        const QString file = keptPdfPath(p.file);
        rpt::exportPdf(*p.form.component(), file);
        const QList<PdfWord> words = pdfWords(file);
        EXPECT_GE(pageCount(words), 2);
        // The helpers' results are joined and compared with an empty text, so a failure message
        // names the offending entries and not just their number.
        EXPECT_EQ(emptyHeadingFields(words, p.labels).join('\n').toStdString(), "");
        EXPECT_EQ(printedAboveTitle(words, p.title, {p.heads}).join('\n').toStdString(), "");
        if (p.headedPages) {
            EXPECT_GE(findPhrase(words, p.heads, 1), 0);
        }
        EXPECT_EQ(overlappingWords(words).join('\n').toStdString(), "");
    }
}
