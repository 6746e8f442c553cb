/*
 * Runs the main window: menu and tool buttons are built from definition tables, and their clicks
 * open screens as MDI children. FormCreate takes the start in order: login, entry record, start-up
 * sync, pending layers; SALIR or closeOnSignal records the exit. The enabled state of a menu
 * action is the user's permission: admin sets the base, cargar_permisos adds the grants and
 * LLAMAR_FORM reads them for the tool buttons. Timers drive the idle login, the clock, the
 * scheduled syncs and the hourly work, while the session data all of them use lives in the shared
 * TDMod.
 */
#include "core/ui/TFMAIN.h"
#include "core/base/TCON_DB.h"
#include "core/base/TFFunctions.h"
#include "core/base/TMANAGER_LIST.h"
#include "core/base/TPARAMS_DAO.h"
#include "core/base/TUTILS_DB.h"
#include "core/data/UserPermissions.h"
#include "core/records/MainMenu.h"
#include "core/rules/TDMod.h"
#include "core/rules/tPvMonitorService.h"
#include "core/ui/TFlogin.h"
#include "core/ui/TFormRegistry.h"
#include "core/ui/Tfwingen2.h"
#include "core/ui/grid/WholeTitles.h"
#include "inventory/data/TTRASPASODAO.h"
#include "inventory/rules/PendingLayers.h"
#include "platform/base/HostName.h"
#include "platform/base/OutsideProgram.h"
#include "platform/base/ProgramEnd.h"
#include "platform/ui/UiMessages.h"
#include "sync/data/TPROC_WEB_DAO.h"
#include "sync/rules/TLAUNCH_SERVICES.h"
#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QProxyStyle>
#include <QRegularExpression>
#include <QStatusBar>
#include <QStyleOption>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

namespace {

// Set by the constructor and cleared by the destructor; endOnSignal reaches the window through it
// and takes a shorter way when it is null.
TFMAIN* mainInstance = nullptr;

// Screens shown maximized: their class name contains one of these (letter case counts).
const char* const kMaximized[] = {"VENTADIRECTA",     "FVENTADIR_MOD_PRE", "FDEVOLUCIONVENTA",    "FSAL_ALMACEN",
                                  "FPREVENTA",        "FPAGOS_CFDI_2",     "TFNOTA_CREDITO_CFDI", "TFANTICIPOS_CFDI",
                                  "FNOTA_CARGO_CFDI", "FVCONSIGNACION",    "FRECEP_PAGOS_ALL"};

// The menu bar's items with less padding, so the top menus need less room.
class TightMenuBarStyle : public QProxyStyle {
public:
    // Takes 6 pixels off each menu bar item, so one of 60 becomes 54. An empty size is passed on
    // as it is, since cutting it could give a negative width.
    QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                           const QWidget* widget) const override
    {
        QSize result = QProxyStyle::sizeFromContents(type, option, size, widget);
        if (type == CT_MenuBarItem && !result.isEmpty())
            result.rwidth() -= kItemPaddingCut;
        return result;
    }
    static constexpr int kItemPaddingCut = 6;
};

// Every top menu on the bar: its text is made smaller, half a point at a time, while the menus
// need more than the bar's width.
void fitMenuBar(QMenuBar* bar)
{
    // Starts again from the application's font and not from the bar's present one, so the text
    // grows back when the window is widened. From 10 points it can go down six steps, to 7 and no
    // further. A font sized in pixels reports -1 points, so the loop leaves it alone.
    QFont font = QApplication::font(bar);
    bar->setFont(font);
    constexpr qreal smallest = 7;
    while (bar->sizeHint().width() > bar->width() && font.pointSizeF() - 0.5 >= smallest) {
        font.setPointSizeF(font.pointSizeF() - 0.5);
        bar->setFont(font);
    }
}

// One kind of scheduled sync: the code handed to the sync runner, the label shown in the first
// message panel, and a pointer to the TDMod member holding its times. The member pointer lets
// runSchedules treat the lists in one loop, in table order.
struct ScheduleList {
    const char* code;
    const char* label;
    QStringList TDMod::*times;
};
const ScheduleList kSchedules[] = {{"CAT", "WS:CAT", &TDMod::SCHEDULE_CAT},
                                   {"INV", "WS:INV", &TDMod::SCHEDULE_INV},
                                   {"VEN", "WS:VEN", &TDMod::SCHEDULE_VEN},
                                   {"COM", "WS:COMPRAS", &TDMod::SCHEDULE_COM}};

// A schedule entry: the hour without a leading zero, ":" and two-digit minutes ("9:05").
std::optional<QTime> scheduleTime(const QString& entry)
{
    // "9:05" and "0:30" match; "09:05", "9:5" and "24:00" do not, and runSchedules skips such
    // entries.
    static const QRegularExpression format(R"(^(0|[1-9]|1[0-9]|2[0-3]):([0-5][0-9])$)");
    const auto m = format.match(entry);
    if (!m.hasMatch())
        return std::nullopt;
    return QTime(m.captured(1).toInt(), m.captured(2).toInt());
}

}  // namespace

TFMAIN::TFMAIN(TDMod& dmod, QWidget* parent) : QMainWindow(parent), dmod_(dmod)
{
    mainInstance = this;
    // The count starts at 0 here, follows the MDI children through openChild and becomes -1 when
    // the window is destroyed.
    Tfwingen2::setOpenScreens(0);
    setObjectName("TFMAIN");
    setWindowTitle("TRESOLAN");
    mdi_ = new QMdiArea(this);
    QMenuBar* bar = menuBar();  // made before its style, so it goes first when the window goes
    menuBarStyle_ = new TightMenuBarStyle;
    // setStyle does not take ownership, so the window becomes the style's parent and deletes it.
    menuBarStyle_->setParent(this);
    bar->setStyle(menuBarStyle_);
    mdi_->setBackground(QColor(0x2F, 0x4F, 0x6F));
    setCentralWidget(mdi_);
    new WholeTitles(this);  // the grids of every screen it opens
    buildMenu();
    buildToolBar();
    buildStatusBars();

    Timer1 = new QTimer(this);
    Timer1->setInterval(30000);
    connect(Timer1, &QTimer::timeout, this, [this] { ui::guarded(this, [this] { idleTick(); }); });
    Timer2 = new QTimer(this);
    Timer2->setInterval(60000);
    connect(Timer2, &QTimer::timeout, this, [this] { ui::guarded(this, [this] { clockTick(); }); });
    TImerReloj = new QTimer(this);
    TImerReloj->setInterval(1000);
    connect(TImerReloj, &QTimer::timeout, this, [this] { secondTick(); });
    Timer3 = new QTimer(this);
    Timer3->setInterval(3600000);
    connect(Timer3, &QTimer::timeout, this, [this] { ui::guarded(this, [this] { hourTick(); }); });
    // Timer1 is not started with the others; setIdleTimerActive starts it.
    Timer2->start();
    TImerReloj->start();
    Timer3->start();
    // Schedules are checked from this moment on, so a time that passed before the program started
    // is not made up for.
    lastScheduleCheck_ = QDateTime::currentDateTime();
    // The runner is held as a replaceable function; runSchedules calls it without knowing which
    // one is set.
    syncRunner_ = [this](const QString& list, TCON_DB& conn) { return defaultSync(list, conn); };
    // On the application object the filter sees the events of every widget, so input in any screen
    // resets the idle count and Ctrl+Enter works everywhere.
    qApp->installEventFilter(this);
}

TFMAIN::~TFMAIN()
{
    // Screens still open, or closed but not yet deleted, are destroyed with the window's
    // children, when this is no longer a TFMAIN: their count must not be taken then.
    for (QMdiSubWindow* window : mdi_->findChildren<QMdiSubWindow*>())
        window->disconnect(this);
    qApp->removeEventFilter(this);
    // A newer main window may have taken over the pointer; then neither it nor the screen count is
    // touched.
    if (mainInstance == this) {
        mainInstance = nullptr;
        Tfwingen2::setOpenScreens(-1);
    }
}

TFMAIN* TFMAIN::instance() { return mainInstance; }

void TFMAIN::buildMenu()
{
    // Adds an item with its children. A null parent means the menu bar itself; an item without
    // children becomes an action with a click handler, and one with children a submenu. It is a
    // std::function because it has to call itself.
    std::function<void(QMenu*, const TMenuItemDef&, int)> add = [&](QMenu* parent, const TMenuItemDef& item,
                                                                    int depth) {
        QAction* action;
        if (item.items.isEmpty()) {
            action = parent ? parent->addAction(item.caption) : menuBar()->addAction(item.caption);
            // Copied because the click handler runs long after this call has returned.
            const QString name = item.name;
            connect(action, &QAction::triggered, this, [this, name] {
                ui::guarded(this, [this, name] {
                    if (name == "ACTUALIZARDB1")
                        ACTUALIZAR_DB();
                    else if (name == "BACKUP1")
                        BACKUP();
                    else if (name == "TMENUITEM6") {
                        // Runs as a modal dialog outside the MDI area, so it is not counted as an
                        // open screen, and it is destroyed when this block ends.
                        std::unique_ptr<QWidget> dialog(TFormRegistry::create("TFCOBROVENTA", this));
                        dialog->setWindowModality(Qt::ApplicationModal);
                        if (auto* modal = qobject_cast<QDialog*>(dialog.get()))
                            modal->exec();
                    } else if (name != "DEVOLUCIONSALIDADEALMACEN1" && name != "INSERTARMOVIMIENTOS1")
                        LLAMAR_FORM(name);
                });
            });
        } else {
            QMenu* menu = parent ? parent->addMenu(item.caption) : menuBar()->addMenu(item.caption);
            action = menu->menuAction();
            for (const TMenuItemDef& child : item.items)
                add(menu, child, depth + 1);
        }
        // The object name is what menuAction searches for, and the three properties are read back
        // by admin to decide what to enable and what to keep hidden.
        action->setObjectName(item.name);
        action->setProperty("menuDepth", depth);
        action->setProperty("container", !item.items.isEmpty());
        action->setProperty("hiddenItem", item.hidden);
        action->setVisible(!item.hidden);
        actions_ << action;
    };
    for (const TMenuItemDef& top : MAIN_MENU())
        add(nullptr, top, 0);
}

void TFMAIN::buildToolBar()
{
    QToolBar* bar = addToolBar("ToolBar");
    bar->setObjectName("ToolBar");
    bar->setMovable(false);
    const QString saleButton = TMANAGER_LIST::FIND_IN_LIST(dmod_.PARAMS, "BOTON_VENTA");
    for (const TToolButtonDef& def : MAIN_TOOLBAR()) {
        auto* button = new QToolButton(bar);
        button->setText(def.caption);
        // The object name decides what a click does, as the handler reads it each time. A name
        // from BOTON_VENTA therefore changes the screen opened while the caption stays; without a
        // leading B, and not being one of the three special names, it does nothing.
        button->setObjectName(def.name == "BTFVENTAS_D" && !saleButton.isEmpty() ? saleButton : def.name);
        bar->addWidget(button);
        buttons_ << button;
        connect(button, &QToolButton::clicked, this, [this, button] {
            ui::guarded(this, [this, button] {
                const QString name = button->objectName();
                if (name == "ToolButton5")
                    ACTIVATE_LOGIN();
                else if (name == "ToolButton14")
                    SALIR();
                else if (name == "TBCalc") {
                    // The second calculator is tried only when the first does not start; the error
                    // appears when both fail.
                    if (!program::startDetached("gnome-calculator") && !program::startDetached("xcalc"))
                        throw AppError("No se encontró la calculadora del sistema");
                } else if (name.startsWith('B'))
                    LLAMAR_FORM(name);
            });
        });
    }
}

void TFMAIN::buildStatusBars()
{
    QToolBar* upper = new QToolBar("SBMAIN", this);
    upper->setObjectName("SBMAIN");
    upper->setMovable(false);
    addToolBar(Qt::BottomToolBarArea, upper);
    // The four panels share the bar's width in the proportions 200, 200, 570, 300, so all of them
    // fit a 1024-pixel screen; the user's panel is never narrower than its text.
    auto* panels = new QWidget(upper);
    panels->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* row = new QHBoxLayout(panels);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(2);
    const int shares[] = {200, 200, 570, 300};
    for (int i = 0; i < 4; ++i) {
        SBMAIN[i] = new QLabel(panels);
        SBMAIN[i]->setFrameShape(QFrame::StyledPanel);
        // An ignored size hint lets the stretch factors alone set the width. In about 1016 pixels,
        // the shares, 1270 in all, give roughly 160, 160, 456 and 240, provided the user's text
        // fits in its 160.
        SBMAIN[i]->setSizePolicy(i == 1 ? QSizePolicy::Preferred : QSizePolicy::Ignored, QSizePolicy::Preferred);
        row->addWidget(SBMAIN[i], shares[i]);
    }
    upper->addWidget(panels);
    statusBar()->setObjectName("SBMSG");
    for (int i = 0; i < 2; ++i) {
        SBMSG[i] = new QLabel(this);
        SBMSG[i]->setMinimumWidth(200);
        statusBar()->addWidget(SBMSG[i]);
    }
}

// Ignores letter case and outer spaces, so names stored as permissions need not match the menu
// exactly. The first match wins, and null means there is no such item. toolButton, in contrast,
// compares exactly.
QAction* TFMAIN::menuAction(const QString& name) const
{
    for (QAction* action : actions_)
        if (action->objectName().compare(name.trimmed(), Qt::CaseInsensitive) == 0)
            return action;
    return nullptr;
}

QToolButton* TFMAIN::toolButton(const QString& name) const
{
    for (QToolButton* button : buttons_)
        if (button->objectName() == name)
            return button;
    return nullptr;
}

void TFMAIN::FormCreate()
{
    SBMAIN[3]->clear();
    if (dmod_.INACTIVE_TIME < 1)
        Timer1->stop();
    // Everything after this uses the user and store set up by the login, so without one the start
    // ends here and no entry is recorded.
    if (!runLogin())
        return;
    auto conn = dmod_.newConnection();
    if (!recordEntry(*conn))
        return;
    // Set once the entry is in the database; closeOnSignal records an exit only when this is true.
    entryRecorded_ = true;
    // startUpSync catches its own failures and shows them in the message panel. What reaches this
    // catch is reported and ends the start before the transfer check, the pending layers and the
    // window flags.
    try {
        inTransaction(*conn, true, [&] {
            startUpSync(*conn);
            const QString tapiz = TMANAGER_LIST::FIND_IN_LIST(dmod_.PARAMS, "TAPIZ");
            if (!tapiz.isEmpty())
                mdi_->setBackground(QImage(dmod_.PATH_APP + tapiz));
        });
    } catch (const std::exception& e) {
        ui::error(e, this);
        return;
    }
    ui::guarded(this, [this] { CHECK_BUTTON_TRAS_VERIFY(); });
    // At the start no record is left out for being recent, while clockTick asks for an age of 60
    // seconds.
    postPendingLayers(0);
    // These flags leave out the close button. Qt hides a window when its flags change, so it has
    // to be shown after this.
    if (dmod_.BLOQUEO_PV)
        setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowMinimizeButtonHint);
}

bool TFMAIN::recordEntry(TCON_DB& conn)
{
    try {
        // The entry is stamped with the server's clock, as the lock decides by the server's date.
        inTransaction(conn, false, [&] {
            // The first argument is 1 for an entry; SALIR and closeOnSignal pass 0 for an exit.
            tPvMonitorService::updateAccesoDataByPV(1, hostname::computerName(), dmod_.ALMACEN.GET_ALM(),
                                                    TUTILS_DB::SERVER_DATETIME(conn), conn);
        });
        return true;
    } catch (const std::exception& e) {
        ui::error(e, this, "No se guardar log in:");
        program::end(1);
        // The return after ending tells FormCreate to stop, should program::end come back here.
        return false;
    }
}

void TFMAIN::startUpSync(TCON_DB& conn)
{
    try {
        inTransaction(conn, false, [&] {
            TLAUNCH_SERVICES launcher(dmod_.PARAMS, conn);
            launcher.LAUNCH_SRV_SYS(conn, dmod_.PARAMS, dmod_.ALMACEN.GET_ALM());
        });
    } catch (const std::exception& e) {
        SBMSG[1]->setText(ui::failureText(e, this));
    }
}

bool TFMAIN::runLogin()
{
    // A runner set from outside takes the place of the dialog, and its result counts as the
    // login's.
    if (loginRunner_)
        return loginRunner_();
    TFlogin login(dmod_, this, this);
    login.exec();
    return login.loginDone();
}

bool TFMAIN::ACTIVATE_LOGIN()
{
    // The dialog runs its own event loop, in which the idle timer and Ctrl+Enter still fire. The
    // flag keeps them from opening a second login over the first; such a call returns false.
    if (loginShown_)
        return false;
    loginShown_ = true;
    const bool ok = runLogin();
    loginShown_ = false;
    return ok;
}

void TFMAIN::showLoginPanels(int pvws)
{
    SBMAIN[0]->setText(dmod_.ALMACEN.GET_ALM() + " - " + dmod_.ALMACEN.vnom);
    SBMAIN[1]->setText(dmod_.LOGIN + " - " + dmod_.NOMBRE_USUARIO);
    SBMAIN[2]->setText("HORA DE ENTRADA " + dmod_.PARAMS.value("FECHA_IN"));
    SBMAIN[3]->setText(TFFunctions::VersionExe(QCoreApplication::applicationFilePath()));
    setWindowTitle("SISTEMA INTEGRAL     " + dmod_.NOM_SYS);
    SBMSG[0]->setText(QString::number(pvws) + " " + dmod_.PARAMS.value("CN"));
    dmod_.DBZUVA.connect();
}

void TFMAIN::setIdleTimerActive(bool on)
{
    // An INACTIVE_TIME below 1 turns the idle login off, so the timer stays stopped even when
    // asked to start. Starting it while it runs begins a new full interval.
    if (on && dmod_.INACTIVE_TIME >= 1)
        Timer1->start();
    else
        Timer1->stop();
}

// Resets the menu to VAL, the state before single grants. Top menus are shown and enabled in any
// case. Below them, items that open something and submenus from depth 2 on take VAL, while a
// submenu at depth 1 keeps its state, so the user can still open it to reach a granted item.
void TFMAIN::admin(bool VAL)
{
    for (QAction* action : actions_) {
        const int depth = action->property("menuDepth").toInt();
        if (depth == 0) {
            action->setVisible(true);
            action->setEnabled(true);
        } else if (!action->property("container").toBool() || depth >= 2) {
            action->setEnabled(VAL);
        }
        if (depth > 0 && action->property("hiddenItem").toBool())
            action->setVisible(false);  // only the top "ADMINISTRADOR" is hidden until a login
    }
    // Showing the top menus may have widened the bar's contents without a resize event, so the
    // text is fitted again.
    fitMenuBar(menuBar());
}

// Only enables, never disables, so admin(false) has to come first or the grants of an earlier user
// would remain. Permission names with no menu item are skipped.
void TFMAIN::cargar_permisos()
{
    auto conn = dmod_.newConnection();
    for (const QString& name : UserPermissions::load(*conn, dmod_.CIA, dmod_.ID_USER))
        if (QAction* action = menuAction(name))
            action->setEnabled(true);
    TCON_DB::COMMIT(conn.get(), true);
}

QList<QMdiSubWindow*> TFMAIN::childWindows() const { return mdi_->subWindowList(); }

int TFMAIN::openChildCount() const { return static_cast<int>(mdi_->subWindowList().size()); }

// Finds a screen by the formClass property of its widget, ignoring letter case and outer spaces.
// Subwindows without a widget are passed over, and null means that the screen is not open.
QMdiSubWindow* TFMAIN::openWindow(const QString& vname) const
{
    for (QMdiSubWindow* window : mdi_->subWindowList())
        if (window->widget()
            && window->widget()
                       ->property("formClass")
                       .toString()
                       .trimmed()
                       .compare(vname.trimmed(), Qt::CaseInsensitive)
                   == 0)
            return window;
    return nullptr;
}

bool TFMAIN::find_windows(const QString& vname) const { return openWindow(vname) != nullptr; }

void TFMAIN::LLAMAR_FORM(const QString& senderName)
{
    QString name = senderName;
    // A menu item needs no check here, since Qt does not trigger a disabled action.
    bool permission = true;
    if (name.startsWith('B')) {
        // A tool button grants what the menu item it stands for grants the user; one that
        // names a registered screen with no menu item (the service screens, through
        // "BOTON_VENTA") opens it for the administrator alone, by the type of the user logged in.
        name = name.mid(1);
        // "BTFTRAS_VERIFI_MOD" is looked up as "TFTRAS_VERIFI_MOD". The letter is taken from any
        // name that starts with B, a menu item's too; BACKUP1 is handled in the menu and does not
        // get here.
        const QAction* item = menuAction(name.trimmed());
        permission = item ? item->isEnabled()
                          : dmod_.TIPO_USUARIO == 1 && !TFormRegistry::registeredName(name.trimmed()).isEmpty();
    }
    if (QMdiSubWindow* open = openWindow(name)) {
        // No second copy: the open one comes to the front, out of a minimized state too.
        if (open->isMinimized())
            open->showNormal();
        mdi_->setActiveSubWindow(open);
        open->raise();
        return;
    }
    if (!permission) {
        ui::error("SIN PERMISO PARA CONTINUAR", this);
        return;
    }
    openChild(TFormRegistry::create(name, this));
}

void TFMAIN::openChild(QWidget* screen)
{
    QMdiSubWindow* window = mdi_->addSubWindow(screen);
    // Closing the subwindow destroys it together with its screen, and that is what fires the count
    // update below.
    window->setAttribute(Qt::WA_DeleteOnClose);
    Tfwingen2::setOpenScreens(openChildCount());
    connect(window, &QObject::destroyed, this, [this, window] {
        // When destroyed is emitted the list may or may not still hold this window, so it is
        // subtracted only if found: 3 listed with it, or 2 without it, both give 2. The pointer is
        // only compared, as the subwindow part of the object is already gone.
        Tfwingen2::setOpenScreens(int(mdi_->subWindowList().size() - mdi_->subWindowList().contains(window)));
    });
    const QString className = screen->property("formClass").toString();
    bool maximized = false;
    for (const char* part : kMaximized)
        maximized = maximized || className.contains(QLatin1String(part));
    if (maximized) {
        window->showMaximized();
    } else {
        placeInside(window, mdi_->viewport()->size());
        window->show();
    }
}

int TFMAIN::titleWidth(QMdiSubWindow* window)
{
    // The title bar's label is what is left beside the buttons: the window is made as much wider
    // as the caption needs beyond that.
    QStyleOptionTitleBar option;
    option.initFrom(window);
    option.rect = QRect(0, 0, window->width(), window->style()->pixelMetric(QStyle::PM_TitleBarHeight, &option, window));
    option.text = window->windowTitle();
    option.titleBarFlags = window->windowFlags();
    option.titleBarState = int(window->windowState());
    option.subControls = QStyle::SC_All;
    const QRect label = window->style()->subControlRect(QStyle::CC_TitleBar, &option, QStyle::SC_TitleBarLabel, window);
    QFont font = QApplication::font("QMdiSubWindowTitleBar");
    font.setBold(true);
    // Measured in bold with 16 pixels to spare. For a window 400 wide with a label of 250 and a
    // caption of 300, the need is 316, so 66 are added and the result is 466.
    const int text = QFontMetrics(font).horizontalAdvance(window->windowTitle()) + 16;
    return window->width() + std::max(0, text - label.width());
}

void TFMAIN::placeInside(QMdiSubWindow* window, const QSize& area)
{
    // A screen taller or wider than the area would open with its title bar out of reach.
    window->adjustSize();
    // The order of the limits matters: the caption may widen the window, the area then cuts it,
    // and the minimum size wins over both. In an area of 1000 by 600, a window of 300 by 700 whose
    // title needs 466 becomes 466 by 600 and is placed at 267, 0. If the minimum exceeds the area,
    // the position stops at 0, so the title bar's left end stays in view.
    window->resize(window->size().expandedTo({titleWidth(window), 0}).boundedTo(area).expandedTo(window->minimumSizeHint()));
    window->move(std::max(0, (area.width() - window->width()) / 2),
                 std::max(0, (area.height() - window->height()) / 2));
}

void TFMAIN::SALIR()
{
    if (openChildCount() > 0) {
        ui::error("CERRAR VENTANAS ANTES DE SALIR", this);
        return;
    }
    auto conn = dmod_.newConnection();
    // The exit is committed before the program ends. If recording it throws, end is not reached
    // and the program stays open, unlike in closeOnSignal.
    tPvMonitorService::updateAccesoDataByPV(0, hostname::computerName(), dmod_.ALMACEN.GET_ALM(),
                                            TUTILS_DB::SERVER_DATETIME(*conn), *conn);
    TCON_DB::COMMIT(conn.get(), true);
    program::end(0);
}

void TFMAIN::closeOnSignal()
{
    // Each step is tried on its own: ending goes on, and the engine discards what is left open.
    const auto attempt = [](auto&& step) {
        try {
            step();
        } catch (...) {
        }
    };
    // Comes first because it closes the open connections: run later, it would also take the new
    // one that records the exit.
    TCON_DB::ROLLBACK_AND_CLOSE_ALL();
    attempt([this] {
        if (dmod_.IBTZUVA.inTransaction())
            dmod_.IBTZUVA.rollback();
    });
    // Without a recorded entry, as when the signal comes during the first login, there is no exit
    // to write.
    if (entryRecorded_)
        attempt([this] {
            auto conn = dmod_.newConnection();
            tPvMonitorService::updateAccesoDataByPV(0, hostname::computerName(), dmod_.ALMACEN.GET_ALM(),
                                                    TUTILS_DB::SERVER_DATETIME(*conn), *conn);
            TCON_DB::COMMIT(conn.get(), true);
        });
    attempt([this] { dmod_.DBZUVA.disconnect(); });
    program::end(0);
}

void TFMAIN::endOnSignal()
{
    if (mainInstance) {
        mainInstance->closeOnSignal();
        return;
    }
    // With no main window there is no exit to record, so ending the open connections is enough.
    TCON_DB::ROLLBACK_AND_CLOSE_ALL();
    program::end(0);
}

void TFMAIN::closeEvent(QCloseEvent* event)
{
    if (openChildCount() > 0) {
        ui::error("CERRAR VENTANAS ANTES DE SALIR", this);
        event->ignore();
        return;
    }
    event->accept();
}

void TFMAIN::ACTUALIZAR_DB()
{
    if (openChildCount() > 0) {
        ui::error("DEBES CERRAR TODAS TUS VENTANAS PARA PODER ACUTALIZAR", this);
        return;
    }
    dmod_.udpate_db();
    ui::info("BASE DE DATOS ACUTALIZADA", this);
}

void TFMAIN::BACKUP()
{
    TUTILS_DB::DO_BACKUP(dmod_.DBZUVA.databaseName, dmod_.DBZUVA.params.value(0), dmod_.DBZUVA.params.value(1),
                         QString());
}

// Key and mouse presses anywhere set the idle count back to zero; mouse movement does not.
// Ctrl+Enter opens the login and is swallowed, so the focused widget does not act on it as well.
// Other events pass on to the base class.
bool TFMAIN::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::Resize:
        if (watched == menuBar())
            fitMenuBar(menuBar());
        break;
    case QEvent::KeyPress: {
        dmod_.IDLE_TICKS = 0;
        const auto* key = static_cast<QKeyEvent*>(event);
        if ((key->modifiers() & Qt::ControlModifier) && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)) {
            ui::guarded(this, [this] { ACTIVATE_LOGIN(); });
            return true;
        }
        break;
    }
    case QEvent::MouseButtonPress:
        dmod_.IDLE_TICKS = 0;
        break;
    default:
        break;
    }
    return QMainWindow::eventFilter(watched, event);
}

void TFMAIN::idleTick()
{
    if (dmod_.INACTIVE_TIME < 1)
        return;
    // One tick is 30 seconds. With INACTIVE_TIME at 60000, the ticks after the last input see
    // counts of 0, 1 and 2, and the third opens the login, 60 to 90 seconds after that input. The
    // product is taken in 64 bits so that a high count cannot overflow.
    if (static_cast<qint64>(dmod_.IDLE_TICKS) * 30000 >= dmod_.INACTIVE_TIME) {
        // Reset before the login opens, because ticks go on while its event loop runs.
        dmod_.IDLE_TICKS = 0;
        ACTIVATE_LOGIN();
    }
    ++dmod_.IDLE_TICKS;
}

QString TFMAIN::clockText(const QTime& time)
{
    // Minutes are padded and hours are not, the same form as the schedule entries: 9 hours 5
    // minutes gives "9:05".
    return QString::number(time.hour()) + ":" + QString("%1").arg(time.minute(), 2, 10, QChar('0'));
}

void TFMAIN::clockTick()
{
    SBMSG[1]->setText(clockText(dmod_.RELOJ));
    // Painted at once, as a sync started below can hold up the event loop for a while.
    SBMSG[1]->repaint();
    const QDateTime now = QDateTime::currentDateTime();
    runSchedules(lastScheduleCheck_, now);
    // Takes the time read before the syncs ran, so a schedule that falls due during a long sync is
    // caught by the next tick. The schedules follow the computer's clock, not the RELOJ shown in
    // the panel.
    lastScheduleCheck_ = now;
    // Younger records belong to a workstation that is posting them right now.
    postPendingLayers(60);
}

void TFMAIN::postPendingLayers(int minAgeSeconds)
{
    if (dmod_.DBZUVA.databaseName.isEmpty())
        return;
    try {
        PendingLayers::recover(dmod_.DBZUVA.databaseName, dmod_.DBZUVA.params.value(0), dmod_.DBZUVA.params.value(1),
                               minAgeSeconds);
    } catch (const std::exception&) {
        // The poster logged what failed; the records wait for the next pass.
    }
}

// Runs each list that has a time after the previous check and up to now, so neighbouring checks
// neither miss nor repeat one: 9:05 is due between 9:04:30 and 9:05:30, but not in the check after
// that. Several times of one list in the same interval cause a single run.
void TFMAIN::runSchedules(const QDateTime& previous, const QDateTime& now)
{
    for (const ScheduleList& list : kSchedules) {
        bool due = false;
        for (const QString& entry : dmod_.*list.times) {
            const auto time = scheduleTime(entry);
            if (!time)
                continue;
            QDateTime at(now.date(), *time);
            // A time still ahead today is taken as yesterday's. With checks at 23:58:40 and
            // 0:00:10, the entry "23:59" moves back a day and is found due.
            if (at > now)
                at = at.addDays(-1);
            due = due || (at > previous && at <= now);
        }
        if (!due)
            continue;
        SBMSG[0]->setText(list.label);
        auto conn = dmod_.newConnection();
        try {
            const QStringList lines = inTransaction(*conn, true, [&] { return syncRunner_(list.code, *conn); });
            SBMSG[1]->setText(lines.join(' '));
        } catch (const std::exception& e) {
            // The failure stays with its list: it is shown in the panel and the loop goes on with
            // the next one.
            SBMSG[1]->setText(ui::failureText(e, this));
        }
    }
}

QStringList TFMAIN::defaultSync(const QString& list, TCON_DB& conn)
{
    TLAUNCH_SERVICES launcher(dmod_.PARAMS, conn);
    const QString alm = dmod_.ALMACEN.GET_ALM();
    if (list == "CAT")
        return launcher.LAUNCH_SRV_CAT(conn, dmod_.PARAMS, alm);
    if (list == "INV")
        return launcher.LAUNCH_SRV_SEND_EXISTENCIAS(conn, dmod_.PARAMS, alm);
    if (list == "VEN")
        return launcher.LAUNCH_SRV_SEND_VENTAS(conn, dmod_.PARAMS, alm);
    // Reached by "COM" and by any code not named above. Three services run in turn, catalogue,
    // purchases and stock, and only the lines of the last are returned.
    launcher.LAUNCH_SRV_CAT(conn, dmod_.PARAMS, alm);
    launcher.LAUNCH_SRV_GET_COMPRAS(conn, dmod_.PARAMS, alm, false, 0);
    QStringList lines = launcher.LAUNCH_SRV_SEND_EXISTENCIAS(conn, dmod_.PARAMS, alm);
    SBMSG[0]->setText("WS:COMPRAS:3/3");
    return lines;
}

// QTime wraps at midnight, so 23:59:59 is followed by 0:00:00.
void TFMAIN::secondTick() { dmod_.RELOJ = dmod_.RELOJ.addSecs(1); }

void TFMAIN::CHECK_BUTTON_TRAS_VERIFY()
{
    QToolButton* button = toolButton("BTFTRAS_VERIFI_MOD");
    auto conn = dmod_.newConnection();
    inTransaction(*conn, true, [&] {
        // This return leaves only the lambda, so inTransaction still finishes its work. The button
        // then keeps the state it had.
        if (!button || !TPROC_WEB_DAO::GET_DATA_PROC(PROC_TRASPASOS_ENTRANTES, *conn))
            return;
        db::Query q;
        TTRASPASODAO::GET_HEAD_ALL_TRASPASO_SIN_VER(dmod_.ALMACEN.GET_ALM(), *conn, q);
        // Enabled when the query has at least one row and disabled when it has none. The query is
        // local to the lambda, so it is gone before the transaction ends.
        button->setEnabled(!q.eof());
    });
}

void TFMAIN::hourTick()
{
    // Guarded on its own, so a failure in the transfer check does not keep the programmed backup
    // from its turn.
    ui::guarded(this, [this] { CHECK_BUTTON_TRAS_VERIFY(); });
    auto conn = dmod_.newConnection();
    TPARAMS_DAO::DO_BAKCUP_PROGRAMED(*conn);
    TCON_DB::COMMIT(conn.get(), true);
}
