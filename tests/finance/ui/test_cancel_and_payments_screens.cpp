/*
 * Tests two screens: one cancels invoices, the other lists received payments and lets a caller
 * pick some for a payment complement. Each test works on a database prepared by its fixture, with
 * a TDMod from runOn, and opens the screen through a main window or creates it directly. A pick
 * leaves the payments screen through that TDMod: PAGOS holds a single one, LISTA_PAGOS several.
 * Detail viewers and message handlers are shared settings that refer to locals of a test, so they
 * are reset before the test ends.
 */
#include "../InvoiceCancellationFixture.h"
#include "../ReceivedPaymentsFixture.h"
#include "core/rules/TDMod.h"
#include "core/ui/TFMAIN.h"
#include "core/ui/TFormRegistry.h"
#include "core/ui/TGridModel.h"
#include "finance/ui/TFCAN_FAC.h"
#include "finance/ui/TFCRECEP_PAGO.h"
#include "platform/ui/UiMessages.h"
#include "support/TestUi.h"
#include <QApplication>
#include <QDateEdit>
#include <QFont>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <gtest/gtest.h>

namespace {

// Builds the session the screens work in. The payments screen finds it without being handed it, so
// the result must be kept for as long as a screen is open.
std::unique_ptr<TDMod> runOn(const QString& path)
{
    auto dmod = std::make_unique<TDMod>(TestDb::runDir());
    dmod->DBZUVA.databaseName = path;
    dmod->DBZUVA.params = {TestDb::USER_LINE, TestDb::PASSWORD_LINE};
    dmod->LOGIN = "ADMIN";
    dmod->ID_USER = 1;
    dmod->ALMACEN.valm = "ALM1";
    return dmod;
}

// Opens the screen from its menu item in a main window of 1024×768; every control is reachable.
template <class Screen>
Screen* openFromMenu(TFMAIN& main, const QString& item)
{
    main.resize(1024, 768);
    main.show();
    main.LLAMAR_FORM(item);
    // Anything but one open child means the form did not open, and the result is null. The cast at
    // the end also gives null when the window holds another kind of screen.
    if (main.openChildCount() != 1)
        return nullptr;
    QMdiSubWindow* window = main.childWindows().first();
    QStringList unreachable = unreachableControls(window);
    unreachable.removeIf(
        [](const QString& c) { return c.startsWith("QHeaderView:") || c.startsWith("QTableCornerButton:"); });
    EXPECT_EQ(unreachable, QStringList());
    return qobject_cast<Screen*>(window->widget());
}

// Gives the first matching row, or -1. An empty serie accepts any series, so a folio used in two
// series, such as 30 in F and G, needs its serie given.
int rowOfFolio(TGridModel* grid, int folio, const QString& serie = {})
{
    for (int i = 0; i < grid->rowCount(); ++i)
        if (grid->value(i, "FOLIO").toInt() == folio && (serie.isEmpty() || grid->value(i, "SERIE") == serie))
            return i;
    return -1;
}

}  // namespace

TEST(CancelInvoiceScreen, OpensFromItsMenuAndCancelsOnlyOnYes)
{
    const QString path = TestDb::freshCopy("tfcan_fac");
    cancel_fixture::prepare(path);
    auto dmod = runOn(path);
    QList<QVariantList> shown;
    // Records the arguments instead of opening a detail window, so the test can check which
    // document was asked for.
    TDMod::setDetailViewer([&shown](const QString& serie, int folio, int doc, int lineKind) {
        shown << QVariantList{serie, folio, doc, lineKind};
    });
    TFormRegistry::registerForm("TFCAN_FAC", [](QWidget* owner) { return new TFCAN_FAC(owner); });
    TFMAIN main(*dmod);
    auto* s = openFromMenu<TFCAN_FAC>(main, "TFCAN_FAC");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->windowTitle(), "CANCELACIÓN FACTURAS");
    EXPECT_EQ(s->BitBtn1->text(), "!CANCELACIÓN DE FACTURA¡");
    ASSERT_EQ(s->IBQDIAS->rowCount(), 2);
    EXPECT_EQ(s->IBQDIAS->value(0, "FOLIO"), "125");
    EXPECT_EQ(s->IBQDIAS->value(0, "DIAS"), "3");
    // The display role gives the text as painted, with two decimals.
    EXPECT_EQ(s->IBQDIAS->data(s->IBQDIAS->index(0, 7), Qt::DisplayRole).toString(), "250.00");
    EXPECT_TRUE(s->IBQDIAS->data(s->IBQDIAS->index(0, 7), Qt::FontRole).value<QFont>().bold());

    s->DBGrid5->setCurrentIndex(s->IBQDIAS->index(1, 0));
    s->DBGrid5DblClick();
    EXPECT_EQ(shown, (QList<QVariantList>{{"B", 7, 1, 0}}));

    s->DBGrid5->setCurrentIndex(s->IBQDIAS->index(0, 0));
    QStringList asked;
    // Answers false to each question, which the screen must take as a no, and keeps the text
    // asked.
    ui::setMessageHandler([&asked](ui::Kind, const QString& text) {
        asked << text;
        return false;
    });
    s->BitBtn1->click();
    ui::setMessageHandler(nullptr);
    EXPECT_EQ(asked, QStringList{"¿ESTAS SEGURO DE CANCELAR LA FACTURA A-125"});
    // After a no the stored status and the list are both unchanged.
    EXPECT_EQ(readCommitted(path, "SELECT COUNT(*) FROM CARTERA WHERE STATUS<>0").toInt(), 0);
    EXPECT_EQ(s->IBQDIAS->rowCount(), 2);

    QStringList messages;
    {
        // The same click under CapturedUi, which lets the question through as a yes. The invoice
        // gets status 5 and leaves the list, so B-7 moves up to the first row.
        CapturedUi captured(messages);
        s->DBGrid5->setCurrentIndex(s->IBQDIAS->index(0, 0));
        s->BitBtn1->click();
    }
    EXPECT_EQ(messages, QStringList{"¿ESTAS SEGURO DE CANCELAR LA FACTURA A-125"});
    EXPECT_EQ(readCommitted(path, "SELECT STATUS FROM CARTERA WHERE TIPO_DOC=1 AND SERIE='A'").toInt(), 5);
    ASSERT_EQ(s->IBQDIAS->rowCount(), 1);
    EXPECT_EQ(s->IBQDIAS->value(0, "FOLIO"), "7");
    TDMod::setDetailViewer(nullptr);
    main.childWindows().first()->close();
    QApplication::processEvents();
}

namespace {

class PaymentsScreen : public ReceivedPaymentsFixture {
protected:
    void SetUp() override
    {
        // The base comes first, as runOn needs the database at path to be there.
        ReceivedPaymentsFixture::SetUp();
        dmod = runOn(path);
    }

    // A screen made by a caller, listing March's invoice payments of customer 8.
    TFCRECEP_PAGO* picker()
    {
        auto* s = new TFCRECEP_PAGO;
        tcomplemento_pago complement;
        tpago_docto_rel chosen;
        // Stands for a payment already related to the complement being filled. It is given by
        // type, series, folio and movement time, the last down to the millisecond, and a later
        // pick of folio 34 is refused because of it.
        chosen.TD = 1;
        chosen.Serie = "F";
        chosen.Folio = "34";
        chosen.fecha_mov = QDateTime(QDate(2024, 3, 15), QTime(10, 1, 0, 250));
        complement.DoctosRelacionados << chosen;
        s->FILL_LISTDETPAGOS({complement});
        s->set_idcliente(8, "ABARROTES LUNA");
        s->RGDOC[1]->setChecked(true);
        s->setMultiSelect(true);
        s->DTP1->setDate(QDate(2024, 3, 1));
        s->DTP2->setDate(QDate(2024, 4, 1));
        // Runs last among the settings: the customer, document type and dates above must be in
        // place when the grid is filled.
        s->BBCONSULTARClick();
        s->show();
        return s;
    }

    std::unique_ptr<TDMod> dmod;
};

}  // namespace

TEST_F(PaymentsScreen, OpensFromItsMenuListsAndTotals)
{
    TFormRegistry::registerForm("TFCRECEP_PAGO", [](QWidget* owner) { return new TFCRECEP_PAGO(owner); });
    TFMAIN main(*dmod);
    auto* s = openFromMenu<TFCRECEP_PAGO>(main, "TFCRECEP_PAGO");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->windowTitle(), "CONSULTA RECEPCION DE PAGOS VENTA A CREDITO");
    EXPECT_TRUE(s->RGDOC[0]->isChecked());
    EXPECT_TRUE(s->RGTV[0]->isChecked());
    EXPECT_TRUE(s->stidcli->isHidden());
    s->DTP1->setDate(QDate(2024, 3, 1));
    s->DTP2->setDate(QDate(2024, 3, 31));
    s->BBCONSULTAR->click();
    EXPECT_EQ(s->GRID->rowCount(), 4);
    EXPECT_EQ(s->LIMPORTE->text(), "1,009.75");
    // No customer restriction: no row is marked.
    const int covered = rowOfFolio(s->GRID, 32);
    ASSERT_GE(covered, 0);
    // This same row is coloured when the screen is restricted to a customer, as the single pick
    // test checks.
    EXPECT_FALSE(s->GRID->data(s->GRID->index(covered, 0), Qt::BackgroundRole).isValid());
    QList<QVariantList> shown;
    TDMod::setDetailViewer([&shown](const QString& serie, int folio, int doc, int lineKind) {
        shown << QVariantList{serie, folio, doc, lineKind};
    });
    s->DBGPAGOS->setCurrentIndex(s->GRID->index(covered, 0));
    s->BitBtn2->click();
    TDMod::setDetailViewer(nullptr);
    EXPECT_EQ(shown, (QList<QVariantList>{{"F", 32, 1, 0}}));
    s->DBGPAGOSTitleClick(8);  // IMPORTE
    // Sorting by amount brings the smallest to the top, and the total stays the same because only
    // the order changed.
    EXPECT_EQ(s->GRID->value(0, "IMPORTE"), "0.25");
    EXPECT_EQ(s->LIMPORTE->text(), "1,009.75");
    main.childWindows().first()->close();
    QApplication::processEvents();
}

TEST_F(PaymentsScreen, ASinglePickRefusesOrFillsTheSharedPaymentAndCloses)
{
    // Turns null when the screen is deleted, which is how the test sees that it closed.
    QPointer<TFCRECEP_PAGO> s = picker();
    EXPECT_FALSE(s->stidcli->isHidden());
    EXPECT_EQ(s->stidcli->text(), "8");
    // One row for each outcome: F-32 belongs to another complement, G-30 has no fiscal stamp, 34
    // is already in this complement and F-30 can be picked.
    const int covered = rowOfFolio(s->GRID, 32), unstamped = rowOfFolio(s->GRID, 30, "G"),
              already = rowOfFolio(s->GRID, 34), good = rowOfFolio(s->GRID, 30, "F");
    ASSERT_GE(covered, 0);
    ASSERT_GE(unstamped, 0);
    // Only the payment covered by another complement is coloured. The one already chosen looks
    // like any other row and is refused only when picked.
    EXPECT_EQ(s->GRID->data(s->GRID->index(covered, 0), Qt::BackgroundRole).value<QBrush>().color().name(), "#e0f4dd");
    EXPECT_FALSE(s->GRID->data(s->GRID->index(already, 0), Qt::BackgroundRole).isValid());

    QStringList messages;
    CapturedUi captured(messages);
    // Each refusal gives its own message and leaves the screen open, so the three rows can be
    // tried one after another.
    for (int row : {covered, unstamped, already}) {
        s->DBGPAGOS->setCurrentIndex(s->GRID->index(row, 0));
        s->Button2->click();
        ASSERT_FALSE(s.isNull());
    }
    EXPECT_EQ(messages, (QStringList{"EL PAGO YA ESTA ASIGNADO EN OTRO COMPLEMENTO NUM 7", "NO TIENE TIMBRE FISCAL ",
                                     "ESTE PAGO YA ESTA SELECCIONADO PARA ESTE COMPLEMENTO DE PAGO"}));
    // Refused picks leave the shared payment as it was.
    EXPECT_EQ(dmod->PAGOS.VFOLIO_OR, 0);
    EXPECT_TRUE(s->isVisible());

    // The F-30 payment of 1,000.50.
    int picked = -1;
    // Looks the row up by amount as well, since rowOfFolio stops at the first F-30 and that need
    // not be this payment. The grid holds the plain value, 1000.5, and not the formatted 1,000.50.
    for (int i = 0; i < s->GRID->rowCount(); ++i)
        if (s->GRID->value(i, "SERIE") == "F" && s->GRID->value(i, "IMPORTE") == "1000.5")
            picked = i;
    ASSERT_GE(picked, 0);
    ASSERT_GE(good, 0);
    s->DBGPAGOS->setCurrentIndex(s->GRID->index(picked, 0));
    s->Button2->click();
    // The deletion is carried out by the event loop, so events must run before the pointer is
    // checked.
    QApplication::processEvents();
    EXPECT_TRUE(s.isNull());
    EXPECT_EQ(dmod->PAGOS.VFOLIO_OR, 30);
    EXPECT_EQ(dmod->PAGOS.VUUID, "UUID-F30");
    // The payment and movement times differ by one minute, so a mix-up of the two fields would
    // show.
    EXPECT_EQ(dmod->PAGOS.VFECHA_PAGO, QDateTime(QDate(2024, 3, 31), QTime(23, 30)));
    EXPECT_EQ(dmod->PAGOS.VFECHA_MOV, QDateTime(QDate(2024, 3, 31), QTime(23, 31)));
}

TEST_F(PaymentsScreen, AMultiplePickKeepsTheGoodPaymentsOnly)
{
    QPointer<TFCRECEP_PAGO> s = picker();
    int picked = -1;
    for (int i = 0; i < s->GRID->rowCount(); ++i)
        if (s->GRID->value(i, "SERIE") == "F" && s->GRID->value(i, "IMPORTE") == "1000.5")
            picked = i;
    ASSERT_GE(picked, 0);
    QItemSelectionModel* selection = s->DBGPAGOS->selectionModel();
    // Adds the three payments refused in the single pick test and one good one to the same
    // selection.
    for (int row : {rowOfFolio(s->GRID, 32), rowOfFolio(s->GRID, 30, "G"), rowOfFolio(s->GRID, 34), picked})
        selection->select(s->GRID->index(row, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    // Unlike a single pick, this closes the screen even though some rows are unfit: they are
    // dropped and the good one is kept.
    s->SELECCIONAR_MULTI();
    QApplication::processEvents();
    EXPECT_TRUE(s.isNull());
    ASSERT_EQ(dmod->LISTA_PAGOS.size(), 1);
    EXPECT_EQ(dmod->LISTA_PAGOS[0].VFOLIO_OR, 30);
    EXPECT_DOUBLE_EQ(dmod->LISTA_PAGOS[0].VMONTO_ABONO, 1000.5);
}

TEST_F(PaymentsScreen, TheCallersShowItModally)
{
    // The call does not return until its modal is closed, so it runs inside closingModals.
    EXPECT_TRUE(closingModals([] { TFCRECEP_PAGO::showInvoicePayments(nullptr, 8, "ABARROTES LUNA", 30, "F"); }));
    // Leftovers from an earlier pick are planted here. pickForComplement must clear both, or a
    // caller whose user closes the screen without choosing would take the old payment for a new
    // one.
    dmod->PAGOS.VFOLIO_OR = 99;
    dmod->LISTA_PAGOS << TPAGOS();
    EXPECT_TRUE(closingModals([] { TFCRECEP_PAGO::pickForComplement(nullptr, {}, true, 0, QString()); }));
    EXPECT_EQ(dmod->PAGOS.VFOLIO_OR, 0);
    EXPECT_TRUE(dmod->LISTA_PAGOS.isEmpty());
}
