/*
 * Checks how SalePayments turns a sale's total into payment rows: the rounding of the amount, the
 * dialog that a save opens, and the rows left in the sale with or without that dialog. The calls
 * write into a TVENTAGRAL, filling VLIST_FORMASPAGO and VPAGO_VALES.
 */
#include "sales/records/TVENTAGRAL.h"
#include "sales/rules/SalePayments.h"
#include <gtest/gtest.h>

TEST(SalePayments, TheAmountCollectedIsTheTotalToTheCentNotTheLabelsRounding)
{
    // 58.125 is exact in binary, so it is a true half cent and must go up to 58.13; 100.004 drops
    // to 100.
    const struct {
        double total;
        double collected;
    } cases[] = {{99.95, 99.95}, {290, 290}, {100.004, 100}, {58.125, 58.13}};
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(SalePayments::amountToCollect(c.total), c.collected) << c.total;
}

TEST(SalePayments, TheCashRowIsTheCashPartAndAPaymentTypeWithoutDialogPaysTheWhole)
{
    // One record serves all three calls, so each must replace what the one before left: the cash
    // row goes when vouchers pay all 290, and the vouchers return to 0 at the end.
    TVENTAGRAL v;
    CollectionResult withVouchers;
    withVouchers.vouchers = 100;
    withVouchers.cashPart = 190;
    SalePayments::fromCashDialog(withVouchers, 1, v);
    ASSERT_EQ(v.VLIST_FORMASPAGO.size(), 1);
    EXPECT_EQ(v.VLIST_FORMASPAGO[0].ID_FORMAPAGO, 0);
    EXPECT_DOUBLE_EQ(v.VLIST_FORMASPAGO[0].MONTO, 190);
    EXPECT_DOUBLE_EQ(v.VPAGO_VALES, 100);

    CollectionResult allVouchers;
    allVouchers.vouchers = 290;
    SalePayments::fromCashDialog(allVouchers, 1, v);
    EXPECT_TRUE(v.VLIST_FORMASPAGO.isEmpty());

    SalePayments::withoutDialog(4, 290, 1, v);
    ASSERT_EQ(v.VLIST_FORMASPAGO.size(), 1);
    EXPECT_EQ(v.VLIST_FORMASPAGO[0].ID_FORMAPAGO, 4);
    EXPECT_DOUBLE_EQ(v.VLIST_FORMASPAGO[0].MONTO, 290);
    EXPECT_DOUBLE_EQ(v.VPAGO_VALES, 0);
}

TEST(SalePayments, TheDialogASaveOpensFollowsCobroEfectivoTheSaleKindAndThePaymentType)
{
    using D = SalePayments::Dialog;
    // With cobroEfectivo on, a sale kind or payment type other than 0 means no dialog; with it
    // off, only the document type decides.
    const struct {
        bool cobroEfectivo;
        int saleKind, paymentType, tipoDoc;
        D dialog;
    } cases[] = {
        {true, 0, 0, 2, D::Cash},   {true, 0, 0, 1, D::Cash},          {true, 1, 99, 2, D::None},
        {true, 0, 4, 2, D::None},   {false, 0, 0, 2, D::PaymentLines}, {false, 1, 99, 1, D::PaymentLines},
        {false, 0, 0, 10, D::None}, {false, 0, 0, 3, D::None},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SalePayments::dialogFor(c.cobroEfectivo, c.saleKind, c.paymentType, c.tipoDoc), c.dialog)
            << c.cobroEfectivo << " " << c.saleKind << " " << c.paymentType << " " << c.tipoDoc;

    // Without a dialog only a cash sale under "COBRO_EFECTIVO" collects now, all of it.
    TVENTAGRAL v;
    SalePayments::withoutDialog(true, 0, 4, 289.996, 1, v);
    ASSERT_EQ(v.VLIST_FORMASPAGO.size(), 1);
    EXPECT_DOUBLE_EQ(v.VLIST_FORMASPAGO[0].MONTO, 290);
    SalePayments::withoutDialog(true, 1, 99, 290, 1, v);
    EXPECT_TRUE(v.VLIST_FORMASPAGO.isEmpty());
    SalePayments::withoutDialog(false, 0, 0, 290, 1, v);
    EXPECT_TRUE(v.VLIST_FORMASPAGO.isEmpty());
}
