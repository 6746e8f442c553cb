#include "core/base/ProgramSignals.h"
#include "support/TestChild.h"
#include <QDir>
#include <gtest/gtest.h>
#ifdef TRESOLAN_UI_TESTS
#include "platform/ui/ReportPrinting.h"
#include <QApplication>
using TestApplication = QApplication;
#else
#include <QGuiApplication>
using TestApplication = QGuiApplication;
#endif

// Every test binary runs offscreen; the screens' binaries get the widget application and
// the windowed preview and printing the program installs. Started as a child of a test, it
// runs the scenario the test asked for instead of the tests.
int main(int argc, char** argv)
{
    const QString child = requestedChildScenario();
    if (!child.isEmpty())
        ProgramSignals::blockInEveryThread();  // as the program does, before any thread starts
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
        const QString runtime = QDir::tempPath() + "/tresolan-runtime";
        QDir().mkpath(runtime);
        QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("XDG_RUNTIME_DIR", runtime.toUtf8());
    }
    TestApplication app(argc, argv);
#ifdef TRESOLAN_UI_TESTS
    rpt::installWidgetPrinting();
#endif
    if (!child.isEmpty())
        return runChildScenario(child, app.arguments().mid(1));
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
