// The CFDI 3.3 roll tickets: the one the system prints and its first layout.
#include "cfdi/rules/TUTILERIAS_CFDI.h"
#include "core/base/TCON_DB.h"
#include "core/records/TDATA_GEN.h"
#include "core/rules/TDMod.h"
#include "platform/report/Report.h"
#include "platform/report/ReportEngine.h"
#include "platform/report/ReportOutput.h"
#include "reports/print/TFQR_CFDI_3_3_TICKET.h"
#include "reports/print/TLOAD_REPORT.h"
#include "reports/ui/CfdiTicketFixture.h"
#include "reports/ui/RenderedTexts.h"
#include "support/TestCompany.h"
#include "support/TestDb.h"
#include "support/TestErrors.h"
#include "support/TestSql.h"
#include "support/TestTools.h"
#include <QDir>
#include <QRegularExpression>
#include <gtest/gtest.h>
#include "KeptPrintout.h"

namespace {

// The alphabet has 64 characters; six rounds give 384, cut to 344. Every round begins with
// ABCDEFG, the mark by which longestSealLine() recognises a seal.
const QString kSeal = QString("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/").repeated(6).left(344);
const QString kUuid = "AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE";

// A ticket's document with the parts the tests vary. A new Ticket33 returns to an invoice in pesos
// without a discount.
struct Ticket33 {
    QString kind = "I";
    // Holds whole attributes, so a foreign currency can bring its exchange rate along in the same
    // text.
    QString money = "Moneda=\"MXN\"";
    QString discount;  // the Descuento attribute, when any

    // The second concept costs 0 and leaves the totals alone, 1000.00 + 160.00 = 1160.00; its
    // description of 126 characters is there to wrap over several lines. The same seal fills all
    // three seal attributes.
    QString xml() const
    {
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
               "<cfdi:Comprobante xmlns:cfdi=\"http://www.sat.gob.mx/cfd/3\" Version=\"3.3\" Serie=\"A\" "
               "Folio=\"126\" Fecha=\"2019-05-10T10:20:30\" Sello=\""
               + kSeal + "\" FormaPago=\"99\" NoCertificado=\"30001000000300023708\" SubTotal=\"1000.00\" "
               + discount + " " + money + " Total=\"1160.00\" TipoDeComprobante=\"" + kind
               + "\" MetodoPago=\"PUE\" LugarExpedicion=\"64000\">"
                 "<cfdi:CfdiRelacionados TipoRelacion=\"04\"><cfdi:CfdiRelacionado UUID=\"REL-1\"/>"
                 "<cfdi:CfdiRelacionado UUID=\"REL-2\"/><cfdi:CfdiRelacionado UUID=\"REL-3\"/>"
                 "</cfdi:CfdiRelacionados>"
                 "<cfdi:Emisor Rfc=\"EKU9003173C9\" Nombre=\"EMPRESA DEMOSTRACION\" RegimenFiscal=\"601\"/>"
                 "<cfdi:Receptor Rfc=\"XAXX010101000\" Nombre=\"CLIENTE UNO\" UsoCFDI=\"G03\"/>"
                 "<cfdi:Conceptos><cfdi:Concepto ClaveProdServ=\"50202306\" Cantidad=\"2.5\" ClaveUnidad=\"H87\" "
                 "Unidad=\"Pieza\" Descripcion=\"REFRESCO DE COLA\" ValorUnitario=\"400.00\" Importe=\"1000.00\">"
                 "<cfdi:Impuestos><cfdi:Traslados><cfdi:Traslado Base=\"1000.00\" Impuesto=\"002\" "
                 "TipoFactor=\"Tasa\" TasaOCuota=\"0.160000\" Importe=\"160.00\"/></cfdi:Traslados></cfdi:Impuestos>"
                 "</cfdi:Concepto><cfdi:Concepto ClaveProdServ=\"50181900\" Cantidad=\"1\" ClaveUnidad=\"H87\" "
                 "Unidad=\"Pieza\" Descripcion=\""
               + QString("GALLETAS SURTIDAS DE CHOCOLATE Y VAINILLA ").repeated(3)
               + "\" ValorUnitario=\"0\" Importe=\"0\"/></cfdi:Conceptos>"
                 "<cfdi:Impuestos TotalImpuestosTrasladados=\"160.00\"><cfdi:Traslados><cfdi:Traslado "
                 "Impuesto=\"002\" TipoFactor=\"Tasa\" TasaOCuota=\"0.160000\" Importe=\"160.00\"/>"
                 "</cfdi:Traslados></cfdi:Impuestos>"
                 "<cfdi:Complemento><tfd:TimbreFiscalDigital xmlns:tfd=\"http://www.sat.gob.mx/TimbreFiscalDigital\" "
                 "Version=\"1.1\" UUID=\""
               + kUuid + "\" FechaTimbrado=\"2019-05-10T10:25:00\" RfcProvCertif=\"SAT970701NN3\" SelloCFD=\"" + kSeal
               + "\" NoCertificadoSAT=\"30001000000300023708\" SelloSAT=\"" + kSeal
               + "\"/></cfdi:Complemento></cfdi:Comprobante>";
    }
};

class Cfdi33TicketTest : public CfdiTicketFixture {
protected:
    // Sale, currency, parameter and document are written before openCompany(), because the
    // connection is made to the company as it then stands. The series, folio and kind in the print
    // data must match that sale.
    void SetUp() override
    {
        ReportClasses::registerClass("TFQR_CFDI_3_3_TICKETV2", [] { return std::make_unique<TFQR_CFDI_3_3_TICKETV2>(); });
        ReportClasses::registerClass("TFQR_CFDI_3_3_TICKET", [] { return std::make_unique<TFQR_CFDI_3_3_TICKET>(); });
        // Phones and mail are set to NULL so that the tests can check that their headings
        // disappear.
        for (const char* sql :
             {"INSERT INTO VENTA (CIA, TIPO_DOC, SERIE, FOLIO, TOTAL, FECHA, CLIENTE, STATUS, FAC_ALM, TIPO_FAC) "
              "VALUES (1, 1, 'A', 126, 1160, CURRENT_TIMESTAMP, 2, 0, 'ALM1', 0)",
              "UPDATE OR INSERT INTO MONEDA (ID_MONEDA, DESCRIPCION, VALOR, SIMBOLO, DESC_1, DESC_2, ID_MON_SAT) "
              "VALUES (1, 'PESO MEXICANO', 1, '$', 'PESOS', 'M.N.', 'MXN') MATCHING (ID_MONEDA)",
              "INSERT INTO PARAMS_SYSTEM (ID_PARAM, MODULO, VALOR) VALUES ('URL_VERIFICAION_CFDI', 'ALL_MODULS', "
              "'https://verificacfdi.facturaelectronica.sat.gob.mx/default.aspx')",
              "UPDATE EMPRESA SET TELEFONOS = NULL, MAIL1 = NULL WHERE CIA = 1"})
            company.run(sql);
        store(Ticket33().xml());
        openCompany("cfdi33-ticket");
        datos.VCIA = 1;
        datos.SERIE = "A";
        datos.FOL = 126;
        datos.TIPO_DOC = 1;
        datos.VERSION = "3.3";
    }
    // Leaves exactly one document in the table, filed as A-126 whatever series and folio the XML
    // states. It writes to the database directly, so it works before the connection exists.
    void store(const QString& xml) const
    {
        company.run("DELETE FROM FAC_ELEC_DATOS");
        execCommitted(company.database,
                      "INSERT INTO FAC_ELEC_DATOS (ID_TRAN, TIPO_CFDI, SERIE_CFDI, FOLIO_CFDI, SERIE_FOLIO_REMISION, "
                      "FOLIO_REMISION, UUID, XML) VALUES (1, 1, 'A', 126, 'A', 126, :U, :X)",
                      {{"U", kUuid}, {"X", xml}});
    }
    // Reads the print data afresh at each call, so a changed folio, printer or stored document
    // takes effect in the next form and not in one already filled.
    template <class Form = TFQR_CFDI_3_3_TICKETV2>
    std::unique_ptr<Form> filled()
    {
        auto form = std::make_unique<Form>();
        form->PRINT_RPT(datos);
        return form;
    }
    // The longest line of the texts printed in Arial 6 that are not headings.
    static int longestSealLine(const rpt::Document& doc)
    {
        // A line counts only if it contains the start of the alphabet, which the first line of a
        // wrapped seal does. That line is full, so its length is the wrapping width; the result is
        // 0 when no seal is printed.
        int longest = 0;
        for (const rpt::Page& page : doc.pages)
            for (const rpt::Element& e : page.elements)
                if (e.font.pointSizeF() == 6 && !e.font.bold() && e.text.contains("ABCDEFG"))
                    longest = std::max(longest, int(e.text.size()));
        return longest;
    }
};

TEST_F(Cfdi33TicketTest, RegistryPrintsTheDocumentOnRollPaperWithItsQr)
{
    // Goes the whole way from the registered name to a PDF in the reports folder, unlike the tests
    // below, which render the form in memory.
    EXPECT_EQ(TLOAD_REPORT().CHOOSE_SIMPLE_REPORT("TFQR_CFDI_3_3_TICKETV2", 2, datos), "OK");
    const QStringList written = QDir(reports + "REPORTES").entryList(QDir::Files);
    // The name of the file is not fixed here, so there must be exactly one to take.
    ASSERT_EQ(written.size(), 1);
    const QString pdf = reports + "REPORTES/" + written[0];
    // An empty list means that no reading faults were found; otherwise the failure shows them.
    EXPECT_EQ(keptAndRead("TFQR_CFDI_3_3_TICKETV2", pdf), QStringList());
    const QRegularExpressionMatch size =
        QRegularExpression(R"(Page size:\s+([\d.]+) x)").match(runTool("pdfinfo", {pdf}));
    // Converts the roll's 84.9 mm to points, 84.9 / 25.4 * 72 = 240.66, and accepts half a point
    // of rounding.
    EXPECT_NEAR(size.captured(1).toDouble(), 84.9 / 25.4 * 72, 0.5);
    // With -layout the pieces of a printed row stay on one line, which the tax text below needs in
    // order to match as a whole.
    const QString text = runTool("pdftotext", {"-layout", pdf, "-"});
    for (const QString& expected : {QString("(I)"), QString("FACTURA"), QString("RELACION CFDI:"), QString("REL-1"),
                                    QString("REL-2"), QString("REL-3"), QString("(002) IVA %16 $ 160.00"),
                                    QString("1,160.00"), QString("2.50"), kUuid})
        EXPECT_TRUE(text.contains(expected)) << expected.toStdString();
    // With -singlefile the image is named ticket.png, without a page number, as the next command
    // expects.
    runTool("pdftoppm", {"-r", "300", "-png", "-f", "1", "-l", "1", "-singlefile", pdf, reports + "ticket"});
    // The QR is read from the image of the page, so this proves that it scans as printed. The raw
    // output ends in a line break, which trimmed() removes before the comparison.
    EXPECT_EQ(runTool("zbarimg", {"-q", "--raw", reports + "ticket.png"}).trimmed(),
              TUTILERIAS_CFDI::LOAD_CAD_FOR_CBB(1, "A", "126", *conn));
}

TEST_F(Cfdi33TicketTest, SectionsKindsDecimalsAndSealsPrintAsStated)
{
    auto form = filled();
    QList<double> sealHeights;
    // Set between filling and rendering: the heights are gathered while the bands print, so the
    // list stays empty until render() runs.
    form->QR_NR_GRAL().findBand("QRSBSELLOS")->afterPrint = [&](rpt::Band& b) { sealHeights << b.height; };
    const rpt::Document doc = rpt::render(form->QR_NR_GRAL());
    QStringList texts = renderedTexts(doc);
    EXPECT_EQ(form->QR_NR_GRAL().findBand("QRSBDOMFISCAL")->height, 42);
    // This layout cuts seals at 40 characters, so 344 take 8 full lines and one of 24.
    EXPECT_EQ(longestSealLine(doc), 40);
    ASSERT_EQ(sealHeights.size(), 6);
    // The first of the six bands holds a single short line; the second, 9 lines of 13 plus 10,
    // measures 127.
    EXPECT_EQ(sealHeights[0], 15);
    EXPECT_EQ(sealHeights[1], 9 * 13 + 10);  // a seal of 344 characters in 9 lines
    // On this list contains() compares whole texts, not parts of them, so each expected text must
    // be exactly what one element prints.
    EXPECT_FALSE(texts.contains("CORREO:"));
    EXPECT_FALSE(texts.contains("TELEFONO(S):"));
    // The heading depends on the attribute being present, not on its amount: it is missing here,
    // and appears below with a discount of 0.00.
    EXPECT_FALSE(texts.contains("DESCUENTO"));
    EXPECT_FALSE(texts.contains("VERSION:"));
    EXPECT_TRUE(form->QR_NR_GRAL().printerName.isEmpty());

    Ticket33 d;
    d.kind = "E";
    d.money = "Moneda=\"USD\" TipoCambio=\"17.50\"";
    d.discount = "Descuento=\"0.00\"";
    store(d.xml());
    // The form is a temporary that lives until the end of this statement; the texts are collected
    // by then and do not depend on it.
    texts = renderedTexts(rpt::render(filled()->QR_NR_GRAL()));
    EXPECT_TRUE(texts.contains("NOTA CREDITO"));
    EXPECT_TRUE(texts.contains("USD(17.50)"));
    EXPECT_TRUE(texts.contains("DESCUENTO"));
    EXPECT_TRUE(texts.contains("0.00"));

    // Starting again from the defaults drops the dollars and the discount of the previous
    // document.
    d = Ticket33();
    d.kind = "N";
    store(d.xml());
    // The parameter asks for three decimals. Amounts follow it, 1,160.000, while the quantity
    // still prints as 2.50.
    company.run("INSERT INTO PARAMS_SYSTEM (ID_PARAM, MODULO, VALOR) VALUES ('NUM_DEC_CFDI_IMP', 'CFDI', '3')");
    conn->commitRetaining();
    texts = renderedTexts(rpt::render(filled()->QR_NR_GRAL()));
    EXPECT_TRUE(texts.contains("TIPO DOCUMENTO:"));
    EXPECT_FALSE(texts.contains("NOTA CREDITO"));
    EXPECT_TRUE(texts.contains("1,160.000"));
    EXPECT_TRUE(texts.contains("2.50"));

    // No document is stored under this folio, so filling the form fails and the message names the
    // folio asked for.
    datos.FOL = 127;
    EXPECT_EQ(errorOf([&] { filled(); }), "Error- NO EXISTE EL CFDI FAVOR DE VERIFICAR, NOTA REMISION: 127");
}

TEST_F(Cfdi33TicketTest, FirstLayoutWrapsSealsAt45GrowsDescriptionsAndChoosesItsPrinter)
{
    // The blanks around the name are kept in the report and are dropped when the printer is
    // chosen.
    datos.PRINT2 = " TICKETS ";
    auto form = filled<TFQR_CFDI_3_3_TICKET>();
    rpt::Report& r = form->QR_NR_GRAL();
    EXPECT_EQ(r.name, "QuickRep1");
    QList<double> lines;
    // Records the height of each concept line as it prints; the two concepts give two entries.
    r.findBand("QRSBDET_TIT")->afterPrint = [&](rpt::Band& b) { lines << b.height; };
    const rpt::Document doc = rpt::render(r);
    const QStringList texts = renderedTexts(doc);
    // The first layout cuts seals at 45 characters, against 40 in the other.
    EXPECT_EQ(longestSealLine(doc), 45);
    ASSERT_EQ(lines.size(), 2);
    // The short description fits the basic height of 22; the long one adds whole lines of 13, so
    // the remainder checked below is 0.
    EXPECT_EQ(lines[0], 22);
    EXPECT_GE(lines[1], 22 + 2 * 13);  // several lines of 13 and the 22 of the line's margin
    EXPECT_EQ(int(lines[1] - 22) % 13, 0);
    EXPECT_TRUE(texts.contains("DESC TOT"));
    EXPECT_TRUE(texts.contains("IMPUESTOS RETENIDOS"));
    EXPECT_TRUE(texts.contains("(002) IVA %16 $ 160.00"));
    // Texts come in drawing order, so a smaller index means printed earlier.
    EXPECT_TRUE(texts.indexOf("RECEPTOR:") < texts.indexOf("RELACION CFDI:"));

    // The list repeats the name and adds a lower-case variant, to show that the match is exact and
    // that repeats do no harm.
    const QStringList installed{"LASER", "TICKETS", "tickets", "TICKETS"};
    EXPECT_EQ(r.printerName, " TICKETS ");
    EXPECT_EQ(rpt::choosePrinter(r.printerName, installed), "TICKETS");
    datos.PRINT2 = "tickets";
    // Case matters: "tickets" does not match "TICKETS", and the choice falls to LASER, the first
    // in the list.
    EXPECT_EQ(rpt::choosePrinter(filled<TFQR_CFDI_3_3_TICKET>()->QR_NR_GRAL().printerName, {"LASER", "TICKETS"}),
              "LASER");
    datos.PRINT2.clear();
    // Without a printer in the print data the report names none.
    EXPECT_TRUE(filled<TFQR_CFDI_3_3_TICKET>()->QR_NR_GRAL().printerName.isEmpty());
}

}  // namespace
