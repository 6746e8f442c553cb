#include "TicketFixture.h"
#include "einvoice_admin/data/TFAC_TICKETS.h"
#include "einvoice_admin/rules/PackedTicketLines.h"
#include "einvoice_admin/rules/TFAC_TICKETS_SERVICES.h"
#include "platform/base/AppError.h"

namespace {

class TicketInvoiceLinesTest : public TicketFixture {
protected:
    void generalProduct()
    {
        execSql(*conn, "INSERT INTO MATERIA (CIA,MATERIAL,CB,NOMBRE,FACTOR_CONV,UNIDAD,IVA,PORC_IVA,IEPS,PORC_IEPS,"
                       "GRADOS,STATUS) VALUES (1,'PGEN','PRODGENSINCOD','PRODUCTO GENERAL',1,1,'1',16,'0',0,0,1)");
    }
    void mark(const QStringList& folios, int invoice, const QString& serie)
    {
        TTIPO_SELECCION s;
        s.typeSelec = selec_list;
        s.LISTA_S = folios;
        s.VNEWFAC = invoice;
        s.VSERIE = serie;
        s.VALM = "01";
        ASSERT_EQ(TFAC_TICKETS::UPDATE_CARTERAYVENTAS(*conn, 1, "", QDate(), false, "0", s, 1), "");
    }
    QVariant line(int ctrl, const QString& column)
    {
        return value("SELECT " + column + " FROM FAC_DET WHERE TIPO_DOC=1 AND FOLIO=77 AND CTRL=:C", {{"C", ctrl}});
    }
    QVariant tax(int ctrl, const QString& column)
    {
        return value("SELECT " + column + " FROM IMPUESTOS WHERE TIPO_DOC=1 AND FOLIO=77 AND CTRL=:C", {{"C", ctrl}});
    }
};

}  // namespace

TEST_F(TicketInvoiceLinesTest, PerTicketBuilderWritesOneLineWithItsTaxRowsPerTicket)
{
    shop();
    generalProduct();
    mark({"1001", "1002"}, 77, "A");
    EXPECT_EQ(TFAC_TICKETS_SERVICES::INS_FAC_DET_GLOBAL_x_ITEM_TICKET(1, *conn, "01", "PRODGENSINCOD", "A", 77), 2);

    const struct {
        int ctrl;
        double precio, totalMIva, iva;
        QString text;
    } cases[] = {{1, 500, 580, 80, "1001"}, {2, 100, 116, 16, "1002"}};
    for (const auto& c : cases) {
        EXPECT_EQ(line(c.ctrl, "NOMBRE").toString(), "VENTA") << c.ctrl;
        EXPECT_EQ(line(c.ctrl, "PRODUCTO").toString(), "PGEN") << c.ctrl;
        EXPECT_DOUBLE_EQ(line(c.ctrl, "CANTIDAD").toDouble(), 1) << c.ctrl;
        EXPECT_DOUBLE_EQ(line(c.ctrl, "PRECIO").toDouble(), c.precio) << c.ctrl;
        EXPECT_DOUBLE_EQ(line(c.ctrl, "TOTALMIVA").toDouble(), c.totalMIva) << c.ctrl;
        EXPECT_DOUBLE_EQ(line(c.ctrl, "IVA").toDouble(), c.iva) << c.ctrl;
        EXPECT_EQ(value("SELECT DESC_DET FROM FAC_DET_DESC WHERE TIPO_DOC=1 AND FOLIO=77 AND CTRL=:C",
                        {{"C", c.ctrl}})
                          .toString(),
                  c.text);
        EXPECT_EQ(count("SELECT COUNT(*) FROM IMPUESTOS WHERE TIPO_DOC=1 AND FOLIO=77 AND CTRL=:C", {{"C", c.ctrl}}),
                  1);
        EXPECT_EQ(tax(c.ctrl, "ID_IMP").toString(), "IVA");
        EXPECT_EQ(tax(c.ctrl, "PORCENTAJE").toString(), "0.160000");
        EXPECT_DOUBLE_EQ(tax(c.ctrl, "IMPORTE").toDouble(), c.iva);
        EXPECT_DOUBLE_EQ(tax(c.ctrl, "BASE").toDouble(), c.precio);
    }
}

TEST_F(TicketInvoiceLinesTest, PackedBuilderClosesALineAt950CharactersOfTicketTexts)
{
    generalProduct();
    QStringList folios;
    for (int f = 100001; f <= 100120; ++f) {
        ticket(f, "01", 1, 1000, 0, 1160);
        folios << QString::number(f);
    }
    mark(folios, 77, "A");
    EXPECT_EQ(PackedTicketLines::INS_FAC_DET_GLOBAL_x_ITEM(1, "01", 77, *conn, "PRODGENSINCOD", "A"), 3);

    const struct {
        int ctrl, tickets;
    } cases[] = {{1, 50}, {2, 50}, {3, 20}};
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(line(c.ctrl, "PRECIO").toDouble(), 1000.0 * c.tickets) << c.ctrl;
        EXPECT_EQ(value("SELECT CHAR_LENGTH(DESC_DET) FROM FAC_DET_DESC WHERE TIPO_DOC=1 AND FOLIO=77 AND CTRL=:C",
                        {{"C", c.ctrl}})
                          .toInt(),
                  19 * c.tickets - 1);  // stored without its last blank
        EXPECT_EQ(count("SELECT COUNT(*) FROM IMPUESTOS WHERE TIPO_DOC=1 AND FOLIO=77 AND CTRL=:C", {{"C", c.ctrl}}),
                  1);
        EXPECT_NEAR(tax(c.ctrl, "IMPORTE").toDouble(), 160.0 * c.tickets, 1e-6) << c.ctrl;
        EXPECT_NEAR(tax(c.ctrl, "BASE").toDouble(), 1000.0 * c.tickets, 1e-6) << c.ctrl;
    }
    EXPECT_TRUE(value("SELECT DESC_DET FROM FAC_DET_DESC WHERE TIPO_DOC=1 AND FOLIO=77 AND CTRL=1")
                        .toString()
                        .startsWith("100001: $ 1,160.00 100002: $ 1,160.00 "));
}

TEST_F(TicketInvoiceLinesTest, AMissingGeneralProductIsRaised)
{
    shop();
    mark({"1001"}, 77, "A");
    try {
        PackedTicketLines::INS_FAC_DET_GLOBAL_x_ITEM(1, "01", 77, *conn, "PRODGENSINCOD", "A");
        FAIL() << "no error";
    } catch (const AppError& e) {
        EXPECT_EQ(e.message(), "Error NO SE ENCONTRO EL PRODUCTO GENERAL PRODGENSINCOD");
    }
    EXPECT_EQ(count("SELECT COUNT(*) FROM FAC_DET WHERE TIPO_DOC=1"), 0);
}
