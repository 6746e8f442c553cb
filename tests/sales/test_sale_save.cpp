/*
 * Saves sales through TVENTAD::SAVE_VENTA and checks what the database holds afterwards. A save
 * writes the lines, stock exits, header, receivable and payments and marks the pre-sale as sold,
 * all in one transaction; the inventory layers are posted only after that commit. A failure before
 * the commit must therefore leave nothing behind, while a failure in the layers keeps the
 * document, returns a warning and leaves the work in PEPS_PENDIENTE. Most tests create a pre-sale,
 * build a header for its exit folio, save, and read the result through committed.
 */
#include "SaleDocuments.h"
#include "core/base/IdleConnections.h"
#include "inventory/rules/PendingLayers.h"
#include "inventory/rules/TINV_PEPS.h"
#include "platform/db/DbError.h"
#include "sales/rules/TVENTAEXTRADATAIMP.h"
#include "support/StatementWatch.h"
#include "support/TestServer.h"
#include <future>

namespace {

// Adds to the shared sale fixture the care of TINV_PEPS::beforePendingCommit, the hook through
// which tests disturb the posting of the layers.
class SaleSaveTest : public SaleDocuments {
protected:
    // The hook is static and outlives the fixture, so it is cleared here even when a test ends
    // early; otherwise the next test's save would run it.
    void TearDown() override { TINV_PEPS::beforePendingCommit = nullptr; }

    int rows(const QString& table) const { return count("SELECT COUNT(*) FROM " + table); }
};

// The same company served by the private server, whose attachments can be ended.
class SaleSaveOnServer : public SaleSaveTest {
protected:
    // The server is created before the base set-up because freshDatabase asks it for the company.
    // Without an installed server the test is skipped and server stays null.
    void SetUp() override
    {
        if (!TestServer::installed())
            GTEST_SKIP() << "sin servidor Firebird";
        server = std::make_unique<TestServer>();
        SaleSaveTest::SetUp();
    }
    // Also runs after a skip, when conn and server may be null. The server member belongs to this
    // derived class and is destroyed before the base's conn, so the connection has to be released
    // here by hand.
    void TearDown() override
    {
        SaleSaveTest::TearDown();
        IdleConnections::closeAll();
        conn.reset();  // before the server stops
    }
    QString freshDatabase() override { return server->freshCompany("venta_capas"); }

    std::unique_ptr<TestServer> server;
};

}  // namespace

// The server ends every attachment while the layers of a stored ticket are posted: the warning
// says that the ticket is stored under its series and folio and that its costs come later, never
// to try again; the layer work waits on record and the start-up pass posts it.
TEST_F(SaleSaveOnServer, AServerLostWhileTheLayersArePostedSaysTheTicketIsStored)
{
    QList<TVENTADETAILBEAN> lines = exampleSale();
    // Runs after the ticket's own commit and before that of its layers, so the connection is lost
    // at a point where the ticket is already stored.
    TINV_PEPS::beforePendingCommit = [this] { server->endAttachments(path); };
    TVENTAGRAL v = ticket(31, 500, 603.20);
    const QString warning = TVENTAD::SAVE_VENTA(1, v, lines, *conn);
    // Cleared before the recovery below, which would otherwise lose its attachments in the same
    // way.
    TINV_PEPS::beforePendingCommit = nullptr;
    EXPECT_EQ(warning, "EN EL INV PEPS EXISTIO UN PROBLEMA: NO HAY CONEXION CON EL SERVIDOR DE DATOS. EL DOCUMENTO "
                       "SERIE 0 FOLIO 31 QUEDO GUARDADO; SUS COSTOS SE APLICARAN DESPUES");
    EXPECT_EQ(committed("SELECT COUNT(*) FROM VENTA WHERE FOLIO=31").toInt(), 1);
    EXPECT_EQ(committed("SELECT COUNT(*) FROM DET_INV_PEPS_SAL").toInt(), 0);
    EXPECT_EQ(committed("SELECT COUNT(*) FROM PEPS_PENDIENTE WHERE DOC_TIPO=2 AND DOC_FOLIO=31").toInt(), 1);
    EXPECT_TRUE(committed("SELECT ERROR_DESC FROM LOGS_ERRORS WHERE MODULO='INV PEPS'").contains(db::kNoServer));

    // The result of 1 matches the single pending document; its five exits then get their layer
    // rows and the pending record goes.
    EXPECT_EQ(PendingLayers::recover(path, TestDb::USER_LINE, TestDb::PASSWORD_LINE, 0), 1);
    EXPECT_EQ(committed("SELECT COUNT(*) FROM DET_INV_PEPS_SAL WHERE DOC_TIPO=2 AND DOC_FOLIO=31").toInt(), 5);
    EXPECT_EQ(committed("SELECT COUNT(*) FROM PEPS_PENDIENTE").toInt(), 0);
}

TEST_F(SaleSaveTest, TicketStoresLinesStockHeaderAndLayersAndMarksThePreSaleSold)
{
    QList<TVENTADETAILBEAN> lines = exampleSale();
    TVENTAGRAL v = ticket(31, 500, 603.20);
    EXPECT_EQ(TVENTAD::SAVE_VENTA(1, v, lines, *conn), "");

    // Three lines; the promoted one at its discounted price with its price before the discount.
    EXPECT_EQ(committed("SELECT COUNT(*) FROM FAC_DET WHERE TIPO_DOC=2 AND FOLIO=31").toInt(), 3);
    const QString promoted = "SELECT %1 FROM FAC_DET WHERE FOLIO=31 AND CTRL=2";
    EXPECT_DOUBLE_EQ(committedNumber(promoted.arg("PRECIO")), 90);
    EXPECT_DOUBLE_EQ(committedNumber(promoted.arg("IVA")), 14.40);
    EXPECT_DOUBLE_EQ(committedNumber(promoted.arg("TOTALMIVA")), 104.40);
    EXPECT_DOUBLE_EQ(committedNumber(promoted.arg("PU_SD")), 100);
    EXPECT_DOUBLE_EQ(committedNumber(promoted.arg("IMPORTE_DESC_UNI")), 11.6);

    // Five exits: the two products and each of the combo's three, one unit each; none of "COMBO1".
    EXPECT_EQ(committed("SELECT COUNT(*) FROM MOVALM WHERE STATUS=21 AND VALE='500'").toInt(), 5);
    EXPECT_EQ(committed("SELECT COUNT(*) FROM MOVALM WHERE MATERIAL STARTING WITH 'CMP' AND CANTIDAD=1").toInt(), 3);
    EXPECT_EQ(committed("SELECT COUNT(*) FROM MOVALM WHERE MATERIAL='COMBO1'").toInt(), 0);

    // The header agrees with itself at 16 %: 520.00 + 83.20 = 603.20. SUBTOTAL is thus the base
    // after the discount, while DESCUENTO is kept apart and without VAT.
    const QString header = "SELECT %1 FROM VENTA WHERE CIA=1 AND TIPO_DOC=2 AND SERIE='0' AND FOLIO=31";
    EXPECT_DOUBLE_EQ(committedNumber(header.arg("TOTAL")), 603.20);
    EXPECT_DOUBLE_EQ(committedNumber(header.arg("IVA")), 83.20);
    EXPECT_DOUBLE_EQ(committedNumber(header.arg("SUBTOTAL")), 520.00);
    EXPECT_DOUBLE_EQ(committedNumber(header.arg("DESCUENTO")), 30);
    // The caller's own header and lines are checked too, since they must agree with the stored
    // rows after the save. Index 1 is the promoted line, CTRL 2.
    EXPECT_DOUBLE_EQ(v.vtotal, 603.20);
    EXPECT_DOUBLE_EQ(lines[1].VPU_SD, 100);

    EXPECT_EQ(committed("SELECT STATUS FROM PREVENTA WHERE ID_PREVENTA=500").toInt(), 1);
    EXPECT_EQ(committed("SELECT FOLIO FROM PREVENTA WHERE ID_PREVENTA=500").toInt(), 31);
    EXPECT_EQ(committed("SELECT COUNT(*) FROM SAL_PROD WHERE FOLIO=500 AND VENTA=1").toInt(), 3);

    // One layer row per exit, each naming the ticket, and no layer work left pending.
    EXPECT_EQ(
        committed("SELECT COUNT(*) FROM DET_INV_PEPS_SAL WHERE DOC_TIPO=2 AND DOC_FOLIO=31 AND VALE='500'").toInt(), 5);
    EXPECT_EQ(committed("SELECT COUNT(*) FROM DET_INV_PEPS_SAL WHERE PRODUCTO='COMBO1'").toInt(), 0);
    EXPECT_EQ(committed("SELECT COUNT(*) FROM PEPS_PENDIENTE").toInt(), 0);
}

// Nothing is saved here: the UPDATE of PREVENTA alone marks the exit lines. Folio 502 holds the
// same product as 501, so a mark that went by product instead of by folio would show.
TEST_F(SaleSaveTest, OnlyTheLinesOfTheSoldExitFolioAreMarkedSold)
{
    preventa(501);
    exitLine(501, 1, "PRO001", "750001", 1, 116);
    exitLine(502, 1, "PRO001", "750001", 1, 116);
    // A change to another column of the pre-sale must mark nothing; only the move to STATUS 1
    // does.
    execSql(*conn, "UPDATE PREVENTA SET USUARIO='CAJERO' WHERE ID_PREVENTA=501");
    EXPECT_EQ(count("SELECT COUNT(*) FROM SAL_PROD WHERE VENTA<>0"), 0) << "a pre-sale still open";
    execSql(*conn, "UPDATE PREVENTA SET STATUS=1 WHERE ID_PREVENTA=501");
    EXPECT_EQ(count("SELECT COUNT(*) FROM SAL_PROD WHERE FOLIO=501 AND VENTA=1"), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM SAL_PROD WHERE FOLIO=502 AND VENTA=0"), 1);
}

TEST_F(SaleSaveTest, AFailedSaveLeavesNoRowAndSaysWhy)
{
    QList<TVENTADETAILBEAN> lines = exampleSale();
    // The second argument creates this pre-sale as already sold, while 500 from exampleSale stays
    // open for the stock and combo cases.
    preventa(510, 1);
    // A combo that exists as a product but has no parts. It shares the code COMBO1 with the good
    // combo and differs in its barcode, which is what the third line is pointed at.
    execSql(*conn, "INSERT INTO MATERIA (CIA, MATERIAL, CB, NOMBRE, UNIDAD, IVA, PORC_IVA, STATUS) "
                   "VALUES (1, 'COMBO1', 'CB-VACIO', 'SIN PARTES', 1, '1', 16, 1)");
    TCON_DB::COMMIT(conn.get(), false);
    QList<TVENTADETAILBEAN> emptyCombo = lines;
    emptyCombo[2].VCB = "CB-VACIO";

    const struct {
        const char* what;
        int folSal;
        QString almacen;
        QList<TVENTADETAILBEAN> lines;
        QString message;  // the whole text, or its beginning when it ends in "..."
    } cases[] = {
        {"no pre-sale", 999, "ALM1", lines, "Error No existe preventa "},
        {"sold pre-sale", 510, "ALM1", lines, "Error preventa ya tiene asignada una venta"},
        {"stock", 500, "NOEXISTE", lines, "..."},
        {"empty combo", 500, "ALM1", emptyCombo, "SIN PRODUCTOS EN EL COMBO:CB-VACIO"},
    };
    for (const auto& c : cases) {
        TVENTAGRAL v = ticket(31, c.folSal, 603.20);
        v.VALM_MOV = c.almacen;
        // Each case saves its own copy, so nothing a failed save writes into the lines can reach
        // the next case.
        QList<TVENTADETAILBEAN> caseLines = c.lines;
        const QString failure = failureOf([&] { TVENTAD::SAVE_VENTA(1, v, caseLines, *conn); });
        // A text of just "..." has an empty beginning, so for the stock case it is the second
        // expectation, on the missing warehouse, that does the checking.
        if (c.message.endsWith("...")) {
            EXPECT_TRUE(failure.startsWith(c.message.chopped(3))) << c.what << ": " << failure.toStdString();
            EXPECT_TRUE(failure.contains("No existe el almacen: NOEXISTE")) << failure.toStdString();
        } else {
            EXPECT_EQ(failure, c.message) << c.what;
        }
        // The tables are counted whole, without a filter, since no case may leave a single row in
        // them. Leftovers of one case would also fail the cases after it.
        for (const char* table :
             {"VENTA", "FAC_DET", "MOVALM", "PAGOS", "CARTERA", "PEPS_PENDIENTE", "DET_INV_PEPS_SAL"})
            EXPECT_EQ(committed(QString("SELECT COUNT(*) FROM %1").arg(table)).toInt(), 0) << c.what << " " << table;
        // The pre-sale must stay open, or the user could not save it again; the later cases reuse
        // it as well.
        EXPECT_EQ(committed("SELECT STATUS FROM PREVENTA WHERE ID_PREVENTA=500").toInt(), 0) << c.what;
    }
}

TEST_F(SaleSaveTest, ALayerFailureAfterTheCommitKeepsTheTicketAndWarns)
{
    QList<TVENTADETAILBEAN> lines = exampleSale();
    // The exception is thrown once the ticket is committed, so SAVE_VENTA must not let it through:
    // it returns it as part of a warning, and the ticket stays.
    TINV_PEPS::beforePendingCommit = [] { throw AppError("CAPA FORZADA"); };
    TVENTAGRAL v = ticket(31, 500, 603.20);
    EXPECT_EQ(TVENTAD::SAVE_VENTA(1, v, lines, *conn), "EN EL INV PEPS EXISTIO UN PROBLEMA: CAPA FORZADA. EL DOCUMENTO "
                                                       "SERIE 0 FOLIO 31 QUEDO GUARDADO; SUS COSTOS SE APLICARAN "
                                                       "DESPUES");
    TINV_PEPS::beforePendingCommit = nullptr;

    EXPECT_EQ(committed("SELECT COUNT(*) FROM VENTA WHERE FOLIO=31").toInt(), 1);
    EXPECT_EQ(committed("SELECT COUNT(*) FROM FAC_DET WHERE FOLIO=31").toInt(), 3);
    EXPECT_EQ(committed("SELECT COUNT(*) FROM MOVALM").toInt(), 5);
    EXPECT_EQ(committed("SELECT COUNT(*) FROM CARTERA WHERE FOLIO=31").toInt(), 1);
    EXPECT_EQ(committed("SELECT STATUS FROM PREVENTA WHERE ID_PREVENTA=500").toInt(), 1);
    EXPECT_EQ(committed("SELECT COUNT(*) FROM LOGS_ERRORS").toInt(), 1);
    EXPECT_TRUE(committed("SELECT ERROR_DESC FROM LOGS_ERRORS").contains("CAPA FORZADA"));
    // The layer work waits on record for the next pass.
    EXPECT_EQ(committed("SELECT COUNT(*) FROM DET_INV_PEPS_SAL").toInt(), 0);
    EXPECT_EQ(committed("SELECT COUNT(*) FROM PEPS_PENDIENTE WHERE DOC_TIPO=2 AND DOC_FOLIO=31").toInt(), 1);

    // Saving the same pre-sale under a new folio must be refused. The first save already left it
    // at STATUS 1, so a user who ignores the warning cannot sell the goods twice.
    TVENTAGRAL again = ticket(32, 500, 603.20);
    EXPECT_EQ(failureOf([&] { TVENTAD::SAVE_VENTA(1, again, lines, *conn); }),
              "Error preventa ya tiene asignada una venta");
    EXPECT_EQ(committed("SELECT COUNT(*) FROM VENTA").toInt(), 1);
}

// The first case sells 10 x 116 = 1160. Its discount of 116 is 100 of base and 16 of VAT, which
// leaves a total of 1044 and a VAT of 160 - 16 = 144. In the second, 126 is a tenth of 1260: 116
// falls on the 16 % line and 10 on the 0 % line, so the discount is 100 + 10 = 110, the VAT again
// 144 and the total 1134.
TEST_F(SaleSaveTest, ADiscountWithTaxesIsSpreadOverTheLinesAtTheirOwnRates)
{
    product("PRO000", "750000", "TORTILLA", 100, 0);
    const struct {
        const char* what;
        QList<TVENTADETAILBEAN> lines;
        double discountWithTaxes;
        double total, discount, vat;
    } cases[] = {
        {"16 %", {line(1, "PRO001", "750001", 10, 116)}, 116, 1044, 100, 144},
        // The 0 % goods take their share of the discount without VAT.
        {"16 % and 0 %",
         {line(1, "PRO001", "750001", 10, 116), line(2, "PRO000", "750000", 1, 100, 0, 0)},
         126,
         1134,
         110,
         144},
    };
    // Serves as both pre-sale and invoice folio and goes up with each case, so the queries by
    // folio find only that case's rows.
    int folSal = 520;
    for (const auto& c : cases) {
        preventa(folSal);
        TVENTAGRAL v = ticket(folSal, folSal, 0);
        v.vtipo_doc = 1;
        v.VSERIE = "F";
        v.VID_CRED_O_CONTADO = 1;
        v.VDESC_CON_IMPUESTOS = c.discountWithTaxes;
        QList<TVENTADETAILBEAN> lines = c.lines;
        EXPECT_EQ(TVENTAD::SAVE_VENTA(3, v, lines, *conn), "");
        const QString header = QString("SELECT %2 FROM VENTA WHERE TIPO_DOC=1 AND FOLIO=%1").arg(folSal);
        EXPECT_DOUBLE_EQ(committedNumber(header.arg("TOTAL")), c.total) << c.what;
        EXPECT_DOUBLE_EQ(committedNumber(header.arg("DESCUENTO")), c.discount) << c.what;
        EXPECT_DOUBLE_EQ(committedNumber(header.arg("IVA")), c.vat) << c.what;
        EXPECT_DOUBLE_EQ(committedNumber(QString("SELECT IMPORTE FROM CARTERA WHERE FOLIO=%1").arg(folSal)), c.total);
        ++folSal;
    }
}

TEST_F(SaleSaveTest, RetainedTaxesLeaveTheTotalAlsoWithALineDiscount)
{
    preventa(530);
    TVENTAGRAL v = ticket(40, 530, 0);
    v.vtipo_doc = 1;
    v.VSERIE = "F";
    v.VID_CRED_O_CONTADO = 1;
    // The retained amounts belong to a base of 1000, which is the line's 1160 without its 16 %
    // VAT: 100 is 10 % of it. The total becomes 1160 - 100 - 106.67 = 953.33.
    v.vTotISR = 100;
    v.vporcISR = "0.1";
    v.vTotIvaRet = 106.67;
    v.vTivaRetBase = 1000;
    // The price of 1160 already has the discount of 116 taken off. The discount is therefore
    // stored as 116 / 1.16 = 100 and does not lower the total a second time.
    QList<TVENTADETAILBEAN> lines{line(1, "PRO001", "750001", 1, 1160, 116)};
    EXPECT_EQ(TVENTAD::SAVE_VENTA(3, v, lines, *conn), "");
    EXPECT_DOUBLE_EQ(committedNumber("SELECT TOTAL FROM VENTA WHERE FOLIO=40"), 953.33);
    EXPECT_DOUBLE_EQ(committedNumber("SELECT DESCUENTO FROM VENTA WHERE FOLIO=40"), 100);
    EXPECT_DOUBLE_EQ(committedNumber("SELECT IMPORTE FROM CARTERA WHERE FOLIO=40"), 953.33);
    // One row for the retained ISR and one for the retained VAT.
    EXPECT_EQ(committed("SELECT COUNT(*) FROM IMPUESTOS WHERE FOLIO=40 AND TIPO_IMP=2").toInt(), 2);

    // Two lines share the retained VAT; the total takes it off once, whole.
    preventa(531);
    TVENTAGRAL two = ticket(41, 531, 0);
    two.vtipo_doc = 1;
    two.VSERIE = "F";
    two.VID_CRED_O_CONTADO = 1;
    two.vTotISR = 200;
    two.vporcISR = "0.1";
    // Gives 213.332, stored as 213.33. Half of it is 106.666, so rounding each line's share on its
    // own would give 2 x 106.67 = 213.34, a cent too much; the shares must add up to the rounded
    // whole.
    two.vTotIvaRet = 2000 * 0.106666;
    two.vTivaRetBase = 2000;
    QList<TVENTADETAILBEAN> twoLines{line(1, "PRO001", "750001", 1, 1160), line(2, "PRO002", "750002", 1, 1160)};
    // 1160 without 16 % VAT is 1000, so the price before the discount equals the price charged and
    // these lines carry no discount.
    for (TVENTADETAILBEAN& l : twoLines)
        l.VPU_SD = 1000;
    EXPECT_EQ(TVENTAD::SAVE_VENTA(3, two, twoLines, *conn), "");
    EXPECT_DOUBLE_EQ(committedNumber("SELECT TOTAL FROM VENTA WHERE FOLIO=41"), 2320 - 200 - 213.33);
    EXPECT_DOUBLE_EQ(committedNumber("SELECT IMPORTE FROM CARTERA WHERE FOLIO=41"), 2320 - 200 - 213.33);
    EXPECT_DOUBLE_EQ(
        committedNumber("SELECT SUM(IMPORTE) FROM IMPUESTOS WHERE FOLIO=41 AND TIPO_IMP=2 AND ID_IMP='IVA'"), 213.33);
}

TEST_F(SaleSaveTest, ACreditNotePaysTheFirstRelatedCfdiAndAPaymentDocumentMarksItsPayments)
{
    // Invoices F-1 (balance 60) and F-2 (balance 100), both stamped.
    for (int folio : {1, 2}) {
        execSql(*conn,
                "INSERT INTO CARTERA (CIA, TIPO_DOC, SERIE, FOLIO, FAC_ALM, CLIENTE, IMPORTE, PAGADO, TIPO_PAGO) "
                "VALUES (1, 1, 'F', :F, 'ALM1', 1, 100, :P, 1)",
                {{"F", folio}, {"P", folio == 1 ? 40 : 0}});
        execSql(*conn,
                "INSERT INTO FAC_ELEC_DATOS (ID_TRAN, TIPO_CFDI, SERIE_CFDI, FOLIO_CFDI, UUID, TOTAL) "
                "VALUES (:F, 1, 'F', :F, :U, 100)",
                {{"F", folio}, {"U", QString("UUID-%1").arg(folio)}});
        // Until the note is saved, its relations are known only by the exit folio, 600. The UUID
        // leads through FAC_ELEC_DATOS to the series and folio of the invoice to be paid.
        execSql(*conn, "INSERT INTO FAC_ELEC_CFDI_REL (FOL_SAL, UUID_REL) VALUES (600, :U)",
                {{"U", QString("UUID-%1").arg(folio)}});
    }
    TCON_DB::COMMIT(conn.get(), false);
    // Saves a credit note Z of 100 without VAT for the given exit folio, with a pre-sale of its
    // own.
    auto creditNote = [&](int folio, int folSal) {
        preventa(folSal);
        TVENTAGRAL v = ticket(folio, folSal, 0);
        v.vtipo_doc = 3;
        v.VSERIE = "Z";
        v.VID_CRED_O_CONTADO = 1;
        QList<TVENTADETAILBEAN> lines{line(1, "PRO001", "750001", 1, 100, 0, 0)};
        EXPECT_EQ(TVENTAD::SAVE_VENTA(1, v, lines, *conn), "");
    };
    creditNote(5, 600);
    // As the save has always done: the note pays only the first one, though it exceeds its
    // balance (credit notes may).
    EXPECT_EQ(committed("SELECT COUNT(*) FROM PAGOS WHERE TIPO_PAGO=3").toInt(), 1);
    // The payment row is filed under the invoice that was paid, F-1, while TD_REL, FOLIO_PAGO and
    // SERIE_FOLIO_PAGOS name the document that paid it, 3 Z-5.
    const QString applied = "SELECT %1 FROM PAGOS WHERE TIPO_PAGO=3 AND TIPO_DOC=1 AND SERIE='F' AND FOLIO=1";
    EXPECT_DOUBLE_EQ(committedNumber(applied.arg("IMPORTE")), 100);
    EXPECT_EQ(committed(applied.arg("TIPO_MOV")).toInt(), 2);
    EXPECT_EQ(committed(applied.arg("TD_REL")).toInt(), 3);
    EXPECT_EQ(committed(applied.arg("FOLIO_PAGO")).toInt(), 5);
    EXPECT_EQ(committed(applied.arg("SERIE_FOLIO_PAGOS")), "Z");
    // 40 paid before plus the whole 100 of the note makes 140 on an invoice of 100; the excess is
    // not passed on to F-2.
    EXPECT_DOUBLE_EQ(committedNumber("SELECT PAGADO FROM CARTERA WHERE TIPO_DOC=1 AND FOLIO=1"), 140);
    EXPECT_DOUBLE_EQ(committedNumber("SELECT PAGADO FROM CARTERA WHERE TIPO_DOC=1 AND FOLIO=2"), 0);
    EXPECT_EQ(committed("SELECT COUNT(*) FROM PAGOS WHERE TIPO_DOC=1 AND FOLIO=2").toInt(), 0);
    // Neither moves stock; the relations now name the note.
    EXPECT_EQ(committed("SELECT COUNT(*) FROM MOVALM").toInt(), 0);
    EXPECT_EQ(committed("SELECT COUNT(*) FROM FAC_ELEC_CFDI_REL WHERE CIA=1 AND TIPO_DOC=3 AND SERIE='Z' AND FOLIO=5")
                  .toInt(),
              2);

    creditNote(6, 601);
    EXPECT_EQ(committed("SELECT COUNT(*) FROM PAGOS WHERE TIPO_PAGO=3").toInt(), 1) << "no related CFDI, no row";

    // Payment document X-7 reports a payment of F-2 collected at PAID.
    const QDateTime paid(QDate(2026, 5, 1), QTime(9, 0));
    execSql(*conn, "INSERT INTO MONEDA (ID_MONEDA, DESCRIPCION, ID_MON_SAT, DATO_SAT) VALUES (1, 'PESOS', 'MXN', '2')");
    // This payment exists before the document that reports it. The detail row further down repeats
    // its invoice, date, type and amount, so that the save can find it.
    execSql(*conn,
            "INSERT INTO PAGOS (CIA, TIPO_DOC, SERIE, FOLIO, FAC_ALM, TIPO_PAGO, FECHA, IMPORTE, TIPO_MOV) "
            "VALUES (1, 1, 'F', 2, 'ALM1', 4, :D, 50, 2)",
            {{"D", paid}});
    execSql(*conn, "INSERT INTO FAC_ELEC_PAGO (FOL_SAL, CTRL, MONEDAP, MONTO) VALUES (700, 1, 'MXN', 50)");
    execSql(*conn,
            "INSERT INTO FAC_ELEC_PAGO_DET (FOL_SAL, CTRL, CTRL_DET, IDDOCUMENTO, SERIE, FOLIO, TD, IMPPAGADO, "
            "FECHA_PAGO, TIPO_PAGO) VALUES (700, 1, 1, 'UUID-2', 'F', '2', 1, 50, :D, 4)",
            {{"D", paid}});
    TCON_DB::COMMIT(conn.get(), false);
    preventa(700);
    TVENTAGRAL x = ticket(7, 700, 0);
    x.vtipo_doc = 10;
    x.VSERIE = "X";
    // A payment document has no goods, so it must save with an empty list of lines.
    QList<TVENTADETAILBEAN> none;
    EXPECT_EQ(TVENTAD::SAVE_VENTA(1, x, none, *conn), "");
    // Reads the payment inserted above, of type 4, which must now name document 10 X-7 as the one
    // that reports it.
    const QString marked = "SELECT %1 FROM PAGOS WHERE TIPO_DOC=1 AND FOLIO=2 AND TIPO_PAGO=4";
    EXPECT_EQ(committed(marked.arg("TD_REL")).toInt(), 10);
    EXPECT_EQ(committed(marked.arg("FOLIO_PAGO")).toInt(), 7);
    EXPECT_EQ(committed(marked.arg("SERIE_FOLIO_PAGOS")), "X");
}

TEST_F(SaleSaveTest, AConflictRunsTheWholeSaveAgainWithTheSameFolio)
{
    QList<TVENTADETAILBEAN> lines = exampleSale();
    // Another workstation holds the pre-sale longer than the save waits for a lock: it lets it go
    // once the save, having given up once, waits on it again.
    TCON_DB other(path, TestDb::USER_LINE, TestDb::PASSWORD_LINE);
    execSql(other, "UPDATE PREVENTA SET USUARIO='CAJERO2' WHERE ID_PREVENTA=500");
    // SAVE_VENTA blocks this thread while it waits for the lock, so another one has to let the
    // pre-sale go. It commits only after a second wait is seen, which proves that the save gave up
    // once and started over.
    auto release = std::async(std::launch::async, [&] {
        const bool waitedAgain = waitForStatements(path, {.text = "PREVENTA", .lockWaits = 2});
        TCON_DB::COMMIT(&other, false);
        return waitedAgain;
    });
    TVENTAGRAL v = ticket(31, 500, 603.20);
    EXPECT_EQ(TVENTAD::SAVE_VENTA(1, v, lines, *conn), "");
    EXPECT_TRUE(release.get());

    // The counts are those of a single save: the attempt that gave up must leave no rows, and the
    // repeated one must not take a new folio.
    EXPECT_EQ(committed("SELECT COUNT(*) FROM VENTA").toInt(), 1);
    EXPECT_EQ(committed("SELECT FOLIO FROM VENTA").toInt(), 31);
    EXPECT_EQ(committed("SELECT COUNT(*) FROM FAC_DET").toInt(), 3);
    EXPECT_EQ(committed("SELECT COUNT(*) FROM MOVALM").toInt(), 5);
    EXPECT_EQ(committed("SELECT COUNT(*) FROM PAGOS").toInt(), 2);
    EXPECT_EQ(committed("SELECT COUNT(*) FROM DET_INV_PEPS_SAL").toInt(), 5);
    // The other workstation's change survives, so the repeated save did not write back an older
    // user.
    EXPECT_EQ(committed("SELECT USUARIO FROM PREVENTA WHERE ID_PREVENTA=500"), "CAJERO2");
}

TEST(AplyDesc, EachShareSplitsAtItsLinesRatesAndTheSharesAddUpToTheDiscount)
{
    // A line at 8 % IEPS and 16 % VAT: 125.28 is a base of 100, IEPS 8 and VAT 17.28.
    TVENTAGRAL v;
    v.vtotal = 1252.80;
    v.vdescuento = 5;
    v.VTOT_IEPS = 80;
    v.VTOT_IVA = 172.80;
    v.vSUBTOTAL = 1080;
    v.VDESC_CON_IMPUESTOS = 125.28;
    // Each entry is a line's amount with taxes, its VAT rate and its IEPS rate. The discount adds
    // 100 to the 5 already there, IEPS falls from 80 to 72 and VAT from 172.80 to 155.52; the
    // subtotal stays as it was.
    v.APLY_DESC({{1252.80, 16, 8}});
    EXPECT_DOUBLE_EQ(v.vtotal, 1127.52);
    EXPECT_DOUBLE_EQ(v.vdescuento, 105);
    EXPECT_DOUBLE_EQ(v.VTOT_IEPS, 72);
    EXPECT_DOUBLE_EQ(v.VTOT_IVA, 155.52);
    EXPECT_DOUBLE_EQ(v.vSUBTOTAL, 1080);

    // Three equal lines share 100.00 as 33.33, 33.33 and 33.34.
    TVENTAGRAL three;
    three.vtotal = 348;
    three.VTOT_IVA = 48;
    three.VDESC_CON_IMPUESTOS = 100;
    three.APLY_DESC({{116, 16, 0}, {116, 16, 0}, {116, 16, 0}});
    EXPECT_DOUBLE_EQ(three.vtotal, 248);
    // What the discount gained and what the VAT lost must together be exactly the 100.00 given, so
    // no cent may be lost in splitting the three shares.
    EXPECT_DOUBLE_EQ(three.vdescuento + (48 - three.VTOT_IVA), 100);

    // Without a discount with taxes the call must leave the amounts alone.
    TVENTAGRAL none;
    none.vtotal = 116;
    none.APLY_DESC({{116, 16, 0}});
    EXPECT_DOUBLE_EQ(none.vtotal, 116);
    EXPECT_DOUBLE_EQ(none.vdescuento, 0);
}

TEST_F(SaleSaveTest, ACreditNoteWhoseCfdiHasNoReceivableIsNotStored)
{
    // UUID-3 leads to invoice F-3, but no CARTERA row is created for it, so the save finds the
    // related document and then has nothing to apply the payment to.
    execSql(*conn, "INSERT INTO FAC_ELEC_DATOS (ID_TRAN, TIPO_CFDI, SERIE_CFDI, FOLIO_CFDI, UUID) "
                   "VALUES (3, 1, 'F', 3, 'UUID-3')");
    execSql(*conn, "INSERT INTO FAC_ELEC_CFDI_REL (FOL_SAL, UUID_REL) VALUES (610, 'UUID-3')");
    TCON_DB::COMMIT(conn.get(), false);
    preventa(610);
    TVENTAGRAL v = ticket(8, 610, 0);
    v.vtipo_doc = 3;
    v.VSERIE = "Z";
    v.VID_CRED_O_CONTADO = 1;
    QList<TVENTADETAILBEAN> lines{line(1, "PRO001", "750001", 1, 100, 0, 0)};
    EXPECT_EQ(failureOf([&] { TVENTAD::SAVE_VENTA(1, v, lines, *conn); }), "Error: VENTA NO ENCONTRADA F-3");
    EXPECT_EQ(committed("SELECT COUNT(*) FROM VENTA").toInt(), 0);
    EXPECT_EQ(committed("SELECT COUNT(*) FROM PAGOS").toInt(), 0);
    // The relation still has no document type: the key of the note was not left on it, so the same
    // exit folio can be saved later.
    EXPECT_EQ(committed("SELECT COUNT(*) FROM FAC_ELEC_CFDI_REL WHERE TIPO_DOC IS NULL").toInt(), 1);
    EXPECT_EQ(committed("SELECT STATUS FROM PREVENTA WHERE ID_PREVENTA=610").toInt(), 0);
}

TEST_F(SaleSaveTest, RowsWrittenBeforeTheCommitGoWithTheDocument)
{
    // Written in the save's transaction: they are stored with the ticket.
    {
        QList<TVENTADETAILBEAN> lines = exampleSale();
        TVENTAGRAL v = ticket(33, 500, 603.20);
        TVENTAEXTRADATABEAN extra = TVENTAEXTRADATAIMP::newBean(500);
        extra.cia = 1;
        extra.OBS_INT = "ENTREGAR EN BODEGA";
        // The last argument runs inside the save, before its commit, and gets the document as
        // stored together with the save's own connection. Its rows have to be written through that
        // connection to share the transaction.
        EXPECT_EQ(TVENTAD::SAVE_VENTA(1, v, lines, *conn,
                                      [&](const TVENTAGRAL& stored, const QList<TVENTADETAILBEAN>&, TCON_DB& c) {
                                          // The key is taken from the stored header and not from
                                          // the caller's values, so that the extra data follows
                                          // the document actually written.
                                          extra.tipoDoc = stored.vtipo_doc;
                                          extra.folio = stored.vfolio;
                                          extra.serie = stored.VSERIE;
                                          TVENTAEXTRADATAIMP::insertUpdate(extra, c);
                                      }),
                  "");
        EXPECT_EQ(committed("SELECT COUNT(*) FROM VENTA_EXTRADATA WHERE TIPO_DOC=2 AND FOLIO=33").toInt(), 1);
    }
    // A failure there takes the whole document back.
    {
        // Pre-sale 500 was sold in the block above, so this one needs its own.
        preventa(520);
        exitLine(520, 1, "PRO001", "750001", 1, 116);
        QList<TVENTADETAILBEAN> lines = {line(1, "PRO001", "750001", 1, 116)};
        TVENTAGRAL v = ticket(34, 520, 116);
        EXPECT_THROW(TVENTAD::SAVE_VENTA(1, v, lines, *conn,
                                         [](const TVENTAGRAL&, const QList<TVENTADETAILBEAN>&, TCON_DB&) {
                                             throw AppError("Error SIN CONSIGNACION");
                                         }),
                     std::exception);
        for (const char* table : {"VENTA", "FAC_DET", "PAGOS", "CARTERA"})
            EXPECT_EQ(committed(QString("SELECT COUNT(*) FROM %1 WHERE FOLIO=34").arg(table)).toInt(), 0) << table;
        // Filtered by the exit folio, since the stock exits of ticket 33 are still in the table.
        EXPECT_EQ(committed("SELECT COUNT(*) FROM MOVALM WHERE VALE='520'").toInt(), 0);
        EXPECT_EQ(committed("SELECT STATUS FROM PREVENTA WHERE ID_PREVENTA=520").toInt(), 0);
    }
}
