#include "../ProfitFixture.h"
#include "core/rules/TDMod.h"
#include "core/ui/TFMAIN.h"
#include "core/ui/TFormRegistry.h"
#include "core/ui/TGridModel.h"
#include "reports/ui/MenuScreens.h"
#include "reports/ui/TFCOSTOS.h"
#include "reports/ui/TFCVentasGralXCliente.h"
#include "reports/ui/TFVENTASXVENDEDOR.h"
#include "support/TestUi.h"
#include <QApplication>
#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QDateEdit>
#include <QLabel>
#include <QLegend>
#include <QMdiSubWindow>
#include <QTabWidget>

namespace {

class ProfitScreensTest : public ProfitFixture {
protected:
    void SetUp() override
    {
        ProfitFixture::SetUp();
        ticketA1();
        commit();
        dmod = std::make_unique<TDMod>(TestDb::runDir() + "/");
        dmod->DBZUVA.databaseName = path;
        dmod->DBZUVA.params = QStringList{TestDb::USER_LINE, TestDb::PASSWORD_LINE};
        dmod->LOGIN = "ADMIN";
        dmod->ID_USER = 1;
        TFormRegistry::registerForm("TFCOSTOS", [](QWidget* owner) { return new TFCOSTOS(owner); });
        TFormRegistry::registerForm("TFCVentasGralXCliente",
                                    [](QWidget* owner) { return new TFCVentasGralXCliente(owner); });
        TFormRegistry::registerForm("TFVENTASXVENDEDOR", [](QWidget* owner) { return new TFVENTASXVENDEDOR(owner); });
    }

    std::unique_ptr<TDMod> dmod;
    QStringList messages;
    CapturedUi capture{messages};
};

}  // namespace

TEST_F(ProfitScreensTest, EachScreenOpensFromItsMenuItemAndFitsTheSmallestDisplay)
{
    expectEachScreenOpensAndFits(*dmod, {"TFCOSTOS", "TFCVentasGralXCliente", "TFVENTASXVENDEDOR"}, messages);
}

TEST_F(ProfitScreensTest, CostsShowTheLinesAndTheirTotal)
{
    TFCOSTOS screen;
    screen.DTP1->setDate(SOLD.date());
    screen.DTP2->setDate(SOLD.date());
    screen.BUSCAR();
    EXPECT_EQ(screen.GRID->rowCount(), 2);
    EXPECT_EQ(screen.LUTILIDAD->text(), "12.00");
}

TEST_F(ProfitScreensTest, ASearchFromTheFoliosPageShowsTheGroupedPage)
{
    TFCVentasGralXCliente screen;
    screen.DTP1->setDate(SOLD.date());
    screen.DTP2->setDate(SOLD.date());
    screen.PC1->setCurrentIndex(1);
    screen.FIND_VENTAS_X_CLIENTE();
    EXPECT_EQ(screen.PC1->currentIndex(), 0);
    EXPECT_EQ(screen.GRID1->rowCount(), 1);
    EXPECT_EQ(screen.GRID1->value(0, "FOLIOSERIE"), "A - 1");
}

TEST_F(ProfitScreensTest, SellersChartAndAmountsSwitch)
{
    TFVENTASXVENDEDOR screen;
    screen.DTPINI->setDate(SOLD.date());
    screen.DTPFIN->setDate(SOLD.date());
    screen.BBBUSCARClick();
    EXPECT_EQ(screen.GRID->rowCount(), 1);
    EXPECT_EQ(screen.LTOTAL->text(), "40.00");
    EXPECT_EQ(screen.lnumVentas->text(), "1");
    EXPECT_EQ(screen.Chart1->chart()->series().size(), 1);
    screen.CHBIMPORTES->setChecked(false);
    EXPECT_FALSE(screen.Chart1->chart()->legend()->isVisible());
    EXPECT_EQ(screen.Panel3->width(), 0);
    EXPECT_TRUE(screen.LTOTAL->isHidden());
    EXPECT_FALSE(screen.lprom->isHidden());
    screen.CHBIMPORTES->setChecked(true);
    EXPECT_TRUE(screen.Chart1->chart()->legend()->isVisible());
}
