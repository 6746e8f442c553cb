#include "platform/base/RenewedLock.h"
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <fcntl.h>
#include <sys/stat.h>

using namespace std::chrono_literals;

RenewedLock::RenewedLock(const QString& path, std::chrono::milliseconds unrenewed)
        : path_(path), file_(path), unrenewed_(unrenewed)
{
    file_.setStaleLockTime(0);  // its age is measured by lock(), on this computer's clock alone
}

RenewedLock::~RenewedLock()
{
    {
        const std::lock_guard guard(mutex_);
        renewing_ = false;
    }
    stop_.notify_all();
    if (renewer_.joinable())
        renewer_.join();
}

bool RenewedLock::lock(const std::function<void(const Holder&)>& waiting,
                       const std::function<void(const Holder&)>& tookOver)
{
    const auto step = std::clamp<std::chrono::milliseconds>(unrenewed_ / 8, 50ms, 1s);
    bool told = false;
    // How long the file stayed as last seen: the other computer's clock, which wrote its time,
    // need not agree with this one's.
    QDateTime seen;
    QElapsedTimer unchanged;
    while (!file_.tryLock(static_cast<int>(step.count()))) {
        if (file_.error() != QLockFile::LockFailedError)
            return false;
        Holder holder;
        QString program;
        file_.getLockInfo(&holder.pid, &holder.host, &program);
        if (!std::exchange(told, true))
            waiting(holder);
        const QDateTime modified = QFileInfo(path_).lastModified();
        if (!unchanged.isValid() || modified != seen) {
            seen = modified;
            unchanged.start();
        } else if (unchanged.elapsed() >= unrenewed_.count() && file_.removeStaleLockFile()) {
            tookOver(holder);
            unchanged.invalidate();
        }
    }
    renewing_ = true;
    renewer_ = std::thread([this] { renew(); });
    return true;
}

// Touches the file by its name: a descriptor of it opened and closed here would drop the record
// lock the lock file holds on it.
void RenewedLock::renew()
{
    const QByteArray name = QFile::encodeName(path_);
    std::unique_lock guard(mutex_);
    while (!stop_.wait_for(guard, unrenewed_ / 8, [this] { return !renewing_; }))
        ::utimensat(AT_FDCWD, name.constData(), nullptr, 0);
}
