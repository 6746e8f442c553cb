#pragma once
#include <QProcess>
#include <QStringList>
#include <functional>
#include <memory>

// Scenarios a test runs in a child copy of its own test program, to kill it or send it a
// signal while it holds a database open. A scenario prepares what it needs from its
// arguments, calls childReady() and then runs the event loop until the program ends.
using ChildScenario = std::function<int(const QStringList& args)>;

struct ChildScenarioRegistration {
    ChildScenarioRegistration(const char* name, ChildScenario scenario);
};

// Tells the parent that the scenario is ready.
void childReady();

// A running child, killed (SIGKILL) when it goes out of scope: a child left behind would keep
// its database engine's locks.
struct ChildProgram {
    std::unique_ptr<QProcess> process;
    ChildProgram() = default;
    ChildProgram(ChildProgram&&) = default;
    ChildProgram& operator=(ChildProgram&&) = default;
    ~ChildProgram();
    // Waits for the end; false when the child still runs after the time given.
    bool waitForEnd(int milliseconds);
};

// Starts the scenario and waits until it is ready; the process is null (with the child's
// output in failure) when it ended or did not get ready in time.
ChildProgram startChild(const QString& scenario, const QStringList& args, QString* failure = nullptr);

// Called first in main: the name of the scenario this process runs, empty for a test run.
QString requestedChildScenario();
// Runs the requested scenario (the application object exists).
int runChildScenario(const QString& name, const QStringList& args);
