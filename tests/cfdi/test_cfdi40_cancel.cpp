/*
 * Drives the cancellation and status calls of the CFDI 4.0 builder against a scratch database and
 * local doubles of the providers and the SAT, then checks rows, traces and requests. The fixture
 * stores one stamped invoice; a test picks who answers with provider(), runs cancel() or status(),
 * and reads the outcome back by database path rather than through the builder's connection, so
 * that it sees what was committed. The doubles share one SatLedger, which is why a cancellation
 * accepted by a provider double is what the SAT double reports next. Request records accumulate
 * over a test, so counts are either totals or differences from an earlier count.
 */
#include "Fixtures.h"
#include "RestStampDouble.h"
#include "StampDoubles.h"
#include "cfdi/rules/TCANCEL_CFDI.h"
#include "cfdi/rules/TCFDI_4_0.h"
#include "cfdi/rules/TCFDI_4_0_SERVICE.h"
#include "core/base/TCON_DB.h"
#include "core/base/TENCRYP_DECRYPT.h"
#include "core/base/TUTILS_DB.h"
#include "platform/base/AppError.h"
#include "support/PrintTo.h"
#include "support/StatementWatch.h"
#include "support/TestChild.h"
#include "support/TestDb.h"
#include "support/TestErrors.h"
#include "support/TestFiles.h"
#include "support/TestServer.h"
#include "support/TestSql.h"
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>
#include <memory>
#include <thread>

namespace {

// The same UUID is spelled out inside kDescription and kExpression, so a change here has to be
// made in all three texts.
const QString kUuid = "6F2E8C1A-3B4D-4E5F-9A0B-1C2D3E4F5A6B";
const QString kEmisor = "EKU9003173C9";
const QString kToken = "tok-ABC.123";
const QString kRemark = "CANCELADA POR ERROR EN EL RFC";
// Text stored as the acknowledgement's XML when there is no receipt to store. Its numbers come
// from the row SetUp inserts: CFDI folio 2001, note 30, document type 1, series F. It is compared
// letter by letter, so "UUDI" and "FCFDI" stay as spelled.
const QString kDescription =
    "CANCELACION UUDI: 6F2E8C1A-3B4D-4E5F-9A0B-1C2D3E4F5A6B FOL FCFDI:2001 NOT REM: 30 TIPO DOC: 1 SERIE: F";
// What the SAT double must be asked: issuer RFC, receiver RFC, total, UUID and the tail of the
// seal. The stored seal is QmFzZTY0U2VsbG8= (16 characters) and fe carries its last 8, U2VsbG8=.
const QString kExpression =
    "?re=EKU9003173C9&rr=URE180429TM6&tt=1160.00&id=6F2E8C1A-3B4D-4E5F-9A0B-1C2D3E4F5A6B&fe=U2VsbG8=";
const QString kCancelled = "Error CFDI CANCELADO";
const QString kRefused = "http://127.0.0.1:1";  // nobody listens there

// Records the positions instead of drawing them, which lets a test assert that a cancellation
// never moves the bar.
class Progress : public TCFDIProgress {
public:
    int Max() const override { return 10; }
    void SetPosition(int position) override { positions << position; }
    QList<int> positions;
};

QString stamped40() { return QString::fromUtf8(kStamped40); }

// A workstation that cancels the stored CFDI at the active provider (argument: the database).
const ChildScenarioRegistration cancelsTheCfdi("cancela-cfdi40", [](const QStringList& args) {
    // The connection and the builder exist before childReady() is called, so a database that
    // cannot be opened fails before the child reports itself ready.
    TCON_DB conn(args.value(0), TestDb::USER_LINE, TestDb::PASSWORD_LINE);
    TCFDI_4_0 builder(conn);
    Progress pb;
    childReady();
    // Same arguments as the fixture's cancel(), so the parent can repeat the request later as if
    // it were the same screen. The result is dropped because the parent judges by the rows left
    // behind.
    builder.CACELAR_CFDI(1, kUuid, kEmisor, pb, kRemark, "02", "");
    return 0;
});

// The stamped invoice F-2001 of note F-30 (kStamped40), current at the SAT, and the builder of
// a cancellation screen on a connection of its own.
class Cfdi40Cancel : public ::testing::Test {
protected:
    // The current directory moves to the temporary one because the trace files are read back from
    // there by bare name. The ledger entry comes last and makes the SAT double report the invoice
    // as current.
    void SetUp() override
    {
        previous = QDir::currentPath();
        QDir::setCurrent(work.path());
        prepare(TestDb::freshCopy("cancel40"));
        conn = std::make_unique<TCON_DB>(path, TestDb::USER_LINE, TestDb::PASSWORD_LINE);
        ledger.stamped(kUuid);
    }
    // Leaves the temporary directory before it is deleted; Windows refuses to remove a directory
    // that is some process's current one.
    void TearDown() override { QDir::setCurrent(previous); }

    // Also called by the server test to switch to another database after SetUp. conn then still
    // points at the first copy, so such a test has to open connections of its own.
    void prepare(const QString& database)
    {
        path = database;
        storeCfdi(kUuid, 2001, 30, stamped40());
    }
    void sql(const QString& text, const QVariantMap& params = {}) { execCommitted(path, text, params); }
    void storeCfdi(const QString& uuid, int folio, int note, const QString& xml)
    {
        // One value fills both ID_TRAN and FOLIO_CFDI, while the note gets its own number. With
        // 2001 against 30, a lookup that confuses the CFDI's folio with the note's finds nothing
        // or another row.
        sql("INSERT INTO FAC_ELEC_DATOS (ID_TRAN, TIPO_CFDI, SERIE_CFDI, FOLIO_CFDI, FOLIO_APLICADO_CFDI, FECHA_CFDI, "
            "STATUS, XML, SERIE_FOLIO_REMISION, FOLIO_REMISION, UUID, FECHATIMBRADO, TOTAL) VALUES (:F, 1, 'F', :F, 0, "
            "'2024-03-01T10:15:00', 0, :X, 'F', :N, :U, '2024-03-01T10:16:02', 1160)",
            {{"F", folio}, {"N", note}, {"U", uuid}, {"X", xml}});
    }
    // The active provider row, and the SAT's status service as row 6.
    void provider(int id, const QString& url, const QString& satUrl = {})
    {
        // The table is emptied first, so two rows remain and a test can switch provider by calling
        // this again. The id passed must not be 6, which the status service takes.
        sql("DELETE FROM FAC_ELEC_WS");
        // Password and token are stored enciphered, as the builder reads them. The token is the
        // one the REST double was constructed with.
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
        // Row 6 is written with ACTIVO 0, so it does not compete with the active provider. An
        // empty satUrl means the shared double; a test passes another address to make the SAT slow
        // or unreachable.
        row(6, satUrl.isEmpty() ? sat.soap().url() : satUrl, 0);
    }
    // Makes a new builder for each call, so nothing remembered by an earlier one can influence the
    // result; what carries over is in the database. The optional connection lets two workstations
    // run the same request.
    TRESULT_WS cancel(TCON_DB* on = nullptr)
    {
        return TCFDI_4_0(on ? *on : *conn).CACELAR_CFDI(1, kUuid, kEmisor, progress, kRemark, "02", "");
    }
    TRESULT_WS status(const QString& uuid = kUuid) { return TCFDI_4_0(*conn).GET_STATUS_CFDI(1, uuid); }

    QVariant read(const QString& text, const QVariantMap& params = {}) const
    {
        return readCommitted(path, text, params);
    }
    // TIPO_CFDI=1 keeps acknowledgement rows, which are type 50, out of the answer.
    QVariant cfdi(const QString& column) const
    {
        return read("SELECT " + column + " FROM FAC_ELEC_DATOS WHERE TIPO_CFDI=1 AND UUID=:U", {{"U", kUuid}});
    }
    // Has no ordering or key beyond the type, so it is meaningful while a single acknowledgement
    // exists; tests check acknowledgements() for 1 before relying on it.
    QVariant acknowledgement(const QString& column) const
    {
        return read("SELECT " + column + " FROM FAC_ELEC_DATOS WHERE TIPO_CFDI=50");
    }
    int acknowledgements() const { return read("SELECT COUNT(*) FROM FAC_ELEC_DATOS WHERE TIPO_CFDI=50").toInt(); }
    // Takes the log row with the highest ID_TRAN, that is, the latest attempt.
    QVariant attempt(const QString& column) const
    {
        return read("SELECT FIRST 1 " + column + " FROM FAC_ELEC_LOGS_TIMB ORDER BY ID_TRAN DESC");
    }
    // Reads the counter on a separate connection. Reading does not advance it: a test takes y
    // before an operation and finds y + 1 after it, however often it looked.
    int counter(const QString& letter) const
    {
        return withConnection(path, TestDb::USER_LINE, TestDb::PASSWORD_LINE,
                              [&](TCON_DB& own) { return TUTILS_DB::GET_FOLIO(letter, 0, own); });
    }
    // Lists the expressions of all calls the shared double received so far. Comparing it with a
    // one-element list therefore also proves that the SAT was asked once.
    QStringList satExpressions()
    {
        QStringList sent;
        for (const SoapCall& call : sat.soap().calls())
            sent << call.value("expresionImpresa");
        return sent;
    }
    // The builder's connection holds nothing: what the operation did is committed or gone.
    bool connectionIdle() const { return !conn->DBT_->inTransaction(); }

    QTemporaryDir work;
    QString previous;
    QString path;
    std::unique_ptr<TCON_DB> conn;
    Progress progress;
    // Declared before the doubles because members are constructed in declaration order and each
    // double is handed this ledger; they are also destroyed before it.
    SatLedger ledger;
    RestStampDouble rest{ledger, kToken};
    SatStatusDouble sat{ledger};
    ProFactDouble proFact{ledger};
};

TEST_F(Cfdi40Cancel, TheRestProviderCancelsAndTheSatsConfirmationIsRecorded)
{
    provider(5, rest.baseUrl());
    // Both counters are noted before the call, so the numbers given to the acknowledgement can be
    // predicted as y + 1 and u + 1.
    const int y = counter("Y"), u = counter("U");
    const TRESULT_WS r = cancel();
    EXPECT_TRUE(r.CORRECTO) << r.ERROR.toStdString();
    EXPECT_EQ(r.CODIGO, "OK");
    EXPECT_TRUE(progress.positions.isEmpty());

    ASSERT_EQ(rest.requests().size(), 1);
    // The path is issuer, UUID and reason "02". The last argument of cancel() is empty, and the
    // path accordingly ends right after the reason.
    EXPECT_EQ(rest.requests()[0].target, "/cfdi33/cancel/EKU9003173C9/" + kUuid.toUtf8() + "/02/");
    EXPECT_EQ(satExpressions(), QStringList{kExpression});

    ASSERT_EQ(acknowledgements(), 1);
    EXPECT_EQ(acknowledgement("XML").toString(), r.RESULTADO);
    EXPECT_TRUE(r.RESULTADO.startsWith("<Acuse ") && r.RESULTADO.contains(kUuid)) << r.RESULTADO.toStdString();
    // The acknowledgement takes its own folio from counter U and its ID_TRAN from counter Y. The
    // log row checked below has the same y + 1, which is what ties the attempt to its receipt.
    EXPECT_EQ(acknowledgement("FOLIO_CFDI").toInt(), u + 1);
    EXPECT_EQ(acknowledgement("ID_TRAN").toInt(), y + 1);
    EXPECT_EQ(acknowledgement("FOLIO_APLICADO_CFDI").toInt(), 2001);
    EXPECT_EQ(acknowledgement("SERIE_FOLIO_APLICADO").toString(), "F");
    EXPECT_EQ(acknowledgement("SERIE_FOLIO_REMISION").toString(), "F");
    // Nineteen characters is a date and time to the second, as in 2024-03-01T10:16:02.
    EXPECT_EQ(acknowledgement("FECHATIMBRADO").toString().size(), 19);
    // STATUS goes from 0 (stamped) to 5 (cancelled); an accepted request that the SAT has not
    // confirmed stays at 1.
    EXPECT_EQ(cfdi("STATUS").toInt(), 5);
    EXPECT_EQ(cfdi("LOG_CANCELACION").toString(), kRemark);
    EXPECT_TRUE(connectionIdle());

    EXPECT_EQ(attempt("ID_TRAN").toInt(), y + 1);
    EXPECT_EQ(attempt("TIPO_CFDI").toInt(), 50);
    // In the log, 100 marks an accepted attempt and 0 a failed one.
    EXPECT_EQ(attempt("STATUS").toInt(), 100);
    EXPECT_EQ(attempt("ID_MOTIVO_CANCEL").toString(), "02");

    // The three traces are compared byte for byte, CRLF and spelling included, so adding, dropping
    // or reordering a trace line in the builder breaks this test.
    EXPECT_EQ(readAll(work.filePath("log2cancel.txt")), "before CANCELAR_CFDI\r\nafter CANCELAR_CFDI\r\n");
    EXPECT_EQ(readAll(work.filePath("LOGCANCELINSTATUS.TXT")),
              "IN TO GET_STATUS_CFDI\r\nIN WS_BEAN.ID_WS\r\nBEFORE WS.GET_STATUS_CFDI\r\nAFTER WS.GET_STATUS_CFDI\r\n"
              "BEFORE READ_RESULT_CONSULTA_CFDI_CONECTIA\r\nAFTER READ_RESULT_CONSULTA_CFDI_CONECTIA\r\nTRY\r\n"
              "FINAL TRYE\r\n");
    EXPECT_EQ(readAll(work.filePath("WS_STATUS.txt")), "BEFORE GetIConsultaCFDIService\r\nexpresionImpresa"
                                                           + kExpression.toUtf8()
                                                           + "\r\nAFTER GetIConsultaCFDIService\r\n");

    // Cancelled once: a second request reaches nobody.
    EXPECT_EQ(errorOf([&] { cancel(); }), kCancelled);
    EXPECT_EQ(rest.requests().size(), 1);
    EXPECT_EQ(acknowledgements(), 1);
    EXPECT_TRUE(connectionIdle());
}

TEST_F(Cfdi40Cancel, StatusAtTheSoapProviderOrAtTheSat)
{
    const QString stamped = stamped40();
    // An empty codigo means the status text is not compared, for cases that are about the
    // expression sent.
    struct Case {
        const char* name;
        int provider;
        std::function<void()> prepare;
        QString codigo;
        QString sent;  // the SAT's expression; empty: the SAT is not asked
    };
    // The prepare lambdas capture the fixture by reference and run inside the loop, after the
    // common reset; nothing here has touched the database yet.
    const QList<Case> cases{
        {"the SOAP provider on a fresh stamp", 3, [] {},
         "EstadoComprobante:Vigente  EstadoCancelacion:  EsCancelable:SI", ""},
        {"the SOAP provider's own spelling stays", 3, [&] { proFact.script.cancelable = "False"; },
         "EstadoComprobante:Vigente  EstadoCancelacion:  EsCancelable:False", ""},
        {"the SAT on a fresh stamp", 5, [] {},
         "EstadoComprobante:Vigente  EstadoCancelacion:  EsCancelable:Cancelable sin aceptación", kExpression},
        {"the SAT after a cancellation", 5, [&] { ledger.cancelled(kUuid); },
         "EstadoComprobante:Cancelado  EstadoCancelacion:Cancelado sin aceptación  EsCancelable:No cancelable",
         kExpression},
        {"a UUID the SAT does not know", 5, [&] { ledger.set(kUuid, SatStatus::notFound()); },
         "EstadoComprobante:No Encontrado  EstadoCancelacion:  EsCancelable:", kExpression},
        {"a seal of 5 characters goes whole", 5,
         [&] {
             // A seal shorter than the 8 characters normally taken must be used whole. The UPDATE
             // needs no WHERE because the loop has just deleted the other rows.
             sql("UPDATE FAC_ELEC_DATOS SET XML=:X",
                 {{"X", QString(stamped).replace(" Sello=\"QmFzZTY0U2VsbG8=\"", " Sello=\"AbCdE\"")}});
         },
         "", QString(kExpression).replace("&fe=U2VsbG8=", "&fe=AbCdE")},
        {"the total as written", 5,
         [&] {
             // The total is copied as the XML spells it: 1160.5000 keeps its four decimals,
             // although the row's TOTAL column says 1160.
             sql("UPDATE FAC_ELEC_DATOS SET XML=:X",
                 {{"X", QString(stamped).replace(" Total=\"1160.00\"", " Total=\"1160.5000\"")}});
         },
         "", QString(kExpression).replace("&tt=1160.00&", "&tt=1160.5000&")},
        {"an RFC with an ampersand", 5,
         [&] {
             // The ampersand stays escaped in the expression, so the RFC is sent as
             // S&amp;S010101AA1 and not with a bare ampersand.
             sql("UPDATE FAC_ELEC_DATOS SET XML=:X",
                 {{"X", QString(stamped).replace("Rfc=\"EKU9003173C9\"", "Rfc=\"S&amp;S010101AA1\"")}});
         },
         "", QString(kExpression).replace("re=EKU9003173C9", "re=S&amp;S010101AA1")},
        // The note numbered as this CFDI (F-2001) holds another document.
        {"the keys of the CFDI's own row", 5,
         [&] {
             // This row belongs to note 2001, the number the invoice under test has as its CFDI
             // folio. A lookup by note would pick it up and send issuer AAA010101AAA; the
             // unchanged expression proves that it does not.
             storeCfdi("11111111-2222-4333-8444-555555555555", 2002, 2001,
                       QString(stamped).replace("Rfc=\"EKU9003173C9\"", "Rfc=\"AAA010101AAA\""));
         },
         "", kExpression},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Cases alter the ledger, the script, the XML and the rows, so all of these are restored
        // first. c.prepare() must come last or the reset would undo it.
        ledger.stamped(kUuid);
        proFact.script.cancelable.reset();
        sql("UPDATE FAC_ELEC_DATOS SET XML=:X WHERE UUID=:U", {{"X", stamped}, {"U", kUuid}});
        sql("DELETE FROM FAC_ELEC_DATOS WHERE UUID<>:U", {{"U", kUuid}});
        provider(c.provider, c.provider == 3 ? proFact.soap().url() : rest.baseUrl());
        c.prepare();
        // Calls accumulate over the cases, so each one is measured against the count just before
        // its own query.
        const qsizetype asked = sat.soap().calls().size();

        const TRESULT_WS r = status();
        EXPECT_TRUE(r.CORRECTO) << r.ERROR.toStdString();
        ASSERT_TRUE(r.CANCEL_cFDI);
        if (!c.codigo.isEmpty()) {
            EXPECT_EQ(r.CODIGO, c.codigo);
        }
        EXPECT_EQ(r.CODIGO, r.CANCEL_cFDI->CODIGO());
        if (c.sent.isEmpty()) {
            EXPECT_EQ(sat.soap().calls().size(), asked);
        } else {
            ASSERT_EQ(sat.soap().calls().size(), asked + 1);
            EXPECT_EQ(satExpressions().last(), c.sent);
            ASSERT_TRUE(r.consultaSAT_conectia);
            EXPECT_EQ(r.RESULTADO, r.consultaSAT_conectia->Estado.value_or("") + " - "
                                       + r.consultaSAT_conectia->EsCancelable.value_or(""));
        }
    }
    // After the last case the ledger again shows a fresh stamp, so the joined text can be checked
    // once against its literal value.
    EXPECT_EQ(status().RESULTADO, "Vigente - Cancelable sin aceptación");
    EXPECT_TRUE(rest.requests().isEmpty());
}

// A status call that failed has no reply: the result comes back without status fields.
TEST_F(Cfdi40Cancel, AFailedStatusCallIsReturnedAsItCame)
{
    provider(5, rest.baseUrl(), kRefused);
    TRESULT_WS r = status();
    EXPECT_FALSE(r.CORRECTO);
    EXPECT_FALSE(r.CANCEL_cFDI);
    EXPECT_FALSE(r.consultaSAT_conectia);
    // A connection that fails leaves CODIGO empty and the address in ERROR, while the SOAP fault
    // further down comes back with the code -001.
    EXPECT_EQ(r.CODIGO, "");
    EXPECT_TRUE(r.ERROR.contains("127.0.0.1:1")) << r.ERROR.toStdString();
    const QString trace = QString::fromUtf8(readAll(work.filePath("WS_STATUS.txt")));
    EXPECT_TRUE(trace.contains("\r\nerror on load ws:")) << trace.toStdString();

    provider(3, proFact.soap().url());
    proFact.soap().script({{Step::Fault}});
    r = status();
    EXPECT_FALSE(r.CORRECTO);
    EXPECT_FALSE(r.CANCEL_cFDI);
    EXPECT_EQ(r.CODIGO, "-001");

    // An unknown UUID raises an error instead of returning a failed result, so callers have to
    // handle both forms.
    EXPECT_EQ(errorOf([&] { status("00000000-0000-4000-8000-000000000000"); }),
              "No existe el folio el SAT para obtener estatus favor de verificar");
    // The first query went to the refused port and the unknown UUID reached nobody, which leaves
    // the faulted SOAP call as the only one recorded.
    EXPECT_EQ(sat.soap().calls().size(), 0);
    EXPECT_EQ(proFact.soap().calls().size(), 1);
}

// A refusal must leave a log row with the provider's reason but no trace on the invoice, and must
// not lead to a status query, which is reserved for answers that may mean cancelled.
TEST_F(Cfdi40Cancel, ARejectionLeavesTheCfdiAsItWas)
{
    provider(3, proFact.soap().url());
    proFact.soap().script({{Step::Reject}});
    const TRESULT_WS r = cancel();
    EXPECT_FALSE(r.CORRECTO);
    EXPECT_EQ(r.CODIGO, "301");
    EXPECT_EQ(cfdi("STATUS").toInt(), 0);
    EXPECT_TRUE(cfdi("LOG_CANCELACION").isNull());
    EXPECT_EQ(acknowledgements(), 0);
    EXPECT_TRUE(connectionIdle());
    EXPECT_EQ(attempt("TIPO_CFDI").toInt(), 50);
    EXPECT_EQ(attempt("STATUS").toInt(), 0);
    EXPECT_EQ(attempt("DESC_RESULT").toString(), "XML mal formado");
    EXPECT_TRUE(sat.soap().calls().isEmpty());
    EXPECT_EQ(proFact.soap().calls().size(), 1);  // no status query
}

// The provider accepted, the SAT does not show the CFDI cancelled (yet): it stays requested.
TEST_F(Cfdi40Cancel, AnAcceptedCancellationTheSatDoesNotConfirmStaysRequested)
{
    SatStatus needsAcceptance;
    needsAcceptance.esCancelable = QString("Cancelable con aceptación");
    const struct {
        const char* name;
        SatStatus sat;
        QString satUrl;
        // asked is how many queries the shared SAT double should gain: 1 when it answers, 0 when
        // row 6 points to the refused port and the double is bypassed.
        int asked;
    } cases[] = {{"the receiver must accept", needsAcceptance, {}, 1}, {"the SAT does not answer", {}, kRefused, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Both cases cancel the same invoice, so the request left by the previous one is wiped,
        // remark included; otherwise the second case could pass on old values.
        sql("UPDATE FAC_ELEC_DATOS SET STATUS=0, LOG_CANCELACION=NULL");
        ledger.set(kUuid, c.sat);
        provider(5, rest.baseUrl(), c.satUrl);
        const qsizetype asked = sat.soap().calls().size();
        const TRESULT_WS r = cancel();
        EXPECT_TRUE(r.CORRECTO);
        EXPECT_EQ(r.CODIGO, "OK");
        EXPECT_EQ(cfdi("STATUS").toInt(), 1);
        EXPECT_EQ(cfdi("LOG_CANCELACION").toString(), kRemark);
        EXPECT_EQ(acknowledgements(), 0);
        EXPECT_EQ(sat.soap().calls().size(), asked + c.asked);
        EXPECT_TRUE(connectionIdle());
    }
}

// "202": the SAT had it cancelled before; the status is asked and the cancellation recorded,
// with its description for want of a receipt.
TEST_F(Cfdi40Cancel, ACancellationTheSatAlreadyShowsIsRecorded)
{
    ledger.cancelled(kUuid);
    provider(5, rest.baseUrl());
    const TRESULT_WS r = cancel();
    // The call reports failure because the provider refused it, yet the cancellation is recorded;
    // callers must not read CORRECTO false as "nothing changed".
    EXPECT_FALSE(r.CORRECTO);
    EXPECT_EQ(r.CODIGO, "202");
    EXPECT_EQ(satExpressions(), QStringList{kExpression});
    ASSERT_EQ(acknowledgements(), 1);
    EXPECT_EQ(acknowledgement("XML").toString(), kDescription);
    EXPECT_EQ(cfdi("STATUS").toInt(), 5);
    EXPECT_EQ(attempt("STATUS").toInt(), 0);
    EXPECT_EQ(attempt("DESC_RESULT").toString(), "UUID Previamente cancelado");

    // The SOAP provider answers the same.
    sql("DELETE FROM FAC_ELEC_DATOS WHERE TIPO_CFDI=50");
    // Back to 0, since a CFDI at 5 is refused before any provider is asked and the second half
    // would test nothing.
    sql("UPDATE FAC_ELEC_DATOS SET STATUS=0");
    provider(3, proFact.soap().url());
    EXPECT_EQ(cancel().CODIGO, "202");
    EXPECT_EQ(acknowledgements(), 1);
    EXPECT_EQ(cfdi("STATUS").toInt(), 5);
}

TEST_F(Cfdi40Cancel, NothingToCancelAsksNobody)
{
    provider(5, rest.baseUrl());
    EXPECT_EQ(errorOf([&] {
                  TCFDI_4_0(*conn).CACELAR_CFDI(1, "00000000-0000-4000-8000-000000000000", kEmisor, progress, kRemark,
                                                "02", "");
              }),
              "No existe el folio el SAT para cancelar favor de verificar");
    // With STATUS 5 stored, the refusal comes from the database alone. Together with the unknown
    // UUID above, it shows that no request is sent and no attempt is logged.
    sql("UPDATE FAC_ELEC_DATOS SET STATUS=5");
    EXPECT_EQ(errorOf([&] { cancel(); }), kCancelled);
    EXPECT_TRUE(rest.requests().isEmpty());
    EXPECT_EQ(read("SELECT COUNT(*) FROM FAC_ELEC_LOGS_TIMB").toInt(), 0);
    EXPECT_TRUE(connectionIdle());
}

// The receipt cannot be stored: the CFDI still shows the accepted request.
TEST_F(Cfdi40Cancel, AReceiptThatCannotBeStoredLeavesTheCfdiRequested)
{
    provider(5, rest.baseUrl());
    sql("CREATE EXCEPTION E_FALLA_PRUEBA 'FALLA DE PRUEBA'");
    // The trigger fails only for type 50, so the update of the invoice still works and the receipt
    // alone is lost.
    sql("CREATE TRIGGER FAC_ELEC_DATOS_FALLA FOR FAC_ELEC_DATOS BEFORE INSERT AS BEGIN "
        "IF (NEW.TIPO_CFDI = 50) THEN EXCEPTION E_FALLA_PRUEBA; END");
    const QString error = errorOf([&] { cancel(); });
    // The builder's text and the database error are joined without a separator, hence DATOSError.
    // Only the start is compared because the engine adds its own wording afterwards.
    EXPECT_TRUE(error.startsWith("CENCELADO EXITOSO, ERROR EN INSERTADO DE DATOSError INS_TIMBRE:"))
        << error.toStdString();
    EXPECT_TRUE(error.contains("FALLA DE PRUEBA"));
    // The accepted request survives the failed insert. Losing it would show the CFDI as untouched
    // although the provider has already taken the cancellation.
    EXPECT_EQ(cfdi("STATUS").toInt(), 1);
    EXPECT_EQ(cfdi("LOG_CANCELACION").toString(), kRemark);
    EXPECT_EQ(acknowledgements(), 0);
    EXPECT_TRUE(connectionIdle());
}

// The cancellation screen records what a status query already shows, without the provider.
TEST_F(Cfdi40Cancel, ACancellationTheStatusShowsIsRecordedWithoutTheProvider)
{
    provider(5, rest.baseUrl());
    // The order matters: Vigente leaves STATUS at 0, so Cancelado can still run. The other way
    // round, the second case would be refused as already cancelled.
    const struct {
        const char* name;
        bool cancelledAtSat;
    } cases[] = {{"Vigente", false}, {"Cancelado", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.cancelledAtSat)
            ledger.cancelled(kUuid);
        const TRESULT_WS shown = status();
        ASSERT_EQ(shown.CANCEL_cFDI->EdoCancel_cfdi, c.name);
        const int y = counter("Y"), u = counter("U");
        const TRESULT_WS r = TCFDI_4_0(*conn).CACELAR_CFDI_WITHOUT_LOAD_WS(1, kUuid, "", progress, kRemark, shown);
        EXPECT_EQ(r.CODIGO, shown.CODIGO);
        // Both counters move by one even in the Vigente case, where nothing is recorded, so gaps
        // in their numbering are normal.
        EXPECT_EQ(counter("Y"), y + 1);
        EXPECT_EQ(counter("U"), u + 1);
        EXPECT_EQ(acknowledgements(), c.cancelledAtSat ? 1 : 0);
        EXPECT_EQ(cfdi("STATUS").toInt(), c.cancelledAtSat ? 5 : 0);
        EXPECT_TRUE(connectionIdle());
        if (c.cancelledAtSat) {
            EXPECT_EQ(acknowledgement("XML").toString(), kDescription);
            EXPECT_EQ(acknowledgement("ID_TRAN").toInt(), y + 1);
            EXPECT_EQ(acknowledgement("FOLIO_CFDI").toInt(), u + 1);
            EXPECT_EQ(cfdi("LOG_CANCELACION").toString(), kRemark);
        }
    }
    EXPECT_TRUE(rest.requests().isEmpty());
    EXPECT_EQ(read("SELECT COUNT(*) FROM FAC_ELEC_LOGS_TIMB").toInt(), 0);
    // The status query still works on a cancelled CFDI; the refusal comes from the recording call,
    // which checks the stored STATUS.
    EXPECT_EQ(
        errorOf([&] { TCFDI_4_0(*conn).CACELAR_CFDI_WITHOUT_LOAD_WS(1, kUuid, "", progress, kRemark, status()); }),
        kCancelled);
}

// The workstation dies after the provider accepted and before the receipt is stored: nothing of
// the cancellation is left; the next request gets "202" and records it once.
TEST_F(Cfdi40Cancel, AKilledCancellationIsRecordedOnceByTheNextOne)
{
    {
        SatStatusDouble slowSat(ledger);
        // The SAT double holds its answer for 60 seconds, longer than the test waits, so the child
        // is caught after the provider's acceptance and before the confirmation.
        slowSat.soap().script({{Step::Accept, 60000}});
        provider(5, rest.baseUrl(), slowSat.soap().url());
        conn.reset();  // the embedded engine lets one process at a time open the database
        QString failure;
        ChildProgram workstation = startChild("cancela-cfdi40", {path}, &failure);
        ASSERT_TRUE(workstation.process) << failure.toStdString();
        QElapsedTimer waited;
        waited.start();
        // A request at the SAT double proves that the provider has already answered. The wait ends
        // after 30 seconds, so a child that never gets there fails the test instead of hanging it.
        while (slowSat.soap().requests().isEmpty() && waited.elapsed() < 30000)
            QThread::msleep(20);
        ASSERT_EQ(slowSat.soap().requests().size(), 1);
        EXPECT_EQ(rest.requests().size(), 1);
        workstation.process->kill();
        ASSERT_TRUE(workstation.waitForEnd(10000));
    }
    // Either 0 or 1 is acceptable here. What matters is that it is not 5, which would make the
    // next request be refused instead of completing the record.
    EXPECT_LT(cfdi("STATUS").toInt(), 5);
    EXPECT_EQ(acknowledgements(), 0);
    EXPECT_EQ(attempt("STATUS").toInt(), 100);  // the provider's answer is logged at once

    provider(5, rest.baseUrl());
    conn = std::make_unique<TCON_DB>(path, TestDb::USER_LINE, TestDb::PASSWORD_LINE);
    const TRESULT_WS r = cancel();
    EXPECT_EQ(r.CODIGO, "202");
    EXPECT_EQ(rest.requests().size(), 2);
    // The child's query went to the slow double, so the shared one has seen just the query of the
    // second request.
    EXPECT_EQ(satExpressions(), QStringList{kExpression});
    EXPECT_EQ(acknowledgements(), 1);
    EXPECT_EQ(acknowledgement("XML").toString(), kDescription);
    EXPECT_EQ(cfdi("STATUS").toInt(), 5);
}

// Two workstations on the server cancel the same CFDI at once: the second waits for the first,
// then finds it cancelled.
TEST_F(Cfdi40Cancel, TwoWorkstationsCancelItOnce)
{
    if (!TestServer::installed())
        GTEST_SKIP() << "sin servidor Firebird";
    TestServer server;
    // Replaces path with a database on the server, where several connections can work at once; the
    // fixture's conn is left unused in this test.
    prepare(server.freshCompany("cancel40_server"));
    provider(5, rest.baseUrl());
    // Holding the reply keeps the first cancellation open, with its row locks, for as long as the
    // test needs.
    rest.hold();
    TCON_DB first(path, TestDb::USER_LINE, TestDb::PASSWORD_LINE);
    TCON_DB second(path, TestDb::USER_LINE, TestDb::PASSWORD_LINE);
    TRESULT_WS accepted;
    QString failed;
    // errorOf turns an exception into text inside the thread; one that escaped a std::thread
    // function would end the whole program.
    std::thread a([&] { failed = errorOf([&] { accepted = cancel(&first); }); });
    QElapsedTimer waited;
    waited.start();
    // The second workstation starts only once the first has reached the provider, so which of them
    // owns the rows is settled and not left to scheduling.
    while (rest.requests().isEmpty() && waited.elapsed() < 30000)
        QThread::msleep(20);
    QString refused;
    std::thread b([&] { refused = errorOf([&] { cancel(&second); }); });
    // The second waits on the rows the first holds; only then does the provider answer the first.
    EXPECT_TRUE(waitForStatements(path, {.text = "WITH LOCK"}));
    rest.release();
    a.join();
    b.join();
    EXPECT_EQ(failed, "(no error)");
    EXPECT_TRUE(accepted.CORRECTO) << accepted.ERROR.toStdString();
    EXPECT_EQ(refused, kCancelled);
    EXPECT_EQ(rest.requests().size(), 1);
    EXPECT_EQ(acknowledgements(), 1);
    EXPECT_EQ(cfdi("STATUS").toInt(), 5);
    // The refused workstation leaves no log row, since it finds the CFDI cancelled before an
    // attempt is registered.
    EXPECT_EQ(read("SELECT COUNT(*) FROM FAC_ELEC_LOGS_TIMB").toInt(), 1);
}

TEST(SatStatusReplies, BothReadersGiveOneDictionary)
{
    const auto profact = [](const QString& cancelable) {
        return "<ResultadoServicioConsultaEstatusSat><RespuestaSat><CodigoEstatus>S</CodigoEstatus><EsCancelable>"
               + cancelable
               + "</EsCancelable><EstadoComprobante>Vigente</EstadoComprobante><EstadoCancelacion>En proceso"
                 "</EstadoCancelacion></RespuestaSat></ResultadoServicioConsultaEstatusSat>";
    };
    // Only the exact lower-case words true and false become SI and NO. Any other spelling passes
    // through unchanged, including False, TRUE and an empty value.
    const QList<std::pair<QString, QString>> cancelable{
        {"true", "SI"}, {"false", "NO"}, {"False", "False"}, {"TRUE", "TRUE"}, {"", ""}, {"Cancelable", "Cancelable"}};
    for (const auto& [sent, read] : cancelable)
        EXPECT_EQ(
            TCANCEL_CFDI::READ_RESULT_CONSULTA_CFDI(profact(sent)),
            (TMapString{{"EstadoComprobante", "Vigente"}, {"EstadoCancelacion", "En proceso"}, {"EsCancelable", read}}))
            << sent.toStdString();
    // An empty reply gives an empty map, while text that is not XML, or XML without
    // EstadoComprobante, raises an AppError.
    EXPECT_TRUE(TCANCEL_CFDI::READ_RESULT_CONSULTA_CFDI("").isEmpty());
    EXPECT_THROW(TCANCEL_CFDI::READ_RESULT_CONSULTA_CFDI("no es XML"), AppError);
    EXPECT_THROW(TCANCEL_CFDI::READ_RESULT_CONSULTA_CFDI(
                     QString(profact("true")).remove("<EstadoComprobante>Vigente</EstadoComprobante>")),
                 AppError);

    Acuse2 acuse;
    acuse.Estado = "Vigente";
    acuse.EsCancelable = "Cancelable sin aceptación";
    acuse.CodigoEstatus = "S - Comprobante obtenido satisfactoriamente.";
    const TCANCEL_CFDI read(TCANCEL_CFDI::READ_RESULT_CONSULTA_CFDI_CONECTIA(acuse));
    EXPECT_EQ(read.EdoCancel_cfdi, "Vigente");
    // The acuse was given no cancellation state, and that arrives as empty text. EdoCancel_cfdi
    // holds the document's state, as the line above shows, and EdoCFDI the cancellation's.
    EXPECT_EQ(read.EdoCFDI, "");
    EXPECT_EQ(read.EsCancelable, "Cancelable sin aceptación");
    // With all fields empty the three labels remain, separated by two blanks, so the code text is
    // never empty for an existing object.
    EXPECT_EQ(TCANCEL_CFDI().CODIGO(), "EstadoComprobante:  EstadoCancelacion:  EsCancelable:");
}

}  // namespace
