// Program entry: creates the data module and the main window, or builds a company database.
#include "Registrations.h"
#include "core/base/AppHome.h"
#include "core/base/DbSchema.h"
#include "core/base/ProgramSignals.h"
#include "core/rules/TDMod.h"
#include "core/rules/WorkstationJoin.h"
#include "core/ui/StartupFailure.h"
#include "core/ui/TFMAIN.h"
#include "platform/ui/QtTranslations.h"
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QScreen>
#include <cstdio>
#include <termios.h>
#include <unistd.h>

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
    DbSchema::createDemo(appHomeFolder(), "masterkey", [](const QString& text) {
        std::fprintf(stderr, "%s\n", qPrintable(text));
        std::fflush(stderr);
    });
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
        showStartupFailure(e);
        return 1;
    }
    TFMAIN window(dmod);
    window.setGeometry(app.primaryScreen()->availableGeometry());
    window.showMaximized();
    window.FormCreate();
    return app.exec();
}

// The value after option, removed from args with the option; empty when absent.
QString takeOption(QStringList& args, const QString& option)
{
    const int at = args.indexOf(option);
    if (at < 0 || at + 1 >= args.size())
        return QString();
    const QString value = args[at + 1];
    args.remove(at, 2);
    return value;
}

// The database password: the first line of the file named by "--password-file", else asked on
// the terminal without echo (or read from the input when it is no terminal).
QString databasePassword(QStringList& args)
{
    const QString file = takeOption(args, "--password-file");
    if (!file.isEmpty()) {
        QFile f(file);
        if (!f.open(QIODevice::ReadOnly))
            throw AppError("No se puede leer el archivo de la contraseña " + file);
        return QString::fromUtf8(f.readLine()).remove('\r').remove('\n');
    }
    const bool terminal = ::isatty(STDIN_FILENO);
    termios saved{};
    if (terminal) {
        std::fprintf(stderr, "Contraseña de SYSDBA en el servidor: ");
        ::tcgetattr(STDIN_FILENO, &saved);
        termios silent = saved;
        silent.c_lflag &= ~tcflag_t(ECHO);
        ::tcsetattr(STDIN_FILENO, TCSANOW, &silent);
    }
    QFile in;
    (void)in.open(stdin, QIODevice::ReadOnly);
    const QString password = QString::fromUtf8(in.readLine()).remove('\r').remove('\n');
    if (terminal) {
        ::tcsetattr(STDIN_FILENO, TCSANOW, &saved);
        std::fprintf(stderr, "\n");
    }
    return password;
}

// Without a window: "--init-db NAME" (a new company at a path or on a server), "--init-demo",
// or "--connect HOST[/PORT]:PATH" (this workstation's conf.ini names the server's company).
int runCommand(int argc, char** argv, const QString& command)
{
    QCoreApplication app(argc, argv);
    QStringList args = takeHome(app.arguments());
    try {
        if (command == "--init-demo")
            return initDemo();
        const QString name = takeOption(args, command);
        if (name.isEmpty()) {
            std::fprintf(stderr, "uso: tresolan --init-db RUTA|SERVIDOR[/PUERTO]:RUTA [--password-file ARCHIVO]\n"
                                 "     tresolan --connect SERVIDOR[/PUERTO]:RUTA [--password-file ARCHIVO]\n");
            return 2;
        }
        const bool server = !db::Database::serverOf(name).isEmpty();
        const bool asked = server || args.contains("--password-file");
        const QString password = asked ? databasePassword(args) : QString("masterkey");
        if (command == "--init-db") {
            DbSchema::createCompany(name, password);
            std::printf("Empresa creada: %s\n", qPrintable(name));
            return 0;
        }
        WorkstationJoin::connect(appHomeFolder(), name, password);
        std::printf("Estación unida a %s (%sconf.ini)\n", qPrintable(name), qPrintable(appHomeFolder()));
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
        if (arg == "--init-db" || arg == "--init-demo" || arg == "--connect")
            return runCommand(argc, argv, arg);
    }
    ProgramSignals::blockInEveryThread();  // before any thread starts
    QApplication app(argc, argv);
    app.setApplicationName("TRESOLAN_VR");
    takeHome(app.arguments());
    return runProgram(app);
}
