// The printed CFDI 3.3 on letter paper and its variant layout, directly and through the registry.
#include "core/base/TCON_DB.h"
#include "core/records/TDATA_GEN.h"
#include "core/rules/TDMod.h"
#include "platform/report/Report.h"
#include "platform/report/ReportEngine.h"
#include "reports/print/ReportForm.h"
#include "reports/print/TFQRFAC_CFDI_3_3.h"
#include "reports/print/TLOAD_REPORT.h"
#include "support/TestDb.h"
#include "support/TestErrors.h"
#include "support/TestSql.h"
#include "support/TestTools.h"
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

const QString kUuid = "6D1A7E52-1B3C-4D5E-8F90-A1B2C3D4E5F6";
const QString kSeal = QString("Q").repeated(336) + "Zx9Ab3Cd";
const QString kUrl = "https://verificacfdi.facturaelectronica.sat.gob.mx/default.aspx";

QString tax(const QString& impuesto, const QString& rate, const QString& amount)
{
    return "<cfdi:Traslado Base=\"1000.00\" Impuesto=\"" + impuesto + "\" TipoFactor=\"Tasa\" TasaOCuota=\"" + rate
           + "\" Importe=\"" + amount + "\"/>";
}

struct Invoice33 {
    QString receiver = "<cfdi:Receptor Rfc=\"XAXX010101000\" Nombre=\"CLIENTE UNO\" UsoCFDI=\"G03\"/>";
    QString conceptTaxes = "<cfdi:Impuestos><cfdi:Traslados>" + tax("002", "0.160000", "160.00")
                           + tax("003", "0.265000", "265.00") + "</cfdi:Traslados></cfdi:Impuestos>";
    QString documentTaxes = "<cfdi:Impuestos TotalImpuestosTrasladados=\"160.00\"><cfdi:Traslados>"
                            "<cfdi:Traslado Impuesto=\"002\" TipoFactor=\"Tasa\" TasaOCuota=\"0.160000\" "
                            "Importe=\"160.00\"/></cfdi:Traslados></cfdi:Impuestos>";
    QString head = "Serie=\"A\" Folio=\"126\" TipoDeComprobante=\"I\" SubTotal=\"1000.00\" Total=\"1160.00\"";
    QString body;  // replaces the concepts and taxes when set
    QString complement;  // before the stamp

    QString xml() const
    {
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
               "<cfdi:Comprobante xmlns:cfdi=\"http://www.sat.gob.mx/cfd/3\" "
               "xmlns:tfd=\"http://www.sat.gob.mx/TimbreFiscalDigital\" xmlns:pago10=\"http://www.sat.gob.mx/Pagos\" "
               "Version=\"3.3\" Fecha=\"2019-05-10T10:20:30\" Sello=\""
               + kSeal + "\" FormaPago=\"99\" NoCertificado=\"30001000000300023708\" Moneda=\"MXN\" "
                         "MetodoPago=\"PPD\" LugarExpedicion=\"64000\" "
               + head
               + "><cfdi:CfdiRelacionados TipoRelacion=\"04\"><cfdi:CfdiRelacionado UUID=\"REL-1\"/>"
                 "<cfdi:CfdiRelacionado UUID=\"REL-2\"/><cfdi:CfdiRelacionado UUID=\"REL-3\"/>"
                 "</cfdi:CfdiRelacionados><cfdi:Emisor Rfc=\"EKU9003173C9\" Nombre=\"ESCUELA KEMPER URGATE\" "
                 "RegimenFiscal=\"601\"/>"
               + receiver
               + (body.isEmpty()
                      ? "<cfdi:Conceptos><cfdi:Concepto ClaveProdServ=\"31161500\" NoIdentificacion=\"TOR-1\" "
                        "Cantidad=\"2.5\" ClaveUnidad=\"H87\" Unidad=\"Pieza\" Descripcion=\"TORNILLO\" "
                        "ValorUnitario=\"400.00\" Importe=\"1000.00\">"
                            + conceptTaxes
                            + "</cfdi:Concepto><cfdi:Concepto ClaveProdServ=\"84111506\" Cantidad=\"1\" "
                              "ClaveUnidad=\"E48\" Unidad=\"Servicio\" Descripcion=\"ASESORIA\" ValorUnitario=\"0\" "
                              "Importe=\"0\"/></cfdi:Conceptos>"
                            + documentTaxes
                      : body)
               + "<cfdi:Complemento>" + complement + "<tfd:TimbreFiscalDigital Version=\"1.1\" UUID=\"" + kUuid
               + "\" FechaTimbrado=\"2019-05-10T10:25:00\" RfcProvCertif=\"SPR190613I52\" SelloCFD=\"" + kSeal
               + "\" NoCertificadoSAT=\"30001000000300023708\" SelloSAT=\"" + QString("S").repeated(344)
               + "\"/></cfdi:Complemento></cfdi:Comprobante>";
    }
};

// Payment document P-8 of two payments: the first with an operation and an ordering account and two
// paid documents, the second with a beneficiary account only.
Invoice33 payment()
{
    const QString related = "<pago10:DoctoRelacionado IdDocumento=\"%1\" Serie=\"A\" Folio=\"%2\" MonedaDR=\"MXN\" "
                            "TipoCambioDR=\"1\" MetodoDePagoDR=\"PPD\" NumParcialidad=\"1\" ImpSaldoAnt=\"1160.00\" "
                            "ImpPagado=\"580.00\" ImpSaldoInsoluto=\"580.00\"/>";
    Invoice33 d;
    d.head = "Serie=\"P\" Folio=\"8\" TipoDeComprobante=\"P\" SubTotal=\"0\" Total=\"0\"";
    d.body = "<cfdi:Conceptos><cfdi:Concepto ClaveProdServ=\"84111506\" Cantidad=\"1\" ClaveUnidad=\"ACT\" "
             "Descripcion=\"Pago\" ValorUnitario=\"0\" Importe=\"0\"/></cfdi:Conceptos>";
    d.complement = "<pago10:Pagos Version=\"1.0\"><pago10:Pago FechaPago=\"2019-05-11T12:00:00\" "
             "FormaDePagoP=\"03\" MonedaP=\"MXN\" Monto=\"1160.00\" NumOperacion=\"OP-1\" CtaOrdenante=\"111\">"
             + related.arg("DOC-A", "120") + related.arg("DOC-B", "121")
             + "</pago10:Pago><pago10:Pago FechaPago=\"2019-05-12T12:00:00\" FormaDePagoP=\"01\" MonedaP=\"MXN\" "
               "Monto=\"100.00\" CtaBeneficiario=\"999\">"
             + related.arg("DOC-C", "122") + "</pago10:Pago></pago10:Pagos>";
    return d;
}

class PrintedCfdi33Test : public ::testing::Test {
protected:
    void SetUp() override
    {
        ReportClasses::registerClass("TFQRFAC_CFDI_3_3", [] { return std::make_unique<TFQRFAC_CFDI_3_3>(); });
        ReportClasses::registerClass("TFQRFAC_CFDI_3_3_V2", [] { return std::make_unique<TFQRFAC_CFDI_3_3_V2>(); });
        path = TestDb::freshCopy("printed_cfdi33");
        sat = TestDb::satCopy("printed_cfdi33");
        dmod = std::make_unique<TDMod>(TestDb::runDir());
        dmod->DBZUVA.databaseName = path;
        dmod->DBZUVA.params = {TestDb::USER_LINE, TestDb::PASSWORD_LINE};
        dmod->PARAMS.insert("DB_SAT", sat);
        ASSERT_TRUE(QDir(dir.path()).mkpath("compartidos/CFDI"));
        settings = {{"PATH_COMPARTIDOS", dir.path() + "/compartidos/"},
                    {"DIR_CFDI", "CFDI/"},
                    {"PATH_APP", dir.path() + "/"},
                    {"NOM_SYS", "REFACCIONES DEMO"}};
        exec("INSERT INTO PARAMS_SYSTEM (ID_PARAM, MODULO, VALOR) VALUES ('URL_VERIFICAION_CFDI', 'ALL_MODULS', :U)",
             {{"U", kUrl}});
        exec("UPDATE OR INSERT INTO MONEDA (ID_MONEDA, DESCRIPCION, SIMBOLO, DESC_1, DESC_2, ID_MON_SAT) "
             "VALUES (0, 'PESO', '$', 'PESOS', 'M.N.', 'MXN') MATCHING (ID_MONEDA)");
        exec("INSERT INTO CLIENTES (CIA, CLAVE, NOMBRE, DIRECCION, COLONIA, OBS_CLI) VALUES "
             "(1, 7, 'CLIENTE UNO', 'AV. REFORMA 100', 'CENTRO', 'ENTREGAR EN ANDEN 3')");
        addSale(1, "A", 126, 7);
        store(1, "A", 126, Invoice33().xml());

        conn = std::make_unique<TCON_DB>(path, TestDb::USER_LINE, TestDb::PASSWORD_LINE);
        datos.VCIA = 1;
        datos.TIPO_DOC = 1;
        datos.SERIE = "A";
        datos.FOL = 126;
        datos.VERSION = "3.3";
        datos.USO_CFDI = "G03";
        datos.CONN = conn.get();
        datos.PARAMS_S = &settings;
    }
    void TearDown() override
    {
        if (conn)
            TCON_DB::ROLLBACK(conn.get());
    }

    void exec(const QString& sql, const QVariantMap& params = {}) { execCommitted(path, sql, params); }
    void addSale(int kind, const QString& serie, int folio, int customer)
    {
        exec("INSERT INTO VENTA (CIA, TIPO_DOC, SERIE, FOLIO, FECHA, FORMA_PAGO, DIAS_CRED, ID_MONEDA, CLIENTE, "
             "CONTACTO_CLIENTE) VALUES (1, :K, :S, :F, '2019-05-10 10:20:30', 0, 0, 0, :C, 'LIC. RAMOS')",
             {{"K", kind}, {"S", serie}, {"F", folio}, {"C", customer}});
    }
    void store(int kind, const QString& serie, int folio, const QString& xml)
    {
        exec("DELETE FROM FAC_ELEC_DATOS WHERE TIPO_CFDI = :K AND FOLIO_REMISION = :F", {{"K", kind}, {"F", folio}});
        exec("INSERT INTO FAC_ELEC_DATOS (ID_TRAN, TIPO_CFDI, SERIE_CFDI, FOLIO_CFDI, XML, SERIE_FOLIO_REMISION, "
             "FOLIO_REMISION, UUID) VALUES (:F, :K, :S, :F, :X, :S, :F, :U)",
             {{"K", kind}, {"S", serie}, {"F", folio}, {"X", xml}, {"U", kUuid}});
    }
    template <class Form = TFQRFAC_CFDI_3_3>
    std::unique_ptr<Form> filled()
    {
        auto form = std::make_unique<Form>();
        form->PRINT_RPT(datos);
        return form;
    }
    static QStringList rendered(CfdiLetterForm& form)
    {
        QStringList texts;
        for (const rpt::Page& page : rpt::render(form.report()).pages)
            for (const rpt::Element& e : page.elements)
                if (e.kind == rpt::Element::Kind::Text)
                    texts << e.text;
        return texts;
    }
    static rpt::Label& labelOf(CfdiLetterForm& form, const QString& name)
    {
        return *form.report().find<rpt::Label>(name);
    }
    // The concept line at that index as the engine prints it; returns its tax row.
    static rpt::Band& printConcept(CfdiLetterForm& form, int index)
    {
        auto& line = static_cast<rpt::StringsBand&>(*form.report().findBand("QRSB_DET_CD"));
        bool print = true;
        line.setIndex(index);
        line.beforePrint(line, print);
        return *line.child();
    }
    QStringList trail() const
    {
        QFile file(dir.path() + "/compartidos//ERROR_LOG.TXT");
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        const QString text = QString::fromLatin1(file.readAll());
        return text.isEmpty() ? QStringList() : text.split("\r\n", Qt::SkipEmptyParts);
    }
    int satAttachments() const
    {
        return readCommitted(sat, "SELECT COUNT(*) FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID <> "
                                  "CURRENT_CONNECTION AND MON$SYSTEM_FLAG = 0")
            .toInt();
    }

    QTemporaryDir dir;
    QString path, sat;
    std::unique_ptr<TDMod> dmod;
    std::unique_ptr<TCON_DB> conn;
    TMapString settings;
    TDATA_GEN datos;
};

TEST_F(PrintedCfdi33Test, InvoicePrintsItsConceptsTaxesRelatedCfdiCustomerNoteAndAQr)
{
    EXPECT_EQ(TLOAD_REPORT().CHOOSE_SIMPLE_REPORT("TFQRFAC_CFDI", 2, datos), "OK");
    const QString pdf = dir.path() + "/compartidos/CFDI/FAC_A_126.PDF";
    ASSERT_TRUE(QFile::exists(pdf));
    const QString flat = pdfPages(pdf).join('\n').simplified();
    for (const QString& expected :
         {kUuid, QString("2.50"), QString("%16-IVA"), QString("$160.00"), QString("%26.5-IEPS"),
          QString("(002) IVA %16 $ 160.00"), QString("ENTREGAR EN ANDEN 3"), QString("AV. REFORMA 100 COL. CENTRO"),
          QString("AGENTE LIC. RAMOS"), QString("1,160.00"), QString("00/100 M.N.)"), QString("DATOS EMISOR:"),
          QString("REL-1"), QString("REL-2"), QString("REL-3")})
        EXPECT_TRUE(flat.contains(expected)) << expected.toStdString();
    ASSERT_EQ(runTool("pdftoppm", {"-r", "200", "-png", "-singlefile", pdf, dir.path() + "/page"}), "");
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
    for (int i = 1; i <= 9; ++i)
        nine += tax("003", "0.080000", QString::number(i) + ".00");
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
}

TEST_F(PrintedCfdi33Test, DescriptionHeightsFollowTheFormsOwnFont)
{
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
    band.setIndex(1);
    band.beforePrint(band, print);
    EXPECT_EQ(labelOf(*form, "QRLTP1").caption, "CtaBeneficiario");
    EXPECT_FALSE(labelOf(*form, "QRLTP2").enabled);
}

TEST_F(PrintedCfdi33Test, LayoutNumberChoosesTheFormAndFailuresLeaveTheTrailAndNoCatalogConnection)
{
    const QString pdf = dir.path() + "/compartidos/CFDI/FAC_A_126.PDF";
    const std::pair<const char*, const char*> layouts[] = {
        {"2", "EMISOR:"}, {"0", "DATOS EMISOR:"}, {nullptr, "DATOS EMISOR:"}, {"x", "DATOS EMISOR:"}};
    for (const auto& [layout, title] : layouts) {
        if (layout)
            settings.insert("FORMATO_FACTURA", layout);
        else
            settings.remove("FORMATO_FACTURA");
        QFile::remove(pdf);
        EXPECT_EQ(TLOAD_REPORT().CHOOSE_SIMPLE_REPORT("TFQRFAC_CFDI", 2, datos), "OK");
        const QStringList lines = pdfPages(pdf).join('\n').split('\n');
        const bool v2 = QString(title) == "EMISOR:";
        EXPECT_EQ(std::any_of(lines.begin(), lines.end(), [](const QString& l) { return l.contains("CANTIDAD"); }), v2)
            << (layout ? layout : "missing");
        EXPECT_EQ(std::any_of(lines.begin(), lines.end(),
                              [](const QString& l) { return l.contains("DATOS EMISOR:"); }),
                  !v2)
            << (layout ? layout : "missing");
        EXPECT_TRUE(pdfPages(pdf).join('\n').contains(kUuid));
    }

    addSale(1, "A", 127, 7);
    datos.FOL = 127;
    EXPECT_EQ(errorOf([&] { filled(); }),
              "Error SALE DE GET_FAC_CFDI |Error- NO EXISTE EL CFDI FAVOR DE VERIFICAR, NOTA REMISION: 127");
    EXPECT_EQ(trail(), (QStringList{"SALE DE LOAD VENTA", "SALE DE GET_FAC_CFDI"}));
    EXPECT_EQ(satAttachments(), 0);
}

}  // namespace
