// Times the start of the program on the demo company: from process start to the login window
// and, after a scripted login of the demo administrator, to the main window. With
// "--screenshot DIR" it also saves pictures of the screen into DIR: the login, the main
// window and the customers (both pages), users and product search screens; it fails when
// one is blank. With "--cinco-anios" it starts on the five-year shop of the scale benchmarks
// instead of the demo company.
#include "Registrations.h"
#include "cfdi/ui/TFAC_ELEC_MONITOR_PROC.h"
#include "core/base/DbSchema.h"
#include "core/base/TCON_DB.h"
#include "core/base/TENCRYP_DECRYPT.h"
#include "core/rules/TDMod.h"
#include "core/ui/TFCLIENTES2.h"
#include "core/ui/TFMAIN.h"
#include "core/ui/TFMATERIA.h"
#include "core/ui/TFindmaterial.h"
#include "core/ui/TFlogin.h"
#include "core/ui/TFormRegistry.h"
#include "core/ui/Tfuser.h"
#include "finance/ui/TFCAP_FAC.h"
#include "platform/base/Cp1252.h"
#include "platform/ui/QtTranslations.h"
#include "platform/ui/UiMessages.h"
#include "support/ScaleCompany.h"
#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QSet>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QTimer>
#include <QWindow>
#include <cstdio>

namespace {

void waitFor(
    int milliseconds, const std::function<bool()>& done = [] { return false; })
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < milliseconds && !done())
        QApplication::processEvents(QEventLoop::AllEvents, 20);
}

// Waits until the window is exposed on the screen and painted.
void settle(QWidget* window)
{
    waitFor(5000, [window] { return window->windowHandle() && window->windowHandle()->isExposed(); });
    window->repaint();
    waitFor(400);
}

// Saves a picture of the whole screen; false, with a message, when it is blank (a few colours).
bool saveScreen(const QString& dir, const QString& name)
{
    const QImage image = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
    image.save(dir + "/" + name);
    QSet<QRgb> colours;
    for (int y = 0; y < image.height(); y += 7)
        for (int x = 0; x < image.width(); x += 7)
            colours.insert(image.pixel(x, y));
    if (colours.size() >= 8)
        return true;
    std::fprintf(stderr, "imagen en blanco: %s\n", qPrintable(name));
    return false;
}

// The e-invoice monitor after its run over a demo invoice that has no stored CFDI: the file
// step's failure in red.
bool monitorPicture(TFMAIN& window, const QString& shots)
{
    TDMod& dmod = *TDMod::instance();
    TCON_DB conn(dmod.DBZUVA.databaseName, dmod.DBZUVA.params.value(0), dmod.DBZUVA.params.value(1));
    db::Query q;
    conn.SET_PROPERTIES(q);
    q.setSQL("UPDATE OR INSERT INTO PARAMS_SYSTEM (ID_PARAM, MODULO, VALOR) VALUES ('SAVE_FILES_ALL', "
             "'FAC_ELEC_PROC', '1') MATCHING (ID_PARAM, MODULO)");
    q.exec();
    TCON_DB::COMMIT(&conn, false);
    TFAC_ELEC_MONITOR_PROC monitor(&window);
    monitor.SET_PROC_cFDI(conn, 1, 1, 1, 1, 0, "A", TMapString{{"SAVE_FILES_ALL", "1"}});
    monitor.Timer1->setInterval(10);
    monitor.show();
    waitFor(3000, [&] { return !monitor.RichEdresult->toPlainText().isEmpty(); });
    settle(&monitor);
    return saveScreen(shots, "monitor_procesos.png");
}

// Opens each screen from the main window and takes its picture.
bool screenPictures(TFMAIN& window, const QString& shots)
{
    registerScreens();
    const std::pair<const char*, const char*> screens[] = {
        {"TFCLIENTES2", "clientes.png"},         {"TFUSER", "usuarios.png"},
        {"TFINDMATERIAL", "busqueda.png"},       {"TFVENTADIRECTA", "venta_directa.png"},
        {"TFRECEP_PAGO", "recepcion_pago.png"},  {"TFDOCTO", "documentos.png"},
        {"TFCOTIZACIONES", "cotizaciones.png"},  {"TFCAP_FAC", "captura_facturas.png"},
        {"TFMATERIA", "catalogo_productos.png"}, {"TFPROMOS", "promociones.png"},
        {"TFMATPROV", "productos_proveedor.png"}, {"TFRUTAS", "rutas.png"},
        {"TFRUTAGRAL", "ruta_adm.png"},         {"TFRUTASEG", "ruta_seguimiento.png"},
        {"TFCRutasReport", "consulta_rutas.png"}, {"TFVEHICULOS", "vehiculos.png"},
        {"TFEMPLEADO", "empleados.png"},         {"TFSALVEN", "salida_venta.png"},
        {"TFCSAL_ALM", "salidas_almacen.png"},   {"TFCONFIGCB", "configuracion_cb.png"},
        {"TFINV_ENTCAJAS", "entrada_cajas.png"}};
    bool real = true;
    for (const auto& [form, file] : screens) {
        try {
            window.LLAMAR_FORM(form);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "no abrio %s: %s\n", form, e.what());
            return false;
        }
        if (window.childWindows().isEmpty()) {
            std::fprintf(stderr, "no abrio %s\n", form);
            return false;
        }
        QMdiSubWindow* child = window.childWindows().last();
        if (auto* search = qobject_cast<TFindmaterial*>(child->widget()))
            search->nameField()->setText("LECHE");
        settle(&window);
        real = saveScreen(shots, file) && real;
        if (auto* customers = qobject_cast<TFCLIENTES2*>(child->widget())) {
            customers->PAGES->setCurrentIndex(1);
            settle(&window);
            real = saveScreen(shots, "clientes_detalle.png") && real;
        }
        if (auto* catalog = qobject_cast<TFMATERIA*>(child->widget())) {
            catalog->PAGES->setCurrentIndex(2);
            settle(&window);
            real = saveScreen(shots, "catalogo_productos_detalle.png") && real;
        }
        if (auto* capture = qobject_cast<TFCAP_FAC*>(child->widget())) {
            capture->EDFAC->setText("FAC-001");
            capture->EDSERIE->setText("A");
            capture->BitBtn2->click();
            settle(&window);
            real = saveScreen(shots, "captura_facturas_detalle.png") && real;
        }
        child->close();
        waitFor(100);
    }
    return monitorPicture(window, shots) && real;
}

// The measured run, in a process of its own: prints the epoch milliseconds of each moment.
int measuredRun(int argc, char** argv, const QString& home, const QString& shots)
{
    QApplication app(argc, argv);
    app.setApplicationName("TRESOLAN_VR");
    ui::installQtTranslations();
    ui::setMessageHandler([](ui::Kind, const QString& text) {
        std::fprintf(stderr, "mensaje: %s\n", qPrintable(text));
        return true;
    });
    TDMod dmod(home);
    dmod.DataModuleCreate();
    TFMAIN window(dmod);
    window.setGeometry(app.primaryScreen()->availableGeometry());
    window.showMaximized();
    bool real = true;
    QTimer::singleShot(0, [&] {
        auto* login = qobject_cast<TFlogin*>(QApplication::activeModalWidget());
        if (!login)
            return;
        std::printf("login %lld\n", QDateTime::currentMSecsSinceEpoch());
        if (!shots.isEmpty()) {
            settle(login);
            real = saveScreen(shots, "login.png") && real;
        }
        login->Edlogin->setText("ADMIN");
        login->Edpas->setText("admin");
        login->BBaceptar->click();
    });
    window.FormCreate();
    QApplication::processEvents();
    std::printf("main %lld %s\n", QDateTime::currentMSecsSinceEpoch(), dmod.LOGUEADO ? "ok" : "sin-login");
    if (!shots.isEmpty() && dmod.LOGUEADO) {
        settle(&window);
        real = saveScreen(shots, "main.png") && real;
        real = screenPictures(window, shots) && real;
    }
    return dmod.LOGUEADO && real ? 0 : 1;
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
    const bool fiveYears = argc >= 2 && QString(argv[1]) == "--cinco-anios";
    QTemporaryDir home(QDir::tempPath() + "/tresolan-startup-XXXXXX");
    if (fiveYears) {
        // The installation's conf.ini names the five-year database; the demo files give the rest.
        const QString database = bench::ScaleCompany::kept(app.applicationDirPath() + "/escala");
        cp1252::writeLines(home.path() + "/conf.ini",
                           {"SERVERDB|" + TENCRYP_DECRYPT::Cifrar(database, CLAVE_CIFRADO) + "|",
                            "PASSDB|" + TENCRYP_DECRYPT::Cifrar("masterkey", CLAVE_CIFRADO) + "|", "NUM_PROD|500|",
                            "ID_PV_WS|0|"});
    }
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
    std::printf("arranque en %s\n", fiveYears ? "la empresa de cinco anios" : "la base demo");
    std::printf("  hasta la ventana de acceso:      %6lld ms (meta: menos de 1000 ms)\n", login - start);
    std::printf("  hasta la ventana principal:      %6lld ms\n", shown - start);
    std::printf("  del acceso a la ventana principal: %6lld ms (meta: menos de 1000 ms)\n", shown - login);
    std::printf("  razón acceso / meta: %.2f\n", (login - start) / 1000.0);
    return 0;
}
