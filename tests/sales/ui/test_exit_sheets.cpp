/*
 * Checks that the exit sheets of a sale document print once for each classification that has a
 * printer configured, and that a sheet which fails is logged and named in the result while the
 * others still print. SetUp stores a document with one product in each of the classifications 3, 5
 * and 7, and a test then picks the printers with printerFor. The report registered here notes each
 * sheet as text, so sheets, printers and order are compared in one list. That list is static and
 * outlives a test, which is why SetUp empties it.
 */
#include "../SalesFixture.h"
#include "core/records/TDATA_GEN.h"
#include "platform/base/AppError.h"
#include "platform/report/ReportOutput.h"
#include "platform/ui/ReportPrinting.h"
#include "reports/print/ReportForm.h"
#include "sales/ui/SalePrint.h"
#include "sales/ui/TSAL_ALM_X_CLAS.h"

namespace {

// The exit sheet as the test registers it: notes each classification and printer it is filled
// for, and fails for classification 7.
QStringList& printed()
{
    static QStringList list;
    return list;
}

class RecordingSheet : public ReportForm {
public:
    RecordingSheet() { addReport("QRSAL"); }
    void PRINT_RPT(TDATA_GEN& d) override
    {
        // Thrown before the sheet is noted, so a failed sheet leaves no entry in printed().
        if (d.INDICE_CLAS == 7)
            throw AppError("SIN PAPEL");
        printed() << QString("%1 %2").arg(d.INDICE_CLAS).arg(d.PRINT2);
    }
};

// Does nothing with a report, so a sheet that reaches the outlet opens no window and needs no
// printer.
class SilentPrinter : public rpt::PrintOutlet {
public:
    void preview(rpt::Report&) override {}
    void print(rpt::Report&) override {}
};

class ExitSheetsTest : public SalesFixture {
protected:
    void SetUp() override
    {
        SalesFixture::SetUp();
        ReportClasses::registerClass("TfQRSAL_ALMXCLAS", [] { return std::make_unique<RecordingSheet>(); });
        rpt::setPrintOutlet(&printer);
        printed().clear();
        int ctrl = 0;
        for (const auto& [product, clas] : {std::pair{"P3", 3}, std::pair{"P5", 5}, std::pair{"P7", 7}}) {
            execSql(*conn, "INSERT INTO PRODUCTO_GRAL (CIA, MATERIAL, NOMBRE, ID_CLASIFICACION) VALUES (1, :P, :P, :C)",
                    {{"P", product}, {"C", clas}});
            execSql(*conn,
                    "INSERT INTO FAC_DET (CIA, TIPO_DOC, SERIE, FOLIO, CTRL, PRODUCTO, CANTIDAD, PRECIO, IVA, "
                    "TOTALMIVA) VALUES (1, 2, '0', 43, :C, :P, 1, 100, 16, 116)",
                    {{"C", ++ctrl}, {"P", product}});
        }
        TCON_DB::COMMIT(conn.get(), false);
        // These values repeat the key of the FAC_DET rows above (CIA 1, TIPO_DOC 2, SERIE 0, FOLIO
        // 43) and have to change together with them.
        datos.FOL = 43;
        datos.TIPO_DOC = 2;
        datos.SERIE = "0";
        datos.VCIA = 1;
        datos.ALM = "ALM1";
        datos.CONN = conn.get();
    }
    // The outlet points to a member of the fixture, so it must be replaced before that member is
    // gone.
    void TearDown() override { rpt::installWidgetPrinting(); }
    void printerFor(int clas, const QString& name)
    {
        execSql(*conn, "INSERT INTO PARAMS_SYSTEM (MODULO, ID_PARAM, VALOR) VALUES (:M, :I, :V)",
                {{"M", TSAL_ALM_X_CLAS::kModule}, {"I", QString::number(clas)}, {"V", name}});
        TCON_DB::COMMIT(conn.get(), false);
    }
    int errors() const
    {
        return readCommitted(path, "SELECT COUNT(*) FROM LOGS_ERRORS WHERE MODULO='VENTASD'").toInt();
    }

    SilentPrinter printer;
    TDATA_GEN datos;
};

}  // namespace

TEST_F(ExitSheetsTest, EachConfiguredClassificationPrintsOnItsPrinter)
{
    // No printer is configured yet: nothing prints, and that counts as success, not as an error.
    EXPECT_EQ(TSAL_ALM_X_CLAS::IMPRIMIR_ALL_SALIDAXCLAS(datos), "");
    EXPECT_TRUE(printed().isEmpty());

    // The name is stored with blanks around it, and the sheet must still get "CAJA".
    printerFor(3, " CAJA ");
    printerFor(5, "BODEGA");
    EXPECT_EQ(TSAL_ALM_X_CLAS::IMPRIMIR_ALL_SALIDAXCLAS(datos), "");
    // Classification 7 has no printer, so its sheet is never filled; if it were, it would throw
    // and errors() would give 1.
    EXPECT_EQ(printed(), (QStringList{"3 CAJA", "5 BODEGA"}));
    EXPECT_EQ(errors(), 0);
}

TEST_F(ExitSheetsTest, AFailedSheetIsLoggedAndNamedWhileTheOthersPrint)
{
    printerFor(5, "BODEGA");
    printerFor(7, "PATIO");
    EXPECT_EQ(TSAL_ALM_X_CLAS::IMPRIMIR_ALL_SALIDAXCLAS(datos), "NO SE IMPRIMIO LA SALIDA DE LA CLASIFICACION: 7");
    EXPECT_EQ(printed(), (QStringList{"5 BODEGA"}));
    EXPECT_EQ(errors(), 1);
}

TEST_F(ExitSheetsTest, TheSalePrintoutTellsWhichSheetFailed)
{
    // A kind without a document printout of its own: only the exit sheets print.
    execSql(*conn, "UPDATE FAC_DET SET TIPO_DOC=3 WHERE FOLIO=43");
    TCON_DB::COMMIT(conn.get(), false);
    printerFor(5, "BODEGA");
    printerFor(7, "PATIO");
    SalePrint::Document doc;
    doc.cia = 1;
    doc.tipoDoc = 3;
    doc.folio = 43;
    doc.serie = "0";
    doc.warehouse = "ALM1";
    SalePrint::Switches switches;
    switches.exitSheets = true;
    EXPECT_EQ(SalePrint::printDocument(doc, switches, {}, *conn),
              QStringList{"NO SE IMPRIMIO LA SALIDA DE LA CLASIFICACION: 7"});
    EXPECT_EQ(printed(), (QStringList{"5 BODEGA"}));

    // Still holds "5 BODEGA" from the first call, which would spoil the check for an empty list.
    printed().clear();
    switches.exitSheets = false;
    EXPECT_EQ(SalePrint::printDocument(doc, switches, {}, *conn), QStringList());
    EXPECT_TRUE(printed().isEmpty());
}
