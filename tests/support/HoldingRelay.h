#pragma once
#include <QString>
#include <atomic>
#include <functional>
#include <thread>

// The network between workstations and a server on 127.0.0.1, as a relay in front of the
// server's port: what either side sends reaches the other, except while the relay holds what
// the server sends. So a test stops a workstation in the middle of what it reads, to end its
// attachment on the server there.
class HoldingRelay {
public:
    explicit HoldingRelay(int serverPort);
    ~HoldingRelay();
    HoldingRelay(const HoldingRelay&) = delete;
    HoldingRelay& operator=(const HoldingRelay&) = delete;

    // "127.0.0.1/port:path": the name a workstation opens a database of the server by through the relay.
    QString remoteName(const QString& path) const;
    // Bytes the server has sent through the relay so far.
    long long fromServer() const { return fromServer_; }
    // Runs work (which must not raise) on a thread of its own; once the server has sent `bytes`
    // more, holds what it sends next and runs whileHeld on this thread, then lets it go on and
    // waits for the work's end. False when the work ended before the server sent that much.
    bool holdDuring(long long bytes, const std::function<void()>& work, const std::function<void()>& whileHeld);

private:
    void run();

    int serverPort_;
    int listener_ = -1;
    int port_ = 0;
    std::atomic<long long> fromServer_{0};
    std::atomic<long long> holdAt_{-1};
    std::atomic<bool> held_{false};
    std::atomic<bool> stop_{false};
    std::thread thread_;
};
