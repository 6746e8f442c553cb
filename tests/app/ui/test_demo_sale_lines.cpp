#include "DemoRoad.h"
#include "core/base/FormatFloat.h"
#include "core/ui/TGridModel.h"
#include "core/ui/grid/EditGridModel.h"
#include "sales/ui/TFCOBROVENTA.h"
#include "sales/ui/TFVENTADIR_MOD_PRE.h"
#include "support/PrintTo.h"
#include <QLabel>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <functional>

namespace {

// Pays the next sale in cash with the amount given, as the cashier does.
void payCash(const QString& amount, int tries = 3000)
{
    QTimer::singleShot(10, [amount, tries] {
        auto* pay = qobject_cast<TFCOBROVENTA*>(QApplication::activeModalWidget());
        if (!pay) {
            if (tries > 0)
                payCash(amount, tries - 1);
            return;
        }
        if (QWidget* cursor = pay->focusWidget()) {
            QTest::keyClicks(cursor, amount);
            QTest::keyClick(cursor, Qt::Key_Return);
        }
        QTest::keyClick(pay, Qt::Key_F3);
    });
}

}  // namespace

// On "VENTA DIR PRECIO MOD" of the demo (price mode 1) two soaps at 10 % off:
// the total label shows one decimal, the stored ticket line keeps the percentage of the sale
// line, and the stock's units column is what the ledger's units leave.
TEST(DemoSaleLines, ADiscountedLineKeepsItsPercentageAndTheTotalShowsOneDecimal)
{
    DemoSession demo;
    ASSERT_TRUE(demo.dmod->LOGUEADO) << demo.messages.join('|').toStdString();
    const auto said = [&demo] { return demo.messages.join('|').toStdString(); };
    TFMAIN& main = *demo.main;
    main.LLAMAR_FORM("TFVENTADIR_MOD_PRE");
    ASSERT_EQ(main.openChildCount(), 1) << said();
    auto* sale = qobject_cast<TFVENTADIR_MOD_PRE*>(main.childWindows().first()->widget());
    ASSERT_NE(sale, nullptr);
    QTest::keyClick(sale->EDFOLSAL, Qt::Key_F6);
    QTest::keyClicks(sale->ED_COD_BAR, "7501000000081");
    QTest::keyClick(sale->ED_COD_BAR, Qt::Key_Return);
    ASSERT_EQ(sale->detailLines()->recordCount(), 1) << said();
    demo_road::typeInCell(*sale, 0, "CANTIDAD", 2);
    demo_road::typeInCell(*sale, 0, "% DESC", 10);
    const QString units = "SELECT UNIDADES FROM EXISTENCIA WHERE CIA=1 AND ALMACEN='ALM1' AND MATERIAL='JAB001'";
    const double unitsBefore = demo.number(units);
    // 2 x (18.50 - 1.85)
    EXPECT_EQ(sale->LTOT->text(), "33.3") << said();
    EXPECT_EQ(sale->LTOT->text(), formatFloat("###,###,###.0", 33.3));
    payCash("50");
    QTest::keyClick(sale->ED_COD_BAR, Qt::Key_F12);

    const QString ticket = "SELECT %1 FROM FAC_DET WHERE TIPO_DOC=2 AND PRODUCTO='JAB001'";
    ASSERT_EQ(demo.number(ticket.arg("COUNT(*)")), 1) << said();
    EXPECT_DOUBLE_EQ(demo.number(ticket.arg("PORC_DESC_UNI")), 10);
    EXPECT_DOUBLE_EQ(demo.number(ticket.arg("CANTIDAD")), 2);
    EXPECT_NEAR(demo.number(ticket.arg("IMPORTE_DESC_UNI")), 1.85, 1e-9);
    EXPECT_DOUBLE_EQ(demo.number("SELECT MAX(PORC_DESC_UNI) FROM SAL_PROD WHERE PRODUCTO='JAB001'"), 10);

    // The units column moves by the boxes the sale's exit carries (one per line, NCAJA), as the
    // ledger's units column says.
    const double ledgerUnits = demo.number("SELECT COALESCE(SUM(IIF(STATUS<20,UNIDADES,-UNIDADES)),0) FROM MOVALM "
                                           "WHERE CIA=1 AND ALMACEN='ALM1' AND MATERIAL='JAB001'");
    EXPECT_DOUBLE_EQ(demo.number(units), ledgerUnits);
    EXPECT_DOUBLE_EQ(demo.number(units), unitsBefore - 1);
    for (QMdiSubWindow* window : main.childWindows())
        window->close();
    QApplication::processEvents();
}

// Picks the row of the grid with a click, as the cashier does.
static void click(QTableView* grid, int row)
{
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(grid->model()->index(row, 2)).center());
}

// On the demo's "VENTAS" and "VENTA DIR PRECIO MOD" (price mode 1, the grouped page first) a
// milk, a sugar and a box of milk (390.50): a click on the sugar's row and F10 take the sugar
// (358.50) and nothing else; the sugar scanned again and picked, the Delete key and the
// "ELIMINAR" button take it as well. On the detailed page the clicked line goes: the box of milk.
TEST(DemoSaleLines, EliminarTakesTheRowTheCashierPicked)
{
    DemoSession demo;
    ASSERT_TRUE(demo.dmod->LOGUEADO) << demo.messages.join('|').toStdString();
    const auto said = [&demo] { return demo.messages.join('|').toStdString(); };
    TFMAIN& main = *demo.main;
    const QString sugar = "7501000000036";
    for (const QString item : {"TFVENTADIRECTA", "TFVENTADIR_MOD_PRE"}) {
        auto* sale = demo_road::screen<TFVENTADIRECTA>(main, item);
        ASSERT_NE(sale, nullptr) << said();
        demo_road::sell(*sale, {"7501000000012", sugar, "7501000000029"});
        demo.messages.clear();
        const QVariantMap folio{{"F", sale->get_folio_salida()}};
        const auto products = [&] {
            return readCommitted(demo.database(),
                                 "SELECT LIST(CB, ' ') FROM (SELECT CB FROM SAL_PROD WHERE FOLIO=:F ORDER BY FECHA)",
                                 folio)
                .toString();
        };
        const std::string where = item.toStdString();
        ASSERT_EQ(sale->PCDETALLEVENTA->currentWidget(), sale->DBGGEN) << where;
        EXPECT_EQ(sale->LTOT->text(), "390.5") << where << said();

        click(sale->DBGGEN, 1);
        QTest::keyClick(sale->DBGGEN, Qt::Key_F10);
        EXPECT_EQ(products(), "7501000000012 7501000000029") << where;
        EXPECT_EQ(sale->LTOT->text(), "358.5") << where;

        const std::function<void()> others[] = {[&] { QTest::keyClick(sale->DBGGEN, Qt::Key_Delete); },
                                                [&] { sale->BBDEL->click(); }};
        for (const auto& eliminar : others) {
            QTest::keyClicks(sale->ED_COD_BAR, sugar);
            QTest::keyClick(sale->ED_COD_BAR, Qt::Key_Return);
            ASSERT_EQ(sale->groupedLines()->rowCount(), 3) << where;
            click(sale->DBGGEN, 2);
            eliminar();
            EXPECT_EQ(products(), "7501000000012 7501000000029") << where;
            EXPECT_EQ(sale->LTOT->text(), "358.5") << where;
        }

        sale->SpeedButton2->click();
        ASSERT_EQ(sale->PCDETALLEVENTA->currentWidget(), sale->DBGDET) << where;
        ASSERT_TRUE(sale->detailLines()->locate("CB", "7501000000029"));
        click(sale->DBGDET, sale->detailLines()->currentRow());
        QTest::keyClick(sale->DBGDET, Qt::Key_F10);
        EXPECT_EQ(products(), "7501000000012") << where;
        EXPECT_EQ(sale->LTOT->text(), "28.5") << where;
        EXPECT_TRUE(demo.messages.isEmpty()) << said();
        for (QMdiSubWindow* window : main.childWindows())
            window->close();
        QApplication::processEvents();
    }
}

// Two tills on one exit folio: B scans a milk, a sugar and a milk; A opens that folio and charges
// it (ticket of 89.00). B's screen still shows the milk's row; F10 there takes nothing of the
// sold ticket's exit lines, and B's page shows that nothing is left to sell.
TEST(DemoSaleLines, EliminarOnAnotherTillLeavesASoldSaleWhole)
{
    DemoSession demo;
    ASSERT_TRUE(demo.dmod->LOGUEADO) << demo.messages.join('|').toStdString();
    const auto said = [&demo] { return demo.messages.join('|').toStdString(); };
    auto* tillA = demo_road::screen<TFVENTADIRECTA>(*demo.main, "TFVENTADIRECTA");
    ASSERT_NE(tillA, nullptr) << said();
    TFVENTADIRECTA tillB;
    tillB.setAttribute(Qt::WA_DeleteOnClose, false);
    tillB.resize(1000, 700);
    tillB.show();
    demo_road::sell(tillB, {"7501000000012", "7501000000036", "7501000000012"});
    const QVariantMap folio{{"F", tillB.get_folio_salida()}};
    ASSERT_EQ(tillB.groupedLines()->rowCount(), 2) << said();

    QTest::keyClick(tillA->EDFOLSAL, Qt::Key_Return);
    tillA->EDFOLSAL->setText(QString::number(tillB.get_folio_salida()));
    QTest::keyClick(tillA->EDFOLSAL, Qt::Key_F6);
    ASSERT_EQ(tillA->detailLines()->recordCount(), 3) << said();
    payCash("100");
    QTest::keyClick(tillA->ED_COD_BAR, Qt::Key_F12);
    ASSERT_DOUBLE_EQ(demo.number("SELECT TOTAL FROM VENTA WHERE TIPO_DOC=2 AND FOLIO_SAL=:F", folio), 89) << said();
    const QString exitLines = "SELECT LIST(TRIM(PRODUCTO) || ':' || VENTA, ' ') FROM (SELECT PRODUCTO, VENTA FROM "
                              "SAL_PROD WHERE FOLIO=:F ORDER BY FECHA)";
    ASSERT_EQ(readCommitted(demo.database(), exitLines, folio).toString(), "LEC001:1 AZU001:1 LEC001:1");

    click(tillB.DBGGEN, 0);
    QTest::keyClick(tillB.DBGGEN, Qt::Key_F10);
    EXPECT_EQ(readCommitted(demo.database(), exitLines, folio).toString(), "LEC001:1 AZU001:1 LEC001:1");
    EXPECT_EQ(tillB.groupedLines()->rowCount(), 0);
    tillB.close();
    for (QMdiSubWindow* window : demo.main->childWindows())
        window->close();
    QApplication::processEvents();
}
