/*
 * Checks three families of printed logistics reports (packing lists, the inventory ticket and the
 * route sheet) by rendering them against a real database copy and reading the texts back from the
 * laid-out pages. Each test writes its own rows, sets the selection fields in the shared data
 * record, then passes that record to a form, which must be filled before its component is
 * rendered. The packing-list and route tests also export the same report to PDF after the first
 * rendering, so sums that survive from one pass to the next show up as wrong totals.
 */
#include "SaleTicketFixture.h"
#include "platform/report/ReportOutput.h"
#include "reports/print/LayoutParts.h"
#include "reports/print/LogisticsPrintouts.h"
#include "support/TestErrors.h"
#include "support/TestTools.h"
#include <QSet>

namespace {

// Products A, B and C, packing list 40 of warehouse ALM1, and the routes written by each test.
class LogisticsPrintoutsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Each test gets its own database copy, so boxes, stock and payments written by one test
        // can't change another's totals.
        conn = std::make_unique<TCON_DB>(TestDb::freshCopy("logistics_printouts"), TestDb::USER_LINE,
                                         TestDb::PASSWORD_LINE);
        exec("INSERT INTO ALMACEN (CIA, CLAVE, DESCRIPCION, UBICACION, TIPO, ID_KEY) VALUES (1, 'ALM2', "
             "'BODEGA NORTE', 1, 'L', '2')");
        for (const char* p : {"A", "B", "C"}) {
            exec("INSERT INTO PRODUCTO_GRAL (CIA, MATERIAL, NOMBRE) VALUES (1, :P, :N)",
                 {{"P", p}, {"N", QString("PRODUCTO ") + p}});
            exec("INSERT INTO MATERIA (CIA, MATERIAL, CB, NOMBRE, FACTOR_CONV, UNIDAD, P_V_MOST, STATUS) VALUES (1, "
                 ":P, :CB, :N, 1, 1, 12.5, 1)",
                 {{"P", p}, {"CB", QString("CB-") + p}, {"N", QString("PRODUCTO ") + p}});
        }
        exec("INSERT INTO ROMANEO_MARCA (ID_MARCA, DESC_MARCA) VALUES (1, 'HUERTA DEL VALLE')");
        // Only CB-A gets a brand row. The spaces around the description are deliberate: the
        // packing list is expected to print "MANZANA ROJA" without them.
        exec("INSERT INTO ROMANEO_PROD_MARCA (CB_PROD, ID_MARCA, DESC_PRODUCTO_PROD) VALUES ('CB-A', 1, "
             "' MANZANA ROJA ')");
        settings = {{"NOM_SYS", "ABARROTES DEMO"}};
        // The record holds plain pointers to the fixture's connection and settings, so a later
        // change to the settings is seen by the next form without assigning them again.
        datos.CONN = conn.get();
        datos.PARAMS_S = &settings;
        datos.FOL = 40;
        datos.FECHA = "09/03/2026";
        datos.USUARIO = "ADMIN";
    }

    void exec(const QString& sql, const QVariantMap& params = {}) { execSql(*conn, sql, params); }

    // Boxes of a product in packing list 40, numbered from ctrl.
    void boxes(const QString& product, int count, double weight, int ctrl)
    {
        // Both quantities start equal; a test that needs a corrected weight updates one
        // afterwards. Numbers run on from ctrl, so boxes("C", 11, 10, 20) writes 20 to 30, clear
        // of product A's 1 to 5 in the same list.
        for (int i = 0; i < count; ++i)
            exec("INSERT INTO ROMANEO_DATA_DET (NOTRX, CTRL, CB_PROD, IDPROD, CANTIDAD, CANTIDAD_OR, STATUSBOX) "
                 "VALUES (40, :C, :CB, :P, :K, :K, 10)",
                 {{"C", ctrl + i}, {"CB", "CB-" + product}, {"P", product}, {"K", weight}});
    }
    void stock(const QString& warehouse, const QString& product, double final)
    {
        exec("INSERT INTO EXISTENCIA_SALDO (CIA,ALMACEN,MATERIAL,FINAL,UNIDADES,MODIFY,FECHA_MOD) VALUES "
             "(1,:A,:M,:F,0,0,CURRENT_TIMESTAMP)",
             {{"A", warehouse}, {"M", product}, {"F", final}});
    }

    rpt::Document render(ReportForm& form)
    {
        // The form has to load its data from the record first; only then does its component have
        // something to lay out.
        form.PRINT_RPT(datos);
        return rpt::render(*form.component());
    }

    std::unique_ptr<TCON_DB> conn;
    TMapString settings;
    TDATA_GEN datos;
};

// The box lines printed: one entry per line (page and height) holding its texts.
QList<QStringList> boxLines(const rpt::Document& doc)
{
    QList<QStringList> lines;
    for (const rpt::Page& page : doc.pages) {
        // A fresh map per page keeps lines at the same height on different pages apart. Its keys
        // are sorted, so lines come out from top to bottom, while texts within a line keep their
        // element order.
        QMap<double, QStringList> byY;
        for (const rpt::Element& e : page.elements)
            if (e.kind == rpt::Element::Kind::Text)
                byY[e.rect.y()] << e.text;
        // A box prints as number, dash and weight in separate texts, so a text that is exactly "-"
        // marks a box line; headings and totals are dropped.
        for (const QStringList& texts : byY)
            if (texts.contains("-"))
                lines << texts;
    }
    return lines;
}

}  // namespace

TEST_F(LogisticsPrintoutsTest, PackingListsPrintEveryBoxInLinesOfTheirWidth)
{
    boxes("A", 5, 10, 1);
    // Box 1 now differs from its original weight, which is what the asterisk in "12.50*" shows.
    // Product A weighs 12.50 + 4 x 10 = 52.50, as in its row below.
    exec("UPDATE ROMANEO_DATA_DET SET CANTIDAD = 12.50, CANTIDAD_OR = 12.00 WHERE NOTRX = 40 AND CTRL = 1");
    boxes("C", 11, 10, 20);
    // The rows of the packing-list business; B has no box assigned.
    datos.OBJETOS_VARIOS = {
        {{{"DESCPROD", "PRODUCTO A"}, {"CAJAS", "5"}, {"TOTALPESO", "52.50"}, {"CB_PROD", "CB-A"}},
         {{"DESCPROD", "PRODUCTO B"}, {"CAJAS", "3"}, {"TOTALPESO", "30.00"}, {"CB_PROD", "CB-B"}},
         {{"DESCPROD", "PRODUCTO C"}, {"CAJAS", "11"}, {"TOTALPESO", "110.00"}, {"CB_PROD", "CB-C"}}}};

    TFQRROMANEODET roll;
    const rpt::Document doc = render(roll);
    QList<QStringList> lines = boxLines(doc);
    ASSERT_EQ(lines.size(), 2 + 3);  // A: 4 + 1; C: 4 + 4 + 3
    EXPECT_EQ(lines[0].mid(0, 3), QStringList({"1", "-", "12.50*"}));
    EXPECT_EQ(lines[1], QStringList({"5", "-", "10.00"}));  // the three other columns stay off
    EXPECT_EQ(lines[2].first(), "1");                       // C starts again at 1
    // Eleven boxes at four per line leave 11 - 8 = 3 on the last one, numbered 9 to 11 by position
    // rather than by their CTRL values 28 to 30.
    EXPECT_EQ(lines[4], QStringList({"9", "-", "10.00", "10", "-", "10.00", "11", "-", "10.00"}));
    // Totals come from the product rows, not the boxes found: 5 + 3 + 11 = 19 and 52.50 + 30.00 +
    // 110.00 = 192.50, including B, which has no box rows.
    EXPECT_EQ(besideOf(doc, "TOTAL CAJAS:"), "19");
    EXPECT_EQ(besideOf(doc, "TOTAL PESO:"), "192.50");
    EXPECT_EQ(besideOf(doc, "SISTEMA:"), "ABARROTES DEMO");
    const QStringList texts = textsOf(doc);
    EXPECT_TRUE(texts.contains("HUERTA DEL VALLE") && texts.contains("MANZANA ROJA")) << texts.join('|').toStdString();
    EXPECT_TRUE(texts.contains("PRODUCTO B"));
    // A second rendering (the print after the preview) totals the same.
    const QString file = TestDb::runDir() + "/romaneo_det.pdf";
    rpt::exportPdf(roll.report(), file);
    // Totals carried over from the first rendering would give 38 here.
    EXPECT_TRUE(pdfPages(file).join(' ').simplified().contains("TOTAL CAJAS: 19"))
        << pdfPages(file).join(' ').toStdString();

    TFQRROMDETBIG letter;
    lines = boxLines(render(letter));
    ASSERT_EQ(lines.size(), 1 + 2);  // A: 5; C: 10 + 1
    // Ten boxes of three texts each fill a line in this wider layout.
    EXPECT_EQ(lines[1].size(), 30);
    EXPECT_EQ(lines[2], QStringList({"11", "-", "10.00"}));

    // Emptying the map is enough, since the record points to it; PRINT_RPT must then fail on the
    // missing system name.
    settings.clear();
    TFQRROMDETBIG withoutName;
    EXPECT_EQ(errorOf([&] { withoutName.PRINT_RPT(datos); }), "NO SE ENCONTRO PARAMETRO DEL SISTEMA:NOM_SYS");
}

TEST_F(LogisticsPrintoutsTest, TheInventoryTicketReadsABoundWarehouseListOrThePackingListDifferences)
{
    stock("ALM1", "A", 7);
    stock("ALM2", "A", 5);
    // Several warehouses travel in one string as quoted keys separated by commas; a single one can
    // also be given bare, as further down.
    datos.ALM = "'ALM1','ALM2'";
    datos.INDICE_CLAS = -1;
    datos.NOM_CIA = "ABARROTES DEMO";
    {
        TFQRINVENTICKET ticket;
        const rpt::Document doc = render(ticket);
        const QStringList texts = textsOf(doc);
        // The product prints once per warehouse, with 7 and 5 on separate lines and 12.00 as their
        // sum.
        EXPECT_EQ(texts.count("PRODUCTO A"), 2) << texts.join('|').toStdString();
        EXPECT_TRUE(texts.contains("7.00") && texts.contains("5.00"));
        EXPECT_EQ(besideOf(doc, "KGS:"), "12.00");
        EXPECT_TRUE(texts.contains("PEDIDO SUG"));
    }
    // This text is neither a bare key nor a list of quoted keys, so PRINT_RPT must refuse it and
    // repeat the whole value in its message.
    datos.ALM = "ALM1' OR '1'='1";
    TFQRINVENTICKET injected;
    EXPECT_EQ(errorOf([&] { injected.PRINT_RPT(datos); }), "ALMACEN NO VALIDO: ALM1' OR '1'='1");

    // Pre-inventory of packing list 40 in ALM1: A matches its stock, B does not.
    datos.ALM = "ALM1";
    // Switches the same form from listing stock to comparing the packing list with it. A has 7
    // boxed against 7 in stock; B has 2 x 4.5 = 9 against 3.
    datos.VARGEN = 1;
    boxes("A", 1, 7, 1);
    boxes("B", 2, 4.5, 2);
    stock("ALM1", "B", 3);
    TFQRINVENTICKET pre;
    const rpt::Document doc = render(pre);
    const QStringList texts = textsOf(doc);
    EXPECT_TRUE(texts.contains("PREINVENTARIO"));
    EXPECT_FALSE(texts.contains("PRODUCTO A"));
    EXPECT_TRUE(texts.contains("PRODUCTO B"));
    // Totals cover only the products printed: counting A as well would give 3 boxes and 16.00.
    EXPECT_EQ(besideOf(doc, "CAJAS:"), "2");
    EXPECT_EQ(besideOf(doc, "KGS:"), "9.00");

    // Two boxes of 1.5 now equal B's stock of 3, so it drops out. CANTIDAD_OR stays at 4.5, which
    // shows that the comparison uses CANTIDAD.
    exec("UPDATE ROMANEO_DATA_DET SET CANTIDAD = 1.5 WHERE NOTRX = 40 AND IDPROD = 'B'");
    TFQRINVENTICKET matched;
    EXPECT_FALSE(textsOf(render(matched)).contains("PRODUCTO B"));
}

TEST_F(LogisticsPrintoutsTest, TheRouteSheetShowsWhatEachDeliveryStillOwes)
{
    exec("INSERT INTO EMPLEADO (ID_EMPLEADO, ALIAS_EMP) VALUES (3, ' CHOFO ')");
    exec("INSERT INTO EMPLEADO (ID_EMPLEADO, ALIAS_EMP) VALUES (4, 'AYU')");
    exec("INSERT INTO VEHICULO (ID_VEHICULO, ALIAS_UNIDAD) VALUES (2, 'NP300')");
    exec("INSERT INTO RUTA (ID_RUTA, DESCRIPCION_RUTA, ID_CHOFER, ID_AYUDANTE, ID_VEHICULO, USUARIO_N, "
         "OBSERVACIONES) VALUES (5, 'NORTE', 3, 4, 2, 'ADMIN', 'SALIR TEMPRANO')");
    // Works whether or not the database copy already has client 2.
    exec("UPDATE OR INSERT INTO CLIENTES (CIA, CLAVE, NOMBRE) VALUES (1, 2, 'TIENDA LUPITA') MATCHING (CIA, CLAVE)");
    for (const auto& [folio, total] : {std::pair{101, 300.0}, std::pair{102, 80.0}}) {
        exec("INSERT INTO VENTA (CIA, TIPO_DOC, SERIE, FOLIO, TOTAL, FECHA, CLIENTE, STATUS, FAC_ALM) VALUES (1, 2, "
             "'0', :F, :T, '2026-03-09 10:00:00', 2, 0, 'ALM1')",
             {{"F", folio}, {"T", total}});
        exec("INSERT INTO RUTA_DET (ID_RUTA, CIA, TIPO_DOC, SERIE, FOLIO, STATUS_RD) VALUES (5, 1, 2, '0', :F, 0)",
             {{"F", folio}});
    }
    // Both payments go to sale 101, leaving 300 - 150 = 150 owed; sale 102 stays unpaid.
    for (const double amount : {100.0, 50.0})
        exec("INSERT INTO PAGOS (CIA, TIPO_DOC, SERIE, FOLIO, FAC_ALM, IMPORTE, TIPO_MOV) VALUES (1, 2, '0', 101, "
             "'ALM1', :I, 2)",
             {{"I", amount}});
    datos.FOLIO_RUTA = 5;
    datos.ALM = "ALM1";
    datos.NOM_CIA = "ABARROTES DEMO";

    TFQRRUTA sheet;
    const rpt::Document doc = render(sheet);
    const QStringList texts = textsOf(doc);
    // Appears twice because sale 101's paid and owed amounts are equal.
    EXPECT_EQ(texts.count("$150.00"), 2) << texts.join('|').toStdString();
    EXPECT_TRUE(texts.contains("$300.00"));
    // The zero paid on sale 102, printed without a digit before the point. Its 80.00 shows twice,
    // as total and as balance.
    EXPECT_TRUE(texts.contains("$.00"));
    EXPECT_EQ(texts.count("$80.00"), 2);
    // Sums the balances, 150 + 80, not the sale totals, which would give 380.
    EXPECT_EQ(besideOf(doc, "IMPORTE X  COBRAR"), "$230.00");
    EXPECT_EQ(besideOf(doc, "NUMERO DE ENTREGAS"), "2");
    EXPECT_EQ(besideOf(doc, "CHOFER:"), "CHOFO");
    EXPECT_EQ(besideOf(doc, "AYUDANTE:"), "AYU");
    EXPECT_EQ(besideOf(doc, "UNIDAD:"), "NP300");
    EXPECT_EQ(texts.count("HR ENTREGA"), 2);
    EXPECT_EQ(layoutparts::labelOf(sheet.report(), "LINI").caption, "");
    // The print after the preview starts its sum again.
    const QString file = TestDb::runDir() + "/ruta.pdf";
    rpt::exportPdf(sheet.report(), file);
    // A sum that wasn't restarted would read $460.00. The label has one space here and two above
    // because simplified() collapses runs of whitespace.
    EXPECT_TRUE(pdfPages(file).join(' ').simplified().contains("IMPORTE X COBRAR $230.00"));
}
