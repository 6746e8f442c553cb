// Times the start of the program on the demo company: from process start to the login window
// and, after a scripted login of the demo administrator, to the main window. With
// "--screenshot DIR" it also saves login.png and main.png of the screen into DIR.
#include "core/base/DbSchema.h"
#include "core/rules/TDMod.h"
#include "core/ui/TFMAIN.h"
#include "core/ui/TFlogin.h"
#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>

namespace {

void saveScreen(const QString& dir, const char* name)
{
    if (!dir.isEmpty())
        QGuiApplication::primaryScreen()->grabWindow(0).save(dir + "/" + name);
}

// The measured run, in a process of its own: prints the epoch milliseconds of each moment.
int measuredRun(int argc, char** argv, const QString& home, const QString& shots)
{
    QApplication app(argc, argv);
    app.setApplicationName("TRESOLAN_VR");
    TDMod dmod(home);
    dmod.DataModuleCreate();
    TFMAIN window(dmod);
    window.setGeometry(app.primaryScreen()->availableGeometry());
    window.showMaximized();
    QTimer::singleShot(0, [&] {
        auto* login = qobject_cast<TFlogin*>(QApplication::activeModalWidget());
        if (!login)
            return;
        std::printf("login %lld\n", QDateTime::currentMSecsSinceEpoch());
        saveScreen(shots, "login.png");
        login->Edlogin->setText("ADMIN");
        login->Edpas->setText("admin");
        login->BBaceptar->click();
    });
    window.FormCreate();
    QApplication::processEvents();
    std::printf("main %lld %s\n", QDateTime::currentMSecsSinceEpoch(), dmod.LOGUEADO ? "ok" : "sin-login");
    if (!shots.isEmpty()) {
        QElapsedTimer settle;
        settle.start();
        while (settle.elapsed() < 500)
            QApplication::processEvents();
        saveScreen(shots, "main.png");
    }
    return dmod.LOGUEADO ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc >= 3 && QString(argv[1]) == "--run")
        return measuredRun(argc, argv, QString::fromLocal8Bit(argv[2]),
                           argc >= 4 ? QString::fromLocal8Bit(argv[3]) : QString());

    QCoreApplication app(argc, argv);
    QString shots;
    if (argc >= 3 && QString(argv[1]) == "--screenshot")
        shots = QDir(QString::fromLocal8Bit(argv[2])).absolutePath();
    QTemporaryDir home(QDir::tempPath() + "/tresolan-startup-XXXXXX");
    DbSchema::createDemo(home.path() + "/");

    QProcess child;
    QStringList args{"--run", home.path()};
    if (!shots.isEmpty())
        args << shots;
    else {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        child.setProcessEnvironment(env);
    }
    const qint64 start = QDateTime::currentMSecsSinceEpoch();
    child.start(QCoreApplication::applicationFilePath(), args);
    child.waitForFinished(60000);
    qint64 login = 0, shown = 0;
    for (const QString& line : QString::fromLocal8Bit(child.readAllStandardOutput()).split('\n')) {
        const QStringList parts = line.split(' ');
        if (parts.size() >= 2 && parts[0] == "login")
            login = parts[1].toLongLong();
        if (parts.size() >= 2 && parts[0] == "main")
            shown = parts[1].toLongLong();
    }
    if (!login || !shown || child.exitCode() != 0) {
        std::fprintf(stderr, "el arranque medido falló: %s\n", child.readAllStandardError().constData());
        return 1;
    }
    std::printf("arranque en la base demo\n");
    std::printf("  hasta la ventana de acceso:      %6lld ms (meta: menos de 1000 ms)\n", login - start);
    std::printf("  hasta la ventana principal:      %6lld ms\n", shown - start);
    std::printf("  razón acceso / meta: %.2f\n", (login - start) / 1000.0);
    return 0;
}
