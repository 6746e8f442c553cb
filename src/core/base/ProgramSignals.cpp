#include "core/base/ProgramSignals.h"
#include "platform/base/AppError.h"
#include <QSocketNotifier>
#include <csignal>
#include <sys/signalfd.h>
#include <unistd.h>

namespace {

sigset_t ownedSignals()
{
    sigset_t set;
    sigemptyset(&set);
    for (int signal : {SIGTERM, SIGINT, SIGHUP})
        sigaddset(&set, signal);
    return set;
}

}  // namespace

void ProgramSignals::blockInEveryThread()
{
    const sigset_t set = ownedSignals();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

ProgramSignals::ProgramSignals(QObject* parent) : QObject(parent)
{
    blockInEveryThread();
    const sigset_t set = ownedSignals();
    descriptor_ = signalfd(-1, &set, SFD_CLOEXEC | SFD_NONBLOCK);
    if (descriptor_ < 0)
        throw AppError("No se pudo preparar la atención de señales");
    notifier_ = new QSocketNotifier(descriptor_, QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &ProgramSignals::readPending);
}

ProgramSignals::~ProgramSignals()
{
    delete notifier_;
    close(descriptor_);
}

void ProgramSignals::readPending()
{
    signalfd_siginfo info;
    while (read(descriptor_, &info, sizeof info) == sizeof info)
        emit received(static_cast<int>(info.ssi_signo));
}
