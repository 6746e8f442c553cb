/*
 * Sends requests through HttpClient to local test servers and checks both ends of each exchange:
 * the response or NetError the caller gets, and the requests the server recorded. issue() builds
 * the upload most tests send, and json() reads the reply's body. Where a test calls script(), it
 * does so before the send whose answer it sets. An error status comes back as an ordinary
 * response, while a TLS failure, a refused redirect, another scheme or an oversized reply is
 * thrown as NetError.
 */
#include "RestStampDouble.h"
#include "TestCa.h"
#include "platform/net/HttpClient.h"
#include "platform/net/NetError.h"
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QUrl>
#include <gtest/gtest.h>

using namespace net;

namespace {

// Starts with a UTF-8 byte order mark, holds a non-ASCII character and ends in CRLF, so comparing
// the received upload with it fails if the client trims, re-encodes or changes line ends.
const QByteArray cfdi = "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?><cfdi:Comprobante "
                        "xmlns:cfdi=\"http://www.sat.gob.mx/cfd/4\" Sello=\"c2VsbG8=\" Folio=\"ñ1\">"
                        "</cfdi:Comprobante>\r\n";

HttpRequest issue(const QString& baseUrl, const QByteArray& token)
{
    HttpRequest request;
    request.method = "POST";
    request.url = baseUrl + "/cfdi33/issue/v4/";
    // The two spaces after "customid:" and the missing space after "Authorization:" matter: the
    // first test looks for these exact lines among those received.
    request.headerLines = {"customid:  2024-05-10T12:00:00_A_1_EKU9003173C9", "Authorization:Bearer " + token};
    request.part = HttpPart{"XML", "xml.xml", "multipart/form-data", cfdi};
    return request;
}

// A body that is not a JSON object gives an empty object, so a lookup yields an undefined value
// and the expectation fails without a crash.
QJsonObject json(const HttpResponse& response) { return QJsonDocument::fromJson(response.body).object(); }

}  // namespace

TEST(HttpClient, UploadsThePartWithHeaderLinesAsWritten)
{
    SatLedger ledger;
    RestStampDouble rest(ledger, "tok");
    const HttpResponse response = HttpClient().send(issue(rest.baseUrl(), "tok"));
    EXPECT_EQ(response.status, 200);
    EXPECT_EQ(json(response)["data"].toObject()["uuid"].toString(), rest.uuid);

    const QList<HttpRecord> requests = rest.requests();
    // Asserted, not just expected, because the lines below index the list.
    ASSERT_EQ(requests.size(), 1);
    EXPECT_TRUE(requests[0].headerLines.contains("customid:  2024-05-10T12:00:00_A_1_EKU9003173C9"));
    EXPECT_TRUE(requests[0].headerLines.contains("Authorization:Bearer tok"));
    const RestUpload upload = uploadOf(requests[0]);
    EXPECT_EQ(upload.name, "XML");
    EXPECT_EQ(upload.fileName, "xml.xml");
    EXPECT_EQ(upload.contentType, "multipart/form-data");
    EXPECT_EQ(upload.data, cfdi);

    // The same document again: the provider's "307." rejection with the earlier stamp.
    const HttpResponse again = HttpClient().send(issue(rest.baseUrl(), "tok"));
    EXPECT_EQ(json(again)["message"].toString(), "307. El comprobante contiene un timbre previo.");
    // Holds only for an explicit null: a missing "data" key would read as undefined, for which
    // isNull() is false.
    EXPECT_TRUE(json(again)["data"].isNull());
    EXPECT_TRUE(json(again)["messageDetail"].toString().contains(" UUID=\"" + rest.uuid + "\" "));
}

TEST(HttpClient, ErrorStatusComesBackWithItsBody)
{
    SatLedger ledger;
    RestStampDouble rest(ledger, "tok");
    const HttpResponse wrongToken = HttpClient().send(issue(rest.baseUrl(), "other"));
    EXPECT_EQ(wrongToken.status, 401);
    EXPECT_EQ(json(wrongToken)["message"].toString(), "401");

    HttpRequest cancel;
    cancel.method = "POST";
    cancel.url = rest.baseUrl() + "/cfdi33/cancel/EKU9003173C9/U-1/02/";
    cancel.headerLines = {"Accept: application/json", "Content-Type: application/json", "Authorization:Bearer tok"};
    // Set after the first send, so it governs the cancel request alone.
    rest.script({{Step::Reject}});
    const HttpResponse refused = HttpClient().send(cancel);
    EXPECT_EQ(refused.status, 400);
    EXPECT_EQ(json(refused)["message"].toString(), "205");
    // A POST with no part still has to declare its empty body with a length of 0.
    EXPECT_EQ(rest.requests().last().body, "");
    EXPECT_EQ(rest.requests().last().header("Content-Length"), "0");
}

TEST(HttpClient, FollowsATemporaryRedirectWithTheSameRequest)
{
    SatLedger ledger;
    RestStampDouble rest(ledger, "tok");
    rest.script({{Step::Redirect}});
    const HttpResponse response = HttpClient().send(issue(rest.baseUrl(), "tok"));
    EXPECT_EQ(response.status, 200);
    EXPECT_EQ(json(response)["data"].toObject()["uuid"].toString(), rest.uuid);
    const QList<HttpRecord> requests = rest.requests();
    // The same server records both the redirected request and its repeat; the repeat must still be
    // a POST carrying the whole document.
    ASSERT_EQ(requests.size(), 2);
    EXPECT_EQ(requests[1].method, "POST");
    EXPECT_EQ(uploadOf(requests[1]).data, cfdi);
}

TEST(HttpClient, HttpsSpeaksTls12WithTheTestAuthority)
{
    SatLedger ledger;
    RestStampDouble rest(ledger, "tok", TestCa::trusted().serverContext());
    ASSERT_TRUE(rest.baseUrl().startsWith("https://"));
    EXPECT_EQ(HttpClient().send(issue(rest.baseUrl(), "tok")).status, 200);
    EXPECT_EQ(rest.requests().first().tlsVersion, "TLSv1.2");

    // Its certificate comes from a different test authority, so the send must throw, and as a TLS
    // failure instead of a general transport one.
    RestStampDouble stranger(ledger, "tok", TestCa::stranger().serverContext());
    try {
        HttpClient().send(issue(stranger.baseUrl(), "tok"));
        ADD_FAILURE() << "an unknown authority was trusted";
    } catch (const NetError& e) {
        EXPECT_EQ(e.failure(), Failure::Tls);
    }
}

TEST(HttpClient, NeverFollowsARedirectFromHttpsToPlainHttp)
{
    const auto answer = [](int status, const QByteArrayList& headers) {
        // Captures by copy because the handler runs after this lambda has returned and its
        // parameters are gone.
        return [=](const HttpRecord&, Step) { return HttpAnswer{status, "text/plain", "", headers}; };
    };
    // Created first because the secure server's Location header needs its address. A 307 keeps
    // method and body, so following it would send the document and token again in clear.
    HttpDouble plain(answer(200, {}));
    HttpDouble secure(answer(307, {"Location: " + plain.baseUrl().toUtf8() + "/cfdi33/issue/v4/"}),
                      TestCa::trusted().serverContext());
    ASSERT_TRUE(secure.baseUrl().startsWith("https://"));
    ASSERT_TRUE(plain.baseUrl().startsWith("http://"));
    try {
        HttpClient().send(issue(secure.baseUrl(), "tok"));
        ADD_FAILURE() << "the redirect to plain HTTP was followed";
    } catch (const NetError&) {
    }
    // Shows that the TLS exchange took place and the redirect was really served; without it, an
    // empty list on the plain server would prove nothing.
    EXPECT_EQ(secure.requests().size(), 1);
    EXPECT_TRUE(plain.requests().isEmpty()) << "the document and the token went out without TLS";
}

TEST(HttpClient, AnAddressOfAnotherSchemeIsRefusedNotRead)
{
    // A configuration row or a service description may name any address: only HTTP(S) is a reply.
    QTemporaryDir dir;
    QFile file(dir.filePath("respuesta.xml"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("<Envelope/>");
    // Closing flushes the content, so a client that did open the file would have something to
    // return.
    file.close();
    HttpRequest request;
    request.url = QUrl::fromLocalFile(file.fileName()).toString();
    try {
        const HttpResponse response = HttpClient().send(request);
        ADD_FAILURE() << "read as a reply: " << response.body.constData();
    } catch (const NetError& e) {
        EXPECT_EQ(e.failure(), Failure::Transport) << e.what();
    }
}

// A reply is read up to the request's limit and refused beyond it, naming the server, however
// long the server would go on.
TEST(HttpClient, AReplyPastItsLimitIsRefused)
{
    SatLedger ledger;
    RestStampDouble rest(ledger, "tok");
    HttpRequest request = issue(rest.baseUrl(), "tok");
    const QString tooLarge = "Error: RESPUESTA DEMASIADO GRANDE DE 127.0.0.1:" + QString::number(QUrl(rest.baseUrl()).port());

    request.maxReplyBytes = 1000;
    // The two answers are used in order and sit on either side of the limit: 1000 bytes equal it
    // and pass, 1001 exceed it and are refused.
    rest.script({{Step::Body, 0, QByteArray(1000, 'x')}, {Step::Body, 0, QByteArray(1001, 'x')}});
    EXPECT_EQ(HttpClient().send(request).body.size(), 1000);
    try {
        HttpClient().send(request);
        ADD_FAILURE() << "accepted";
    } catch (const NetError& e) {
        EXPECT_EQ(e.failure(), Failure::Reply);
        EXPECT_EQ(e.message(), tooLarge);
    }

    // Takes the default from a fresh request: 32 MiB, which the 200 MiB flood below passes more
    // than six times over.
    request.maxReplyBytes = HttpRequest().maxReplyBytes;
    EXPECT_EQ(request.maxReplyBytes, 32 * 1024 * 1024);
    rest.script({{Step::Flood, 0, {}, qint64(200) * 1024 * 1024}});
    try {
        HttpClient().send(request);
        ADD_FAILURE() << "accepted";
    } catch (const NetError& e) {
        EXPECT_EQ(e.message(), tooLarge);
    }
}
