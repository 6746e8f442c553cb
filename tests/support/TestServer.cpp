/*
 * Runs a Firebird server process out of a temporary root folder, and offers a socket that accepts
 * connections without answering. The constructor links the installed engine's parts into the root,
 * writes the configuration, creates the security database with isql while no server runs, and only
 * then starts the server. The server and the tools share one environment(), so that they work on
 * the same root. Attachments are ended from a second thread, which leaves the caller free to kill
 * and restart a server that does not answer.
 */
#include "support/TestServer.h"
#include "core/base/TCON_DB.h"
#include "platform/base/AppError.h"
#include "support/TestDb.h"
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QThread>
#include <arpa/inet.h>
#include <cstdio>
#include <future>
#include <netinet/in.h>
#include <signal.h>
#include <stdexcept>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

const char* const kServerProgram = "/usr/sbin/firebird";
// What a step of the server's start or one of its tools may take: on a machine busy at several
// times its processors they take many times longer than on a quiet one.
constexpr int kStepMs = 300000;

// The folder of the engine's plugins, messages and character sets.
QString libraryRoot()
{
    // The folder is named after the machine's architecture, such as x86_64-linux-gnu; the first
    // one that holds the engine's plugins is taken.
    const QStringList candidates = QDir("/usr/lib").entryList({"*-linux-gnu*"}, QDir::Dirs);
    for (const QString& arch : candidates) {
        const QString dir = "/usr/lib/" + arch + "/firebird/3.0";
        if (QFile::exists(dir + "/plugins"))
            return dir;
    }
    throw std::runtime_error("no se encuentran los módulos de Firebird 3");
}

sockaddr_in loopback(int port)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

// A port nobody listens on right now.
int freePort()
{
    // Binding to port 0 makes the kernel pick a free port, and getsockname() reads back which one.
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address = loopback(0);
    socklen_t length = sizeof address;
    if (s < 0 || ::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0
        || ::getsockname(s, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        if (s >= 0)
            ::close(s);
        throw std::runtime_error("no hay un puerto libre");
    }
    ::close(s);
    return ntohs(address.sin_port);
}

// Ends the attachments and waits until the server let them go: its client calling on one the
// server is still letting go of is what brought this server down in runs under load.
// which: a condition on MON$ATTACHMENTS with the attachment as parameter VID.
void endAndWait(const QString& name, const QString& which, int attachment)
{
    // MON$ATTACHMENTS lists the attachments of the connected database only, so this connection
    // must be to that same database.
    TCON_DB conn(name, TestDb::USER_LINE, TestDb::PASSWORD_LINE);
    db::Query q;
    conn.SET_PROPERTIES(q);
    // The ids are noted before the DELETE, as they are what the loop below waits on. The engine's
    // background attachments have a system flag of 1 and stay, so waiting for one of them would
    // never end.
    q.setSQL("SELECT MON$ATTACHMENT_ID FROM MON$ATTACHMENTS WHERE MON$SYSTEM_FLAG = 0 AND " + which);
    q.bind("VID", attachment);
    QList<qint64> ended;
    for (q.open(); !q.eof(); q.next())
        ended << q.field(0).value().toLongLong();
    q.setSQL("DELETE FROM MON$ATTACHMENTS WHERE " + which);
    q.bind("VID", attachment);
    q.exec();
    TCON_DB::COMMIT(&conn, false);
    q.setSQL("SELECT COUNT(*) FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID = :VID");
    for (const qint64 id : ended) {
        // There is no time limit here: end() keeps the time and kills the server when it runs out,
        // which makes the pending call fail and ends this loop.
        for (;;) {
            q.bind("VID", id);
            q.open();
            const bool gone = q.field(0).asInt() == 0;
            q.close();
            TCON_DB::COMMIT(&conn, false);  // each look is a new snapshot of the monitoring tables
            if (gone)
                break;
            QThread::msleep(10);
        }
    }
    TCON_DB::COMMIT(&conn, true);
}

void writeText(const QString& path, const QString& text)
{
    QFile f(path);
    // Writing the empty databases.conf returns 0, so only a negative count is a failure.
    if (!f.open(QIODevice::WriteOnly) || f.write(text.toUtf8()) < 0)
        throw std::runtime_error(("no se pudo escribir " + path).toStdString());
}

}  // namespace

bool TestServer::installed() { return QFile::exists(kServerProgram); }

TestServer::TestServer() : root_(QDir::tempPath() + "/tresolan-fbserver-XXXXXX")
{
    if (!installed())
        throw std::runtime_error("falta el servidor Firebird 3 (paquete firebird3.0-server)");
    const QString root = root_.path();
    const QString lib = libraryRoot();
    // Firebird looks for these under the root folder that FIREBIRD names, not where the package
    // put them.
    for (const char* part : {"firebird.msg", "intl", "plugins", "UDF", "plugins.conf"})
        QFile::link(lib + "/" + part, root + "/" + part);
    // environment() names these two folders as FIREBIRD_LOCK and FIREBIRD_TMP, so they must exist
    // before isql or the server runs.
    QDir(root).mkpath("lock");
    QDir(root).mkpath("tmp");
    writeText(root + "/databases.conf", "");
    // Chosen once and written to the configuration: a later start() listens on the same port, and
    // the names given by remoteName() stay valid.
    port_ = freePort();
    writeText(root + "/firebird.conf", QString("RemoteServicePort = %1\n"
                                               "RemoteBindAddress = 127.0.0.1\n"
                                               "ServerMode = Super\n"
                                               "SecurityDatabase = %2/security3.fdb\n"
                                               "AuthServer = Srp\n"
                                               "UserManager = Srp\n")
                                           .arg(port_)
                                           .arg(root));
    // Made by the embedded engine under this configuration, the security database names itself.
    runIsql(QString("CREATE DATABASE '%1/security3.fdb';\n"
                    "CREATE USER SYSDBA PASSWORD 'masterkey' USING PLUGIN Srp;\n"
                    "COMMIT;\n")
                .arg(root));

    // These settings stay with the QProcess over its restarts. Append keeps in server.log what the
    // server wrote before it was started again.
    server_.setProcessEnvironment(environment());
    server_.setWorkingDirectory(root);
    server_.setStandardOutputFile(root + "/server.log", QIODevice::Append);
    server_.setStandardErrorFile(root + "/server.log", QIODevice::Append);
    // The server goes with the test program, even when that one is killed.
    server_.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
    start();
}

TestServer::~TestServer() { stop(); }

void TestServer::start()
{
    server_.start(kServerProgram, {});
    // A started process does not take connections yet, so the port is tried as well before the
    // server counts as up.
    if (!server_.waitForStarted(kStepMs) || !waitListening(kStepMs)) {
        server_.kill();
        server_.waitForFinished(5000);
        throw std::runtime_error("el servidor Firebird de prueba no arrancó");
    }
}

void TestServer::stop()
{
    if (server_.state() == QProcess::NotRunning)
        return;
    // SIGTERM lets the server close its databases in order; SIGKILL follows only if it has not
    // ended after ten seconds.
    server_.terminate();
    if (!server_.waitForFinished(10000)) {
        server_.kill();
        server_.waitForFinished(5000);
    }
}

void TestServer::crash()
{
    server_.kill();
    // A QProcess that is still running refuses to start, so the end is waited for before a caller
    // goes on to start().
    server_.waitForFinished(10000);
}

void TestServer::endAttachments(const QString& name, int spared)
{
    // CURRENT_CONNECTION is the connection endAndWait() itself works on, which must outlive the
    // DELETE. No attachment has the number 0, so the default value spares no other.
    end(name, "MON$ATTACHMENT_ID <> CURRENT_CONNECTION AND MON$ATTACHMENT_ID <> :VID", spared);
}

void TestServer::endAttachment(const QString& name, int attachment)
{
    end(name, "MON$ATTACHMENT_ID = :VID", attachment);
}

void TestServer::end(const QString& name, const QString& which, int attachment)
{
    // On a thread of its own: a wedged server never answers, and only ending it frees the call.
    std::promise<QString> ended;
    // The thread uses the promise by reference, so both ways out below join it before the promise
    // is destroyed; a std::thread destroyed unjoined would also terminate the program.
    std::future<QString> outcome = ended.get_future();
    std::thread ender([&ended, name, which, attachment] {
        try {
            endAndWait(name, which, attachment);
            ended.set_value(QString());
        } catch (const std::exception& e) {
            ended.set_value(errorText(e));
        }
    });
    QString why;
    if (outcome.wait_for(std::chrono::milliseconds(wedgedAfterMs)) != std::future_status::ready) {
        why = QString("no respondió en %1 s").arg(wedgedAfterMs / 1000);
        // Killing the server breaks the connection the thread is waiting on, so its call fails and
        // the join below can return. Its own outcome is not read in this case; with the limit at
        // 300000 the reason reads "no respondió en 300 s".
        crash();
    } else {
        why = outcome.get();
        // A call that failed with the server up is the test's failure; a server that went down
        // may still be ending.
        QElapsedTimer waited;
        waited.start();
        while (!why.isEmpty() && running() && waited.elapsed() < 5000)
            QThread::msleep(20);
        if (!why.isEmpty() && running()) {
            ender.join();
            throw std::runtime_error(("no se terminaron las conexiones con el servidor arriba: " + why).toStdString());
        }
    }
    ender.join();
    // Checked even when the ending succeeded, since the server may go down just after its answer.
    // Either way the caller gets back a server that listens again, at the same port.
    if (!running()) {
        std::printf("el servidor de prueba terminó o se trabó al terminar las conexiones (%s); se inicia de nuevo. "
                    "Dijo:\n%s\n",
                    qPrintable(why), qPrintable(log().right(2000)));
        std::fflush(stdout);
        start();
    }
}

// Without an event loop, state() keeps its old value after the process ends; waitForFinished(0)
// makes QProcess look at once, without waiting.
bool TestServer::running() { return server_.state() != QProcess::NotRunning && !server_.waitForFinished(0); }

QString TestServer::log() const
{
    QString words;
    for (const char* name : {"server.log", "firebird.log"}) {
        QFile file(root_.path() + "/" + name);
        if (file.open(QIODevice::ReadOnly))
            words += QString::fromUtf8(file.readAll()).trimmed() + "\n";
    }
    // After such an exit QProcess on Unix holds the signal's number as the exit code, for example
    // 9 after crash().
    if (server_.state() == QProcess::NotRunning && server_.exitStatus() == QProcess::CrashExit)
        words += QString("(terminó con la señal %1)").arg(server_.exitCode());
    return words.trimmed();
}

QProcessEnvironment TestServer::environment() const
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // FIREBIRD makes a program read this root's firebird.conf and plugins instead of the installed
    // ones. The lock folder must be the same for the server and for fb_lock_print, which looks
    // there for the server's lock table.
    env.insert("FIREBIRD", root_.path());
    env.insert("FIREBIRD_LOCK", root_.path() + "/lock");
    env.insert("FIREBIRD_TMP", root_.path() + "/tmp");
    return env;
}

void TestServer::runIsql(const QString& script) const
{
    const QString file = root_.path() + "/init.sql";
    writeText(file, script);
    QProcess isql;
    isql.setProcessEnvironment(environment());
    isql.setProcessChannelMode(QProcess::MergedChannels);
    // The script names the database by a plain path without a host, so the engine runs inside isql
    // and no password is needed.
    isql.start("isql-fb", {"-q", "-user", "SYSDBA", "-i", file});
    if (!isql.waitForFinished(kStepMs) || isql.exitCode() != 0)
        throw std::runtime_error("no se pudo crear la base de seguridad: " + isql.readAll().toStdString());
}

bool TestServer::waitListening(int milliseconds) const
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < milliseconds && server_.state() == QProcess::Running) {
        // A new socket for each try, because after a failed connect() the state of the old one is
        // unspecified. Nothing is sent: a completed connection is enough to know that the server
        // listens.
        const int s = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address = loopback(port_);
        const bool up = ::connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
        ::close(s);
        if (up)
            return true;
        QThread::msleep(20);
    }
    return false;
}

QString TestServer::remoteName(const QString& path) const { return QString("127.0.0.1/%1:%2").arg(port_).arg(path); }

// The file also enters the list of takeTestDbCopies(), like the other copies that freshCopy()
// makes.
QString TestServer::freshCompany(const QString& name) const { return remoteName(TestDb::freshCopy(name)); }

int TestServer::lockCounter(const QString& path, const QString& counter) const
{
    QProcess tool;
    tool.setProcessEnvironment(environment());
    // The tool takes the database file's own path, not the remote name.
    tool.start("fb_lock_print", {"-d", path});
    if (!tool.waitForFinished(kStepMs) || tool.exitCode() != 0)
        return -1;
    // The name is escaped to match literally: with "Deadlocks", a line "Deadlocks:   3" gives 3. A
    // counter that is not in the output gives -1, the same as a failed tool.
    const QRegularExpression pattern(QRegularExpression::escape(counter) + ":\\s*(\\d+)");
    const QRegularExpressionMatch match = pattern.match(QString::fromUtf8(tool.readAllStandardOutput()));
    return match.hasMatch() ? match.captured(1).toInt() : -1;
}

SilentServer::SilentServer()
{
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address = loopback(0);
    socklen_t length = sizeof address;
    // With no accept() call, completed connections stay in the kernel's queue; the backlog of 8
    // limits how many clients can be held this way at once.
    if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd_, 8) != 0
        || ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        throw std::runtime_error("no se pudo abrir el puerto de prueba");
    port = ntohs(address.sin_port);
}

// Closing the listening socket also drops the connections still queued, so clients waiting on them
// get an error.
SilentServer::~SilentServer() { ::close(fd_); }
