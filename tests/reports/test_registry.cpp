/*
 * Checks how the registry turns a report name or a layout key, plus a mode, into a filled form and
 * an output file. A test sets the document's fields in datos and the folders in settings, calls
 * CHOOSE_SIMPLE_REPORT or CHOOSE_REPORT, then looks at the answer, at the forms listed in filled()
 * and at the files written. Mode 2 writes a PDF, mode 3 a spreadsheet where the call offers one,
 * and mode 4 fills the form without writing a file. filled(), datos and settings keep their state
 * between the calls of a test.
 */
#include "core/records/TDATA_GEN.h"
#include "platform/base/AppError.h"
#include "platform/report/DataSource.h"
#include "platform/report/ReportOutput.h"
#include "reports/RegistryFixture.h"
#include "reports/print/ReportForm.h"
#include "reports/print/TLOAD_REPORT.h"
#include "support/PrintTo.h"
#include <QDir>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace registry_test;

TEST_F(RegistryTest, NamesOutsideTheTableAnswerNoReportAndUnknownClassesRaise)
{
    // The first name differs only in case from TFQRTRASPASO2, which the next test accepts, so
    // report names are matched with their case. The second is a form the registry reaches through
    // TFQRFAC_CFDI but does not take as a name.
    EXPECT_EQ(registry.CHOOSE_SIMPLE_REPORT("TFqrtraspaso2", 2, datos), "NO EXISTE REPORTE");
    EXPECT_EQ(registry.CHOOSE_SIMPLE_REPORT("TFQRFAC_CFDI_4_0", 2, datos), "NO EXISTE REPORTE");
    EXPECT_TRUE(filled().isEmpty());
    try {
        registry.CHOOSE_SIMPLE_REPORT("TFQRNOEXISTE", 2, datos);
        FAIL() << "sin error";
    } catch (const AppError& e) {
        EXPECT_EQ(e.message(), "No se encontró la clase TFQRNOEXISTE");
    }
    EXPECT_TRUE(files("compartidos/REPORTES").isEmpty());
    EXPECT_TRUE(files("compartidos/CFDI").isEmpty());
}

TEST_F(RegistryTest, ExportsGoToTheReportsFolderNamedByTitleAndTime)
{
    EXPECT_EQ(registry.CHOOSE_SIMPLE_REPORT("TFQRTRASPASO2", 2, datos), "OK");
    EXPECT_EQ(registry.CHOOSE_SIMPLE_REPORT("TFMAXIMOS", 3, datos), "OK");
    EXPECT_EQ(registry.CHOOSE_SIMPLE_REPORT("TFQRTraspasosVerifi", 2, datos), "OK");
    EXPECT_EQ(registry.CHOOSE_SIMPLE_REPORT("TFQR_CFDI_3_3_TICKETV2", 2, datos), "OK");
    EXPECT_EQ(registry.CHOOSE_SIMPLE_REPORT("TFMAXIMOS", 4, datos), "OK");  // other modes write nothing
    // Five fills but four files, as mode 4 still fills the form. The first entry shows the form's
    // own spelling, not that of the name asked for.
    EXPECT_EQ(filled(), QStringList({"TFqrtraspaso2", "TFMAXIMOS", "TFQRTraspasosVerifi", "TFQR_CFDI_3_3_TICKETV2",
                                     "TFMAXIMOS"}));

    const QString stamp = "_\\d{4}_\\d{1,2}_\\d{1,2}_\\d{1,2}_\\d{1,2}_\\d{1,2}\\.";
    const QStringList written = files("compartidos/REPORTES");
    ASSERT_EQ(written.size(), 4) << written.join(", ").toStdString();
    // Patterns are paired with the files by position, so they must stay in the order files()
    // gives, which here is by name; that makes written[2] the TRASPASOS PDF.
    const QStringList patterns{"^CFDI_TICKET" + stamp + "PDF$", "^MAXIMOS" + stamp + "xlsx$",
                               "^TRASPASOS" + stamp + "PDF$", "^VERIFICACION DE PROCESOS " + stamp + "PDF$"};
    for (int i = 0; i < written.size(); ++i)
        EXPECT_TRUE(QRegularExpression(patterns[i]).match(written[i]).hasMatch()) << written[i].toStdString();
    EXPECT_EQ(pdfText(file("compartidos/REPORTES", written[2])), "TFqrtraspaso2 QRSAMPLE");
    EXPECT_TRUE(files("compartidos/CFDI").isEmpty());
}

TEST_F(RegistryTest, PrintedCfdiFormIsChosenByUseTypeLayoutAndVersion)
{
    struct Case {
        const char* name;
        const char* uso;
        qint16 tipo;
        const char* formato;  // null: setting absent
        const char* version;
        const char* expected;  // null: nothing printed
    };
    // With layout 3, an empty use gives TFQRFAC_CFDI and a filled one the 4_0 form. A layout
    // setting that is absent or no number gives the 3_3 form, and 7 gives none. The version is
    // compared as text: 4.0 chooses the 4_0 ticket, while 4.00 or a leading blank keeps the 3_3
    // one.
    const Case cases[] = {
        {"TFQRFAC_CFDI", "", 1, "3", "", "TFQRFAC_CFDI"},
        {"TFQRFAC_CFDI", "S", 1, "3", "", "TFQRFAC_CFDI_4_0"},
        {"TFQRFAC_CFDI", "", 3, "abc", "", "TFQRFAC_CFDI_3_3"},
        {"TFQRFAC_CFDI", "", 10, nullptr, "", "TFQRFAC_CFDI_3_3"},
        {"TFQRFAC_CFDI", "", 4, "2", "", "TFQRFAC_CFDI_3_3_V2"},
        {"TFQRFAC_CFDI", "", 6, "4", "", "TFQRFAC_CFDI_CE"},
        {"TFQRFAC_CFDI", "S", 1, "7", "", nullptr},
        {"TFQR_CFDI_3_3_TICKETV2", "", 1, "0", "4.0", "TFQR_CFDI_4_0_TICKET"},
        {"TFQR_CFDI_3_3_TICKETV2", "", 1, "0", "4.00", "TFQR_CFDI_3_3_TICKETV2"},
        {"TFQR_CFDI_3_3_TICKETV2", "", 1, "0", " 4.0", "TFQR_CFDI_3_3_TICKETV2"},
        {"TFQRFAC_CFDI_3_3_CP", "", 6, "0", "4.0", "TFQRFAC_CFDI_CP_4_0V2"},
        {"TFQRFAC_CFDI_3_3_CP", "", 6, "0", "3.3", "TFQRFAC_CFDI_3_3_CP"},
        {"TFQRNOTACREDITOCFDI", "", 3, "0", "", "TFQRFAC_NC_CFDI_3_3"},
    };
    for (const Case& c : cases) {
        // formato and expected stay out of the trace: they can be null, and a null pointer cannot
        // be added to a std::string.
        SCOPED_TRACE(std::string(c.name) + " " + c.uso + " " + std::to_string(c.tipo) + " " + c.version);
        filled().clear();
        datos.USO_CFDI = c.uso;
        datos.TIPO_DOC = c.tipo;
        datos.VERSION = c.version;
        // Removed first, so that the row with a null layout does not run with the "abc" of the row
        // before it.
        settings.remove("FORMATO_FACTURA");
        if (c.formato)
            settings["FORMATO_FACTURA"] = c.formato;
        const QString answer = registry.CHOOSE_SIMPLE_REPORT(c.name, 4, datos);
        EXPECT_EQ(answer, c.expected ? "OK" : "NO EXISTE REPORTE");
        EXPECT_EQ(filled(), c.expected ? QStringList{c.expected} : QStringList());
    }
}

TEST_F(RegistryTest, CfdiTitlesExportIntoTheCfdiFolderUnderTheDocumentName)
{
    datos.USO_CFDI = "G03";
    datos.TIPO_DOC = 1;
    datos.SERIE = "A ";
    datos.FOL = 125;
    datos.ALIAS_CLI = "MOSTRADOR";
    settings["FORMATO_FACTURA"] = "3";
    EXPECT_EQ(registry.CHOOSE_SIMPLE_REPORT("TFQRFAC_CFDI", 2, datos), "OK");
    EXPECT_EQ(registry.CHOOSE_SIMPLE_REPORT("TFQRFAC_CFDI", 3, datos), "OK");
    EXPECT_EQ(files("compartidos/CFDI"), QStringList({"FAC_A_125_MOSTRADOR.PDF", "FAC_A_125_MOSTRADOR.xlsx"}));
    EXPECT_EQ(pdfText(file("compartidos/CFDI", "FAC_A_125_MOSTRADOR.PDF")), "TFQRFAC_CFDI_4_0 QRSAMPLE");

    // Without the shared CFDI folder the program's own folder takes the file.
    QDir(dir.path() + "/compartidos/CFDI").removeRecursively();
    datos.TIPO_DOC = 3;
    // Without an alias the file name ends at the folio, with no underscore left over. The blank in
    // the series "A " does not reach the name either.
    datos.ALIAS_CLI.clear();
    EXPECT_EQ(registry.CHOOSE_SIMPLE_REPORT("TFQRNOTACREDITOCFDI", 2, datos), "OK");
    EXPECT_EQ(files("app/CFDI"), QStringList({"NC_A_125.PDF"}));
}

TEST_F(RegistryTest, ExportsNeedTheProgramAndCfdiFolderSettings)
{
    for (const char* key : {"PATH_APP", "DIR_CFDI"}) {
        TMapString partial = settings;
        partial.remove(key);
        datos.PARAMS_S = &partial;
        try {
            // TFMAXIMOS is written to the reports folder, yet its export asks for DIR_CFDI too.
            registry.CHOOSE_SIMPLE_REPORT("TFMAXIMOS", 2, datos);
            FAIL() << key;
        } catch (const AppError& e) {
            EXPECT_EQ(e.message(), QString("NO SE ENCONTRO PARAMETRO DEL SISTEMA:") + key);
        }
    }
    settings.remove("PATH_COMPARTIDOS");
    // The loop left PARAMS_S pointing at a map that no longer exists, so it must be set back
    // before the next call.
    datos.PARAMS_S = &settings;
    try {
        registry.CHOOSE_SIMPLE_REPORT("TFMAXIMOS", 2, datos);
        FAIL();
    } catch (const AppError& e) {
        EXPECT_EQ(
            e.message(),
            "Error Al obtener la path del guardado del CFDI: NO SE ENCONTRO PARAMETRO DEL SISTEMA:PATH_COMPARTIDOS");
    }
}

// An export that cannot be written (its folder cannot be made) answers "ERROR AL EXPORTAR ARCHIVO"
// to the caller, followed by what failed, as a PDF and as a spreadsheet.
TEST_F(RegistryTest, AFailedExportIsRaisedWithTheRegistrysAnswerAndItsCause)
{
    // Below a device, whatever the default folder: a folder that cannot be made.
    settings.insert("REPORTES", QString("../").repeated(40) + "dev/full/CARPETA QUE NO EXISTE/");
    for (int mode : {2, 3}) {
        SCOPED_TRACE(mode);
        try {
            registry.CHOOSE_SIMPLE_REPORT("TFMAXIMOS", qint16(mode), datos);
            FAIL() << "the export did not fail";
        } catch (const AppError& e) {
            EXPECT_TRUE(e.message().startsWith("ERROR AL EXPORTAR ARCHIVO: No se pudo ")) << e.message().toStdString();
            EXPECT_TRUE(e.message().contains("CARPETA QUE NO EXISTE")) << e.message().toStdString();
        }
    }
}

TEST_F(RegistryTest, RegistrySetsTheTitleOfTwoEntriesAndOutputsTheNamedComponent)
{
    datos.NOM_RPT = "OTRO";
    registry.CHOOSE_SIMPLE_REPORT("TFQRTICKET_PEDSUG", 4, datos);
    EXPECT_EQ(datos.NOM_RPT, "PEDIDO SEGURIDO");
    TMapString card{{"LOGINU=", "CAJERO"}};  // the user card printout reads its login
    datos.PARAMS_R = &card;
    registry.CHOOSE_SIMPLE_REPORT("TFQRUSERQR", 4, datos);
    // card is a local of this test, so the pointer is dropped once the printout has read it.
    datos.PARAMS_R = nullptr;
    EXPECT_EQ(datos.NOM_RPT, "USUARIO QR");

    datos.NOM_RPT = "X";
    registry.CHOOSE_SIMPLE_REPORT("TFMASVENDIDO", 2, datos);
    const QStringList written = files("compartidos/REPORTES");
    ASSERT_EQ(written.size(), 1);
    // The text gives the form, the component put out and the title: QRMASVENDIDOS here instead of
    // QRSAMPLE, with the caller's X kept.
    EXPECT_EQ(pdfText(file("compartidos/REPORTES", written[0])), "TFMASVENDIDO QRMASVENDIDOS X");
}

TEST_F(RegistryTest, LayoutsAreChosenByKeyAndDocumentType)
{
    EXPECT_EQ(registry.REPORT_LIST.size(), 18);
    EXPECT_EQ(registry.REPORT_LIST.first(), "QUIRVAL");
    EXPECT_EQ(registry.REPORT_LIST.last(), "QUIRVAL6");
    datos.FOL = 77;
    datos.ALM = "01";

    datos.TIPO_DOC = 2;
    // Layout keys, unlike report names, are also found in lower case.
    EXPECT_EQ(registry.CHOOSE_REPORT("quirval", 2, datos), "OK");
    datos.TIPO_DOC = 8;
    // A new folio keeps the second ticket from taking the first one's file name. The invoice below
    // can reuse 78 because its name starts with FAC, not NR.
    datos.FOL = 78;
    EXPECT_EQ(registry.CHOOSE_REPORT("QUIRVAL", 2, datos), "OK");
    datos.TIPO_DOC = 1;
    EXPECT_EQ(registry.CHOOSE_REPORT("QUIRVAL6", 2, datos), "OK");
    EXPECT_EQ(filled(), QStringList({"TQRTICKET_VTA_QUIRVAL", "TQRTICKET_VTA_QUIRVAL", "TQRFAC_YUX2"}));
    EXPECT_EQ(files("app/CFDI"), QStringList({"FAC_78.PDF", "NR_77.PDF", "NR_78.PDF"}));
    EXPECT_EQ(pdfText(file("app/CFDI", "NR_77.PDF")), "TQRTICKET_VTA_QUIRVAL QRSAMPLE");

    datos.FOL = 90;
    EXPECT_EQ(registry.CHOOSE_REPORT("FENTILOSA", 2, datos), "OK");
    EXPECT_EQ(pdfText(file("app/CFDI", "FAC_90.PDF")), "FACTURA 90 ALMACEN 01");

    filled().clear();
    // Three ways to have no layout: an empty key, a key without an invoice layout, and a key that
    // has an invoice layout but none for tickets.
    EXPECT_EQ(registry.CHOOSE_REPORT("", 2, datos), "NO EXISTE REPORTE CONFIGURADO");
    EXPECT_EQ(registry.CHOOSE_REPORT("DESMOR", 2, datos), "NO EXISTE REPORTE CONFIGURADO");
    datos.TIPO_DOC = 2;
    EXPECT_EQ(registry.CHOOSE_REPORT("GOLVER", 2, datos), "NO EXISTE REPORTE CONFIGURADO");
    EXPECT_TRUE(filled().isEmpty());

    EXPECT_EQ(registry.CHOOSE_REPORT("QUIRVAL", 3, datos), "OK");  // no spreadsheet here: nothing written
    settings.remove("DIR_CFDI");
    // CHOOSE_REPORT answers a missing DIR_CFDI with a text, where CHOOSE_SIMPLE_REPORT raises an
    // AppError.
    EXPECT_EQ(registry.CHOOSE_REPORT("QUIRVAL", 2, datos), "ERROR AL EXPORTAR PDF");
    // These are NR_77, NR_78, FAC_78 and FAC_90: neither the spreadsheet call nor the failed one
    // added a file.
    EXPECT_EQ(files("app/CFDI").size(), 4);
}

TEST_F(RegistryTest, EveryLayoutKeyReachesItsTicketAndInvoiceLayouts)
{
    struct Case {
        const char* key;
        qint16 kind;
        const char* layout;  // null: none
    };
    // Types 2 and 8 share the ticket layouts and type 1 takes the invoice ones. A key can have a
    // layout for one type and none for another, and the type 3 row finds none.
    const Case cases[] = {
        {"QZOV", 2, "TQRTICKET_VTA_QUIRVAL"},
        {"QZOV_2", 2, "TQRTICKET_VTA_QZOV2"},
        {"TREVO", 2, "TQRTICKET_VTA"},
        {"SARBI", 2, "TQRTICKET_VTASARBI"},
        {"BLUNTAVIR", 2, "TQRTICKET_VBLUNTAVIR2"},
        {"QUIRVAL3", 2, "TFQRSUPER1"},
        {"GOLVER", 2, nullptr},
        {"VANDRIL", 2, nullptr},
        {"QZOV", 8, "TQRTICKET_VTA_QUIRVAL"},
        {"QZOV_2", 8, "TQRTICKET_VTA_QZOV2"},
        {"TREVO", 8, "TQRTICKET_VTA"},
        {"SARBI", 8, "TQRTICKET_VTASARBI"},
        {"BLUNTAVIR", 8, "TQRTICKET_VBLUNTAVIR2"},
        {"QUIRVAL3", 8, "TFQRSUPER1"},
        {"GOLVER", 8, nullptr},
        {"FENTILOSA", 1, "TQRFac"},
        {"QUIRVAL", 1, "TQRFAC_YUX2"},
        {"GOLVER", 1, "TQRFAC_YUX2"},
        {"DESMOR", 1, nullptr},
        {"QZOV_2", 3, nullptr},
    };
    datos.FOL = 57;
    datos.ALM = "ALM1";
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " " + std::to_string(c.kind));
        filled().clear();
        datos.TIPO_DOC = c.kind;
        const QString answer = registry.CHOOSE_REPORT(c.key, 2, datos);
        if (c.layout) {
            EXPECT_EQ(answer, "OK");
            EXPECT_EQ(filled(), QStringList{c.layout});
        } else {
            EXPECT_EQ(answer, "NO EXISTE REPORTE CONFIGURADO");
            EXPECT_TRUE(filled().isEmpty());
        }
    }
}

TEST_F(RegistryTest, PrintoutsFormatMasksWithTheSystemFormatter)
{
    // A whole number, a fraction and a text: the last shows that a value held as text goes through
    // the mask as a number too.
    rpt::ListSource source({{{"IMPORTE", 0}}, {{"IMPORTE", 1234.5}}, {{"IMPORTE", "-0.004"}}});
    class MaskForm : public ReportForm {
    public:
        // The band and its field are given only the address of source, which is declared before
        // the form and so outlives it.
        explicit MaskForm(rpt::ListSource& source)
        {
            addReport("QRMASK")
                .addDetail("DET", 20, &source)
                ->addDataField("QRDB", {0, 0, 200, 18}, &source, "IMPORTE", "###,###,###.00");
        }
        void PRINT_RPT(TDATA_GEN&) override {}
    } form(source);
    const QString path = dir.filePath("mascara.pdf");
    rpt::exportPdf(*form.component(), path);
    // Zero shows no digit before the point, 1234.5 gains its separator and second decimal, and
    // -0.004 rounds to zero and loses its sign.
    EXPECT_EQ(pdfText(path), ".00 1,234.50 .00");
}
