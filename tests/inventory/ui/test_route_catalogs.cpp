/*
 * Exercises the vehicle and employee catalog screens against a fresh copy of the test database.
 * One test opens them through the main window's menu; the others build a screen directly, edit
 * through its row model and read the tables back with SQL, so they check what was stored and not
 * what the grid displays. The fixture seeds one vehicle and one employee, and the expected counts
 * build on those rows.
 */
#include "core/base/TCON_DB.h"
#include "core/rules/TDMod.h"
#include "core/ui/TFMAIN.h"
#include "core/ui/TFormRegistry.h"
#include "core/ui/grid/DbNavigator.h"
#include "core/ui/grid/EditGridModel.h"
#include "inventory/ui/RouteCatalogs.h"
#include "support/PrintTo.h"
#include "support/TestDb.h"
#include "support/TestSql.h"
#include "support/TestUi.h"
#include <QApplication>
#include <QMdiSubWindow>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

class RouteCatalogsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        database = TestDb::freshCopy("route_catalogs");
        dmod = std::make_unique<TDMod>(TestDb::runDir() + "/");
        dmod->DBZUVA.databaseName = database;
        dmod->DBZUVA.params = QStringList{TestDb::USER_LINE, TestDb::PASSWORD_LINE};
        dmod->LOGIN = "ADMIN";
        dmod->ID_USER = 1;
        // The registered name is the same text the menu item is looked up by, so registration has
        // to come before a menu action is triggered.
        TFormRegistry::registerForm("TFVEHICULOS", [](QWidget* owner) { return new TFVEHICULOS(owner); });
        TFormRegistry::registerForm("TFEMPLEADO", [](QWidget* owner) { return new TFEMPLEADO(owner); });
        execCommitted(database, "INSERT INTO VEHICULO (ID_VEHICULO, ALIAS_UNIDAD) VALUES (1, 'NISSAN 1')");
        execCommitted(database, "INSERT INTO EMPLEADO (ID_EMPLEADO, NOMBRES, ALIAS_EMP, PUESTO) VALUES (1, 'JUAN', 'JUANITO', 'CHOFER')");
    }
    QVariant read(const QString& sql) const { return readCommitted(database, sql); }

    QString database;
    std::unique_ptr<TDMod> dmod;
    // Declared before capture, which is constructed with a reference to it; members are built in
    // this order and destroyed in reverse.
    QStringList messages;
    CapturedUi capture{messages};
};

TEST_F(RouteCatalogsTest, EachCatalogOpensFromItsMenuItemAndFitsTheSmallestDisplay)
{
    TFMAIN main(*dmod);
    main.resize(1024, 768);
    main.show();
    for (const char* item : {"TFVEHICULOS", "TFEMPLEADO"}) {
        ASSERT_NE(main.menuAction(item), nullptr) << item;
        main.menuAction(item)->trigger();
        ASSERT_EQ(main.openChildCount(), 1) << item << messages.join('|').toStdString();
        QMdiSubWindow* window = main.childWindows().first();
        EXPECT_EQ(unreachableControls(window), QStringList()) << item;
        window->close();
        // Runs what the close left queued, so that the next pass starts from zero children and can
        // expect exactly one.
        QApplication::processEvents();
        EXPECT_EQ(main.openChildCount(), 0) << item;
    }
    EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
}

TEST_F(RouteCatalogsTest, VehiclesAreInsertedUpdatedByTheirOldKeyAndDeleted)
{
    TFVEHICULOS screen;
    EditGridModel* rows = screen.rows();
    ASSERT_EQ(rows->recordCount(), 1);

    rows->insert();
    rows->setValue("ID_VEHICULO", 2);
    rows->setValue("ALIAS_UNIDAD", "FORD 2");
    rows->setValue("POLIZASEGURO", "POL-9");
    rows->post();
    EXPECT_EQ(read("SELECT POLIZASEGURO FROM VEHICULO WHERE ID_VEHICULO = 2").toString(), "POL-9");

    // After the post the model still stands on the new row, so this changes key 2 to 3. The update
    // must look for the old key 2; looking for 3 would match nothing.
    rows->setValue("ID_VEHICULO", 3);
    rows->post();
    EXPECT_EQ(read("SELECT COUNT(*) FROM VEHICULO WHERE ID_VEHICULO = 2").toInt(), 0);
    EXPECT_EQ(read("SELECT ALIAS_UNIDAD FROM VEHICULO WHERE ID_VEHICULO = 3").toString(), "FORD 2");

    // A key already taken is refused and the row stays in edit.
    rows->setValue("ID_VEHICULO", 1);
    EXPECT_ANY_THROW(rows->post());
    EXPECT_TRUE(rows->isEditing());
    // Drops the refused key 1, so remove() acts on row 3 and the seeded vehicle is the one left.
    rows->cancel();

    rows->remove();
    EXPECT_EQ(read("SELECT COUNT(*) FROM VEHICULO").toInt(), 1);
}

TEST_F(RouteCatalogsTest, EmployeesKeepTheColumnsTheGridDoesNotShow)
{
    TFEMPLEADO screen;
    EditGridModel* rows = screen.rows();
    EXPECT_EQ(rows->columnCount(), 7);
    // Setting a value is enough to start an edit. Only ALIAS_EMP changes, and the seeded PUESTO
    // must survive the update.
    rows->setValue("ALIAS_EMP", "JUAN P");
    rows->post();
    EXPECT_EQ(read("SELECT PUESTO FROM EMPLEADO WHERE ID_EMPLEADO = 1").toString(), "CHOFER");
    EXPECT_EQ(read("SELECT ALIAS_EMP FROM EMPLEADO WHERE ID_EMPLEADO = 1").toString(), "JUAN P");
}

}  // namespace
