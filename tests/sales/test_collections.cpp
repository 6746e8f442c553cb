/*
 * Checks the arithmetic and refusals of taking payment at a till, with no database involved. One
 * group feeds typed cash and voucher texts to a CashCollection; the other builds up payment lines
 * in a PaymentCollection, whose applied amounts are worked out against the debt. Both end in
 * accept, which either fills a TCAMBIO record and returns a CollectionResult or throws an AppError
 * whose text is compared word for word. Most amounts are measured against one sale of 432.50, so
 * the expected figures can be followed by hand.
 */
#include "core/records/TCAMBIO.h"
#include "platform/base/AppError.h"
#include "sales/rules/CashCollection.h"
#include "sales/rules/PaymentCollection.h"
#include "support/PrintTo.h"
#include <cmath>
#include <gtest/gtest.h>

namespace {

// An empty return means that work finished without an AppError, so comparing with "" asserts
// acceptance. Other exception types are not caught here and fail the test.
QString raised(const std::function<void()>& work)
{
    try {
        work();
    } catch (const AppError& e) {
        return e.message();
    }
    return {};
}

}  // namespace

TEST(CashCollection, ChangeAndTheCashPartHandedToTheSave)
{
    // Change is received plus vouchers minus 432.50, and the cash part is 432.50 minus the
    // vouchers, whatever was handed over. With 350 and 100: 350 + 100 - 432.50 = 17.50 change, 450
    // as recibo and 432.50 - 100 = 332.50 in cash.
    const struct {
        const char* received;
        const char* vouchers;
        double change;
        const char* error;  // empty: accepted
        const char* shownChange;
        const char* recibo;
        double cashPart;
    } cases[] = {
        {"500", "", 67.5, "", "67.50", "500", 432.5},
        {"400", "", -32.5, "ERROR EL CAMBIO ES NEGATIVO", "", "", 0},
        {"350", "100", 17.5, "", "17.50", "450", 332.5},
        {"", "100", -332.5, "", "0", "100", 332.5},  // vouchers alone: the rest is the cash line
        {"0", "432.50", 0, "", "0", "432.5", 0},     // all in vouchers: no cash line
        {"0", "500", 67.5, "Error : No puede ser mayor la cantidad en vales que el total a pagar", "", "", 0},
        {"abc", "", -432.5, "ERROR EL CAMBIO ES NEGATIVO", "", "", 0},
        {"0", "0", -432.5, "Error FAVOR DE INGRESAR LA CANTIDAD RECIBIDA DEL CLIENTE ", "", "", 0},
        // A negative amount is no amount: the cash line never grows past the sale's amount.
        {"", "-50", -432.5, "", "0", "0", 432.5},
        {"500", "-50", 67.5, "", "67.50", "500", 432.5},
        {"-500", "", -432.5, "ERROR EL CAMBIO ES NEGATIVO", "", "", 0},
        // Nor is an amount no till takes: above a thousand million, or no finite number.
        {"1e308", "", -432.5, "ERROR EL CAMBIO ES NEGATIVO", "", "", 0},
        {"1000000000.01", "", -432.5, "ERROR EL CAMBIO ES NEGATIVO", "", "", 0},
        {"inf", "", -432.5, "ERROR EL CAMBIO ES NEGATIVO", "", "", 0},
        {"nan", "", -432.5, "ERROR EL CAMBIO ES NEGATIVO", "", "", 0},
        {"500", "1e308", 67.5, "", "67.50", "500", 432.5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.received) + " / " + c.vouchers);
        CashCollection cash(432.50);
        cash.setReceived(c.received);
        cash.setVouchers(c.vouchers);
        EXPECT_DOUBLE_EQ(cash.change(), c.change);
        TCAMBIO record;
        // A marker value: if it is still there after a refusal, accept threw before writing the
        // change.
        record.VCAMBIO = "antes";
        CollectionResult result;
        EXPECT_EQ(raised([&] { result = cash.accept(true, record); }), c.error);
        if (*c.error) {
            EXPECT_FALSE(result.goAhead);
            EXPECT_EQ(record.VCAMBIO, "antes");
            continue;
        }
        EXPECT_TRUE(result.goAhead);
        EXPECT_EQ(record.VCAMBIO, c.shownChange);
        EXPECT_EQ(record.VRECIBO, c.recibo);
        // The record keeps the voucher text as typed, so "-50" stays "-50" although it takes
        // nothing off the cash part.
        EXPECT_EQ(record.VVALES, c.vouchers);
        EXPECT_DOUBLE_EQ(result.vouchers, CashCollection::readAmount(c.vouchers));
        EXPECT_DOUBLE_EQ(result.voucherCommission, 0);
        EXPECT_DOUBLE_EQ(result.cashPart, c.cashPart);
    }
}

TEST(CashCollection, NothingReceivedIsAcceptedWhenChangeIsNotChecked)
{
    // Change here is -432.50, which the checked mode refuses; unchecked, it is shown as "0" and
    // the whole sale goes to the cash part.
    CashCollection cash(432.50);
    TCAMBIO record;
    const CollectionResult result = cash.accept(false, record);
    EXPECT_TRUE(result.goAhead);
    EXPECT_EQ(record.VCAMBIO, "0");
    EXPECT_EQ(record.VRECIBO, "0");
    EXPECT_DOUBLE_EQ(result.cashPart, 432.5);
}

TEST(CashCollection, VouchersAboveTheTotalAndTheShownAmounts)
{
    CashCollection cash(432.50);
    // Vouchers equal to the total are still within it; only a larger amount exceeds it.
    cash.setVouchers("432.50");
    EXPECT_FALSE(cash.vouchersExceedTotal());
    cash.setVouchers("500");
    EXPECT_TRUE(cash.vouchersExceedTotal());
    EXPECT_DOUBLE_EQ(cash.commission(), 0);
    EXPECT_DOUBLE_EQ(cash.total(), 432.5);
    EXPECT_EQ(CashCollection::format(1234567.5), "1,234,567.50");
    EXPECT_EQ(CashCollection::format(-32.5), "-32.50");
    EXPECT_DOUBLE_EQ(CashCollection::readAmount(" 12.5 "), 12.5);
    // A thousands separator makes the text unreadable as an amount, so what format returns for
    // large figures cannot be fed back to readAmount.
    EXPECT_DOUBLE_EQ(CashCollection::readAmount("1,000"), 0);
    // The upper limit is inclusive: one cent more reads as 0.
    EXPECT_DOUBLE_EQ(CashCollection::readAmount("1000000000"), 1e9);
    EXPECT_DOUBLE_EQ(CashCollection::readAmount("1000000000.01"), 0);
}

TEST(PaymentCollection, CardThenCashAppliesOnlyWhatIsOwed)
{
    PaymentCollection pay;
    pay.setDebtBeforeCommission(432.50);
    pay.setDebt(432.50);
    pay.add(6, "TARJETA", 300);
    EXPECT_FALSE(pay.canAccept());
    EXPECT_DOUBLE_EQ(pay.owed(), 132.5);
    // Previews the change for an amount not yet added: 200 - 132.50 = 67.50. No line is created by
    // asking.
    EXPECT_DOUBLE_EQ(pay.change(200), 67.5);
    pay.add(0, "EFECTIVO", 200);
    ASSERT_EQ(pay.lines().size(), 2);
    EXPECT_DOUBLE_EQ(pay.lines()[0].importe, 300);
    EXPECT_DOUBLE_EQ(pay.lines()[0].IMPORTE_REAL, 300);
    EXPECT_EQ(pay.lines()[1].DESC_PAGO, "EFECTIVO");
    EXPECT_DOUBLE_EQ(pay.lines()[1].importe, 200);
    // A line holds both the amount handed over (200) and the part applied to the debt (132.50);
    // the difference is the change.
    EXPECT_DOUBLE_EQ(pay.lines()[1].IMPORTE_REAL, 132.5);
    EXPECT_DOUBLE_EQ(pay.paid(), 500);
    EXPECT_DOUBLE_EQ(pay.change(), 67.5);
    EXPECT_DOUBLE_EQ(pay.owed(), 0);
    EXPECT_TRUE(pay.canAccept());

    // Paid in full: a further amount adds nothing.
    pay.add(0, "EFECTIVO", 10);
    EXPECT_EQ(pay.lines().size(), 2);

    TCAMBIO record;
    const CollectionResult result = pay.accept(record);
    EXPECT_TRUE(result.goAhead);
    EXPECT_DOUBLE_EQ(result.cardCommission, 0);
    EXPECT_EQ(record.DATA_PAGOS.size(), 2);
    EXPECT_DOUBLE_EQ(record.R_RECIBO, 500);
    EXPECT_DOUBLE_EQ(record.R_CAMBIO, 67.5);
}

TEST(PaymentCollection, RefusalsLeaveTheLinesAsTheyWere)
{
    PaymentCollection pay;
    pay.setDebtBeforeCommission(432.50);
    pay.setDebt(432.50);
    // Type 0 may go above what is owed, since the excess becomes change; type 6 may not.
    EXPECT_EQ(raised([&] { pay.add(6, "TARJETA", 500); }),
              "Error NO SE PUEDE REBASAR EL IMPORTE CON OTRO TIPO DE PAGO...");
    // Zero and negative amounts are dropped silently, whereas the non-finite ones below raise an
    // error for both types.
    pay.add(6, "TARJETA", 0);
    pay.add(6, "TARJETA", -5);
    for (double amount : {std::nan(""), HUGE_VAL, -HUGE_VAL})
        for (qint16 type : {0, 6})
            EXPECT_EQ(raised([&] { pay.add(type, "PAGO", amount); }), PaymentCollection::kNotAnAmount);
    EXPECT_TRUE(pay.lines().isEmpty());
    EXPECT_FALSE(pay.canAccept());

    pay.add(6, "TARJETA", 100);
    pay.add(6, "TARJETA", 100);
    pay.add(0, "EFECTIVO", 300);
    TCAMBIO record;
    // A line already in the record shows whether a refused accept touches it, and later whether an
    // accepted one replaces it.
    record.DATA_PAGOS.append(TDATA_PAGO());
    // The repeated form of payment is caught on accept, not on add, so both card lines could be
    // entered.
    EXPECT_EQ(raised([&] { pay.accept(record); }),
              "Validacion no puede haber dos o mas tipos de la misma forma de pago");
    EXPECT_EQ(record.DATA_PAGOS.size(), 1);

    // Positions count from zero: this takes out the second card line, leaving 100 + 300 and 32.50
    // owed. Position 7 does not exist and is ignored.
    pay.remove(1);
    pay.remove(7);
    pay.add(6, "TARJETA", 32.5);
    EXPECT_EQ(raised([&] { pay.accept(record); }),
              "Validacion no puede haber dos o mas tipos de la misma forma de pago");
    pay.remove(2);
    pay.add(9, "VALES", 32.5);
    EXPECT_TRUE(pay.accept(record).goAhead);
    // Three lines, not four: accept replaced the line that was there before.
    EXPECT_EQ(record.DATA_PAGOS.size(), 3);
}

TEST(PaymentCollection, TakingALineOutAppliesTheOthersAgain)
{
    PaymentCollection pay;
    pay.setDebtBeforeCommission(432.50);
    pay.setDebt(432.50);
    pay.add(6, "TARJETA", 100);
    pay.add(0, "EFECTIVO", 400);
    EXPECT_DOUBLE_EQ(pay.lines()[1].IMPORTE_REAL, 332.5);
    // With the card gone, the cash line applies its full 400 instead of 332.50, leaving 32.50 for
    // the next line.
    pay.remove(0);
    EXPECT_DOUBLE_EQ(pay.lines()[0].IMPORTE_REAL, 400);
    pay.add(6, "TARJETA", 32.5);
    double applied = 0;
    for (const TDATA_PAGO& line : pay.lines())
        applied += line.IMPORTE_REAL;
    EXPECT_DOUBLE_EQ(applied, 432.5);

    // So does a commission that changes the debt.
    pay.setDebtBeforeCommission(400);
    // The debt becomes 400 + 40 = 440; the lines apply in order, 400 and then 32.50, so 7.50 stays
    // owed.
    pay.applyCommissionRate(0.1);
    EXPECT_DOUBLE_EQ(pay.debt(), 440);
    EXPECT_DOUBLE_EQ(pay.lines()[0].IMPORTE_REAL, 400);
    EXPECT_DOUBLE_EQ(pay.lines()[1].IMPORTE_REAL, 32.5);
    // Back at 400, the first line covers everything; the second stays in the list with nothing
    // applied.
    pay.applyCommissionRate(0);
    EXPECT_DOUBLE_EQ(pay.lines()[0].IMPORTE_REAL, 400);
    EXPECT_DOUBLE_EQ(pay.lines()[1].IMPORTE_REAL, 0);
}

TEST(PaymentCollection, ACashSaleNotPaidInFullIsRefusedAndACreditSaleAcceptsEmpty)
{
    PaymentCollection cash;
    cash.setDebt(432.50);
    cash.add(0, "EFECTIVO", 100);
    TCAMBIO record;
    // A leftover figure: the refused accept still resets it to 0, so the caller must not expect
    // the old value to survive.
    record.R_RECIBO = 9;
    EXPECT_EQ(raised([&] { cash.accept(record); }), "NO ESTA COMPLETO EL PAGO, VERIFICAR ");
    EXPECT_TRUE(record.DATA_PAGOS.isEmpty());
    EXPECT_DOUBLE_EQ(record.R_RECIBO, 0);

    PaymentCollection credit;
    // Sale kind 1 can be accepted with no lines although 432.50 is owed.
    credit.setSaleKind(1);
    credit.setDebt(432.50);
    EXPECT_TRUE(credit.canAccept());
    const CollectionResult result = credit.accept(record);
    EXPECT_TRUE(result.goAhead);
    EXPECT_TRUE(record.DATA_PAGOS.isEmpty());
    EXPECT_DOUBLE_EQ(record.R_RECIBO, 0);
}

TEST(PaymentCollection, CommissionOfThePaymentTypeRoundsToOneDecimal)
{
    // 432.50 at 0.03 is 12.975, rounded to 13.0; 12.50 at 0.5 is 6.25, which gives 6.2, not 6.3. A
    // negative rate counts as no commission.
    const struct {
        double debt;
        double rate;
        double commission;
        double newDebt;
    } cases[] = {{1000, 0.03, 30.0, 1030.0},
                 {432.50, 0.03, 13.0, 445.5},
                 {432.50, 0, 0, 432.50},
                 {432.50, -1, 0, 432.50},
                 {12.5, 0.5, 6.2, 18.7}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.debt) + " " + std::to_string(c.rate));
        PaymentCollection pay;
        pay.setDebtBeforeCommission(c.debt);
        pay.setDebt(c.debt);
        // An earlier rate must leave no trace: each one is applied to the debt before commission,
        // so 1000 goes to 1050 and then to 1030, without compounding.
        pay.applyCommissionRate(0.05);
        pay.applyCommissionRate(c.rate);
        EXPECT_DOUBLE_EQ(pay.commission(), c.commission);
        EXPECT_DOUBLE_EQ(pay.debt(), c.newDebt);
    }
    PaymentCollection pay;
    pay.setDebtBeforeCommission(1000);
    pay.setDebt(1000);
    pay.applyCommissionRate(0.03);
    // The card may cover 1030 because the limit is the debt with its commission included.
    pay.add(6, "TARJETA", 1030);
    TCAMBIO record;
    EXPECT_DOUBLE_EQ(pay.accept(record).cardCommission, 30);
}
