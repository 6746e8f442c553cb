#pragma once
#include <QObject>

class QSocketNotifier;

// While it lives, the program owns SIGTERM, SIGINT and SIGHUP: they are kept blocked in every
// thread (so none interrupts the database engine's threads, nor reaches the client library's
// own handler, which would shut every connection down) and are read by the event loop, which
// announces each through received(), so the program can close in order.
class ProgramSignals : public QObject {
    Q_OBJECT
public:
    // Blocks the three signals in the calling thread and in every thread it starts from then
    // on. The program calls it first thing in main, before any thread exists.
    static void blockInEveryThread();

    explicit ProgramSignals(QObject* parent = nullptr);
    ~ProgramSignals() override;
    ProgramSignals(const ProgramSignals&) = delete;
    ProgramSignals& operator=(const ProgramSignals&) = delete;

signals:
    void received(int signal);

private:
    void readPending();

    int descriptor_ = -1;
    QSocketNotifier* notifier_ = nullptr;
};
