#include "platform/base/OutsideProgram.h"
#include <QFile>
#include <QStandardPaths>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace program {
namespace {

// Closes every descriptor from `first` on except `keep`. Only calls that are safe between
// fork and exec.
void closeAllFrom(unsigned first, unsigned keep, unsigned highest)
{
    const auto closeRange = [highest](unsigned from, unsigned to) {
        if (from > to || close_range(from, to, 0) == 0)
            return;
        for (unsigned fd = from; fd <= to && fd <= highest; ++fd)
            close(int(fd));
    };
    closeRange(first, keep - 1);
    closeRange(keep + 1, ~0U);
}

[[noreturn]] void report(int channel, int error)
{
    [[maybe_unused]] const ssize_t written = write(channel, &error, sizeof error);
    _exit(127);
}

}  // namespace

bool startDetached(const QString& program, const QStringList& arguments)
{
    const QString path = QStandardPaths::findExecutable(program);
    if (path.isEmpty())
        return false;
    std::vector<QByteArray> texts{QFile::encodeName(path)};
    for (const QString& argument : arguments)
        texts.push_back(argument.toLocal8Bit());
    std::vector<char*> argv;
    for (QByteArray& text : texts)
        argv.push_back(text.data());
    argv.push_back(nullptr);
    const unsigned highest = unsigned(sysconf(_SC_OPEN_MAX));

    // The started program's failure to run comes back through this pipe; a pipe closed
    // without a word means it runs.
    int channel[2];
    if (pipe2(channel, O_CLOEXEC) != 0)
        return false;
    const pid_t child = fork();
    if (child < 0) {
        close(channel[0]);
        close(channel[1]);
        return false;
    }
    if (child == 0) {
        setsid();
        const pid_t grandchild = fork();
        if (grandchild < 0)
            report(channel[1], errno);
        if (grandchild > 0)
            _exit(0);  // the program is left to init, nobody waits for it
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        const int answer = channel[1] > 2 ? channel[1] : fcntl(channel[1], F_DUPFD_CLOEXEC, 3);
        const int null = open("/dev/null", O_RDWR);
        for (int standard = 0; standard < 3; ++standard)
            dup2(null, standard);
        closeAllFrom(3, unsigned(answer), highest);
        execv(argv[0], argv.data());
        report(answer, errno);
    }
    close(channel[1]);
    while (waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
    }
    int error = 0;
    ssize_t got;
    do {
        got = read(channel[0], &error, sizeof error);
    } while (got < 0 && errno == EINTR);
    close(channel[0]);
    return got == 0;
}

}  // namespace program
