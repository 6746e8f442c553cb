/*
 * Covers the purchase invoice capture screen, from the header and typed lines to the stored
 * purchase. The usual path is header, CONTINUAR, barcode plus Return for each line, quantity and
 * price in the grid, post, then save or cancel; the fixture helpers walk it and the tests branch
 * off at different points. Typed lines live in an open transaction, so some checks look from
 * outside, through committed data, and one looks from the capture's own connection. A derived
 * fixture repeats the capture on a database server and ends its attachments halfway, to see that a
 * retry stores the purchase once.
 */
#include "core/base/IdleConnections.h"
#include "core/base/TCON_DB.h"
#include "core/rules/TDMod.h"
#include "core/ui/TFMAIN.h"
#include "core/ui/TFormRegistry.h"
#include "core/ui/grid/DbNavigator.h"
#include "core/ui/grid/EditGridModel.h"
#include "finance/ui/TFCAP_FAC.h"
#include "platform/db/DbError.h"
#include "platform/ui/UiMessages.h"
#include "support/PrintTo.h"
#include "support/TestDb.h"
#include "support/TestServer.h"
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
#include <QStyleOptionViewItem>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

// Grid columns typed in below.
constexpr int kCantidad = 5;
// The price before taxes, headed PRECIO_SI. Column 6, just before it, is the purchase price with
// taxes.
constexpr int kPrecioSinImpuestos = 7;
constexpr int kDescuento = 8;

// Sets up one supplier, one product with 16 % VAT and a data module for user COMPRAS and warehouse
// ALM1. Supplier and product share the key P1 but live in different tables.
class TFCAP_FACTest : public ::testing::Test {
protected:
    // Lets a derived fixture choose another database. It is called from SetUp and not from a
    // constructor, where the override would not yet be in effect.
    virtual QString freshDatabase() { return TestDb::freshCopy("tfcap_fac"); }

    void SetUp() override
    {
        path = freshDatabase();
        dmod = std::make_unique<TDMod>(TestDb::runDir());
        dmod->DBZUVA.databaseName = path;
        dmod->DBZUVA.params = {TestDb::USER_LINE, TestDb::PASSWORD_LINE};
        dmod->LOGIN = "COMPRAS";
        dmod->ID_USER = 3;
        dmod->PARAMS.insert("CN", "CAJA1");
        dmod->PARAMS.insert("RFC_CIA", "EKU9003173C9");
        // Purchases enter stock in this warehouse; the stock queries at the end of the file filter
        // on the same ALM1.
        dmod->ALMACEN.valm = "ALM1";
        execCommitted(path, "INSERT INTO PROVEEDOR (CVE_PROV, CIA, NOMBRE, RFC) VALUES ('P1', 1, 'LACTEOS DEL NORTE', "
                            "'LNO010101AAA')");
        execCommitted(path, "INSERT INTO PRODUCTO_GRAL (CIA, MATERIAL, NOMBRE) VALUES (1, 'P1', 'LECHE LITRO')");
        execCommitted(path, "INSERT INTO MATERIA (CIA, MATERIAL, CB, NOMBRE, FACTOR_CONV, UNIDAD, P_V_MOST, IVA, "
                            "PORC_IVA, IEPS, STATUS) VALUES (1, 'P1', '7501001', 'LECHE LITRO', 1, 1, 200, '1', 16, "
                            "'0', 1)");
        TFormRegistry::registerForm("TFCAP_FAC", [](QWidget* owner) { return new TFCAP_FAC(owner); });
    }

    // The screen opened from its menu item in a main window of the smallest display.
    TFCAP_FAC* open(TFMAIN& main)
    {
        // Also stores the child window in the window member, which the tests need to examine and
        // close it. Returns null if the screen did not open as the single child or is of another
        // type, so callers assert on the result.
        main.resize(1024, 768);
        main.show();
        main.LLAMAR_FORM("TFCAP_FAC");
        if (main.openChildCount() != 1)
            return nullptr;
        window = main.childWindows().first();
        return qobject_cast<TFCAP_FAC*>(window->widget());
    }

    // "CONTINUAR" on invoice F-9 of series A, then one line of 2 × 90 plus VAT typed in the grid,
    // left in edit.
    void typeOneLine(TFCAP_FAC* s)
    {
        // Header first, then CONTINUAR, then the barcode: Return in EDCB adds the line whose cells
        // are filled in below.
        s->EDFAC->setText("F-9");
        s->EDSERIE->setText("A");
        s->BitBtn2->click();
        s->EDCB->setText("7501001");
        QTest::keyClick(s->EDCB, Qt::Key_Return);
        EditGridModel* lines = s->lines();
        // A failure here ends only this helper; a caller that must stop as well has to test
        // HasFatalFailure.
        ASSERT_EQ(lines->recordCount(), 1);
        // Written through the model, which leaves the record in edit; totals and storage need a
        // later post.
        lines->setData(lines->index(0, kCantidad), 2);
        lines->setData(lines->index(0, kPrecioSinImpuestos), 90);
    }

    // The line above, posted.
    void captureOneLine(TFCAP_FAC* s)
    {
        typeOneLine(s);
        s->lines()->post();
    }

    QString path;
    std::unique_ptr<TDMod> dmod;
    // Set by open(), not owned here.
    QMdiSubWindow* window = nullptr;
    QStringList messages;
    CapturedUi captured{messages};
};

}  // namespace

// Follows one capture from the opening state to cancel: which controls are enabled, how totals are
// worked out, that deleting a line leaves the other, and that cancelling removes what was typed.
TEST_F(TFCAP_FACTest, FitsTheSmallestDisplayAndLocksTheSupplierWhileALineIsCaptured)
{
    TFMAIN main(*dmod);
    TFCAP_FAC* s = open(main);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->windowTitle(), "CAPTURA DE FACTURAS");
    EXPECT_TRUE(s->CHBUPDATE_PRECIOSVENTA->isEnabled());
    EXPECT_FALSE(s->CHBUPDATE_PRECIOSVENTA->isChecked());
    EXPECT_TRUE(s->CBPCOMPRA->isChecked());
    EXPECT_FALSE(s->CBPCOMPRA->isEnabled());
    EXPECT_TRUE(s->CHBox->isChecked());
    EXPECT_EQ(s->CBPROV->currentText(), "LACTEOS DEL NORTE");
    EXPECT_FALSE(s->BBSAVE->isEnabled());

    captureOneLine(s);
    EXPECT_EQ(messages, QStringList());
    // With the line panel shown; the grid's own headers are no controls a user reaches.
    QStringList unreachable = unreachableControls(window);
    unreachable.removeIf(
        [](const QString& c) { return c.startsWith("QHeaderView:") || c.startsWith("QTableCornerButton:"); });
    EXPECT_EQ(unreachable, QStringList());
    // With a line captured, the fields that identify the invoice are locked, so the lines cannot
    // end up under another header.
    for (QWidget* box : std::initializer_list<QWidget*>{s->CBPROV, s->EDFAC, s->EDSERIE, s->EDFOLIN})
        EXPECT_FALSE(box->isEnabled()) << box->metaObject()->className();
    EXPECT_EQ(s->EDFOLIN->text(), "1");
    EXPECT_TRUE(s->BBSAVE->isEnabled());
    EXPECT_TRUE(s->Parcial_save->isEnabled());
    // 90 plus 16 % is 104.4 a unit; two units make 208.80, of which 2 x 14.40 = 28.80 is VAT.
    EXPECT_DOUBLE_EQ(s->lines()->value("PRECIO").toDouble(), 104.4);
    EXPECT_EQ(s->LTOT->text(), "208.80");
    EXPECT_EQ(s->LIVA->text(), "28.80");
    // A deleted line goes by its key; the other one stays.
    s->EDCB->setText("7501001");
    QTest::keyClick(s->EDCB, Qt::Key_Return);
    ASSERT_EQ(s->lines()->recordCount(), 2);
    EXPECT_EQ(s->lines()->value("CTRL").toInt(), 2);
    s->lines()->remove();
    s->lines()->refresh();
    EXPECT_EQ(s->lines()->recordCount(), 1);
    // Back to the total of the first line alone.
    EXPECT_EQ(s->LTOT->text(), "208.80");
    // The line lives in the capture's open transaction until a save.
    EXPECT_EQ(readCommitted(path, "SELECT COUNT(*) FROM DET_COMPRA").toInt(), 0);

    // With lines present CANCELAR asks first; here the question is answered yes, and the header
    // unlocks.
    s->BBCANCEL->click();
    EXPECT_TRUE(s->CBPROV->isEnabled());
    EXPECT_FALSE(s->BBSAVE->isEnabled());
    db::Query q;
    // The query runs on the capture's own connection, which would still see uncommitted lines. A
    // committed read gives 0 even before the cancel, so it could not prove that they were removed.
    s->capture().purchaseConnection().SET_PROPERTIES(q);
    q.setSQL("SELECT COUNT(*) FROM DET_COMPRA");
    q.open();
    EXPECT_EQ(q.field(0).asInt(), 0);
    // Finished before the window closes, because the query uses the connection of that screen.
    q.close();
    window->close();
    QApplication::processEvents();
}

// A successful save stores the payable, empties the invoice number, hides the line panel and
// unlocks the supplier. Entering the same number again is then refused at CONTINUAR.
TEST_F(TFCAP_FACTest, SavingClearsTheScreenAndTheInvoiceCannotBeCapturedAgain)
{
    TFMAIN main(*dmod);
    TFCAP_FAC* s = open(main);
    ASSERT_NE(s, nullptr);
    captureOneLine(s);
    s->BBSAVE->click();
    EXPECT_TRUE(messages.contains("Datos Guardados correctamente")) << messages.join('|').toStdString();
    // The payable carries the invoice total with VAT, 2 x 104.4.
    EXPECT_DOUBLE_EQ(readCommitted(path, "SELECT IMPORTE FROM CARTERA_PROV WHERE FOLIO='F-9'").toDouble(), 208.80);
    EXPECT_EQ(s->EDFAC->text(), "");
    EXPECT_TRUE(s->Panel2->isHidden());
    EXPECT_TRUE(s->CBPROV->isEnabled());

    messages.clear();
    s->EDFAC->setText("F-9");
    s->BitBtn2->click();
    EXPECT_EQ(messages, QStringList({"FACTURA YA CAPTURADA FAVOR DE VERIFICAR "}));
    EXPECT_FALSE(s->BBSAVE->isEnabled());
    // One line is listed after the refusal, yet GUARDAR stays disabled, so it cannot be saved a
    // second time.
    EXPECT_EQ(s->lines()->recordCount(), 1);
    window->close();
    QApplication::processEvents();
}

// "CONTINUAR" refuses a capture the save would refuse, while the header is still open to fix
// it; "CANCELAR" with lines asks first; a price without taxes is typed in PRECIO_SI only.
TEST_F(TFCAP_FACTest, TheHeaderIsCheckedBeforeLinesAndTypedLinesAreNotDroppedUnasked)
{
    TFMAIN main(*dmod);
    TFCAP_FAC* s = open(main);
    ASSERT_NE(s, nullptr);
    s->EDFAC->setText("F-9");
    s->BitBtn2->click();
    EXPECT_EQ(messages, QStringList{"Error NO EXISTE LA SERIE "});
    EXPECT_TRUE(s->EDSERIE->isEnabled());
    EXPECT_TRUE(s->Panel2->isHidden());
    EXPECT_FALSE(s->BBSAVE->isEnabled());

    // The refusal left the header open, so the same screen now accepts the invoice with its
    // series.
    messages.clear();
    captureOneLine(s);
    EXPECT_EQ(messages, QStringList());

    // The grid shows the screen's captions, each whole.
    QHeaderView* header = s->DBGdet->horizontalHeader();
    QStringList captions;
    for (int c = 0; c < header->count(); ++c) {
        captions << s->lines()->headerData(c, Qt::Horizontal).toString();
        // A section narrower than its size hint would cut the caption.
        EXPECT_GE(header->sectionSize(c), header->sectionSizeHint(c)) << captions.last().toStdString();
    }
    EXPECT_EQ(captions.mid(1, 7), QStringList({"CVE", "DESCRIPCION DEL PRODUCTO", "UNIDAD", "UNIDADES", "CANTIDAD COMPRADA", "PRECIO COMPRA", "PRECIO_SI"}));

    // Column 6 is the price with taxes, next to kPrecioSinImpuestos.
    const QModelIndex price = s->lines()->index(0, 6);
    // Parent for the editors created below, so they are deleted with it.
    QWidget holder;
    QAbstractItemDelegate* delegate = s->DBGdet->itemDelegate();
    ASSERT_TRUE(s->CBPRECIOS->isChecked());
    // A null editor means the cell cannot be typed in. With CBPRECIOS ticked only the price
    // without taxes of these two opens; unticking it opens the price with taxes too.
    EXPECT_EQ(delegate->createEditor(&holder, QStyleOptionViewItem(), price), nullptr);
    EXPECT_NE(delegate->createEditor(&holder, QStyleOptionViewItem(), price.siblingAtColumn(kPrecioSinImpuestos)),
              nullptr);
    s->CBPRECIOS->setChecked(false);
    EXPECT_NE(delegate->createEditor(&holder, QStyleOptionViewItem(), price), nullptr);

    // Cancelling with typed lines asks; saying no keeps them.
    ui::setMessageHandler([this](ui::Kind kind, const QString& text) {
        messages << text;
        return kind != ui::Kind::Question;
    });
    s->BBCANCEL->click();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith("SE PERDERAN LAS LINEAS CAPTURADAS")) << messages[0].toStdString();
    EXPECT_EQ(s->lines()->recordCount(), 1);
    EXPECT_TRUE(s->BBSAVE->isEnabled());
    // Answering no leaves the capture as it was: line kept, save enabled, supplier still locked.
    EXPECT_FALSE(s->CBPROV->isEnabled());
    window->close();
    QApplication::processEvents();
}

// Button2 fills the simulation grid from the captured lines and Button1 calculates prices on it.
// The test goes through an empty simulation, a discount, margins, an invalid margin, a save
// refused for an unsimulated line and finally a save that updates prices.
TEST_F(TFCAP_FACTest, CounterPricesAreSimulatedFromTheLinesAndSavedWithTheInvoice)
{
    TFMAIN main(*dmod);
    TFCAP_FAC* s = open(main);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->PageControl1->tabText(1), "SIMULACION PRECIO MOSTRADOR");
    QStringList titles;
    for (int c = 0; c < s->SG_DET->columnCount(); ++c)
        titles << s->SG_DET->horizontalHeaderItem(c)->text();
    EXPECT_EQ(titles, (QStringList{"CTRL", "CVE", "NOMBRE", "", "", "$ COMPRA", "&VENTA1_1", "&VENTA1_2",
                                   "&VENTA2_1", "&VENTA2_2", "&VENTA3_1", "&VENTA3_2"}));
    for (QCheckBox* box : {s->CHBUPDATE_PV1, s->CHBUPDATE_PV2, s->CHBUPDATE_PV3})
        EXPECT_TRUE(box->isChecked());
    // Nothing to simulate yet.
    s->Button1->click();
    EXPECT_EQ(s->SG_DET->rowCount(), 0);
    EXPECT_EQ(messages, QStringList());

    // Ten at 100 without VAT; subtotal 1,000 less 50 of discount.
    s->EDFAC->setText("F-9");
    s->EDSERIE->setText("A");
    s->BitBtn2->click();
    s->EDCB->setText("7501001");
    QTest::keyClick(s->EDCB, Qt::Key_Return);
    EditGridModel* lines = s->lines();
    lines->setData(lines->index(0, kCantidad), 10);
    lines->setData(lines->index(0, kPrecioSinImpuestos), 100);
    lines->post();
    s->PageControl1->setCurrentIndex(1);
    s->Button2->click();
    ASSERT_EQ(s->SG_DET->rowCount(), 1);
    EXPECT_EQ(s->SG_DET->item(0, 0)->text(), "1");
    EXPECT_EQ(s->SG_DET->item(0, 1)->text(), "P1");
    // The subtotal is given in display form, so the simulation has to read past the thousands
    // separator.
    s->LSUB->setText("1,000.00");
    s->EDDESC->setText("50");
    s->Button1->click();
    const auto row = [s](int from, int to) {
        QStringList cells;
        for (int c = from; c <= to; ++c)
            cells << s->SG_DET->item(0, c)->text();
        return cells;
    };
    // The discount is 50 of 1,000, or 5 %, so the unit price goes from 100 to 95.
    EXPECT_EQ(row(3, 4), (QStringList{"100", "95"}));
    // 95 plus 16 % VAT is 110.2. No margin has been typed yet, so the purchase price and the six
    // sale prices are equal.
    EXPECT_EQ(row(5, 11), QStringList(7, "110.2"));
    s->EDPORC1_1->setText("30");
    s->EDPORC1_2->setText("10");
    s->Button1->click();
    // The second margin is applied on top of the first: 110.2 x 1.30 = 143.26, and 143.26 x 1.10 =
    // 157.586.
    EXPECT_EQ(row(6, 7), (QStringList{"143.26", "157.586"}));
    s->EDPORC2_1->setText("abc");
    s->Button1->click();
    EXPECT_EQ(messages.last(), "'abc' no es un valor de punto flotante válido");
    // Put back to a number because the simulation is run again further down and would stop on the
    // same text.
    s->EDPORC2_1->setText("0");

    // A line added after "LLENAR" has no simulated prices: nothing is saved.
    s->CHBUPDATE_PRECIOSVENTA->setChecked(true);
    s->EDCB->setText("7501001");
    QTest::keyClick(s->EDCB, Qt::Key_Return);
    lines->setData(lines->index(1, kCantidad), 1);
    lines->setData(lines->index(1, kPrecioSinImpuestos), 100);
    lines->post();
    s->BBSAVE->click();
    EXPECT_EQ(messages.last(), "ERROR INESPERADO, NO SE GUARDARON LOS DATOS. Error NO SE ENCONTRO PRODUCTO FAVOR "
                               "DE EJECUTAR SIMULACION DE PRECIOS VENTA");
    // The refused save has to leave no purchase header behind either.
    EXPECT_EQ(readCommitted(path, "SELECT COUNT(*) FROM DEUDAS").toInt(), 0);

    // The failed save dropped the lines not saved; typed again, filled and simulated, the invoice
    // saves with the counter price, and the credit price, unticked, stays.
    const QVariant credito = readCommitted(path, "SELECT P_V_CRED FROM MATERIA WHERE CB='7501001'");
    s->EDCB->setText("7501001");
    QTest::keyClick(s->EDCB, Qt::Key_Return);
    // The count is 1 and not 3, which shows that both earlier lines are gone.
    ASSERT_EQ(lines->recordCount(), 1);
    lines->setData(lines->index(0, kCantidad), 10);
    lines->setData(lines->index(0, kPrecioSinImpuestos), 100);
    lines->post();
    // Fill before simulate: the calculation works on the rows the fill puts in the grid.
    s->Button2->click();
    s->Button1->click();
    s->CHBUPDATE_PV2->setChecked(false);
    s->BBSAVE->click();
    EXPECT_EQ(readCommitted(path, "SELECT COUNT(*) FROM DEUDAS").toInt(), 1) << messages.join('|').toStdString();
    // 100 x 1.16 = 116, x 1.30 = 150.8, x 1.10 = 165.88. The earlier 5 % discount is not part of
    // it, and the counter price takes the second of the first pair of sale prices.
    EXPECT_DOUBLE_EQ(readCommitted(path, "SELECT P_V_MOST FROM MATERIA WHERE CB='7501001'").toDouble(), 165.88);
    EXPECT_EQ(readCommitted(path, "SELECT P_V_CRED FROM MATERIA WHERE CB='7501001'"), credito);
    EXPECT_EQ(s->SG_DET->rowCount(), 0);
    window->close();
    QApplication::processEvents();
}

// A discount cell entered and left empty with Tab is no discount: ✓ posts the line, and GUARDAR
// saves it with its discount null and the totals of a line without one.
TEST_F(TFCAP_FACTest, ADiscountLeftEmptyWithTabSavesWithoutDiscount)
{
    TFMAIN main(*dmod);
    TFCAP_FAC* s = open(main);
    ASSERT_NE(s, nullptr);
    typeOneLine(s);
    // typeOneLine can fail inside the helper without ending this test, so that is checked before
    // its line is used.
    ASSERT_FALSE(HasFatalFailure());
    EditGridModel* lines = s->lines();
    const QModelIndex discount = lines->index(0, kDescuento);
    s->DBGdet->setCurrentIndex(discount);
    s->DBGdet->edit(discount);
    // indexWidget returns the editor that edit() has just opened on the cell; null would mean the
    // cell did not open.
    auto* editor = qobject_cast<QLineEdit*>(s->DBGdet->indexWidget(discount));
    ASSERT_NE(editor, nullptr);
    // Tab hands the empty text to the model, as it would for a user passing through the cell.
    QTest::keyClick(editor, Qt::Key_Tab);
    s->DBNavigator1->button(DbNavigator::Post)->click();
    EXPECT_EQ(messages, QStringList());
    // Back in Browse, the record has really been posted and is no longer in edit.
    EXPECT_EQ(lines->state(), EditGridModel::State::Browse);
    EXPECT_EQ(s->LTOT->text(), "208.80");
    EXPECT_EQ(s->LIVA->text(), "28.80");

    s->BBSAVE->click();
    EXPECT_EQ(messages.last(), "Datos Guardados correctamente");
    // The line must store null for the discount, not 0, and keep 90 as its price; the header's
    // DESCUENTO is read as 0.
    EXPECT_EQ(readCommitted(path, "SELECT COUNT(*) FROM DET_COMPRA WHERE FACTURA='F-9' AND IMPORTE_DESC_UNI IS NULL "
                                  "AND PRECIO_SD=90")
                  .toInt(),
              1);
    EXPECT_DOUBLE_EQ(readCommitted(path, "SELECT TOTAL FROM DEUDAS WHERE FACTURA='F-9'").toDouble(), 208.80);
    EXPECT_DOUBLE_EQ(readCommitted(path, "SELECT IVA FROM DEUDAS WHERE FACTURA='F-9'").toDouble(), 28.80);
    EXPECT_DOUBLE_EQ(readCommitted(path, "SELECT DESCUENTO FROM DEUDAS WHERE FACTURA='F-9'").toDouble(), 0);
    EXPECT_DOUBLE_EQ(readCommitted(path, "SELECT IMPORTE FROM CARTERA_PROV WHERE FOLIO='F-9'").toDouble(), 208.80);
    window->close();
    QApplication::processEvents();
}

namespace {

// The capture on a company of the private server, whose attachments the test ends as a restart
// of the server or an administrator ends them.
class TFCAP_FACOnServer : public TFCAP_FACTest {
protected:
    void SetUp() override
    {
        // Skipping returns from SetUp before anything is created. TearDown still runs, so it has
        // to cope with an empty dmod, and resetting an empty pointer does nothing.
        if (!TestServer::installed())
            GTEST_SKIP() << "sin servidor Firebird";
        // Must exist before the base SetUp, which calls the freshDatabase override below and so
        // uses server.
        server = std::make_unique<TestServer>();
        TFCAP_FACTest::SetUp();
        // A second product, so that a capture can hold two lines with different materials and
        // stock can be checked for each.
        execCommitted(path, "INSERT INTO PRODUCTO_GRAL (CIA, MATERIAL, NOMBRE) VALUES (1, 'P2', 'AZUCAR KG')");
        execCommitted(path, "INSERT INTO MATERIA (CIA, MATERIAL, CB, NOMBRE, FACTOR_CONV, UNIDAD, P_V_MOST, IVA, "
                            "PORC_IVA, IEPS, STATUS) VALUES (1, 'P2', '7502001', 'AZUCAR KG', 1, 1, 200, '1', 16, "
                            "'0', 1)");
    }
    void TearDown() override
    {
        // Members of the derived class are destroyed before those of the base, so server would go
        // before dmod. Idle connections and dmod are therefore released here, while the server is
        // still running.
        IdleConnections::closeAll();
        dmod.reset();  // before the server stops
    }
    QString freshDatabase() override { return server->freshCompany("captura_sin_servidor"); }

    void endAttachments() { server->endAttachments(path); }
    // Runs a counting query on committed data; the SQL has to name the invoice as :FAC.
    int count(const QString& sql, const QString& factura)
    {
        return readCommitted(path, sql, {{"FAC", factura}}).toInt();
    }

    // "CONTINUAR" on invoice factura of series A, then a line of 2 × 90 plus VAT per barcode,
    // each typed in the grid and posted.
    void typeLines(TFCAP_FAC* s, const QString& factura, const QStringList& barcodes)
    {
        s->EDFAC->setText(factura);
        s->EDSERIE->setText("A");
        s->BitBtn2->click();
        EditGridModel* lines = s->lines();
        for (const QString& barcode : barcodes) {
            s->EDCB->setText(barcode);
            QTest::keyClick(s->EDCB, Qt::Key_Return);
            // The scanned line is taken to be the last one, so quantity and price go to that row.
            const int row = lines->recordCount() - 1;
            lines->setData(lines->index(row, kCantidad), 2);
            lines->setData(lines->index(row, kPrecioSinImpuestos), 90);
            lines->post();
        }
    }

    std::unique_ptr<TestServer> server;
};

// What a message says of a lost server.
bool saysNoServer(const QString& message) { return message.contains(db::kNoServer); }

}  // namespace

// The server ends the attachment while the capture's open transaction holds two typed lines.
// Whatever the user does next answers that the server is gone or works, the try after it works,
// the lines stay on the screen, and the purchase is stored once and whole: its lines, its stock
// entries and the layers of what it entered, the stock agreeing with the ledger and the open layers.
TEST_F(TFCAP_FACOnServer, ACaptureWhoseTransactionTheServerEndedWorksAtTheNextTry)
{
    // One user action to try after the connection is lost. act may run twice, the second time as
    // the retry.
    struct Case {
        const char* action;
        std::function<void(TFCAP_FAC*)> act;
        int lines;  // on the screen and stored after the action worked
    };
    const QList<Case> cases{
        {"CODIGO",
         [](TFCAP_FAC* s) {
             // Scans a third line, so 3 lines are expected even if the first try fails.
             s->EDCB->setText("7501001");
             QTest::keyClick(s->EDCB, Qt::Key_Return);
         },
         3},
        {"CONTINUAR", [](TFCAP_FAC* s) { s->BitBtn2->click(); }, 2},
        {"CANTIDAD",
         [](TFCAP_FAC* s) {
             EditGridModel* lines = s->lines();
             s->DBGdet->setCurrentIndex(lines->index(0, kCantidad));
             lines->setData(lines->index(0, kCantidad), 3);
             // Moving to the other row leaves the edited one, so its new quantity is posted
             // without a click on the navigator.
             s->DBGdet->setCurrentIndex(lines->index(1, kCantidad));
         },
         2},
        {"GUARDAR PARCIALMENTE", [](TFCAP_FAC* s) { s->Parcial_save->click(); }, 2},
        {"GUARDAR", [](TFCAP_FAC* s) { s->BBSAVE->click(); }, 2},
    };
    TFMAIN main(*dmod);
    TFCAP_FAC* s = open(main);
    ASSERT_NE(s, nullptr);
    int invoice = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.action);
        // The cases share one screen, so each uses its own invoice, F-1 to F-5, and must end saved
        // for the next to start with a free header.
        const QString factura = "F-" + QString::number(++invoice);
        messages.clear();
        typeLines(s, factura, {"7501001", "7502001"});
        // The capture has to be free of errors before the connection is cut, or a later failure
        // could come from the typing.
        ASSERT_EQ(messages.filter("error", Qt::CaseInsensitive), QStringList());
        ASSERT_EQ(s->lines()->recordCount(), 2);
        endAttachments();

        messages.clear();
        c.act(s);
        // Collects messages that mention an error or the lost server. One that does both appears
        // twice, which does no harm to the checks.
        const QStringList failures = messages.filter("error", Qt::CaseInsensitive) + messages.filter(db::kNoServer);
        for (const QString& failure : failures)
            EXPECT_TRUE(saysNoServer(failure)) << failure.toStdString();
        if (!failures.isEmpty()) {
            // A failed try may not lose the typed lines, since the retry depends on them.
            EXPECT_GE(s->lines()->recordCount(), 2);
            messages.clear();
            c.act(s);
            EXPECT_EQ(messages.filter("error", Qt::CaseInsensitive) + messages.filter(db::kNoServer), QStringList());
        }
        // If the action itself saved the invoice, a second save would find the screen cleared.
        // Otherwise the line count is checked first and GUARDAR stores the purchase.
        if (!messages.contains("Datos Guardados correctamente")) {
            EXPECT_EQ(s->lines()->recordCount(), c.lines);
            messages.clear();
            s->BBSAVE->click();
            EXPECT_TRUE(messages.contains("Datos Guardados correctamente")) << messages.join('|').toStdString();
        }
        // Exactly one header: a retry that repeated work already stored would show here as 2.
        EXPECT_EQ(count("SELECT COUNT(*) FROM DEUDAS WHERE FACTURA=:FAC AND STATUS=0", factura), 1);
        EXPECT_EQ(count("SELECT COUNT(*) FROM DET_COMPRA WHERE FACTURA=:FAC", factura), c.lines);
        EXPECT_EQ(count("SELECT COUNT(*) FROM MOVALM WHERE VALE=:FAC AND STATUS=6", factura), c.lines);
        // Layers are compared with the lines that have a quantity, because the CODIGO case scans a
        // line for which no quantity is typed.
        EXPECT_EQ(count("SELECT COUNT(*) FROM DET_INV_PEPS WHERE FACTURA=:FAC", factura),
                  count("SELECT COUNT(*) FROM DET_COMPRA WHERE FACTURA=:FAC AND CANTIDAD > 0", factura));
        EXPECT_EQ(count("SELECT COUNT(*) FROM CARTERA_PROV WHERE FOLIO=:FAC", factura), 1);
        // The stored total has to equal the rounded sum of its lines. In the CANTIDAD case that is
        // (3 + 2) x 104.4 = 522.00.
        EXPECT_EQ(count("SELECT COUNT(*) FROM DEUDAS D WHERE FACTURA=:FAC AND TOTAL = (SELECT ROUND(SUM(PRECIO * "
                        "CANTIDAD), 2) FROM DET_COMPRA L WHERE L.FACTURA=D.FACTURA)",
                        factura),
                  1);
    }
    // Checked after the five invoices, so a movement entered twice or lost in one of them would
    // upset the balance.
    for (const QString product : {"P1", "P2"}) {
        const QVariantMap p{{"VMAT", product}};
        const double stock =
            readCommitted(path, "SELECT FINAL FROM EXISTENCIA WHERE ALMACEN='ALM1' AND MATERIAL=:VMAT", p).toDouble();
        // Without this, a stock, ledger and layers all at zero would agree and pass.
        EXPECT_GT(stock, 0) << product.toStdString();
        // The ledger adds movements with a status below 20, such as the purchase entries with 6,
        // and subtracts the others.
        EXPECT_DOUBLE_EQ(readCommitted(path,
                                       "SELECT SUM(IIF(STATUS<20,CANTIDAD,-CANTIDAD)) FROM MOVALM WHERE ALMACEN='ALM1' "
                                       "AND MATERIAL=:VMAT",
                                       p)
                             .toDouble(),
                         stock)
            << product.toStdString();
        // What is left in the layers, entered less taken out, has to give the same stock.
        EXPECT_DOUBLE_EQ(readCommitted(path,
                                       "SELECT SUM(CANTIDAD_ENT-CANTIDAD_SAL) FROM DET_INV_PEPS WHERE ALMACEN='ALM1' "
                                       "AND PRODUCTO=:VMAT",
                                       p)
                             .toDouble(),
                         stock)
            << product.toStdString();
    }
    window->close();
    QApplication::processEvents();
}
