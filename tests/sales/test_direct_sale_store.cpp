#include "SaleDocuments.h"
#include "core/base/TUTILS_DB.h"
#include "platform/db/Conflicts.h"
#include "sales/rules/DirectSaleStore.h"
#include "sales/rules/SaleCfdiGate.h"
#include "sales/rules/TVENTAEXTRADATAIMP.h"
#include "support/StatementWatch.h"
#include "support/TestServer.h"
#include <future>

namespace {

class DirectSaleStoreTest : public SaleDocuments {
protected:
    void SetUp() override
    {
        SaleDocuments::SetUp();
        TUTILS_DB::GET_FOLIO("T", 41 - TUTILS_DB::GET_FOLIO("T", 0, *conn), *conn);
        TCON_DB::COMMIT(conn.get(), false);
    }

    // A ticket of one product on an exit folio whose lines are entered but whose pre-sale the
    // store opens.
    QList<TVENTADETAILBEAN> oneLine(int folSal)
    {
        exitLine(folSal, 1, "PRO001", "750001", 1, 116);
        TCON_DB::COMMIT(conn.get(), false);
        return {line(1, "PRO001", "750001", 1, 116)};
    }

    int errors(const QString& ending) const
    {
        return committed("SELECT COUNT(*) FROM LOGS_ERRORS WHERE MODULO='VENTASD' AND ERROR_DESC LIKE :E",
                         {{"E", "%" + ending}})
            .toInt();
    }
};

}  // namespace

TEST_F(DirectSaleStoreTest, ANewExitFolioGetsItsPreSaleTheNextTicketFolioAndItsExtraData)
{
    QList<TVENTADETAILBEAN> lines = oneLine(600);
    TVENTAEXTRADATABEAN extra = TVENTAEXTRADATAIMP::newBean(600);
    extra.cia = 1;
    extra.OBS_INT = "ENTREGAR EN BODEGA";
    TVENTAEXTRADATAIMP::insertUpdate(extra, *conn);
    TCON_DB::COMMIT(conn.get(), false);

    TVENTAGRAL v = ticket(0, 600, 116);
    EXPECT_EQ(DirectSaleStore(1, "T").store(v, lines, *conn), "");
    EXPECT_EQ(v.vfolio, 42);
    EXPECT_EQ(committed("SELECT STATUS FROM PREVENTA WHERE ID_PREVENTA=600").toInt(), 1);
    EXPECT_EQ(committed("SELECT COUNT(*) FROM VENTA WHERE TIPO_DOC=2 AND SERIE='0' AND FOLIO=42").toInt(), 1);
    EXPECT_EQ(committed("SELECT FOLIO FROM VENTA_EXTRADATA WHERE FOL_SAL=600").toInt(), 42);
}

TEST_F(DirectSaleStoreTest, FailuresStoreNothingLogTheExitFolioAndNeverReuseATakenFolio)
{
    // A pre-sale of another customer: refused before any folio is taken.
    {
        QList<TVENTADETAILBEAN> lines = oneLine(610);
        preventa(610);
        execSql(*conn, "UPDATE PREVENTA SET ID_CLIENTE=7 WHERE ID_PREVENTA=610");
        TCON_DB::COMMIT(conn.get(), false);
        TVENTAGRAL v = ticket(0, 610, 116);
        try {
            DirectSaleStore(1, "T").store(v, lines, *conn);
            ADD_FAILURE() << "stored";
        } catch (const std::exception& e) {
            EXPECT_EQ(errorText(e), "Error No coincide el cliente original con el actual ");
        }
        EXPECT_EQ(committed("SELECT COUNT(*) FROM VENTA").toInt(), 0);
        EXPECT_EQ(errors("|FOL SAL:610|"), 1);
    }
    // A store that fails after taking its folio leaves the number unused.
    {
        QList<TVENTADETAILBEAN> lines = oneLine(620);
        // A combo without parts cannot leave the warehouse.
        execSql(*conn, "INSERT INTO MATERIA (CIA, MATERIAL, CB, NOMBRE, UNIDAD, IVA, PORC_IVA, STATUS) "
                       "VALUES (1, 'COMBO1', 'CB-VACIO', 'SIN PARTES', 1, '1', 16, 1)");
        TCON_DB::COMMIT(conn.get(), false);
        lines << line(2, "COMBO1", "CB-VACIO", 1, 58);
        TVENTAGRAL v = ticket(0, 620, 116);
        EXPECT_THROW(DirectSaleStore(1, "T").store(v, lines, *conn), std::exception);
        EXPECT_EQ(committed("SELECT COUNT(*) FROM VENTA").toInt(), 0);
        EXPECT_EQ(committed("SELECT COUNT(*) FROM MOVALM").toInt(), 0);
        EXPECT_EQ(errors("|FOLIO:42|FOL SAL:620|"), 1);
    }
    QList<TVENTADETAILBEAN> lines = oneLine(630);
    TVENTAGRAL v = ticket(0, 630, 116);
    DirectSaleStore(1, "T").store(v, lines, *conn);
    EXPECT_EQ(v.vfolio, 43);
}

TEST_F(DirectSaleStoreTest, TheDocumentsOwnRowsGoInTheSavesTransaction)
{
    // The rows another part of the system writes with the document commit with it...
    QList<TVENTADETAILBEAN> lines = oneLine(640);
    DirectSaleStore store(1, "T");
    int lockTimeout = 0;
    store.setDocumentRows([&lockTimeout](const TVENTAGRAL& v, const QList<TVENTADETAILBEAN>& l, TCON_DB& c) {
        execSql(c, "INSERT INTO PARAMS_SYSTEM (ID_PARAM, MODULO, VALOR) VALUES ('DOC', 'CONSIG', :T)",
                {{"T", QString("%1 %2").arg(v.vfolio).arg(l.size())}});
        db::Query q;
        c.SET_PROPERTIES(q);
        q.setSQL("SELECT MON$LOCK_TIMEOUT FROM MON$TRANSACTIONS WHERE MON$TRANSACTION_ID = CURRENT_TRANSACTION");
        q.open();
        lockTimeout = q.field(0).asInt();
    });
    TVENTAGRAL v = ticket(0, 640, 116);
    store.store(v, lines, *conn);
    EXPECT_EQ(committed("SELECT VALOR FROM PARAMS_SYSTEM WHERE MODULO='CONSIG'"), "42 1");
    // The save's transaction is its own from its first run, with its lock time-out.
    EXPECT_EQ(lockTimeout, SaleSave::LOCK_TIMEOUT);

    // ...and a failure among them takes the whole document back.
    QList<TVENTADETAILBEAN> more = oneLine(650);
    store.setDocumentRows(
        [](const TVENTAGRAL&, const QList<TVENTADETAILBEAN>&, TCON_DB&) { throw AppError("SIN CONSIGNACION"); });
    TVENTAGRAL w = ticket(0, 650, 116);
    EXPECT_THROW(store.store(w, more, *conn), std::exception);
    EXPECT_EQ(committed("SELECT COUNT(*) FROM VENTA").toInt(), 1);
    EXPECT_EQ(committed("SELECT COUNT(*) FROM MOVALM WHERE VALE='650'").toInt(), 0);
}

namespace {

// The store of a credit note of invoice F-1 on the private server, while another workstation may
// hold the invoice's receivable row, as its own credit note of that invoice does inside its save.
class DirectSaleStoreOnServer : public DirectSaleStoreTest {
protected:
    void SetUp() override
    {
        if (!TestServer::installed())
            GTEST_SKIP() << "sin servidor Firebird";
        server = std::make_unique<TestServer>();
        DirectSaleStoreTest::SetUp();
        execSql(*conn,
                "INSERT INTO CARTERA (CIA, TIPO_DOC, SERIE, FOLIO, FAC_ALM, CLIENTE, IMPORTE, PAGADO, TIPO_PAGO) "
                "VALUES (1, 1, 'F', 1, 'ALM1', 1, 1000, 0, 1)");
        execSql(*conn, "INSERT INTO FAC_ELEC_DATOS (ID_TRAN, TIPO_CFDI, SERIE_CFDI, FOLIO_CFDI, UUID, TOTAL) "
                       "VALUES (1, 1, 'F', 1, 'UUID-F1', 1000)");
        TCON_DB::COMMIT(conn.get(), false);
    }
    void TearDown() override
    {
        conn.reset();  // before the server stops
        DirectSaleStoreTest::TearDown();
    }
    QString freshDatabase() override { return server->freshCompany("nota_en_conflicto"); }

    // A credit note of one line on exit folio folSal, related to F-1.
    QList<TVENTADETAILBEAN> creditNote(int folSal, TVENTAGRAL& v)
    {
        execSql(*conn, "INSERT INTO FAC_ELEC_CFDI_REL (FOL_SAL, UUID_REL) VALUES (:F, 'UUID-F1')", {{"F", folSal}});
        QList<TVENTADETAILBEAN> lines = oneLine(folSal);
        v = ticket(0, folSal, 0);
        v.vtipo_doc = 3;
        v.VSERIE = "Z";
        v.VID_CRED_O_CONTADO = 1;
        return lines;
    }
    // Invoice F-1 of lines of ten pieces at 116.00 each, PRO001 and PRO002 by turns, and its
    // receivable of what they carry.
    void invoiceOfLines(int count)
    {
        for (int ctrl = 1; ctrl <= count; ++ctrl)
            execSql(
                *conn,
                "INSERT INTO FAC_DET (CIA,TIPO_DOC,SERIE,FOLIO,CTRL,PRODUCTO,NOMBRE,CANTIDAD,PRECIO,IVA,PORC_IVA,"
                "TOTALMIVA,PU_SD,FAC_ALM,CVE_UNIDAD,CB,B_IVA,B_IEPS) VALUES (1,1,'F',1,:C,:P,:P,10,100,16,16,116,100,"
                "'ALM1',1,:CB,'1','0')",
                {{"C", ctrl}, {"P", ctrl % 2 ? "PRO001" : "PRO002"}, {"CB", ctrl % 2 ? "750001" : "750002"}});
        execSql(*conn,
                "INSERT INTO VENTA (CIA,TIPO_DOC,SERIE,FOLIO,SUBTOTAL,IVA,TOTAL,FECHA,CLIENTE,STATUS,FAC_ALM,FOLIO_SAL,"
                "ORIGEN) VALUES (1,1,'F',1,:S,:I,:T,CURRENT_TIMESTAMP,1,0,'ALM1',0,'N')",
                {{"S", count * 1000}, {"I", count * 160}, {"T", count * 1160}});
        execSql(*conn, "UPDATE CARTERA SET IMPORTE=:T WHERE TIPO_DOC=1 AND FOLIO=1", {{"T", count * 1160}});
        TCON_DB::COMMIT(conn.get(), false);
    }

    // A credit note on exit folio folSal, related to F-1, of one line copied from line ctrl of F-1
    // crediting quantity of its pieces at the price they were sold at.
    QList<TVENTADETAILBEAN> noteOfLine(int folSal, int ctrl, double quantity, TVENTAGRAL& v)
    {
        const QString key = ctrl % 2 ? "PRO001" : "PRO002", cb = ctrl % 2 ? "750001" : "750002";
        execSql(*conn, "INSERT INTO FAC_ELEC_CFDI_REL (FOL_SAL, UUID_REL) VALUES (:F, 'UUID-F1')", {{"F", folSal}});
        exitLine(folSal, 1, key, cb, quantity, 116);
        execSql(*conn, "UPDATE SAL_PROD SET DOC_TIPO=1, DOC_SERIE='F', DOC_FOLIO=1, DOC_CTRL=:C WHERE FOLIO=:F",
                {{"C", ctrl}, {"F", folSal}});
        TCON_DB::COMMIT(conn.get(), false);
        TVENTADETAILBEAN copied = line(1, key, cb, quantity, 116);
        copied.VCOPIA_DE = {1, "F", 1, ctrl};
        v = ticket(0, folSal, 0);
        v.vtipo_doc = 3;
        v.VSERIE = "Z";
        v.VID_CRED_O_CONTADO = 1;
        return {copied};
    }
    int notes() const { return committed("SELECT COUNT(*) FROM VENTA WHERE TIPO_DOC=3").toInt(); }
    double paid() const { return committed("SELECT PAGADO FROM CARTERA WHERE TIPO_DOC=1 AND FOLIO=1").toDouble(); }

    std::unique_ptr<TestServer> server;
};

}  // namespace

// Another workstation holds the invoice's receivable row. Let go while the save still waits on
// it, the note is stored; held through all the save's waits, the note is refused with the save's
// texts and the Spanish of a row another workstation has, nothing of it stored and its "Z" number
// spent; the next save, the row free, stores it under the next number.
TEST_F(DirectSaleStoreOnServer, ACreditNoteMeetingAnotherWorkstationsHoldIsStoredOrRefusedInSpanish)
{
    const int firstZ = TUTILS_DB::GET_FOLIO("Z", 0, *conn);
    TCON_DB::COMMIT(conn.get(), false);
    {
        TVENTAGRAL v;
        QList<TVENTADETAILBEAN> lines = creditNote(700, v);
        TCON_DB other(path, TestDb::USER_LINE, TestDb::PASSWORD_LINE);
        execSql(other, "UPDATE CARTERA SET PAGADO = 100 WHERE TIPO_DOC=1 AND FOLIO=1");
        auto release = std::async(std::launch::async, [&] {
            const bool waitedAgain = waitForStatements(path, {.text = "CARTERA", .lockWaits = 2});
            TCON_DB::COMMIT(&other, false);
            return waitedAgain;
        });
        EXPECT_EQ(DirectSaleStore(1, "Z").store(v, lines, *conn), "");
        EXPECT_TRUE(release.get());
        EXPECT_EQ(v.vfolio, firstZ + 1);
        EXPECT_EQ(notes(), 1);
        EXPECT_DOUBLE_EQ(paid(), 100 + 116);
    }

    TVENTAGRAL v;
    QList<TVENTADETAILBEAN> lines = creditNote(710, v);
    TCON_DB other(path, TestDb::USER_LINE, TestDb::PASSWORD_LINE);
    execSql(other, "UPDATE CARTERA SET PAGADO = PAGADO WHERE TIPO_DOC=1 AND FOLIO=1");
    try {
        DirectSaleStore(1, "Z").store(v, lines, *conn);
        ADD_FAILURE() << "stored";
    } catch (const std::exception& e) {
        EXPECT_EQ(errorText(e), "EL REGISTRO ESTA SIENDO MODIFICADO EN OTRA ESTACION; INTENTE DE NUEVO");
    }
    TCON_DB::ROLLBACK(&other);
    EXPECT_EQ(notes(), 1);
    EXPECT_DOUBLE_EQ(paid(), 216);
    EXPECT_EQ(committed("SELECT COUNT(*) FROM FAC_DET WHERE TIPO_DOC=3").toInt(), 1);
    EXPECT_EQ(TUTILS_DB::GET_FOLIO("Z", 0, *conn), firstZ + 2) << "the refused note's number stays taken";
    EXPECT_EQ(errors(QString("|FOLIO:%1|FOL SAL:710|").arg(firstZ + 2)), 1);
    TCON_DB::COMMIT(conn.get(), false);

    EXPECT_EQ(DirectSaleStore(1, "Z").store(v, lines, *conn), "");
    EXPECT_EQ(v.vfolio, firstZ + 3);
    EXPECT_EQ(notes(), 2);
    EXPECT_DOUBLE_EQ(paid(), 216 + 116);
}

// Invoice F-1 of 200.00 and two workstations each saving a note of 116.00 on it at once, with the
// CFDI's gate judging them before their folio as the program's saves are judged: each fits what it
// takes alone, not both. One is stored crediting its 116.00; the other, measured once the first is
// committed, is refused saying the 84.00 left, nothing of it stored: the notes in force never
// credit the invoice more than it carries.
TEST_F(DirectSaleStoreOnServer, TwoNotesOfOneInvoiceSavedAtOnceNeverCreditItPastWhatItCarries)
{
    salecfdigate::set([](const TVENTAGRAL&, TCON_DB&) {});
    execSql(*conn, "UPDATE CARTERA SET IMPORTE=200 WHERE TIPO_DOC=1 AND FOLIO=1");
    TCON_DB::COMMIT(conn.get(), false);
    TVENTAGRAL first, second;
    QList<TVENTADETAILBEAN> firstLines = creditNote(720, first), secondLines = creditNote(730, second);
    const auto store = [&](TVENTAGRAL& v, QList<TVENTADETAILBEAN>& lines) {
        return std::async(std::launch::async, [&] {
            TCON_DB own(path, TestDb::USER_LINE, TestDb::PASSWORD_LINE);
            try {
                return DirectSaleStore(1, "Z").store(v, lines, own);
            } catch (const std::exception& e) {
                return errorText(e);
            }
        });
    };
    auto a = store(first, firstLines);
    auto b = store(second, secondLines);
    const QStringList results{a.get(), b.get()};
    salecfdigate::set(nullptr);
    const QString refusal = "Error: LA NOTA DE CREDITO DE 116.00 PASA LO QUE LA FACTURA F-1 ADMITE TODAVIA EN NOTAS: "
                            "84.00 (SU IMPORTE 200.00 MENOS 116.00 DE SUS NOTAS DE CREDITO VIGENTES)";
    EXPECT_EQ(results.count(""), 1) << results.join(" | ").toStdString();
    EXPECT_EQ(results.filter(refusal).size(), 1) << results.join(" | ").toStdString();
    EXPECT_EQ(notes(), 1);
    EXPECT_DOUBLE_EQ(paid(), 116);
    EXPECT_DOUBLE_EQ(committed("SELECT SUM(IMPORTE) FROM PAGOS WHERE TIPO_DOC=1 AND FOLIO=1 AND TIPO_PAGO=3 AND "
                               "TIPO_MOV=2")
                         .toDouble(),
                     116);
}

// Invoice F-1 of four lines of ten pieces, and two workstations each saving at once a note that
// credits six pieces of the same line: each note fits what the invoice carries, not both what the
// line sold. In the first round both start together, the CFDI's gate judging them before their
// folio. In the others one save is held once it has read what the line has left (another
// workstation holds its related CFDI's row, which it writes next; a trial before the folio is a
// transaction of its own, so the save is what must hold) while the other saves whole. One note is
// stored; the other is refused naming its row and the four pieces left, nothing of it stored: the
// notes in force never credit a line more than it sold.
TEST_F(DirectSaleStoreOnServer, TwoNotesOfOneInvoiceLineSavedAtOnceNeverCreditItPastWhatItSold)
{
    invoiceOfLines(4);
    TCON_DB one(path, TestDb::USER_LINE, TestDb::PASSWORD_LINE), two(path, TestDb::USER_LINE, TestDb::PASSWORD_LINE);
    const auto store = [&](TVENTAGRAL& v, QList<TVENTADETAILBEAN>& lines, TCON_DB& workstation) {
        return std::async(std::launch::async, [&] {
            try {
                return DirectSaleStore(1, "Z").store(v, lines, workstation);
            } catch (const std::exception& e) {
                return errorText(e);
            }
        });
    };
    const struct {
        int ctrl;
        bool held;
    } rounds[] = {{1, false}, {2, true}, {3, true}, {4, true}};
    for (const auto& r : rounds) {
        SCOPED_TRACE(r.ctrl);
        TVENTAGRAL first, second;
        QList<TVENTADETAILBEAN> firstLines = noteOfLine(800 + 10 * r.ctrl, r.ctrl, 6, first),
                                secondLines = noteOfLine(805 + 10 * r.ctrl, r.ctrl, 6, second);
        const int notesBefore = notes();
        QStringList results;
        if (r.held) {
            salecfdigate::set(nullptr);
            TCON_DB other(path, TestDb::USER_LINE, TestDb::PASSWORD_LINE);
            execSql(other, "UPDATE FAC_ELEC_CFDI_REL SET UUID_REL=UUID_REL WHERE FOL_SAL=:F", {{"F", first.VFOL_SAL}});
            auto a = store(first, firstLines, one);
            EXPECT_TRUE(waitForStatements(path, {.text = "FAC_ELEC_CFDI_REL"}));
            auto b = store(second, secondLines, two);
            // Let go once the second save is stored or waits for the first.
            auto waits =
                std::async(std::launch::async, [&] { return waitForStatements(path, {.text = "CARTERA"}, 3000); });
            while (b.wait_for(std::chrono::milliseconds(10)) != std::future_status::ready
                   && waits.wait_for(std::chrono::milliseconds(10)) != std::future_status::ready) {
            }
            TCON_DB::ROLLBACK(&other);
            waits.get();
            results << a.get() << b.get();
        } else {
            salecfdigate::set([](const TVENTAGRAL&, TCON_DB&) {});
            auto a = store(first, firstLines, one);
            auto b = store(second, secondLines, two);
            results << a.get() << b.get();
        }
        const QString refusal = QString("Error: EL CONCEPTO 1 (%1) ACREDITA 6 Y DE SU PARTIDA %2 EN F-1 QUEDAN 4")
                                    .arg(r.ctrl % 2 ? "PRO001" : "PRO002")
                                    .arg(r.ctrl);
        EXPECT_EQ(results.count(""), 1) << results.join(" | ").toStdString();
        EXPECT_EQ(results.count(refusal), 1) << results.join(" | ").toStdString();
        EXPECT_EQ(notes(), notesBefore + 1);
        const QVariantMap line{{"C", r.ctrl}};
        const QString credited = "FROM FAC_DET D JOIN VENTA V ON V.CIA=D.CIA AND V.TIPO_DOC=D.TIPO_DOC AND "
                                 "V.SERIE=D.SERIE AND V.FOLIO=D.FOLIO WHERE D.TIPO_DOC=3 AND D.DOC_TIPO=1 AND "
                                 "D.DOC_SERIE='F' AND D.DOC_FOLIO=1 AND D.DOC_CTRL=:C AND V.STATUS<>5";
        EXPECT_DOUBLE_EQ(committedNumber("SELECT SUM(D.CANTIDAD) " + credited, line), 6);
        EXPECT_DOUBLE_EQ(committedNumber("SELECT SUM(ROUND(D.CANTIDAD*D.TOTALMIVA,2)) " + credited, line), 696);
    }
    salecfdigate::set(nullptr);
    EXPECT_DOUBLE_EQ(paid(), 4 * 696);
}

// With the CFDI's gate judging the document before its folio, another workstation's hold on the
// invoice's receivable row, let go while the store still waits, is waited for as the save waits:
// the note is stored once, not refused by its trial.
TEST_F(DirectSaleStoreOnServer, TheCfdiTrialWaitsForAnotherWorkstationsHoldAsTheSaveDoes)
{
    int judged = 0;
    salecfdigate::set([&judged](const TVENTAGRAL&, TCON_DB&) { ++judged; });
    const int firstZ = TUTILS_DB::GET_FOLIO("Z", 0, *conn);
    TCON_DB::COMMIT(conn.get(), false);
    TVENTAGRAL v;
    QList<TVENTADETAILBEAN> lines = creditNote(700, v);
    TCON_DB other(path, TestDb::USER_LINE, TestDb::PASSWORD_LINE);
    execSql(other, "UPDATE CARTERA SET PAGADO = 100 WHERE TIPO_DOC=1 AND FOLIO=1");
    auto release = std::async(std::launch::async, [&] {
        const bool waitedAgain = waitForStatements(path, {.text = "CARTERA", .lockWaits = 2});
        TCON_DB::COMMIT(&other, false);
        return waitedAgain;
    });
    QString result;
    try {
        result = DirectSaleStore(1, "Z").store(v, lines, *conn);
    } catch (const std::exception& e) {
        result = errorText(e);
    }
    release.get();
    salecfdigate::set(nullptr);
    EXPECT_EQ(result, "");
    EXPECT_EQ(judged, 1);
    EXPECT_EQ(v.vfolio, firstZ + 1);
    EXPECT_EQ(notes(), 1);
    EXPECT_DOUBLE_EQ(paid(), 100 + 116);
}

// Another workstation holds the exit folio's pre-sale, as a warehouse exit of the folio does.
// Held through all the store's waits, each kind of document is refused in Spanish with nothing
// of it stored and the engine's words in its log row; let go while the store waits on it, the
// document is stored.
TEST_F(DirectSaleStoreOnServer, APreSaleAnotherWorkstationHoldsIsWaitedForABoundedTimeAndRefusedInSpanish)
{
    const struct {
        const char* name;
        int kind;
        const char* counter;
        int folSal;
    } cases[] = {
        {"ticket", 2, "T", 720},           {"factura", 1, "G", 730}, {"nota de credito", 3, "Z", 740},
        {"documento de pago", 10, "P", 750}, {"traspaso", 6, "X", 760},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QList<TVENTADETAILBEAN> lines = oneLine(c.folSal);
        preventa(c.folSal);
        TVENTAGRAL v = ticket(0, c.folSal, c.kind == 2 ? 116 : 0);
        v.vtipo_doc = c.kind;
        v.VSERIE = c.kind == 2 ? "0" : c.counter;
        const QVariantMap folSal{{"F", c.folSal}};
        const auto stored = [&] {
            return committed("SELECT COUNT(*) FROM VENTA WHERE FOLIO_SAL=:F", folSal).toInt()
                   + committed("SELECT COUNT(*) FROM FAC_DET D JOIN VENTA V ON V.TIPO_DOC=D.TIPO_DOC AND "
                               "V.SERIE=D.SERIE AND V.FOLIO=D.FOLIO WHERE V.FOLIO_SAL=:F",
                               folSal)
                         .toInt();
        };
        TCON_DB other(path, TestDb::USER_LINE, TestDb::PASSWORD_LINE);
        const QString hold = "UPDATE PREVENTA SET FECHA_MOD = FECHA_MOD WHERE ID_PREVENTA = :F";
        execSql(other, hold, folSal);
        auto refused = std::async(std::launch::async, [&] {
            try {
                DirectSaleStore(1, c.counter).store(v, lines, *conn);
            } catch (const std::exception& e) {
                return errorText(e);
            }
            return QString("guardado");
        });
        EXPECT_EQ(refused.wait_for(std::chrono::minutes(2)), std::future_status::ready) << "still waiting";
        TCON_DB::ROLLBACK(&other);
        EXPECT_EQ(refused.get(), db::kRowInUse);
        EXPECT_EQ(stored(), 0);
        EXPECT_EQ(
            committed("SELECT COUNT(*) FROM LOGS_ERRORS WHERE ERROR_DESC LIKE :E",
                      {{"E", QString("%1 [deadlock%update conflicts with concurrent update%] |FOLIO:0|FOL SAL:%2|")
                                 .arg(db::kRowInUse)
                                 .arg(c.folSal)}})
                .toInt(),
            1);
        execSql(other, hold, folSal);
        auto release = std::async(std::launch::async, [&] {
            const bool waited = waitForStatements(path, {.text = "PREVENTA"});
            TCON_DB::COMMIT(&other, false);
            return waited;
        });
        EXPECT_EQ(DirectSaleStore(1, c.counter).store(v, lines, *conn), "");
        EXPECT_TRUE(release.get());
        EXPECT_EQ(stored(), 2);
        EXPECT_EQ(committed("SELECT STATUS FROM PREVENTA WHERE ID_PREVENTA=:F", folSal).toInt(), 1);
    }
}
