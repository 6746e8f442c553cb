/*
 * Prepares a libcurl handle, runs it and turns a bad result code into a NetError. The constructor
 * sets the options every transfer starts with; callers add their own through handle(), setTimeouts
 * and setHeaderLines before they run it. run hands the result code back, while perform passes a
 * failure to error, which words it with the server's name and libcurl's detail.
 */
#include "platform/net/CurlTransfer.h"
#include "platform/net/BlockingCall.h"
#include <QUrl>
#include <csignal>
#include <mutex>
#include <openssl/ssl.h>
#include <openssl/x509.h>

namespace net {
namespace {

// libcurl calls this with the new OpenSSL context before the handshake. The certificates join the
// store the context already has, and the context keeps owning that store, so nothing is freed
// here. A file that cannot be loaded fails the connection, which failureOf reports as Tls.
CURLcode trustExtraAuthority(CURL*, void* sslContext, void*)
{
    const QByteArray file = qgetenv("TRESOLAN_CA_FILE");
    X509_STORE* store = SSL_CTX_get_cert_store(static_cast<SSL_CTX*>(sslContext));
    return X509_STORE_load_file(store, file.constData()) == 1 ? CURLE_OK : CURLE_SSL_CACERT_BADFILE;
}

Failure failureOf(CURLcode code)
{
    switch (code) {
    case CURLE_OPERATION_TIMEDOUT:
        return Failure::Timeout;
    case CURLE_COULDNT_CONNECT:
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
        return Failure::Connect;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_SHUTDOWN_FAILED:
    case CURLE_USE_SSL_FAILED:
        return Failure::Tls;
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_BAD_CONTENT_ENCODING:
        return Failure::Reply;
    case CURLE_LOGIN_DENIED:
        return Failure::Rejected;
    default:
        return Failure::Transport;
    }
}

}  // namespace

CurlTransfer::CurlTransfer(const QString& url) : url_(url)
{
    static std::once_flag initialised;
    std::call_once(initialised, [] {
        curl_global_init(CURL_GLOBAL_DEFAULT);
        // Transfers run without signals (NOSIGNAL), so a peer that closes its end while TLS
        // writes must not end the program: the write fails and the transfer reports it.
        std::signal(SIGPIPE, SIG_IGN);
    });
    curl_ = curl_easy_init();
    if (!curl_)
        throw NetError(Failure::Transport, "Error: NO SE PUDO PREPARAR LA CONEXION CON " + url);
    curl_easy_setopt(curl_, CURLOPT_URL, url.toUtf8().constData());
    curl_easy_setopt(curl_, CURLOPT_NOSIGNAL, 1L);
    // libcurl keeps this pointer and writes through it during the transfer, so the object must
    // stay where it is in memory.
    curl_easy_setopt(curl_, CURLOPT_ERRORBUFFER, errorText_);
    if (!qEnvironmentVariableIsEmpty("TRESOLAN_CA_FILE"))
        curl_easy_setopt(curl_, CURLOPT_SSL_CTX_FUNCTION, trustExtraAuthority);
    // Without this call the handle would have no total time-out, which is libcurl's own default.
    setTimeouts(0, 0);
}

CurlTransfer::~CurlTransfer()
{
    curl_easy_cleanup(curl_);
    curl_slist_free_all(headers_);
}

void CurlTransfer::setTimeouts(int connectMs, int totalMs)
{
    curl_easy_setopt(curl_, CURLOPT_CONNECTTIMEOUT_MS, long(connectMs > 0 ? connectMs : 0));
    // The option takes a long, hence the cast. setTimeouts(5000, 0) gives 5 s to connect and 60 s
    // for the whole transfer.
    curl_easy_setopt(curl_, CURLOPT_TIMEOUT_MS, long(totalMs > 0 ? totalMs : defaultTotalTimeoutMs));
}

void CurlTransfer::setHeaderLines(const QByteArrayList& lines)
{
    // A second call adds to the earlier lines instead of replacing them. libcurl copies each line
    // but not the list, so the list is kept until the destructor.
    for (const QByteArray& line : lines)
        headers_ = curl_slist_append(headers_, line.constData());
    curl_easy_setopt(curl_, CURLOPT_HTTPHEADER, headers_);
}

CURLcode CurlTransfer::run()
{
    CURLcode code = CURLE_OK;
    // The work may run on another thread, but runBlocking joins it before returning, so code is
    // settled when it is read.
    runBlocking([&] { code = curl_easy_perform(curl_); });
    return code;
}

void CurlTransfer::perform()
{
    const CURLcode code = run();
    if (code != CURLE_OK)
        throw error(code);
}

NetError CurlTransfer::error(CURLcode code) const
{
    const QString detail = QString::fromUtf8(errorText_[0] ? errorText_ : curl_easy_strerror(code));
    const Failure failure = failureOf(code);
    switch (failure) {
    case Failure::Timeout:
        return NetError(failure, "Error: TIEMPO DE ESPERA AGOTADO CON " + server() + " (" + detail + ")");
    case Failure::Connect:
        return NetError(failure, "Error: EL SERVIDOR " + server() + " NO CONTESTA (" + detail + ")");
    case Failure::Tls:
        return NetError(failure, "Error DE SEGURIDAD TLS CON " + server() + ": " + detail);
    case Failure::Reply:
        return NetError(failure, "Error: RESPUESTA NO VALIDA DE " + server() + ": " + detail);
    default:
        return NetError(failure, "Error DE COMUNICACION CON " + server() + ": " + detail);
    }
}

QString CurlTransfer::server() const
{
    const QUrl url(url_);
    // QUrl gives -1 when the address names no port; the host then stands alone.
    return url.port() > 0 ? url.host() + ":" + QString::number(url.port()) : url.host();
}

}  // namespace net
