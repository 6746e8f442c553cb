/*
 * Drives the label, report-launch and customer-discount screens as a user would and checks their
 * lists, messages and print output. Each test works on its own database copy, filled and committed
 * before the screens open. Printing goes to an outlet that records one line per preview or job,
 * and messages are captured in a list, so nothing waits for a person or a printer. Both records
 * grow during a test, so later checks either clear them or expect the earlier entries too.
 */
#include "core/base/TCON_DB.h"
#include "core/rules/TDMod.h"
#include "core/ui/TFMAIN.h"
#include "core/ui/TFormRegistry.h"
#include "core/ui/TGridModel.h"
#include "platform/report/Report.h"
#include "platform/report/ReportOutput.h"
#include "platform/ui/ReportPrinting.h"
#include "reports/ui/MenuScreens.h"
#include "reports/ui/ReportLaunchScreens.h"
#include "reports/ui/TFPRINTPRECIOS.h"
#include "support/TestDb.h"
#include "support/TestSql.h"
#include "support/TestUi.h"
#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>

namespace {

// Counts previews and print jobs, keeping each one's number of strings-band items.
class CountingOutlet : public rpt::PrintOutlet {
public:
    void preview(rpt::Report& report) override { outputs << "vista " + QString::number(bands(report)); }
    void print(rpt::Report& report) override { outputs << "impresion " + QString::number(bands(report)); }
    // Takes the first strings band it meets and ignores any others; a report without one counts as
    // 0. The result becomes part of the recorded line, so "vista 2" is a preview whose band has
    // two items.
    static int bands(rpt::Report& report)
    {
        for (const auto& band : report.bands())
            if (auto* strings = dynamic_cast<rpt::StringsBand*>(band.get()))
                return int(strings->items.size());
        return 0;
    }
    QStringList outputs;
};

class LabelScreensTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The copy is named after the running test, so tests don't see each other's rows.
        path = TestDb::freshCopy(::testing::UnitTest::GetInstance()->current_test_info()->name());
        {
            // The block closes this connection once the rows are in. They are committed explicitly
            // because other connections can't see uncommitted rows.
            TCON_DB conn(path, TestDb::USER_LINE, TestDb::PASSWORD_LINE);
            // The bar code is "7501" plus the material key, so material 000101 is scanned as
            // 7501000101.
            for (const char* material : {"000101", "000102", "000103"})
                execSql(conn,
                        "INSERT INTO MATERIA (CIA, MATERIAL, CB, NOMBRE, FACTOR_CONV, UNIDAD, P_V_MOST, STATUS) "
                        "VALUES (1, :M, :CB, 'JABON', 1, 1, 12.5, 1)",
                        {{"M", material}, {"CB", QString("7501") + material}});
            execSql(conn, "INSERT INTO CLIENTES (CIA, CLAVE, NOMBRE) VALUES (1, 12, 'DOCE')");
            // 40000 is above 32767, the largest signed 16-bit number, so a key narrowed to 16 bits
            // on its way would fail to match.
            execSql(conn, "INSERT INTO CLIENTES (CIA, CLAVE, NOMBRE) VALUES (1, 40000, 'CUARENTA MIL')");
            execSql(conn, "UPDATE OR INSERT INTO CLASIFICACION (ID_CLASIFICACION, DESC_CLASIFICACION) VALUES (7, "
                          "'LACTEOS') MATCHING (ID_CLASIFICACION)");
            for (const auto& [customer, percent] : {std::pair{12, 5.0}, {40000, 7.5}})
                execSql(conn,
                        "INSERT INTO CLIENTEXDESCUENTO (ID_CLIENTE, ID_CLASIFICACION, PORC_DESCUENTO, STATUS) "
                        "VALUES (:C, 7, :P, 1)",
                        {{"C", customer}, {"P", percent}});
            TCON_DB::COMMIT(&conn, true);
        }
        dmod = std::make_unique<TDMod>(TestDb::runDir() + "/");
        dmod->DBZUVA.databaseName = path;
        dmod->DBZUVA.params = QStringList{TestDb::USER_LINE, TestDb::PASSWORD_LINE};
        dmod->LOGIN = "ADMIN";
        dmod->ID_USER = 1;
        dmod->ALMACEN.valm = "ALM1";
        // The outlet is a member of the fixture and is handed over by address, so it must not stay
        // installed after the test. TearDown puts widget printing back before the members are
        // destroyed.
        rpt::setPrintOutlet(&outlet);
        // A screen is opened by name through this registry, and the opening test lists the same
        // seven names. A new screen needs an entry in both places.
        TFormRegistry::registerForm("TFPRINTPRECIOS", [](QWidget* owner) { return new TFPRINTPRECIOS(owner); });
        TFormRegistry::registerForm("TFREPORTES_PROD", [](QWidget* owner) { return new TFREPORTES_PROD(owner); });
        TFormRegistry::registerForm("TFRPT_MINIMOS_LIM", [](QWidget* owner) { return new TFRPT_MINIMOS_LIM(owner); });
        TFormRegistry::registerForm("TFCOMPRASXPROV", [](QWidget* owner) { return new TFCOMPRASXPROV(owner); });
        TFormRegistry::registerForm("TFENT_MAT_X_COM", [](QWidget* owner) { return new TFENT_MAT_X_COM(owner); });
        TFormRegistry::registerForm("TFVENTASXPROD", [](QWidget* owner) { return new TFVENTASXPROD(owner); });
        TFormRegistry::registerForm("TFCCLIENTEXDESC", [](QWidget* owner) { return new TFCCLIENTEXDESC(owner); });
    }
    void TearDown() override { rpt::installWidgetPrinting(); }
    // The handler takes no argument, so the code has to be in the edit field before it is called.
    static void scan(TFPRINTPRECIOS& screen, const QString& code)
    {
        screen.EDCODBAR->setText(code);
        screen.EDCODBARKeyPress();
    }

    QString path;
    std::unique_ptr<TDMod> dmod;
    CountingOutlet outlet;
    // Must stay declared before capture, which is built from it and adds to it: members are
    // constructed in order of declaration and destroyed in reverse.
    QStringList messages;
    CapturedUi capture{messages};
};

}  // namespace

TEST_F(LabelScreensTest, EachScreenOpensFromItsMenuItemAndFitsTheSmallestDisplay)
{
    expectEachScreenOpensAndFits(*dmod,
                                 {"TFPRINTPRECIOS", "TFREPORTES_PROD", "TFRPT_MINIMOS_LIM", "TFCOMPRASXPROV",
                                  "TFENT_MAT_X_COM", "TFVENTASXPROD", "TFCCLIENTEXDESC"},
                                 messages);
}

// Scanned products are listed; the adhesive formats preview the first label and print the
// others one job each, and the list stays; the sheets preview the whole list.
TEST_F(LabelScreensTest, PriceLabelsFromScannedProducts)
{
    TFPRINTPRECIOS screen;
    for (const char* code : {"7501000101", "7501000102", "7501000103", "999"})
        scan(screen, code);
    // The code 999 belongs to no product and adds nothing. It leaves no message either, since the
    // check on messages further down expects a single, later one.
    EXPECT_EQ(screen.LBPROD->count(), 3);
    EXPECT_TRUE(screen.EDCODBAR->text().isEmpty());

    screen.setFormat(3);
    EXPECT_EQ(screen.ED_PROD_NAME_SIZE->value(), 10);
    EXPECT_EQ(screen.ED_PRECIO_SIZE->value(), 26);
    screen.BBprintClick();
    // Three products give one preview and two jobs, each with a single item.
    EXPECT_EQ(outlet.outputs, QStringList({"vista 1", "impresion 1", "impresion 1"}));
    EXPECT_EQ(screen.list().entries().size(), 3);

    outlet.outputs.clear();
    screen.setFormat(0);
    screen.BBprintClick();
    // Three products make two items here, so an item on a sheet does not stand for one product as
    // it does on the adhesive formats.
    EXPECT_EQ(outlet.outputs, QStringList({"vista 2"}));

    // Sizes edited on "PARAMETROS" hold until the page changes.
    screen.setFormat(3);
    screen.PC1->setCurrentIndex(1);
    screen.ED_PROD_NAME_SIZE->setValue(14);
    EXPECT_EQ(screen.ED_PROD_NAME_SIZE->value(), 14);
    // Leaving the page and coming back drops the 14 typed above and restores 10, the default name
    // size of format 3.
    screen.PC1->setCurrentIndex(0);
    screen.PC1->setCurrentIndex(1);
    EXPECT_EQ(screen.ED_PROD_NAME_SIZE->value(), 10);

    // With no row selected the button must report it and remove nothing, hence the unchanged count
    // of 3.
    screen.LBPROD->setCurrentRow(-1);
    screen.BitBtn1->click();
    EXPECT_EQ(messages, QStringList({"NO HAY RENGLON SELECCIONADO"}));
    EXPECT_EQ(screen.LBPROD->count(), 3);
    screen.LBPROD->setCurrentRow(1);
    screen.BitBtn1->click();
    // The visible row and the entry behind it have to go together; if one stayed, the screen and
    // the list it keeps would disagree.
    EXPECT_EQ(screen.LBPROD->count(), 2);
    EXPECT_EQ(screen.list().entries().size(), 2);
}

// The discount table of every customer or of one, keys above 32767 included.
TEST_F(LabelScreensTest, CustomerDiscounts)
{
    TFCCLIENTEXDESC screen;
    EXPECT_EQ(screen.CBCLIENTE->itemText(0), "TODOS LOS CLIENTES ...");
    // The first entry, which stands for all customers, is in effect when the screen opens, so both
    // discounts are listed.
    screen.BUSCAR();
    ASSERT_EQ(screen.GRID->rowCount(), 2);
    EXPECT_EQ(screen.GRID->value(0, "NOMBRE_CLI"), "DOCE");
    EXPECT_EQ(screen.GRID->value(0, "DESC_CLASIFI"), "LACTEOS");
    EXPECT_EQ(screen.GRID->value(0, "PORC_DESCUENTO"), "5.00");
    screen.CBCLIENTE->setCurrentText("CUARENTA MIL");
    screen.BUSCAR();
    ASSERT_EQ(screen.GRID->rowCount(), 1);
    EXPECT_EQ(screen.GRID->value(0, "ID_CLIENTE"), "40000");
    EXPECT_EQ(screen.GRID->value(0, "PORC_DESCUENTO"), "7.50");
    // An empty name and an unknown name are told apart by their messages. The trailing blank in
    // the first message is part of the expected text.
    screen.CBCLIENTE->setCurrentText("");
    screen.BBUSCAR->click();
    screen.CBCLIENTE->setCurrentText("NADIE");
    screen.BBUSCAR->click();
    EXPECT_EQ(messages, QStringList({"NO SE HA ELEGIDO UN CLIENTE ", "No existe CLIENTE seleccionado"}));
}
