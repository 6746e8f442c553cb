// The printed CFDI 3.2 invoice and payment receipt, directly and through the report registry.
#include "core/base/TCON_DB.h"
#include "core/records/TDATA_GEN.h"
#include "platform/report/Barcodes.h"
#include "platform/report/Report.h"
#include "platform/report/ReportEngine.h"
#include "reports/print/ReportForm.h"
#include "reports/print/TFQRFAC_CFDI.h"
#include "reports/print/TFQRPAGO_CFDI.h"
#include "reports/print/TLOAD_REPORT.h"
#include "reports/ui/PrintedCfdiFixture.h"
#include "support/TestDb.h"
#include "support/TestErrors.h"
#include "support/TestSql.h"
#include "support/TestTools.h"
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include "KeptPrintout.h"

namespace {

const QString kUuid = "AD662D33-6934-459C-A128-BDF0393E0F44";
// Each seal repeats one letter, so the longest run of C or S in the printed text shows at how many
// characters that seal is broken into lines.
const QString kSealCfd = QString("C").repeated(344);
const QString kSealSat = QString("S").repeated(344);
// The total is written with ten integer digits and six decimals, so 1160.00 becomes
// 0000001160.000000. The invoice and the receipt share issuer, customer, total and UUID, so this
// one text serves for both.
const QString kQr = "?re=AAA010101AAA&rr=XAXX010101000&tt=0000001160.000000&id=" + kUuid;

// Two lines of 500.00 make the subtotal of 1000.00; the 160.00 in kTaxes brings the total to
// 1160.00.
const QString kConcepts =
    "<cfdi:Concepto cantidad=\"2\" unidad=\"PIEZA\" noIdentificacion=\"P1\" descripcion=\"TORNILLO\" "
    "valorUnitario=\"250.00\" importe=\"500.00\"/>"
    "<cfdi:Concepto cantidad=\"1\" unidad=\"SERVICIO\" noIdentificacion=\"S1\" descripcion=\"INSTALACION\" "
    "valorUnitario=\"500.00\" importe=\"500.00\"/>";
const QString kTaxes = "<cfdi:Impuestos totalImpuestosTrasladados=\"160.00\"><cfdi:Traslados>"
                       "<cfdi:Traslado impuesto=\"IVA\" tasa=\"16.00\" importe=\"160.00\"/>"
                       "</cfdi:Traslados></cfdi:Impuestos>";

// The replaceable parts of a CFDI 3.2 document. The defaults are invoice F-300; a test changes the
// members it cares about and calls xml() for the text to store.
struct Document32 {
    QString attributes = "serie=\"F\" folio=\"300\" metodoDePago=\"01\" condicionesDePago=\"30 DIAS\" "
                         "NumCtaPago=\"4321\" subTotal=\"1000.00\" total=\"1160.00\" tipoDeComprobante=\"ingreso\"";
    QString concepts = kConcepts;
    QString taxes = kTaxes;
    // When false, the ExpedidoEn element is left out and the invoice must not print "EXPEDIDA
    // EN:".
    bool issuedElsewhere = true;

    QString xml() const
    {
        // The parts are pasted in as they are, without escaping, so they must already be valid
        // XML. An empty taxes member leaves out the Impuestos element altogether, which is a case
        // of its own in the totals test.
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
               "<cfdi:Comprobante xmlns:cfdi=\"http://www.sat.gob.mx/cfd/3\" "
               "xmlns:tfd=\"http://www.sat.gob.mx/TimbreFiscalDigital\" version=\"3.2\" "
               "fecha=\"2015-01-10T12:39:51\" sello=\"SELLO\" formaDePago=\"PAGO EN UNA SOLA EXHIBICION\" "
               "noCertificado=\"00001000000301234567\" certificado=\"\" Moneda=\"MXN\" "
               "LugarExpedicion=\"MONTERREY, NUEVO LEON\" "
               + attributes
               + "><cfdi:Emisor rfc=\"AAA010101AAA\" nombre=\"ABARROTES DEMO SA DE CV\">"
                 "<cfdi:DomicilioFiscal calle=\"JUAREZ\" noExterior=\"10\" colonia=\"CENTRO\" "
                 "municipio=\"MONTERREY\" estado=\"NUEVO LEON\" pais=\"MEXICO\" codigoPostal=\"64000\"/>"
               + (issuedElsewhere ? "<cfdi:ExpedidoEn calle=\"HIDALGO\" noExterior=\"5\" estado=\"COAHUILA\" "
                                    "pais=\"MEXICO\" codigoPostal=\"25000\"/>"
                                  : "")
               + "<cfdi:RegimenFiscal Regimen=\"REGIMEN GENERAL DE LEY\"/></cfdi:Emisor>"
                 "<cfdi:Receptor rfc=\"XAXX010101000\" nombre=\"CLIENTE MOSTRADOR\">"
                 "<cfdi:Domicilio calle=\"MORELOS\" pais=\"MEXICO\"/></cfdi:Receptor>"
                 "<cfdi:Conceptos>"
               + concepts + "</cfdi:Conceptos>" + taxes
               + "<cfdi:Complemento><tfd:TimbreFiscalDigital version=\"1.0\" UUID=\"" + kUuid
               + "\" FechaTimbrado=\"2015-01-10T12:40:10\" selloCFD=\"" + kSealCfd
               + "\" noCertificadoSAT=\"00001000000104750001\" selloSAT=\"" + kSealSat
               + "\"/></cfdi:Complemento></cfdi:Comprobante>";
    }
};

// A customer payment receipt P-12 that pays invoice F-300.
Document32 receipt()
{
    // The taxes stay at their default, so 1000.00 + 160.00 matches the total of 1160.00. The paid
    // invoice carries the same UUID as the receipt's own stamp, so finding kUuid in the texts
    // doesn't tell which of the two was printed.
    Document32 d;
    d.attributes = "serie=\"P\" folio=\"12\" metodoDePago=\"TRANSFERENCIA\" subTotal=\"1000.00\" total=\"1160.00\" "
                   "tipoDeComprobante=\"ingreso\" FolioFiscalOrig=\"" + kUuid + "\" SerieFolioFiscalOrig=\"F-300\" "
                   "FechaFolioFiscalOrig=\"2015-01-10T12:39:51\" MontoFolioFiscalOrig=\"1160\"";
    d.concepts = "<cfdi:Concepto cantidad=\"1\" unidad=\"NO APLICA\" descripcion=\"PAGO DE LA FACTURA F-300\" "
                 "valorUnitario=\"1000\" importe=\"1000\"/>";
    return d;
}

// Prepares a database with sale F-300 and its stored XML, a folder tree for the output and a datos
// that ties them together. Tests then change the sale, the XML or the settings and fill a new
// form.
class PrintedCfdi32Test : public PrintedCfdiFixture {
protected:
    void SetUp() override
    {
        ReportClasses::registerClass("TFQRFAC_CFDI", [] { return std::make_unique<TFQRFAC_CFDI>(); });
        ReportClasses::registerClass("TFQRPAGO_CFDI", [] { return std::make_unique<TFQRPAGO_CFDI>(); });
        path = TestDb::freshCopy("printed_cfdi32");
        for (const char* folder : {"compartidos/CFDI", "compartidos/REPORTES", "app"})
            ASSERT_TRUE(QDir(dir.path()).mkpath(folder));
        // Folder values end in a slash because paths are made by joining them: the invoice PDF is
        // expected under PATH_COMPARTIDOS plus DIR_CFDI, the receipt's under PATH_COMPARTIDOS plus
        // REPORTES.
        settings = {{"PATH_COMPARTIDOS", dir.path() + "/compartidos/"},
                    {"DIR_CFDI", "CFDI/"},
                    {"REPORTES", "REPORTES/"},
                    {"PATH_APP", dir.path() + "/app/"},
                    {"NOM_SYS", "ABARROTES DEMO"},
                    {"FORMATO_FACTURA", "3"},
                    {"FORMATO_FECHA", "dd/mm/yyyy"}};
        exec("UPDATE OR INSERT INTO MONEDA (ID_MONEDA, DESCRIPCION, SIMBOLO, DESC_1, DESC_2) "
             "VALUES (0, 'PESO', '$', 'PESOS', 'M.N.') MATCHING (ID_MONEDA)");
        // The ID_TP_SAT value 01 matches metodoDePago in the XML and gives the printed "01 -
        // EFECTIVO SAT".
        exec("UPDATE OR INSERT INTO TIPO_PAGOS (ID_TIPO_PAGO, DESC_TIPO_PAGO, ID_TP_SAT, DESC_METODOPAGO_SAT) "
             "VALUES (0, 'EFECTIVO', '01', 'EFECTIVO SAT') MATCHING (ID_TIPO_PAGO)");
        addSale(1, "F", 300, 1, 0);
        store(1, "F", 300, Document32().xml());

        conn = std::make_unique<TCON_DB>(path, TestDb::USER_LINE, TestDb::PASSWORD_LINE);
        datos.VCIA = 1;
        datos.TIPO_DOC = 1;
        datos.SERIE = "F";
        datos.FOL = 300;
        // datos gets plain pointers to the connection and the settings, both owned by the fixture.
        // A later change to settings is therefore seen by the next fill without touching datos.
        datos.CONN = conn.get();
        datos.PARAMS_S = &settings;
    }
    // credit goes to FORMA_PAGO and layout to TIPO_FAC, where 2 selects the discount layout and 0
    // the normal one. DIAS_CRED is fixed at 30, so a sale of 10 January 2015 falls due on
    // 09/02/2015, which the PDF test looks for.
    void addSale(int kind, const QString& serie, int folio, int credit, int layout)
    {
        exec("INSERT INTO VENTA (CIA, TIPO_DOC, SERIE, FOLIO, FECHA, FORMA_PAGO, DIAS_CRED, ID_MONEDA, ORDEN_COMPRA, "
             "OBSERV, CONTACTO_CLIENTE, TIPO_FAC) VALUES (1, :K, :S, :F, '2015-01-10 12:39:51', :C, 30, 0, 'OC-9', "
             "'ENTREGA EN BODEGA', 'JUAN PEREZ', :L)",
             {{"K", kind}, {"S", serie}, {"F", folio}, {"C", credit}, {"L", layout}});
    }
    // Adds a line to sale F-300, whatever datos points at. The price before discount and the
    // percentage are stored here because the discount layout prints them next to the price from
    // the XML.
    void addLine(int ctrl, double priceBeforeDiscount, double discount)
    {
        exec("INSERT INTO FAC_DET (CIA, TIPO_DOC, SERIE, FOLIO, CTRL, PRODUCTO, NOMBRE, CANTIDAD, PU_SD, "
             "PORC_DESC_UNI) VALUES (1, 1, 'F', 300, :C, 'P', 'TORNILLO', 1, :P, :D)",
             {{"C", ctrl}, {"P", priceBeforeDiscount}, {"D", discount}});
    }
    void store(int kind, const QString& serie, int folio, const QString& xml)
    {
        storeStamped(kind, serie, folio, xml, kUuid);
    }
    // The longest run of the character among the texts.
    static int longestRun(const QStringList& texts, QChar c)
    {
        // The character goes into the pattern unescaped, so letters are fine but a regular
        // expression symbol is not. Without any match the result is 0.
        int longest = 0;
        for (const QString& t : texts)
            for (const auto& m : QRegularExpression(QString(c) + "+").globalMatch(t))
                longest = std::max(longest, int(m.capturedLength()));
        return longest;
    }
};

TEST_F(PrintedCfdi32Test, InvoiceExportsAsPdfWithEveryPrintedFieldAndAQrOfItsOwn)
{
    // Whatever picture stands beside the program is not this document's QR.
    ASSERT_TRUE(rpt::qrImage("OTRO DOCUMENTO").save(dir.path() + "/app//CBB.BMP", "BMP"));
    EXPECT_EQ(TLOAD_REPORT().CHOOSE_SIMPLE_REPORT("TFQRFAC_CFDI", 2, datos), "OK");
    const QString pdf = dir.path() + "/compartidos/CFDI/FAC_F_300.PDF";
    ASSERT_TRUE(QFile::exists(pdf));
    // The fill writes the picture's path back into datos. The double slash is expected, since
    // PATH_APP already ends in one.
    EXPECT_EQ(datos.PATH_CODBAR, dir.path() + "/app//CBB.BMP");

    const QString text = pdfPages(pdf).join('\n');
    // Runs of blanks and line breaks shrink to one blank, so a phrase is found even where the page
    // wraps it or pads it into columns.
    const QString flat = text.simplified();
    for (const QString& expected :
         {kUuid, QString("JUAREZ NUM. 10"), QString("EXPEDIDA EN:"), QString("HIDALGO NUM. 5 C.P. 25000 COAHUILA MEXICO"),
          QString("01 - EFECTIVO SAT"), QString("IVA %16.00 $ 160.00"), QString("1,160.00"), QString("00/100 M.N.)"),
          QString("10/01/2015 12:39:51"), QString("09/02/2015"), QString("F-300"), QString("JUAN PEREZ"),
          QString("OC-9"), QString("ENTREGA EN BODEGA"), QString("30 DIAS"), QString("4321"),
          QString("REGIMEN GENERAL DE LEY"), QString("MORELOS MEXICO"), QString("CLIENTE MOSTRADOR"),
          QString("||1.0|" + kUuid + "|2015-01-10T12:40:10|"), QString("00001000000104750001"),
          QString("ABARROTES DEMO SA DE CV"), QString("TORNILLO"), QString("250.00")})
        EXPECT_TRUE(flat.contains(expected)) << expected.toStdString();
    // A seal of 344 characters is printed as 130 + 130 + 84.
    EXPECT_EQ(longestRun({text}, 'C'), 130);
    EXPECT_EQ(longestRun({text}, 'S'), 130);

    ASSERT_EQ(runTool("pdftoppm", {"-r", "200", "-png", "-singlefile", pdf, dir.path() + "/page"}), "");
    // Reading the code from the page picture shows which QR was really printed; the picture saved
    // at the start would decode to "OTRO DOCUMENTO".
    EXPECT_EQ(runTool("zbarimg", {"--raw", "-q", dir.path() + "/page.png"}).trimmed(), kQr);
    EXPECT_EQ(trail(), (QStringList{"SALE DE LOAD VENTA", "SALE DE GET_FAC_CFDI"}));

    // Without a date format the date prints in year-month-day order, with a blank where the XML
    // has a T.
    settings.remove("FORMATO_FECHA");
    auto form = filled<TFQRFAC_CFDI>();
    const QStringList texts = rendered(*form);
    EXPECT_TRUE(texts.contains("2015-01-10 12:39:51"));
    // Compared as a whole text, so the padding between name, rate and amount counts, unlike in the
    // flattened PDF text above.
    EXPECT_TRUE(texts.contains("IVA     %16.00     $  160.00"));
    EXPECT_TRUE(texts.contains("EXPEDIDA EN:"));
    // Address parts that the document leaves out leave no gap or label behind, and the order is
    // the printed one, not that of the XML attributes.
    EXPECT_EQ(form->report().find<rpt::Label>("QRLdir_cia")->caption,
              "JUAREZ NUM. 10 COL. CENTRO MUN.:  MONTERREY C.P. 64000 NUEVO LEON MEXICO");
}

TEST_F(PrintedCfdi32Test, TotalsAreCheckedUnlessDiscountedAndMissingTaxesReadAsZero)
{
    // The total is compared with subtotal plus transferred less retained taxes, within a small
    // margin: against 1160.00, a difference of 0.04 passes and 0.06 fails. In the last case
    // 1000.00 + 160.00 - 100.00 = 1060.00. With a descuento attribute the comparison is skipped,
    // so even 2000.00 prints.
    const struct {
        // Added to a fixed serie, folio and metodoDePago, so it holds amounts alone.
        QString attributes;
        QString taxes;
        QString error;  // empty: prints
        // Left empty where an error is expected, because the fill throws before the caption is
        // compared.
        QString transferred;
    } cases[] = {
        {"subTotal=\"1000.00\" total=\"1160.04\"", kTaxes, "", "160.00"},
        {"subTotal=\"1000.00\" total=\"1159.96\"", kTaxes, "", "160.00"},
        {"subTotal=\"1000.00\" total=\"1160.06\"", kTaxes,
         "Error DESPUES DE FUNCION ANTES DE TOTAL |Error EXISTE UN PROBLEMA EN LAS CANTIDADES GLOBALES ", ""},
        {"subTotal=\"1000.00\" descuento=\"5.00\" total=\"2000.00\"", kTaxes, "", "160.00"},
        {"subTotal=\"1000.00\" total=\"1000.00\"", "", "", "0.00"},
        {"subTotal=\"1000.00\" total=\"1000.00\"", "<cfdi:Impuestos totalImpuestosTrasladados=\"\"/>", "", "0.00"},
        {"subTotal=\"1000.00\" total=\"1000.00\"", "<cfdi:Impuestos/>", "", "0.00"},
        {"subTotal=\"MIL\" total=\"1160.00\"", kTaxes,
         "Error DESPUES DE FUNCION ANTES DE TOTAL |'MIL' no es un valor de punto flotante válido", ""},
        {"subTotal=\"1000.00\" total=\"1060.00\"",
         "<cfdi:Impuestos totalImpuestosRetenidos=\"100.00\" totalImpuestosTrasladados=\"160.00\"><cfdi:Retenciones>"
         "<cfdi:Retencion impuesto=\"ISR\" importe=\"100.00\"/></cfdi:Retenciones></cfdi:Impuestos>",
         "", "160.00"},
    };
    for (const auto& c : cases) {
        Document32 d;
        d.attributes = "serie=\"F\" folio=\"300\" metodoDePago=\"01\" " + c.attributes;
        d.taxes = c.taxes;
        store(1, "F", 300, d.xml());
        // The checks inside run when the fill succeeds; on failure the exception leaves the lambda
        // at once and its text is compared after it.
        const QString error = errorOf([&] {
            auto form = filled<TFQRFAC_CFDI>();
            EXPECT_EQ(form->report().find<rpt::Label>("QRLIMP_TRASLADADOS")->caption, c.transferred);
            const bool discounted = c.attributes.contains("descuento");
            // The global discount label is switched by the presence of the attribute, and must be
            // empty as well as disabled without it.
            EXPECT_EQ(form->report().find<rpt::Label>("QRLDESC_GLOBAL")->enabled, discounted);
            EXPECT_EQ(form->report().find<rpt::Label>("QRLDESC_GLOBAL")->caption, discounted ? "5.00" : "");
            const QStringList retained = c.taxes.contains("Retenciones") ? QStringList{"ISR      $  100.00"} : QStringList();
            EXPECT_EQ(form->report().find<rpt::Memo>("QRM_ImpRet")->lines, retained);
        });
        EXPECT_EQ(error, c.error.isEmpty() ? "(no error)" : c.error) << c.attributes.toStdString();
    }
}

TEST_F(PrintedCfdi32Test, DiscountLayoutLinesNoteAndPaymentMethodFollowTheSale)
{
    exec("UPDATE VENTA SET TIPO_FAC = 2, FORMA_PAGO = 0 WHERE FOLIO = 300");
    // Two stored lines face three concepts in the XML, so the third has no sale line to take its
    // price before discount from.
    addLine(1, 250, 10);
    addLine(2, 1000.5, 0);
    Document32 d;
    // A list of methods is printed as it stands, while the single 01 of the default document is
    // looked up and gets its description.
    d.attributes.replace("metodoDePago=\"01\"", "metodoDePago=\"01,02\"");
    d.concepts += "<cfdi:Concepto cantidad=\"1.006\" unidad=\"PIEZA\" descripcion=\""
                  + QString("ARANDELA PLANA DE ACERO ").repeated(6) + "\" valorUnitario=\"0\" importe=\"0\"/>";
    store(1, "F", 300, d.xml());
    auto form = filled<TFQRFAC_CFDI>();
    auto& plain = static_cast<rpt::StringsBand&>(*form->report().findBand("QRStringsBand1"));
    auto& discounted = static_cast<rpt::StringsBand&>(*form->report().findBand("QRSB_DET_CD"));
    // The two layouts have a band each; the one not in use must have no items, or the lines would
    // print twice.
    EXPECT_TRUE(plain.items.isEmpty());
    ASSERT_EQ(discounted.items.size(), 3);

    // Imitates what rendering does for one line: the index is set first, because beforePrint fills
    // the labels and sets the height for the current item.
    const auto line = [&](int index) {
        bool print = true;
        discounted.setIndex(index);
        discounted.beforePrint(discounted, print);
        const auto text = [&](const char* name) { return form->report().find<rpt::Label>(name)->caption; };
        return QStringList{text("QRLCANT_"), text("QRLPU_SD"), text("QRLPORC_DESC"), text("QRLPRECIO_")};
    };
    // The columns are quantity, price before discount, percentage and price. Quantity and last
    // price come from the XML, the middle two from the sale line, so 1000.5 and 0 below give
    // "1,000.50" and ".00" beside the document's 500.00.
    EXPECT_EQ(line(0), (QStringList{"2.00", "250.00", "10.00", "250.00"}));
    EXPECT_EQ(discounted.height, 15);
    EXPECT_EQ(line(1), (QStringList{"1.00", "1,000.50", ".00", "500.00"}));
    // 1.006 is rounded to 1.01, and the columns taken from the sale stay blank instead of
    // repeating the previous line's values.
    EXPECT_EQ(line(2), (QStringList{"1.01", "", "", "0.00"}));
    // The description is 24 characters repeated six times, 144 in all, so it wraps and the band
    // must grow from 15. The label has to grow with it, or the text would be cut off.
    EXPECT_GT(discounted.height, 55);
    EXPECT_EQ(form->report().find<rpt::Label>("QRLDESC_")->rect.height(), discounted.height);

    const QStringList texts = rendered(*form);
    // The discount layout has two price columns, before and after discount, and so two "$ PU"
    // headings; the normal one has a single heading.
    EXPECT_EQ(texts.count("$ PU"), 2);
    EXPECT_TRUE(texts.contains("% DESC"));
    EXPECT_TRUE(texts.contains("01,02"));
    EXPECT_FALSE(texts.contains("LA FACTURA NO."));
    EXPECT_FALSE(texts.contains("IMPUESTOS RETENIDOS"));

    // The normal layout, its lines from the stored sale.
    exec("UPDATE VENTA SET TIPO_FAC = 0 WHERE FOLIO = 300");
    settings.insert("LOAD_ITEMS_FROM_DB", "S");
    d.issuedElsewhere = false;
    d.concepts = kConcepts;
    store(1, "F", 300, d.xml());
    // Assigning replaces the earlier form, so plain, discounted and line, which refer to its
    // bands, must not be used below this point.
    form = filled<TFQRFAC_CFDI>();
    EXPECT_TRUE(form->LOAD_PARTES_FROM_VENTAS);
    // The three trailing blanks are expected with lines loaded from the sale; the description in
    // the XML has none.
    EXPECT_EQ(form->PARTES.GET_PARTE(0).GetDescripcion(), "TORNILLO   ");
    const QStringList plainTexts = rendered(*form);
    EXPECT_EQ(plainTexts.count("$ PU"), 1);
    EXPECT_FALSE(plainTexts.contains("% DESC"));
    EXPECT_FALSE(plainTexts.contains("EXPEDIDA EN:"));
}

TEST_F(PrintedCfdi32Test, WithoutStoredCfdiTheFailureNamesItsStageAndLeavesTheTrail)
{
    // The sale exists but no XML is stored for it, so the sale loads and the failure comes at the
    // next stage.
    addSale(1, "F", 301, 0, 0);
    datos.FOL = 301;
    // The message is "Error", the stage reached, a bar and then the cause. The stage name is the
    // last entry of the trail, which must be there after a failure too.
    EXPECT_EQ(errorOf([&] { TLOAD_REPORT().CHOOSE_SIMPLE_REPORT("TFQRFAC_CFDI", 2, datos); }),
              "Error SALE DE GET_FAC_CFDI |Error- NO EXISTE EL CFDI FAVOR DE VERIFICAR, NOTA REMISION: 301");
    EXPECT_EQ(trail(), (QStringList{"SALE DE LOAD VENTA", "SALE DE GET_FAC_CFDI"}));
    EXPECT_EQ(errorOf([&] { filled<TFQRPAGO_CFDI>(); }),
              "Error SALE DE GET_FAC_CFDI |Error- NO EXISTE EL CFDI FAVOR DE VERIFICAR, NOTA REMISION: 301");
}

TEST_F(PrintedCfdi32Test, PaymentReceiptPrintsTwoDecimalsItsPaidDocumentAndTallLines)
{
    // The receipt must ignore this setting and keep two decimals; the check that "1,160.0000" is
    // absent depends on this row.
    exec("INSERT INTO PARAMS_SYSTEM (ID_PARAM, MODULO, VALOR) VALUES ('NUM_DEC_CFDI_IMP', 'CFDI', '4')");
    addSale(10, "P", 12, 0, 0);
    store(10, "P", 12, receipt().xml());
    // The sale, the stored XML and datos all have to name kind 10, serie P and folio 12; SetUp
    // left datos at invoice F-300.
    datos.TIPO_DOC = 10;
    datos.SERIE = "P";
    datos.FOL = 12;

    EXPECT_EQ(TLOAD_REPORT().CHOOSE_SIMPLE_REPORT("TFQRPAGO_CFDI", 2, datos), "OK");
    // Unlike the invoice, the receipt goes to the REPORTES folder, and its file is found by
    // listing the folder.
    const QStringList reports = QDir(dir.path() + "/compartidos/REPORTES").entryList({"*.PDF"});
    ASSERT_EQ(reports.size(), 1);
    const QString pdf = dir.path() + "/compartidos/REPORTES/" + reports.first();
    EXPECT_EQ(keptAndRead("TFQRPAGO_CFDI", pdf), QStringList());
    EXPECT_TRUE(pdfPages(pdf).join('\n').contains("FOLIO ABONO CLIENTE:"));
    ASSERT_EQ(runTool("pdftoppm", {"-r", "200", "-png", "-singlefile", pdf, dir.path() + "/page"}), "");
    EXPECT_EQ(runTool("zbarimg", {"--raw", "-q", dir.path() + "/page.png"}).trimmed(), kQr);

    auto form = filled<TFQRPAGO_CFDI>();
    const QStringList texts = rendered(*form);
    for (const QString& expected : {kUuid, QString("F-300"), QString("2015-01-10T12:39:51"), QString("1,160.00"),
                                    QString("1,000.00"), QString("160.00"), QString("TRANSFERENCIA"),
                                    QString("IVA                  %16.00                  $160.00"),
                                    QString("CLIENTE MOSTRADOR"), QString("TOTAL $")})
        EXPECT_TRUE(texts.contains(expected)) << expected.toStdString();
    // The labels of the paid invoice are looked up by name because their values, such as the UUID
    // and the total, also appear elsewhere on the receipt.
    for (const char* paid : {"QRLFOLFISCALOR", "QRLSERIEFOLFISOR", "QRLMONTOOR", "QRLFECHAFOLOR"})
        EXPECT_FALSE(form->report().find<rpt::Label>(paid)->caption.isEmpty()) << paid;
    EXPECT_EQ(form->report().find<rpt::Label>("QRLMONTOOR")->caption, "1,160.00");
    EXPECT_FALSE(texts.contains("1,160.0000"));
    // The receipt breaks its seals at 110 characters, not at the invoice's 130: 344 is 3 * 110 +
    // 14.
    EXPECT_EQ(longestRun(texts, 'C'), 110);
    EXPECT_EQ(longestRun(texts, 'S'), 110);
    EXPECT_FALSE(texts.contains("LA FACTURA NO."));

    // Line heights by the trimmed description's length; above 1360 the previous height stays.
    auto& band = static_cast<rpt::StringsBand&>(*form->report().findBand("QRStringsBand1"));
    // The order of the pairs matters: 1361 comes right after 241, so the 85 it expects is the
    // height left by that one, and 720 then shows that heights are set again. All are multiples of
    // 17, but not one step per 80 characters: 241 gives 5 * 17 and 720 gives 11 * 17.
    for (const auto& [length, height] : {std::pair{80, 17}, {81, 34}, {241, 85}, {1361, 85}, {720, 187}}) {
        // The three added blanks must not count. With them, 80 letters would measure 83 and land
        // in the next height, 34 instead of 17.
        form->PARTES.LIST_PARTE[0].SetDescripcion(" " + QString("D").repeated(length) + "  ");
        bool print = true;
        band.beforePrint(band, print);
        EXPECT_EQ(band.height, height) << length;
        EXPECT_EQ(form->report().find<rpt::Label>("QRLDESC")->rect.height(), height) << length;
    }

    // The receipt goes through the same totals check as the invoice: 1160.06 is 0.06 away from
    // 1000.00 + 160.00, and the error text is identical.
    Document32 off = receipt();
    off.attributes.replace("total=\"1160.00\"", "total=\"1160.06\"");
    store(10, "P", 12, off.xml());
    EXPECT_EQ(errorOf([&] { filled<TFQRPAGO_CFDI>(); }),
              "Error DESPUES DE FUNCION ANTES DE TOTAL |Error EXISTE UN PROBLEMA EN LAS CANTIDADES GLOBALES ");
}

}  // namespace
