/*
 * Checks the stock and purchase reports against a small database whose contents are known to the
 * unit. Every test starts from a fresh copy, filled through committed statements that do not use
 * the connection under test, and hands the reports a data record pointing at that connection and
 * at the settings. Figures are checked both as rows returned by the TRPTS_ALM queries and as text
 * read back from the PDF of a form, which has to be filled before it is exported. The last test
 * looks at the layout instead, with enough products to pass one page.
 */
#include "core/base/TCON_DB.h"
#include "core/records/TDATA_GEN.h"
#include "platform/report/ReportOutput.h"
#include "reports/data/TRPTS_ALM.h"
#include "reports/print/StockReports.h"
#include "support/PdfWords.h"
#include "support/PrintTo.h"
#include "support/TestDb.h"
#include "support/TestSql.h"
#include "support/TestTools.h"
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// The report range covers both days in full: a purchase at 00:00 on the 1st and one at 23:00 on
// the 31st count, one at 00:00 on April 1 does not.
const QDate MARCH_1(2024, 3, 1);
const QDate MARCH_31(2024, 3, 31);

// Returns the message of the exception thrown by the work, or an empty string when nothing is
// thrown, so comparing with a non-empty message also proves the throw. Anything not derived from
// std::exception passes through and fails the test.
QString failure(const std::function<void()>& work)
{
    try {
        work();
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    }
    return {};
}

// Products A (presentations of 12, CAJA, and 1, PIEZA) and B (12 and 5, PAQUETE) with 30 units
// in ALM1; C (minimum 10, brand 1, grade 1, line 1) with 4 units in ALM1 and in ALM2; D
// (minimum 10, brand 2) with 1 unit in ALM1.
class StockReportsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        path = TestDb::freshCopy("reportes_stock");
        // The warehouses are written with UPDATE OR INSERT, which works whether or not the copy
        // already holds them; the other catalogs are plain inserts and need their keys 1 to 3
        // free.
        for (const char* sql : {"UPDATE OR INSERT INTO ALMACEN (CIA, CLAVE, DESCRIPCION) VALUES (1, 'ALM1', 'ALMACEN GENERAL') "
                                "MATCHING (CIA, CLAVE)",
                                "UPDATE OR INSERT INTO ALMACEN (CIA, CLAVE, DESCRIPCION) VALUES (1, 'ALM2', 'BODEGA NORTE') "
                                "MATCHING (CIA, CLAVE)",
                                "INSERT INTO UNIDAD (CVE_UNIDAD, DESCRIPCION) VALUES (1, 'PIEZA')",
                                "INSERT INTO UNIDAD (CVE_UNIDAD, DESCRIPCION) VALUES (2, 'CAJA')",
                                "INSERT INTO UNIDAD (CVE_UNIDAD, DESCRIPCION) VALUES (3, 'PAQUETE')",
                                "INSERT INTO MARCA (CVE_MARCA, DESCRIPCION) VALUES (1, 'LALA')",
                                "INSERT INTO MARCA (CVE_MARCA, DESCRIPCION) VALUES (2, 'ALPURA')",
                                "INSERT INTO CAT_CALIFICACION (ID_CALIFICACION, DESC_CALIFICACION) VALUES (1, 'PRIMERA')",
                                "INSERT INTO CLASIFICACION (ID_CLASIFICACION, DESC_CLASIFICACION) VALUES (1, 'LACTEOS')"})
            execCommitted(path, sql);
        // A and B have minimum 0, which keeps them out of the below-minimum list. Their 30 units
        // split differently: 2 x 12 + 6 x 1 for A, and 2 x 12 + 1 x 5 with 1 left over for B.
        product("A", "LECHE ENTERA", 0, 50, 1, 1, 1, {{"A12", 12, 2}, {"A1", 1, 1}});
        product("B", "YOGUR", 0, 0, 1, 1, 1, {{"B12", 12, 2}, {"B5", 5, 3}});
        product("C", "CREMA", 10, 0, 1, 1, 1, {{"C1", 1, 1}});
        product("D", "QUESO", 10, 0, 2, 1, 1, {{"D1", 1, 1}});
        stock("ALM1", "A", 30);
        stock("ALM1", "B", 30);
        stock("ALM1", "C", 4);
        stock("ALM2", "C", 4);
        stock("ALM1", "D", 1);
        // Opened last, after the rows above are committed, so that whatever it reads first already
        // includes them.
        conn = std::make_unique<TCON_DB>(path, TestDb::USER_LINE, TestDb::PASSWORD_LINE);
    }
    void TearDown() override { TCON_DB::COMMIT(conn.get(), true); }

    // The barcode is a borrowed pointer, so the string behind it must live until product()
    // returns.
    struct Presentation {
        const char* cb;
        double factor;
        int unit;
    };
    // Writes the general row with its limits and classification, then one MATERIA row per
    // presentation under the same key. The presentation's name is the product's plus the barcode,
    // such as "LECHE ENTERA A12", and the tests find printed rows by that text.
    void product(const QString& key, const QString& name, double minimum, double maximum, int brand, int grade,
                 int line, const QList<Presentation>& presentations)
    {
        execCommitted(path,
                      "INSERT INTO PRODUCTO_GRAL (CIA, MATERIAL, NOMBRE, CAN_MIN, CANT_MAX, CVE_MARCA, "
                      "ID_CALIFICACION, ID_CLASIFICACION) VALUES (1, :M, :N, :MIN, :MAX, :B, :G, :L)",
                      {{"M", key}, {"N", name}, {"MIN", minimum}, {"MAX", maximum}, {"B", brand}, {"G", grade},
                       {"L", line}});
        for (const Presentation& p : presentations)
            execCommitted(path,
                          "INSERT INTO MATERIA (CIA, MATERIAL, CB, NOMBRE, FACTOR_CONV, UNIDAD, STATUS) VALUES "
                          "(1, :M, :CB, :N, :F, :U, 1)",
                          {{"M", key}, {"CB", p.cb}, {"N", name + " " + p.cb}, {"F", p.factor}, {"U", p.unit}});
    }
    void stock(const QString& warehouse, const QString& key, double units)
    {
        execCommitted(path,
                      "INSERT INTO EXISTENCIA_SALDO (CIA, ALMACEN, MATERIAL, FINAL, UNIDADES) VALUES (1, :A, :M, :F, 0)",
                      {{"A", warehouse}, {"M", key}, {"F", units}});
    }
    // A purchase of one line of product A (barcode A1) from a supplier.
    void purchase(const QString& prov, const QString& invoice, const QDateTime& when, double price)
    {
        // UPDATE OR INSERT lets one supplier have several purchases, as S1 and S5 do.
        execCommitted(path,
                      "UPDATE OR INSERT INTO PROVEEDOR (CVE_PROV, CIA, NOMBRE) VALUES (:P, 1, :N) MATCHING (CVE_PROV)",
                      {{"P", prov}, {"N", "PROVEEDOR " + prov}});
        execCommitted(path,
                      "INSERT INTO DEUDAS (CIA, ALMACEN, ID_PROV, FACTURA, FECHA, FECHA_FAC, STATUS) VALUES (1, 'ALM1', "
                      ":P, :F, :D, :DD, 0)",
                      {{"P", prov}, {"F", invoice}, {"D", when}, {"DD", when.date()}});
        // The quantity is fixed at 3, so a price of 12.5 is stored with a total of 37.5.
        execCommitted(path,
                      "INSERT INTO DET_COMPRA (CIA, PROV, FACTURA, CTRL, PROD, CB, UNIDAD, NOMBRE, CANTIDAD, PRECIO, "
                      "TOTAL) VALUES (1, :P, :F, 1, 'A', 'A1', 1, 'LECHE ENTERA', 3, :PR, :T)",
                      {{"P", prov}, {"F", invoice}, {"PR", price}, {"T", 3 * price}});
    }

    // The record points at the fixture's connection and settings instead of owning them: it must
    // not outlive the test, and a later change to the settings shows in records already made.
    TDATA_GEN bag()
    {
        TDATA_GEN d;
        d.CONN = conn.get();
        d.PARAMS_S = &settings;
        d.ALM = "ALM1";
        d.STATUS = 1;
        d.FEC_INI = MARCH_1;
        d.FEC_FIN = MARCH_31;
        return d;
    }
    // Fills the form, exports it and returns its text with a form feed between pages. Successive
    // calls write the same file, so the text has to be read before the next form is printed.
    QString pdf(StockReport& form, TDATA_GEN& d)
    {
        form.PRINT_RPT(d);
        const QString file = dir.filePath("reporte.pdf");
        rpt::exportPdf(form.report(), file);
        return pdfPages(file).join("\f");
    }
    // Keeps the order of the rows, so comparing the result with a list checks the sorting as well
    // as the contents.
    static QStringList column(const TListMapString& rows, const QString& field)
    {
        QStringList out;
        for (const TMapString& row : rows)
            out << row.value(field);
        return out;
    }

    QString path;
    std::unique_ptr<TCON_DB> conn;
    TMapString settings{{"NOM_SYS", "ABARROTES LUNA"}};
    QTemporaryDir dir;
};

}  // namespace

TEST_F(StockReportsTest, TheUnitsBreakdownShowsWhatNoPresentationTakes)
{
    // The larger presentation is taken first: 30 gives 2 of 12, and the remaining 6 go to the
    // single piece.
    EXPECT_EQ(TRPTS_ALM::GET_UNIDADES(*conn, "A", 30), "2 CAJA | 6 PIEZA");
    // After 2 x 12 and 1 x 5 one unit is left that no presentation can hold; it closes the text as
    // a bare number without a unit name.
    EXPECT_EQ(TRPTS_ALM::GET_UNIDADES(*conn, "B", 30), "2 CAJA | 1 PAQUETE | 1");
    EXPECT_EQ(TRPTS_ALM::GET_UNIDADES(*conn, "A", 0), "");
    EXPECT_EQ(TRPTS_ALM::PRESENTATION_COUNTS({12, 1}, 30), (QStringList{"2", "6"}));
    // The counts keep one entry per factor even with no stock, while the text for no stock is
    // empty.
    EXPECT_EQ(TRPTS_ALM::PRESENTATION_COUNTS({12, 1}, 0), (QStringList{"0", "0"}));

    TFMAXIMOS maximos;
    TDATA_GEN d = bag();
    const QString maxText = pdf(maximos, d);
    EXPECT_TRUE(maxText.contains("2 CAJA | 6 PIEZA")) << maxText.toStdString();
    EXPECT_TRUE(maxText.contains("2 CAJA | 1 PAQUETE | 1")) << maxText.toStdString();

    TFQRINVEN inventory;
    d = bag();
    const QString invText = pdf(inventory, d);
    EXPECT_TRUE(invText.contains("ALMACEN: ALMACEN GENERAL")) << invText.toStdString();
    // The inventory prints a row per presentation with its count at the end of the line, hence the
    // number tied to the line break.
    EXPECT_TRUE(invText.contains(QRegularExpression("LECHE ENTERA A12[^\\n]*\\s2\\n"))) << invText.toStdString();
    // The blank demanded after A1 keeps this pattern from matching the A12 row.
    EXPECT_TRUE(invText.contains(QRegularExpression("LECHE ENTERA A1\\s[^\\n]*\\s6\\n"))) << invText.toStdString();
    EXPECT_TRUE(invText.contains(QRegularExpression("YOGUR B5[^\\n]*\\s1\\n"))) << invText.toStdString();
}

TEST_F(StockReportsTest, BelowMinimumRowsArePerWarehouseAndEveryFilterApplies)
{
    TDATA_GEN d = bag();
    // The warehouses travel as one text of quoted keys separated by commas.
    d.ALMACENES = "'ALM1','ALM2'";
    TListMapString rows = TRPTS_ALM::GET_RPT_MIN_TO_LIST(d);
    // C has 4 units in each warehouse against a minimum of 10 and gives two rows, not one of 8. D
    // has a stock row in ALM1 alone and appears once.
    EXPECT_EQ(column(rows, "MATERIAL"), (QStringList{"C", "C", "D"}));
    EXPECT_EQ(column(rows, "ALMACEN"), (QStringList{"ALM1", "ALM2", "ALM1"}));
    EXPECT_EQ(column(rows, "FINAL"), (QStringList{"4", "4", "1"}));

    // A zero leaves that filter out, and filters that are set must all match. Grade 2 and class 2
    // belong to no product, so they return nothing; 1, 1, 1 drops D because of its brand.
    const struct {
        int brand, grade, clas;
        QStringList products;
    } filters[] = {{1, 0, 0, {"C", "C"}}, {2, 0, 0, {"D"}}, {0, 2, 0, {}}, {0, 0, 2, {}}, {1, 1, 1, {"C", "C"}}};
    for (const auto& f : filters) {
        d.INDICE_MARCA = f.brand;
        d.INDICE_CALI = f.grade;
        d.INDICE_CLAS = f.clas;
        EXPECT_EQ(column(TRPTS_ALM::GET_RPT_MIN_TO_LIST(d), "MATERIAL"), f.products) << f.brand << f.grade << f.clas;
    }
    d.INDICE_MARCA = d.INDICE_CALI = d.INDICE_CLAS = 0;
    d.INDICES_LINEAS = "1";
    EXPECT_EQ(TRPTS_ALM::GET_RPT_MIN_TO_LIST(d).size(), 3);
    // The line list is split at its commas and the piece that is not a line number is quoted in
    // the message: here the second one.
    d.INDICES_LINEAS = "1,0) OR (1=1";
    EXPECT_EQ(failure([&] { TRPTS_ALM::GET_RPT_MIN_TO_LIST(d); }), "LINEA NO VALIDA: 0) OR (1=1");
    // The bad line list has to go first, so that the error that follows can only come from the
    // warehouses.
    d.INDICES_LINEAS.clear();
    d.ALMACENES = "'ALM1','X'') OR (''1''=''1'";
    EXPECT_TRUE(failure([&] { TRPTS_ALM::GET_RPT_MIN_TO_LIST(d); }).startsWith("ALMACEN NO VALIDO: "));

    TFMINIMOS minimos;
    d = bag();
    const QString text = pdf(minimos, d);
    EXPECT_TRUE(text.contains("REPORTE DE MINIMOS")) << text.toStdString();
    // The pattern reads one printed line: product, warehouse, minimum and stock, in that order.
    EXPECT_TRUE(text.contains(QRegularExpression("CREMA\\s+ALM1[^\\n]*10\\.00\\s+4\\.00"))) << text.toStdString();

    TFQRINVPRODXALM perWarehouse;
    d = bag();
    d.ALMACENES = "'ALM1','ALM2'";
    d.PRODUCTO = "C";
    const QString sums = pdf(perWarehouse, d);
    // Here the warehouses are added up, 4 + 4 = 8.00, and listed one by one as well.
    EXPECT_TRUE(sums.contains(QRegularExpression("UNIDADES\\s+8\\.00"))) << sums.toStdString();
    EXPECT_TRUE(sums.contains(QRegularExpression("BODEGA NORTE\\s+4\\.0"))) << sums.toStdString();
}

TEST_F(StockReportsTest, PurchasePricesShowFourSuppliersTheDearerOfADayAndTheFirstDay)
{
    // F-1 and F-2 share supplier, day and hour and differ in price, so the choice of F-1 later on
    // shows that 12.5 wins over 10.
    purchase("S1", "F-1", QDateTime(MARCH_1, QTime(0, 0)), 12.5);
    purchase("S1", "F-2", QDateTime(QDate(2024, 3, 1), QTime(0, 0)), 10);
    purchase("S2", "F-3", QDateTime(QDate(2024, 3, 5), QTime(9, 0)), 11);
    purchase("S3", "F-4", QDateTime(QDate(2024, 3, 6), QTime(9, 0)), 11.25);
    purchase("S4", "F-5", QDateTime(QDate(2024, 3, 7), QTime(9, 0)), 11.5);
    purchase("S5", "F-6", QDateTime(QDate(2024, 3, 31), QTime(23, 0)), 11.75);
    // The price of 99 would displace F-6 as the dearest of S5 if the range reached past March 31.
    purchase("S5", "F-7", QDateTime(QDate(2024, 4, 1), QTime(0, 0)), 99);

    TDATA_GEN d = bag();
    TMATERIA a;
    a.MATERIAL = "A";
    a.COD_BAR = "A1";
    TMapString suppliers;
    // One entry comes back per product asked for, with its prices keyed by supplier, and the map
    // passed in receives the five suppliers found in the range.
    const QList<TPRODXPROV> list = TRPTS_ALM::PRODXPROVLIST({a}, d, suppliers);
    ASSERT_EQ(list.size(), 1);
    EXPECT_EQ(suppliers.size(), 5);
    EXPECT_EQ(list[0].L_PRECIOS.value("S1").FACTURA, "F-1");
    EXPECT_EQ(list[0].L_PRECIOS.value("S5").FACTURA, "F-6");

    d.LISTA_PRECIOS = {{"A", 0, "A1", "PIEZA"}};
    TFQRPRODXPROV form;
    const QString text = pdf(form, d);
    EXPECT_TRUE(text.contains("ABARROTES LUNA")) << text.toStdString();
    EXPECT_TRUE(text.contains("12.50")) << text.toStdString();
    EXPECT_TRUE(text.contains("PROVEEDOR S4")) << text.toStdString();
    // The query finds five suppliers but the form has room for four, so S5 does not print.
    EXPECT_FALSE(text.contains("PROVEEDOR S5")) << text.toStdString();
    // The record sees the removal through its pointer, and filling a new form then fails. The
    // entries form below prints without that setting.
    settings.remove("NOM_SYS");
    TFQRPRODXPROV without;
    EXPECT_EQ(failure([&] { without.PRINT_RPT(d); }), "NO SE ENCONTRO PARAMETRO DEL SISTEMA:NOM_SYS");

    TFQRENT_MAT entries;
    const QString lines = pdf(entries, d);
    EXPECT_TRUE(lines.contains("F-1")) << lines.toStdString();
    EXPECT_TRUE(lines.contains("F-6")) << lines.toStdString();
    EXPECT_FALSE(lines.contains("F-7")) << lines.toStdString();
}

// The stock of sixty products runs the inventory and the stock per warehouse to a second page:
// the title once, the column titles on the later page, labelled fields filled, nothing over
// anything. The PDFs stay in build/tests/printout-pages/.
TEST_F(StockReportsTest, StockOfTwoPagesReadsCleanly)
{
    // Keys run from P00 to P59. ALM1 holds 30 to 89 units and ALM2 0 to 59, so P00 also covers a
    // product with a zero balance.
    for (int n = 0; n < 60; ++n) {
        const QString key = QString("P%1").arg(n, 2, 10, QChar('0'));
        // The temporaries behind qPrintable last until the end of this full expression, which is
        // long enough for product() to use the pointers.
        product(key, "PRODUCTO DE PRUEBA CON NOMBRE LARGO " + key, 1, 100, 1, 1, 1,
                {{qPrintable("CB" + key + "12"), 12, 2}, {qPrintable("CB" + key), 1, 1}});
        stock("ALM1", key, 30 + n);
        stock("ALM2", key, n);
    }
    // Forms of different classes are made through a function, so that each is built in its own
    // turn of the loop.
    const struct {
        std::function<std::unique_ptr<StockReport>()> make;
        QString file;
        QStringList labels;
        QString heads;
    } reports[] = {
        {[] { return std::make_unique<TFQRINVEN>(); }, "inventario", {"ALMACEN:"}, "PRESENTACION"},
        {[] { return std::make_unique<TFQRINVPRODXALM>(); },
         "inventario_almacenes",
         {"TOTAL PRODUCTO:", "TOTAL KGS:"},
         "ALMACEN DESCRIPCION"},
    };
    for (const auto& r : reports) {
        SCOPED_TRACE(r.file.toStdString());
        std::unique_ptr<StockReport> form = r.make();
        TDATA_GEN d = bag();
        d.ALMACENES = "'ALM1','ALM2'";
        form->PRINT_RPT(d);
        // This path lies outside the temporary folder, which is deleted with the fixture.
        const QString file = keptPdfPath(r.file);
        rpt::exportPdf(form->report(), file);
        const QList<PdfWord> words = pdfWords(file);
        EXPECT_GE(pageCount(words), 2);
        // These helpers return a list of faults; joining it and comparing with an empty text makes
        // a failure print the faults themselves.
        EXPECT_EQ(emptyHeadingFields(words, r.labels).join('\n').toStdString(), "");
        EXPECT_EQ(printedAboveTitle(words, "INVENTARIO", {r.heads}).join('\n').toStdString(), "");
        EXPECT_EQ(laterPagesHeaded(words, "INVENTARIO", r.heads).join('\n').toStdString(), "");
        EXPECT_EQ(overlappingWords(words).join('\n').toStdString(), "");
    }
}
