/*
 * Checks the catalog readers for currencies, the company, payment types, series and the generic id
 * and description lists. Each test gets a fresh database, stores its rows with run or a query of
 * its own, and reads them back through the data classes on the same connection. Much of it
 * concerns gaps: blank or NULL columns, ids that do not exist, and names that are not plain
 * identifiers.
 */
#include "core/base/TCON_DB.h"
#include "core/data/TCATALOGOSDAO.h"
#include "core/data/TCiaDao.h"
#include "core/data/TMONEDADAO.h"
#include "platform/base/AppError.h"
#include "support/TestDb.h"
#include <QBuffer>
#include <QImage>
#include <gtest/gtest.h>

namespace {

class CatalogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        conn = std::make_unique<TCON_DB>(TestDb::freshCopy("catalogs"), TestDb::USER_LINE, TestDb::PASSWORD_LINE);
    }
    // Does not commit; the classes under test see the rows because they use the same connection.
    void run(const QString& sql)
    {
        db::Query q;
        conn->SET_PROPERTIES(q);
        q.setSQL(sql);
        q.exec();
    }
    std::unique_ptr<TCON_DB> conn;
};

TEST_F(CatalogTest, CurrencyKeepsDefaultWordsForBlankColumns)
{
    // Row 1 has two blanks in DESC_1 and NULL in DESC_2, the two forms of a missing word; both
    // must give way to the defaults "pesos" and "M.N.".
    run("INSERT INTO MONEDA (ID_MONEDA, DESCRIPCION, VALOR, SIMBOLO, DESC_1, DESC_2, ID_MON_SAT) "
        "VALUES (1, 'PESO MEXICANO', 1, '', '  ', NULL, 'MXN')");
    run("INSERT INTO MONEDA (ID_MONEDA, DESCRIPCION, VALOR, SIMBOLO, DESC_1, DESC_2, ID_MON_SAT) "
        "VALUES (2, 'DOLAR', 18.5, 'US$', 'dólares', 'USD', 'USD')");
    TMONEDADAO m;
    m.GET_DATOS_MONEDA(1, *conn);
    EXPECT_EQ(m.VID_MONEDA, 1);
    EXPECT_EQ(m.VSIMBOLO, "");  // a blank symbol is taken as it is
    EXPECT_EQ(m.VDESC1, "pesos");
    EXPECT_EQ(m.VDESC2, "M.N.");
    m.GET_DATOS_MONEDA_BY_IDSAT("USD", *conn);
    EXPECT_EQ(m.VID_MONEDA, 2);
    EXPECT_EQ(m.VDESC1, "dólares");
    EXPECT_DOUBLE_EQ(m.VVALOR, 18.5);
    // The object still holds the dollar row. An unknown id must reset it to its defaults, the "$"
    // symbol included, and not leave the previous currency showing.
    m.GET_DATOS_MONEDA(99, *conn);
    EXPECT_EQ(m.VID_MONEDA, -1);
    EXPECT_EQ(m.VDESC_MONEDA, "");
    EXPECT_EQ(m.VSIMBOLO, "$");
}

TEST_F(CatalogTest, CompanyAddressLineAndPictures)
{
    // The unusual size, 4 by 3, lets the picture read back be recognised by its dimensions alone.
    QImage logo(4, 3, QImage::Format_RGB32);
    logo.fill(Qt::red);
    QByteArray png;
    QBuffer buffer(&png);
    logo.save(&buffer, "PNG");
    db::Query q;
    conn->SET_PROPERTIES(q);
    q.setSQL("UPDATE EMPRESA SET CALLE = ' HIDALGO ', NO_EXTERIOR = '12', NO_INTERIOR = '  ', COLONIA = 'CENTRO', "
             "CODPOS = 64000, ESTADO = 'NUEVO LEON', MUNICIPIO = NULL, LOGO_CIA = :VLOGO WHERE CIA = 1");
    q.bind("VLOGO", png);
    q.exec();

    TCiaDao cia(*conn);
    QImage read;
    // The logo is asked for and the second picture is not, so its pointer is null.
    const TListMapVariant rows = cia.GET_PROD_DATOS_CIA(1, &read, nullptr);
    ASSERT_EQ(rows.size(), 1);
    // Parts are trimmed, and a part that is blank or NULL disappears together with its label:
    // neither the interior number nor the municipality is mentioned.
    EXPECT_EQ(rows[0].value("DATOS_DIR").toString(), "HIDALGO No. EXT. 12 COL. CENTRO CP:  64000 ESTADO  NUEVO LEON");
    // Pictures are delivered only through the pointers; their columns are kept out of the row,
    // even the one not asked for.
    EXPECT_FALSE(rows[0].contains("LOGO_CIA"));
    EXPECT_FALSE(rows[0].contains("CBB"));
    EXPECT_EQ(read.size(), QSize(4, 3));
    EXPECT_TRUE(cia.GET_PROD_DATOS_CIA(7).isEmpty());  // no company row: no list, no crash
    EXPECT_EQ(cia.GET_DIR_CIA(1).value(0).value("COLONIA"), "CENTRO");
}

TEST_F(CatalogTest, PaymentTypesSeriesAndSatForms)
{
    TCATALOGOSDAO cat(*conn);
    // Taken before any payment type is added: with nothing to list, the optional is empty instead
    // of holding an empty list.
    EXPECT_FALSE(cat.GET_TIPOS_PAGO_TO_LIST().has_value());
    run("INSERT INTO TIPO_PAGOS VALUES (0, 'EFECTIVO', '01', 'Efectivo', 1, 1)");
    run("INSERT INTO TIPO_PAGOS VALUES (1, 'CHEQUE', '02', 'Cheque nominativo', 3, 1)");
    run("INSERT INTO TIPO_PAGOS VALUES (2, 'VALES', NULL, NULL, 2, 0)");
    // This form works whether or not the fresh database already has a row -1.
    run("UPDATE OR INSERT INTO TIPO_PAGOS VALUES (-1, 'INTERNO', '99', 'Por definir', 0, 1) MATCHING (ID_TIPO_PAGO)");
    run("INSERT INTO FOLIOS_FAC_SERIES VALUES (1, 'A')");
    run("INSERT INTO FOLIOS_FAC_SERIES VALUES (10, 'NC')");

    // VALES is left out because its last column is 0, and the internal type -1 is left out
    // although its last column is 1.
    EXPECT_EQ(cat.GET_TIPOS_PAGO().LIST_DATO, (QStringList{"EFECTIVO", "CHEQUE"}));
    // The invoice series come as "id=series" and leave out series 10, which GET_SERIES does
    // include.
    EXPECT_EQ(cat.GET_SERIES_FAC().LISTA_S, (QStringList{"1=A"}));
    EXPECT_EQ(cat.GET_SERIES().LIST_DATO.size(), 2);
    EXPECT_EQ(cat.GET_SERIES_BY_ID(10), "NC");
    EXPECT_EQ(cat.GET_SERIES_BY_ID(11), "");
    EXPECT_EQ(cat.GET_DESC_SAT("02"), "Cheque nominativo");

    TListMapString list = cat.GET_TIPOS_PAGO_TO_LIST().value();
    // A row whose id is not a number goes first, so the lookup has to get past it to reach the
    // real ones.
    list.prepend(TMapString{{"ID_TIPO_PAGO", "x"}});
    struct Case {
        qint16 id;
        const char* code;
        const char* desc;
    };
    // Type 1 has a SAT code. Type 2 is in the list but its code is NULL, which gives "VNF"; 7 is
    // not in the list at all, which gives "NE". Both of these leave the code empty.
    for (const Case& c : {Case{1, "02", "Cheque nominativo"}, Case{2, "", "VNF"}, Case{7, "", "NE"}}) {
        // Starting from "?" shows that both outputs are written even when nothing is found.
        QString code = "?", desc = "?";
        TCATALOGOSDAO::GET_VAT_CAT_SAT_FROM_LIST_AND_ID_SYS(c.id, code, desc, list);
        EXPECT_EQ(code, c.code) << c.id;
        EXPECT_EQ(desc, c.desc) << c.id;
    }
}

TEST_F(CatalogTest, GenericCatalogBindsTheSearchAndRefusesUnknownNames)
{
    run("INSERT INTO CLASIFICACION (ID_CLASIFICACION, DESC_CLASIFICACION) VALUES (1, 'ABARROTES')");
    run("INSERT INTO CLASIFICACION (ID_CLASIFICACION, DESC_CLASIFICACION) VALUES (2, 'VINOS \"DEL VALLE\" Y LICORES')");
    run("INSERT INTO CLASIFICACION (ID_CLASIFICACION, DESC_CLASIFICACION) VALUES (3, 'O''HARA')");
    TCATALOGOSDAO cat(*conn);
    // The order text may carry a direction: descending by description puts VINOS first, then
    // O'HARA, then ABARROTES.
    EXPECT_EQ(
        cat.GET_CATALOGO("ID_CLASIFICACION", "DESC_CLASIFICACION", "CLASIFICACION", "DESC_CLASIFICACION DESC").LIST_CVE,
        (QStringList{"2", "3", "1"}));
    // The search matches inside the description, not just at its start, and the double quote is
    // taken as an ordinary character.
    EXPECT_EQ(cat.GET_CATALOGO_BY_DESCRIPCION("\"DEL", "ID_CLASIFICACION", "DESC_CLASIFICACION", "CLASIFICACION",
                                              "ID_CLASIFICACION")
                  .LIST_CVE,
              (QStringList{"2"}));
    // A single quote would end the literal if the search were pasted into the statement; as a
    // bound value it finds O'HARA.
    EXPECT_EQ(cat.GET_CATALOGO_BY_DESCRIPCION("'H", "ID_CLASIFICACION", "DESC_CLASIFICACION", "CLASIFICACION",
                                              "ID_CLASIFICACION")
                  .LIST_DATO,
              (QStringList{"O'HARA"}));
    EXPECT_EQ(cat.GET_DESC_CLAS_BY_ID(1), "ABARROTES");
    // Table, column and order names cannot be bound as parameters, so they are checked instead.
    // Each of the three calls spoils a different one: the table, then the order, then the id
    // column.
    EXPECT_THROW(cat.GET_CATALOGO("ID_CLASIFICACION", "DESC_CLASIFICACION", "CLASIFICACION; DROP TABLE X", "1"),
                 AppError);
    EXPECT_THROW(cat.GET_CATALOGO("ID_CLASIFICACION", "DESC_CLASIFICACION", "CLASIFICACION", "1; DELETE"), AppError);
    EXPECT_THROW(
        cat.GET_CATALOGO("(SELECT 1 FROM RDB$DATABASE)", "DESC_CLASIFICACION", "CLASIFICACION", "ID_CLASIFICACION"),
        AppError);
}

}  // namespace
