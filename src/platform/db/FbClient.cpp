#include "platform/db/FbClient.h"
#include <QRegularExpression>
#include <csignal>
#include <ibase.h>

using namespace Firebird;

namespace db {

bool DbError::has(long code) const
{
    for (long c : codes_)
        if (c == code)
            return true;
    return false;
}

bool DbError::isConflict() const
{
    // Under read committed an update that waited for another transaction may also find its
    // record gone from under it: "no current record for fetch".
    for (long code : {isc_deadlock, isc_update_conflict, isc_lock_conflict, isc_lock_timeout, isc_no_cur_rec})
        if (has(code))
            return true;
    // A row another transaction erased and committed meanwhile comes as a plain text error.
    return has(isc_random) && message().contains("cannot update erased record");
}

bool DbError::isConnectionLost() const
{
    for (long code : {isc_att_shutdown, isc_shutdown, isc_network_error, isc_net_read_err, isc_net_write_err,
                      isc_lost_db_connection, isc_conn_lost})
        if (has(code))
            return true;
    return false;
}

QString DbError::lostText() const
{
    const QString text = message();
    static const QRegularExpression said(QRegularExpression::escape(kNoServer) + R"re(( \(SERVIDOR [^)]*\))?)re");
    const QRegularExpressionMatch match = said.match(text);
    if (match.hasMatch())
        return match.captured(0);
    const qsizetype silent = text.indexOf(kSilentServer);
    if (silent >= 0)
        return text.mid(silent);
    const bool network = has(isc_network_error) || has(isc_net_read_err) || has(isc_net_write_err);
    return network ? kNoServer : kEngineEnded;
}

namespace fb {
namespace {

// Ends the process as the signal's default action does.
void endAsTheSignalAsks(int signal, siginfo_t*, void*)
{
    struct sigaction byDefault {};
    byDefault.sa_handler = SIG_DFL;
    sigaction(signal, &byDefault, nullptr);
    sigset_t one;
    sigemptyset(&one);
    sigaddset(&one, signal);
    pthread_sigmask(SIG_UNBLOCK, &one, nullptr);
    ::raise(signal);
}

// On its first call the client library takes SIGINT and SIGTERM over: it shuts every attachment
// of the process down, embedded ones included, and leaves the process running, each later call
// failing with "connection shutdown" (a test or a generation told to stop went on failing for
// minutes). A process that left them to their default action (the tests, the benches, the
// program's commands) still ends at once by them: the library keeps the handler it found and
// calls it too. The program keeps them blocked in every thread and reads them itself.
void endByTerminationSignals()
{
    for (const int signal : {SIGINT, SIGTERM}) {
        struct sigaction found {};
        if (sigaction(signal, nullptr, &found) != 0 || (found.sa_flags & SA_SIGINFO) || found.sa_handler != SIG_DFL)
            continue;
        struct sigaction ending {};
        ending.sa_sigaction = endAsTheSignalAsks;
        ending.sa_flags = SA_SIGINFO;
        sigemptyset(&ending.sa_mask);
        sigaction(signal, &ending, nullptr);
    }
}

}  // namespace

IMaster* master()
{
    static IMaster* m = (endByTerminationSignals(), fb_get_master_interface());
    return m;
}

IUtil* util()
{
    static IUtil* u = master()->getUtilInterface();
    return u;
}

Status::Status() : status_(master()->getStatus()), wrapper_(status_) {}

Status::~Status() { status_->dispose(); }

// The engine codes of a status vector, in order.
static std::vector<long> engineCodes(const intptr_t* vector)
{
    std::vector<long> codes;
    for (const intptr_t* p = vector; *p != isc_arg_end;) {
        const intptr_t kind = *p++;
        if (kind == isc_arg_cstring)
            p += 2;
        else {
            if (kind == isc_arg_gds)
                codes.push_back(static_cast<long>(*p));
            ++p;
        }
    }
    return codes;
}

void raise(const FbException& e)
{
    char buffer[2048];
    util()->formatStatus(buffer, sizeof buffer, e.getStatus());
    const intptr_t* vector = e.getStatus()->getErrors();
    throw DbError(QString::fromUtf8(buffer).trimmed(), isc_sqlcode(vector), engineCodes(vector));
}

}  // namespace fb
}  // namespace db
