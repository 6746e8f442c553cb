// The printed CFDI 4.0 through the report registry and directly. It lives in its own test program
// because the registry's class table is process-wide and the registry tests register stand-ins
// under the same class names.
#include "cfdi/rules/TUTILERIAS_CFDI.h"
#include "core/base/TCON_DB.h"
#include "core/records/TDATA_GEN.h"
#include "core/rules/TDMod.h"
#include "platform/report/Barcodes.h"
#include "platform/report/Report.h"
#include "platform/report/ReportEngine.h"
#include "platform/report/ReportOutput.h"
#include "reports/print/ReportForm.h"
#include "reports/print/TFQRFAC_CFDI_4_0.h"
#include "reports/print/TLOAD_REPORT.h"
#include "reports/ui/KeptPrintout.h"
#include "reports/ui/PrintedCfdiFixture.h"
#include "support/TestDb.h"
#include "support/TestErrors.h"
#include "support/TestSql.h"
#include "support/TestTools.h"
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

const QString kUuid = "5FB2822E-396D-4725-8521-CDC4BDD20CCF";
const QString kSeal = QString("Q").repeated(336) + "Zx9Ab3Cd";
const QString kUrl = "https://verificacfdi.facturaelectronica.sat.gob.mx/default.aspx";
const QString kDescription = QString("TORNILLO DE ACERO INOXIDABLE ").repeated(5).left(141);

QString stamp()
{
    return "<cfdi:Complemento><tfd:TimbreFiscalDigital Version=\"1.1\" UUID=\"" + kUuid
           + "\" FechaTimbrado=\"2024-03-05T10:25:00\" RfcProvCertif=\"SPR190613I52\" SelloCFD=\"" + kSeal
           + "\" NoCertificadoSAT=\"30001000000500003456\" SelloSAT=\"" + QString("S").repeated(344)
           + "\"/>%PAGOS%</cfdi:Complemento>";
}

QString document(const QString& attributes, const QString& body)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
           "<cfdi:Comprobante xmlns:cfdi=\"http://www.sat.gob.mx/cfd/4\" "
           "xmlns:tfd=\"http://www.sat.gob.mx/TimbreFiscalDigital\" xmlns:pago20=\"http://www.sat.gob.mx/Pagos20\" "
           "Version=\"4.0\" Fecha=\"2024-03-05T10:20:30\" Sello=\""
           + kSeal + "\" NoCertificado=\"30001000000500003416\" LugarExpedicion=\"20000\" Exportacion=\"01\" "
           + attributes + "><cfdi:Emisor Rfc=\"EKU9003173C9\" Nombre=\"ESCUELA KEMPER URGATE\" RegimenFiscal=\"601\"/>"
           + body + "</cfdi:Comprobante>";
}

// Invoice A-125 in dollars: a taxed concept (IVA 16 %, exempt IVA, ISR 10 %) and an untaxed one.
QString invoiceXml(bool taxes = true, const QString& extra = {}, const QString& complement = {})
{
    const QString conceptTaxes = "<cfdi:Impuestos><cfdi:Traslados>"
                                 "<cfdi:Traslado Base=\"1000.00\" Impuesto=\"002\" TipoFactor=\"Tasa\" "
                                 "TasaOCuota=\"0.160000\" Importe=\"160.00\"/>"
                                 "<cfdi:Traslado Base=\"500.00\" Impuesto=\"002\" TipoFactor=\"Exento\"/>"
                                 "</cfdi:Traslados><cfdi:Retenciones>"
                                 "<cfdi:Retencion Base=\"1000.00\" Impuesto=\"001\" TipoFactor=\"Tasa\" "
                                 "TasaOCuota=\"0.100000\" Importe=\"100.00\"/>"
                                 "</cfdi:Retenciones></cfdi:Impuestos>";
    const QString documentTaxes =
        "<cfdi:Impuestos TotalImpuestosRetenidos=\"100.00\" TotalImpuestosTrasladados=\"160.00\">"
        "<cfdi:Retenciones><cfdi:Retencion Impuesto=\"001\" Importe=\"100.00\"/></cfdi:Retenciones>"
        "<cfdi:Traslados>"
        "<cfdi:Traslado Base=\"1000.00\" Impuesto=\"002\" TipoFactor=\"Tasa\" TasaOCuota=\"0.160000\" "
        "Importe=\"160.00\"/>"
        "<cfdi:Traslado Base=\"500.00\" Impuesto=\"002\" TipoFactor=\"Exento\"/>"
        "</cfdi:Traslados></cfdi:Impuestos>";
    return document(
        "Serie=\"A\" Folio=\"125\" FormaPago=\"99\" CondicionesDePago=\"CREDITO 30 DIAS\" "
        "SubTotal=\"1000.00\" Moneda=\"USD\" TipoCambio=\"17.50\" Total=\"1060.00\" "
        "TipoDeComprobante=\"I\" MetodoPago=\"PPD\"",
        extra
            + "<cfdi:Receptor Rfc=\"XEXX010101000\" Nombre=\"ACME\" DomicilioFiscalReceptor=\"20000\" "
              "ResidenciaFiscal=\"USA\" NumRegIdTrib=\"123\" RegimenFiscalReceptor=\"616\" UsoCFDI=\"G03\"/>"
              "<cfdi:Conceptos><cfdi:Concepto ClaveProdServ=\"31161500\" NoIdentificacion=\"TOR-1\" "
              "Cantidad=\"2.5\" ClaveUnidad=\"H87\" Unidad=\"Pieza\" Descripcion=\""
            + kDescription + "\" ValorUnitario=\"200.00\" Importe=\"500.00\" ObjetoImp=\"02\">"
            + (taxes ? conceptTaxes : QString())
            + "</cfdi:Concepto><cfdi:Concepto ClaveProdServ=\"84111506\" NoIdentificacion=\"SERV\" "
              "Cantidad=\"1\" ClaveUnidad=\"E48\" Unidad=\"Servicio\" Descripcion=\"ASESORIA\" "
              "ValorUnitario=\"500.00\" Importe=\"500.00\" ObjetoImp=\"01\"/></cfdi:Conceptos>"
            + (taxes ? documentTaxes : QString()) + stamp().replace("%PAGOS%", complement));
}

// Payment document P-7: two payments, only the first with an operation number and an account.
QString paymentXml()
{
    const QString related =
        "<pago20:DoctoRelacionado IdDocumento=\"%1\" Serie=\"A\" Folio=\"%2\" MonedaDR=\"MXN\" "
        "EquivalenciaDR=\"1\" NumParcialidad=\"%3\" ImpSaldoAnt=\"1160.00\" ImpPagado=\"580.00\" "
        "ImpSaldoInsoluto=\"580.00\" ObjetoImpDR=\"02\"><pago20:ImpuestosDR><pago20:TrasladosDR>"
        "<pago20:TrasladoDR BaseDR=\"500.00\" ImpuestoDR=\"002\" TipoFactorDR=\"Tasa\" "
        "TasaOCuotaDR=\"0.160000\" ImporteDR=\"80.00\"/></pago20:TrasladosDR><pago20:RetencionesDR>"
        "<pago20:RetencionDR BaseDR=\"500.00\" ImpuestoDR=\"001\" TipoFactorDR=\"Tasa\" "
        "TasaOCuotaDR=\"0.050000\" ImporteDR=\"25.00\"/></pago20:RetencionesDR></pago20:ImpuestosDR>"
        "</pago20:DoctoRelacionado>";
    const QString taxes = "<pago20:ImpuestosP><pago20:TrasladosP><pago20:TrasladoP BaseP=\"500.00\" ImpuestoP=\"002\" "
                          "TipoFactorP=\"Tasa\" TasaOCuotaP=\"0.160000\" ImporteP=\"80.00\"/></pago20:TrasladosP>"
                          "</pago20:ImpuestosP>";
    const QString pagos =
        "<pago20:Pagos Version=\"2.0\"><pago20:Totales MontoTotalPagos=\"1160.00\" "
        "TotalTrasladosBaseIVA16=\"1000.00\" TotalTrasladosImpuestoIVA16=\"160.00\" TotalRetencionesISR=\"50.00\"/>"
        "<pago20:Pago FechaPago=\"2024-03-10T12:00:00\" FormaDePagoP=\"03\" MonedaP=\"MXN\" TipoCambioP=\"1\" "
        "Monto=\"580.00\" NumOperacion=\"OP-777\" CtaBeneficiario=\"0123456789\">"
        + related.arg("AAAA1111-0000-0000-0000-000000000001", "120", "1") + taxes
        + "</pago20:Pago><pago20:Pago FechaPago=\"2024-03-20T12:00:00\" FormaDePagoP=\"01\" MonedaP=\"MXN\" "
          "TipoCambioP=\"1\" Monto=\"580.00\">"
        + related.arg("BBBB2222-0000-0000-0000-000000000002", "121", "2") + taxes + "</pago20:Pago></pago20:Pagos>";
    return document("Serie=\"P\" Folio=\"7\" SubTotal=\"0\" Moneda=\"XXX\" Total=\"0\" TipoDeComprobante=\"P\"",
                    "<cfdi:Receptor Rfc=\"XEXX010101000\" Nombre=\"ACME\" DomicilioFiscalReceptor=\"20000\" "
                    "RegimenFiscalReceptor=\"616\" UsoCFDI=\"CP01\"/><cfdi:Conceptos><cfdi:Concepto "
                    "ClaveProdServ=\"84111506\" Cantidad=\"1\" ClaveUnidad=\"ACT\" Descripcion=\"Pago\" "
                    "ValorUnitario=\"0\" Importe=\"0\" ObjetoImp=\"01\"/></cfdi:Conceptos>"
                        + stamp().replace("%PAGOS%", pagos));
}

class PrintedCfdi40Test : public PrintedCfdiFixture {
protected:
    void SetUp() override
    {
        ReportClasses::registerClass("TFQRFAC_CFDI_4_0", [] { return std::make_unique<TFQRFAC_CFDI_4_0>(); });
        openDatabases("printed_cfdi40");
        ASSERT_TRUE(QDir(dir.path()).mkpath("compartidos/CFDI"));
        ASSERT_TRUE(QDir(dir.path()).mkpath("app"));
        settings = {{"PATH_COMPARTIDOS", dir.path() + "/compartidos/"},
                    {"DIR_CFDI", "CFDI/"},
                    {"PATH_APP", dir.path() + "/app/"},
                    {"NOM_SYS", "REFACCIONES DEMO"},
                    {"FORMATO_FACTURA", "3"},
                    {"FORMATO_FECHA", "dd/mm/yyyy"}};

        exec("INSERT INTO MONEDA (ID_MONEDA, DESCRIPCION, VALOR, SIMBOLO, DESC_1, DESC_2, ID_MON_SAT, DESC_MON_SAT) "
             "VALUES (2, 'DOLAR', 17.5, 'US$', 'DOLARES', 'USD', 'USD', 'Dolar americano')");
        exec("INSERT INTO PARAMS_SYSTEM (ID_PARAM, MODULO, VALOR) VALUES ('URL_VERIFICAION_CFDI', 'ALL_MODULS', :U)",
             {{"U", kUrl}});
        addSale(1, "A", 125, 1, 30);
        addStored(1, "A", 125, invoiceXml());

        conn = std::make_unique<TCON_DB>(path, TestDb::USER_LINE, TestDb::PASSWORD_LINE);
        datos.VCIA = 1;
        datos.TIPO_DOC = 1;
        datos.SERIE = "A";
        datos.FOL = 125;
        datos.VERSION = "4.0";
        datos.USO_CFDI = "G03";
        datos.ALIAS_CLI = "ACME";
        datos.CONN = conn.get();
        datos.PARAMS_S = &settings;
    }
    void addSale(int kind, const QString& serie, int folio, int credit, int days)
    {
        exec("INSERT INTO VENTA (CIA, TIPO_DOC, SERIE, FOLIO, FECHA, FORMA_PAGO, DIAS_CRED, ID_MONEDA, ORDEN_COMPRA, "
             "OBSERV) VALUES (1, :K, :S, :F, '2024-03-05 10:20:30', :C, :D, 2, 'OC-55', 'ENTREGAR EN ALMACEN')",
             {{"K", kind}, {"S", serie}, {"F", folio}, {"C", credit}, {"D", days}});
    }
    void addStored(int kind, const QString& serie, int folio, const QString& xml)
    {
        storeStamped(kind, serie, folio, xml, kUuid);
    }
    void param(const QString& key, const QString& module, const QString& value)
    {
        exec("INSERT INTO PARAMS_SYSTEM (ID_PARAM, MODULO, VALOR) VALUES (:K, :M, :V)",
             {{"K", key}, {"M", module}, {"V", value}});
    }
    // The form filled directly.
    std::unique_ptr<TFQRFAC_CFDI_4_0> filled() { return PrintedCfdiFixture::filled<TFQRFAC_CFDI_4_0>(); }
};

TEST_F(PrintedCfdi40Test, InvoiceExportsAsPdfWithEveryPrintedFieldAndAVerifiableQr)
{
    const QString qrText = TUTILERIAS_CFDI::LOAD_CAD_FOR_CBB(1, "A", "125", *conn);
    const QImage qr = rpt::qrImage(qrText, 4, 3);
    datos.BITMAP_QR = &qr;

    EXPECT_EQ(TLOAD_REPORT().CHOOSE_SIMPLE_REPORT("TFQRFAC_CFDI", 2, datos), "OK");
    const QString pdf = dir.path() + "/compartidos/CFDI/FAC_A_125_ACME.PDF";
    ASSERT_TRUE(QFile::exists(pdf));
    EXPECT_EQ(keptAndRead("TFQRFAC_CFDI_4_0", pdf), QStringList());
    EXPECT_EQ(datos.PATH_CODBAR, dir.path() + "/app//CBB.BMP");

    const QString text = pdfPages(pdf).join('\n');
    for (const QString& expected : {kUuid,
                                    QString("(601) General de Ley Personas Morales"),
                                    QString("ACME ID TRIBUTARIO:123 RESIDENCIA:USA"),
                                    QString("2.500"),
                                    QString("%16-IVA"),
                                    QString("$160.00"),
                                    QString("%-IVA"),
                                    QString("%10-ISR"),
                                    QString("OBJ. IMP.:"),
                                    QString("USD(17.50)"),
                                    QString("1,060.00"),
                                    QString("00/100 USD)"),
                                    QString("05/03/2024 10:20:30"),
                                    QString("A-125"),
                                    QString("04/04/2024"),
                                    QString("(G03) Gastos en general."),
                                    QString("(PPD) Pago en parcialidades o diferido"),
                                    QString("EXENTO"),
                                    QString("CREDITO 30 DIAS"),
                                    QString("OC-55"),
                                    QString("REFACCIONES DEMO"),
                                    QString("FACTURA:")})
        EXPECT_TRUE(text.contains(expected)) << expected.toStdString();
    const QStringList lines = text.split('\n');
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(),
                            [](const QString& l) { return l.contains("OBJ. IMP.:") && l.trimmed().endsWith("02"); }));
    EXPECT_TRUE(text.simplified().contains("(002) IVA BASE:$500.00 % EXENTO"));

    ASSERT_EQ(runTool("pdftoppm", {"-r", "200", "-png", "-singlefile", pdf, dir.path() + "/page"}), "");
    EXPECT_EQ(runTool("zbarimg", {"--raw", "-q", dir.path() + "/page.png"}).trimmed(),
              kUrl + "?id=" + kUuid + "&re=EKU9003173C9&rr=XEXX010101000&tt=1060.0&fe=" + kSeal.right(8));
    EXPECT_EQ(trail(), (QStringList{"SALE DE LOAD VENTA", "SALE DE GET_FAC_CFDI"}));
    EXPECT_EQ(satAttachments(), 0);
}

TEST_F(PrintedCfdi40Test, ConceptLineGrowsWithTheDescriptionAndAPreviewPrintedAgainRendersAlike)
{
    auto form = filled();
    auto& line = static_cast<rpt::StringsBand&>(*form->report().findBand("QRSB_DET_CD"));
    ASSERT_EQ(line.items.size(), 2);
    bool print = true;
    line.setIndex(0);
    line.beforePrint(line, print);
    EXPECT_EQ(line.height, 48);
    EXPECT_EQ(line.child()->height, 12);
    line.setIndex(1);
    line.beforePrint(line, print);
    EXPECT_EQ(line.height, 16);
    EXPECT_EQ(line.child()->height, 0);

    // Taxes beyond the four transferred pairs continue on an added row; the retained pairs and the tax
    // object keep theirs.
    for (int i = 0; i < 4; ++i) {
        TConceptos_Concepto_Impuestos_Traslados_Traslado tax;
        tax.Set_Impuesto("003");
        tax.Set_TasaOCuota("0.080000");
        tax.Set_Importe(QString::number(i + 1) + ".00");
        form->PARTES.Get_Concepto(0).Get_Impuestos().Get_Traslados().Add(tax);
    }
    line.setIndex(0);
    line.beforePrint(line, print);
    EXPECT_EQ(line.child()->height, 24);
    EXPECT_EQ(form->report().find<rpt::Label>("QRLIMP1")->caption, "%16-IVA\n%8-IEPS");
    EXPECT_EQ(form->report().find<rpt::Label>("QRLIMPIMP2")->caption, "$\n$4.00");
    EXPECT_EQ(form->report().find<rpt::Label>("QRLIMP5")->caption, "%10-ISR");
    EXPECT_EQ(form->report().find<rpt::Label>("QRLIMP7")->caption, "OBJ. IMP.:");
    EXPECT_EQ(form->report().find<rpt::Label>("QRLIMPIMP7")->caption, "02");
    form->PARTES.Get_Concepto(0).Get_Impuestos().Get_Traslados().Traslados.resize(2);

    // A line with two retained taxes prints each rate beside its amount, the second pair under
    // the first, clear of the tax object.
    TConceptos_Concepto_Impuestos_Retenciones_Retencion iva;
    iva.Set_Impuesto("002");
    iva.Set_TasaOCuota("0.106667");
    iva.Set_Importe("320.00");
    form->PARTES.Get_Concepto(0).Get_Impuestos().Get_Retenciones().Retenciones.append(iva);
    line.setIndex(0);
    line.beforePrint(line, print);
    EXPECT_EQ(line.child()->height, 24);
    EXPECT_EQ(form->report().find<rpt::Label>("QRLIMP6")->caption, "%10.67-IVA");
    EXPECT_EQ(form->report().find<rpt::Label>("QRLIMPIMP6")->caption, "$320.00");
    const QString retained = dir.path() + "/dos_retenciones.pdf";
    rpt::exportPdf(form->report(), retained);
    EXPECT_EQ(keptAndRead("TFQRFAC_CFDI_4_0 DOS RETENCIONES", retained), QStringList());
    form->PARTES.Get_Concepto(0).Get_Impuestos().Get_Retenciones().Retenciones.resize(1);

    const QStringList first = rendered(*form);
    EXPECT_EQ(satAttachments(), 0);
    EXPECT_EQ(rendered(*form), first);
    EXPECT_TRUE(first.contains("(002) IVA BASE:$1,000.00     %16     $  160.00"));
    EXPECT_TRUE(
        form->report().find<rpt::Memo>("QRM_Imptras")->lines.contains("(002) IVA BASE:$500.00     %     EXENTO"));
    EXPECT_EQ(form->report().find<rpt::Memo>("QRM_ImpRet")->lines, QStringList{"(001) ISR   $  100.00"});
}

TEST_F(PrintedCfdi40Test, DecimalsTaxesAndPromissoryNoteFollowParametersAndDocument)
{
    param("NUM_DEC_CFDI_IMP", "CFDI", "4");
    QStringList texts = rendered(*filled());
    EXPECT_TRUE(texts.contains("1,060.0000"));
    EXPECT_TRUE(texts.contains("2.500"));
    EXPECT_TRUE(texts.contains("LA FACTURA NO."));

    exec("DELETE FROM PARAMS_SYSTEM WHERE ID_PARAM = 'NUM_DEC_CFDI_IMP'");
    addStored(1, "A", 125, invoiceXml(false));
    datos.LEYENDA_PAGARE = false;
    auto form = filled();
    EXPECT_EQ(form->report().find<rpt::Label>("QRLIMP_TRASLADADOS")->caption, "0.00");
    EXPECT_TRUE(form->report().find<rpt::Memo>("QRM_Imptras")->lines.isEmpty());
    texts = rendered(*form);
    EXPECT_FALSE(texts.contains("LA FACTURA NO."));
    EXPECT_FALSE(texts.contains("IMPUESTOS RETENIDOS"));
}

TEST_F(PrintedCfdi40Test, UnknownCatalogKeysPrintTheirKeyRelatedCfdiTheFirstGroupAndTheIneItsLine)
{
    addStored(1, "A", 125,
              invoiceXml(true,
                         "<cfdi:InformacionGlobal Periodicidad=\"09\" Meses=\"77\" Año=\"2024\"/>"
                         "<cfdi:CfdiRelacionados TipoRelacion=\"04\"><cfdi:CfdiRelacionado UUID=\"REL-1\"/>"
                         "<cfdi:CfdiRelacionado UUID=\"REL-2\"/></cfdi:CfdiRelacionados>"
                         "<cfdi:CfdiRelacionados TipoRelacion=\"07\"><cfdi:CfdiRelacionado UUID=\"REL-3\"/>"
                         "</cfdi:CfdiRelacionados>",
                         "<ine:INE xmlns:ine=\"http://www.sat.gob.mx/ine\" Version=\"1.1\" TipoProceso=\"Ordinario\" "
                         "TipoComite=\"Ejecutivo Nacional\"><ine:Entidad ClaveEntidad=\"AGU\" Ambito=\"Local\">"
                         "<ine:Contabilidad IdContabilidad=\"123456\"/></ine:Entidad></ine:INE>"));
    const QStringList texts = rendered(*filled());
    EXPECT_TRUE(texts.contains("(09) VALOR NO ENCONTRADO EN CATALOGO"));
    EXPECT_TRUE(texts.contains("(77) VALOR NO ENCONTRADO EN CATALOGO"));
    EXPECT_TRUE(texts.contains("(2024)"));
    EXPECT_TRUE(texts.contains("REL-1"));
    EXPECT_TRUE(texts.contains("REL-2"));
    EXPECT_FALSE(texts.contains("REL-3"));
    EXPECT_TRUE(std::any_of(texts.begin(), texts.end(), [](const QString& t) { return t.startsWith("(04) "); }));
    for (const char* ine : {"COMPLEMENTO INE", "Ordinario", "Ejecutivo Nacional", "AGU", "Local", "123456"})
        EXPECT_TRUE(texts.contains(ine)) << ine;
}

TEST_F(PrintedCfdi40Test, EachPaymentIsFollowedByItsOwnDocumentsAndShowsOnlyItsOwnFields)
{
    addSale(10, "P", 7, 0, 0);
    addStored(10, "P", 7, paymentXml());
    exec("UPDATE OR INSERT INTO MONEDA (ID_MONEDA, SIMBOLO, ID_MON_SAT, DESC_MON_SAT) "
         "VALUES (1, '$', 'MXN', 'Peso Mexicano') MATCHING (ID_MONEDA)");
    datos.TIPO_DOC = 10;
    datos.SERIE = "P";
    datos.FOL = 7;
    auto form = filled();
    const QStringList texts = rendered(*form);
    const auto at = [&](const QString& t) { return texts.indexOf(t); };
    ASSERT_GE(at("2024-03-10T12:00:00"), 0);
    EXPECT_LT(at("2024-03-10T12:00:00"), at("AAAA1111-0000-0000-0000-000000000001"));
    EXPECT_LT(at("AAAA1111-0000-0000-0000-000000000001"), at("2024-03-20T12:00:00"));
    EXPECT_LT(at("2024-03-20T12:00:00"), at("BBBB2222-0000-0000-0000-000000000002"));
    EXPECT_EQ(texts.count("NumOperacion"), 1);
    EXPECT_EQ(texts.count("OP-777"), 1);
    EXPECT_EQ(texts.count("CtaBeneficiario"), 1);
    EXPECT_EQ(texts.count("0123456789"), 1);
    EXPECT_EQ(texts.count("03 Transferencia electrónica de fondos"), 1);
    EXPECT_EQ(texts.count("01 Efectivo"), 1);
    EXPECT_EQ(texts.count("MXN Peso Mexicano"), 2);
    EXPECT_EQ(texts.count("%16 IVA $80.00"), 4);
    EXPECT_TRUE(texts.contains("C. PAGO(P)"));
    EXPECT_TRUE(texts.contains("1,160.00"));
    EXPECT_TRUE(texts.contains("IVA 16%"));
    EXPECT_TRUE(texts.contains("1,000.00"));
    EXPECT_TRUE(texts.contains("RETENCION"));
    EXPECT_TRUE(texts.contains("50.00"));
    EXPECT_FALSE(texts.contains("IVA 8%"));
    EXPECT_EQ(texts.count("%5 ISR $25.00"), 2);
    EXPECT_EQ(texts.count("IMP RETENIDOS:"), 4);

    // A payment with more transferred taxes than slots: an added row, the retained row below it.
    auto& payments = static_cast<rpt::StringsBand&>(*form->report().findBand("QRSBPAGOS"));
    auto& taxes = form->LISTPAGOS[0].impuestosPago_ALL_DR.LIST_IMP_TRASLADO_GLOBAL.LIST_TRASLADOS;
    while (taxes.size() < 5)
        taxes.append(taxes.first());
    payments.setIndex(0);
    bool print = true;
    payments.beforePrint(payments, print);
    EXPECT_EQ(payments.height, 133);
    EXPECT_EQ(form->report().find<rpt::Label>("QRLIMP_ALLPAGO_TASAIMP_1")->caption, "%16 IVA $80.00\n%16 IVA $80.00");
    EXPECT_EQ(form->report().find<rpt::Label>("QRLIMP_ALLPAGO_TASAIMP_2")->caption, "%16 IVA $80.00");
    EXPECT_EQ(form->report().find<rpt::Label>("QRLTIMP_RET_ALLPAGO")->rect.top(), 120);
}

TEST_F(PrintedCfdi40Test, FailuresNameTheirStageLeaveTheTrailAndCloseTheCatalogConnection)
{
    {
        TCON_DB open(sat, TestDb::USER_LINE, TestDb::PASSWORD_LINE);
        TCON_DB::ROLLBACK(&open);
        EXPECT_EQ(satAttachments(), 1);  // an open catalog connection is seen
    }
    datos.FOL = 999;
    EXPECT_EQ(errorOf([&] { filled(); }), "Error ANTES DE ENTRAR A LOAD VENTA |Error ventag sin datos");
    EXPECT_EQ(trail(), QStringList());
    EXPECT_EQ(satAttachments(), 0);

    addSale(1, "A", 126, 0, 0);
    datos.FOL = 126;
    EXPECT_EQ(errorOf([&] { TLOAD_REPORT().CHOOSE_SIMPLE_REPORT("TFQRFAC_CFDI", 2, datos); }),
              "Error SALE DE GET_FAC_CFDI |Error- NO EXISTE EL CFDI FAVOR DE VERIFICAR, NOTA REMISION: 126");
    EXPECT_EQ(trail(), (QStringList{"SALE DE LOAD VENTA", "SALE DE GET_FAC_CFDI"}));
    EXPECT_EQ(satAttachments(), 0);

    dmod->PARAMS.remove("DB_SAT");
    EXPECT_EQ(errorOf([&] { filled(); }), "Error  |NO SE ENCONTRO PARAMETRO DEL SISTEMA:DB_SAT");
    EXPECT_EQ(trail(), QStringList());

    settings.remove("PATH_COMPARTIDOS");
    EXPECT_EQ(errorOf([&] { filled(); }), "NO SE ENCONTRO PARAMETRO DEL SISTEMA:PATH_COMPARTIDOS");
}

TEST_F(PrintedCfdi40Test, RegistryChecksTheClassItCreates)
{
    datos.USO_CFDI.clear();
    EXPECT_NE(errorOf([&] { TLOAD_REPORT().CHOOSE_SIMPLE_REPORT("TFQRFAC_CFDI", 2, datos); }), "(no error)");
    EXPECT_FALSE(QFile::exists(dir.path() + "/compartidos/CFDI/FAC_A_125_ACME.PDF"));
    datos.USO_CFDI = "S";
    EXPECT_EQ(TLOAD_REPORT().CHOOSE_SIMPLE_REPORT("TFQRFAC_CFDI", 2, datos), "OK");
    EXPECT_TRUE(QFile::exists(dir.path() + "/compartidos/CFDI/FAC_A_125_ACME.PDF"));
}

}  // namespace
