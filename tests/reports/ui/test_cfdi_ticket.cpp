/*
 * Stores a stamped CFDI 4.0 document for sale F-7 in a test company's database, has the ticket
 * form print it and checks the result. The XML is built from text with replaceable kind and taxes,
 * one row holds it, and a form is filled from that row through the shared datos. Tests then either
 * render the form's report in memory and inspect texts and band heights, or export a PDF and read
 * it back with command-line tools. Each variant has to be stored before a new form is filled for
 * it.
 */
#include "cfdi/rules/TTIMBRES.h"
#include "cfdi/rules/TUTILERIAS_CFDI.h"
#include "core/rules/TDMod.h"
#include "platform/report/Report.h"
#include "platform/report/ReportOutput.h"
#include "platform/xml/TXMLDocument.h"
#include "reports/SaleTicketFixture.h"
#include "reports/print/TFQR_CFDI_4_0_TICKET.h"
#include "reports/print/TLOAD_REPORT.h"
#include "reports/ui/CfdiTicketFixture.h"
#include "reports/ui/KeptPrintout.h"
#include "support/TestCompany.h"
#include "support/TestErrors.h"
#include "support/TestTools.h"
#include <QRegularExpression>

namespace {

// 344 characters is the Base64 length of a 256-byte signature. Five full rounds of the alphabet
// make 320 characters and the last 24 run from A to X, so the seal ends in QRSTUVWX, the eight
// characters the QR test looks for.
const QString kSeal = QString("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/").repeated(6).left(344);
const QString kUuid = "AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE";
const QString kRelated1 = "11111111-2222-3333-4444-555555555555";
const QString kRelated2 = "66666666-7777-8888-9999-000000000000";

QString traslado(const QString& impuesto, const QString& rate, const QString& amount)
{
    // An empty rate makes the tax exempt: TipoFactor becomes Exento, TasaOCuota and Importe are
    // left out, and the amount argument is ignored. Base stays 1000.00 whatever is passed, so
    // 0.160000 goes with 160.00.
    QString t = "<cfdi:Traslado Base=\"1000.00\" Impuesto=\"" + impuesto + "\" TipoFactor=\""
                + (rate.isEmpty() ? "Exento" : "Tasa") + "\"";
    if (!rate.isEmpty())
        t += " TasaOCuota=\"" + rate + "\" Importe=\"" + amount + "\"";
    return t + "/>";
}

// Invoice F-7: concept 1 with IVA 0.160000 160.00 and IEPS 0.080000 80.00 (or the taxes given),
// concept 2 untaxed with a discount, two related UUIDs, an unknown use key and payment form.
QString
invoiceXml(const QString& kind = "I",
           const QString& conceptTaxes = traslado("002", "0.160000", "160.00") + traslado("003", "0.080000", "80.00"),
           const QString& documentTaxes = traslado("002", "0.160000", "160.00") + traslado("003", "0.080000", "80.00"))
{
    // The default figures agree with each other: 1234.50 + 1000.00 = 2234.50, less the 100.00
    // discount, plus 240.00 of taxes, gives 2374.50. Passing other taxes changes the Traslado
    // elements alone; TotalImpuestosTrasladados and Total keep these values.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
           "<cfdi:Comprobante xmlns:cfdi=\"http://www.sat.gob.mx/cfd/4\" Version=\"4.0\" Serie=\"F\" Folio=\"7\" "
           "Fecha=\"2026-05-04T12:30:00\" Sello=\""
           + kSeal
           + "\" FormaPago=\"98\" NoCertificado=\"30001000000500003416\" Certificado=\"MIIF\" "
             "SubTotal=\"2234.50\" Descuento=\"100.00\" Moneda=\"MXN\" Total=\"2374.50\" TipoDeComprobante=\""
           + kind
           + "\" Exportacion=\"01\" MetodoPago=\"PUE\" LugarExpedicion=\"64000\">"
             "<cfdi:CfdiRelacionados TipoRelacion=\"04\"><cfdi:CfdiRelacionado UUID=\""
           + kRelated1 + "\"/><cfdi:CfdiRelacionado UUID=\"" + kRelated2
           + "\"/></cfdi:CfdiRelacionados>"
             "<cfdi:Emisor Rfc=\"EKU9003173C9\" Nombre=\"EMPRESA DEMOSTRACION\" RegimenFiscal=\"601\"/>"
             "<cfdi:Receptor Rfc=\"CNO150101AB3\" Nombre=\"COMERCIALIZADORA DEL NORTE\" "
             "DomicilioFiscalReceptor=\"64000\" RegimenFiscalReceptor=\"601\" UsoCFDI=\"ZZZ\"/>"
             "<cfdi:Conceptos>"
             "<cfdi:Concepto ClaveProdServ=\"50202306\" NoIdentificacion=\"PRO001\" Cantidad=\"1\" "
             "ClaveUnidad=\"H87\" Unidad=\"Pieza\" Descripcion=\"REFRESCO DE COLA\" ValorUnitario=\"1234.5\" "
             "Importe=\"1234.50\" ObjetoImp=\"02\"><cfdi:Impuestos><cfdi:Traslados>"
           + conceptTaxes
           + "</cfdi:Traslados></cfdi:Impuestos></cfdi:Concepto>"
             "<cfdi:Concepto ClaveProdServ=\"50181900\" NoIdentificacion=\"PRO002\" Cantidad=\"2.5\" "
             "ClaveUnidad=\"H87\" Unidad=\"Pieza\" Descripcion=\"GALLETAS SURTIDAS\" ValorUnitario=\"400.00\" "
             "Importe=\"1000.00\" Descuento=\"100.00\" ObjetoImp=\"01\"/>"
             "</cfdi:Conceptos>"
             "<cfdi:Impuestos TotalImpuestosTrasladados=\"240.00\"><cfdi:Traslados>"
           + documentTaxes
           + "</cfdi:Traslados></cfdi:Impuestos>"
             "<cfdi:Complemento><tfd:TimbreFiscalDigital xmlns:tfd=\"http://www.sat.gob.mx/TimbreFiscalDigital\" "
             "Version=\"1.1\" UUID=\""
           + kUuid + "\" FechaTimbrado=\"2026-05-04T12:31:00\" RfcProvCertif=\"SAT970701NN3\" SelloCFD=\"" + kSeal
           + "\" NoCertificadoSAT=\"30001000000500003456\" SelloSAT=\"" + kSeal
           + "\"/></cfdi:Complemento></cfdi:Comprobante>";
}

// Each test starts with sale F-7, its stored invoice and a datos that points at both. Tests change
// datos, the settings or the stored XML and then fill a form.
class CfdiTicketTest : public CfdiTicketFixture {
protected:
    void SetUp() override
    {
        ReportClasses::registerClass("TFQR_CFDI_4_0_TICKET", [] { return std::make_unique<TFQR_CFDI_4_0_TICKET>(); });
        // The peso row supplies the words and symbol for the total in letters, and the URL
        // parameter is the address for the QR text. FOLIO 7 and SERIE F have to match what store
        // writes and what datos asks for below.
        for (const char* sql :
             {"INSERT INTO VENTA (CIA, TIPO_DOC, SERIE, FOLIO, TOTAL, FECHA, CLIENTE, STATUS, FAC_ALM, TIPO_FAC) "
              "VALUES (1, 1, 'F', 7, 2374.50, CURRENT_TIMESTAMP, 2, 0, 'ALM1', 0)",
              "INSERT INTO MONEDA (ID_MONEDA, DESCRIPCION, VALOR, SIMBOLO, DESC_1, DESC_2, ID_MON_SAT) "
              "VALUES (1, 'PESO MEXICANO', 1, '$', 'PESOS', 'M.N.', 'MXN')",
              "INSERT INTO PARAMS_SYSTEM (ID_PARAM, MODULO, VALOR) VALUES ('URL_VERIFICAION_CFDI', 'ALL_MODULS', "
              "'https://verificacfdi.facturaelectronica.sat.gob.mx/default.aspx')"})
            company.run(sql);
        store(invoiceXml());
        openCompany("cfdi-ticket");
        datos.VCIA = 1;
        datos.SERIE = "F";
        datos.FOL = 7;
        datos.TIPO_DOC = 1;
        datos.VERSION = "4.0";
        datos.PRINT2 = "TICKETS CFDI";
    }
    void store(const QString& xml) const
    {
        // Clearing the table first lets a test call store repeatedly for the same folio, with one
        // document there at a time. The UUID column is written from kUuid, the same value the
        // stamp inside the XML carries.
        company.run("DELETE FROM FAC_ELEC_DATOS");
        execCommitted(company.database,
                      "INSERT INTO FAC_ELEC_DATOS (ID_TRAN, TIPO_CFDI, SERIE_CFDI, FOLIO_CFDI, SERIE_FOLIO_REMISION, "
                      "FOLIO_REMISION, UUID, XML) VALUES (1, 1, 'F', 7, 'F', 7, :U, :X)",
                      {{"U", kUuid}, {"X", xml}});
    }

    // Attachments to the SAT catalogs other than the one asking.
    int satAttachments() const
    {
        // MON$SYSTEM_FLAG=0 leaves out the engine's own background attachments, so a result of 0
        // means that no other user connection is open.
        return readCommitted(sat, "SELECT COUNT(*) FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID<>CURRENT_CONNECTION "
                                  "AND MON$SYSTEM_FLAG=0")
            .toInt();
    }

    // The form comes back filled but not yet rendered, which leaves room to hook band events
    // first. The report reached through QR_NR_GRAL belongs to the form, so the pointer must be
    // kept for as long as the report is used. An exception from PRINT_RPT passes through to the
    // caller.
    std::unique_ptr<TFQR_CFDI_4_0_TICKET> filled()
    {
        auto form = std::make_unique<TFQR_CFDI_4_0_TICKET>();
        form->PRINT_RPT(datos);
        return form;
    }
};

TEST_F(CfdiTicketTest, InvoiceExportsAsRollPdfWithItsQr)
{
    // The registry's own tests register stand-ins under the same names; this binary must
    // create the real form first.
    ASSERT_TRUE(dynamic_cast<TFQR_CFDI_4_0_TICKET*>(ReportClasses::create("TFQR_CFDI_4_0_TICKET").get()));
    // The name asked for is not the class registered in SetUp; datos.VERSION is 4.0, and the
    // checks below expect the 4.0 ticket's content.
    EXPECT_EQ(TLOAD_REPORT().CHOOSE_SIMPLE_REPORT("TFQR_CFDI_3_3_TICKETV2", 2, datos), "OK");
    const QStringList written = QDir(reports + "REPORTES").entryList(QDir::Files);
    ASSERT_EQ(written.size(), 1);
    // The name carries a four-digit group and five groups of one or two digits, as in
    // CFDI_TICKET_2026_5_4_12_30_0.PDF. It can't be known beforehand, so the folder is listed and
    // must hold exactly one file.
    EXPECT_TRUE(QRegularExpression(R"(^CFDI_TICKET_\d{4}(_\d{1,2}){5}\.PDF$)").match(written[0]).hasMatch())
        << written[0].toStdString();
    const QString pdf = reports + "REPORTES/" + written[0];
    EXPECT_EQ(keptAndRead("TFQR_CFDI_4_0_TICKET", pdf), QStringList());
    const QRegularExpressionMatch size =
        QRegularExpression(R"(Page size:\s+([\d.]+) x)").match(runTool("pdfinfo", {pdf}));
    // pdfinfo reports points, 72 to the inch, so a roll 84.93 mm wide is 84.93 / 25.4 * 72, about
    // 240.75. The height is not checked.
    EXPECT_NEAR(size.captured(1).toDouble(), 84.93 / 25.4 * 72, 0.5);

    const QString text = runTool("pdftotext", {"-layout", pdf, "-"});
    // These are substrings of the whole page text, so a match doesn't show where a value stands.
    // Rates print as percentages (0.160000 as %16), and the use key ZZZ, which the catalog lacks,
    // prints with a notice instead of failing.
    for (const QString& expected : {QString("(I)"),
                                    QString("FACTURA"),
                                    kRelated1,
                                    kRelated2,
                                    QString("%16-IVA"),
                                    QString("$160.00"),
                                    QString("%8-IEPS"),
                                    QString("$80.00"),
                                    QString("(ZZZ) VALOR NO ENCONTRADO EN CATALOGO"),
                                    QString("(002) IVA %16 $ 160.00"),
                                    QString("(003) IEPS %8 $ 80.00"),
                                    QString("(04) "),
                                    QString("(601) General de Ley Personas Morales"),
                                    QString("(PUE) "),
                                    kUuid,
                                    QString("1,234.50"),
                                    QString("2.50"),
                                    QString("2,374.50"),
                                    QString("TOTAL $"),
                                    QString("(DOS MIL TRESCIENTOS SETENTA Y CUATRO PESOS 50/100 M.N.)"),
                                    QString("GALLETAS SURTIDAS"),
                                    QString("Pieza(H87)"),
                                    QString("CADENA ORIGINAL DEL COMPLEMENTO DE CERTIFICACION DIGITAL DEL SAT")})
        EXPECT_TRUE(text.contains(expected)) << expected.toStdString() << "\n" << text.toStdString();
    // Two related UUIDs share one heading.
    EXPECT_EQ(text.count("RELACION CFDI:"), 1);

    // The stamp's chain reads back exactly once its line breaks are gone: nothing added to it,
    // and its date starts a line rather than being split.
    const QString plain = runTool("pdftotext", {pdf, "-"});
    TXMLDocument stored;
    // The expected chain is worked out from the same XML that SetUp stored, so it follows any
    // change to invoiceXml.
    stored.LoadFromXML(invoiceXml().toUtf8());
    TTIMBRES stamp;
    stamp.LOAD_TIMBRE_FROM_XMLDOC(stored.DocumentElement().FindChild("Complemento"));
    const QString chain = stamp.GET_CAD_OR_SAT();
    // This has to hold before the search below means anything: an empty chain would be found in
    // any text.
    ASSERT_TRUE(chain.startsWith("||1.1|" + kUuid + "|2026-05-04T12:31:00|")) << chain.toStdString();
    // remove works in place, so it gets a copy; the next check still needs the line breaks in
    // plain.
    EXPECT_TRUE(QString(plain).remove(u'\n').contains(chain)) << plain.toStdString();
    EXPECT_TRUE(plain.contains("\n2026-05-04T12:31:00|")) << plain.toStdString();
    EXPECT_EQ(text.count("%16-IVA"), 1);  // the untaxed concept shows no taxes

    // With -singlefile the picture is named ticket.png, without a page number, which is the name
    // zbarimg is given next. The QR is thus read from the rendered page and not from the form's
    // own data.
    runTool("pdftoppm", {"-r", "300", "-png", "-f", "1", "-l", "1", "-singlefile", pdf, reports + "ticket"});
    const QString decoded = runTool("zbarimg", {"-q", "--raw", reports + "ticket.png"}).trimmed();
    EXPECT_EQ(decoded, TUTILERIAS_CFDI::LOAD_CAD_FOR_CBB(1, "F", "7", *conn));
    EXPECT_TRUE(decoded.endsWith("&fe=" + kSeal.right(8))) << decoded.toStdString();
}

TEST_F(CfdiTicketTest, RenderedTicketKeepsItsLinesAndBandsInShape)
{
    auto form = filled();
    QList<double> sealHeights;
    // The hook has to be set before render. It notes the band's height after each printing,
    // because one band is printed again for each item and its height changes between them.
    form->QR_NR_GRAL().findBand("QRSBSELLOS")->afterPrint = [&](rpt::Band& b) { sealHeights << b.height; };
    const rpt::Document doc = rpt::render(form->QR_NR_GRAL());
    const QStringList texts = textsOf(doc);
    EXPECT_TRUE(texts.contains("() "));  // a payment form missing from the company's list
    EXPECT_EQ(form->QR_NR_GRAL().findBand("QRSBDOMFISCAL")->height, 42);  // a short address
    ASSERT_EQ(sealHeights.size(), 6);
    EXPECT_EQ(sealHeights[0], 13);
    // At no more than 50 characters a line, 64 characters need two lines, so the height is 2 * 13
    // = 26, against 13 for the first heading.
    EXPECT_EQ(sealHeights[4], 26);  // the 64-character heading
    // The seals and the chain are picked out by their 6-point font and a length above 30, with the
    // long heading excluded by its opening words. A 344-character seal in lines of at most 50
    // takes at least 7 lines, hence 3 * 7 below.
    int sealLines = 0;
    for (const rpt::Page& page : doc.pages)
        for (const rpt::Element& e : page.elements)
            if (e.font.pointSizeF() == 6 && e.text.size() > 30 && !e.text.startsWith("CADENA ORIGINAL")) {
                ++sealLines;
                EXPECT_LE(e.text.size(), 50) << e.text.toStdString();
            }
    EXPECT_GE(sealLines, 3 * 7);  // two seals and the chain, each over several lines
    // This is the name SetUp puts in datos.PRINT2.
    EXPECT_EQ(form->QR_NR_GRAL().printerName, "TICKETS CFDI");
    EXPECT_TRUE(form->QR_NR_GRAL().namedPrinterOnly);
}

TEST_F(CfdiTicketTest, KindDecimalsAndTaxVariantsPrintAsStated)
{
    store(invoiceXml("E"));
    // contains on a string list compares whole texts, so "(E)" must be a printed element by
    // itself. The temporary form lives until the end of the statement, long enough for render and
    // textsOf.
    QStringList texts = textsOf(rpt::render(filled()->QR_NR_GRAL()));
    EXPECT_TRUE(texts.contains("NOTA CREDITO"));
    EXPECT_TRUE(texts.contains("(E)"));
    store(invoiceXml("P"));
    texts = textsOf(rpt::render(filled()->QR_NR_GRAL()));
    EXPECT_TRUE(texts.contains("TIPO DOCUMENTO:"));
    EXPECT_TRUE(texts.contains("(P)"));
    EXPECT_FALSE(texts.contains("FACTURA"));

    // Four decimals apply to prices and to the tax totals, while quantities keep two: 2.5 still
    // prints as 2.50. The row stays for the rest of this test.
    company.run("INSERT INTO PARAMS_SYSTEM (ID_PARAM, MODULO, VALOR) VALUES ('NUM_DEC_CFDI_IMP', 'CFDI', '4')");
    store(invoiceXml());
    conn->commitRetaining();
    texts = textsOf(rpt::render(filled()->QR_NR_GRAL()));
    EXPECT_TRUE(texts.contains("1,234.5000"));
    EXPECT_TRUE(texts.contains("2.50"));
    EXPECT_TRUE(texts.contains("1.00"));
    EXPECT_TRUE(texts.contains("(002) IVA %16 $ 160.0000"));

    // Exempt taxes print as such; a fourth concept tax continues on a second row of pairs.
    store(invoiceXml("I",
                     traslado("002", "", "") + traslado("003", "0.265000", "265.00") + traslado("003", "0.08", "8")
                         + traslado("002", "0.160000", "160.00"),
                     traslado("002", "", "")));
    auto form = filled();
    QList<double> taxHeights;
    form->QR_NR_GRAL().findBand("QRCB_IMPUESTOSPROD")->afterPrint = [&](rpt::Band& b) { taxHeights << b.height; };
    texts = textsOf(rpt::render(form->QR_NR_GRAL()));
    // The first concept has four taxes, so its band grows by one row, 19 + 12 = 31. The second has
    // none and must return to 19 instead of keeping the taller height.
    EXPECT_EQ(taxHeights, (QList<double>{19 + 12, 19}));
    // Trailing zeros are dropped from rates: 0.265000 gives %26.5 and 0.08 gives %8. An exempt tax
    // has no number, hence "%-IVA". Amounts per concept keep two decimals although the parameter
    // is still 4.
    for (const char* expected : {"%-IVA", "%26.5-IEPS", "%8-IEPS", "%16-IVA", "$265.00", "$160.00", "(002) IVA EXENTO"})
        EXPECT_TRUE(texts.contains(expected)) << expected;
}

TEST_F(CfdiTicketTest, CatalogConnectionEndsWithTheFillAndMissingDocumentsSaySo)
{
    {
        TCON_DB open(sat, TestDb::USER_LINE, TestDb::PASSWORD_LINE);  // the count sees a live one
        EXPECT_EQ(satAttachments(), 1);
    }
    // Leaving the block closed the connection, so the zeros below can be trusted to mean closed
    // and not merely uncounted.
    EXPECT_EQ(satAttachments(), 0);
    // The form is kept alive while counting, which shows that the fill itself ends the catalog
    // connection and not the form's destructor.
    auto form = filled();
    EXPECT_EQ(satAttachments(), 0);

    settings.remove("NOM_SYS");
    // Declared outside the lambda for the same reason: the failed form still exists when the
    // attachments are counted.
    TFQR_CFDI_4_0_TICKET failing;
    EXPECT_EQ(errorOf([&] { failing.PRINT_RPT(datos); }), "NO SE ENCONTRO PARAMETRO DEL SISTEMA:NOM_SYS");
    EXPECT_EQ(satAttachments(), 0);

    // No document is stored for folio 8. NOM_SYS is still missing here, yet the error names the
    // document, so that lookup comes first.
    datos.FOL = 8;
    EXPECT_EQ(errorOf([&] { filled(); }), "Error- NO EXISTE EL CFDI FAVOR DE VERIFICAR, NOTA REMISION: 8");
}

}  // namespace
