/*
 * Runs the accounts payable screen on a fresh database copy with three invoices of one supplier,
 * chosen so that each search, sort and total has a distinct result. The first test opens the
 * screen from the main window and goes through its tabs in order, each step building on the
 * filters left by the one before. It ends in the purchase detail, a modal dialog. The second test
 * derives a screen that restricts the tabs and checks that a refused page change leaves the page
 * as it was.
 */
#include "core/records/MainMenu.h"
#include "core/rules/TDMod.h"
#include "core/ui/TFMAIN.h"
#include "core/ui/TFormRegistry.h"
#include "core/ui/TGridModel.h"
#include "finance/ui/TFCcuentasxpag.h"
#include "finance/ui/TFDET_COM.h"
#include "support/TestDb.h"
#include "support/TestSql.h"
#include "support/TestUi.h"
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableView>
#include <gtest/gtest.h>

namespace {

// Every test gets its own database copy, so the totals depend only on the invoices added here.
class PayablesScreenTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        path = TestDb::freshCopy("payables_screen");
        dmod = std::make_unique<TDMod>(TestDb::runDir());
        dmod->DBZUVA.databaseName = path;
        dmod->DBZUVA.params = {TestDb::USER_LINE, TestDb::PASSWORD_LINE};
        dmod->LOGIN = "ADMIN";
        dmod->CIA = 1;
        execCommitted(path, "INSERT INTO PROVEEDOR (CVE_PROV, CIA, NOMBRE) VALUES ('S1', 1, 'PROVEEDOR UNO')");
        // The arguments after the amount are currency (0 pesos, 1 dollars), days until due and
        // physical status. F-20 goes in before F-10, so a list sorted by invoice differs from the
        // order of entry.
        invoice("F-20", 1000.00, 0, 10, 0);
        invoice("F-10", 250.50, 0, 0, 2);
        invoice("F-30", 300.00, 1, 1, 0);
        execCommitted(path, "INSERT INTO DET_COMPRA (CIA, PROV, FACTURA, CTRL, PROD, NOMBRE, CANTIDAD, PRECIO, TOTAL) "
                            "VALUES (1, 'S1', 'F-20', 1, 'P2', 'AZUCAR KG', 4, 250, 1000)");
    }

    void invoice(const QString& factura, double importe, int currency, int dueIn, int statusFisico)
    {
        // Dates count from today, because the search by days until due would give other rows with
        // fixed dates.
        const QDateTime dated(QDate::currentDate(), QTime(9, 0));
        execCommitted(path,
                      "INSERT INTO DEUDAS (CIA, ID_PROV, FACTURA, FECHA, FECHA_FAC, IMPORTE, TOTAL, PAGADO, STATUS, "
                      "SERIE, FOLIO_ENTRADA, TIPO_PAGO, MONEDA, STATUS_FISICO) VALUES (1, 'S1', :F, :D, :DD, :I, :I, "
                      "0, 0, 'A', :E, 1, :M, :SF)",
                      {{"F", factura},
                       {"D", dated},
                       {"DD", dated.date()},
                       {"I", importe},
                       {"E", ++entry_},
                       {"M", currency},
                       {"SF", statusFisico}});
        // Each invoice is stored in two tables, the debt and the supplier's document with its due
        // date, under the same number and amount.
        execCommitted(path,
                      "INSERT INTO CARTERA_PROV (CIA, TIPO_DOC, CVE_PROV, FOLIO, FACTURA, FECHA, FECHA_DOCTO, "
                      "FECHA_VCTO, IMPORTE, PAGADO, TIPO_PAGO, STATUS) VALUES (1, 1, 'S1', :F, :F, :D, :D, :V, :I, 0, "
                      "1, 0)",
                      {{"F", factura}, {"D", dated}, {"V", dated.addDays(dueIn)}, {"I", importe}});
    }

    QString path;
    int entry_ = 0;
    std::unique_ptr<TDMod> dmod;
    QStringList messages;
    CapturedUi captured{messages};
};

TEST_F(PayablesScreenTest, OpensFromItsMenuItemSearchesSortsAndColours)
{
    const TMenuItemDef* item = findMenuItem("TFCcuentasxpag");
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->caption, "CUENTAS X PAGAR");

    TFormRegistry::registerForm("TFCcuentasxpag", [](QWidget* owner) { return new TFCcuentasxpag(owner); });
    TFMAIN main(*dmod);
    main.resize(1024, 768);
    main.show();
    main.LLAMAR_FORM("TFCcuentasxpag");
    ASSERT_EQ(main.openChildCount(), 1);
    QMdiSubWindow* window = main.childWindows().first();
    QStringList unreachable = unreachableControls(window);
    unreachable.removeIf(
        [](const QString& c) { return c.startsWith("QHeaderView:") || c.startsWith("QTableCornerButton:"); });
    EXPECT_EQ(unreachable, QStringList());
    auto* s = qobject_cast<TFCcuentasxpag*>(window->widget());
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->windowTitle(), "CONSULTA ESTADO DE CUENTAS POR PAGAR");
    EXPECT_EQ(s->GRID1->rowCount(), 2);  // pesos and dollars
    // The pesos are F-20 and F-10, 1,000.00 + 250.50; the 300.00 of F-30 is in dollars and is not
    // added to them.
    EXPECT_EQ(s->LCRED->text(), "MX $ 1,250.50\nDL $ 300.00");
    EXPECT_EQ(s->CBPROV->itemText(0), "TODOS LOS PROVEEDORES");
    EXPECT_FALSE(s->BBPRINT->isEnabled());

    s->PAGES->setCurrentIndex(1);
    s->CBPROV->setCurrentIndex(1);
    s->BitBtn1->click();
    EXPECT_EQ(s->GRID3->rowCount(), 3);
    EXPECT_EQ(s->LSALMX->text(), "1,250.50");
    EXPECT_EQ(s->LSALDL->text(), "300.00");
    EXPECT_TRUE(s->BBPRINT->isEnabled());

    const int facturaColumn = 0;
    // The header's signal is raised directly, which runs the sort without a mouse position.
    s->DBGrid3->horizontalHeader()->sectionClicked(facturaColumn);
    EXPECT_EQ(s->query().orderLetter(), "T");
    EXPECT_EQ(s->GRID3->value(0, "FACTURA"), "F-10");
    EXPECT_EQ(s->GRID3->value(2, "FACTURA"), "F-30");
    EXPECT_EQ(s->GRID4->rowCount(), 0);  // no movements booked

    s->RB3->setChecked(true);
    EXPECT_TRUE(s->CB->isHidden());
    EXPECT_FALSE(s->EDDIAS->isHidden());
    s->BitBtn1->click();  // keeps "T": due within 1 day
    EXPECT_EQ(s->query().orderLetter(), "T");
    // F-30 is due in 1 day and is found. F-20, due in 10, and F-10, due today, are left out.
    EXPECT_EQ(s->GRID3->rowCount(), 1);
    EXPECT_EQ(s->GRID3->value(0, "FACTURA"), "F-30");

    s->CBPROV->setCurrentIndex(0);
    // None of the invoices is cancelled, so this search is empty: printing goes off and the
    // balances fall back to zero, written without a digit before the point.
    s->CBCANCEL->setChecked(true);
    s->BitBtn1->click();
    EXPECT_EQ(s->GRID3->rowCount(), 0);
    EXPECT_FALSE(s->BBPRINT->isEnabled());
    EXPECT_EQ(s->LSALMX->text(), ".00");
    EXPECT_EQ(s->LSALDL->text(), ".00");

    s->PAGES->setCurrentIndex(2);
    // The third tab fills without a click on its search button. The row of F-10 is then looked up
    // by number, so the check does not rest on the order of the list.
    ASSERT_EQ(s->GRID5->rowCount(), 3);
    int row = -1;
    for (int i = 0; i < 3; ++i)
        if (s->GRID5->value(i, "FOLIO") == "F-10")
            row = i;
    ASSERT_GE(row, 0);
    // If the column were missing, this would stay 0 and both checks below would read the same cell
    // while expecting different colours, so one would fail.
    int valor = 0;
    for (int c = 0; c < s->GRID5->columns().size(); ++c)
        if (s->GRID5->columns()[c].field == "VALOR_1")
            valor = c;
    EXPECT_EQ(s->GRID5->data(s->GRID5->index(row, valor), Qt::BackgroundRole).value<QBrush>().color(),
              QColor(224, 255, 224));
    EXPECT_EQ(s->GRID5->data(s->GRID5->index(row, 0), Qt::BackgroundRole).value<QBrush>().color(),
              QColor(224, 244, 221));
    s->RBCAN->click();
    EXPECT_EQ(s->GRID5->rowCount(), 0);
    s->RBALL->click();
    // Part of a number is enough: only F-20 contains a 2.
    s->EDFAC->setText("2");
    s->SBFINDFAC->click();
    ASSERT_EQ(s->GRID5->rowCount(), 1);
    EXPECT_EQ(s->GRID5->value(0, "FOLIO"), "F-20");

    s->DBGrid5->setCurrentIndex(s->GRID5->index(0, 0));
    // Set up before the double click, since the modal dialog holds up the test until reject()
    // closes it.
    onNextModal<TFDET_COM>([](TFDET_COM* detail) {
        EXPECT_EQ(detail->windowTitle(), "DETALLE COMPRA PROVEEDOR");
        EXPECT_EQ(detail->TITULO->text(), "FACTURA No. F-20");
        EXPECT_EQ(detail->TOTAL->text(), "1,000.00");
        EXPECT_EQ(detail->PROVEEDOR->text(), "PROVEEDOR UNO");
        EXPECT_EQ(detail->GRID->rowCount(), 1);
        EXPECT_TRUE(detail->BETIQUETA->isHidden());
        EXPECT_LE(detail->width(), 1024);
        detail->reject();
    });
    s->DBGrid5->doubleClicked(s->GRID5->index(0, 0));
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
    window->close();
    QApplication::processEvents();
}

}  // namespace

namespace {

// A screen built on this one that keeps the user on the invoices of a period.
class PeriodOnly : public TFCcuentasxpag {
protected:
    // Only the page asked for counts, not the one being left, so page 2 can be entered from
    // anywhere and no other page can.
    bool pageChangeAllowed(int, int to) override { return to == 2; }
};

TEST_F(PayablesScreenTest, AScreenBuiltOnItMayHideTabsAndRefuseAPageChange)
{
    PeriodOnly screen;
    // The first two tabs are hidden before page 2 is chosen, the one move that the override
    // allows.
    screen.PAGES->setTabVisible(0, false);
    screen.PAGES->setTabVisible(1, false);
    screen.PAGES->setCurrentIndex(2);
    EXPECT_EQ(screen.PAGES->currentIndex(), 2);
    screen.PAGES->setCurrentIndex(1);
    // Page 1 was refused, so page 2 is still shown, and its list still holds the three invoices.
    EXPECT_EQ(screen.PAGES->currentIndex(), 2);
    EXPECT_EQ(screen.GRID5->rowCount(), 3);
    screen.close();
}

}  // namespace
