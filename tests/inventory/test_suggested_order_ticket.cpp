/*
 * Prints a suggested order as a ticket, exports it to PDF and checks the text read back from the
 * pages. The helper fills the report's data, runs the form and joins the text of the pages; the
 * test stores one line with quantity 4 and one with quantity 0, then compares the prints obtained
 * under different settings.
 */
#include "SuggestedOrderFixture.h"
#include "core/records/TDATA_GEN.h"
#include "platform/report/ReportOutput.h"
#include "reports/print/InventoryPrintouts.h"
#include "support/TestTools.h"
#include <QTemporaryDir>

namespace {

class SuggestedOrderTicket : public SuggestedOrderFixture {
protected:
    SuggestedOrderTicket() : SuggestedOrderFixture("suggested_order_ticket") {}

    // soloMayor0 leaves out the lines whose ordered quantity is 0. Each call writes ticket.pdf
    // again in the same folder, so the returned text is that of the latest print.
    QString ticketText(bool soloMayor0 = false)
    {
        TDATA_GEN datos;
        datos.CONN = conn.get();
        datos.FOL = 7;
        datos.USUARIO = "ADMIN";
        datos.NOM_RPT = "PEDIDO SEGURIDO";
        datos.NOM_CIA = "ABARROTES DEMO";
        datos.ALM_DESCRIPCION = "MATRIZ";
        datos.DESC_CLAS = "TODAS";
        datos.FEC_INI = FIRST;
        datos.FEC_FIN = END.date();
        datos.B_BOOLEAN = soloMayor0;
        PedSugTicketForm form;
        form.PRINT_RPT(datos);
        const QString pdf = dir.filePath("ticket.pdf");
        rpt::exportPdf(*form.component(), pdf);
        return pdfPages(pdf).join('\n');
    }
    QTemporaryDir dir;
};

TEST_F(SuggestedOrderTicket, PrintsTheHeadingAndTheLines)
{
    product("P1");
    presentation("P1", "CB1", 12, 30);
    order(7, 1);
    line(7, 1, "P1", "CB1", 4, 1234, 56);
    line(7, 2, "P1", "CB1", 0, 1, 1);
    exec("INSERT INTO PARAMS_SYSTEM (ID_PARAM, MODULO, VALOR) VALUES ('VIEW_FIELDS_ALL', 'TFPEDSUG_ADM', 'S')");
    commit();
    const QString all = ticketText();
    for (const QString part : {"ABARROTES DEMO", "PEDIDO SEGURIDO", "IMPRESIÓN:", "MATRIZ", "USUARIO: ADMIN",
                               "CLASIFICACION: TODAS", "FECHA: 08/03/2026", "DIAS: 7", "FOLIO: 7", "PRES CB1", "4.00",
                               "EXIS:", "56.00", "VENTA:", "1,234.00", "10.00"})
        EXPECT_TRUE(all.contains(part)) << part.toStdString() << "\n" << all.toStdString();
    EXPECT_EQ(all.count("PRES CB1"), 2);
    EXPECT_EQ(ticketText(true).count("PRES CB1"), 1);

    // With the setting at N the captions EXIS and VENTA stay on the ticket, but their figures,
    // 56.00 and 1,234.00, must be gone.
    exec("UPDATE PARAMS_SYSTEM SET VALOR='N' WHERE ID_PARAM='VIEW_FIELDS_ALL' AND MODULO='TFPEDSUG_ADM'");
    commit();
    const QString hidden = ticketText();
    EXPECT_TRUE(hidden.contains("EXIS:"));
    EXPECT_TRUE(hidden.contains("VENTA:"));
    EXPECT_FALSE(hidden.contains("1,234.00"));
    EXPECT_FALSE(hidden.contains("56.00"));
}

}  // namespace
