#include "RestStampDouble.h"
#include "StampDoubles.h"
#include "cfdi/Fixtures.h"
#include "cfdi/rules/TraceFile.h"
#include "core/base/TCON_DB.h"
#include "core/base/TENCRYP_DECRYPT.h"
#include "einvoice_admin/rules/CfdiCancellation.h"
#include "finance/rules/InvoiceCancellation.h"
#include "platform/db/Conflicts.h"
#include "support/PrintTo.h"
#include "support/StatementWatch.h"
#include "support/TestChild.h"
#include "support/TestDb.h"
#include "support/TestErrors.h"
#include "support/TestFiles.h"
#include "support/TestServer.h"
#include "support/TestSql.h"
#include "support/QuietProgress.h"
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>
#include <memory>
#include <thread>

namespace {

const QString kInvoiceUuid = "6F2E8C1A-3B4D-4E5F-9A0B-1C2D3E4F5A6B";
const QString kNoteUuid = "11111111-2222-4333-8444-555555555555";
const QString kPaymentUuid = "22222222-3333-4444-8555-666666666666";
const QString kToken = "tok-ABC.123";
const QString kRemark = "CANCELADA POR ERROR EN EL RFC";
const QString kRefused = "http://127.0.0.1:1";  // nobody listens there

const TMapString kParams{{"RFC_CIA", "EKU9003173C9"}, {"VERSION_CFDI", "4.0"}};
constexpr int kNotePaymentType = 3;  // the payment rows a credit note applies
const QString kBooksInForce = "Z-41 0/0, X-7 0/0, A-30 0/0 pagado 416, nota 3 41 Z 116, complemento 10 7 X";

CfdiCancellation::Documento creditNote() { return {1, 3, 41, "Z", kNoteUuid, 0}; }
CfdiCancellation::Documento paymentDocument() { return {1, 10, 7, "X", kPaymentUuid, 0}; }
// What "CANCELAR FACTURA" says of A-30 while Z-41 and X-7 are in force.
QString bothInForce()
{
    return InvoiceCancellation::kCfdiInForce.arg("A-30", "NOTAS DE CREDITO Z-41 (116.00); PAGOS X-7 (0.01)");
}

CfdiCancellation::Resultado cancelOn(TCON_DB& conn, const CfdiCancellation::Documento& doc)
{
    QuietProgress pb;
    TraceFile trace("logcancel.txt");
    return CfdiCancellation(conn, kParams, pb).cancelar(doc, {kRemark, "02", ""}, trace);
}

// A workstation that cancels credit note Z-41 (argument: the database).
const ChildScenarioRegistration cancelsTheNote("cancela-nota-z41", [](const QStringList& args) {
    TCON_DB conn(args.value(0), TestDb::USER_LINE, TestDb::PASSWORD_LINE);
    childReady();
    cancelOn(conn, creditNote());
    return 0;
});

// Invoice A-11 of 1,160.00 and invoice A-30 of 1,160.00 paid 416.00, of which 116.00 by credit note
// Z-41; payment document X-7 covering a payment of A-30 (0.01, its complement naming A-30). All
// stamped and current at the SAT; the REST provider is active, with the SAT's own status service.
class CfdiCancellationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        previous = QDir::currentPath();
        QDir::setCurrent(work.path());
        prepare(TestDb::freshCopy("cfdi_cancellation"));
        conn = std::make_unique<TCON_DB>(path, TestDb::USER_LINE, TestDb::PASSWORD_LINE);
        for (const QString& uuid : {kInvoiceUuid, kNoteUuid, kPaymentUuid})
            ledger.stamped(uuid);
        provider(5, rest.baseUrl());
    }
    void TearDown() override { QDir::setCurrent(previous); }

    void prepare(const QString& database)
    {
        path = database;
        sale(1, "A", 11, 1160, 0);
        sale(1, "A", 30, 1160, 416);
        sale(3, "Z", 41, 116, 116);
        sale(10, "X", 7, 0, 0);
        sql("INSERT INTO FAC_ELEC_EXTRADATA (CIA, TIPO_DOC, FOLIO, SERIE, VERSION) VALUES (1, 1, 11, 'A', '4.0')");
        payment(1, "A", 30, 300, {}, "EFECTIVO");
        payment(1, "A", 30, 116, "3,41,Z", "NOTA", kNotePaymentType);
        payment(3, "Z", 41, 116, {}, "APLICADA");
        payment(1, "A", 30, 0.01, "10,7,X", "COMPLEMENTO");
        sql("UPDATE VENTA SET FOLIO_SAL=507 WHERE TIPO_DOC=10 AND FOLIO=7");
        sql("INSERT INTO FAC_ELEC_PAGO_DET (FOL_SAL, CTRL, CTRL_DET, IDDOCUMENTO, SERIE, FOLIO, TD, IMPPAGADO) "
            "VALUES (507, 1, 1, 'A30', 'A', '30', 1, 0.01)");
        storeCfdi(1, "A", 11, kInvoiceUuid);
        storeCfdi(3, "Z", 41, kNoteUuid);
        storeCfdi(10, "X", 7, kPaymentUuid);
    }
    void sql(const QString& text, const QVariantMap& params = {}) { execCommitted(path, text, params); }
    void sale(int kind, const QString& serie, int folio, double total, double paid)
    {
        QVariantMap p{{"TD", kind}, {"S", serie}, {"F", folio}, {"T", total}};
        sql("INSERT INTO VENTA (CIA, TIPO_DOC, SERIE, FOLIO, TOTAL, FECHA, CLIENTE, STATUS, FAC_ALM, ORIGEN, "
            "FORMA_PAGO) VALUES (1, :TD, :S, :F, :T, '2024-05-10 10:00:00', 8, 0, 'ALM1', 'N', 1)",
            p);
        p.insert("P", paid);
        sql("INSERT INTO CARTERA (CIA, TIPO_DOC, SERIE, FOLIO, FAC_ALM, CLIENTE, IMPORTE, PAGADO) "
            "VALUES (1, :TD, :S, :F, 'ALM1', 8, :T, :P)",
            p);
    }
    // A received payment of the document, told by its reference; paidBy "kind,folio,series" of the
    // document that paid or covered it.
    void payment(int kind, const QString& serie, int folio, double amount, const QString& paidBy, const QString& tag,
                 int type = 0)
    {
        const QStringList by = paidBy.split(',');
        sql("INSERT INTO PAGOS (CIA, TIPO_DOC, SERIE, FOLIO, FAC_ALM, TIPO_PAGO, IMPORTE, TIPO_MOV, TD_REL, "
            "FOLIO_PAGO, SERIE_FOLIO_PAGOS, PUNTO_VENTA, REFERENCIA) VALUES (1, :TD, :S, :F, 'ALM1', :TP, :I, 2, "
            ":REL, :FP, :SP, 'CAJA1', :TAG)",
            {{"TD", kind},
             {"TP", type},
             {"S", serie},
             {"F", folio},
             {"I", amount},
             {"REL", paidBy.isEmpty() ? QVariant() : by.value(0).toInt()},
             {"FP", paidBy.isEmpty() ? QVariant() : by.value(1).toInt()},
             {"SP", paidBy.isEmpty() ? QVariant() : by.value(2)},
             {"TAG", tag}});
    }
    void storeCfdi(int kind, const QString& serie, int folio, const QString& uuid)
    {
        sql("INSERT INTO FAC_ELEC_DATOS (ID_TRAN, TIPO_CFDI, SERIE_CFDI, FOLIO_CFDI, STATUS, XML, "
            "SERIE_FOLIO_REMISION, FOLIO_REMISION, UUID, TOTAL) VALUES (:ID, :TD, :S, :F, 0, :X, :S, :F, :U, 1160)",
            {{"ID", folio * 100 + kind},
             {"TD", kind},
             {"S", serie},
             {"F", folio},
             {"U", uuid},
             {"X", QString::fromUtf8(kStamped40)}});
    }
    // The active provider row, and the SAT's status service as row 6.
    void provider(int id, const QString& url, const QString& satUrl = {})
    {
        sql("DELETE FROM FAC_ELEC_WS");
        const auto row = [&](int rowId, const QString& rowUrl, int active) {
            sql("INSERT INTO FAC_ELEC_WS (ID_WS,DESC_WS,URL,PORT,SERVICE,ACTIVO,USUARIO,PASS,TIMEOUT,TOKEN) "
                "VALUES (:ID,'PRUEBA',:URL,'','',:ACT,'usuario1',:PASS,0,:TOKEN)",
                {{"ID", rowId},
                 {"URL", rowUrl},
                 {"ACT", active},
                 {"PASS", TENCRYP_DECRYPT::Cifrar("clave-secreta", CLAVE_CIFRADO)},
                 {"TOKEN", TENCRYP_DECRYPT::Cifrar(kToken, CLAVE_CIFRADO)}});
        };
        row(id, url, 1);
        row(6, satUrl.isEmpty() ? sat.soap().url() : satUrl, 0);
    }
    CfdiCancellation::Resultado cancel(const CfdiCancellation::Documento& doc) { return cancelOn(*conn, doc); }

    QVariant read(const QString& text, const QVariantMap& params = {}) const
    {
        return readCommitted(path, text, params);
    }
    int cfdiStatus(const QString& uuid) const
    {
        return read("SELECT STATUS FROM FAC_ELEC_DATOS WHERE UUID=:U", {{"U", uuid}}).toInt();
    }
    int receipts() const { return read("SELECT COUNT(*) FROM FAC_ELEC_DATOS WHERE TIPO_CFDI=50").toInt(); }
    double paidA30() const { return read("SELECT PAGADO FROM CARTERA WHERE TIPO_DOC=1 AND FOLIO=30").toDouble(); }
    // Status of the document's sale and receivable, "sale/receivable".
    QString saleStatus(int kind, int folio) const
    {
        const QVariantMap k{{"TD", kind}, {"F", folio}};
        return read("SELECT STATUS FROM VENTA WHERE TIPO_DOC=:TD AND FOLIO=:F", k).toString() + "/"
               + read("SELECT STATUS FROM CARTERA WHERE TIPO_DOC=:TD AND FOLIO=:F", k).toString();
    }
    // The link of the payment with that reference to the document that paid it, "kind folio series".
    QString links(const QString& tag) const
    {
        return read("SELECT COALESCE(TD_REL,'-')||' '||COALESCE(FOLIO_PAGO,'-')||' '||COALESCE(SERIE_FOLIO_PAGOS,'-') "
                    "FROM PAGOS WHERE REFERENCIA=:T",
                    {{"T", tag}})
            .toString();
    }
    double amount(const QString& tag) const
    {
        return read("SELECT IMPORTE FROM PAGOS WHERE REFERENCIA=:T", {{"T", tag}}).toDouble();
    }
    qsizetype cancelRequests() const
    {
        qsizetype n = 0;
        for (const HttpRecord& r : rest.requests())
            n += r.target.contains("/cancel/");
        return n;
    }
    bool connectionIdle() const { return !conn->DBT_->inTransaction(); }
    // What the books say of the note, the payment document and the invoice they relate.
    QString books() const
    {
        return "Z-41 " + saleStatus(3, 41) + ", X-7 " + saleStatus(10, 7) + ", A-30 " + saleStatus(1, 30) + " pagado "
               + QString::number(paidA30()) + ", nota " + links("NOTA") + " " + QString::number(amount("NOTA"))
               + ", complemento " + links("COMPLEMENTO");
    }
    // "CANCELAR FACTURA" on A-30, on a connection of its own: what it shows.
    QString cancelInvoiceA30() const
    {
        InvoiceCancellation cancellation(
            [this] { return std::make_unique<TCON_DB>(path, TestDb::USER_LINE, TestDb::PASSWORD_LINE); },
            {1, "ALM1", 1});
        return cancellation.cancel({"A", 30, "ALM1", 0});
    }

    QTemporaryDir work;
    QString previous;
    QString path;
    std::unique_ptr<TCON_DB> conn;
    SatLedger ledger;
    RestStampDouble rest{ledger, kToken};
    SatStatusDouble sat{ledger};
    ProFactDouble proFact{ledger};
};

}  // namespace

// The SAT already shows the invoice cancelled: it is recorded without asking the provider.
TEST_F(CfdiCancellationTest, AnInvoiceTheSatShowsCancelledIsOnlyRecorded)
{
    ledger.cancelled(kInvoiceUuid);
    const CfdiCancellation::Resultado r = cancel({1, 1, 11, "A", kInvoiceUuid, 0});
    EXPECT_TRUE(r.correcto);
    EXPECT_EQ(r.etiqueta, "CANCELACION EXITOSA");
    EXPECT_TRUE(r.memo.startsWith("EstadoComprobante:Cancelado")) << r.memo.toStdString();
    EXPECT_FALSE(r.refrescar);
    EXPECT_EQ(cancelRequests(), 0);
    EXPECT_EQ(receipts(), 1);
    EXPECT_EQ(cfdiStatus(kInvoiceUuid), 5);
    EXPECT_EQ(read("SELECT LOG_CANCELACION FROM FAC_ELEC_DATOS WHERE UUID=:U", {{"U", kInvoiceUuid}}).toString(),
              kRemark);
    EXPECT_TRUE(connectionIdle());
    const QString trace = QString::fromUtf8(readAll(work.filePath("logcancel.txt")));
    EXPECT_TRUE(trace.contains("IN TO ST_EDO_DOC_CANCELADO")) << trace.toStdString();
}

// Requested and not cancellable, in either provider's words: back to active, nobody asked to cancel;
// the same answer for an active one goes on to the provider.
TEST_F(CfdiCancellationTest, ARequestedInvoiceTheSatKeepsIsRestored)
{
    SatStatus kept;
    kept.esCancelable = QString("No cancelable");
    const struct {
        const char* name;
        int provider;
    } cases[] = {{"SOAP provider's NO", 3}, {"the SAT's No cancelable", 5}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        sql("UPDATE FAC_ELEC_DATOS SET STATUS=1, LOG_CANCELACION='PEDIDA' WHERE UUID=:U", {{"U", kInvoiceUuid}});
        proFact.script.cancelable = "false";
        ledger.set(kInvoiceUuid, kept);
        provider(c.provider, c.provider == 3 ? proFact.soap().url() : rest.baseUrl());
        const CfdiCancellation::Resultado r = cancel({1, 1, 11, "A", kInvoiceUuid, 1});
        EXPECT_FALSE(r.mostrar);
        EXPECT_EQ(cfdiStatus(kInvoiceUuid), 0);
        EXPECT_EQ(read("SELECT LOG_CANCELACION FROM FAC_ELEC_DATOS WHERE UUID=:U", {{"U", kInvoiceUuid}}).toString(),
                  "SE REACTIVA FOLIO");
        EXPECT_EQ(cancelRequests(), 0);
        EXPECT_EQ(receipts(), 0);
        EXPECT_TRUE(connectionIdle());
    }
    const CfdiCancellation::Resultado r = cancel({1, 1, 11, "A", kInvoiceUuid, 0});
    EXPECT_TRUE(r.refrescar);
    EXPECT_EQ(cancelRequests(), 1);
}

TEST_F(CfdiCancellationTest, WithoutAStatusAnswerNothingIsCancelled)
{
    provider(5, rest.baseUrl(), kRefused);
    const CfdiCancellation::Resultado r = cancel({1, 1, 11, "A", kInvoiceUuid, 0});
    EXPECT_FALSE(r.correcto);
    EXPECT_EQ(r.etiqueta, "ERROR AL LLAMAR AL ESTATUS CFDI ");
    EXPECT_FALSE(r.memo.isEmpty());
    EXPECT_EQ(cancelRequests(), 0);
    EXPECT_EQ(cfdiStatus(kInvoiceUuid), 0);
    EXPECT_EQ(errorOf([&] { cancel({1, 1, 12, "A", " ", 0}); }), "Error LA NOTA REMISION NO HA SIDO TIMBRADA ");
}

// The credit note is undone in the sales tables only with a request the provider accepted, in the
// same commit.
TEST_F(CfdiCancellationTest, ACreditNoteIsUndoneOnlyWithTheProvidersAcceptance)
{
    rest.script({{Step::Reject}});
    CfdiCancellation::Resultado r = cancel(creditNote());
    EXPECT_FALSE(r.correcto);
    EXPECT_EQ(r.etiqueta, "ERROR AL CANCELAR CFDI ");
    EXPECT_EQ(saleStatus(3, 41), "0/0");
    EXPECT_DOUBLE_EQ(paidA30(), 416);
    EXPECT_EQ(links("NOTA"), "3 41 Z");
    EXPECT_DOUBLE_EQ(amount("NOTA"), 116);
    EXPECT_EQ(cfdiStatus(kNoteUuid), 0);
    EXPECT_TRUE(connectionIdle());

    r = cancel(creditNote());
    EXPECT_TRUE(r.correcto) << r.memo.toStdString();
    EXPECT_EQ(r.etiqueta, "CANCELACION EXITOSA");
    EXPECT_EQ(saleStatus(3, 41), "5/5");
    EXPECT_DOUBLE_EQ(paidA30(), 300);
    EXPECT_DOUBLE_EQ(amount("NOTA"), 0);
    EXPECT_EQ(links("NOTA"), "- - -");
    EXPECT_DOUBLE_EQ(amount("EFECTIVO"), 300);
    EXPECT_EQ(cfdiStatus(kNoteUuid), 5);
    EXPECT_EQ(receipts(), 1);
    EXPECT_TRUE(connectionIdle());

    // Once more: refused before anything changes.
    EXPECT_EQ(errorOf([&] { cancel(creditNote()); }), "Error CFDI CANCELADO");
    EXPECT_DOUBLE_EQ(paidA30(), 300);
}

TEST_F(CfdiCancellationTest, APaymentDocumentFreesItsPaymentsOnlyOnceAccepted)
{
    const CfdiCancellation::Documento x7{1, 10, 7, "X", kPaymentUuid, 0};
    rest.script({{Step::Reject}});
    cancel(x7);
    EXPECT_EQ(links("COMPLEMENTO"), "10 7 X");
    EXPECT_EQ(saleStatus(10, 7), "0/0");

    EXPECT_TRUE(cancel(x7).correcto);
    EXPECT_EQ(links("COMPLEMENTO"), "- - -");
    EXPECT_EQ(saleStatus(10, 7), "5/5");
    EXPECT_EQ(cfdiStatus(kPaymentUuid), 5);

    // Never stamped: undone in the sales tables alone, once.
    sale(10, "X", 8, 0, 0);
    payment(1, "A", 11, 0.02, "10,8,X", "SIN TIMBRE");
    const CfdiCancellation::Documento x8{1, 10, 8, "X", "", 0};
    for (int time = 0; time < 2; ++time) {
        const CfdiCancellation::Resultado r = cancel(x8);
        EXPECT_TRUE(r.correcto);
        EXPECT_EQ(r.memo, "CANCELACION SOLO EN SISTEMA");
        EXPECT_EQ(r.etiqueta, "CANCELACION EXITOSA");
        EXPECT_EQ(saleStatus(10, 8), "5/5");
        EXPECT_EQ(links("SIN TIMBRE"), "- - -");
    }
    EXPECT_EQ(cancelRequests(), 2);
}

// Never stamped: a credit note is undone in the sales tables, an advance, a charge note or a
// transfer left as it is; each is cancelled in the system alone, without asking the provider.
TEST_F(CfdiCancellationTest, UnstampedDocumentsAreCancelledOnlyInTheSystem)
{
    const struct {
        int kind;
        const char* status;  // of the sale and its receivable afterwards
    } cases[] = {{3, "5/5"}, {4, "0/0"}, {7, "0/0"}, {6, "0/0"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        sale(c.kind, "S", 50 + c.kind, 100, 0);
        const CfdiCancellation::Resultado r = cancel({1, c.kind, 50 + c.kind, "S", "", 0});
        EXPECT_TRUE(r.correcto);
        EXPECT_EQ(r.memo, "CANCELACION SOLO EN SISTEMA");
        EXPECT_EQ(r.etiqueta, "CANCELACION EXITOSA");
        EXPECT_EQ(saleStatus(c.kind, 50 + c.kind), c.status);
    }
    EXPECT_EQ(cancelRequests(), 0);
}

// Killed after the provider accepted and before the commit: the note and the invoice are as they
// were; the next click gets "202", records once and lowers the invoice once.
TEST_F(CfdiCancellationTest, AKilledCancellationLeavesTheSaleAsItWas)
{
    {
        SatStatusDouble slowSat(ledger);
        slowSat.soap().script({{Step::Accept, 60000}});
        provider(5, rest.baseUrl(), slowSat.soap().url());
        conn.reset();  // the embedded engine lets one process at a time open the database
        QString failure;
        ChildProgram workstation = startChild("cancela-nota-z41", {path}, &failure);
        ASSERT_TRUE(workstation.process) << failure.toStdString();
        QElapsedTimer waited;
        waited.start();
        while (slowSat.soap().requests().isEmpty() && waited.elapsed() < 30000)
            QThread::msleep(20);
        ASSERT_EQ(slowSat.soap().requests().size(), 1);
        EXPECT_EQ(cancelRequests(), 1);
        workstation.process->kill();
        ASSERT_TRUE(workstation.waitForEnd(10000));
    }
    EXPECT_EQ(saleStatus(3, 41), "0/0");
    EXPECT_DOUBLE_EQ(paidA30(), 416);
    EXPECT_EQ(cfdiStatus(kNoteUuid), 0);

    provider(5, rest.baseUrl());
    conn = std::make_unique<TCON_DB>(path, TestDb::USER_LINE, TestDb::PASSWORD_LINE);
    cancel(creditNote());
    EXPECT_EQ(cancelRequests(), 2);
    EXPECT_EQ(receipts(), 1);
    EXPECT_EQ(cfdiStatus(kNoteUuid), 5);
    EXPECT_EQ(saleStatus(3, 41), "5/5");
    EXPECT_DOUBLE_EQ(paidA30(), 300);
}

// Two workstations cancel the credit note at once: one does it, the other finds it cancelled.
TEST_F(CfdiCancellationTest, TwoWorkstationsLowerTheInvoiceOnce)
{
    if (!TestServer::installed())
        GTEST_SKIP() << "sin servidor Firebird";
    TestServer server;
    prepare(server.freshCompany("cfdi_cancellation_server"));
    provider(5, rest.baseUrl());
    rest.hold();
    TCON_DB first(path, TestDb::USER_LINE, TestDb::PASSWORD_LINE);
    TCON_DB second(path, TestDb::USER_LINE, TestDb::PASSWORD_LINE);
    QString failedFirst, failedSecond;
    std::thread a([&] { failedFirst = errorOf([&] { cancelOn(first, creditNote()); }); });
    QElapsedTimer waited;
    waited.start();
    while (rest.requests().isEmpty() && waited.elapsed() < 30000)
        QThread::msleep(20);
    std::thread b([&] { failedSecond = errorOf([&] { cancelOn(second, creditNote()); }); });
    // The second waits on the rows the first holds; only then does the provider answer the first.
    EXPECT_TRUE(waitForStatements(path, {.text = "WITH LOCK"}));
    rest.release();
    a.join();
    b.join();
    EXPECT_EQ(failedFirst, "(no error)");
    EXPECT_EQ(failedSecond, "Error CFDI CANCELADO");
    EXPECT_DOUBLE_EQ(paidA30(), 300);
    EXPECT_EQ(receipts(), 1);
    EXPECT_EQ(cancelRequests(), 1);
}

// A credit note or a payment document leaves the books only with a cancellation the provider
// accepted: refused or unanswered, both stay in force, and so does the invoice they relate.
TEST_F(CfdiCancellationTest, TheBooksUndoANoteOrPaymentDocumentOnlyWithAnAcceptedCancellation)
{
    ASSERT_EQ(books(), kBooksInForce);
    const struct {
        const char* name;
        std::function<void()> provider;
    } answers[] = {{"rechaza", [&] { rest.script({{Step::Reject}}); }},
                   {"no contesta", [&] { provider(5, kRefused); }}};
    for (const CfdiCancellation::Documento& doc : {creditNote(), paymentDocument()})
        for (const auto& answer : answers) {
            SCOPED_TRACE(
                QString("%1 %2: el proveedor %3").arg(doc.serie).arg(doc.folio).arg(answer.name).toStdString());
            answer.provider();
            const CfdiCancellation::Resultado r = cancel(doc);
            EXPECT_FALSE(r.correcto);
            EXPECT_EQ(r.etiqueta, "ERROR AL CANCELAR CFDI ");
            EXPECT_FALSE(r.memo.trimmed().isEmpty());
            EXPECT_EQ(books(), kBooksInForce);
            EXPECT_EQ(cfdiStatus(doc.uuid), 0);
            EXPECT_TRUE(connectionIdle());
            EXPECT_EQ(cancelInvoiceA30(), bothInForce());
            provider(5, rest.baseUrl());
        }
    EXPECT_EQ(receipts(), 0);

    // Accepted and cancelled at once: the note's credit goes back.
    EXPECT_TRUE(cancel(creditNote()).correcto);
    EXPECT_EQ(books(), "Z-41 5/5, X-7 0/0, A-30 0/0 pagado 300, nota - - - 0, complemento 10 7 X");
    EXPECT_EQ(cfdiStatus(kNoteUuid), 5);
    EXPECT_EQ(cancelInvoiceA30(), InvoiceCancellation::kCfdiInForce.arg("A-30", "PAGOS X-7 (0.01)"));

    // Accepted, waiting for the receiver's acceptance: the request is in force, and so is the undoing.
    SatStatus withAcceptance;
    withAcceptance.esCancelable = QString("Cancelable con aceptación");
    ledger.set(kPaymentUuid, withAcceptance);
    EXPECT_TRUE(cancel(paymentDocument()).correcto);
    EXPECT_EQ(cfdiStatus(kPaymentUuid), 1);
    EXPECT_EQ(books(), "Z-41 5/5, X-7 5/5, A-30 0/0 pagado 300, nota - - - 0, complemento - - -");
    EXPECT_EQ(cancelInvoiceA30(), "");
    EXPECT_EQ(saleStatus(1, 30), "5/5");
}

// The provider accepted but the cancellation's record cannot be stored: the request stays marked,
// and the books are undone with it; the next click records it, taking nothing back twice.
TEST_F(CfdiCancellationTest, AnAcceptedCancellationUndoesTheBooksThoughItsRecordFails)
{
    sql("CREATE EXCEPTION E_FALLA_PRUEBA 'FALLA DE PRUEBA'");
    sql("CREATE TRIGGER FAC_ELEC_DATOS_FALLA FOR FAC_ELEC_DATOS BEFORE INSERT AS BEGIN "
        "IF (NEW.TIPO_CFDI = 50) THEN EXCEPTION E_FALLA_PRUEBA; END");
    const QString undone = "Z-41 5/5, X-7 5/5, A-30 0/0 pagado 300, nota - - - 0, complemento - - -";
    for (const CfdiCancellation::Documento& doc : {creditNote(), paymentDocument()}) {
        SCOPED_TRACE(doc.folio);
        const QString error = errorOf([&] { cancel(doc); });
        EXPECT_TRUE(error.startsWith("CENCELADO EXITOSO, ERROR EN INSERTADO DE DATOS")) << error.toStdString();
        EXPECT_EQ(cfdiStatus(doc.uuid), 1);
        EXPECT_EQ(saleStatus(doc.tipoDoc, doc.folio), "5/5");
        EXPECT_TRUE(connectionIdle());
    }
    EXPECT_EQ(books(), undone);
    EXPECT_EQ(receipts(), 0);

    sql("DROP TRIGGER FAC_ELEC_DATOS_FALLA");
    conn = std::make_unique<TCON_DB>(path, TestDb::USER_LINE, TestDb::PASSWORD_LINE);  // without the trigger
    for (const CfdiCancellation::Documento& doc : {creditNote(), paymentDocument()}) {
        cancel(doc);  // the provider answers "202": cancelled before
        EXPECT_EQ(cfdiStatus(doc.uuid), 5);
    }
    EXPECT_EQ(receipts(), 2);
    EXPECT_EQ(books(), undone);
}

// The list was read before the document was stamped: it is not cancelled in the system alone while
// its CFDI is in force. One whose CFDI is cancelled is.
TEST_F(CfdiCancellationTest, ADocumentStampedSinceTheListWasReadIsNotUndoneInTheSystemAlone)
{
    const struct {
        CfdiCancellation::Documento listed;
        const char* name;
        QString uuid;
    } cases[] = {{{1, 3, 41, "Z", "", 0}, "EL DOCUMENTO Z-41", kNoteUuid},
                 {{1, 10, 7, "X", " ", 0}, "EL DOCUMENTO X-7", kPaymentUuid}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(errorOf([&] { cancel(c.listed); }), CfdiCancellation::kTIMBRADO.arg(c.name, c.uuid));
        EXPECT_EQ(books(), kBooksInForce);
        EXPECT_TRUE(connectionIdle());
    }
    EXPECT_EQ(cancelRequests(), 0);

    sql("UPDATE FAC_ELEC_DATOS SET STATUS=5 WHERE UUID=:U", {{"U", kPaymentUuid}});
    const CfdiCancellation::Resultado r = cancel(cases[1].listed);
    EXPECT_EQ(r.memo, "CANCELACION SOLO EN SISTEMA");
    EXPECT_EQ(saleStatus(10, 7), "5/5");
    EXPECT_EQ(links("COMPLEMENTO"), "- - -");
    EXPECT_EQ(cancelRequests(), 0);
}

// While the provider is asked to cancel X-7 or Z-41, "CANCELAR FACTURA" of the invoice they relate,
// on another workstation, leaves it as it is; refused, both stay in force.
TEST_F(CfdiCancellationTest, AnInvoiceIsNotCancelledWhileItsNoteOrPaymentDocumentIsAsked)
{
    if (!TestServer::installed())
        GTEST_SKIP() << "sin servidor Firebird";
    TestServer server;
    prepare(server.freshCompany("cfdi_cancellation_server"));
    provider(5, rest.baseUrl());
    TCON_DB first(path, TestDb::USER_LINE, TestDb::PASSWORD_LINE);
    for (const CfdiCancellation::Documento& doc : {paymentDocument(), creditNote()}) {
        SCOPED_TRACE(doc.folio);
        rest.script({{Step::Reject}});
        rest.hold();
        const qsizetype asked = rest.requests().size();
        CfdiCancellation::Resultado r;
        std::thread a([&] { r = cancelOn(first, doc); });
        QElapsedTimer waited;
        waited.start();
        while (rest.requests().size() == asked && waited.elapsed() < 30000)
            QThread::msleep(20);
        const QString shown = cancelInvoiceA30();
        rest.release();
        a.join();
        if (doc.tipoDoc == 10)
            EXPECT_EQ(shown, bothInForce());
        else  // the note's undoing holds the invoice's receivable until the provider answers
            EXPECT_EQ(shown, "Ocurrio un error :" + db::kRowInUse);
        EXPECT_EQ(r.etiqueta, "ERROR AL CANCELAR CFDI ");
        EXPECT_EQ(books(), kBooksInForce);
    }
}
