#pragma once
#include <QByteArray>
#include <QString>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

typedef struct ssl_st SSL;
typedef struct ssl_ctx_st SSL_CTX;

class LoopbackServer;

// One accepted connection, read and written with blocking calls; TLS may start at any time.
class Wire {
public:
    Wire(LoopbackServer& server, int socket, SSL_CTX* tls);
    ~Wire();
    Wire(const Wire&) = delete;
    Wire& operator=(const Wire&) = delete;

    // A line without its CR LF; empty once the peer has closed.
    QByteArray readLine();
    QByteArray read(qsizetype size);
    bool atEnd() const { return atEnd_ && buffer_.isEmpty(); }
    // False once the peer has gone.
    bool write(const QByteArray& data);
    // Server side of a TLS handshake; false when it failed.
    bool startTls();
    bool secure() const { return ssl_ != nullptr; }
    QString tlsVersion() const;
    // Waits, or less when the server stops; false then.
    bool pause(int ms);

private:
    bool fill();
    LoopbackServer& server_;
    int socket_;
    SSL_CTX* tls_;
    SSL* ssl_ = nullptr;
    QByteArray buffer_;
    bool atEnd_ = false;
};

// A server on 127.0.0.1 at a port of the system's choosing, serving one connection after
// another on a thread of its own, so a client may block the test's thread while it waits.
class LoopbackServer {
public:
    using Handler = std::function<void(Wire&)>;
    // With implicitTls every connection starts with a TLS handshake on tls; tls alone is
    // offered for a handler to start later.
    LoopbackServer(Handler handler, SSL_CTX* tls = nullptr, bool implicitTls = false);
    ~LoopbackServer();
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    quint16 port() const { return port_; }

private:
    friend class Wire;
    void run();
    bool pause(int ms);

    Handler handler_;
    SSL_CTX* tls_;
    bool implicitTls_;
    int listener_ = -1;
    quint16 port_ = 0;
    std::atomic<bool> stopping_{false};
    std::mutex mutex_;
    std::condition_variable wake_;
    int connection_ = -1;
    std::thread thread_;
};
