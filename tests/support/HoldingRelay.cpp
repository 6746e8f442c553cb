#include "support/HoldingRelay.h"
#include <algorithm>
#include <arpa/inet.h>
#include <chrono>
#include <netinet/in.h>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace {

sockaddr_in loopback(int port)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port));
    return address;
}

bool writeAll(int fd, const char* data, ssize_t size)
{
    while (size > 0) {
        const ssize_t written = ::send(fd, data, static_cast<size_t>(size), MSG_NOSIGNAL);
        if (written <= 0)
            return false;
        data += written;
        size -= written;
    }
    return true;
}

// A workstation's connection and the relay's own to the server.
struct Link {
    int station;
    int server;
};

void drop(const Link& link)
{
    for (int fd : {link.station, link.server}) {
        ::shutdown(fd, SHUT_RDWR);
        ::close(fd);
    }
}

}  // namespace

HoldingRelay::HoldingRelay(int serverPort) : serverPort_(serverPort)
{
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address = loopback(0);
    socklen_t length = sizeof address;
    if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0
        || ::listen(listener_, 8) != 0 || ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        throw std::runtime_error("no se pudo abrir el puerto del relevo");
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { run(); });
}

HoldingRelay::~HoldingRelay()
{
    stop_ = true;
    thread_.join();
    ::close(listener_);
}

QString HoldingRelay::remoteName(const QString& path) const { return QString("127.0.0.1/%1:%2").arg(port_).arg(path); }

bool HoldingRelay::holdDuring(long long bytes, const std::function<void()>& work,
                              const std::function<void()>& whileHeld)
{
    holdAt_ = fromServer_ + bytes;
    std::atomic<bool> done{false};
    std::thread worker([&] {
        work();
        done = true;
    });
    while (!held_ && !done)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    const bool held = held_;
    const auto letGo = [&] {
        holdAt_ = -1;
        held_ = false;
        worker.join();
    };
    try {
        if (held)
            whileHeld();
    } catch (...) {
        letGo();
        throw;
    }
    letGo();
    return held;
}

void HoldingRelay::run()
{
    std::vector<Link> links;
    char buffer[16384];
    while (!stop_) {
        std::vector<pollfd> polled{{listener_, POLLIN, 0}};
        for (const Link& link : links) {
            polled.push_back({link.station, POLLIN, 0});
            polled.push_back({link.server, short(held_ ? 0 : POLLIN), 0});
        }
        if (::poll(polled.data(), polled.size(), 5) <= 0)
            continue;
        std::vector<Link> open;
        for (size_t i = 0; i < links.size(); ++i) {
            const Link link = links[i];
            bool alive = true;
            if (polled[1 + 2 * i].revents != 0) {
                const ssize_t read = ::recv(link.station, buffer, sizeof buffer, 0);
                alive = read > 0 && writeAll(link.server, buffer, read);
            }
            if (alive && !held_ && polled[2 + 2 * i].revents != 0) {
                // Up to the byte at which the relay holds, and no further.
                const long long holdAt = holdAt_;
                const long long room = holdAt >= 0 ? holdAt - fromServer_ : static_cast<long long>(sizeof buffer);
                const ssize_t read =
                    ::recv(link.server, buffer, static_cast<size_t>(std::min<long long>(room, sizeof buffer)), 0);
                alive = read > 0 && writeAll(link.station, buffer, read);
                if (read > 0)
                    fromServer_ += read;
                if (holdAt >= 0 && fromServer_ >= holdAt)
                    held_ = true;
            }
            if (alive)
                open.push_back(link);
            else
                drop(link);
        }
        links = std::move(open);
        if (polled[0].revents & POLLIN) {
            const Link link{::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC),
                            ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)};
            const sockaddr_in address = loopback(serverPort_);
            if (link.station >= 0 && link.server >= 0
                && ::connect(link.server, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0)
                links.push_back(link);
            else
                drop(link);
        }
    }
    for (const Link& link : links)
        drop(link);
}
