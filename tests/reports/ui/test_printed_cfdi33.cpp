// The printed CFDI 3.3 on letter paper and its variant layout, directly and through the registry.
#include "PrintedCfdi33Fixture.h"
#include "KeptPrintout.h"

namespace {

using namespace cfdi33_print;

// Prints through the registry and reads the PDF back, then fills the form directly to check exact
// label texts, their order and band heights.
TEST_F(PrintedCfdi33Test, InvoicePrintsItsConceptsTaxesRelatedCfdiCustomerNoteAndAQr)
{
    EXPECT_EQ(TLOAD_REPORT().CHOOSE_SIMPLE_REPORT("TFQRFAC_CFDI", 2, datos), "OK");
    const QString pdf = dir.path() + "/compartidos/CFDI/FAC_A_126.PDF";
    ASSERT_TRUE(QFile::exists(pdf));
    EXPECT_EQ(keptAndRead("TFQRFAC_CFDI", pdf), QStringList());
    // Joining the pages and collapsing whitespace lets a phrase match where the extraction breaks
    // or pads a line, so the tax line has single spaces here and runs of spaces on the form.
    const QString flat = pdfPages(pdf).join('\n').simplified();
    for (const QString& expected :
         {kUuid, QString("2.50"), QString("%16-IVA"), QString("$160.00"), QString("%26.5-IEPS"),
          QString("(002) IVA %16 $ 160.00"), QString("ENTREGAR EN ANDEN 3"), QString("AV. REFORMA 100 COL. CENTRO"),
          QString("AGENTE LIC. RAMOS"), QString("1,160.00"), QString("00/100 M.N.)"), QString("DATOS EMISOR:"),
          QString("REL-1"), QString("REL-2"), QString("REL-3")})
        EXPECT_TRUE(flat.contains(expected)) << expected.toStdString();
    // The QR is an image, so the page is drawn at 200 dpi for zbarimg to decode. With -singlefile
    // the output is page.png, without a page number.
    ASSERT_EQ(runTool("pdftoppm", {"-r", "200", "-png", "-singlefile", pdf, dir.path() + "/page"}), "");
    // The total reads 1160.0 in the QR but 1,160.00 on the page, and fe carries the last eight
    // characters of the seal.
    EXPECT_EQ(runTool("zbarimg", {"--raw", "-q", dir.path() + "/page.png"}).trimmed(),
              kUrl + "?id=" + kUuid + "&re=EKU9003173C9&rr=XAXX010101000&tt=1160.0&fe=" + kSeal.right(8));
    EXPECT_EQ(trail(), (QStringList{"SALE DE LOAD VENTA", "SALE DE GET_FAC_CFDI"}));
    EXPECT_EQ(satAttachments(), 0);

    auto form = filled();
    const QStringList texts = rendered(*form);
    EXPECT_TRUE(texts.contains("(002) IVA     %16     $  160.00"));
    EXPECT_EQ(texts.count("FOLIO FISCAL:"), 3);
    EXPECT_LT(texts.indexOf("TIPO RELACION:"), texts.indexOf("REL-1"));
    EXPECT_TRUE(std::any_of(texts.begin(), texts.end(), [](const QString& t) { return t.startsWith("(04) "); }));
    EXPECT_TRUE(texts.contains("CODIGO"));
    EXPECT_TRUE(texts.contains("DESC"));
    EXPECT_EQ(rendered(*form), texts);  // printed again, alike
    EXPECT_EQ(satAttachments(), 0);

    rpt::Band& taxes = printConcept(*form, 0);
    EXPECT_EQ(labelOf(*form, "QRLCANT_").caption, "2.50");
    EXPECT_EQ(labelOf(*form, "QRLIMP1").caption, "%16-IVA");
    EXPECT_EQ(labelOf(*form, "QRLIMPIMP1").caption, "$160.00");
    EXPECT_EQ(labelOf(*form, "QRLIMP2").caption, "%26.5-IEPS");
    EXPECT_EQ(taxes.height, 19);
    // The second concept prints no taxes: its eight slots must be switched off, or the first
    // concept's IVA and IEPS would show under it.
    printConcept(*form, 1);
    EXPECT_EQ(taxes.height, 19);
    for (int k = 1; k <= 8; ++k)
        EXPECT_FALSE(labelOf(*form, "QRLIMP" + QString::number(k)).enabled) << k;
}

TEST_F(PrintedCfdi33Test, ReceiverCustomerAndTaxVariants)
{
    exec("UPDATE CLIENTES SET OBS_CLI = NULL");
    Invoice33 d;
    d.receiver = "<cfdi:Receptor Rfc=\"XEXX010101000\" Nombre=\"ACME\" ResidenciaFiscal=\"USA\" "
                 "NumRegIdTrib=\"123\" UsoCFDI=\"G03\"/>";
    QString nine;
    // Nine taxes, one more than the eight label pairs, with amounts 1.00 to 9.00 so that a lost or
    // doubled one stands out.
    for (int i = 1; i <= 9; ++i)
        nine += tax("003", "0.080000", QString::number(i) + ".00");
    // The concept also carries an ISR withholding, code 001, which must not appear anywhere on the
    // printout.
    d.conceptTaxes = "<cfdi:Impuestos><cfdi:Traslados>" + nine + "</cfdi:Traslados><cfdi:Retenciones>"
                     "<cfdi:Retencion Base=\"1000.00\" Impuesto=\"001\" TipoFactor=\"Tasa\" TasaOCuota=\"0.100000\" "
                     "Importe=\"100.00\"/></cfdi:Retenciones></cfdi:Impuestos>";
    d.documentTaxes.clear();
    store(1, "A", 126, d.xml());
    auto form = filled();
    EXPECT_EQ(labelOf(*form, "QRLNOMCLI").caption, "ACME");
    EXPECT_FALSE(labelOf(*form, "QRLOBSCLI").enabled);
    EXPECT_FALSE(labelOf(*form, "QRLDIRCLI").enabled);
    EXPECT_EQ(labelOf(*form, "QRLIMP_TRASLADADOS").caption, "0.00");
    EXPECT_TRUE(form->report().find<rpt::Memo>("QRM_Imptras")->lines.isEmpty());
    EXPECT_TRUE(form->report().find<rpt::Memo>("QRM_ImpRet")->lines.isEmpty());

    rpt::Band& taxes = printConcept(*form, 0);
    QStringList amounts;
    // Nine taxes in eight slots put two lines in one label, hence the split at line breaks and a
    // band 31 high instead of 19. Sorting makes the check independent of which slot took the
    // ninth.
    for (int k = 1; k <= 8; ++k)
        amounts << labelOf(*form, "QRLIMPIMP" + QString::number(k)).caption.split('\n');
    amounts.sort();
    EXPECT_EQ(amounts, (QStringList{"$1.00", "$2.00", "$3.00", "$4.00", "$5.00", "$6.00", "$7.00", "$8.00", "$9.00"}));
    EXPECT_EQ(taxes.height, 31);
    const QStringList texts = rendered(*form);
    EXPECT_FALSE(texts.join(' ').contains("ISR"));
    EXPECT_FALSE(texts.contains("ENTREGAR EN ANDEN 3"));

    // A document-level transferred tax without an amount is exempt.
    d = Invoice33();
    d.documentTaxes = "<cfdi:Impuestos><cfdi:Traslados><cfdi:Traslado Impuesto=\"002\" TipoFactor=\"Exento\"/>"
                      "</cfdi:Traslados></cfdi:Impuestos>";
    store(1, "A", 126, d.xml());
    EXPECT_EQ(filled()->report().find<rpt::Memo>("QRM_Imptras")->lines, QStringList{"(002) IVA     %     EXENTO"});

    // The use only 3.3's catalog has, with the SAT's description.
    d = Invoice33();
    d.receiver = "<cfdi:Receptor Rfc=\"XAXX010101000\" Nombre=\"CLIENTE UNO\" UsoCFDI=\"P01\"/>";
    store(1, "A", 126, d.xml());
    EXPECT_EQ(labelOf(*filled(), "QRLUSOCFDI").caption, "(P01) Por definir");
}

TEST_F(PrintedCfdi33Test, DescriptionHeightsFollowTheFormsOwnFont)
{
    // Only the text changes between the two calls: 17 characters give 15, and the 87 of the
    // repeated phrase wrap to 66. The heights come from measured text, so another font would
    // change them.
    EXPECT_EQ(TFQRFAC_CFDI_3_3::lineHeight("TORNILLO DE ACERO", 418), 15);
    EXPECT_EQ(TFQRFAC_CFDI_3_3::lineHeight(QString("TORNILLO DE ACERO INOXIDABLE ").repeated(3), 418), 66);
}

TEST_F(PrintedCfdi33Test, PaymentDocumentPrintsEachPaymentWithOnlyItsOwnFieldsAndItsDocuments)
{
    addSale(10, "P", 8, 7);
    store(10, "P", 8, payment().xml());
    datos.TIPO_DOC = 10;
    datos.SERIE = "P";
    datos.FOL = 8;
    auto form = filled();
    const QStringList texts = rendered(*form);
    EXPECT_TRUE(texts.contains("C. PAGO(P)"));
    EXPECT_TRUE(texts.contains("DATOS DEL COMPLEMENTO DE PAGO"));
    const auto at = [&](const QString& t) { return texts.indexOf(t); };
    // indexOf gives -1 for a missing text, which would pass as "before" the next one. Once this
    // first position is known to be 0 or more, the chain below proves that the later texts exist
    // too.
    ASSERT_GE(at("NumOperacion"), 0);
    EXPECT_LT(at("NumOperacion"), at("CtaOrdenante"));
    EXPECT_LT(at("CtaOrdenante"), at("DOC-A"));
    EXPECT_LT(at("DOC-A"), at("DOC-B"));
    EXPECT_LT(at("DOC-B"), at("CtaBeneficiario"));
    EXPECT_LT(at("CtaBeneficiario"), at("DOC-C"));
    EXPECT_EQ(texts.count("NumOperacion"), 1);
    EXPECT_EQ(texts.count("CtaOrdenante"), 1);
    EXPECT_EQ(texts.count("OP-1"), 1);
    EXPECT_EQ(texts.count("111"), 1);
    EXPECT_EQ(texts.count("T CAMBIO:"), 3);
    EXPECT_EQ(texts.count("METODO PAGO:"), 4);  // the header's and one per document
    EXPECT_EQ(texts.count("PPD"), 3);
    // The second payment's first slot holds its own field.
    auto& band = static_cast<rpt::StringsBand&>(*form->report().findBand("QRSBPAGOS"));
    bool print = true;
    // The index is zero-based, and it has to be set before beforePrint, which fills the slots for
    // the payment it points at.
    band.setIndex(1);
    band.beforePrint(band, print);
    EXPECT_EQ(labelOf(*form, "QRLTP1").caption, "CtaBeneficiario");
    EXPECT_FALSE(labelOf(*form, "QRLTP2").enabled);
}

TEST_F(PrintedCfdi33Test, LayoutNumberChoosesTheFormAndFailuresLeaveTheTrailAndNoCatalogConnection)
{
    const QString pdf = dir.path() + "/compartidos/CFDI/FAC_A_126.PDF";
    // A null layout means the setting is removed. Only "2" selects the variant; "0", a missing
    // value and the non-numeric "x" all fall back to the standard form.
    const std::pair<const char*, const char*> layouts[] = {
        {"2", "EMISOR:"}, {"0", "DATOS EMISOR:"}, {nullptr, "DATOS EMISOR:"}, {"x", "DATOS EMISOR:"}};
    for (const auto& [layout, title] : layouts) {
        if (layout)
            settings.insert("FORMATO_FACTURA", layout);
        else
            settings.remove("FORMATO_FACTURA");
        // Each round writes the same file name, so the old PDF is removed or it could pass for the
        // new one.
        QFile::remove(pdf);
        EXPECT_EQ(TLOAD_REPORT().CHOOSE_SIMPLE_REPORT("TFQRFAC_CFDI", 2, datos), "OK");
        const QStringList lines = pdfPages(pdf).join('\n').split('\n');
        const bool v2 = QString(title) == "EMISOR:";
        // "DATOS EMISOR:" contains "EMISOR:", so the shorter title cannot tell the layouts apart.
        // CANTIDAD appears only in layout 2 and the longer title only in the other.
        EXPECT_EQ(std::any_of(lines.begin(), lines.end(), [](const QString& l) { return l.contains("CANTIDAD"); }), v2)
            << (layout ? layout : "missing");
        EXPECT_EQ(std::any_of(lines.begin(), lines.end(),
                              [](const QString& l) { return l.contains("DATOS EMISOR:"); }),
                  !v2)
            << (layout ? layout : "missing");
        EXPECT_TRUE(pdfPages(pdf).join('\n').contains(kUuid));
    }

    // This sale has no CFDI stored, so the fill fails after the sale is loaded. Both trail entries
    // must still be written and the catalog connection closed.
    addSale(1, "A", 127, 7);
    datos.FOL = 127;
    EXPECT_EQ(errorOf([&] { filled(); }),
              "Error SALE DE GET_FAC_CFDI |Error- NO EXISTE EL CFDI FAVOR DE VERIFICAR, NOTA REMISION: 127");
    EXPECT_EQ(trail(), (QStringList{"SALE DE LOAD VENTA", "SALE DE GET_FAC_CFDI"}));
    EXPECT_EQ(satAttachments(), 0);
}

}  // namespace
