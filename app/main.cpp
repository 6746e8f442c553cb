// Program entry: creates the data module and the main window, or builds a company database.
#include "Registrations.h"
#include "core/base/AppHome.h"
#include "core/base/DbSchema.h"
#include "core/base/ProgramSignals.h"
#include "core/rules/TDMod.h"
#include "core/ui/TFMAIN.h"
#include "platform/ui/QtTranslations.h"
#include <QApplication>
#include <QDir>
#include <QMessageBox>
#include <QScreen>
#include <cstdio>

namespace {

// "--home DIR" names the folder of conf.ini for this run, like TRESOLAN_HOME.
QStringList takeHome(QStringList args)
{
    const int at = args.indexOf("--home");
    if (at >= 0 && at + 1 < args.size()) {
        qputenv("TRESOLAN_HOME", QDir(args[at + 1]).absolutePath().toUtf8());
        args.remove(at, 2);
    }
    return args;
}

// The demo company: DEMO.FDB and its SAT catalogs SAT.FDB beside conf.ini, made on first use.
int initDemo()
{
    DbSchema::createDemo(appHomeFolder());
    return 0;
}

int runProgram(QApplication& app)
{
    ui::installQtTranslations();
    ProgramSignals owned;
    QObject::connect(&owned, &ProgramSignals::received, &app, [] { TFMAIN::endOnSignal(); });
    registerScreens();
    registerReportForms();
    installWindowedServices();
    TDMod dmod(appHomeFolder());
    try {
        dmod.DataModuleCreate();
    } catch (const StartupError& e) {
        QMessageBox::critical(nullptr, app.applicationName(), e.message());
        QMessageBox::critical(nullptr, app.applicationName(), e.reason());
        return 1;
    }
    TFMAIN window(dmod);
    window.setGeometry(app.primaryScreen()->availableGeometry());
    window.showMaximized();
    window.FormCreate();
    return app.exec();
}

// Builds a database without a window: "--init-db PATH" (empty company) or "--init-demo".
int runCommand(int argc, char** argv, const QString& command)
{
    QCoreApplication app(argc, argv);
    const QStringList args = takeHome(app.arguments());
    try {
        if (command == "--init-demo")
            return initDemo();
        if (args.size() < 3) {
            std::fprintf(stderr, "uso: tresolan --init-db RUTA\n");
            return 2;
        }
        DbSchema::createCompanyDatabase(args[2], "masterkey", false);
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
}

}  // namespace

int main(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        const QString arg = QString::fromLocal8Bit(argv[i]);
        if (arg == "--init-db" || arg == "--init-demo")
            return runCommand(argc, argv, arg);
    }
    ProgramSignals::blockInEveryThread();  // before any thread starts
    QApplication app(argc, argv);
    app.setApplicationName("TRESOLAN_VR");
    takeHome(app.arguments());
    return runProgram(app);
}
