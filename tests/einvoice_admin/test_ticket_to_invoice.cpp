#include "TicketFixture.h"
#include <QDate>
#include "core/base/TUTILS_DB.h"
#include "einvoice_admin/data/TTICKETSFACDAO.h"
#include "einvoice_admin/rules/TFAC_TICKETS_SERVICES.h"
#include "platform/base/AppError.h"
#include "sales/records/TVENTAGRAL.h"

namespace {

class TicketToInvoiceTest : public TicketFixture {
protected:
    void SetUp() override
    {
        TicketFixture::SetUp();
        execSql(*conn, "INSERT INTO FOLIOS_FAC_SERIES (ID_SERIE,NOM_SERIE) VALUES (2,'B')");
        execSql(*conn, "INSERT INTO CLIENTES (CIA,CLAVE,NOMBRE,RFC,USO_CFDI_DEFAULT) "
                       "VALUES (1,7,'CLIENTE SIETE','SIE010101AAA','G03')");
        // T-2001 paid in full and marked for customer 7; T-2002 on credit owing 280.
        ticket(2001, "01", 2, 250, 0, 580, 7, 9001);
        payment(2001, 0, 580);
        extraData(9001, 2001, 7);
        ticket(2002, "01", 2, 150, 1, 68, 7, 9002);
        payment(2002, 0, 68);
        settings.insert("VERSION_CFDI", "4.0");
        global = {"04", "05", QString::number(QDate::currentDate().year())};
        tiposPago = {{{"ID_TIPO_PAGO", "0"}, {"ID_TP_SAT", "01"}, {"DESC_METODOPAGO_SAT", "Efectivo"}}};
        // Committed, so that the rollback of a refusal keeps the tickets.
        TCON_DB::COMMIT(conn.get(), false);
    }
    void extraData(int folSal, int folio, int customer)
    {
        execSql(*conn,
                "UPDATE OR INSERT INTO VENTA_EXTRADATA (CIA,FOL_SAL,TIPO_DOC,FOLIO,SERIE,ID_CLIENTE_FACTURA,"
                "BAN_FACTURA) VALUES (1,:FS,2,:F,'0',:C,'1') MATCHING (CIA,FOL_SAL)",
                {{"FS", folSal}, {"F", folio}, {"C", customer}});
    }
    QString invoice(int folio, int kind = 2)
    {
        return TFAC_TICKETS_SERVICES(settings, global).facturarTicket(1, kind, *conn, 2, tiposPago, "0", folio);
    }
    QString refusal(int folio, int kind = 2)
    {
        try {
            invoice(folio, kind);
        } catch (const AppError& e) {
            return e.message();
        }
        return "(sin error)";
    }
    QVariant venta(const QString& column, int folio, int kind = 1)
    {
        return value("SELECT " + column + " FROM VENTA WHERE TIPO_DOC=:K AND FOLIO=:F", {{"K", kind}, {"F", folio}});
    }

    TMapString settings;
    GlobalInvoiceValues global;
    TListMapString tiposPago;
};

}  // namespace

TEST_F(TicketToInvoiceTest, APaidTicketBecomesACashInvoiceOfItsInvoiceCustomer)
{
    const int expected = TUTILS_DB::GET_FOLIO_FAC(2, 0, *conn) + 1;
    const QString folio = invoice(2001);
    ASSERT_EQ(folio.toInt(), expected);
    const int f = folio.toInt();
    EXPECT_EQ(venta("CLIENTE", f).toInt(), 7);
    EXPECT_EQ(venta("USOCFDI", f).toString(), "G03");
    EXPECT_EQ(venta("SERIE", f).toString(), "B");
    EXPECT_EQ(venta("ORIGEN", f).toString(), "T");
    EXPECT_EQ(venta("FOLIO_SAL", f).toInt(), -1);
    EXPECT_EQ(venta("FORMA_PAGO_CFDI", f).toString(), "PUE");
    EXPECT_EQ(venta("FORMA_PAGO", f).toInt(), 0);
    EXPECT_DOUBLE_EQ(venta("TOTAL", f).toDouble(), 580);
    EXPECT_DOUBLE_EQ(value("SELECT IMPORTE FROM PAGOS WHERE TIPO_DOC=1 AND TIPO_MOV=2 AND FOLIO=:F", {{"F", f}})
                             .toDouble(),
                     580);
    EXPECT_EQ(count("SELECT COUNT(*) FROM PAGOS WHERE TIPO_DOC=1 AND TIPO_MOV=1 AND FOLIO=:F", {{"F", f}}), 1);
    EXPECT_DOUBLE_EQ(value("SELECT PAGADO FROM CARTERA WHERE TIPO_DOC=1 AND FOLIO=:F", {{"F", f}}).toDouble(), 580);
    EXPECT_EQ(count("SELECT COUNT(*) FROM FAC_DET WHERE TIPO_DOC=1 AND FOLIO=:F", {{"F", f}}), 1);
    EXPECT_EQ(venta("FACTURA", 2001, 2).toInt(), f);
    EXPECT_EQ(venta("FACTURA_SERIE", 2001, 2).toString(), "B");
    EXPECT_EQ(value("SELECT HABILI FROM CARTERA WHERE TIPO_DOC=2 AND FOLIO=2001").toInt(), 0);

    // Invoiced once: a second time is refused.
    EXPECT_EQ(refusal(2001), "Error ticket con factura asignada:2001:" + folio);
}

TEST_F(TicketToInvoiceTest, TheGeneralPublicTakesUseS01AndTheRunsGlobalValues)
{
    extraData(9001, 2001, 1);
    const int f = invoice(2001).toInt();
    EXPECT_EQ(venta("CLIENTE", f).toInt(), 1);
    EXPECT_EQ(venta("USOCFDI", f).toString(), "S01");
    EXPECT_EQ(value("SELECT PERIODICIDAD||'|'||MESES||'|'||ANIO FROM FAC_ELEC_EXTRADATA WHERE TIPO_DOC=1 AND FOLIO=:F",
                    {{"F", f}})
                      .toString(),
              "04|05|" + QString::number(QDate::currentDate().year()));
}

// Under CFDI 3.3, whose catalog has no S01, the general public takes P01.
TEST_F(TicketToInvoiceTest, UnderCfdi33TheGeneralPublicTakesUseP01)
{
    settings.insert("VERSION_CFDI", "3.3");
    extraData(9001, 2001, 1);
    const int f = invoice(2001).toInt();
    EXPECT_EQ(venta("CLIENTE", f).toInt(), 1);
    EXPECT_EQ(venta("USOCFDI", f).toString(), "P01");
}

TEST_F(TicketToInvoiceTest, RefusalsWriteNothing)
{
    ticket(2003, "01", 1, 100, 0, 116, 7, 9003);  // no payment row
    const struct {
        int folio, kind;
        QString message;
    } cases[] = {
        {2002, 2, "Error: Venta:2002 con saldo pendiente:280"},
        {2001, 1, "Error no es un ticket"},
        {2003, 2, "Error: TICKET SIN PAGO REGISTRADO:2003"},
    };
    TCON_DB::COMMIT(conn.get(), false);
    for (const auto& c : cases) {
        EXPECT_EQ(refusal(c.folio, c.kind), c.message);
        EXPECT_EQ(count("SELECT COUNT(*) FROM VENTA WHERE TIPO_DOC=1"), 0) << c.folio;
    }
}

TEST_F(TicketToInvoiceTest, AFailingMarkingRollsTheInvoiceBack)
{
    conn.reset();
    execCommitted(path, "CREATE TRIGGER MARCA_FALLA FOR CARTERA BEFORE UPDATE AS BEGIN "
                        "IF (NEW.TIPO_DOC = 2 AND NEW.HABILI = 0) THEN NEW.FOLIO = 1 / 0; END");
    conn = std::make_unique<TCON_DB>(path, TestDb::USER_LINE, TestDb::PASSWORD_LINE);

    const QString message = refusal(2001);
    EXPECT_TRUE(message.startsWith("ERROR EN UPDATE VENTAS Y CARTERA ")) << message.toStdString();
    EXPECT_EQ(count("SELECT COUNT(*) FROM VENTA WHERE TIPO_DOC=1"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM PAGOS WHERE TIPO_DOC=1"), 0);
    EXPECT_TRUE(venta("FACTURA", 2001, 2).isNull());
    EXPECT_EQ(value("SELECT HABILI FROM CARTERA WHERE TIPO_DOC=2 AND FOLIO=2001").toInt(), 1);
}
