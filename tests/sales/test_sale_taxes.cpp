#include "SalesFixture.h"
#include "core/base/TaxRate.h"
#include "sales/data/TIMPUESTOS_X_VENTA_DAO.h"
#include "sales/rules/TVENTAD.h"

namespace {

class SaleTaxesTest : public SalesFixture {
protected:
    static TIMPUESTOS_X_VENTA_BEAN tax(const QString& name, const QString& rate, qint16 line, double amount,
                                       double base, qint16 type = 1)
    {
        TIMPUESTOS_X_VENTA_BEAN b;
        b.CID_IMP = name;
        b.CTIPO_IMP = type;
        b.CPORCENTAJE = rate;
        b.CTIPO_DOC = 1;
        b.CSERIE = "F";
        b.CFOLIO = 50;
        b.CCTRL = line;
        b.CIMPORTE = amount;
        b.CBASE = base;
        return b;
    }
    int rows(const QString& where) const { return count("SELECT COUNT(*) FROM IMPUESTOS WHERE " + where); }
};

// A line without a discount, as the save hands it on once written.
TVENTADETAILBEAN line(int ctrl, double quantity, double priceWithoutTaxes)
{
    TVENTADETAILBEAN l;
    l.Vctrl = ctrl;
    l.vcantidad = quantity;
    l.VPU_SD = priceWithoutTaxes;
    l.VSUBTOTAL_ITEM = priceWithoutTaxes;
    return l;
}

}  // namespace

// A row's rate is a fraction, stored with six decimals as given, whatever its size: an IEPS of 160 %
// is 1.6, of 300 % 3; a line's percentage becomes one through taxrate.
TEST_F(SaleTaxesTest, RatesAreStoredAsFractionsWithSixDecimals)
{
    const struct {
        QString given;
        QString stored;
    } cases[] = {{"0.16", "0.160000"},
                 {"0.106666", "0.106666"},
                 {"0.1", "0.100000"},
                 {"1", "1.000000"},
                 {"1.6", "1.600000"},
                 {"1.600000", "1.600000"},
                 {"3", "3.000000"},
                 {"0.1234567", "0.123457"},
                 {taxrate::fractionTextOfPercent(16), "0.160000"},
                 {taxrate::fractionTextOfPercent(160), "1.600000"},
                 {taxrate::fractionTextOfPercent(53), "0.530000"},
                 {taxrate::fractionTextOfPercent(26.5), "0.265000"},
                 {taxrate::fractionTextOfPercent(0.5), "0.005000"}};
    qint16 ctrl = 0;
    for (const auto& c : cases) {
        TIMPUESTOS_X_VENTA_DAO::INSERT_IMPUESTO(tax("IVA", c.given, ++ctrl, 1, 1), *conn);
        EXPECT_EQ(value("SELECT PORCENTAJE FROM IMPUESTOS WHERE CTRL=:C", {{"C", ctrl}}).toString(), c.stored)
            << c.given.toStdString();
    }
}

TEST_F(SaleTaxesTest, RetainedTaxesOfEveryLine)
{
    TVENTAGRAL v;
    v.vtipo_doc = 1;
    v.VSERIE = "F";
    v.vfolio = 50;
    v.vTotIvaRet = 4000 * 0.106666;
    v.vTivaRetBase = 4000;
    v.vTotISR = 400;
    v.vporcISR = "0.1";
    const QList<TVENTADETAILBEAN> lines = {line(1, 2, 1500), line(2, 1, 1000)};
    TVENTAD::SAVE_IMPUESTOS_RETENIDOS(v, lines, *conn);

    // The retained VAT is spread over the lines at cents, adding up to the document's.
    const struct {
        int ctrl;
        double importe, base;
    } iva[] = {{1, 320, 3000}, {2, 106.66, 1000}};
    for (const auto& c : iva) {
        const QVariantMap key{{"C", c.ctrl}};
        EXPECT_DOUBLE_EQ(
            value("SELECT IMPORTE FROM IMPUESTOS WHERE ID_IMP='IVA' AND TIPO_IMP=2 AND CTRL=:C", key).toDouble(),
            c.importe);
        EXPECT_DOUBLE_EQ(value("SELECT BASE FROM IMPUESTOS WHERE ID_IMP='IVA' AND CTRL=:C", key).toDouble(), c.base);
        EXPECT_EQ(value("SELECT PORCENTAJE FROM IMPUESTOS WHERE ID_IMP='IVA' AND CTRL=:C", key).toString(), "0.106666");
        EXPECT_DOUBLE_EQ(value("SELECT BASE FROM IMPUESTOS WHERE ID_IMP='ISR' AND CTRL=:C", key).toDouble(), c.base);
        EXPECT_DOUBLE_EQ(value("SELECT IMPORTE FROM IMPUESTOS WHERE ID_IMP='ISR' AND CTRL=:C", key).toDouble(),
                         c.base / 10);
    }
    const auto retained = TIMPUESTOS_X_VENTA_DAO::GET_ALL_TIPO_IMPUESTOSXVENTA_GLOBALES(2, 1, "F", 50, *conn, -2);
    ASSERT_EQ(retained.size(), 2);
    for (const auto& r : retained) {
        EXPECT_DOUBLE_EQ(r.CIMPORTE, r.CID_IMP == "IVA" ? 426.66 : 400) << r.CID_IMP.toStdString();
        EXPECT_DOUBLE_EQ(r.CBASE, 4000) << r.CID_IMP.toStdString();
    }

    // Equal lines share the odd cent from the first; lines without an amount take the rest.
    const struct {
        int folio;
        QList<TVENTADETAILBEAN> lines;
        QList<double> shares;
    } spreads[] = {{51, {line(1, 2, 50), line(2, 1, 100), line(3, 4, 25)}, {10.67, 10.67, 10.66}},
                   {52, {line(1, 0, 0), line(2, 0, 0)}, {32}}};
    for (const auto& c : spreads) {
        v.vfolio = c.folio;
        v.vTotIvaRet = 32;
        v.vTivaRetBase = 300;
        v.vTotISR = 0;
        TVENTAD::SAVE_IMPUESTOS_RETENIDOS(v, c.lines, *conn);
        QList<double> stored;
        db::Query q;
        conn->SET_PROPERTIES(q);
        q.setSQL("SELECT IMPORTE FROM IMPUESTOS WHERE FOLIO=:F AND ID_IMP='IVA' ORDER BY CTRL");
        q.bind("F", c.folio);
        for (q.open(); !q.eof(); q.next())
            stored << q.field(0).asDouble();
        EXPECT_EQ(stored, c.shares) << c.folio;
    }

    // Nothing retained, nothing written.
    v.vfolio = 53;
    v.vTotIvaRet = 0;
    v.vTotISR = 0;
    TVENTAD::SAVE_IMPUESTOS_RETENIDOS(v, lines, *conn);
    EXPECT_EQ(rows("FOLIO=53"), 0);
}

// A line retains income tax on what it bills without taxes, after its discount, at cents; the
// document's amount (the screen's) is shared so that the lines add up to it.
TEST_F(SaleTaxesTest, TheIncomeTaxOfALineIsOnWhatItBillsAndTheLinesAddUpToTheDocument)
{
    TVENTAGRAL v;
    v.vtipo_doc = 7;
    v.VSERIE = "NCA";
    v.vfolio = 60;
    v.vTotISR = 0.73;
    v.vporcISR = "0.0125";
    TVENTADETAILBEAN discounted = line(1, 3, 14);
    discounted.VSUBTOTAL_ITEM = 13.99;
    const QList<TVENTADETAILBEAN> lines = {discounted, line(2, 1, 16.37931)};
    TVENTAD::SAVE_IMPUESTOS_RETENIDOS(v, lines, *conn);

    const struct {
        int ctrl;
        double base, importe;
    } isr[] = {{1, 41.97, 0.53}, {2, 16.38, 0.2}};
    for (const auto& c : isr) {
        const QVariantMap key{{"C", c.ctrl}};
        EXPECT_DOUBLE_EQ(
            value("SELECT BASE FROM IMPUESTOS WHERE FOLIO=60 AND ID_IMP='ISR' AND CTRL=:C", key).toDouble(), c.base);
        EXPECT_DOUBLE_EQ(
            value("SELECT IMPORTE FROM IMPUESTOS WHERE FOLIO=60 AND ID_IMP='ISR' AND CTRL=:C", key).toDouble(),
            c.importe);
    }
}

TEST_F(SaleTaxesTest, AccumulatingOneRateGivenTwoWaysLeavesOneRow)
{
    TIMPUESTOS_X_VENTA_BEAN first = tax("IVA", "0.160000", 3, 16, 100);
    TIMPUESTOS_X_VENTA_DAO::INSERT_UPDATE_IMPUESTO(first, *conn);
    TIMPUESTOS_X_VENTA_BEAN second = tax("IVA", "0.16", 3, 8, 50);
    TIMPUESTOS_X_VENTA_DAO::INSERT_UPDATE_IMPUESTO(second, *conn);
    EXPECT_EQ(rows("CTRL=3"), 1);
    EXPECT_DOUBLE_EQ(value("SELECT IMPORTE FROM IMPUESTOS WHERE CTRL=3").toDouble(), 24);
    EXPECT_DOUBLE_EQ(value("SELECT BASE FROM IMPUESTOS WHERE CTRL=3").toDouble(), 150);
    EXPECT_EQ(value("SELECT PORCENTAJE FROM IMPUESTOS WHERE CTRL=3").toString(), "0.160000");
    EXPECT_DOUBLE_EQ(second.CIMPORTE, 24);

    // Another line and another rate stay rows of their own.
    TIMPUESTOS_X_VENTA_BEAN other = tax("IVA", "0.08", 3, 4, 50);
    TIMPUESTOS_X_VENTA_DAO::INSERT_UPDATE_IMPUESTO(other, *conn);
    TIMPUESTOS_X_VENTA_BEAN line4 = tax("IVA", "0.16", 4, 16, 100);
    TIMPUESTOS_X_VENTA_DAO::INSERT_UPDATE_IMPUESTO(line4, *conn);
    EXPECT_EQ(rows("CTRL=3"), 2);
    EXPECT_EQ(rows("CTRL=4"), 1);
}

TEST_F(SaleTaxesTest, ReadingAndDeletingOneRow)
{
    TIMPUESTOS_X_VENTA_DAO::INSERT_IMPUESTO(tax("ISR ", "0.1", 1, 10, 100, 2), *conn);

    TIMPUESTOS_X_VENTA_BEAN missing = tax("ISR", "0.1", 2, 0, 77, 2);
    TIMPUESTOS_X_VENTA_DAO::GET_IMPUESTOSXVENTA(missing, *conn);
    EXPECT_DOUBLE_EQ(missing.CIMPORTE, -1);
    EXPECT_DOUBLE_EQ(missing.CBASE, 77);

    TIMPUESTOS_X_VENTA_BEAN found = tax(" ISR", "0.10", 1, 0, 0, 2);
    TIMPUESTOS_X_VENTA_DAO::GET_IMPUESTOSXVENTA(found, *conn);
    EXPECT_DOUBLE_EQ(found.CIMPORTE, 10);
    EXPECT_DOUBLE_EQ(found.CBASE, 100);

    TIMPUESTOS_X_VENTA_DAO::DEL_IMPUESTO(tax("IVA", "0.1", 1, 0, 0, 2), *conn);
    EXPECT_EQ(rows("CTRL=1"), 1);
    TIMPUESTOS_X_VENTA_DAO::DEL_IMPUESTO(found, *conn);
    EXPECT_EQ(rows("CTRL=1"), 0);
}

TEST_F(SaleTaxesTest, DocumentTaxesMergeByNameAndRate)
{
    TIMPUESTOS_X_VENTA_DAO::INSERT_IMPUESTO(tax("IVA", "0.16", 1, 16.004, 100.001), *conn);
    TIMPUESTOS_X_VENTA_DAO::INSERT_IMPUESTO(tax("IVA", "0.16", 2, 8.006, 50), *conn);
    TIMPUESTOS_X_VENTA_DAO::INSERT_IMPUESTO(tax("IVA", "0.08", 2, 4, 50), *conn);
    TIMPUESTOS_X_VENTA_DAO::INSERT_IMPUESTO(tax("ISR", "0.1", 1, 10, 100, 2), *conn);

    const QList<TIMPUESTOS_X_VENTA_BEAN> merged =
        TIMPUESTOS_X_VENTA_DAO::GET_ALL_TIPO_IMPUESTOSXVENTA_GLOBALES(1, 1, "F", 50, *conn, -2);
    ASSERT_EQ(merged.size(), 2);
    EXPECT_EQ(merged[0].CPORCENTAJE, "0.160000");
    EXPECT_DOUBLE_EQ(merged[0].CIMPORTE, 16.0 + 8.01);
    EXPECT_DOUBLE_EQ(merged[0].CBASE, 150);
    EXPECT_EQ(merged[1].CPORCENTAJE, "0.080000");
    EXPECT_DOUBLE_EQ(merged[1].CIMPORTE, 4);

    const QList<TIMPUESTOS_X_VENTA_BEAN> line2 =
        TIMPUESTOS_X_VENTA_DAO::GET_ALL_TIPO_IMPUESTOSXVENTA_GLOBALES_X_ITEM(1, 1, 2, "F", 50, *conn, -2);
    ASSERT_EQ(line2.size(), 2);
    EXPECT_DOUBLE_EQ(line2[0].CIMPORTE, 8.01);

    const QList<TIMPUESTOS_X_VENTA_BEAN> asStored =
        TIMPUESTOS_X_VENTA_DAO::GET_ALL_TIPO_IMPUESTOSXVENTAITEM(1, 1, "F", 50, 2, *conn);
    ASSERT_EQ(asStored.size(), 2);
    EXPECT_DOUBLE_EQ(asStored[0].CIMPORTE, 8.006);
    EXPECT_TRUE(TIMPUESTOS_X_VENTA_DAO::GET_ALL_TIPO_IMPUESTOSXVENTA_GLOBALES(1, 1, "F", 99, *conn, -2).isEmpty());
}

TEST_F(SaleTaxesTest, RetainedIncomeTaxOfTheLinesOnScreen)
{
    execSql(*conn, "INSERT INTO MATERIA (CIA, MATERIAL, CB, NOMBRE, IVA, PORC_IVA, IEPS, PORC_IEPS) "
                   "VALUES (1, 'SER001', 'CBSER1', 'ASESORIA', '1', 16, '0', 0)");
    const QString lines = "INSERT INTO SAL_PROD (CIA, FOLIO, ID_MATERIAL, PRODUCTO, ID_CAJA, FECHA, KGS, CB, P_VENTA, "
                          "PRECIOV, IMPORTE_DESC_UNI) VALUES (1, 900, 'SER001', 'SER001', :N, :N, :Q, 'CBSER1', :PV, "
                          "116, :D)";
    execSql(*conn, lines, {{"N", 1}, {"Q", 2}, {"PV", 100.5}, {"D", 0}});
    execSql(*conn, lines, {{"N", 2}, {"Q", 1}, {"PV", 100}, {"D", 11.6}});
    db::Query q;
    conn->SET_PROPERTIES(q);
    q.setSQL("SELECT IMPORTE_DESC_UNI, P_VENTA, PRECIOV - IMPORTE_DESC_UNI PRECIOV_CD, KGS CANTIDAD, CB "
             "FROM SAL_PROD WHERE FOLIO=900 ORDER BY ID_CAJA");
    q.open();

    double amount = -1;
    double base = -1;
    // Own prices: the first line's price without taxes, the second's derived from its discounted price.
    TVENTAD::CALC_ISR_FROM_ITEMS_VENTA(true, 0.1, &q, *conn, amount, base);
    EXPECT_DOUBLE_EQ(base, 201 + 90);
    EXPECT_DOUBLE_EQ(amount, 29.1);
    // Catalog prices: both derived from the price with taxes.
    TVENTAD::CALC_ISR_FROM_ITEMS_VENTA(false, 0.1, &q, *conn, amount, base);
    EXPECT_DOUBLE_EQ(base, 200 + 90);
    EXPECT_DOUBLE_EQ(amount, 29);
    TVENTAD::CALC_ISR_FROM_ITEMS_VENTA(false, 0.1, nullptr, *conn, amount, base);
    EXPECT_EQ(base, 0);
    EXPECT_EQ(amount, 0);
}
