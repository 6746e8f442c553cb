// Times the start of the program on the demo company: from process start to the login window
// and, after a scripted login of the demo administrator, to the main window. With
// "--screenshot DIR" it also saves pictures of the screen into DIR: the login, the main
// window, the screens, and the main road on the demo (a ticket with change and its preview, a
// customer payment, an invoice's monitor, the day's cash cut and its printouts); it fails when
// one is blank. With "--cinco-anios" it
// starts on a copy of the five-year shop of the scale benchmarks instead of the demo company,
// made before the clock starts: the program writes at login (the workstation's entry).
#include "Registrations.h"
#include "cfdi/ui/TFAC_ELEC_MONITOR_PROC.h"
#include "core/base/DbSchema.h"
#include "core/base/TCON_DB.h"
#include "core/base/TENCRYP_DECRYPT.h"
#include "core/rules/TDMod.h"
#include "core/ui/SmallCatalogs.h"
#include "core/ui/TCategoryPanel.h"
#include "core/ui/TFCLIENTES2.h"
#include "core/ui/TFMAIN.h"
#include "core/ui/TFMATERIA.h"
#include "core/ui/TFPARAM_SAT.h"
#include "core/ui/TFindmaterial.h"
#include "core/ui/TFlogin.h"
#include "core/ui/TFormRegistry.h"
#include "core/ui/TGridModel.h"
#include "core/ui/Tfuser.h"
#include "finance/ui/TFADM_POLIZA.h"
#include "finance/ui/TFCAP_FAC.h"
#include "finance/ui/TFRECEP_PAGO.h"
#include "inventory/ui/TFROMANEOADM.h"
#include "inventory/ui/TFROMANEO_LAUNCH.h"
#include "platform/base/Cp1252.h"
#include "platform/ui/QtTranslations.h"
#include "platform/ui/UiMessages.h"
#include "sales/ui/TFCCOR_CAJA.h"
#include "sales/ui/TFCOBROVENTA.h"
#include "sales/ui/TFCOR_CAJA.h"
#include "sales/ui/TFCPREVENTA.h"
#include "sales/ui/TFVENTADIRECTA.h"
#include "support/ScaleBench.h"
#include <QPlainTextEdit>
#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPrintPreviewDialog>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSet>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>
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

// Runs work on the modal window of class T as soon as it shows.
template <class T>
void onModal(std::function<void(T*)> work, int tries = 3000)
{
    QTimer::singleShot(10, [work, tries] {
        if (auto* modal = qobject_cast<T*>(QApplication::activeModalWidget()))
            return work(modal);
        if (tries > 0)
            onModal<T>(work, tries - 1);
    });
}

void press(QWidget* target, int key)
{
    QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(target, &down);
}

void type(QWidget* target, const QString& text)
{
    for (const QChar c : text) {
        QKeyEvent down(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(target, &down);
    }
}

void sell(TFVENTADIRECTA& sale, const QStringList& barcodes)
{
    press(sale.EDFOLSAL, Qt::Key_F6);
    for (const QString& cb : barcodes) {
        sale.ED_COD_BAR->setText(cb);
        press(sale.ED_COD_BAR, Qt::Key_Return);
    }
}

void toCustomer2OnCredit(TFVENTADIRECTA& sale)
{
    sale.CBCLI->setCurrentIndex(sale.CBCLI->findText("COMERCIALIZADORA", Qt::MatchStartsWith));
    sale.CBCLIExit();
    sale.RB_CREDITO->setChecked(true);
    onModal<TFCOBROVENTA>([](TFCOBROVENTA* pay) { press(pay, Qt::Key_F3); });
}

// Takes the picture of a preview when it shows, then closes it.
void previewPicture(const QString& shots, const QString& name, bool& real)
{
    onModal<QPrintPreviewDialog>([&real, shots, name](QPrintPreviewDialog* preview) {
        settle(preview);
        if (!name.isEmpty())
            real = saveScreen(shots, name) && real;
        preview->close();
    });
}

// The main road on the demo: a cash ticket with change and its preview, a credit ticket and a
// payment of part of it, and an invoice whose monitor says that the stamping failed: no
// provider is set.
bool roadPictures(TFMAIN& window, const QString& shots)
{
    bool real = true;
    window.toolButton("BTFVENTADIRECTA")->click();
    auto* sale = window.childWindows().isEmpty()
                     ? nullptr
                     : qobject_cast<TFVENTADIRECTA*>(window.childWindows().last()->widget());
    if (!sale) {
        std::fprintf(stderr, "no abrio la venta directa\n");
        return false;
    }
    sell(*sale, {"7501000000012", "7501000000036", "7501000000043"});
    onModal<TFCOBROVENTA>([&](TFCOBROVENTA* pay) {
        type(pay->focusWidget(), "600");
        press(pay->focusWidget(), Qt::Key_Return);
        settle(pay);
        real = saveScreen(shots, "cobro_venta_cambio.png") && real;
        previewPicture(shots, "ticket_vista_previa.png", real);
        press(pay, Qt::Key_F3);
    });
    press(sale->ED_COD_BAR, Qt::Key_F12);
    settle(&window);
    real = saveScreen(shots, "venta_directa_cobrada.png") && real;

    sell(*sale, {"7501000000050", "7501000000081"});
    toCustomer2OnCredit(*sale);
    previewPicture(shots, QString(), real);
    press(sale->ED_COD_BAR, Qt::Key_F12);

    window.LLAMAR_FORM("TFRECEP_PAGO");
    if (auto* reception = qobject_cast<TFRECEP_PAGO*>(window.childWindows().last()->widget())) {
        reception->CBCLIENTE->setCurrentIndex(reception->CBCLIENTE->findText("COMERCIALIZADORA", Qt::MatchStartsWith));
        reception->BitBtn1->click();
        reception->DBGrid2->selectRow(0);
        reception->showPaymentPage();
        reception->EdIMP->setText("50");
        previewPicture(shots, "ticket_pago.png", real);
        reception->BBSAVE->click();
        settle(&window);
        real = saveScreen(shots, "recepcion_pago_abono.png") && real;
        window.childWindows().last()->close();
    }

    window.LLAMAR_FORM("TFVENTADIRECTA");  // brings the open sale to the front
    sell(*sale, {"7501000000012"});
    toCustomer2OnCredit(*sale);
    sale->RB_FACTURA->setChecked(true);
    onModal<TFAC_ELEC_MONITOR_PROC>([&](TFAC_ELEC_MONITOR_PROC* monitor) {
        waitFor(20000, [monitor] { return monitor->RichEdresult->toPlainText().contains("ERROR EN EL TIMBRADO"); });
        settle(monitor);
        real = saveScreen(shots, "monitor_sin_proveedor.png") && real;
        monitor->reject();
    });
    press(sale->ED_COD_BAR, Qt::Key_F12);
    window.childWindows().last()->close();
    waitFor(100);
    return real;
}

// --- Cash-cut printouts -----------------------------------------------------------------
// The day's cut of the first till, previewed from the generation screen as "CORTE CAJA" and
// "IMPUESTOS", and the cut reprinted from the query screen.
bool cutPictures(TFMAIN& window, const QString& shots)
{
    bool real = true;
    window.LLAMAR_FORM("TFCOR_CAJA");
    auto* cut = qobject_cast<TFCOR_CAJA*>(window.childWindows().last()->widget());
    if (!cut || cut->pointsOfSale()->rowCount() == 0) {
        std::fprintf(stderr, "no hay caja que cortar\n");
        return false;
    }
    cut->DBUSUARIOS->setCurrentIndex(cut->pointsOfSale()->index(0, 0));
    cut->BBGENERAR->click();
    for (const auto& [choice, file] : {std::pair{"CORTE CAJA", "corte_caja.png"}, std::pair{"IMPUESTOS", "corte_impuestos.png"}}) {
        cut->CBPRINT->setCurrentText(choice);
        previewPicture(shots, file, real);
        cut->BBPRINT->click();
    }
    window.childWindows().last()->close();
    window.LLAMAR_FORM("TFCCOR_CAJA");
    auto* reprint = qobject_cast<TFCCOR_CAJA*>(window.childWindows().last()->widget());
    if (!reprint)
        return false;
    reprint->BBUSCAR->click();
    reprint->DBCORTES->setCurrentIndex(reprint->cuts()->index(reprint->cuts()->rowCount() - 1, 0));
    reprint->CBPRINT->setCurrentText("CORTE CAJA");
    previewPicture(shots, "corte_reimpresion.png", real);
    reprint->BBPRINT->click();
    window.childWindows().last()->close();
    waitFor(100);
    return real;
}
// --- end of the cash-cut printouts ----------------------------------------------------------

// Opens each screen from the main window and takes its picture.
bool screenPictures(TFMAIN& window, const QString& shots)
{
    registerScreens();
    const std::pair<const char*, const char*> screens[] = {
        {"TFCLIENTES2", "clientes.png"},         {"TFUSER", "usuarios.png"},
        {"TFPROV", "proveedores.png"},
        {"TFINDMATERIAL", "busqueda.png"},       {"TFVENTADIRECTA", "venta_directa.png"},
        {"TFRECEP_PAGO", "recepcion_pago.png"},  {"TFDOCTO", "documentos.png"},
        {"TFCOTIZACIONES", "cotizaciones.png"},  {"TFCAP_FAC", "captura_facturas.png"},
        {"TFMATERIA", "catalogo_productos.png"}, {"TFPROMOS", "promociones.png"},
        {"TFMATPROV", "productos_proveedor.png"}, {"TFRUTAS", "rutas.png"},
        {"TFRUTAGRAL", "ruta_adm.png"},         {"TFRUTASEG", "ruta_seguimiento.png"},
        {"TFCRutasReport", "consulta_rutas.png"}, {"TFVEHICULOS", "vehiculos.png"},
        {"TFEMPLEADO", "empleados.png"},         {"TFSALVEN", "salida_venta.png"},
        {"TFCSAL_ALM", "salidas_almacen.png"},   {"TFCONFIGCB", "configuracion_cb.png"},
        {"TFINV_ENTCAJAS", "entrada_cajas.png"}, {"TFPEDSUG_ADM", "pedido_sugerido.png"},
        {"TFROMANEO_LAUNCH", "romaneo_launcher.png"}, {"TFROMANEMARCA", "romaneo_marcas.png"},
        {"TFRELPRODUCTORPRO", "romaneo_productor.png"}, {"TFCOSTOS", "costos.png"},
        {"TFVENTASXVENDEDOR", "ventas_vendedor.png"}, {"TFPRINTPRECIOS", "etiquetas_precios.png"},
        {"TFREPORTES_PROD", "reportes_productos.png"}, {"TFAC_ELEC_ADM_TIMBRAR", "administracion_cfdi.png"},
        {"TFRELACION", "relacion.png"},          {"TFCAT_FAC_ELEC", "catalogo_layouts.png"},
        {"TFADM_LAYOUTS", "administracion_layouts.png"}, {"TFCTAS_GASTOS", "cuentas_egresos.png"},
        {"TFCTAS_GASTOS2", "cuentas_ingresos.png"}};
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
        if (auto* suppliers = qobject_cast<TFPROV*>(child->widget())) {
            suppliers->pages()->setCurrentIndex(1);
            settle(&window);
            real = saveScreen(shots, "proveedores_detalle.png") && real;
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
        if (auto* launcher = qobject_cast<TFROMANEO_LAUNCH*>(child->widget())) {
            TFROMANEOADM* list = launcher->NUEVO(99);
            list->RE_CB->setPlainText("7501000000012\n7501000000012\n7501000000029");
            list->GUARDAR();
            list->PROCESAR();
            settle(&window);
            real = saveScreen(shots, "romaneo.png") && real;
            list->parentWidget()->close();
        }
        child->close();
        waitFor(100);
    }
    real = roadPictures(window, shots) && real;
    return cutPictures(window, shots) && real;
}

// The query screens of the menu that are also pickers: the pre-sales of the day (after the main
// road made some) and a SAT catalog listed whole.
bool queryPictures(TFMAIN& window, const QString& shots)
{
    bool real = true;
    for (const char* form : {"TFCPREVENTA", "TFPARAM_SAT"}) {
        window.LLAMAR_FORM(form);
        if (window.childWindows().isEmpty()) {
            std::fprintf(stderr, "no abrio %s\n", form);
            return false;
        }
        QMdiSubWindow* child = window.childWindows().last();
        if (auto* catalog = qobject_cast<TFPARAM_SAT*>(child->widget())) {
            catalog->CB_CATALOGOSAT->setCurrentIndex(
                catalog->CB_CATALOGOSAT->findText("FORMAS DE PAGO", Qt::MatchContains));
            catalog->RGIPOBUSQ->button(TFPARAM_SAT::Todo)->click();
        }
        settle(&window);
        real = saveScreen(shots, qobject_cast<TFCPREVENTA*>(child->widget()) ? "consulta_preventa.png"
                                                                             : "catalogo_sat.png")
               && real;
        child->close();
        waitFor(100);
    }
    return real;
}

// How the screens lay out at the screen's size: the sale screen maximized with "DATOS FACTURA"
// and "PARAMETROS GENERALES" open, "VENTA DIR PRECIO MOD" with a line, and the two journal-entry
// screens before and after an entry is opened.
bool layoutPictures(TFMAIN& window, const QString& shots)
{
    bool real = true;
    window.LLAMAR_FORM("TFVENTADIRECTA");
    if (auto* sale = qobject_cast<TFVENTADIRECTA*>(window.childWindows().last()->widget())) {
        sale->CPDATOS_FP->setExpanded(true);
        sale->CPTop->setExpanded(true);
        settle(&window);
        real = saveScreen(shots, "venta_directa_datos_factura.png") && real;
        window.childWindows().last()->close();
        waitFor(100);
    }
    window.LLAMAR_FORM("TFVENTADIR_MOD_PRE");
    if (auto* sale = qobject_cast<TFVENTADIRECTA*>(window.childWindows().last()->widget())) {
        sell(*sale, {"7501000000012"});
        sale->PCDETALLEVENTA->setCurrentIndex(0);  // the detail grid, through its masks
        settle(&window);
        real = saveScreen(shots, "venta_precio_mod_linea.png") && real;
        window.childWindows().last()->close();
        waitFor(100);
    }
    for (const auto& [form, file] : {std::pair{"TFADM_POLIZA", "poliza_egresos"}, {"TFADM_POLIZA2", "poliza_ingresos"}}) {
        window.LLAMAR_FORM(form);
        auto* entry = qobject_cast<TFADM_POLIZA*>(window.childWindows().last()->widget());
        if (!entry)
            continue;
        settle(&window);
        real = saveScreen(shots, QString(file) + ".png") && real;
        entry->BBFINF->click();
        settle(&window);
        real = saveScreen(shots, QString(file) + "_abierta.png") && real;
        entry->BBCANCEL->click();
        window.childWindows().last()->close();
        waitFor(100);
    }
    return real;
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
    registerReportForms();
    installWindowedServices();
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
        real = queryPictures(window, shots) && real;
        real = layoutPictures(window, shots) && real;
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
    QTemporaryDir copyDir;
    if (fiveYears) {
        // The installation's conf.ini names the five-year database; the demo files give the rest.
        const QString database = bench::fiveYearWorkingCopy(copyDir);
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
    // The pictures walk the screens and the road, which takes longer than a start on a busy machine.
    child.waitForFinished(shots.isEmpty() ? 60000 : 300000);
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
