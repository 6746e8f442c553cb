/*
 * Runs a scenario in a second process of the same executable. startChild() passes the scenario's
 * name in an environment variable and its arguments on the command line; in the child,
 * requestedChildScenario() reads the name and runChildScenario() looks it up among the registered
 * functions. The two sides meet through standard output, where childReady() prints a mark that the
 * parent reads for.
 */
#include "support/TestChild.h"
#include <QCoreApplication>
#include <QMap>
#include <cstdio>

namespace {

constexpr const char* kVariable = "TRESOLAN_TEST_CHILD";
constexpr const char* kReady = "LISTO";
// What a child may take to get ready: its connections alone may each take the tests' connect
// time-out on a busy machine.
constexpr int kReadyMs = 300000;

QMap<QString, ChildScenario>& scenarios()
{
    // A local static, so the map exists whenever a registration object in another source file is
    // constructed before main, whatever the order of the files.
    static QMap<QString, ChildScenario> all;
    return all;
}

}  // namespace

ChildScenarioRegistration::ChildScenarioRegistration(const char* name, ChildScenario scenario)
{
    scenarios().insert(name, std::move(scenario));
}

void childReady()
{
    std::printf("%s\n", kReady);
    // Output to a pipe is buffered in full: without the flush the mark would stay in the child and
    // the parent would go on waiting.
    std::fflush(stdout);
}

ChildProgram::~ChildProgram()
{
    if (process && process->state() != QProcess::NotRunning) {
        process->kill();
        process->waitForFinished(10000);
    }
}

bool ChildProgram::waitForEnd(int milliseconds)
{
    return process->state() == QProcess::NotRunning || process->waitForFinished(milliseconds);
}

ChildProgram startChild(const QString& scenario, const QStringList& args, QString* failure)
{
    ChildProgram child;
    child.process = std::make_unique<QProcess>();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(kVariable, scenario);
    child.process->setProcessEnvironment(environment);
    child.process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.process->start(QCoreApplication::applicationFilePath(), args);
    QByteArray output;
    // The limit counts anew for each wait. The output is gathered whole because the mark may
    // arrive split between two reads.
    while (child.process->waitForReadyRead(kReadyMs)) {
        output += child.process->readAllStandardOutput();
        if (output.contains(kReady))
            return child;
    }
    if (failure)
        *failure = QString::fromUtf8(output + child.process->readAllStandardOutput());
    child.process->kill();
    child.process->waitForFinished(10000);
    child.process.reset();
    return child;
}

QString requestedChildScenario() { return qEnvironmentVariable(kVariable); }

int runChildScenario(const QString& name, const QStringList& args)
{
    const auto it = scenarios().constFind(name);
    if (it == scenarios().cend()) {
        std::fprintf(stderr, "escenario desconocido: %s\n", qPrintable(name));
        return 2;
    }
    return (*it)(args);
}
