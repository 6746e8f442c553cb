#include "SalesFixture.h"
#include "core/base/TUTILS_DB.h"
#include "platform/base/AppError.h"
#include "sales/data/TSERVICIO_DAO.h"
#include "sales/rules/ServicePlaces.h"
#include "sales/rules/ServiceSale.h"
#include "support/TestSql.h"

namespace {

// A company with a counter customer and customer 2 (30 days of credit), series "A" and the
// credit-note series; tickets from 1001, invoices of "A" from 101, credit notes from 51.
class ServiceSaleTest : public SalesFixture {
protected:
    void SetUp() override
    {
        SalesFixture::SetUp();
        for (const char* sql : {
                 "INSERT INTO CLIENTES (CIA, CLAVE, NOMBRE, RFC, LIM_CRED) VALUES (1, 1, 'PUBLICO', 'XAXX010101000', "
                 "0)",
                 "INSERT INTO CLIENTES (CIA, CLAVE, NOMBRE, RFC, LIM_CRED) VALUES (1, 2, 'TALLER', 'TAL150101AB3', 30)",
                 "INSERT INTO UNIDAD (CVE_UNIDAD, DESCRIPCION) VALUES (7, 'SERVICIO')",
             })
            execCommitted(path, sql);
        TUTILS_DB::GET_FOLIO("T", 1000 - TUTILS_DB::GET_FOLIO("T", 0, *conn), *conn);
        TUTILS_DB::GET_FOLIO_FAC(1, 100 - TUTILS_DB::GET_FOLIO_FAC(1, 0, *conn), *conn);
        TUTILS_DB::GET_FOLIO("Z", 50 - TUTILS_DB::GET_FOLIO("Z", 0, *conn), *conn);
        TCON_DB::COMMIT(conn.get(), false);
    }

    // A service order with the lines given as (quantity, price without VAT).
    int order(const QList<std::pair<double, double>>& lines, const QString& iva = "16")
    {
        const int folio = ServiceSale::newOrder(*conn);
        for (const auto& [cantidad, precio] : lines) {
            ServiceSale::Line line;
            line.ctrl = ServiceSale::addLine(folio, std::nullopt, *conn);
            line.description = "SERVICIO " + QString::number(line.ctrl);
            line.unit = 7;
            line.cantidad = cantidad;
            line.precio = precio;
            ServiceSale::postLine(folio, line, iva, *conn);
        }
        TCON_DB::COMMIT(conn.get(), false);
        return folio;
    }

    ServiceSale::Request request(int orderFolio, int printIndex, int saleKind, const QString& iva = "16")
    {
        ServiceSale::Request r;
        r.document = ServiceSale::documentOf("TFVentaServicios", printIndex);
        r.serie = printIndex == 0 ? "A" : "0";
        r.order = orderFolio;
        r.customer = saleKind == 1 ? 2 : 1;
        r.creditDays = saleKind == 1 ? 30 : 0;
        r.saleKind = saleKind;
        r.reference = "REF 7";
        r.pointOfSale = "CAJA1";
        r.warehouse = "ALM1";
        r.login = "CAJERO";
        r.ivaSetting = iva;
        return r;
    }

    ServiceSale::Stored save(const ServiceSale::Request& r)
    {
        return ServiceSale::save(r, {path, {TestDb::USER_LINE, TestDb::PASSWORD_LINE}});
    }

    QVariant committed(const QString& sql) { return readCommitted(path, sql); }
};

TEST_F(ServiceSaleTest, ALineTakesItsVatFromTheSettingAsPercentOrFraction)
{
    for (const char* iva : {"16", "0.16"}) {
        SCOPED_TRACE(iva);
        const ServiceSale::LineAmounts a = ServiceSale::amounts(100, 3, iva);
        EXPECT_DOUBLE_EQ(a.totalMiva, 116);
        EXPECT_DOUBLE_EQ(a.iva, 16);
        EXPECT_DOUBLE_EQ(a.total, 348);
        EXPECT_DOUBLE_EQ(a.totalSinIva, 300);
    }
    EXPECT_DOUBLE_EQ(ServiceSale::amounts(100, 1, "8").totalMiva, 108);
}

TEST_F(ServiceSaleTest, ACashTicketStoresServiceLinesChargePaymentAndAPaidReceivableWithoutStock)
{
    const int os = order({{1, 100}, {2, 50}});
    const ServiceSale::Stored s = save(request(os, 1, 0));
    EXPECT_EQ(s.folio, 1001);
    EXPECT_EQ(committed("SELECT COUNT(*) FROM FAC_DET_SERVICIOS WHERE TIPO_DOC=2 AND FOLIO=1001").toInt(), 2);
    const QString line2 = " FROM FAC_DET_SERVICIOS WHERE FOLIO=1001 AND CTRL=2";
    EXPECT_DOUBLE_EQ(committed("SELECT TOTALMIVA" + line2).toDouble(), 58);
    EXPECT_DOUBLE_EQ(committed("SELECT IVA" + line2).toDouble(), 8);
    EXPECT_DOUBLE_EQ(committed("SELECT PORC_IVA" + line2).toDouble(), 16);
    EXPECT_DOUBLE_EQ(committed("SELECT PRECIO" + line2).toDouble(), 50);
    const QString ticket = " FROM VENTA WHERE TIPO_DOC=2 AND FOLIO=1001";
    EXPECT_DOUBLE_EQ(committed("SELECT SUBTOTAL" + ticket).toDouble(), 200);
    EXPECT_DOUBLE_EQ(committed("SELECT IVA" + ticket).toDouble(), 32);
    EXPECT_DOUBLE_EQ(committed("SELECT TOTAL" + ticket).toDouble(), 232);
    EXPECT_EQ(committed("SELECT SERIE || ' ' || TIPO_FAC || ' ' || FOLIO_SAL || ' ' || COALESCE(FACTURA, -1) || ' ' || "
                        "COALESCE(FACTURA_SERIE, 'NULA') || ' ' || FORMA_PAGO"
                        + ticket)
                  .toString(),
              QString("0 1 %1 -1 NULA 0").arg(os));
    EXPECT_EQ(committed("SELECT LIST(TIPO_PAGO || ':' || TIPO_MOV || ':' || CAST(IMPORTE AS NUMERIC(18,2)) || ':' || "
                        "REFERENCIA, ' ') FROM (SELECT * FROM PAGOS WHERE FOLIO=1001 AND TIPO_DOC=2 ORDER BY TIPO_MOV)")
                  .toString(),
              "-3:1:232.00:CREDITO 0:2:232.00:REF 7");
    EXPECT_EQ(committed("SELECT IMPORTE - PAGADO FROM CARTERA WHERE TIPO_DOC=2 AND FOLIO=1001").toDouble(), 0);
    EXPECT_EQ(committed("SELECT COUNT(*) FROM MOVALM").toInt(), 0);
    EXPECT_EQ(committed("SELECT COUNT(*) FROM PREVENTA").toInt(), 0);
}

TEST_F(ServiceSaleTest, ACreditInvoiceOwesItsTotalFromTodayPlusTheCreditDays)
{
    const ServiceSale::Stored s = save(request(order({{1, 100}}), 0, 1));
    EXPECT_EQ(s.folio, 101);
    EXPECT_EQ(committed("SELECT TIPO_PAGO || ' ' || CAST(IMPORTE AS NUMERIC(18,2)) FROM PAGOS WHERE TIPO_DOC=1 "
                        "AND FOLIO=101")
                  .toString(),
              "-1 116.00");
    EXPECT_EQ(committed("SELECT CAST(PAGADO AS INTEGER) || ' ' || TIPO_PAGO || ' ' || TIPO_FAC || ' ' || "
                        "IIF(CAST(FECHA_VCTO AS DATE) = CURRENT_DATE + 30, 'VENCE', 'MAL') FROM CARTERA WHERE "
                        "TIPO_DOC=1 AND SERIE='A' AND FOLIO=101")
                  .toString(),
              "0 1 1 VENCE");
    EXPECT_EQ(committed("SELECT COALESCE(FACTURA, 0) FROM VENTA WHERE TIPO_DOC=1 AND FOLIO=101").toInt(), 0);
}

TEST_F(ServiceSaleTest, TheVatSettingPricesTheDocumentAndIsStoredWithItsLines)
{
    const int os = order({{1, 100}}, "8");
    save(request(os, 1, 0, "8"));
    EXPECT_DOUBLE_EQ(committed("SELECT TOTAL FROM VENTA WHERE FOLIO=1001").toDouble(), 108);
    EXPECT_DOUBLE_EQ(committed("SELECT PORC_IVA FROM FAC_DET_SERVICIOS WHERE FOLIO=1001").toDouble(), 8);
}

TEST_F(ServiceSaleTest, AnOrderMayHoldAsManyLinesAsNumProdAndNoMore)
{
    const int os = order({{1, 10}, {1, 10}, {1, 10}});
    EXPECT_EQ(ServiceSale::tooManyLines(os, 3, *conn), "");
    ServiceSale::addLine(os, std::nullopt, *conn);
    EXPECT_EQ(ServiceSale::tooManyLines(os, 3, *conn), "Son mas de 3 PRODUCTOS");
}

TEST_F(ServiceSaleTest, AFailingSaveStoresNothingAndSaysSo)
{
    execCommitted(path, "CREATE EXCEPTION E_PRUEBA 'LINEA RECHAZADA'");
    execCommitted(path, "CREATE TRIGGER T_PRUEBA FOR FAC_DET_SERVICIOS BEFORE INSERT AS BEGIN "
                        "IF (NEW.CTRL = 2) THEN EXCEPTION E_PRUEBA; END");
    const int os = order({{1, 100}, {2, 50}});
    try {
        save(request(os, 1, 0));
        FAIL() << "guardó";
    } catch (const AppError& e) {
        EXPECT_TRUE(e.message().startsWith("Error inesperado: No se guardaron los datos: "))
            << e.message().toStdString();
        EXPECT_TRUE(e.message().contains("LINEA RECHAZADA")) << e.message().toStdString();
    }
    for (const char* table : {"VENTA", "FAC_DET_SERVICIOS", "PAGOS", "CARTERA"})
        EXPECT_EQ(committed(QString("SELECT COUNT(*) FROM %1").arg(table)).toInt(), 0) << table;
    EXPECT_EQ(ServiceSale::lineCount(os, *conn), 2);  // the order's lines stay
}

// A credit note names the document it credits; the ticket keeps FACTURA empty, so it can still
// be invoiced.
TEST_F(ServiceSaleTest, ACreditNoteOnServicesLinksThePaymentsOfItsDocumentAndWritesNoMoneyRows)
{
    const ServiceSale::Stored ticket = save(request(order({{1, 100}}), 1, 0));
    ASSERT_EQ(ticket.folio, 1001);
    ServiceSale::Request note = request(order({{1, 100}}), 1, 0);
    note.className = "TFNOTASCRED_SERV";
    note.document = ServiceSale::documentOf("TFNOTASCRED_SERV", 1);
    note.serie = "NC";
    note.payment.VCIA = 1;
    note.payment.VTD_OR = 2;
    note.payment.VSERIE_OR = "0";
    note.payment.VFOLIO_OR = ticket.folio;
    note.payment.VALMACEN = "ALM1";
    note.payment.VFECHA_PAGO = ticket.when;
    const ServiceSale::Stored s = save(note);
    EXPECT_EQ(note.document.tipoDoc, 3);
    EXPECT_EQ(s.folio, 51);
    EXPECT_EQ(committed("SELECT COUNT(*) FROM PAGOS WHERE TIPO_DOC=3").toInt(), 0);
    EXPECT_EQ(committed("SELECT COUNT(*) FROM CARTERA WHERE TIPO_DOC=3").toInt(), 0);
    EXPECT_EQ(committed("SELECT FOLIO_PAGO || ' ' || SERIE_FOLIO_PAGOS FROM PAGOS WHERE TIPO_DOC=2 AND TIPO_MOV=2")
                  .toString(),
              "51 NC");
    EXPECT_EQ(committed("SELECT FACTURA || ' ' || FACTURA_SERIE FROM VENTA WHERE TIPO_DOC=3 AND FOLIO=51").toString(),
              "1001 0");
    EXPECT_EQ(
        committed("SELECT COUNT(*) FROM VENTA WHERE TIPO_DOC=2 AND FACTURA IS NULL AND FACTURA_SERIE IS NULL").toInt(),
        1);
}

// Places: a start is one update of a free place; a second start, or one meeting another
// workstation's start, is refused.
TEST_F(ServiceSaleTest, APlaceStartsOnceEvenWhenTwoWorkstationsStartItTogether)
{
    execCommitted(path, "INSERT INTO SERVICIOS (ID_SERVICIO, DESCRIPCION_SERV, STATUS) VALUES (1, 'MESA 1', 0)");
    TCON_DB other(path, TestDb::USER_LINE, TestDb::PASSWORD_LINE);
    ASSERT_TRUE(TSERVICIO_DAO::UPDATE_STATUS_ON(1, 901, other, 1));  // not committed yet
    EXPECT_FALSE(ServicePlaces::start(1, 902, *conn));
    TCON_DB::COMMIT(&other, true);
    EXPECT_FALSE(ServicePlaces::start(1, 903, *conn));
    EXPECT_EQ(committed("SELECT STATUS || ' ' || FOL_SAL FROM SERVICIOS").toString(), "1 901");
    ServicePlaces::close(1, *conn);
    EXPECT_TRUE(ServicePlaces::start(1, 904, *conn));
    EXPECT_EQ(committed("SELECT STATUS || ' ' || FOL_SAL FROM SERVICIOS").toString(), "1 904");
}

}  // namespace
