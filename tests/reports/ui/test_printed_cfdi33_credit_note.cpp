// The printed CFDI 3.3 credit note on letter paper: its titles by kind, related invoices, document
// taxes with the rate as written, payments, promissory note and failures.
#include "PrintedCfdi33Fixture.h"
#include "reports/print/TFQRFAC_NC_CFDI_3_3.h"
#include "KeptPrintout.h"

namespace {

using namespace cfdi33_print;

const QString kRetained = "<cfdi:Impuestos TotalImpuestosRetenidos=\"10.67\" TotalImpuestosTrasladados=\"160.00\">"
                          "<cfdi:Retenciones><cfdi:Retencion Impuesto=\"002\" Importe=\"10.67\"/></cfdi:Retenciones>"
                          "<cfdi:Traslados><cfdi:Traslado Impuesto=\"002\" TipoFactor=\"Tasa\" "
                          "TasaOCuota=\"0.160000\" Importe=\"160.00\"/></cfdi:Traslados></cfdi:Impuestos>";

// Credit note NC-5 related to two invoices, with a discount and a retention.
Invoice33 creditNote()
{
    Invoice33 d;
    d.head = "Serie=\"NC\" Folio=\"5\" TipoDeComprobante=\"E\" SubTotal=\"1000.00\" Descuento=\"15.50\" "
             "Total=\"1149.33\"";
    d.related = "<cfdi:CfdiRelacionados TipoRelacion=\"01\"><cfdi:CfdiRelacionado UUID=\"INV-UUID-1\"/>"
                "<cfdi:CfdiRelacionado UUID=\"INV-UUID-2\"/></cfdi:CfdiRelacionados>";
    d.documentTaxes = kRetained;
    return d;
}

class PrintedCreditNote33Test : public PrintedCfdi33Test {
protected:
    void SetUp() override
    {
        PrintedCfdi33Test::SetUp();
        ReportClasses::registerClass("TFQRFAC_NC_CFDI_3_3", [] { return std::make_unique<TFQRFAC_NC_CFDI_3_3>(); });
        addSale(3, "NC", 5, 7);
        store(3, "NC", 5, creditNote().xml());
        point(3, "NC", 5);
    }
    void point(int kind, const QString& serie, int folio)
    {
        datos.TIPO_DOC = kind;
        datos.SERIE = serie;
        datos.FOL = folio;
    }
    QStringList printed() { return rendered(*filled<TFQRFAC_NC_CFDI_3_3>()); }
};

TEST_F(PrintedCreditNote33Test, CreditNotePrintsItsRelatedInvoicesTaxesAsWrittenAndDiscount)
{
    EXPECT_EQ(TLOAD_REPORT().CHOOSE_SIMPLE_REPORT("TFQRNOTACREDITOCFDI", 2, datos), "OK");
    const QStringList pdfs = QDir(dir.path() + "/compartidos/CFDI").entryList({"*.PDF"});
    ASSERT_EQ(pdfs.size(), 1);
    EXPECT_EQ(keptAndRead("TFQRNOTACREDITOCFDI", dir.path() + "/compartidos/CFDI/" + pdfs.first()), QStringList());
    const QString flat = pdfPages(dir.path() + "/compartidos/CFDI/" + pdfs.first()).join('\n').simplified();
    for (const QString& expected : {QString("N.C.(E)"), QString("TIPO RELACION:"), QString("INV-UUID-1"),
                                    QString("DESCUENTO"), QString("15.50"), QString("DESC TOT"), QString("1,149.33")})
        EXPECT_TRUE(flat.contains(expected)) << expected.toStdString();
    EXPECT_EQ(trail(), (QStringList{"SALE DE LOAD VENTA", "SALE DE GET_FAC_CFDI"}));
    EXPECT_EQ(satAttachments(), 0);

    auto form = filled<TFQRFAC_NC_CFDI_3_3>();
    const QStringList texts = rendered(*form);
    EXPECT_TRUE(texts.contains("(01) Nota de crédito de los documentos relacionados"));
    EXPECT_EQ(texts.count("FOLIO FISCAL:"), 2);
    EXPECT_LT(texts.indexOf("TIPO RELACION:"), texts.indexOf("INV-UUID-1"));
    EXPECT_LT(texts.indexOf("INV-UUID-1"), texts.indexOf("INV-UUID-2"));
    EXPECT_TRUE(texts.contains("(002) IVA     %0.160000     $  160.00"));
    EXPECT_TRUE(texts.contains("(002) IVA   $  10.67"));
    EXPECT_EQ(texts.count("IMPUESTOS RETENIDOS"), 2);  // the memo's heading and the total's
    EXPECT_TRUE(texts.contains("10.67"));
    EXPECT_TRUE(texts.contains("DESCUENTO"));
    EXPECT_TRUE(texts.contains("15.50"));
    // No tax rows under the concepts and no identifier column.
    EXPECT_FALSE(texts.contains("%16-IVA"));
    EXPECT_FALSE(texts.contains("TOR-1"));
    EXPECT_EQ(form->report().findBand("QRSB_DET_CD")->child(), nullptr);
    EXPECT_EQ(form->report().findBand("QRSBCOMP_INE"), nullptr);
    EXPECT_EQ(rendered(*form), texts);
    EXPECT_EQ(satAttachments(), 0);

    // Without relations, discount or retentions none of their labels print.
    Invoice33 plain = creditNote();
    plain.related.clear();
    plain.head.replace("Descuento=\"15.50\"", "Descuento=\"0.00\"");
    store(3, "NC", 5, plain.xml());
    const QStringList bare = printed();
    for (const QString& absent :
         {QString("TIPO RELACION:"), QString("FOLIO FISCAL:"), QString("DESCUENTO"), QString("15.50")})
        EXPECT_FALSE(bare.contains(absent)) << absent.toStdString();
    EXPECT_EQ(bare.count("IMPUESTOS RETENIDOS"), 2);
    plain.documentTaxes = Invoice33().documentTaxes;
    store(3, "NC", 5, plain.xml());
    EXPECT_FALSE(printed().contains("IMPUESTOS RETENIDOS"));
}

TEST_F(PrintedCreditNote33Test, TitleByKindPromissoryNoteAndDateFormat)
{
    const struct {
        int kind;
        const char* type;
        const char* title;
    } kinds[] = {{3, "E", "N.C.(E)"},     {4, "I", "ANTICIPO:(I)"}, {7, "I", "N. CARGO(I)"},
                 {10, "P", "C. PAGO(P)"}, {1, "I", "FACTURA:"},     {6, "T", "FACTURA:"}};
    for (const auto& k : kinds) {
        Invoice33 d = k.kind == 10 ? payment() : Invoice33();
        d.head = QString("Serie=\"K\" Folio=\"%1\" TipoDeComprobante=\"%2\" SubTotal=\"1000.00\" Total=\"1160.00\"")
                     .arg(k.kind)
                     .arg(k.type);
        addSale(k.kind, "K", k.kind, 7);
        store(k.kind, "K", k.kind, d.xml());
        point(k.kind, "K", k.kind);
        auto form = filled<TFQRFAC_NC_CFDI_3_3>();
        EXPECT_EQ(labelOf(*form, "QRLTITDOC").caption, k.title) << k.kind;
        EXPECT_TRUE(static_cast<rpt::StringsBand*>(form->report().findBand("QRSB_PAGARE"))->items.isEmpty()) << k.kind;
    }

    // A credit invoice of 30 days.
    exec("UPDATE VENTA SET FORMA_PAGO = 1, DIAS_CRED = 30, FECHA = '2018-03-05 10:20:30' WHERE TIPO_DOC = 1 "
         "AND SERIE = 'K'");
    Invoice33 d;
    d.head = "Serie=\"K\" Folio=\"1\" TipoDeComprobante=\"I\" SubTotal=\"1000.00\" Total=\"1160.00\"";
    d.fecha = "2018-03-05T10:20:30";
    store(1, "K", 1, d.xml());
    point(1, "K", 1);
    auto form = filled<TFQRFAC_NC_CFDI_3_3>();
    EXPECT_EQ(static_cast<rpt::StringsBand*>(form->report().findBand("QRSB_PAGARE"))->items.size(), 1);
    EXPECT_EQ(labelOf(*form, "QRLPAG_FECHA_VENC").caption, "04/04/2018");
    EXPECT_EQ(labelOf(*form, "QRLPAG_FOLIO").caption, "K-1");
    EXPECT_EQ(labelOf(*form, "QRLFECHAEXP").caption, "2018-03-05 10:20:30");
    settings.insert("FORMATO_FECHA", "");
    EXPECT_EQ(labelOf(*filled<TFQRFAC_NC_CFDI_3_3>(), "QRLFECHAEXP").caption, "2018-03-05 10:20:30");
    settings.insert("FORMATO_FECHA", "dd/mm/yyyy");
    EXPECT_EQ(labelOf(*filled<TFQRFAC_NC_CFDI_3_3>(), "QRLFECHAEXP").caption, "05/03/2018 10:20:30");
    EXPECT_TRUE(rendered(*form).contains("NOMBRE Y FIRMA"));
}

TEST_F(PrintedCreditNote33Test, PaymentDocumentPrintsEachPaymentsOwnSlotsAndDocuments)
{
    addSale(10, "P", 8, 7);
    store(10, "P", 8, payment().xml());
    point(10, "P", 8);
    const QStringList texts = printed();
    const auto at = [&](const QString& t) { return texts.indexOf(t); };
    EXPECT_TRUE(texts.contains("DATOS DEL COMPLEMENTO DE PAGO"));
    ASSERT_GE(at("NumOperacion"), 0);
    EXPECT_LT(at("NumOperacion"), at("CtaOrdenante"));
    EXPECT_LT(at("CtaOrdenante"), at("DOC-A"));
    EXPECT_LT(at("DOC-A"), at("DOC-B"));
    EXPECT_LT(at("DOC-B"), at("CtaBeneficiario"));
    EXPECT_LT(at("CtaBeneficiario"), at("DOC-C"));
    for (const QString& once : {QString("NumOperacion"), QString("CtaOrdenante"), QString("OP-1"), QString("111"),
                                QString("CtaBeneficiario"), QString("999")})
        EXPECT_EQ(texts.count(once), 1) << once.toStdString();
}

TEST_F(PrintedCreditNote33Test, LineHeightsAndFailuresLeaveTheTrailAndNoCatalogConnection)
{
    Invoice33 d = creditNote();
    const QString longText = QString("TORNILLO DE ACERO INOXIDABLE ").repeated(5);
    d.body = "<cfdi:Conceptos><cfdi:Concepto ClaveProdServ=\"31161500\" Cantidad=\"1\" ClaveUnidad=\"H87\" "
             "Descripcion=\""
             + longText + "\" ValorUnitario=\"1000.00\" Importe=\"1000.00\"/></cfdi:Conceptos>";
    store(3, "NC", 5, d.xml());
    auto form = filled<TFQRFAC_NC_CFDI_3_3>();
    auto& line = static_cast<rpt::StringsBand&>(*form->report().findBand("QRSB_DET_CD"));
    bool print = true;
    line.setIndex(0);
    line.beforePrint(line, print);
    ASSERT_EQ(TFQRFAC_CFDI_3_3::lineHeight(longText, 418), 3 * 13 + 40);
    EXPECT_EQ(line.height, 3 * 13 + 40);

    addSale(3, "NC", 6, 7);
    point(3, "NC", 6);
    EXPECT_EQ(errorOf([&] { filled<TFQRFAC_NC_CFDI_3_3>(); }),
              "Error SALE DE GET_FAC_CFDI |Error- NO EXISTE EL CFDI FAVOR DE VERIFICAR, NOTA REMISION: 6");
    EXPECT_EQ(trail(), (QStringList{"SALE DE LOAD VENTA", "SALE DE GET_FAC_CFDI"}));
    EXPECT_EQ(satAttachments(), 0);

    point(3, "NC", 5);
    settings.remove("NOM_SYS");
    EXPECT_EQ(errorOf([&] { filled<TFQRFAC_NC_CFDI_3_3>(); }),
              "Error DATOS FACTURAS |NO SE ENCONTRO PARAMETRO DEL SISTEMA:NOM_SYS");
    EXPECT_EQ(satAttachments(), 0);
}

}  // namespace
