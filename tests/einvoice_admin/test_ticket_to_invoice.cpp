#include "TicketFixture.h"
#include "CollectionReads.h"
#include <QDate>
#include "core/base/TUTILS_DB.h"
#include "einvoice_admin/data/TTICKETSFACDAO.h"
#include "einvoice_admin/rules/TFAC_TICKETS_SERVICES.h"
#include "platform/base/AppError.h"
#include "sales/data/TCOR_CAJADAO.h"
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

// Cash ticket T-2001 (580.00 collected on 2024-05-02, taken by cut 1) invoiced alone today: the
// invoice carries the ticket's money and receives none of its own. The statement of cash sales
// (TODOS, FACTURAS, TICKET), the monthly summary and the payment-complement picker list the 580.00
// once, as the ticket's on its day; the next cut's detail does not list the invoice, and the cuts
// take what the statement says.
TEST_F(TicketToInvoiceTest, TheInvoiceOfOneTicketCarriesItsMoneyAndReceivesNone)
{
    execSql(*conn, "UPDATE VENTA SET PUNTO_VENTA='CAJA1' WHERE TIPO_DOC=2 AND FOLIO=2001");
    execSql(*conn, "UPDATE PAGOS SET FECHA_COB='2024-05-02',PUNTO_VENTA='CAJA1',N_CORTE=1 WHERE TIPO_DOC=2 "
                   "AND FOLIO=2001");
    TCON_DB::COMMIT(conn.get(), false);
    const int f = invoice(2001).toInt();
    execSql(*conn, "INSERT INTO FAC_ELEC_DATOS (ID_TRAN,TIPO_CFDI,SERIE_CFDI,FOLIO_CFDI,STATUS,UUID) "
                   "VALUES (1,1,'B',:F,0,'UUID-B')",
            {{"F", f}});
    // The till's next cut takes its open rows.
    execSql(*conn, "UPDATE PAGOS SET N_CORTE=2 WHERE N_CORTE IS NULL AND FAC_ALM='01' AND PUNTO_VENTA='CAJA1'");
    TCON_DB::COMMIT(conn.get(), false);

    const QDate may(2024, 5, 1), today = QDate::currentDate();
    const auto cash = [this](ReceivedPayments::Documents documents, const QDate& from) {
        return collections::listed(path, documents, from, QDate::currentDate(), false);
    };
    const auto onItsDay = std::make_pair(QStringList{"TICKET 2001 02/05/2024 580.00"}, 580.0);
    EXPECT_EQ(cash(ReceivedPayments::TODOS, may), onItsDay);
    EXPECT_EQ(cash(ReceivedPayments::TICKET, may), onItsDay);
    EXPECT_EQ(cash(ReceivedPayments::FACTURAS, today), std::make_pair(QStringList(), 0.0));
    EXPECT_EQ(collections::summarised(path, 2, may), 580);
    EXPECT_EQ(collections::summarised(path, 1, may), 0);
    EXPECT_EQ(collections::offered(path, "B", f, false), QStringList());

    const auto detail = [this](int cut) {
        db::Query q;
        conn->SET_PROPERTIES(q);
        QStringList out;
        for (TCOR_CAJADAO::GET_COR_CAJA_DETAIL(1, cut, q); !q.eof(); q.next())
            out << q.field("DOC").asString().trimmed() + " " + q.field("FOLIO").asString() + " "
                       + QString::number(q.field("IMPORTE").asDouble(), 'f', 2);
        return out;
    };
    EXPECT_EQ(detail(1), QStringList{"TICKET 2001 580.00"});
    EXPECT_EQ(detail(2), QStringList());
    // Nor a row of the invoice written into the cut by an earlier build: the cut counts no invoice
    // made from tickets.
    execSql(*conn, "UPDATE PAGOS SET N_CORTE=2 WHERE TIPO_DOC=1");
    EXPECT_EQ(detail(2), QStringList());
    double cuts = 0;
    for (int cut : {1, 2})
        cuts += TCOR_CAJADAO::CREATE_CC_GLOBAL(*conn, 1, cut, 1, "01", QString(), QString());
    EXPECT_DOUBLE_EQ(cuts, 580);
}

// T-2003 of two soaps at 18.50, sold at an IEPS of 304 % (its product stored with a 30.4 mistyped)
// and shown apart: its invoice is refused naming the soap and the ticket while the product keeps
// that rate, and writes nothing; once the product is corrected to 30.4 % the invoice is made with
// the soap at 30.4 %, its IEPS split again within what the ticket charged (its total and VAT).
TEST_F(TicketToInvoiceTest, ATicketSoldAtARateTheSatDoesNotListTakesItsProductsCorrectedRate)
{
    const double precio = 18.5 / 1.16, ieps = precio * 3.04 / 4.04;
    execSql(*conn, "INSERT INTO MATERIA (CIA,MATERIAL,CB,NOMBRE,IVA,PORC_IVA,IEPS,PORC_IEPS) "
                   "VALUES (1,'JAB001','7501000000081','JABON DE TOCADOR 150 G','1',16,'1',304)");
    ticket(2003, "01", 2, precio, 0, 37, 7, 9003, false);
    payment(2003, 0, 37);
    extraData(9003, 2003, 7);
    execSql(*conn, "UPDATE VENTA SET TIPO_IMPRESION=1, IEPS=:I WHERE TIPO_DOC=2 AND FOLIO=2003", {{"I", 2 * ieps}});
    execSql(*conn,
            "INSERT INTO FAC_DET (CIA,TIPO_DOC,SERIE,FOLIO,CTRL,PRODUCTO,NOMBRE,CB,CANTIDAD,PRECIO,IVA,PORC_IVA,IEPS,"
            "PORC_IEPS,TOTALMIVA,FAC_ALM,B_IVA,B_IEPS) VALUES (1,2,'0',2003,1,'JAB001','JABON DE TOCADOR 150 G',"
            "'7501000000081',2,:P,:V,16,:I,304,18.5,'01','1','1')",
            {{"P", precio}, {"V", 18.5 - precio}, {"I", ieps}});
    TCON_DB::COMMIT(conn.get(), false);

    const QString refused = refusal(2003);
    EXPECT_TRUE(refused.contains("EL SAT NO TIENE EN SU CATALOGO c_TasaOCuota EL IEPS DE JABON DE TOCADOR 150 G "
                                 "(7501000000081) AL 304 % EN EL TICKET 2003. "))
        << refused.toStdString();
    EXPECT_TRUE(refused.contains("CORRIJA EL % IEPS DEL PRODUCTO")) << refused.toStdString();
    EXPECT_EQ(count("SELECT COUNT(*) FROM VENTA WHERE TIPO_DOC=1"), 0);

    execSql(*conn, "UPDATE MATERIA SET PORC_IEPS=30.4 WHERE CB='7501000000081'");
    TCON_DB::COMMIT(conn.get(), false);
    const int f = invoice(2003).toInt();
    const QVariantMap line{{"F", f}};
    EXPECT_DOUBLE_EQ(value("SELECT PORC_IEPS FROM FAC_DET WHERE TIPO_DOC=1 AND FOLIO=:F", line).toDouble(), 30.4);
    EXPECT_NEAR(value("SELECT CANTIDAD*IEPS FROM FAC_DET WHERE TIPO_DOC=1 AND FOLIO=:F", line).toDouble(),
                2 * precio * 0.304 / 1.304, 0.005);
    EXPECT_NEAR(value("SELECT CANTIDAD*TOTALMIVA FROM FAC_DET WHERE TIPO_DOC=1 AND FOLIO=:F", line).toDouble(), 37,
                0.005);
    EXPECT_DOUBLE_EQ(venta("TOTAL", f).toDouble(), 37);
    EXPECT_DOUBLE_EQ(venta("IEPS", f).toDouble(), 7.44);
    EXPECT_DOUBLE_EQ(venta("IVA", f).toDouble(), 5.1);
    // The ticket keeps what it was sold at.
    EXPECT_DOUBLE_EQ(value("SELECT PORC_IEPS FROM FAC_DET WHERE TIPO_DOC=2 AND FOLIO=2003").toDouble(), 304);
}
