#pragma once
#include <QDateTime>
#include <QMainWindow>
#include <functional>

class QLabel;
class QMdiArea;
class QMdiSubWindow;
class QStyle;
class QToolButton;
class QTimer;
class TCON_DB;
class TDMod;

// The main window: the menu, the tool bar, two status bars and the open screens as child
// windows; the dispatcher that opens a screen by class name under the user's permissions; the
// idle re-login, the clock with the daily synchronizations, the software clock and the hourly work.
class TFMAIN : public QMainWindow {
    Q_OBJECT
public:
    explicit TFMAIN(TDMod& dmod, QWidget* parent = nullptr);
    ~TFMAIN() override;
    static TFMAIN* instance();

    // Shows the login and, after a success, records the entry and runs the start-up work.
    void FormCreate();

    void LLAMAR_FORM(const QString& senderName);
    // Shows a screen made by another screen as a child window, placed like the menu's screens.
    void openChild(QWidget* screen);
    void admin(bool VAL);
    void cargar_permisos();
    bool find_windows(const QString& vname) const;
    // The child window of a screen class (letter case ignored); none when it is not open.
    QMdiSubWindow* openWindow(const QString& vname) const;
    int openChildCount() const;
    QList<QMdiSubWindow*> childWindows() const;
    QMdiArea* mdiArea() const { return mdi_; }
    QAction* menuAction(const QString& name) const;  // letter case ignored
    QToolButton* toolButton(const QString& name) const;

    void SALIR();
    // A termination signal (SIGTERM, SIGINT, SIGHUP) ends the run as SALIR does, whatever is
    // open: what is not saved is rolled back, the exit is recorded, the connections are closed.
    void closeOnSignal();
    // The same for the run's main window, or, before there is one, without recording the exit.
    static void endOnSignal();
    void ACTUALIZAR_DB();
    void BACKUP();
    // Shows the login modally; true when it succeeded.
    bool ACTIVATE_LOGIN();
    void showLoginPanels(int pvws);
    void setIdleTimerActive(bool on);

    // The timers' work, callable on its own.
    void idleTick();
    void clockTick();
    void secondTick();
    void hourTick();
    // Enables "VERIFICAR" while transfers to this warehouse wait for verification; left as it is
    // when incoming transfers are not synchronized here.
    void CHECK_BUTTON_TRAS_VERIFY();
    static constexpr int PROC_TRASPASOS_ENTRANTES = 6;
    // Runs each daily list entry whose time lies after `previous` and up to `now`.
    void runSchedules(const QDateTime& previous, const QDateTime& now);
    static QString clockText(const QTime& time);
    // The width at which a child window's title bar shows its whole caption.
    static int titleWidth(QMdiSubWindow* window);

    // How a scheduled synchronization is run ("CAT", "INV", "VEN", "COM"); returns its lines.
    using SyncRunner = std::function<QStringList(const QString& list, TCON_DB& conn)>;
    void setSyncRunner(SyncRunner runner) { syncRunner_ = std::move(runner); }
    // How the login is shown; tests put their own.
    void setLoginRunner(std::function<bool()> runner) { loginRunner_ = std::move(runner); }

    QLabel* SBMAIN[4];
    QLabel* SBMSG[2];

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildMenu();
    void buildToolBar();
    void buildStatusBars();
    bool recordEntry(TCON_DB& conn);  // false when it failed (the program ends)
    void startUpSync(TCON_DB& conn);
    bool runLogin();
    QStringList defaultSync(const QString& list, TCON_DB& conn);
    // Posts the layer work documents left recorded at least minAgeSeconds ago.
    void postPendingLayers(int minAgeSeconds);
    static void placeInside(QMdiSubWindow* window, const QSize& area);

    TDMod& dmod_;
    QMdiArea* mdi_;
    QStyle* menuBarStyle_;  // the menu bar's, with tighter items
    QList<QAction*> actions_;
    QList<QToolButton*> buttons_;
    QTimer* Timer1;
    QTimer* Timer2;
    QTimer* TImerReloj;
    QTimer* Timer3;
    QDateTime lastScheduleCheck_;
    SyncRunner syncRunner_;
    std::function<bool()> loginRunner_;
    bool loginShown_ = false;
    bool entryRecorded_ = false;
};
