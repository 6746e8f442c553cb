/*
 * Drives the two dialogs that collect a sale, one working out change from cash and vouchers, the
 * other gathering payment lines until a debt is covered. Each fixture sets parameters, lists and
 * amounts first and shows the dialog last; control comes back while it is still open, so a test
 * types into it directly and learns from isVisible() whether it closed. An outcome is checked in
 * the labels, in result() and in the shared dmod->CAMBIO, while refusals are read from messages.
 */
#include "SaleUiFixture.h"
#include "core/ui/TGridModel.h"
#include "sales/ui/TFCAMBIO.h"
#include "sales/ui/TFCOBROVENTA.h"
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>

namespace {

class CashDialogTest : public SaleUiFixture {
protected:
    // Opens the dialog on a total of 432.50, the figure behind the sums in these tests; the caller
    // owns what is returned.
    std::unique_ptr<TFCAMBIO> open(bool vouchers, bool checkReceived)
    {
        // Both switches are written before the dialog is built, so they are in place whether it
        // reads them at construction or later.
        dmod->PARAMS.insert("HABILITAR_PAGO_VALES", vouchers ? "S" : "N");
        dmod->PARAMS.insert("COMPROBAR_CAMBIO", checkReceived ? "S" : "N");
        auto d = std::make_unique<TFCAMBIO>();
        d->setImporte("432.50");
        showAndWait(*d);
        return d;
    }
    // Replaces the text by keystrokes. Without clear() the digits would join the old text. They
    // arrive one at a time, so the edit holds 5 and 50 on the way to 500.
    static void type(QLineEdit* edit, const QString& text)
    {
        edit->clear();
        QTest::keyClicks(edit, text);
    }
};

class PaymentDialogTest : public SaleUiFixture {
protected:
    // Opens the dialog on a debt with three payment types. tipoVenta 0 is used for the sales paid
    // now and 1 for the credit sale; type is the key of the payment type to start on, not its
    // position.
    std::unique_ptr<TFCOBROVENTA> open(int tipoVenta, double debt, const QString& type = "0")
    {
        auto d = std::make_unique<TFCOBROVENTA>();
        // The three lists run in parallel: position 1 is key 6, TARJETA, in each. The combo box is
        // filled from the same list, so its index leads back to the key.
        d->LIST_D_TP.LIST_CVE = {"0", "6", "9"};
        d->LIST_D_TP.LIST_DATO = {"EFECTIVO", "TARJETA", "VALES"};
        d->LIST_D_TP.LISTA_S = {"0=EFECTIVO", "6=TARJETA", "9=VALES"};
        d->CBTIPO_PAGO->addItems(d->LIST_D_TP.LIST_DATO);
        d->SET_TIPOVENTA(tipoVenta);
        d->setDeudaOr(debt);
        d->SET_DEUDA(debt);
        // Runs after the lists and the debt are set, because it starts the dialog on a type that
        // must already be in the combo box.
        d->ACTION_INI_dATA(type);
        showAndWait(*d);
        return d;
    }
    // Adds one payment line as a user would: type, amount, Enter. typeIndex is the position in the
    // combo box, so 1 gives the line with key 6.
    static void pay(TFCOBROVENTA& d, int typeIndex, const QString& amount)
    {
        d.CBTIPO_PAGO->setCurrentIndex(typeIndex);
        d.EDIMPORTE->clear();
        QTest::keyClicks(d.EDIMPORTE, amount);
        QTest::keyClick(d.EDIMPORTE, Qt::Key_Return);
    }
    // Flattens the first three columns of each payment line, key, name and amount, into text such
    // as "6 TARJETA 300.00", so a whole grid compares in one expectation.
    static QStringList grid(const TFCOBROVENTA& d)
    {
        QStringList rows;
        const QAbstractItemModel* m = d.SGPAGOS->model();
        for (int i = 0; i < m->rowCount(); ++i)
            rows << m->index(i, 0).data().toString() + " " + m->index(i, 1).data().toString() + " "
                        + m->index(i, 2).data().toString();
        return rows;
    }
};

}  // namespace

TEST_F(CashDialogTest, ChangeOfTheCashReceived)
{
    auto d = open(false, false);
    EXPECT_EQ(d->windowTitle(), "PAGO DE CUENTA");
    EXPECT_FALSE(d->EDVALES->isVisible());
    EXPECT_EQ(d->LTOTAL->text(), "432.50");
    type(d->EDRECIBO, "500");
    EXPECT_EQ(d->LCAMBIO->text(), "67.50");
    // 400 is 32.50 short of the total. The dialog shows it as negative change and refuses only on
    // accepting, putting the focus back on the amount.
    type(d->EDRECIBO, "400");
    EXPECT_EQ(d->LCAMBIO->text(), "-32.50");
    QTest::keyClick(d->EDRECIBO, Qt::Key_Return);  // without vouchers Enter accepts
    EXPECT_EQ(messages, QStringList{"ERROR EL CAMBIO ES NEGATIVO"});
    EXPECT_TRUE(d->isVisible());
    EXPECT_TRUE(d->EDRECIBO->hasFocus());
    EXPECT_FALSE(d->result().goAhead);

    type(d->EDRECIBO, "500");
    d->bbaceptar->click();
    EXPECT_FALSE(d->isVisible());
    EXPECT_TRUE(d->result().goAhead);
    // The cash part is what the sale keeps, 432.50, not the 500 handed over.
    EXPECT_DOUBLE_EQ(d->result().cashPart, 432.5);
    EXPECT_EQ(dmod->CAMBIO.VCAMBIO, "67.50");
    EXPECT_EQ(dmod->CAMBIO.VRECIBO, "500");
}

TEST_F(CashDialogTest, VouchersAboveTheTotalBlockAcceptingAndCashPlusVouchersHandBackTheCashPart)
{
    auto d = open(true, true);
    EXPECT_TRUE(d->EDVALES->isVisible());
    // 500 in vouchers passes the total of 432.50, which disables the accept button; Enter must not
    // get round that.
    type(d->EDVALES, "500");
    EXPECT_EQ(messages.last(), "Error : No puede ser mayor la cantidad en vales que el total a pagar");
    EXPECT_FALSE(d->bbaceptar->isEnabled());
    QTest::keyClick(d->EDVALES, Qt::Key_Return);
    EXPECT_TRUE(d->isVisible());

    messages.clear();
    // Zeros lift the voucher block, but with COMPROBAR_CAMBIO on, accepting still demands an
    // amount received.
    type(d->EDRECIBO, "0");
    type(d->EDVALES, "0");
    EXPECT_TRUE(d->bbaceptar->isEnabled());
    d->bbaceptar->click();
    EXPECT_EQ(messages, QStringList{"Error FAVOR DE INGRESAR LA CANTIDAD RECIBIDA DEL CLIENTE "});
    EXPECT_TRUE(d->isVisible());

    type(d->EDRECIBO, "350");
    QTest::keyClick(d->EDRECIBO, Qt::Key_Return);  // on to the vouchers
    EXPECT_TRUE(d->EDVALES->hasFocus());
    type(d->EDVALES, "100");
    // 350 in cash plus 100 in vouchers is 450, and 450 less 432.50 leaves 17.50.
    EXPECT_EQ(d->LCAMBIO->text(), "17.50");
    EXPECT_EQ(d->LCOMISION->text(), ".00");
    EXPECT_EQ(d->LTOTAL->text(), "432.50");
    QTest::keyClick(d->EDVALES, Qt::Key_Return);
    EXPECT_FALSE(d->isVisible());
    const CollectionResult& r = d->result();
    EXPECT_TRUE(r.goAhead);
    EXPECT_DOUBLE_EQ(r.vouchers, 100);
    EXPECT_DOUBLE_EQ(r.voucherCommission, 0);
    // Vouchers come off the total first: 432.50 less 100 leaves 332.50 in cash. VRECIBO below
    // holds the 450 of both together.
    EXPECT_DOUBLE_EQ(r.cashPart, 332.5);
    EXPECT_EQ(dmod->CAMBIO.VCAMBIO, "17.50");
    EXPECT_EQ(dmod->CAMBIO.VRECIBO, "450");
    EXPECT_EQ(dmod->CAMBIO.VVALES, "100");
}

TEST_F(CashDialogTest, EscapeGivesNoGoAhead)
{
    auto d = open(true, false);
    // A total with a thousands separator must be read whole: 2000 less 1,234.50 is 765.50.
    d->setImporte("1,234.50");
    type(d->EDRECIBO, "2000");
    EXPECT_EQ(d->LCAMBIO->text(), "765.50");
    QTest::keyClick(d->EDRECIBO, Qt::Key_Escape);
    EXPECT_FALSE(d->isVisible());
    EXPECT_FALSE(d->result().goAhead);
    // The change was on screen, yet Escape leaves the shared record empty.
    EXPECT_EQ(dmod->CAMBIO.VCAMBIO, "");
}

TEST_F(PaymentDialogTest, CardThenCashCoverTheDebtWithChange)
{
    auto d = open(0, 432.50, "6");
    EXPECT_EQ(d->windowTitle(), "COBRO VENTA");
    EXPECT_EQ(d->CBTIPO_PAGO->currentText(), "TARJETA");
    EXPECT_FALSE(d->CHBANTICIPO->isEnabled());
    EXPECT_FALSE(d->BTNACEPTAR->isEnabled());
    EXPECT_FALSE(d->FRAME_COMISION->isVisible());
    pay(*d, 1, "300");
    EXPECT_EQ(d->LADEUDO->text(), "132.50");
    EXPECT_FALSE(d->BTNACEPTAR->isEnabled());
    // The card left 132.50 owing, so 200 in cash gives 67.50 back. The line shows the 200
    // received, while IMPORTE_REAL keeps only the 132.50 that pays the debt.
    pay(*d, 0, "200");
    EXPECT_TRUE(messages.isEmpty()) << messages.join("|").toStdString();
    EXPECT_EQ(grid(*d), QStringList({"6 TARJETA 300.00", "0 EFECTIVO 200.00"}));
    ASSERT_EQ(d->payments().lines().size(), 2);
    EXPECT_DOUBLE_EQ(d->payments().lines()[1].IMPORTE_REAL, 132.5);
    EXPECT_EQ(d->LRECIBE->text(), "500.00");
    EXPECT_EQ(d->LCAMBIO->text(), "67.50");
    EXPECT_EQ(d->LADEUDO->text(), "0");
    EXPECT_TRUE(d->BTNACEPTAR->isEnabled());
    EXPECT_TRUE(d->BTNACEPTAR->hasFocus());
    QTest::keyClick(d.get(), Qt::Key_F3);
    EXPECT_FALSE(d->isVisible());
    EXPECT_TRUE(d->result().goAhead);
    EXPECT_EQ(dmod->CAMBIO.DATA_PAGOS.size(), 2);
    EXPECT_DOUBLE_EQ(dmod->CAMBIO.R_RECIBO, 500);
    EXPECT_DOUBLE_EQ(dmod->CAMBIO.R_CAMBIO, 67.5);
}

// A cash sale opens in the amount: digits typed at once go there and Enter adds the cash line.
TEST_F(PaymentDialogTest, CashSaleOpensWithTheCursorInTheAmount)
{
    auto d = open(0, 290, "0");
    ASSERT_EQ(d->focusWidget(), d->EDIMPORTE);
    // The keys go to whichever widget has the focus, so a dialog opening elsewhere fails here.
    QTest::keyClicks(d->focusWidget(), "600");
    QTest::keyClick(d->focusWidget(), Qt::Key_Return);
    EXPECT_EQ(grid(*d), QStringList{"0 EFECTIVO 600.00"});
    EXPECT_EQ(d->LCAMBIO->text(), "310.00");
}

TEST_F(PaymentDialogTest, RefusedLinesAndDuplicatedTypes)
{
    auto d = open(0, 432.50);
    // A card line may not pass the debt of 432.50, since only cash gives change; the refused line
    // is not added.
    pay(*d, 1, "500");
    EXPECT_EQ(messages, QStringList{"Error NO SE PUEDE REBASAR EL IMPORTE CON OTRO TIPO DE PAGO..."});
    EXPECT_TRUE(grid(*d).isEmpty());
    messages.clear();
    // Two card lines and one of cash make 500, enough to cover the debt. The repeated type is
    // therefore caught on accepting, not while adding.
    pay(*d, 1, "200");
    pay(*d, 1, "100");
    pay(*d, 0, "200");
    QTest::keyClick(d.get(), Qt::Key_F3);
    EXPECT_EQ(messages, QStringList{"Validacion no puede haber dos o mas tipos de la misma forma de pago"});
    EXPECT_TRUE(d->isVisible());
    // Row 1 is the second card line. Removing it leaves 400 against 432.50, so accepting is
    // blocked again.
    d->SGPAGOS->setCurrentIndex(d->SGPAGOS->model()->index(1, 0));
    QTest::keyClick(d.get(), Qt::Key_F7);
    EXPECT_EQ(grid(*d), QStringList({"6 TARJETA 200.00", "0 EFECTIVO 200.00"}));
    EXPECT_FALSE(d->BTNACEPTAR->isEnabled());
    QTest::keyClick(d.get(), Qt::Key_Escape);
    EXPECT_FALSE(d->isVisible());
    EXPECT_FALSE(d->result().goAhead);
}

TEST_F(PaymentDialogTest, CommissionOfThePaymentTypeRaisesTheDebt)
{
    dmod->PARAMS.insert("ALLOW_ADD_PORC_COBRO_BY_TP", "S");
    dmod->PARAMS.insert("COMISION_COBRO_TP_6", "0.03");
    // 3% of 432.50 is 12.975, charged as 13.00; the second case checks the rounding to cents.
    for (const auto& [debt, commission, total] :
         {std::tuple{1000.0, "30.00", "1,030.00"}, {432.50, "13.00", "445.50"}}) {
        auto d = open(0, debt);
        EXPECT_TRUE(d->FRAME_COMISION->isVisible());
        d->CBTIPO_PAGO->setCurrentIndex(1);
        EXPECT_EQ(d->ST_COMISION->text(), commission);
        EXPECT_EQ(d->LTOTAL->text(), total);
        EXPECT_EQ(d->LCOMISION->text(), "COMISION   %3");
        // Going to cash takes the commission off and returning to the card puts it back once, so
        // it does not pile up.
        d->CBTIPO_PAGO->setCurrentIndex(0);
        EXPECT_EQ(d->ST_COMISION->text(), ".00");
        d->CBTIPO_PAGO->setCurrentIndex(1);
        pay(*d, 1, QString::number(debt + (debt == 1000 ? 30 : 13)));
        QTest::keyClick(d.get(), Qt::Key_F3);
        EXPECT_TRUE(d->result().goAhead);
        EXPECT_DOUBLE_EQ(d->result().cardCommission, debt == 1000 ? 30 : 13);
    }
}

TEST_F(PaymentDialogTest, ACreditSaleAcceptsWithoutLines)
{
    auto d = open(1, 432.50, "0");
    EXPECT_EQ(d->EDIMPORTE->text(), "0");
    EXPECT_FALSE(d->EDIMPORTE->isEnabled());
    EXPECT_FALSE(d->CBTIPO_PAGO->isEnabled());
    EXPECT_TRUE(d->CHBANTICIPO->isEnabled());
    EXPECT_TRUE(d->BTNACEPTAR->isEnabled());
    EXPECT_TRUE(d->BTNACEPTAR->hasFocus());
    // The down payment box unlocks the type and amount of a credit sale; clearing it locks them
    // again, and the sale is accepted with no payment lines.
    d->CHBANTICIPO->setChecked(true);
    EXPECT_TRUE(d->EDIMPORTE->isEnabled());
    EXPECT_TRUE(d->CBTIPO_PAGO->isEnabled());
    d->CHBANTICIPO->setChecked(false);
    EXPECT_FALSE(d->EDIMPORTE->isEnabled());
    d->BTNACEPTAR->click();
    EXPECT_FALSE(d->isVisible());
    EXPECT_TRUE(d->result().goAhead);
    EXPECT_TRUE(dmod->CAMBIO.DATA_PAGOS.isEmpty());
}
