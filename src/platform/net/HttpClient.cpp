/*
 * Sends one HTTP request through a CurlTransfer and collects the reply in memory. send sets the
 * options, takes the body from the multipart part or from the plain bytes, and runs the transfer
 * while appendBody receives the data chunk by chunk. The reply's target and the MimeBody are
 * locals that outlive the run, because libcurl holds only pointers to them.
 */
#include "platform/net/HttpClient.h"
#include "platform/net/CurlTransfer.h"
#include <QUrl>

namespace net {
namespace {

// The reply's body, kept up to a limit; past it the transfer stops.
struct BoundedBody {
    QByteArray& body;
    qsizetype limit;
    bool tooLarge = false;
};

size_t appendBody(char* data, size_t size, size_t count, void* target)
{
    auto* bounded = static_cast<BoundedBody*>(target);
    const auto bytes = qsizetype(size * count);
    // Subtracting from the limit avoids an overflowing sum. With a limit of 100 and 90 bytes kept,
    // a chunk of 10 fits and one of 11 sets the flag; taking fewer bytes than offered makes
    // libcurl stop with a write error.
    if (bytes > bounded->limit - bounded->body.size()) {
        bounded->tooLarge = true;
        return 0;
    }
    bounded->body.append(data, bytes);
    return size * count;
}

// Owns the multipart body of one request.
class MimeBody {
public:
    MimeBody(CURL* curl, const HttpPart& part) : mime_(curl_mime_init(curl))
    {
        curl_mimepart* field = curl_mime_addpart(mime_);
        curl_mime_name(field, part.name.constData());
        curl_mime_filename(field, part.fileName.constData());
        curl_mime_type(field, part.contentType.constData());
        curl_mime_data(field, part.data.constData(), size_t(part.data.size()));
        curl_easy_setopt(curl, CURLOPT_MIMEPOST, mime_);
    }
    ~MimeBody() { curl_mime_free(mime_); }
    MimeBody(const MimeBody&) = delete;
    MimeBody& operator=(const MimeBody&) = delete;

private:
    curl_mime* mime_;
};

}  // namespace

HttpResponse HttpClient::send(const HttpRequest& request) const
{
    CurlTransfer transfer(request.url);
    CURL* curl = transfer.handle();
    transfer.setTimeouts(request.connectTimeoutMs, request.totalTimeoutMs);
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_HTTP_VERSION, long(CURL_HTTP_VERSION_1_1));
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, request.followRedirects ? 1L : 0L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 10L);
    // Keeps a POST a POST after a 301, 302 or 303, where libcurl would otherwise switch to GET.
    curl_easy_setopt(curl, CURLOPT_POSTREDIR, long(CURL_REDIR_POST_ALL));
    // A redirect never leaves TLS once a request started over it: the body and the header lines
    // carry documents and tokens.
    if (QUrl(request.url).scheme().compare("https", Qt::CaseInsensitive) == 0) {
        // Lower and upper bound are both set, so TLS 1.3 is not negotiated.
        curl_easy_setopt(curl, CURLOPT_SSLVERSION, long(CURL_SSLVERSION_TLSv1_2) | long(CURL_SSLVERSION_MAX_TLSv1_2));
        curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    } else {
        curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    }

    // "Expect:" keeps libcurl from asking for a 100-continue before larger bodies.
    transfer.setHeaderLines(request.headerLines + QByteArrayList{"Expect:"});
    std::optional<MimeBody> mime;
    // A part takes precedence over body, and setting it makes the request a POST whatever method
    // says.
    if (request.part) {
        mime.emplace(curl, *request.part);
    } else if (request.method == "POST") {
        // The size goes first: COPYPOSTFIELDS copies that many bytes, so a body with zero bytes
        // inside is sent whole.
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(request.body.size()));
        curl_easy_setopt(curl, CURLOPT_COPYPOSTFIELDS, request.body.constData());
    }

    HttpResponse response;
    BoundedBody bounded{response.body, request.maxReplyBytes};
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, appendBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &bounded);
    const CURLcode code = transfer.run();
    // Checked before the code, because the stop in appendBody also leaves a failed code, which
    // would be reported as a Transport failure.
    if (bounded.tooLarge)
        throw NetError(Failure::Reply, "Error: RESPUESTA DEMASIADO GRANDE DE " + transfer.server());
    if (code != CURLE_OK)
        throw transfer.error(code);
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    response.status = int(status);
    return response;
}

}  // namespace net
