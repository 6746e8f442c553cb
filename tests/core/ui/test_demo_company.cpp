/*
 * Creates the demo company in a temporary folder and walks through it as a new user would. A
 * queued handler fills in the login while FormCreate is running, then the timer routines are
 * called directly and the product search, customers and users screens are opened from the main
 * window. Between the screens, queries on a separate connection check the demo's products,
 * customers and folios. At the end no message may have been shown.
 */
#include "core/base/DbSchema.h"
#include "core/base/TCON_DB.h"
#include "core/base/TUTILS_DB.h"
#include "core/data/tclientes.h"
#include "core/rules/TDMod.h"
#include "core/ui/TFCLIENTES2.h"
#include "core/ui/TFMAIN.h"
#include "core/ui/TFindmaterial.h"
#include "core/ui/TFlogin.h"
#include "core/ui/TFormRegistry.h"
#include "core/ui/TGridModel.h"
#include "core/ui/Tfuser.h"
#include "support/TestSql.h"
#include "support/TestUi.h"
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// The demo company as scripts/run makes it: a new user logs in, the timers find their
// parameters, and the screens have products, stock, customers and folios to work with.
TEST(DemoCompany, HoldsWhatANewUserNeedsToTryTheProgram)
{
    QTemporaryDir dir;
    const QString home = dir.path() + "/";
    DbSchema::createDemo(home);
    // One factory serves three forms. It keeps its own copy of the name because it runs later,
    // when a screen is asked for, and uses that copy to choose the class.
    for (const char* name : {"TFCLIENTES2", "Tfuser", "TFindmaterial"})
        TFormRegistry::registerForm(name, [name = QString(name)](QWidget* owner) -> QWidget* {
            if (name == "TFCLIENTES2")
                return new TFCLIENTES2(owner);
            if (name == "Tfuser")
                return new Tfuser(owner);
            return new TFindmaterial(owner);
        });
    QStringList messages;
    // CapturedUi gets the address of this value; it must still be -1 at the end of the test.
    int ended = -1;
    CapturedUi capture(messages, &ended);
    TDMod dmod(home);
    dmod.DataModuleCreate();
    TFMAIN main(dmod);
    main.resize(1366, 768);
    main.show();
    // Queued before FormCreate, which shows the login and waits for it. The handler therefore runs
    // inside that wait.
    QTimer::singleShot(0, [] {
        auto* login = qobject_cast<TFlogin*>(QApplication::activeModalWidget());
        ASSERT_NE(login, nullptr);
        login->Edlogin->setText("ADMIN");
        login->Edpas->setText("admin");
        login->BBaceptar->click();
        // A refused login leaves the dialog open. Closing it lets FormCreate return, so the test
        // fails on LOGUEADO instead of waiting forever.
        if (login->isVisible())
            login->close();
    });
    main.FormCreate();
    ASSERT_TRUE(dmod.LOGUEADO);
    // The timer routines are called by hand, so nothing has to wait for the clock. A parameter
    // they cannot find would show in the status panel.
    main.clockTick();
    main.hourTick();
    main.idleTick();
    EXPECT_EQ(main.SBMSG[1]->text().contains("NO SE ENCONTRO"), false) << main.SBMSG[1]->text().toStdString();

    // Products found by name with their stock, and in both warehouses.
    main.LLAMAR_FORM("TFindmaterial");
    auto* search = qobject_cast<TFindmaterial*>(main.childWindows().value(0)->widget());
    ASSERT_NE(search, nullptr);
    QTest::keyClicks(search->nameField(), "leche");
    ASSERT_EQ(search->results()->rowCount(), 2);
    EXPECT_EQ(search->results()->value(0, "CB"), "7501000000012");
    EXPECT_EQ(search->results()->value(0, "EXIS").toDouble(), 48);
    search->BUSCAR_ALMA("LEC001");
    EXPECT_EQ(search->stockPanel()->rowCount(), 2);
    EXPECT_EQ(search->stockTotal(), "168.0");
    // The search must be gone before the other screens open, since they are counted and the first
    // window is taken to be the customers screen.
    search->reject();
    QApplication::processEvents();

    TCON_DB conn(home + "DEMO.FDB", DbSchema::USER_LINE, "password=masterkey");
    EXPECT_EQ(db::displayText(readCommitted(home + "DEMO.FDB",
                                            "SELECT COUNT(*) FROM MATERIA WHERE PORC_IVA = 16 AND P_V_MOST > 0")),
              "5");  // four articles and the advance
    EXPECT_EQ(tclientes::FIND_BY_RFC(conn, "XAXX010101000").value(0).value("CLAVE"), "1");
    tclientes customers(conn, "ADMIN");
    const auto withRfc = customers.GET_PROD_DATOS_CLI(1, 2);
    ASSERT_TRUE(withRfc);
    EXPECT_EQ(withRfc->value("RFC"), "CNO150101AB3");
    EXPECT_EQ(withRfc->value("ID_REG_FISCAL"), "601");
    EXPECT_EQ(withRfc->value("USO_CFDI_DEFAULT"), "G03");
    EXPECT_EQ(TUTILS_DB::GET_FOLIO("T", 1, conn), 1001);
    EXPECT_EQ(TUTILS_DB::GET_FOLIO_FAC(1, 0, conn), 100);

    // The customers and users screens open with the demo's rows.
    main.LLAMAR_FORM("TFCLIENTES2");
    // Registered as Tfuser and asked for in capitals: the count of two below requires the name to
    // be found whatever its letter case.
    main.LLAMAR_FORM("TFUSER");
    ASSERT_EQ(main.openChildCount(), 2);
    auto* clientes = qobject_cast<TFCLIENTES2*>(main.childWindows().value(0)->widget());
    ASSERT_NE(clientes, nullptr);
    EXPECT_EQ(clientes->DESC_USO->text(), "Sin efectos fiscales.");
    for (QMdiSubWindow* window : main.childWindows())
        window->close();
    QApplication::processEvents();
    EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
    EXPECT_EQ(ended, -1);
}

}  // namespace
