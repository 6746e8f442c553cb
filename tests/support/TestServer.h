#pragma once
#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <memory>

// A private Firebird 3 server for the tests of several workstations: a root folder of its own
// with a configuration and a security database made at start, listening on 127.0.0.1 at a free
// port, stopped when the object goes. Databases it serves must not be opened by the embedded
// engine at the same time.
class TestServer {
public:
    // Starts the server; raises std::runtime_error saying what failed.
    TestServer();
    ~TestServer();
    TestServer(const TestServer&) = delete;
    TestServer& operator=(const TestServer&) = delete;

    // Whether the server program is installed (the firebird3.0-server package).
    static bool installed();

    // Stops the server, as a shutdown of the server's machine does: every attachment ends.
    void stop();
    // Starts it again on the same port after stop(), crash() or an end of its own.
    void start();
    // Ends the server's process at once, as a fault of the server ends it: nothing is closed in order.
    void crash();
    // Whether the server's process still runs: under some loads it ends by a fault of its own.
    bool running();
    // Ends, as a restart of the server or its administrator ends them, every attachment of the
    // database name (a remote name of this server) but the spared one, and returns once the
    // server let them go. This server ends itself (signal 11) or wedges (a worker waiting for
    // ever on a lock) now and then under such ends: it is then ended and started again, which
    // ends those attachments all the same, and what it said is printed. Raises
    // std::runtime_error when the ending fails while the server stays up.
    void endAttachments(const QString& name, int spared = 0);
    // The same for the one attachment given.
    void endAttachment(const QString& name, int attachment);
    // How long endAttachments waits for the server's answers before it takes it as wedged.
    static inline int wedgedAfterMs = 300000;
    // What the server wrote of itself: its output and its log, and the signal that ended it.
    QString log() const;
    qint64 processId() const { return server_.processId(); }

    int port() const { return port_; }
    // "127.0.0.1/port:path": the name a workstation opens a database file of this server by.
    QString remoteName(const QString& path) const;
    // A fresh company database (TestDb's template) served by this server, by its remote name.
    QString freshCompany(const QString& name) const;
    // The server's lock-manager counters of one database file, as fb_lock_print shows them
    // ("Deadlock scans", "Deadlocks", ...); -1 when the tool cannot read them.
    int lockCounter(const QString& path, const QString& counter) const;

private:
    void end(const QString& name, const QString& which, int attachment);
    QProcessEnvironment environment() const;
    void runIsql(const QString& script) const;
    bool waitListening(int milliseconds) const;

    QTemporaryDir root_;
    QProcess server_;
    int port_ = 0;
};

// A socket on 127.0.0.1 that takes TCP connections (the kernel completes them) and never
// answers: a server that does not respond.
class SilentServer {
public:
    SilentServer();
    ~SilentServer();
    SilentServer(const SilentServer&) = delete;
    SilentServer& operator=(const SilentServer&) = delete;
    int port = 0;

private:
    int fd_ = -1;
};
