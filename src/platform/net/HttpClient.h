#pragma once
#include <QByteArray>
#include <QByteArrayList>
#include <QString>
#include <optional>

namespace net {

// The one part of a multipart form upload.
struct HttpPart {
    QByteArray name;
    QByteArray fileName;
    QByteArray contentType;
    QByteArray data;
};

struct HttpRequest {
    QByteArray method = "GET";  // "GET" or "POST"
    QString url;
    // Extra header lines, sent byte for byte as written ("Authorization:Bearer tok").
    QByteArrayList headerLines;
    QByteArray body;
    // When set, the body is multipart form data holding this part.
    std::optional<HttpPart> part;
    int connectTimeoutMs = 0;  // 0 or less: the library's default
    int totalTimeoutMs = 0;    // 0 or less: 60 s
    // Off, a redirect comes back as the answer instead of being followed.
    bool followRedirects = true;
    // A longer reply is refused (NetError) as soon as it passes this size.
    qsizetype maxReplyBytes = 32 * 1024 * 1024;
};

struct HttpResponse {
    int status = 0;
    QByteArray body;
};

// HTTP/1.1 requests that follow redirects and speak TLS 1.2 to "https" addresses; an address of
// any other scheme fails, and a redirect never leads from "https" to plain "http". Any status
// the server answers, 4xx and 5xx included, comes back with its body; only a request that
// gets no answer, or a reply longer than the request's limit, raises (NetError).
class HttpClient {
public:
    HttpResponse send(const HttpRequest& request) const;
};

}  // namespace net
