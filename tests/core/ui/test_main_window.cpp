/*
 * Drives the program's main window against a company database prepared for each test, from login
 * to menu, dispatcher, timers, backup and exit. The fixture builds the data module first and the
 * window from it, and releases them in the opposite order. FormCreate runs a modal login, so a
 * test that logs in queues its answers on a zero timer beforehand and the dialog's own event loop
 * delivers them. What the user would read lands in messages and the requested exit code in ended.
 * The signal test instead runs the scenario registered at the top in a child process, because real
 * signals must end a whole program.
 */
#include "core/base/ProgramSignals.h"
#include "core/base/TCON_DB.h"
#include "core/base/TFFunctions.h"
#include "core/rules/TDMod.h"
#include "core/ui/ScreenErrorLog.h"
#include "core/ui/StartupFailure.h"
#include "core/ui/TFMAIN.h"
#include "core/ui/TFindmaterial.h"
#include "core/ui/TFlogin.h"
#include "core/ui/TFormRegistry.h"
#include "core/ui/Tfuser.h"
#include "core/ui/Tfwingen2.h"
#include "core/ui/grid/DbNavigator.h"
#include "core/ui/grid/EditGridModel.h"
#include "inventory/rules/PendingLayers.h"
#include "platform/base/ProgramEnd.h"
#include "platform/db/DbError.h"
#include "platform/db/EngineErrors.h"
#include "platform/ui/UiMessages.h"
#include "support/TestChild.h"
#include "support/TestCompany.h"
#include "support/TestDb.h"
#include "support/TestSql.h"
#include "support/TestUi.h"
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <csignal>
#include <functional>
#include <gtest/gtest.h>
#include <ibase.h>
#include <unistd.h>

namespace {

// A workstation whose program owns the termination signals as the program does: logged in as
// ADMIN, it saves the user of the first argument on the users screen and leaves the user of
// the second one typed but not saved. Its home folder is the third argument.
const ChildScenarioRegistration workstation("estacion", [](const QStringList& args) {
    // Declared before the data module and the window, so it is destroyed after both: the signals
    // stay owned for as long as there is a window to close.
    ProgramSignals owned;
    QObject::connect(&owned, &ProgramSignals::received, [] { TFMAIN::endOnSignal(); });
    // Nobody can press a button in the child, so texts go to stderr and the handler answers true
    // at once instead of opening a box.
    ui::setMessageHandler([](ui::Kind, const QString& text) {
        std::fprintf(stderr, "%s\n", qPrintable(text));
        return true;
    });
    TFormRegistry::registerForm("Tfuser", [](QWidget* owner) { return new Tfuser(owner); });
    TDMod dmod(args.value(2));
    dmod.DataModuleCreate();
    TFMAIN main(dmod);
    // Queued before FormCreate, which does not return until the login is over. The timer fires
    // inside the dialog's event loop, when the login is the active modal widget.
    QTimer::singleShot(0, [] {
        auto* login = qobject_cast<TFlogin*>(QApplication::activeModalWidget());
        login->Edlogin->setText("ADMIN");
        login->Edpas->setText("admin");
        login->BBaceptar->click();
    });
    main.FormCreate();
    main.LLAMAR_FORM("TFUSER");
    auto* users = qobject_cast<Tfuser*>(main.childWindows().value(0)->widget());
    // With the arguments 10 and 11, user 10 is typed as login U10 and posted, while user 11 is
    // typed as U11 and its row stays in insert state when the loop ends.
    for (const QString& id : {args.value(0), args.value(1)}) {
        users->NAV->button(DbNavigator::Insert)->click();
        QTest::keyClicks(users->edit("ID_USER"), id);
        QTest::keyClicks(users->edit("CIA"), "1");
        QTest::keyClicks(users->edit("LOGIN"), "U" + id);
        if (id == args.value(0))
            users->NAV->button(DbNavigator::Post)->click();
    }
    // Announced only now, so that the parent's signal finds one row saved and the other still
    // being typed.
    childReady();
    return qApp->exec();
});

// Owns one company, one data module and one window for each test, with the window shown but nobody
// logged in: a test calls FormCreate itself, usually through loginAs.
class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Has to match the PV of the row inserted next, which is also the row monitor() reads. It
        // is set before the data module and the window exist.
        qputenv("COMPUTERNAME", "CAJA-PRUEBA");
        // STATUS starts at 0, so a 1 read after the login proves that the login wrote it.
        company.run("INSERT INTO PV_MONITOR (IDALMACEN, PV, STATUS) VALUES ('ALM1', 'CAJA-PRUEBA', 0)");
        company.run("INSERT INTO USUARIOS (ID_USER, CIA, LOGIN, PASSWD, NOMBRE, APELLIDOS, TIPO, COMISION) "
                    "VALUES (2, 1, 'CAJERO', '"
                    + enciphered("caja123") + "', 'JUAN', 'PEREZ', 0, 2.5)");
        company.run("INSERT INTO PERMISOS (CIA, ID_USER, FORMA) VALUES (1, 2, 'TFCLIENTES2')");
        // Written in lower case on purpose: the menu item is TFMATERIA, and the test of the other
        // users expects this row to enable it, so permissions must match whatever their case.
        company.run("INSERT INTO PERMISOS (CIA, ID_USER, FORMA) VALUES (1, 2, 'tfmateria')");
        // A rate just below a whole number: the login is expected to hand it over rounded, as "16"
        // and not "15.999".
        company.run("UPDATE EMPRESA SET IVA = 15.999");
        // The same class serves the four names, so the dispatcher can tell these screens apart
        // only by the registered name. TFinventario keeps its mixed case for the test that asks
        // for it in capitals.
        for (const char* name : {"TFCLIENTES2", "TFMATERIA", "TFVENTADIRECTA", "TFinventario"})
            TFormRegistry::registerForm(name, [](QWidget* owner) { return new Tfwingen2(owner); });
        dmod = std::make_unique<TDMod>(company.home);
        dmod->DataModuleCreate();
        main = std::make_unique<TFMAIN>(*dmod);
        main->resize(1000, 700);
        main->show();
    }
    void TearDown() override
    {
        // The window was built on a reference to the data module, so it has to go first.
        main.reset();
        dmod.reset();
        qunsetenv("COMPUTERNAME");
    }

    // Types each (user, password) pair into the login the next modal shows and presses accept.
    void answerLogin(const QList<std::pair<QString, QString>>& attempts, bool* stillOpenBeforeLast = nullptr)
    {
        // Captures by copy because this function returns before the timer fires, when a reference
        // to the list would dangle. The pointer is copied too, so the caller's flag must live
        // until the login ends.
        QTimer::singleShot(0, [=] {
            auto* login = qobject_cast<TFlogin*>(QApplication::activeModalWidget());
            // A failed ASSERT inside a lambda leaves only the lambda; the test body that started
            // the login goes on.
            ASSERT_NE(login, nullptr);
            for (int i = 0; i < attempts.size(); ++i) {
                // Sampled just before the last pair is typed. With four pairs that is at i = 3,
                // after three refusals, which tells whether the dialog survived them.
                if (i == attempts.size() - 1 && stillOpenBeforeLast)
                    *stillOpenBeforeLast = login->isVisible();
                login->Edlogin->setText(attempts[i].first);
                login->Edpas->setText(attempts[i].second);
                login->BBaceptar->click();
            }
        });
    }
    // Returns once the login dialog has finished, so the caller can check the menu and the
    // parameters straight away. It does not check that the login succeeded.
    void loginAs(const QString& user, const QString& password)
    {
        answerLogin({{user, password}});
        main->FormCreate();
    }
    QString monitor(const char* column)
    {
        return db::displayText(
            readCommitted(company.database, QString("SELECT %1 FROM PV_MONITOR WHERE PV = 'CAJA-PRUEBA'").arg(column)));
    }

    // Declared first and so destroyed last: the data module and the window use its home folder and
    // database until they are gone.
    TestCompany company;
    std::unique_ptr<TDMod> dmod;
    std::unique_ptr<TFMAIN> main;
    QStringList messages;
    // Stays at -1 until the program is asked to end, which keeps "not ended" distinct from the
    // normal exit code 0.
    int ended = -1;
    // Holds references to messages and ended, so it must be declared after both: members are built
    // in order of declaration and destroyed in reverse.
    CapturedUi capture{messages, &ended};
};

TEST_F(MainWindowTest, FourthAttemptEndsTheProgramEvenWithTheRightPassword)
{
    bool openAfterThree = false;
    // The third pair joins a real user to another user's password and must be refused as well. The
    // fourth is correct but comes too late: the program ends with code 0 and nobody is logged in.
    answerLogin({{"ADMIN", "x"}, {"ADMIN", "y"}, {"CAJERO", "admin"}, {"ADMIN", "admin"}}, &openAfterThree);
    main->FormCreate();
    EXPECT_TRUE(openAfterThree);
    // Three and not four: the last attempt ends the program without this message.
    EXPECT_EQ(messages.count("El usuario o contraseña estan incorrectos, verificar tambien la COMPAÑIA"), 3);
    EXPECT_EQ(ended, 0);
    EXPECT_FALSE(dmod->LOGUEADO);
}

TEST_F(MainWindowTest, EmptyFieldsCountNoAttempt)
{
    // The first pair lacks the user and the second the password, so either gap alone has to raise
    // the message. The dialog must stay open for the third pair.
    answerLogin({{"", "x"}, {"ADMIN", ""}, {"ADMIN", "admin"}});
    main->FormCreate();
    EXPECT_EQ(messages.count("Error: Esta vacio el campo login O PASSWORD "), 2);
    EXPECT_TRUE(dmod->LOGUEADO);
}

TEST_F(MainWindowTest, AdministratorGetsEveryItemAndTheSettingsOfTheLogin)
{
    loginAs("ADMIN", "admin");
    ASSERT_TRUE(dmod->LOGUEADO);
    for (const char* item : {"TFPROV", "TFCLIENTES2", "TFUSER", "TFCRutasReport", "ACTUALIZARDB1"})
        EXPECT_TRUE(main->menuAction(item)->isEnabled()) << item;
    EXPECT_TRUE(main->menuAction("ADMINISTRADOR1")->isVisible());
    EXPECT_FALSE(main->menuAction("TFCONFIGCB")->isVisible());  // hidden items stay hidden

    const TMapString& p = dmod->PARAMS;
    // The company's 15.999 after rounding, without decimals.
    EXPECT_EQ(p.value("IVA"), "16");
    EXPECT_EQ(p.value("TIPO_USUARIO"), "ADM");
    EXPECT_EQ(p.value("IDUSER"), "1");
    EXPECT_EQ(p.value("NOM_SYS"), "DEMOSTRACION");
    EXPECT_EQ(p.value("CP_CIA"), "64000");
    EXPECT_EQ(p.value("ID_ALMACEN"), "ALM1");
    EXPECT_EQ(p.value("VERSION_CFDI"), "4.0");
    EXPECT_TRUE(p.value("DOM_FISCAL").startsWith("AV. JUAREZ No. EXT. 100"));
    EXPECT_FALSE(p.value("FECHA_IN").isEmpty());
    EXPECT_EQ(main->windowTitle(), "SISTEMA INTEGRAL     DEMOSTRACION");
    EXPECT_EQ(main->SBMAIN[1]->text(), "ADMIN - ADMINISTRADOR DEL SISTEMA");
    EXPECT_EQ(monitor("STATUS"), "1");  // the entry is recorded
    EXPECT_FALSE(monitor("ACCES_IN").isEmpty());
}

TEST_F(MainWindowTest, OtherUsersGetExactlyTheirItems)
{
    loginAs("CAJERO", "caja123");
    ASSERT_TRUE(dmod->LOGUEADO);
    EXPECT_TRUE(main->menuAction("TFCLIENTES2")->isEnabled());
    EXPECT_TRUE(main->menuAction("TFMATERIA")->isEnabled());
    // TFVENTADIRECTA has a registered screen but no row in PERMISOS, so registering a screen must
    // not be enough to enable its item.
    for (const char* item : {"TFPROV", "TFUSER", "TFINDMATERIAL", "TFVENTADIRECTA"})
        EXPECT_FALSE(main->menuAction(item)->isEnabled()) << item;
    EXPECT_EQ(dmod->PARAMS.value("TIPO_USUARIO"), "GEN");
    EXPECT_EQ(dmod->PARAMS.value("COMISION"), "2.5");

    // Clicking a disabled Qt button does nothing, so the message also shows that the tool button
    // stays enabled and the refusal comes from the permission check behind it.
    main->toolButton("BTFindmaterial")->click();
    EXPECT_EQ(messages.value(0), "SIN PERMISO PARA CONTINUAR");
    main->toolButton("BTFMATERIA")->click();
    EXPECT_EQ(main->openChildCount(), 1);
}

TEST_F(MainWindowTest, DispatcherOpensEachClassOnceAndMaximizesSaleScreens)
{
    loginAs("ADMIN", "admin");
    // Four calls name two screens: the second repeats the first, and the fourth differs from the
    // third only in case. Two windows must remain.
    main->LLAMAR_FORM("TFCLIENTES2");
    main->LLAMAR_FORM("TFCLIENTES2");
    main->LLAMAR_FORM("TFINVENTARIO");  // registered as TFinventario
    main->LLAMAR_FORM("TFinventario");
    EXPECT_EQ(main->openChildCount(), 2);
    // Just the sale screen opens maximized; the customers screen, opened first, has to keep its
    // normal size.
    main->LLAMAR_FORM("TFVENTADIRECTA");
    EXPECT_TRUE(main->childWindows().last()->isMaximized());
    EXPECT_FALSE(main->childWindows().first()->isMaximized());
    main->menuAction("TFPROCESOS_WEB")->trigger();  // in the menu, no screen registered
    EXPECT_EQ(messages.last(), "Clase TFPROCESOS_WEB no encontrada");
    EXPECT_EQ(main->openChildCount(), 3);
}

// The sale tool button renamed by "BOTON_VENTA" follows its menu item: the administrator may
// use it (as every tool button), a user without the item may not.
TEST_F(MainWindowTest, ToolButtonsFollowTheirMenuItemAndTheAdministratorUsesEveryOne)
{
    // SetUp has already read the default configuration, so window and data module are released,
    // the file is rewritten, and both are built again to take the renamed button from it.
    main.reset();
    dmod.reset();
    company.writeConf(company.defaultConf() << "BOTON_VENTA|BTFVENTADIRECTA|");
    dmod = std::make_unique<TDMod>(company.home);
    dmod->DataModuleCreate();
    main = std::make_unique<TFMAIN>(*dmod);
    main->show();
    loginAs("ADMIN", "admin");
    QToolButton* sale = main->toolButton("BTFVENTADIRECTA");
    ASSERT_NE(sale, nullptr);
    EXPECT_EQ(sale->text(), "VENTAS");
    sale->click();
    main->toolButton("BTFMATERIA")->click();
    EXPECT_EQ(main->openChildCount(), 2);
    EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
    // Leaves no screen open, so the count of 0 at the end speaks for the second user alone.
    for (QMdiSubWindow* window : main->childWindows())
        window->close();

    // The second login takes place on the same window through ACTIVATE_LOGIN, not FormCreate. The
    // sale pointer is used again afterwards, so the tool button itself must survive the change of
    // user.
    answerLogin({{"CAJERO", "caja123"}});
    main->ACTIVATE_LOGIN();
    sale->click();
    EXPECT_EQ(messages.value(0), "SIN PERMISO PARA CONTINUAR");
    EXPECT_EQ(main->openChildCount(), 0);
}

// Choosing the item of a screen already open brings that screen to the front, even when it
// was minimized behind another; no second copy opens.
TEST_F(MainWindowTest, AnOpenScreenComesToTheFrontInsteadOfASecondCopy)
{
    loginAs("ADMIN", "admin");
    main->LLAMAR_FORM("TFCLIENTES2");
    QMdiSubWindow* customers = main->childWindows().value(0);
    customers->showMinimized();
    main->LLAMAR_FORM("TFMATERIA");
    ASSERT_EQ(main->openChildCount(), 2);
    // Confirms the starting point: had the customers screen still been active here, finding it in
    // front later would prove nothing.
    ASSERT_NE(main->findChild<QMdiArea*>()->activeSubWindow(), customers);

    main->menuAction("TFCLIENTES2")->trigger();
    EXPECT_EQ(main->openChildCount(), 2);
    EXPECT_EQ(main->findChild<QMdiArea*>()->activeSubWindow(), customers);
    EXPECT_FALSE(customers->isMinimized());
    EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
}

TEST_F(MainWindowTest, ExitIsRefusedWithScreensOpenAndRecordedWithout)
{
    loginAs("ADMIN", "admin");
    main->LLAMAR_FORM("TFCLIENTES2");
    // With a screen open the exit is refused before anything is recorded: ended stays at -1 and
    // the workstation's STATUS at 1.
    main->SALIR();
    EXPECT_EQ(messages.last(), "CERRAR VENTANAS ANTES DE SALIR");
    EXPECT_EQ(ended, -1);
    EXPECT_EQ(monitor("STATUS"), "1");
    main->childWindows().first()->close();
    // Lets the events left by the close run before the open screens are counted and the exit is
    // tried again.
    QApplication::processEvents();
    EXPECT_EQ(main->openChildCount(), 0);
    main->SALIR();
    EXPECT_EQ(ended, 0);
    EXPECT_EQ(monitor("STATUS"), "0");
    EXPECT_FALSE(monitor("ACCES_OUT").isEmpty());
}

TEST_F(MainWindowTest, ScannedCardLogsItsUserIn)
{
    // The card carries the user together with the enciphered password, as the USUARIOS row stores
    // it, so reading it needs no plain password.
    const QString card = TFFunctions::getCadAccesUserToQR("CAJERO", enciphered("caja123"));
    QTimer::singleShot(0, [&] {
        auto* login = qobject_cast<TFlogin*>(QApplication::activeModalWidget());
        ASSERT_NE(login, nullptr);
        login->Edlogin->setText(card);
        // A scan is played as text in the user field followed by Return. The password field stays
        // empty and the accept button is not touched.
        QTest::keyClick(login->Edlogin, Qt::Key_Return);
    });
    main->FormCreate();
    EXPECT_TRUE(dmod->LOGUEADO);
    EXPECT_EQ(dmod->LOGIN, "CAJERO");
}

TEST_F(MainWindowTest, TheCompanyChosenInTheListIsTheOneLoggedInto)
{
    // The list shows the system names, which need not begin the companies' names.
    company.run("INSERT INTO EMPRESA (CIA, NOMBRE, NOM_SYS, IVA, PCFC, DB_SAT) "
                "VALUES (2, 'COMERCIAL DEL NORTE SA DE CV', 'SUCURSAL NORTE', 8, 'N', 'SAT.FDB')");
    company.run("INSERT INTO USUARIOS (ID_USER, CIA, LOGIN, PASSWD, NOMBRE, APELLIDOS, TIPO, COMISION) VALUES "
                "(3, 2, 'NORTE', '"
                + enciphered("norte1") + "', 'ANA', 'LOPEZ', 1, 0)");
    QString chosen;
    QTimer::singleShot(0, [&] {
        auto* login = qobject_cast<TFlogin*>(QApplication::activeModalWidget());
        ASSERT_NE(login, nullptr);
        // Index 1 is the second company. Its user NORTE exists only under CIA 2, so the login
        // succeeds only if the list entry leads to that company.
        login->CBcia->setCurrentIndex(1);
        chosen = login->CBcia->currentText();
        login->Edlogin->setText("NORTE");
        login->Edpas->setText("norte1");
        login->BBaceptar->click();
        // If the dialog stayed open, FormCreate would not return and the test would hang instead
        // of failing on the checks below.
        if (login->isVisible()) {  // refused: leave with a user of the first company
            login->Edlogin->setText("ADMIN");
            login->Edpas->setText("admin");
            login->BBaceptar->click();
        }
    });
    main->FormCreate();
    EXPECT_EQ(chosen, "SUCURSAL NORTE");
    EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
    EXPECT_EQ(dmod->CIA, 2);
    EXPECT_EQ(dmod->LOGIN, "NORTE");
    EXPECT_EQ(dmod->PARAMS.value("NOM_SYS"), "SUCURSAL NORTE");
    EXPECT_EQ(dmod->PARAMS.value("IVA"), "8");
}

TEST_F(MainWindowTest, IdleTimeOutShowsTheLoginOnTheThirdTick)
{
    int shown = 0;
    // Replaces the modal login with a counter, so idleTick can be called directly without a dialog
    // blocking the test.
    main->setLoginRunner([&] {
        ++shown;
        return true;
    });
    dmod->INACTIVE_TIME = 60000;
    // Counting from 0, the first two ticks leave the login hidden and the third one shows it.
    dmod->IDLE_TICKS = 0;
    main->idleTick();
    main->idleTick();
    EXPECT_EQ(shown, 0);
    main->idleTick();
    EXPECT_EQ(shown, 1);
    QTest::keyClick(main.get(), Qt::Key_A);  // any key resets the count
    EXPECT_EQ(dmod->IDLE_TICKS, 0);
}

TEST_F(MainWindowTest, DailyScheduleRunsEachTimeOnceEvenWhenTheTickIsLate)
{
    QStringList runs;
    // Records the name of each list that would be synchronized instead of contacting a service.
    main->setSyncRunner([&](const QString& list, TCON_DB&) {
        runs << list;
        return QStringList{"OK"};
    });
    const QDate day(2026, 5, 4);
    auto at = [&](int h, int m) { return QDateTime(day, QTime(h, m)); };
    // The same time entered twice must still give a single run.
    dmod->SCHEDULE_CAT = {"9:05", "9:05"};
    dmod->SCHEDULE_VEN = {"09:05", " 9:05"};  // never match the clock text
    // The start of the interval is excluded and its end included: 9:04 to 9:05 runs the 9:05
    // entry, 9:05 to 9:06 does not repeat it, and 9:03 to 9:08 runs it although no tick fell on
    // 9:05.
    main->runSchedules(at(9, 4), at(9, 5));
    EXPECT_EQ(runs, QStringList{"CAT"});
    main->runSchedules(at(9, 5), at(9, 6));
    EXPECT_EQ(runs.size(), 1);
    main->runSchedules(at(9, 3), at(9, 8));  // a tick delayed past 9:05
    EXPECT_EQ(runs.size(), 2);

    // An error thrown by the synchronization must end as text in the status bar and not escape
    // from runSchedules.
    main->setSyncRunner([&](const QString&, TCON_DB&) -> QStringList { throw AppError("SIN SERVICIO"); });
    main->runSchedules(at(9, 4), at(9, 5));
    EXPECT_EQ(main->SBMSG[1]->text(), "SIN SERVICIO");
    EXPECT_EQ(TFMAIN::clockText(QTime(9, 5)), "9:05");
}

// A failure in the engine's words (here an attachment it ended: "connection shutdown") reaches the
// status bar of a scheduled synchronization, the start-up boxes and the product search in Spanish
// alone; the engine's words go to the error log, under the class of the screen that told it.
TEST_F(MainWindowTest, FailuresAreToldInSpanishAloneAndTheEngineWordsLogged)
{
    installScreenErrorLog();
    const QString engine = "connection shutdown";
    // Carries the engine's numeric code next to its English text, so the failure can be recognised
    // without reading the words.
    const db::DbError ended(engine, 0, std::vector<long>{isc_att_shutdown});
    const QDate day(2026, 5, 4);
    // Each case provokes the same failure along another path and returns the texts the user saw.
    // The screen is the MODULO under which the log row is looked up.
    const struct {
        const char* where;
        const char* screen;
        std::function<QStringList()> fail;  // what the user reads
    } cases[] = {
        {"scheduled synchronization", "TFMAIN",
         [&] {
             main->setSyncRunner([&](const QString&, TCON_DB&) -> QStringList { throw ended; });
             dmod->SCHEDULE_CAT = {"9:05"};
             main->runSchedules(QDateTime(day, QTime(9, 4)), QDateTime(day, QTime(9, 5)));
             return QStringList{main->SBMSG[1]->text()};
         }},
        {"start-up", "PANTALLA",
         [&] {
             // The inner catch turns the engine's failure into a StartupError while the original
             // exception is still being handled, and the outer one shows it.
             try {
                 try {
                     throw ended;
                 } catch (const std::exception& e) {
                     throw StartupError(errorText(e));
                 }
             } catch (const StartupError& e) {
                 showStartupFailure(e);
             }
             return messages;
         }},
        {"product search", "TFindmaterial",
         [&] {
             // Built before the attachments are ended. Deleting rows of MON$ATTACHMENTS makes
             // Firebird disconnect those sessions, and the condition spares the one that runs the
             // statement.
             TFindmaterial search;
             company.run("DELETE FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID <> CURRENT_CONNECTION");
             search.barcodeField()->setText("7501");
             emit search.barcodeField()->returnPressed();
             return messages;
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.where);
        // Two of the cases return this shared list, so texts of an earlier case must not remain in
        // it.
        messages.clear();
        const QStringList shown = c.fail();
        ASSERT_FALSE(shown.isEmpty());
        for (const QString& text : shown) {
            EXPECT_TRUE(text.endsWith(db::kEngineEnded)) << text.toStdString();
            EXPECT_FALSE(text.contains(engine)) << text.toStdString();
        }
        // Takes the newest entry of that module, so rows logged before it do not count.
        const QString logged = db::displayText(readCommitted(
            company.database, "SELECT FIRST 1 ERROR_DESC FROM LOGS_ERRORS WHERE MODULO = :M ORDER BY ID_ERROR DESC",
            {{"M", c.screen}}));
        EXPECT_TRUE(logged.contains(engine)) << logged.toStdString();
    }
    // The log handler is shared by the whole process; left installed, it would go on receiving the
    // failures of later tests.
    db::setFailureLog({});
}

TEST_F(MainWindowTest, TerminationSignalsCloseTheProgramAsSalirDoes)
{
    main.reset();
    dmod.reset();  // the embedded engine lets one process at a time open the database
    const auto users = [this](int id) {
        return readCommitted(company.database, "SELECT COUNT(*) FROM USUARIOS WHERE ID_USER = :V", {{"V", id}}).toInt();
    };
    // Each signal uses two new numbers, 10 and 11, then 12 and 13, then 14 and 15, so no round
    // finds a row left by an earlier one.
    int saved = 10;
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
        // Puts the workstation back to logged in with no exit time, so each round has to record
        // its own exit.
        company.run("UPDATE PV_MONITOR SET STATUS = 1, ACCES_OUT = NULL");
        QString failure;
        ChildProgram child =
            startChild("estacion", {QString::number(saved), QString::number(saved + 1), company.home}, &failure);
        ASSERT_TRUE(child.process) << failure.toStdString();
        ::kill(pid_t(child.process->processId()), signal);
        ASSERT_TRUE(child.waitForEnd(20000)) << "signal " << signal;
        // A process killed by the signal's default action would be reported as a crash; a normal
        // exit shows that the program handled the signal.
        EXPECT_EQ(child.process->exitStatus(), QProcess::NormalExit) << "signal " << signal;
        EXPECT_EQ(child.process->exitCode(), 0) << "signal " << signal;
        EXPECT_EQ(users(saved), 1) << "saved before the signal";
        EXPECT_EQ(users(saved + 1), 0) << "typed, never saved";
        EXPECT_EQ(monitor("STATUS"), "0") << "the exit is recorded, as SALIR does";
        EXPECT_FALSE(monitor("ACCES_OUT").isEmpty());
        saved += 2;
    }
}

TEST_F(MainWindowTest, CalculatorHoldsNoDescriptorOfTheDatabase)
{
    // A calculator that tells its process number and waits.
    const QString bin = TestDb::runDir() + "/calc-bin";
    const QString pidFile = TestDb::runDir() + "/calc.pid";
    QDir().mkpath(bin);
    QFile script(bin + "/gnome-calculator");
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    // The number is written to a temporary name and then moved, so a reader cannot see a
    // half-written file. With exec, sleep takes over the shell's process and keeps the number it
    // announced.
    script.write(QString("#!/bin/sh\necho $$ > %1.tmp\nmv %1.tmp %1\nexec sleep 30\n").arg(pidFile).toUtf8());
    script.close();
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QByteArray path = qgetenv("PATH");
    // Put in front of PATH so that this script is found before an installed calculator.
    qputenv("PATH", bin.toUtf8() + ":" + path);
    sigset_t owned, before;
    sigemptyset(&owned);
    sigaddset(&owned, SIGTERM);
    // A blocked signal mask is inherited through fork and exec, so the launch has to clear it for
    // the calculator. The block covers just the login and the click, and the old mask is then
    // restored.
    pthread_sigmask(SIG_BLOCK, &owned, &before);  // as the program keeps it

    loginAs("ADMIN", "admin");  // the database is open in this process
    main->toolButton("TBCalc")->click();
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    qputenv("PATH", path);
    EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();

    // Once the calculator runs, its descriptors and blocked signals are read from /proc.
    QString proc;
    QElapsedTimer waited;
    waited.start();
    // The number alone is not enough: until exec has happened the process is still the shell. The
    // loop waits for the name "sleep", when the final descriptors and mask can be read.
    while (waited.elapsed() < 10000) {
        QFile pid(pidFile);
        if (pid.open(QIODevice::ReadOnly)) {
            proc = "/proc/" + QString::fromLatin1(pid.readAll()).trimmed();
            QFile comm(proc + "/comm");
            if (comm.open(QIODevice::ReadOnly) && comm.readAll().trimmed() == "sleep")
                break;
        }
        QTest::qWait(20);
    }
    ASSERT_FALSE(proc.isEmpty()) << "the calculator did not start";
    QStringList targets;
    for (const QString& fd : QDir(proc + "/fd").entryList(QDir::Files | QDir::System)) {
        // readlink adds no terminator, so the buffer starts as zeros and one byte is kept out of
        // the size given.
        char target[512] = {};
        [[maybe_unused]] const ssize_t length = ::readlink(qPrintable(proc + "/fd/" + fd), target, sizeof target - 1);
        targets << fd + " " + QString::fromLocal8Bit(target);
    }
    // Exactly the three standard descriptors may remain, all on /dev/null. An inherited database
    // file would appear as a further entry.
    EXPECT_EQ(targets, QStringList({"0 /dev/null", "1 /dev/null", "2 /dev/null"}));
    QFile status(proc + "/status");
    ASSERT_TRUE(status.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(status.readAll());
    EXPECT_TRUE(text.contains(QRegularExpression(R"(SigBlk:\s+0+\n)"))) << text.toStdString();
    ::kill(QFileInfo(proc).fileName().toInt(), SIGKILL);
}

TEST_F(MainWindowTest, BackupFromTheMenuMakesItsFolderAndReportsAFailure)
{
    loginAs("ADMIN", "admin");
    // Kept to restore the real home after the second backup, since both backups run under a
    // changed HOME.
    const QByteArray home = qgetenv("HOME");
    const QString folder = TestDb::runDir() + "/usuario/SISTEMAS/ZUZIDORERO/";
    qputenv("HOME", (TestDb::runDir() + "/usuario").toUtf8());
    // The folder does not exist yet, so the backup has to create the whole path before writing its
    // file.
    main->menuAction("BACKUP1")->trigger();
    EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
    EXPECT_EQ(QDir(folder).entryList({"BACKUP_DB_*.FBK"}).size(), 1);

    // A default folder where nothing can be written: the failure is shown, in Spanish.
    const QString unwritable = TestDb::runDir() + "/sin-escritura";
    QDir().mkpath(unwritable + "/SISTEMAS");
    // A link to /proc refuses new files even to root, whom ordinary permission bits would not
    // stop.
    QFile::link("/proc", unwritable + "/SISTEMAS/ZUZIDORERO");
    qputenv("HOME", unwritable.toUtf8());
    main->menuAction("BACKUP1")->trigger();
    qputenv("HOME", home);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith("NO SE PUDO RESPALDAR LA BASE DE DATOS EN " + unwritable))
        << messages[0].toStdString();
}

TEST_F(MainWindowTest, LayerWorkLeftPendingIsPostedAtStartAndByTheMinuteTimer)
{
    // Layer work of a document whose workstation died after the document's commit.
    auto leave = [&](const QString& vale, int secondsAgo) {
        // One layer movement of 2 units with factor 1, so each batch that is posted adds 2 to
        // CANTIDAD_ENT.
        TOBJ_INV_PEPS row;
        row.FECHA = QDateTime::currentDateTime();
        row.VCIA = 1;
        row.PK_ALMACEN = row.PK_ALM_MOV = "ALM1";
        row.PK_MATERIAL = "P1";
        row.C_TIPO_MOV = 2;
        row.PK_VALE = vale;
        row.C_CAN = 2;
        row.FAC_CONV = 1;
        row.P_COMPRA = 10;
        TCON_DB conn(company.database, TestDb::USER_LINE, TestDb::PASSWORD_LINE);
        PendingLayers pending;
        const qint64 lote = pending.record(conn, {row});
        // Moves the batch's date back by secondsAgo, so the age seen by the minute timer can be
        // chosen without waiting.
        execSql(conn, "UPDATE PEPS_PENDIENTE SET FECHA = DATEADD(:VS SECOND TO CURRENT_TIMESTAMP) WHERE ID_LOTE = :VL",
                {{"VS", -secondsAgo}, {"VL", lote}});
        TCON_DB::COMMIT(&conn, true);
    };
    auto pendingVales = [&] {
        TCON_DB conn(company.database, TestDb::USER_LINE, TestDb::PASSWORD_LINE);
        QStringList vales;
        for (const PendingLayers::Entry& e : PendingLayers::list(conn))
            vales << e.vale;
        return vales;
    };
    leave("M1", 0);
    // The start posts M1 although it was left only a moment ago: at login the age of a batch does
    // not matter.
    loginAs("ADMIN", "admin");
    EXPECT_EQ(pendingVales(), QStringList());

    leave("M2", 0);
    leave("M3", 90);
    // The minute timer takes M3, 90 seconds old, and leaves the recent M2 alone, as its
    // workstation could still be working on it.
    main->clockTick();
    EXPECT_EQ(pendingVales(), QStringList{"M2"});
    // M1 and M3 were posted with 2 units each, giving 4; a batch posted twice, or M2 posted too
    // soon, would give more.
    EXPECT_EQ(readCommitted(company.database, "SELECT SUM(CANTIDAD_ENT) FROM DET_INV_PEPS").toDouble(), 4);
}

}  // namespace

TEST_F(MainWindowTest, VerifyButtonFollowsTheTransfersWaitingForThisWarehouse)
{
    loginAs("ADMIN", "admin");
    QToolButton* verify = main->toolButton("BTFTRAS_VERIFI_MOD");
    ASSERT_NE(verify, nullptr);
    // Incoming transfers not synchronized here: the button keeps its state.
    for (bool state : {true, false}) {
        verify->setEnabled(state);
        main->CHECK_BUTTON_TRAS_VERIFY();
        EXPECT_EQ(verify->isEnabled(), state);
    }
    company.run("INSERT INTO PROC_WS_VR (ID_PROC, TIPO_PROC) VALUES (6, 6)");
    company.run("INSERT INTO ENT_CAJAS (CIA, FOLIO, TIPO_ING, CAM_OR, CAM_DEST, STATUS) VALUES (1, 1, 3, 'ALM2', "
                "'ALM1', 0)");
    // The loop above ended with the button disabled, so finding it enabled shows that the check
    // itself changed it.
    main->CHECK_BUTTON_TRAS_VERIFY();
    EXPECT_TRUE(verify->isEnabled());
    company.run("UPDATE ENT_CAJAS SET STATUS = 5");
    // The hourly timer must repeat the same check: with the transfer at STATUS 5 nothing is
    // waiting, and the button goes off without a direct call.
    main->hourTick();
    EXPECT_FALSE(verify->isEnabled());
}
