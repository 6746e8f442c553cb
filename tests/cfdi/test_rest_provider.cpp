/*
 * Drives stamping and cancelling through the REST provider against a local HTTP double, using a
 * real test database and a temporary working directory. The fixture inserts the service row
 * pointing at the double, builds an attempt with a new ID_TRAN, runs it through TWS and hands back
 * the result. Tests then compare three views of the same call: the request the double recorded,
 * the result returned, and the log row or trace file left behind. Scripted steps make the double
 * reject, break or flood a reply. A last test parses the reply classes alone, without network or
 * database.
 */
#include "RestStampDouble.h"
#include "Stamp.h"
#include "TestCa.h"
#include "cfdi/rules/TWS.h"
#include "cfdi/rules/TconectiaService.h"
#include "core/base/TCON_DB.h"
#include "core/base/TENCRYP_DECRYPT.h"
#include "platform/base/Cp1252.h"
#include "platform/net/NetError.h"
#include "platform/xml/TXMLDocument.h"
#include "support/TestDb.h"
#include "support/TestSql.h"
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

namespace {

const QString token = "tok-ABC.123";
// Cases further down alter the folio, emitter and total by replacing this exact text. If an
// attribute is reworded here without changing them, the replacement finds nothing and the altered
// stamp stays a good one. The accented name shows whether UTF-8 survives the round trip.
const QString sent = "<cfdi:Comprobante xmlns:cfdi=\"http://www.sat.gob.mx/cfd/4\" Version=\"4.0\" Serie=\"A\" "
                     "Folio=\"12\" Fecha=\"2024-05-10T10:00:00\" Sello=\"c2VsbG8=\" Total=\"116.00\"><cfdi:Emisor "
                     "Rfc=\"EKU9003173C9\" Nombre=\"JOSÉ ÑANDÚ\"/><cfdi:Complemento></cfdi:Complemento>"
                     "</cfdi:Comprobante>";

// Each test gets its own database copy, directory, ledger and double, so stamps and log rows do
// not carry over from one test to the next.
class RestProvider : public ::testing::Test {
protected:
    void SetUp() override
    {
        path = TestDb::freshCopy("rest");
        conn = std::make_unique<TCON_DB>(path, TestDb::USER_LINE, TestDb::PASSWORD_LINE);
        doc.LoadFromXML(sent.toUtf8());
        previous = QDir::currentPath();
        // The trace files xml.xml and CANCEL3.TXT are written relative to the current directory;
        // moving into the temporary one keeps them apart and lets the tests find them through
        // work.
        QDir::setCurrent(work.path());
    }
    // Runs before the members are destroyed, so the process has left the temporary directory by
    // the time QTemporaryDir removes it.
    void TearDown() override { QDir::setCurrent(previous); }

    // Leaves one active row with ID_WS 5, a number the tests expect in results and messages. A
    // test that calls this twice deletes the first row before. The token is stored encrypted, and
    // passing one other than the double's makes the double answer 401.
    void addRow(const QString& url, const QString& rowToken = token)
    {
        execCommitted(path,
                      "INSERT INTO FAC_ELEC_WS (ID_WS,DESC_WS,URL,ACTIVO,PASS,TIMEOUT,TOKEN) "
                      "VALUES (5,'CONECTIA',:URL,1,'',0,:TOKEN)",
                      {{"URL", url}, {"TOKEN", TENCRYP_DECRYPT::Cifrar(rowToken, CLAVE_CIFRADO)}});
    }
    TFCDI_BEAN attempt() const
    {
        TFCDI_BEAN bean;
        // A new ID_TRAN per attempt, starting at 501, keeps the log rows of repeated calls in one
        // test apart.
        bean.ID_TRAN = ++lastTran;
        bean.TIPO_CFDI = 1;
        bean.SERIE_CFDI = "A";
        bean.FOLIO_CFDI = 12;
        // The text to send travels in the bean, while the custom id is taken from the parsed doc.
        // A test that reloads doc changes the second and not the first.
        bean.XML_TO_SEND = sent;
        bean.SERIE_REMISION = "A";
        bean.FOLIO_REMISION = 12;
        return bean;
    }
    // Stamps the document through the active row; the attempt's ID_TRAN is lastTran.
    TRESULT_WS stamp()
    {
        TWS ws(*conn, 1);
        TFCDI_BEAN bean = attempt();
        ws.EXEC_WS_TIMBRADO(doc, {}, *conn, bean);
        return ws.RESULTADO;
    }
    // Cancels a CFDI with a fixed UUID, which the expected URLs repeat. The bean that
    // CANCELAR_CFDI returns is copied to record when the caller passes one; the result comes from
    // the TWS object, as in stamp().
    TRESULT_WS cancel(const QString& reason, const QString& substitute, TFCDI_BEAN* record = nullptr)
    {
        TWS ws(*conn, 1);
        TFCDI_BEAN stamped = attempt();
        stamped.UUID = "AAAA-1111";
        stamped.MOTIVO_CANCELACION = reason;
        stamped.UUID_SUSTITUYE = substitute;
        const TFCDI_BEAN result = ws.CANCELAR_CFDI(stamped, "EKU9003173C9", *conn);
        if (record)
            *record = result;
        return ws.RESULTADO;
    }
    // Reads one column of the log row of the latest attempt, so it must be called before the next
    // stamp() or cancel() moves lastTran on. It goes by path and not through conn, to see what was
    // committed.
    QVariant logged(const QString& column) const
    {
        return readCommitted(path, "SELECT " + column + " FROM FAC_ELEC_LOGS_TIMB WHERE ID_TRAN=:ID",
                             {{"ID", lastTran}});
    }

    QString path;
    std::unique_ptr<TCON_DB> conn;
    TXMLDocument doc;
    QTemporaryDir work;
    QString previous;
    // Mutable because attempt() is const and still has to advance it.
    mutable int lastTran = 500;
    // Must stay declared before rest, which is built with a reference to it; members are destroyed
    // in reverse order, so the ledger also outlives the double.
    SatLedger ledger;
    RestStampDouble rest{ledger, token};
};

TEST_F(RestProvider, IssueUploadsTheTraceFileWithTheBearerAndCustomId)
{
    addRow(rest.baseUrl());
    const TRESULT_WS r = stamp();

    ASSERT_EQ(rest.requests().size(), 1);
    const HttpRecord request = rest.requests().first();
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.target, "/cfdi33/issue/v4/");
    EXPECT_TRUE(request.headerLines.contains("Authorization:Bearer " + token.toUtf8()));
    // Date, series, folio and emitter RFC joined by underscores. Raw header lines are compared, so
    // the two spaces after the colon count, as does their absence after Authorization.
    EXPECT_TRUE(request.headerLines.contains("customid:  2024-05-10T10:00:00_A_12_EKU9003173C9"));
    const RestUpload upload = uploadOf(request);
    EXPECT_EQ(upload.name, "XML");
    EXPECT_EQ(upload.fileName, "xml.xml");
    EXPECT_EQ(upload.contentType, "multipart/form-data");
    // The upload is the document preceded by the UTF-8 byte order mark and followed by a line end.
    // The trace file on disk must hold the same bytes.
    const QByteArray file = "\xEF\xBB\xBF" + sent.toUtf8() + "\r\n";
    EXPECT_EQ(upload.data, file);
    QFile trace(work.filePath("xml.xml"));
    ASSERT_TRUE(trace.open(QIODevice::ReadOnly));
    EXPECT_EQ(trace.readAll(), file);

    EXPECT_TRUE(r.CORRECTO);
    EXPECT_EQ(r.CODIGO, "OK");
    EXPECT_EQ(r.GET_IDWS(), 5);
    EXPECT_TRUE(r.RESULTADO.startsWith("<tfd:TimbreFiscalDigital")) << r.RESULTADO.toStdString();
    EXPECT_TRUE(r.RESULTADO.contains(rest.uuid));
    EXPECT_TRUE(r.XML_RESULT.contains("JOSÉ ÑANDÚ"));
    EXPECT_TRUE(r.XML_RESULT.contains(r.RESULTADO));
    ASSERT_TRUE(r.resultConectia && r.resultConectia->FData);
    EXPECT_EQ(r.resultConectia->FData->FUuid, rest.uuid);
    // QDateTime compares instants, so reading the stamp's time as local time would fail on a
    // machine outside UTC.
    EXPECT_EQ(r.resultConectia->FData->FFechaTimbrado, QDateTime(QDate(2024, 5, 10), QTime(12, 30, 45), Qt::UTC));
    EXPECT_FALSE(r.LIST_ERRORS);
    EXPECT_EQ(logged("STATUS").toInt(), 100);
    EXPECT_EQ(logged("DESC_RESULT").toString(), r.RESULTADO);
    // The log keeps the document as given, without the mark and line end added for the upload.
    EXPECT_EQ(logged("XML").toString(), sent);
}

TEST_F(RestProvider, AnEmptyDocumentStillSendsItsCustomId)
{
    addRow(rest.baseUrl());
    doc.LoadFromXML("<cfdi:Comprobante xmlns:cfdi=\"http://www.sat.gob.mx/cfd/4\" Version=\"4.0\"/>");
    // Four absent values still leave their three separators, so the id is never an empty header.
    EXPECT_EQ(TconectiaService::getIDCostumer(doc), "___");
    stamp();
    ASSERT_EQ(rest.requests().size(), 1);
    EXPECT_TRUE(rest.requests().first().headerLines.contains("customid:  ___"));
}

TEST_F(RestProvider, RejectionsFailWithTheTwoMessageLines)
{
    struct Case {
        const char* name;
        QString rowToken;
        QString message;
        QString detail;
        QStringList errors;
    };
    // The last case uses this message with a detail that holds no stamp, so it has to remain a
    // failure. The test after this one covers the same kind of rejection with a stamp to recover.
    const QString before = "307. El comprobante contiene un timbre previo.";
    const QList<Case> cases{
        {"wrong token: HTTP 401", "otro", {}, {}, {"401", "Token de acceso no válido"}},
        {"rejected document: HTTP 400",
         token,
         {},
         {},
         {"301. XML mal formado.", "El comprobante no cumple con el estándar."}},
        {"stamped before, no stamp in the detail", token, before, "sin timbre", {before, "sin timbre"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Removes the row of the previous case, since the next one is added under the same ID_WS
        // with another token.
        execCommitted(path, "DELETE FROM FAC_ELEC_WS");
        addRow(rest.baseUrl(), c.rowToken);
        // The double keeps these texts once set. The case that sets them comes last; one added
        // after it with an empty message would inherit them.
        if (!c.message.isEmpty()) {
            rest.rejectMessage = c.message;
            rest.rejectDetail = c.detail;
        }
        rest.script({{Step::Reject}});
        const TRESULT_WS r = stamp();
        EXPECT_FALSE(r.CORRECTO);
        ASSERT_TRUE(r.LIST_ERRORS);
        EXPECT_EQ(*r.LIST_ERRORS, c.errors);
        // The same two lines arrive twice: as a list, and joined by a line break in ERROR, which
        // is also what the log stores.
        EXPECT_EQ(r.ERROR, c.errors.join('\n'));
        EXPECT_EQ(logged("DESC_RESULT").toString(), r.ERROR);
        // A rejection by the provider leaves the code empty, unlike a failed call, which gives
        // -001.
        EXPECT_EQ(r.CODIGO, "");
        EXPECT_EQ(r.RESULTADO, "");
        EXPECT_EQ(logged("STATUS").toInt(), 0);
    }
}

TEST_F(RestProvider, AStampedBeforeRejectionTakesTheEarlierStamp)
{
    addRow(rest.baseUrl());
    const TRESULT_WS first = stamp();
    // Nothing is scripted: the double knows the document from the first call. This attempt has its
    // own ID_TRAN, so the status read at the end belongs to the second call.
    const TRESULT_WS again = stamp();
    // The second attempt does reach the provider; the earlier stamp is taken from its answer and
    // not from a local copy.
    ASSERT_EQ(rest.requests().size(), 2);
    EXPECT_TRUE(again.CORRECTO);
    EXPECT_EQ(again.CODIGO, "OK");
    EXPECT_EQ(again.RESULTADO, first.RESULTADO);
    EXPECT_EQ(again.XML_RESULT, first.XML_RESULT);
    ASSERT_TRUE(again.resultConectia && again.resultConectia->FData);
    EXPECT_EQ(again.resultConectia->FData->FCfdi, first.XML_RESULT);
    EXPECT_EQ(again.resultConectia->FData->FUuid, rest.uuid);
    // Date and time are compared separately, which leaves the time zone out of the check.
    EXPECT_EQ(again.resultConectia->FData->FFechaTimbrado.date(), QDate(2024, 5, 10));
    EXPECT_EQ(again.resultConectia->FData->FFechaTimbrado.time(), QTime(12, 30, 45));
    EXPECT_EQ(logged("STATUS").toInt(), 100);
}

TEST_F(RestProvider, TransportAndReplyFailuresAreCalls)
{
    addRow(rest.baseUrl());
    // A reply that cannot be parsed, an HTTP 500 and a closed connection must look alike to the
    // caller: code -001 and a single error line equal to ERROR.
    for (Step step : {Step::NotXml, Step::Http500, Step::Close}) {
        SCOPED_TRACE(int(step));
        rest.script({{step}});
        const TRESULT_WS r = stamp();
        EXPECT_FALSE(r.CORRECTO);
        EXPECT_EQ(r.CODIGO, "-001");
        EXPECT_FALSE(r.ERROR.isEmpty());
        ASSERT_TRUE(r.LIST_ERRORS);
        EXPECT_EQ(*r.LIST_ERRORS, QStringList{r.ERROR});
        EXPECT_EQ(logged("STATUS").toInt(), 0);
        EXPECT_EQ(logged("DESC_RESULT").toString(), r.ERROR);
    }
}

// Replies that are no stamp, or say nothing, or never end: each a failure with its reason, the
// reply's text in the message and the log cut to 2,000 characters.
TEST_F(RestProvider, RepliesThatAreNoStampFailWithAReason)
{
    addRow(rest.baseUrl());
    const QString noStamp = "Error: EL PROVEEDOR NO DEVOLVIO UN CFDI TIMBRADO VALIDO";
    const QString noDetail = "Error: RESPUESTA DEL PROVEEDOR SIN DETALLE: ID_WS 5, HTTP 200";
    // A good answer for the document sent. The altered cases change one thing in it, so a refusal
    // can be put down to that change.
    const QString stamped = stamp::stamped(sent, rest.uuid);
    // Wraps a document in a well-formed success reply. The cases pass "X" as uuid, so the JSON
    // around the document is the same in all of them and the document decides.
    const auto data = [](const QString& cfdi, const QString& uuid) {
        return QJsonDocument(QJsonObject{{"data", QJsonObject{{"cfdi", cfdi}, {"uuid", uuid}}}}).toJson();
    };
    struct Case {
        const char* name;
        Scripted step;
        QString error;  // empty: starts with the prefix below
        QString prefix;
    };
    // The version case includes the UUID attribute in its search text so that it hits the stamp's
    // Version and not the one of the Comprobante. The flood announces no end and sends up to 40
    // MiB, which has to go past the size limit.
    const QList<Case> cases{
        {"a cut document", {Step::Body, 0, data("<cfdi:Comprobante", "X")}, noStamp, {}},
        {"another document", {Step::Body, 0, data("<a/>", "X")}, noStamp, {}},
        {"the stamp without UUID", {Step::Body, 0, data(QString(stamped).replace(rest.uuid, ""), "X")}, noStamp, {}},
        {"another folio", {Step::Body, 0, data(QString(stamped).replace(" Folio=\"12\"", " Folio=\"13\""), "X")},
         noStamp, {}},
        {"another emitter",
         {Step::Body, 0, data(QString(stamped).replace("Rfc=\"EKU9003173C9\"", "Rfc=\"XIA190128J61\""), "X")},
         noStamp, {}},
        {"another total",
         {Step::Body, 0, data(QString(stamped).replace("Total=\"116.00\"", "Total=\"117.00\""), "X")}, noStamp,
         {}},
        {"a stamp of version 1.0",
         {Step::Body, 0, data(QString(stamped).replace("Version=\"1.1\" UUID", "Version=\"1.0\" UUID"), "X")},
         noStamp, {}},
        {"success without data", {Step::Body, 0, R"({"status":"success"})"}, noDetail, {}},
        {"empty message and detail", {Step::Body, 0, R"({"data":null,"message":"","messageDetail":" "})"}, noDetail, {}},
        {"a long reply that is no JSON", {Step::Body, 0, QByteArray(100000, 'x')}, {},
         "Respuesta no válida del servicio de timbrado: xxxx"},
        {"a reply past the limit", {Step::Flood, 0, {}, 40 * 1024 * 1024}, {},
         "Error: RESPUESTA DEMASIADO GRANDE DE 127.0.0.1:"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        rest.script({c.step});
        const TRESULT_WS r = stamp();
        EXPECT_FALSE(r.CORRECTO);
        // Only OK is ruled out, because these failures do not have to share one code.
        EXPECT_NE(r.CODIGO, "OK");
        if (c.error.isEmpty())
            EXPECT_TRUE(r.ERROR.startsWith(c.prefix)) << r.ERROR.left(200).toStdString();
        else
            EXPECT_EQ(r.ERROR, c.error);
        // Leaves 100 characters for the prefix around an excerpt of 2,000. The reply of 100,000
        // characters would break this if it were passed on whole.
        EXPECT_LE(r.ERROR.size(), 2100);
        ASSERT_TRUE(r.LIST_ERRORS);
        // Guards the case with blank message and detail, where copying the two lines would give a
        // list with nothing to read.
        EXPECT_FALSE(r.LIST_ERRORS->join("").trimmed().isEmpty());
        EXPECT_EQ(logged("STATUS").toInt(), 0);
        // ERROR may run past 2,000 characters because of its prefix, so the log text is compared
        // with the excerpt of it.
        EXPECT_EQ(logged("DESC_RESULT").toString(), net::replyExcerpt(r.ERROR));
        // A document refused as a stamp must not be stored as the stamped XML, even though the
        // provider answered with success.
        EXPECT_TRUE(logged("XML_TIMBRADO").isNull());
    }

    // The stamp of the document sent counts.
    const TRESULT_WS good = stamp();
    EXPECT_TRUE(good.CORRECTO) << good.ERROR.toStdString();
    EXPECT_EQ(logged("STATUS").toInt(), 100);
    EXPECT_EQ(logged("XML_TIMBRADO").toString(), good.XML_RESULT);
}

TEST_F(RestProvider, HttpsSpeaksTls12AndFollowsRedirects)
{
    // Shares the ledger and token with the plain double but listens with a certificate from the
    // test CA, so the client has to accept that CA for the call to work.
    RestStampDouble secure(ledger, token, TestCa::trusted().serverContext());
    addRow(secure.baseUrl());
    // Without this check, a double that fell back to plain HTTP would be noticed only at the TLS
    // version below.
    ASSERT_TRUE(secure.baseUrl().startsWith("https"));
    secure.script({{Step::Redirect}});
    const TRESULT_WS r = stamp();
    EXPECT_TRUE(r.CORRECTO) << r.ERROR.toStdString();
    // One request gets the redirect and one follows it. The second must still be a POST, since a
    // client that turned it into a GET would lose the upload.
    ASSERT_EQ(secure.requests().size(), 2);
    EXPECT_EQ(secure.requests().last().method, "POST");
    EXPECT_EQ(secure.requests().last().tlsVersion, "TLSv1.2");
}

TEST_F(RestProvider, CancelPostsTheReasonAndTheSubstituteOnlyFor01)
{
    addRow(rest.baseUrl());
    // The path is emitter, UUID, reason and, for 01, the substitute. Reason 02 drops a substitute
    // even when one is given, and 01 without one ends after the reason with no empty segment.
    const QList<std::tuple<QString, QString, QByteArray>> cases{
        {"02", "BBBB-2222", "/cfdi33/cancel/EKU9003173C9/AAAA-1111/02/"},
        {"01", "BBBB-2222", "/cfdi33/cancel/EKU9003173C9/AAAA-1111/01/BBBB-2222/"},
        {"01", "", "/cfdi33/cancel/EKU9003173C9/AAAA-1111/01/"},
    };
    for (const auto& [reason, substitute, target] : cases) {
        SCOPED_TRACE(target.toStdString());
        TFCDI_BEAN record;
        const TRESULT_WS r = cancel(reason, substitute, &record);
        const HttpRecord request = rest.requests().last();
        EXPECT_EQ(request.method, "POST");
        EXPECT_EQ(request.target, target);
        // The whole request is in the URL; the JSON content type is sent even though the body is
        // empty.
        EXPECT_EQ(request.body, "");
        EXPECT_EQ(request.header("Accept"), "application/json");
        EXPECT_EQ(request.header("Content-Type"), "application/json");
        EXPECT_TRUE(request.headerLines.contains("Authorization:Bearer " + token.toUtf8()));
        EXPECT_TRUE(r.CORRECTO);
        EXPECT_EQ(r.CODIGO, "OK");
        EXPECT_TRUE(r.RESULTADO.startsWith("<Acuse")) << r.RESULTADO.toStdString();
        // The acknowledgement reaches the caller both ways, in the result and in the bean's XML,
        // with status 100 as for a stamp.
        EXPECT_EQ(record.XML, r.RESULTADO);
        EXPECT_EQ(record.STATUS, 100);
    }
    // Three cancellations have run by now and the file holds the four lines of one, so each call
    // starts it afresh.
    EXPECT_EQ(cp1252::readLines(work.filePath("CANCEL3.TXT")),
              (QStringList{"BEFORE LOADDAO", "AFTER LOADDAO", "BEFORE LOAD WSD CONECTIA", "AFTER LOAD WSD CONECTIA"}));
}

TEST_F(RestProvider, CancelRejectionsAndFailures)
{
    addRow(rest.baseUrl());
    rest.script({{Step::Reject}});
    TFCDI_BEAN record;
    TRESULT_WS r = cancel("02", "", &record);
    EXPECT_FALSE(r.CORRECTO);
    // Here the code and the text come apart, 205 and its message, whereas a rejected stamp leaves
    // CODIGO empty.
    EXPECT_EQ(r.ERROR, "UUID no existe");
    EXPECT_EQ(r.CODIGO, "205");
    EXPECT_EQ(record.STATUS, 0);
    // A rejection leaves by the exception path, so this line ends the trace in place of the AFTER
    // one.
    EXPECT_EQ(cp1252::readLines(work.filePath("CANCEL3.TXT")).last(), "IN TRYEXCEPT LOAD WSD CONECTIA");

    rest.script({{Step::NotXml}});
    r = cancel("02", "");
    EXPECT_FALSE(r.CORRECTO);
    EXPECT_EQ(r.CODIGO, "-001");
    EXPECT_FALSE(r.ERROR.isEmpty());

    // Nobody listens: the transport's own text is read as the reply.
    execCommitted(path, "DELETE FROM FAC_ELEC_WS");
    // The old row has to go first, or the double would still be a candidate for the call. The
    // error must name the host and port tried.
    addRow("http://127.0.0.1:1");
    r = cancel("02", "");
    EXPECT_EQ(r.CODIGO, "-001");
    EXPECT_TRUE(r.ERROR.contains("127.0.0.1:1")) << r.ERROR.toStdString();
}

TEST(ConectiaReplies, MembersAreTheFieldNamesAndDatesAreUtc)
{
    // The inner status and the outer one hold different words, so mixing up the two levels would
    // show. The date has no offset and is expected as UTC.
    const TStampResponseV4 reply = TStampResponseV4::FromJsonString(
        R"({"data":{"cadenaOriginalSAT":"||1.1|U|","cfdi":"<x/>","fechaTimbrado":"2024-05-10T12:30:45",)"
        R"("noCertificadoCFDI":"1","noCertificadoSAT":"2","qrCode":"Q","selloCFDI":"S1","selloSAT":"S2",)"
        R"("uuid":"U","status":"success"},"message":"m","messageDetail":"d","status":"ok"})");
    ASSERT_TRUE(reply.FData);
    EXPECT_EQ(reply.FData->FCadenaOriginalSAT, "||1.1|U|");
    EXPECT_EQ(reply.FData->FCfdi, "<x/>");
    EXPECT_EQ(reply.FData->FFechaTimbrado, QDateTime(QDate(2024, 5, 10), QTime(12, 30, 45), Qt::UTC));
    EXPECT_EQ(reply.FData->FNoCertificadoCFDI, "1");
    EXPECT_EQ(reply.FData->FNoCertificadoSAT, "2");
    EXPECT_EQ(reply.FData->FQrCode, "Q");
    EXPECT_EQ(reply.FData->FSelloCFDI, "S1");
    EXPECT_EQ(reply.FData->FSelloSAT, "S2");
    EXPECT_EQ(reply.FData->FUuid, "U");
    EXPECT_EQ(reply.FData->FStatus, "success");
    EXPECT_EQ(reply.FMessage, "m");
    EXPECT_EQ(reply.FMessageDetail, "d");
    EXPECT_EQ(reply.FStatus, "ok");
    // Writing and reading again must keep the instant, which fails if the date is written in one
    // zone and read in another.
    const TStampResponseV4 back = TStampResponseV4::FromJsonString(reply.ToJsonString());
    ASSERT_TRUE(back.FData);
    EXPECT_EQ(back.FData->FFechaTimbrado, reply.FData->FFechaTimbrado);
    EXPECT_EQ(back.FData->FSelloSAT, "S2");

    // A date outside data belongs to no member of the reply; it is ignored and the message stays
    // empty.
    EXPECT_EQ(TStampResponseV4::FromJsonString(R"({"fechaTimbrado":"2024-05-10T12:30:45-06:00"})").FMessage, "");
    // An offset in the text is honoured: 12:30:45 at -06:00 is 18:30:45 UTC.
    EXPECT_EQ(TStampResponseV4::FromJsonString(R"({"data":{"fechaTimbrado":"2024-05-10T12:30:45-06:00"}})")
                  .FData->FFechaTimbrado,
              QDateTime(QDate(2024, 5, 10), QTime(18, 30, 45), Qt::UTC));

    // A reply with data null, or with no data at all, is a rejection.
    EXPECT_FALSE(TStampResponseV4::FromJsonString(R"({"data":null,"message":"m"})").FData);
    EXPECT_FALSE(TStampResponseV4::FromJsonString(R"({"message":"m"})").FData);
    // A reply built by hand starts with its data object, so the missing FData above comes from
    // parsing. Code that reads a parsed reply has to test FData before using it.
    EXPECT_TRUE(TStampResponseV4().FData);
    // A page that is not JSON raises AppError instead of giving an empty reply that could pass for
    // a rejection.
    EXPECT_THROW(TStampResponseV4::FromJsonString("<html/>"), AppError);

    const TCancelationResponse cancel =
        TCancelationResponse::FromJsonString(R"({"data":{"acuse":"<Acuse/>","uuid":{"lista":"L"}},"message":"202"})");
    // In a cancellation uuid is an object with a lista member, not the plain text it is in a stamp
    // reply, and that nesting must survive writing and reading again.
    ASSERT_TRUE(cancel.FData);
    EXPECT_EQ(cancel.FData->FAcuse, "<Acuse/>");
    EXPECT_EQ(cancel.FData->FUuid.FLista, "L");
    EXPECT_EQ(cancel.FMessage, "202");
    EXPECT_EQ(TCancelationResponse::FromJsonString(cancel.ToJsonString()).FData->FUuid.FLista, "L");
    EXPECT_FALSE(TCancelationResponse::FromJsonString(R"({"data":null})").FData);
}

}  // namespace
