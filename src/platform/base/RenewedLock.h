#pragma once
#include <QLockFile>
#include <QString>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

// A lock file in a folder other computers may share. Its holder renews the file while it holds
// it, so a lock that nothing renewed for the time given is taken over, whoever wrote it: a
// computer that went off while it held the lock, whose process this one cannot ask after. One
// left by a program of this computer that ended is taken over at once.
class RenewedLock {
public:
    // Who holds the lock a waiter waits for: the computer and process its file names.
    struct Holder {
        QString host;
        qint64 pid = 0;
    };

    RenewedLock(const QString& path, std::chrono::milliseconds unrenewed);
    ~RenewedLock();
    RenewedLock(const RenewedLock&) = delete;
    RenewedLock& operator=(const RenewedLock&) = delete;

    // Takes the lock, waiting while another holds it and renews it; waiting is told once, when
    // this must wait, and tookOver when a lock nothing renewed is taken over. Renews it until this
    // object goes. False when the file cannot be made.
    bool lock(const std::function<void(const Holder&)>& waiting, const std::function<void(const Holder&)>& tookOver);

private:
    void renew();

    QString path_;
    QLockFile file_;
    std::chrono::milliseconds unrenewed_;
    std::mutex mutex_;
    std::condition_variable stop_;
    bool renewing_ = false;
    std::thread renewer_;
};
