/*
 * Exercises the customer receivables screen against a database seeded with three invoices, one due
 * soon and two overdue. The fixture points a data module at that database, and the tests drive the
 * screen's public widgets and read its grid models and labels back. Results also leave the screen
 * through the data module: a payment pick fills PAGOS and a selection fills LISTA_VENTAS. The
 * expected figures follow from the seeded amounts, so changing one seed moves several of them.
 */
#include "../PaymentFixture.h"
#include "core/rules/TDMod.h"
#include "core/ui/TFMAIN.h"
#include "core/ui/TFormRegistry.h"
#include "core/ui/TGridModel.h"
#include "finance/ui/TFCcuentas.h"
#include "support/TestUi.h"
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

class ReceivablesScreen : public PaymentFixture {
protected:
    // The base SetUp comes first because the data module is pointed at the path it leaves. The
    // seeds add up to 100 + 300 + 50 = 450, of which 100 is paid, so 350 is owed: 150 by customer
    // 8 and 200 by customer 9.
    void SetUp() override
    {
        PaymentFixture::SetUp();
        dmod = std::make_unique<TDMod>(TestDb::runDir());
        dmod->DBZUVA.databaseName = path;
        dmod->DBZUVA.params = {TestDb::USER_LINE, TestDb::PASSWORD_LINE};
        dmod->LOGIN = "ADMIN";
        dmod->ID_USER = 1;
        dmod->TIPO_ACTUAL = 1;
        dmod->ALMACEN.valm = "ALM1";
        TFormRegistry::registerForm("TFCCUENTAS", [](QWidget* owner) { return new TFCcuentas(owner); });

        document(1, "F", 1, 100, 0, "N", 8, 1);     // due soon
        document(1, "F", 2, 300, 100, "N", 9, -4);  // overdue
        document(1, "F", 3, 50, 0, "N", 8, -8);     // overdue, not stamped
        run("INSERT INTO FAC_ELEC_DATOS (ID_TRAN, TIPO_CFDI, SERIE_CFDI, FOLIO_CFDI, STATUS, UUID, "
            "SERIE_FOLIO_REMISION, FOLIO_REMISION) VALUES (1, 1, 'F', 2, 0, 'UUID-2', 'F', 2)");
        movement(1, "F", 2, 1, 300, QDateTime(QDate(2026, 3, 1), QTime(9, 0)));
        movement(1, "F", 2, 2, 100, QDateTime(QDate(2026, 3, 4), QTime(9, 0)));
    }

    // The screen opened from its menu item in a main window of 1024×768; every control is reachable.
    TFCcuentas* open(TFMAIN& main, const QString& sender)
    {
        main.resize(1024, 768);
        main.show();
        main.LLAMAR_FORM(sender);
        // Null leaves it to the caller's ASSERT_NE to stop the test, since the ASSERT macros only
        // work in functions that return void.
        if (main.openChildCount() != 1)
            return nullptr;
        QMdiSubWindow* window = main.childWindows().first();
        QStringList unreachable = unreachableControls(window);
        unreachable.removeIf(
            [](const QString& c) { return c.startsWith("QHeaderView:") || c.startsWith("QTableCornerButton:"); });
        EXPECT_EQ(unreachable, QStringList());
        return qobject_cast<TFCcuentas*>(window->widget());
    }

    // Finds a document by folio so that the tests don't depend on the grid's sort order; -1 means
    // the folio isn't listed.
    static int rowOf(TGridModel* grid, int folio)
    {
        for (int i = 0; i < grid->rowCount(); ++i)
            if (grid->value(i, "FOLIO").toInt() == folio)
                return i;
        return -1;
    }

    std::unique_ptr<TDMod> dmod;
};

}  // namespace

TEST_F(ReceivablesScreen, OpensFromItsMenuAndToolButtonAndListsDocumentsByAge)
{
    TFMAIN main(*dmod);
    TFCcuentas* s = open(main, "TFCCUENTAS");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->windowTitle(), "CONSULTA ESTADO DE CUENTAS DE CLIENTES");
    EXPECT_EQ(s->PAGES->currentWidget(), s->TabSheet2);
    EXPECT_EQ(s->CBCLI->itemText(0), "TODOS LOS CLIENTES");
    EXPECT_EQ(s->CBCLI->count(), 3);
    EXPECT_EQ(s->CBCLI2->count(), 3);
    EXPECT_EQ(s->LCRED->text(), "450.00");
    EXPECT_EQ(s->LDIF->text(), "350.00");
    EXPECT_EQ(s->GRID1->rowCount(), 2);
    EXPECT_FALSE(s->BBPRINT->isEnabled());
    EXPECT_TRUE(s->SBSELEC->isHidden());
    EXPECT_TRUE(s->EDDIAS->isHidden());
    EXPECT_FALSE(s->CB->isHidden());

    s->BitBtn1->click();
    EXPECT_EQ(s->GRID3->rowCount(), 3);
    EXPECT_EQ(s->LSAL->text(), "350.00");
    EXPECT_TRUE(s->BBPRINT->isEnabled());
    const int overdue = rowOf(s->GRID3, 2), soon = rowOf(s->GRID3, 1);
    EXPECT_EQ(s->GRID3->data(s->GRID3->index(overdue, 0), Qt::BackgroundRole).value<QBrush>().color().name(),
              "#fa8669");
    EXPECT_EQ(s->GRID3->data(s->GRID3->index(soon, 0), Qt::BackgroundRole).value<QBrush>().color().name(), "#f3f7b3");

    s->RB3->setChecked(true);
    EXPECT_FALSE(s->EDDIAS->isHidden());
    EXPECT_TRUE(s->CB->isHidden());
    // With a limit of three days only invoice 1, due in one day, remains. The two overdue ones
    // drop out and the balance falls from 350 to 100.
    s->EDDIAS->setValue(3);
    s->BitBtn1->click();
    EXPECT_EQ(s->GRID3->rowCount(), 1);
    EXPECT_EQ(s->LSAL->text(), "100.00");

    s->RBPRINT2->setChecked(true);
    EXPECT_TRUE(s->CBEXPORT->isHidden());

    // The tool button brings the open screen to the front; no second copy.
    QToolButton* button = main.toolButton("BTFCcuentas");
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->text(), "CXCOBRAR");
    button->click();
    EXPECT_EQ(main.openChildCount(), 1);
    // The closed window has to leave the main window's count before the button is clicked again,
    // so pending events are run first. The next click must then build a fresh screen.
    main.childWindows().first()->close();
    QApplication::processEvents();

    button->click();
    ASSERT_EQ(main.openChildCount(), 1);
    EXPECT_NE(qobject_cast<TFCcuentas*>(main.childWindows().first()->widget()), nullptr);
    main.childWindows().first()->close();
    QApplication::processEvents();
}

TEST_F(ReceivablesScreen, ThePaymentPickerStaysOpenOnARefusalAndClosesOnAGoodPick)
{
    QPointer<TFCcuentas> s = new TFCcuentas;
    s->show();
    s->BitBtn1->click();
    const int invoice = rowOf(s->GRID3, 2);
    ASSERT_GE(invoice, 0);
    s->DBGrid3->setCurrentIndex(s->GRID3->index(invoice, 0));
    ASSERT_EQ(s->GRID4->rowCount(), 2);
    // The order of the two movements is not assumed: charge is the row with type 1, and 1 - charge
    // is the other one, the payment. This works only because the row count was asserted to be 2.
    const int charge = s->GRID4->value(0, "TIPO_MOV") == "1" ? 0 : 1;

    QStringList messages;
    {
        CapturedUi captured(messages);
        s->DBGrid4->setCurrentIndex(s->GRID4->index(charge, 0));
        s->DBGrid4DblClick();
    }
    EXPECT_EQ(messages, QStringList{"Error Debes elegir un ABONO para generar el CFDI "});
    EXPECT_TRUE(s->isVisible());
    EXPECT_EQ(dmod->PAGOS.VFOLIO_OR, 0);

    s->DBGrid4->setCurrentIndex(s->GRID4->index(1 - charge, 0));
    s->DBGrid4DblClick();
    QApplication::processEvents();
    // Closing may destroy the screen or merely hide it. QPointer turns null in the first case, so
    // both count as closed, and the delete below does nothing on a null pointer.
    EXPECT_TRUE(s.isNull() || !s->isVisible());
    EXPECT_EQ(dmod->PAGOS.VFOLIO_OR, 2);
    EXPECT_DOUBLE_EQ(dmod->PAGOS.VMONTO_ABONO, 100);
    EXPECT_EQ(dmod->PAGOS.VCLIENTE, 9);
    delete s.data();
}

TEST_F(ReceivablesScreen, SelectionModeHandsBackTheSelectedDocuments)
{
    // A leftover entry shows that constructing the screen empties the list, so an old selection
    // can't be taken for a new one.
    dmod->LISTA_VENTAS = {TVENTAGRAL()};
    QPointer<TFCcuentas> s = new TFCcuentas;
    EXPECT_TRUE(dmod->LISTA_VENTAS.isEmpty());
    s->modeSelecforPagos();
    s->show();
    EXPECT_FALSE(s->SBSELEC->isHidden());
    EXPECT_TRUE(s->LSAL->isHidden());
    EXPECT_TRUE(s->BBPRINT->isHidden());
    s->BitBtn1->click();
    ASSERT_EQ(s->GRID3->rowCount(), 3);
    EXPECT_FALSE(s->GRID3->data(s->GRID3->index(0, 0), Qt::BackgroundRole).isValid());
    QItemSelectionModel* selection = s->DBGrid3->selectionModel();
    // Folio 3 is picked before 1 and the result is sorted before comparing, which leaves the order
    // of the returned list open. The two totals are 50 + 100 = 150.
    for (int folio : {3, 1})
        selection->select(s->GRID3->index(rowOf(s->GRID3, folio), 0),
                          QItemSelectionModel::Select | QItemSelectionModel::Rows);
    s->SBSELEC->click();
    QApplication::processEvents();
    ASSERT_EQ(dmod->LISTA_VENTAS.size(), 2);
    QList<int> folios{dmod->LISTA_VENTAS[0].vfolio, dmod->LISTA_VENTAS[1].vfolio};
    std::sort(folios.begin(), folios.end());
    EXPECT_EQ(folios, (QList<int>{1, 3}));
    EXPECT_DOUBLE_EQ(dmod->LISTA_VENTAS[0].vtotal + dmod->LISTA_VENTAS[1].vtotal, 150);
    delete s.data();

    // LISTA_VENTAS still holds two documents here. The new screen clears it, and accepting without
    // a selection must leave it empty.
    QPointer<TFCcuentas> none = new TFCcuentas;
    none->modeSelecforPagos();
    none->BitBtn1->click();
    none->SBSELEC->click();
    EXPECT_TRUE(dmod->LISTA_VENTAS.isEmpty());
    delete none.data();
}

// Customer 9 also owes ticket T-4 of 40.00: as the screen opens it is counted with his invoice under
// "FACTURAS"; a click on the title "CLIENTE" (NOMBRE) or "SALDO" (DIF) counts invoices only, by name
// or by balance, and the totals stay those of every document.
TEST_F(ReceivablesScreen, ATitleClickOnTheCustomersCountsTheirInvoicesOnly)
{
    document(2, "T", 4, 40, 0, "N", 9);
    QPointer<TFCcuentas> s = new TFCcuentas;
    s->show();
    auto shown = [&] {
        QStringList out;
        for (int row = 0; row < s->GRID1->rowCount(); ++row)
            out << QStringList{s->GRID1->value(row, "CLIENTE"), s->GRID1->value(row, "NUM_FAC"),
                               s->GRID1->value(row, "DIF")}
                       .join(' ');
        return out;
    };
    // Emits the header's click signal directly for the column that shows the field, so neither a
    // mouse position nor a fixed column number is needed. A field without a column emits nothing
    // and the list stays as it was.
    auto click = [&](const QString& field) {
        for (int column = 0; column < s->GRID1->columns().size(); ++column)
            if (s->GRID1->columns().at(column).field == field)
                s->DBGrid1->horizontalHeader()->sectionClicked(column);
    };
    // Customer 9 starts at 200 + 40 = 240 over two documents and drops to one invoice of 200. By
    // balance the larger amount comes first, 200 before 150; by name customer 8 returns to the
    // top. The total stays 350 + 40 = 390.
    EXPECT_EQ(shown(), QStringList({"8 2 150", "9 2 240"}));
    click("DIF");
    EXPECT_EQ(shown(), QStringList({"9 1 200", "8 2 150"}));
    click("NOMBRE");
    EXPECT_EQ(shown(), QStringList({"8 2 150", "9 1 200"}));
    EXPECT_EQ(s->LDIF->text(), "390.00");
    delete s.data();
}
