#pragma once
#include "platform/net/NetError.h"
#include <QByteArrayList>
#include <QString>
#include <curl/curl.h>

namespace net {

// One libcurl transfer with what every transfer of the system shares: connect and total
// time-outs, the extra certificate authority named by TRESOLAN_CA_FILE trusted besides the
// system's, a blocking run that keeps the user interface alive (BlockingCall.h), and
// failures turned into NetError.
class CurlTransfer {
public:
    // 60 s unless the caller sets another total time-out.
    static constexpr int defaultTotalTimeoutMs = 60000;

    explicit CurlTransfer(const QString& url);
    ~CurlTransfer();
    CurlTransfer(const CurlTransfer&) = delete;
    CurlTransfer& operator=(const CurlTransfer&) = delete;

    CURL* handle() const { return curl_; }
    // connectMs of 0 or less keeps libcurl's default; totalMs of 0 or less means the default.
    void setTimeouts(int connectMs, int totalMs);
    // Header lines sent exactly as written (for mail: the message's header lines).
    void setHeaderLines(const QByteArrayList& lines);
    // Runs the transfer; the result code, for callers that judge it themselves.
    CURLcode run();
    // Runs the transfer and raises the NetError of a failure.
    void perform();
    NetError error(CURLcode code) const;
    // "host:port", as messages name the server.
    QString server() const;

private:
    CURL* curl_;
    QString url_;
    curl_slist* headers_ = nullptr;
    char errorText_[CURL_ERROR_SIZE] = {};
};

}  // namespace net
