/*
 * Follows a buyer's addenda from a sale to the stored XML. The fixture prepares a database copy
 * and a sale of two lines; gridRows turns the sale into text cells, rows() adds the positions, and
 * GET_ADENDA_ZF writes the XML from those cells and the layout held in the database. The layout
 * has to be inserted first, or GET_ADENDA_ZF throws. Storing with save and placing the text in a
 * CFDI with withAddenda are tested on their own, with hand-written XML.
 */
#include "cfdi/data/TADENDADAO.h"
#include "cfdi/rules/TADENDA_.h"
#include "core/base/TCON_DB.h"
#include "sales/records/TVENTA_.h"
#include "support/TestDb.h"
#include "support/TestErrors.h"
#include "support/TestSql.h"
#include <gtest/gtest.h>

namespace {

// A company whose addenda layout (category 100) names the root "AddendaZF" and the version "1.0".
class Addenda : public ::testing::Test {
protected:
    // Leaves the layout out on purpose, so that a test can see the failure without it before
    // calling layout().
    void SetUp() override
    {
        // Currency 0 is the one the first document shows as MXN, without VMONEDA being set here; 4
        // serves the case of another currency.
        for (const auto& [id, sat] : QList<std::pair<int, QString>>{{0, "MXN"}, {4, "EUR"}})
            execSql(conn,
                    "UPDATE OR INSERT INTO MONEDA (ID_MONEDA, DESCRIPCION, ID_MON_SAT, DATO_SAT) "
                    "VALUES (:I, :S, :S, '2') MATCHING (ID_MONEDA)",
                    {{"I", id}, {"S", sat}});
        venta.VENTAG.vcia = 1;
        venta.VENTAG.vtipo_doc = 1;
        venta.VENTAG.VSERIE = "A";
        venta.VENTAG.vfolio = 12;
        venta.VENTAG.VORDENCOMPRA = "OC-77";
        // Two lines with different quantities, so that a mixed-up row shows: 1 x 3 = 3 at 12.5
        // makes 37.5, and 2 x 3 = 6 makes 75.
        for (int ctrl : {1, 2}) {
            TVENTADETAILBEAN line;
            line.Vctrl = ctrl;
            line.VDESC_PROD = ctrl == 1 ? "TORNILLO" : "TUERCA";
            line.VDETALLE_PROD = "GALVANIZADO";
            line.vcantidad = ctrl * 3;
            line.VPRECIOSINIVA = 12.5;
            venta.LIST_V << line;
        }
    }
    // Registers layout 1 of category 100 with two constant fields. Each is a DATOS row whose
    // VALOR_DEFAULT holds the text, tied to the layout by its NUM_CAMPO.
    void layout()
    {
        execSql(conn, "INSERT INTO FE_CAT_LAYOUT_GRAL (ID_CAT_GRAL, DESC_GRAL_CAT) VALUES (100, 'ADENDAS')");
        execSql(conn, "INSERT INTO CAT_LAYOUT (ID_CAT_GRAL, ID_LAYOUT, DESC_LAYOUT) VALUES (100, 1, 'ADENDA ZF')");
        const QList<std::pair<QString, QString>> fields{{"HEAD_ZF", "AddendaZF"}, {"VERSION_ZF", "1.0"}};
        for (int i = 0; i < fields.size(); ++i) {
            execSql(conn,
                    "INSERT INTO DATOS (NUM_CAMPO, NOM_CAMPO, TABLA, VALOR_DEFAULT, TIPO, ALIAS) "
                    "VALUES (:N, :A, 'SIN_TABLA', :V, 'S', :A)",
                    {{"N", 900 + i}, {"A", fields[i].first}, {"V", fields[i].second}});
            // The number must be the one just given to the field in DATOS: field 900 goes to
            // position 1 and 901 to position 2.
            execSql(conn, "INSERT INTO LAYOUT (ID_CAT_GRAL, ID_LAYOUT, POSICION, NUM_CAMPO) VALUES (100, 1, :P, :N)",
                    {{"P", i + 1}, {"N", 900 + i}});
        }
    }
    // gridRows leaves the first cell empty, and GET_ADENDA_ZF refuses an empty position, so this
    // fills in 10, 20 and so on. It reads venta anew on each call, so a test may change the sale
    // in between.
    QList<QStringList> rows()
    {
        QList<QStringList> grid = TADENDA_::gridRows(venta);
        for (int i = 0; i < grid.size(); ++i)
            grid[i][0] = QString::number(10 * (i + 1));
        return grid;
    }

    // Must stay declared before conn, because members are initialised in declaration order and
    // conn opens this path. GoogleTest builds a new fixture object for each test, so freshCopy
    // runs again for each one.
    QString path = TestDb::freshCopy("addenda");
    TCON_DB conn{path, TestDb::USER_LINE, TestDb::PASSWORD_LINE};
    TVENTA_ venta;
};

}  // namespace

TEST_F(Addenda, TheGridAndTheLayoutMakeTheBuyersAddenda)
{
    // The cells are position, order number, line number, description joined with detail, quantity,
    // unit price and amount.
    EXPECT_EQ(TADENDA_::gridRows(venta),
              (QList<QStringList>{{"", "OC-77", "1", "TORNILLO GALVANIZADO", "3", "12.5", "37.5"},
                                  {"", "OC-77", "2", "TUERCA GALVANIZADO", "6", "12.5", "75"}}));
    // Has to run before layout(): afterwards the same call succeeds.
    EXPECT_EQ(errorOf([&] { TADENDA_::GET_ADENDA_ZF(rows(), venta, conn); }), "Error: NO EXISTE LAYOUT DE ADENDA");

    layout();
    const QString xml = TADENDA_::GET_ADENDA_ZF(rows(), venta, conn);
    EXPECT_EQ(xml, "<AddendaZF>\n"
                   "  <Version>1.0</Version>\n"
                   "  <Moneda>MXN</Moneda>\n"
                   "  <IDFactura>12</IDFactura>\n"
                   "  <Conceptos>\n"
                   "    <Concepto NumPosicion=\"10\" NumOc=\"OC-77\" cantidad=\"3\" valorUnitario=\"12.5\" "
                   "importe=\"37.5\" />\n"
                   "    <Concepto NumPosicion=\"20\" NumOc=\"OC-77\" cantidad=\"6\" valorUnitario=\"12.5\" "
                   "importe=\"75\" />\n"
                   "  </Conceptos>\n"
                   "</AddendaZF>");

    // With EUR the whole Moneda element is left out, not written with another value.
    venta.VENTAG.VMONEDA = 4;
    EXPECT_FALSE(TADENDA_::GET_ADENDA_ZF(rows(), venta, conn).contains("Moneda"));

    // Each required cell names itself when empty.
    const QList<std::pair<int, QString>> empty{{0, "NUMPOSICION"},
                                               {1, "NUM ORDEN COMPRA"},
                                               {4, "CANTIDAD"},
                                               {5, "VALOR UNITARIO"},
                                               {6, "VALOR IMPORTE"}};
    // Columns 2 and 3, the line number and the description, are not in this list.
    for (const auto& [column, name] : empty) {
        QList<QStringList> grid = rows();
        // Blanks alone count as empty, and the blank cell is in the second row, so a check of the
        // first row alone would not pass. The grid is rebuilt on each turn, so just one cell is
        // blank at a time.
        grid[1][column] = "  ";
        EXPECT_EQ(errorOf([&] { TADENDA_::GET_ADENDA_ZF(grid, venta, conn); }), "Error VALOR VACIO " + name + " ...");
    }
}

// Quantities, unit values and amounts go as plain decimals, never in exponent form, and without
// the binary noise of a product (3 x 0.1 is 0.3).
TEST_F(Addenda, NumbersArePlainDecimals)
{
    layout();
    // Values that a general number format would write as 5e-05 or 1e+15. In binary 3 x 0.1 gives
    // 0.30000000000000004, which must come out as 0.3.
    const struct {
        double cantidad, precio;
        QString expected;  // the line's Concepto attributes
    } cases[] = {
        {0.00005, 2, "cantidad=\"0.00005\" valorUnitario=\"2\" importe=\"0.0001\""},
        {1, 1e15, "cantidad=\"1\" valorUnitario=\"1000000000000000\" importe=\"1000000000000000\""},
        {1e15, 0.00005, "cantidad=\"1000000000000000\" valorUnitario=\"0.00005\" importe=\"50000000000\""},
        {3, 0.1, "cantidad=\"3\" valorUnitario=\"0.1\" importe=\"0.3\""},
    };
    for (const auto& c : cases) {
        // Keeps only the first line, so the XML holds a single Concepto; on later turns the call
        // changes nothing.
        venta.LIST_V.resize(1);
        venta.LIST_V[0].vcantidad = c.cantidad;
        venta.LIST_V[0].VPRECIOSINIVA = c.precio;
        const QString xml = TADENDA_::GET_ADENDA_ZF(rows(), venta, conn);
        // The order number before and the closing mark after the expected text pin both ends, so
        // an extra digit such as 0.30 would not match.
        EXPECT_TRUE(xml.contains("NumOc=\"OC-77\" " + c.expected + " />")) << xml.toStdString();
    }
}

TEST_F(Addenda, OnlyWellFormedAddendaIsStoredAndGoesAfterTheFirstComplement)
{
    TADENDABEAN bean;
    bean.TIPO_CFDI = 1;
    bean.FOLIO_CFDI = 12;
    bean.SERIE_CFDI = "A";
    bean.ID_ADENDA = 100;
    // IDFactura is never closed, which makes the text ill-formed.
    bean.ADENDA_XML = "<AddendaZF><IDFactura>12</AddendaZF>";
    EXPECT_EQ(errorOf([&] { TADENDA_::save(bean, conn); }), "Error: LA ADENDA NO ES UN XML VALIDO");
    // The refusal must come before the write: no row may be left behind.
    EXPECT_FALSE(readCommitted(path, "SELECT COUNT(*) FROM FAC_ELEC_ADENDA").toInt());

    bean.ADENDA_XML = "<AddendaZF><IDFactura>12</IDFactura></AddendaZF>";
    TADENDA_::save(bean, conn);
    bean.ADENDA_XML = "<AddendaZF><IDFactura>13</IDFactura></AddendaZF>";
    // Same type, folio and series as the first save, so this replaces the stored text: the row
    // then holds 13 and the count stays at 1.
    TADENDA_::save(bean, conn);
    EXPECT_EQ(readCommitted(path, "SELECT ADENDA_XML FROM FAC_ELEC_ADENDA WHERE TIPO_CFDI=1 AND FOLIO_CFDI=12 "
                                  "AND SERIE_CFDI='A'")
                  .toString(),
              bean.ADENDA_XML);
    EXPECT_EQ(readCommitted(path, "SELECT COUNT(*) FROM FAC_ELEC_ADENDA").toInt(), 1);

    // Two complements, to tell insertion after the first from insertion after the last. The
    // expected text also has one space after the closing Addenda tag.
    const QString cfdi = "<cfdi:Comprobante><cfdi:Complemento><a/></cfdi:Complemento>"
                         "<cfdi:Complemento><b/></cfdi:Complemento></cfdi:Comprobante>";
    EXPECT_EQ(TADENDA_::withAddenda(cfdi, "<X/>"),
              "<cfdi:Comprobante><cfdi:Complemento><a/></cfdi:Complemento><cfdi:Addenda><X/></cfdi:Addenda> "
              "<cfdi:Complemento><b/></cfdi:Complemento></cfdi:Comprobante>");
    // Without a closing Complemento there is no place to insert, and the caller gets no value
    // instead of the unchanged document.
    EXPECT_EQ(TADENDA_::withAddenda("<cfdi:Comprobante/>", "<X/>"), std::nullopt);
}
