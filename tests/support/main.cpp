#include "core/base/ProgramSignals.h"
#include "platform/db/Database.h"
#include "support/ConnectTimeout.h"
#include "support/SummaryCheck.h"
#include "support/TestChild.h"
#include <QDir>
#include <QThreadPool>
#include <gtest/gtest.h>
#ifdef __SANITIZE_ADDRESS__
#include <sanitizer/lsan_interface.h>
#endif
#ifdef TRESOLAN_UI_TESTS
#include "platform/ui/ReportPrinting.h"
#include <QApplication>
using TestApplication = QApplication;
#else
#include <QGuiApplication>
using TestApplication = QGuiApplication;
#endif

namespace {

// LeakSanitizer's exit check stops every thread to scan it, and its tracer can crash on a
// thread caught ending. The embedded engine starts threads for each database and stops them a
// moment after its last detach; Qt's painting and the global pool keep worker threads that end
// on their own after half a minute idle. Both are ended and waited for first; the leak check
// then runs here, with only idle threads left, and not again at exit.
void finish()
{
    db::shutdownClient();
    QThreadPool::globalInstance()->waitForDone();
    for (QThreadPool* pool : QCoreApplication::instance()->findChildren<QThreadPool*>())
        pool->waitForDone();
#ifdef __SANITIZE_ADDRESS__
    __lsan_do_leak_check();
#endif
}

}  // namespace

// Every test binary runs offscreen; the screens' binaries get the widget application and
// the windowed preview and printing the program installs. Started as a child of a test, it
// runs the scenario the test asked for instead of the tests.
int main(int argc, char** argv)
{
    const QString child = requestedChildScenario();
    if (!child.isEmpty())
        ProgramSignals::blockInEveryThread();  // as the program does, before any thread starts
    db::Database::connectTimeout = kTestConnectTimeout;  // the tests' workstations as well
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
    if (!child.isEmpty()) {
        const int code = runChildScenario(child, app.arguments().mid(1));
        finish();
        return code;
    }
    ::testing::InitGoogleTest(&argc, argv);
    auto* summaries = new SummaryCheck;  // the listener list owns it
    ::testing::UnitTest::GetInstance()->listeners().Append(summaries);
    const int failed = RUN_ALL_TESTS();
    const bool summariesAgree = summaries->report();
    finish();
    return failed != 0 || !summariesAgree ? 1 : 0;
}
