#include "LoopbackServer.h"
#include <arpa/inet.h>
#include <csignal>
#include <netinet/in.h>
#include <openssl/ssl.h>
#include <pthread.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

Wire::Wire(LoopbackServer& server, int socket, SSL_CTX* tls) : server_(server), socket_(socket), tls_(tls) {}

Wire::~Wire()
{
    if (ssl_) {
        SSL_shutdown(ssl_);
        SSL_free(ssl_);
    }
}

bool Wire::fill()
{
    if (atEnd_)
        return false;
    char chunk[16384];
    const int got = ssl_ ? SSL_read(ssl_, chunk, sizeof chunk) : int(::recv(socket_, chunk, sizeof chunk, 0));
    if (got <= 0) {
        atEnd_ = true;
        return false;
    }
    buffer_.append(chunk, got);
    return true;
}

QByteArray Wire::readLine()
{
    qsizetype end;
    while ((end = buffer_.indexOf("\r\n")) < 0)
        if (!fill()) {
            const QByteArray rest = buffer_;
            buffer_.clear();
            return rest;
        }
    const QByteArray line = buffer_.left(end);
    buffer_.remove(0, end + 2);
    return line;
}

QByteArray Wire::read(qsizetype size)
{
    while (buffer_.size() < size && fill()) {
    }
    const QByteArray data = buffer_.left(size);
    buffer_.remove(0, data.size());
    return data;
}

bool Wire::write(const QByteArray& data)
{
    qsizetype sent = 0;
    while (sent < data.size()) {
        const int n = ssl_ ? SSL_write(ssl_, data.constData() + sent, int(data.size() - sent))
                           : int(::send(socket_, data.constData() + sent, size_t(data.size() - sent), MSG_NOSIGNAL));
        if (n <= 0)
            return false;
        sent += n;
    }
    return true;
}

bool Wire::startTls()
{
    ssl_ = SSL_new(tls_);
    SSL_set_fd(ssl_, socket_);
    if (SSL_accept(ssl_) == 1)
        return true;
    SSL_free(ssl_);
    ssl_ = nullptr;
    atEnd_ = true;
    return false;
}

QString Wire::tlsVersion() const { return ssl_ ? QString::fromLatin1(SSL_get_version(ssl_)) : QString(); }

bool Wire::pause(int ms) { return server_.pause(ms); }

LoopbackServer::LoopbackServer(Handler handler, SSL_CTX* tls, bool implicitTls)
        : handler_(std::move(handler)), tls_(tls), implicitTls_(implicitTls)
{
    listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0
        || ::listen(listener_, 16) != 0
        || ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        throw std::runtime_error("loopback server: cannot listen");
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { run(); });
}

LoopbackServer::~LoopbackServer()
{
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        if (connection_ >= 0)
            ::shutdown(connection_, SHUT_RDWR);
    }
    wake_.notify_all();
    ::shutdown(listener_, SHUT_RDWR);
    thread_.join();
    ::close(listener_);
}

void LoopbackServer::run()
{
    // A client that hangs up first makes the TLS layer's writes (its closing alert) fail instead
    // of raising SIGPIPE, which would end the whole test process.
    sigset_t pipe;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
    while (!stopping_) {
        const int socket = ::accept(listener_, nullptr, nullptr);
        if (socket < 0)
            continue;
        {
            std::lock_guard lock(mutex_);
            if (stopping_) {
                ::close(socket);
                break;
            }
            connection_ = socket;
        }
        {
            Wire wire(*this, socket, tls_);
            if (!implicitTls_ || wire.startTls()) {
                try {
                    handler_(wire);
                } catch (const std::exception&) {
                    // a malformed request ends its connection
                }
            }
        }
        std::lock_guard lock(mutex_);
        connection_ = -1;
        ::close(socket);
    }
}

bool LoopbackServer::pause(int ms)
{
    std::unique_lock lock(mutex_);
    return !wake_.wait_for(lock, std::chrono::milliseconds(ms), [this] { return stopping_.load(); });
}
