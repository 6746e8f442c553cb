/*
 * Exercises the two supplier screens, payments and payable documents, from typed values down to
 * the stored rows. SupplierFixture supplies the database and the helpers that create invoices and
 * read back what was paid; this fixture adds the data module, the registered screens and ticket
 * report, and the capture of messages. Each test searches for invoices, types an amount, saves,
 * and then compares messages, labels and database. Messages are cleared before each step whose
 * exact list is checked, so the order of clear, act and compare matters.
 */
#include "PdfPreview.h"
#include "core/base/SystemFormat.h"
#include "core/records/TMATERIA.h"
#include "core/rules/TDMod.h"
#include "core/ui/TFMAIN.h"
#include "core/ui/TFormRegistry.h"
#include "core/ui/TGridModel.h"
#include "finance/SupplierFixture.h"
#include "finance/ui/TFDET_COM.h"
#include "finance/ui/TFDOCTOSXPAGAR.h"
#include "finance/ui/TFPAGO_COM.h"
#include "platform/report/ReportOutput.h"
#include "reports/print/PayablesPrintouts.h"
#include "reports/print/ReportForm.h"
#include "support/TestTools.h"
#include "support/TestUi.h"
#include <QAction>
#include <QApplication>
#include <QBrush>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QTableWidget>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace {

// Adds to the supplier database what the screens need to open and print: a TDMod on the same path,
// the form and report names they are looked up by, and a list that collects messages.
class SupplierScreensTest : public SupplierFixture {
protected:
    void SetUp() override
    {
        // The base set-up goes first because path, used just below, belongs to the base class.
        SupplierFixture::SetUp();
        dmod = std::make_unique<TDMod>(TestDb::runDir());
        dmod->DBZUVA.databaseName = path;
        dmod->DBZUVA.params = {TestDb::USER_LINE, TestDb::PASSWORD_LINE};
        TFormRegistry::registerForm("TFPAGO_COM", [](QWidget* owner) { return new TFPAGO_COM(owner); });
        TFormRegistry::registerForm("TFDOCTOSXPAGAR", [](QWidget* owner) { return new TFDOCTOSXPAGAR(owner); });
        ReportClasses::registerClass("TFQRTICKET_DET_PAGO_COMPRA",
                                     [] { return std::make_unique<TFQRTICKET_DET_PAGO_COMPRA>(); });
    }

    // Opens the screen from its menu item in a main window of the smallest display.
    template <class Screen>
    Screen* openFromMenu(TFMAIN& main, const QString& item, const QString& caption)
    {
        // Returns null when the menu item is missing, when there is not exactly one child window,
        // or when the child is another type of screen. The checks are EXPECT because ASSERT
        // returns no value and cannot be used in a function that returns a pointer; callers assert
        // on the result instead.
        QAction* action = main.menuAction(item);
        EXPECT_NE(action, nullptr) << item.toStdString();
        if (!action)
            return nullptr;
        EXPECT_EQ(action->text(), caption);
        action->trigger();
        // The messages are printed on failure because a screen that refuses to open may have said
        // why.
        EXPECT_EQ(main.openChildCount(), 1) << messages.join('|').toStdString();
        if (main.openChildCount() != 1)
            return nullptr;
        QMdiSubWindow* window = main.childWindows().first();
        QStringList unreachable = unreachableControls(window);
        unreachable.removeIf(
            [](const QString& c) { return c.startsWith("QHeaderView:") || c.startsWith("QTableCornerButton:"); });
        EXPECT_EQ(unreachable, QStringList()) << item.toStdString();
        return qobject_cast<Screen*>(window->widget());
    }

    std::unique_ptr<TDMod> dmod;
    QStringList messages;
    CapturedUi captured{messages};
    // Temporary folder handed to the PDF preview; it is removed with the fixture.
    QTemporaryDir files;
};

// Gets the expected error text from the conversion itself, by letting it throw and returning
// what(), so the test does not repeat the wording. A text that converts gives an empty string.
QString conversionMessage(const QString& text)
{
    try {
        sysfmt::toFloatOrRaise(text);
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    }
    return {};
}

}  // namespace

TEST_F(SupplierScreensTest, APaymentGoesToTheListedInvoiceOfTheSearchedSupplierAndPrintsItsTicket)
{
    // Both suppliers have an invoice F-9, P1 for 250 and P2 for 300, so a payment matched by
    // number alone would be noticed.
    payable("P1", "F-9", 250, 0, 0, 0, -1);
    payable("P2", "F-9", 300);
    TFMAIN main(*dmod);
    main.resize(1024, 768);
    main.show();
    auto* s = openFromMenu<TFPAGO_COM>(main, "TFPAGO_COM", "GENERAR PAGO");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->windowTitle(), "PAGOS A PROVEEDORES");
    EXPECT_FALSE(s->BBSAVE->isEnabled());
    EXPECT_TRUE(s->BBPRINT2->isHidden());
    EXPECT_TRUE(s->DBLookupComboBox1->currentData().isNull());
    EXPECT_EQ(s->DBLookupComboBox3->currentText(), "CHEQUE");

    s->CB_PROV->setCurrentText("LACTEOS DEL NORTE");
    s->BitBtn1->click();
    ASSERT_EQ(s->invoices()->rowCount(), 1);
    EXPECT_TRUE(s->BBSAVE->isEnabled());
    // Reads the colour from the model role the view paints with, so no pixels have to be examined.
    EXPECT_EQ(s->invoices()->data(s->invoices()->index(0, 0), Qt::BackgroundRole).value<QBrush>().color(),
              QColor(250, 134, 105));
    s->showPaymentPage();
    EXPECT_EQ(s->LSAL2->text(), "250.00");
    EXPECT_EQ(s->LTC->text(), "1");
    // The rate is locked at 1 for this invoice; the foreign one in the next test unlocks it.
    EXPECT_FALSE(s->LTC->isEnabled());

    // Each refused amount writes nothing.
    const struct {
        const char* text;
        QString message;
    } refused[] = {{"", "ERROR EL IMPORTE NO EXISTE"},
                   {"0", "Error: EL IMPORTE DEBE SER MAYOR A CERO"},
                   {"-5", "Error: EL IMPORTE DEBE SER MAYOR A CERO"},
                   {"abc", conversionMessage("abc")},
                   {"250.02", "EL ABONO ES MAYOR AL SALDO DE LA FACTURA FAVOR DE VERIFICARLO"}};
    for (const auto& r : refused) {
        messages.clear();
        s->EdIMP->setText(r.text);
        s->BBSAVE->click();
        EXPECT_EQ(messages, QStringList{r.message}) << r.text;
    }
    EXPECT_EQ(movementRows(), 0);

    s->EdIMP->setText("100");
    // 250 less 100 leaves 150.00, and at a rate of 1 the converted amount is the same 100.
    EXPECT_EQ(s->LABONO->text(), "100");
    EXPECT_EQ(s->LTOTAL->text(), "150.00");
    EXPECT_EQ(s->LCONVERS->text(), "100");
    // The box now names another supplier with an invoice F-9 too.
    s->CB_PROV->setCurrentText("GRANJA SUR");
    messages.clear();
    s->BBSAVE->click();
    // The captured question is answered yes, as the stored payment below shows.
    EXPECT_EQ(messages, QStringList{"¿ESTAS SEGURO DE GUARDAR LOS DATOS?"});
    // The payment follows the listed invoice of P1, not the supplier now named in the box, and the
    // list keeps showing P1 after the save.
    EXPECT_EQ(paid("P1", "F-9"), 100);
    EXPECT_EQ(paid("P2", "F-9"), 0);
    ASSERT_EQ(s->invoices()->rowCount(), 1);
    EXPECT_EQ(s->invoices()->value(0, "CVE_PROV"), "P1");
    EXPECT_EQ(s->invoices()->value(0, "SALDO").toDouble(), 150);
    EXPECT_FALSE(s->BBPRINT2->isHidden());

    // Created before the click so that it is there when the ticket is produced.
    PdfPreview preview(files.path());
    s->BBPRINT2->click();
    ASSERT_EQ(preview.texts.size(), 1) << messages.join('|').toStdString();
    const QString ticket = preview.texts.first();
    EXPECT_TRUE(ticket.contains("LACTEOS DEL NORTE")) << ticket.toStdString();
    // \s+ accepts whatever spacing the PDF text has between columns, and the closing \n requires
    // the amount to end its line.
    EXPECT_TRUE(ticket.contains(QRegularExpression("09:00:00\\s+250\\.00\\n"))) << ticket.toStdString();
    EXPECT_TRUE(ticket.contains(QRegularExpression("TOTAL ABONO\\s+100\\.00"))) << ticket.toStdString();
    EXPECT_TRUE(ticket.contains(QRegularExpression("TOTAL CARGO\\s+250\\.00"))) << ticket.toStdString();
    // Charge less payment: 250.00 - 100.00 = 150.00.
    EXPECT_TRUE(ticket.contains(QRegularExpression("SALDO\\s+150\\.00"))) << ticket.toStdString();
}

// Builds the screen directly, without a main window. A rate of 1 is refused for a foreign invoice,
// a real rate is stored with the payment, and that stored rate then wins over later typing.
TEST_F(SupplierScreensTest, AForeignInvoiceAsksForARateAboveOneAndKeepsTheStoredOne)
{
    payable("P1", "F-USD", 500, 0, 0, 1);
    TFPAGO_COM s;
    s.CB_PROV->setCurrentText("LACTEOS DEL NORTE");
    s.BitBtn1->click();
    ASSERT_EQ(s.invoices()->rowCount(), 1);
    EXPECT_TRUE(s.LTC->isEnabled());
    EXPECT_EQ(s.LTC->text(), "1");
    s.EdIMP->setText("100");
    messages.clear();
    s.BBSAVE->click();
    // Unlike the amount, the rate is checked after the user confirms, so the question comes first
    // and the refusal second; nothing is written.
    EXPECT_EQ(messages, (QStringList{"¿ESTAS SEGURO DE GUARDAR LOS DATOS?", "Error: Tipo cambio "}));
    EXPECT_EQ(movementRows(), 0);

    s.LTC->setText("17.5");
    // The test calls the rate check itself after setting the text: 100 at 17.5 converts to 1750.
    s.VALODACION_TC();
    EXPECT_EQ(s.LCONVERS->text(), "1750");
    s.BBSAVE->click();
    EXPECT_EQ(read("SELECT TIPO_CAMBIO FROM PAGOS_COMPRAS WHERE TIPO_MOV=2").toDouble(), 17.5);
    EXPECT_EQ(read("SELECT COUNT(*) FROM TIPO_CAMBIO WHERE MONEDA=1 AND TIPO_CAMBIO=17.5").toInt(), 1);

    // The second payment of the day shows the stored rate, over a typed one.
    EXPECT_EQ(s.LTC->text(), "17.5");
    s.LTC->setText("18");
    s.EdIMP->setText("10");
    // Typing the amount brings back the stored 17.5 in place of 18, so 10 converts to 175 and not
    // 180.
    EXPECT_EQ(s.LTC->text(), "17.5");
    EXPECT_EQ(s.LCONVERS->text(), "175");
}

TEST_F(SupplierScreensTest, ACreditNoteIsItemisedValidatedAndSavedAgainstTheSelectedInvoice)
{
    payable("P1", "F-9", 120);
    // The stock entry holds 10 units at 12, the same 120 as the invoice. Its P_COMPRA is what the
    // credit note lowers further down.
    execCommitted(path,
                  "INSERT INTO MOVALM (CIA, ALMACEN, MATERIAL, FECHA, STATUS, CANTIDAD, VALE, CTRL, P_COMPRA, "
                  "PROVEEDOR, FACTURA, ALM_MOV) VALUES (1, 'ALM1', 'P', '2026-03-01 09:00:00', 6, 10, 'F-9', 1, 12, "
                  "'P1', 'F-9', 'ALM1')");
    execCommitted(path,
                  "INSERT INTO DET_COMPRA (CIA, PROV, FACTURA, CTRL, PROD, NOMBRE, CANTIDAD, PRECIO, TOTAL) VALUES "
                  "(1, 'P1', 'F-9', 1, 'P', 'LECHE ENTERA', 10, 12, 120)");
    TFMAIN main(*dmod);
    main.resize(1024, 768);
    main.show();
    auto* s = openFromMenu<TFDOCTOSXPAGAR>(main, "TFDOCTOSXPAGAR", "GENERAR DOCUMENTO");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->windowTitle(), "GENRACION DE DOCUMENTOS X PAGAR");
    EXPECT_EQ(s->CBPROV->itemText(0), "TODOS LOS PROVEEDORES");
    EXPECT_EQ(s->LDETFAC->text(), "DETALLE FACTURA ");
    // A charge note is shown and cannot be chosen.
    auto* kinds = qobject_cast<QStandardItemModel*>(s->ComboBox1->model());
    ASSERT_NE(kinds, nullptr);
    EXPECT_EQ(kinds->item(1)->text(), "NOTA DE CARGO");
    EXPECT_FALSE(kinds->item(1)->isEnabled());
    EXPECT_TRUE(s->ChbValidarProd->isChecked());

    s->BitBtn1->click();
    // No supplier was chosen, so the search ran with the first entry of the box, the one for all
    // suppliers.
    ASSERT_EQ(s->invoices()->rowCount(), 1);
    EXPECT_EQ(s->LDETFAC->text(), "DETALLE FACTURA F-9");
    bool shown = false;
    // Registered before verCompra because the dialog is modal and its contents have to be examined
    // while it is open. The shown flag proves the callback ran; without it, checks that were never
    // reached would pass unnoticed.
    onNextModal<TFDET_COM>([&shown](TFDET_COM* d) {
        shown = true;
        EXPECT_EQ(d->windowTitle(), "DETALLE COMPRA PROVEEDOR");
        EXPECT_EQ(d->TITULO->text(), "FACTURA No. F-9");
        EXPECT_EQ(d->PROVEEDOR->text(), "LACTEOS DEL NORTE");
        EXPECT_EQ(d->TOTAL->text(), "120.00");
    });
    s->verCompra();
    EXPECT_TRUE(shown);

    TMATERIA product;
    product.MATERIAL = "P";
    product.NOMBRE = "LECHE ENTERA";
    product.FAC_CONV = 1;
    s->SGMATERIAL->setCurrentCell(0, 0);
    s->setProduct(0, product);
    s->EDCANTIDADPROD->setText("2");
    s->EDPRECIO->setText("5.00");
    s->Button1->click();
    s->Button2->click();
    // Two units at 5.00 make a line amount of 10, which is carried to the document amount.
    EXPECT_EQ(s->SGMATERIAL->item(0, 6)->text(), "10");
    EXPECT_EQ(s->EDCANTIDAD->text(), "10");
    s->EDFOL->setText("77");
    s->edconcepto->setText("DESCUENTO");
    messages.clear();
    s->BitBtn2->click();
    EXPECT_EQ(messages, (QStringList{"¿ESTAS SEGURO DE GUARDAR LOS DATOS?", "Datos guardados correctamente"}));
    // The credit note counts as paid on the invoice.
    EXPECT_EQ(paid("P1", "F-9"), 10);
    // The 10 credited is spread over the 10 units received: (120 - 10) / 10 = 11, down from 12.
    EXPECT_EQ(read("SELECT P_COMPRA FROM MOVALM WHERE VALE='F-9'").toDouble(), 11);
    QStringList documents;
    for (int i = 0; i < s->movements()->rowCount(); ++i)
        documents << s->movements()->value(i, "DOCTO");
    EXPECT_TRUE(documents.contains("NOTA CREDITO")) << documents.join('|').toStdString();

    // "Eliminar" empties the row and the document amount follows.
    s->SGMATERIAL->setCurrentCell(0, 0);
    s->Button3->click();
    EXPECT_EQ(s->EDCANTIDAD->text(), "0");
    // A zero amount is refused and writes nothing.
    messages.clear();
    s->BitBtn2->click();
    EXPECT_EQ(messages, (QStringList{"¿ESTAS SEGURO DE GUARDAR LOS DATOS?", "Error: EL IMPORTE DEBE SER MAYOR A CERO"}));
    // The one row is the credit note saved earlier; the refused one added nothing.
    EXPECT_EQ(movementRows(), 1);
}
