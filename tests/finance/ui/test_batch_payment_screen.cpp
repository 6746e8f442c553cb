/*
 * Drives the customer batch payment screen through its own controls: a text file of amounts and
 * tickets becomes grid lines, which are edited, removed and finally processed as one batch. The
 * fixture points a TDMod at the test database and registers the form, so a test can open the
 * screen in a main window or create it alone. Messages and modal dialogs are caught by helpers
 * that must be in place before the click that raises them. Results are checked on the screen and
 * in the paid amounts stored.
 */
#include "../PaymentBatchFixture.h"
#include "core/rules/TDMod.h"
#include "core/ui/TFMAIN.h"
#include "core/ui/TFormRegistry.h"
#include "core/ui/TGridModel.h"
#include "finance/ui/TFCcuentas.h"
#include "finance/ui/TFRECEP_PAGOS_ALL.h"
#include "platform/base/AppError.h"
#include "support/TestUi.h"
#include <QApplication>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTableView>
#include <QTextEdit>
#include <gtest/gtest.h>

namespace {

class BatchPaymentScreen : public PaymentBatchFixture {
protected:
    void SetUp() override
    {
        // The base fixture goes first: the database at path must be ready before TDMod is pointed
        // at it and rows are added.
        PaymentBatchFixture::SetUp();
        dmod = std::make_unique<TDMod>(TestDb::runDir());
        dmod->DBZUVA.databaseName = path;
        dmod->DBZUVA.params = {TestDb::USER_LINE, TestDb::PASSWORD_LINE};
        dmod->LOGIN = "ADMIN";
        dmod->ID_USER = 7;
        dmod->TIPO_ACTUAL = 1;
        dmod->ALMACEN.valm = "ALM1";
        dmod->PARAMS.insert("CN", "CAJA1");
        run("INSERT INTO MONEDA (ID_MONEDA, DESCRIPCION) VALUES (0, 'PESOS')");
        TFormRegistry::registerForm("TFRECEP_PAGOS_ALL", [](QWidget* owner) { return new TFRECEP_PAGOS_ALL(owner); });
        // Open balances are 600 for 1203, 300 for 1207 and 800 - 300 = 500 for 50. The totals in
        // the tests below follow from these.
        ticket(1203, 600);
        ticket(1207, 300);
        ticket(50, 800, 300);
    }

    // Returns null unless exactly one child window opened and it holds this screen, so callers
    // must check the result before using it.
    TFRECEP_PAGOS_ALL* open(TFMAIN& main)
    {
        main.resize(1024, 768);
        main.show();
        main.LLAMAR_FORM("TFRECEP_PAGOS_ALL");
        if (main.openChildCount() != 1)
            return nullptr;
        QMdiSubWindow* window = main.childWindows().first();
        // At 1024×768 no control may be out of reach. Table headers and corner buttons are left
        // out, being parts that Qt makes for its tables.
        QStringList unreachable = unreachableControls(window);
        unreachable.removeIf(
            [](const QString& c) { return c.startsWith("QHeaderView:") || c.startsWith("QTableCornerButton:"); });
        EXPECT_EQ(unreachable, QStringList());
        return qobject_cast<TFRECEP_PAGOS_ALL*>(window->widget());
    }

    // Held by the fixture so that it outlives the main windows and screens, which are locals of
    // the tests.
    std::unique_ptr<TDMod> dmod;
};

}  // namespace

TEST_F(BatchPaymentScreen, LoadsChecksEditsRemovesAndProcessesABatch)
{
    TFMAIN main(*dmod);
    TFRECEP_PAGOS_ALL* s = open(main);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->windowTitle(), "RECEPCION PAGO CLIENTES");
    EXPECT_EQ(s->DTPAGO->dateTime(), s->batch().idFecha());
    EXPECT_EQ(s->CBFP->currentText(), "EFECTIVO");
    EXPECT_EQ(s->CBMONEDA->currentText(), "PESOS");
    EXPECT_EQ(s->EDPago->text(), "0.00");
    EXPECT_EQ(s->GRID->rowCount(), 0);

    // The range 1203-1207 yields lines only for the two tickets that exist, "100," names no ticket
    // and yields none, and "500,50" yields one. The total adds up the lines, 600 + 300 + 500 =
    // 1,400, and not the 1,000 written in the file.
    s->loadFile(file("1000,1203-1207\r\n100,\r\n500,50\r\n"));
    ASSERT_EQ(s->GRID->rowCount(), 3);
    EXPECT_EQ(s->LXPAGAR->text(), "1,400.00");
    EXPECT_TRUE(s->REMSG->toPlainText().contains("Los totales del pago, con el detalle no coinciden ..."));
    EXPECT_TRUE(s->REMSG->toPlainText().contains("CB::ERROR:NO EXISTE importe O folios"));
    EXPECT_EQ(s->GRID->data(s->GRID->index(0, 0), Qt::BackgroundRole).value<QBrush>().color().name(), "#f8f6f0");

    // Changing the text is enough to compare the totals again, without a click. The thousands
    // separator is accepted.
    s->EDPago->setText("1,400.00");
    EXPECT_EQ(s->REMSG->toPlainText(), "TOTALES DE PAGOS CORRECTOS ...");
    // One cent short is enough to refuse the whole batch.
    s->EDPago->setText("1,399.99");
    QStringList messages;
    {
        CapturedUi captured(messages);
        s->BitBtn2->click();
    }
    EXPECT_EQ(messages, QStringList{"No coincide el total a pagar con el detalle de los pagos ..."});
    EXPECT_DOUBLE_EQ(paid(2, "0", 1203), 0);

    // The third line (ticket 50, owing 500) edited down to 200.
    s->DBGrid1->setCurrentIndex(s->GRID->index(2, 0));
    // The handler is set before the click, because the click does not return until the dialog is
    // closed.
    onNextModal<TFDETALLEPAGO>([](TFDETALLEPAGO* d) {
        EXPECT_EQ(d->windowTitle(), "DETALLE PAGO");
        EXPECT_EQ(d->LDOC->text(), "TICKET");
        EXPECT_EQ(d->LABONOS->text(), "300.00");
        EXPECT_EQ(d->EDPago->text(), "500.00");
        // An amount above the open 500 is put back to 500, leaving .00. Typing 200 is accepted and
        // leaves 500 - 200 = 300.
        d->EDPago->setText("900");
        EXPECT_EQ(d->EDPago->text(), "500.00");
        EXPECT_EQ(d->LSALDO->text(), ".00");
        d->EDPago->setText("200");
        EXPECT_EQ(d->LSALDO->text(), "300.00");
        d->SpeedButton1->click();
    });
    s->BitBtn1->click();
    // The line fell from 500 to 200, so the total goes from 1,400 to 1,100.
    EXPECT_EQ(s->LXPAGAR->text(), "1,100.00");

    // Removing the second line (ticket 1207, 300).
    messages.clear();
    {
        // The capture also answers the question with yes, since the line is removed afterwards.
        CapturedUi captured(messages);
        s->DBGrid1->setCurrentIndex(s->GRID->index(1, 0));
        s->SB_BBELIMINAR->click();
    }
    EXPECT_EQ(messages, QStringList{"Estas seguro de eliminar este pago?"});
    EXPECT_EQ(s->GRID->rowCount(), 2);
    EXPECT_EQ(s->LXPAGAR->text(), "800.00");

    // The typed total must match the lines again before processing: 600 + 200 = 800.
    s->EDPago->setText("800.00");
    messages.clear();
    {
        CapturedUi captured(messages);
        s->BitBtn2->click();
    }
    EXPECT_EQ(messages, QStringList{"Proceso terminado validar pagos ..."});
    EXPECT_EQ(s->REMSG->toPlainText(), "PAGO CTRL: 1\nPAGO CTRL: 2");
    EXPECT_DOUBLE_EQ(paid(2, "0", 1203), 600);
    // The 300 paid beforehand plus the 200 of this batch.
    EXPECT_DOUBLE_EQ(paid(2, "0", 50), 500);
    EXPECT_EQ(s->GRID->value(0, "DESC_ESTATUS"), "APLICADO");
    EXPECT_EQ(s->LXPAGAR->text(), ".00");

    // A title click orders the lines by that column.
    s->DBGrid1TitleClick(2);  // FOLIO
    // By number 50 comes before 1203; ordered as text, 1203 would come first.
    EXPECT_EQ(s->GRID->value(0, "FOLIO"), "50");
    main.childWindows().first()->close();
    // Handles what the closed window left pending while main and dmod still exist.
    QApplication::processEvents();
}

// The batch is paid in the payment type chosen: a cleared or unknown text, or a company without
// cash (id 0, the one preselected), loads nothing instead of paying the batch in cash.
TEST_F(BatchPaymentScreen, ABatchIsPaidOnlyInAPaymentTypeChosen)
{
    const QString batch = file("1000,1203-1207\r\n");
    // Expects loadFile to throw. Returning normally is recorded as a failure, and only AppError is
    // caught, so another kind of exception also fails the test. The row count shows that no line
    // was loaded before the refusal.
    const auto refused = [&](TFRECEP_PAGOS_ALL& s, const char* why) {
        try {
            s.loadFile(batch);
            ADD_FAILURE() << why << ": loaded";
        } catch (const AppError& e) {
            EXPECT_EQ(e.message(), "No existe TIPO PAGO seleccionado") << why;
        }
        EXPECT_EQ(s.GRID->rowCount(), 0) << why;
    };
    {
        TFRECEP_PAGOS_ALL s;
        s.CBFP->setEditText("");
        refused(s, "cleared");
        s.CBFP->setEditText("CHEQUE");
        refused(s, "unknown");
    }
    // The type is deleted before the next screen is created, so that its list opens without cash.
    // The index of -1 below shows that no other type is preselected in its place.
    run("DELETE FROM TIPO_PAGOS WHERE ID_TIPO_PAGO=0");
    TFRECEP_PAGOS_ALL s;
    EXPECT_EQ(s.CBFP->currentIndex(), -1);
    refused(s, "no cash listed");
    // The same file loads once a type is chosen, so the refusals were due to the type alone.
    s.CBFP->setCurrentIndex(s.CBFP->findText("TRANSFERENCIA"));
    s.loadFile(batch);
    EXPECT_GT(s.GRID->rowCount(), 0);
}

// A batch longer than the grid's first page whose 120th line cannot be read (its balance overflows
// when the engine works it out): the batch is refused whole and said why, never paid in part.
TEST_F(BatchPaymentScreen, ABatchWhoseLinesCannotAllBeReadIsNotPaidInPart)
{
    QString lines;
    // 150 tickets of 10 each, 1,500 in all.
    for (int folio = 2001; folio <= 2150; ++folio) {
        ticket(folio, 10);
        lines += QString("10,%1\r\n").arg(folio);
    }
    TFRECEP_PAGOS_ALL s;
    s.loadFile(file(lines));
    // Only one page of lines is in the grid at this point, so processing cannot rely on the rows
    // loaded so far.
    ASSERT_EQ(s.GRID->rowCount(), TGridModel::PAGE);
    run("UPDATE PREPAGO SET IMPORTE = -90000000000000000, ABONO = 90000000000000000 WHERE CTRL = 120");
    // The correct total gets the batch past the comparison of totals, so the refusal can only come
    // from reading the lines.
    s.EDPago->setText("1,500.00");
    QStringList messages;
    {
        CapturedUi captured(messages);
        s.BitBtn2->click();
    }
    EXPECT_EQ(messages, QStringList{"UN NUMERO ESTA FUERA DEL RANGO QUE ADMITE SU CAMPO"});
    for (int folio = 2001; folio <= 2150; ++folio)
        ASSERT_DOUBLE_EQ(paid(2, "0", folio), 0) << folio;
}

TEST_F(BatchPaymentScreen, DocumentsPickedInTheReceivablesQueryBecomeLinesOfTheirOpenBalance)
{
    // With today as due date the query lists all three tickets under the filters it opens with.
    run("UPDATE CARTERA SET FECHA_VCTO=CURRENT_DATE");
    TFRECEP_PAGOS_ALL s;
    onNextModal<TFCcuentas>([](TFCcuentas* query) {
        EXPECT_FALSE(query->SBSELEC->isHidden());
        query->BitBtn1->click();
        ASSERT_EQ(query->GRID3->rowCount(), 3);
        // Leaves 1207 out and picks 1203 and 50, whose open balances give 600 + 500 = 1,100.
        // Select adds each row to the selection without clearing the earlier ones.
        for (int row = 0; row < 3; ++row)
            if (query->GRID3->value(row, "FOLIO") != "1207")
                query->DBGrid3->selectionModel()->select(query->GRID3->index(row, 0),
                                                         QItemSelectionModel::Select | QItemSelectionModel::Rows);
        query->SBSELEC->click();
    });
    s.SB_ADD_RUTA->click();
    ASSERT_EQ(s.GRID->rowCount(), 2);
    EXPECT_EQ(s.LXPAGAR->text(), "1,100.00");

    // Nothing picked: nothing added.
    onNextModal<TFCcuentas>([](TFCcuentas* query) { query->SBSELEC->click(); });
    s.SB_ADD_RUTA->click();
    EXPECT_EQ(s.GRID->rowCount(), 2);
}
