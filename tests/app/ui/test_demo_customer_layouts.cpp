#include "DemoSession.h"
#include "core/base/TCON_DB.h"
#include "core/records/TDATA_GEN.h"
#include "reports/print/TLOAD_REPORT.h"

namespace {

// The program's registrations give every layout key its own ticket and invoice layouts.
TEST(DemoCustomerLayouts, LayoutKeysPrintTheProgramsLayoutsOfTheDemoDocuments)
{
    DemoSession demo;
    const QDateTime when(QDate(2024, 3, 5), QTime(9, 30));
    for (int kind : {1, 2}) {
        execCommitted(demo.database(),
                      "INSERT INTO VENTA (CIA, TIPO_DOC, SERIE, FOLIO, SUBTOTAL, IVA, TOTAL, FECHA, CLIENTE, STATUS, "
                      "FAC_ALM, USUARIO, FORMA_PAGO, TIPO_FAC, ORIGEN) VALUES (1, :K, 'Z', 9001, 100, 16, 116, :D, 1, "
                      "0, 'ALM1', 'ADMIN', 0, 0, 'N')",
                      {{"K", kind}, {"D", when}});
        execCommitted(
            demo.database(),
            "INSERT INTO FAC_DET (CIA, TIPO_DOC, SERIE, FOLIO, CTRL, PRODUCTO, NOMBRE, CANTIDAD, PRECIO, IVA, "
            "PORC_IVA, TOTALMIVA, DESC_UNIDAD, FAC_ALM) VALUES (1, :K, 'Z', 9001, 1, 'PRD001', 'ARTICULO "
            "DEMO', 2, 50, 8, 16, 58, 'PIEZA', 'ALM1')",
            {{"K", kind}});
    }
    TCON_DB conn(demo.database(), DbSchema::USER_LINE, "password=masterkey");
    TMapString settings = demo.dmod->PARAMS;
    TDATA_GEN datos = DemoSession::recordOfZ9001(conn, settings, 1);

    const struct {
        const char* key;
        qint16 kind;
        const char* report;
        const char* text;
    } cases[] = {
        {"QZOV", 2, "QRTICKET_VTA_QUIRVAL", "TICKET NO."},
        {"QZOV_2", 2, "QRTICKET_VTA_QZOV2", "REMISION NO:"},
        {"TREVO", 2, "QRTICKET_VTA", "NUMERO DE ARTICULOS"},
        {"SARBI", 2, "QRTICKET_VTASARBI", "**GRACIAS POR SU COMPRA**"},
        {"BLUNTAVIR", 8, "QRTICKET_VBLUNTAVIR2", "Compre calidad y al mejor precio."},
        {"QUIRVAL3", 2, "QuickRep1", "GRACIAS POR SU PREFERENCIA"},
        {"QUIRVAL", 1, "QRFAC_YUX2", "DOCUMENTO SIN FOLIO FISCAL"},
        {"FENTILOSA", 1, "QRFac", "CONTADO"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        datos.TIPO_DOC = c.kind;
        ASSERT_EQ(TLOAD_REPORT().CHOOSE_REPORT(c.key, 0, datos), "OK");
        ASSERT_FALSE(demo.outlet.printouts.isEmpty());
        const auto& printout = demo.outlet.printouts.last();
        EXPECT_EQ(printout.name, c.report);
        EXPECT_TRUE(printout.text.contains(c.text)) << printout.text.toStdString();
        EXPECT_TRUE(printout.text.contains("116.00")) << printout.text.toStdString();
    }
    datos.TIPO_DOC = 2;
    EXPECT_EQ(TLOAD_REPORT().CHOOSE_REPORT("GOLVER", 0, datos), "NO EXISTE REPORTE CONFIGURADO");
}

}  // namespace
