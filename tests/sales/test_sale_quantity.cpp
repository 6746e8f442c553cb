#include "TillTicket.h"
#include "inventory/rules/PendingLayers.h"
#include "support/TestDb.h"
#include <cmath>
#include <gtest/gtest.h>

namespace {

// A company with the till's five products at 116.00, 100 of each in stock at 10.00, and a till.
class SaleQuantity : public ::testing::Test {
protected:
    void SetUp() override
    {
        path = TestDb::freshCopy("cantidad");
        till::prepareCompany(path, TestDb::USER_LINE, TestDb::PASSWORD_LINE, 100, 10);
        cashier = std::make_unique<till::Till>(path, TestDb::USER_LINE, TestDb::PASSWORD_LINE, "CAJA1");
    }

    double scalar(const QString& sql)
    {
        const double value = till::scalar(cashier->screen(), sql, sql.contains(":VMAT") ? "T1" : "");
        TCON_DB::COMMIT(&cashier->screen(), false);
        return value;
    }
    double shortfall()
    {
        return scalar("SELECT COALESCE(SUM(CANTIDAD-CANTIDAD_DEV),0) FROM DET_INV_PEPS_SAL WHERE ALMACEN='ALM1' "
                      "AND PRODUCTO=:VMAT AND ID_PEPS IS NULL");
    }
    double openLayers() { return till::stockWays(cashier->screen(), "T1").layers; }
    // stock = ledger = open layers - pending shortfall, and no layer work left waiting.
    void expectBalanced(double expectedStock)
    {
        const till::StockWays units = till::stockWays(cashier->screen(), "T1");
        EXPECT_DOUBLE_EQ(units.stock, expectedStock);
        EXPECT_DOUBLE_EQ(units.ledger, expectedStock);
        EXPECT_DOUBLE_EQ(units.layers - shortfall(), expectedStock);
        EXPECT_GE(units.layers, 0);
        EXPECT_TRUE(units.layers == 0 || shortfall() == 0) << "open layers beside a shortfall";
        EXPECT_TRUE(PendingLayers::list(cashier->screen()).isEmpty());
        TCON_DB::COMMIT(&cashier->screen(), false);
    }

    QString path;
    std::unique_ptr<till::Till> cashier;
};

}  // namespace

TEST(SaleLineEntryQuantity, TheTypedQuantityIsANumberACashierTypes)
{
    const struct {
        const char* typed;
        double quantity;
        const char* shown;
    } cases[] = {
        {"3", 3, "3"},     {" 2.5 ", 2.5, "2.5"}, {"abc", 1, "1"}, {"", 1, "1"}, {"nan", 1, "1"},
        {"NaN", 1, "1"},   {"inf", 1, "1"},       {"-inf", 1, "1"}, {"1e999", 1, "1"}, {"-5", -5, "-5"},
        {"1e12", 1e12, "1000000000000"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        EXPECT_EQ(SaleLineEntry::quantity(c.typed), c.quantity);
        EXPECT_EQ(SaleLineEntry::quantityText(c.typed), c.shown);
    }
}

// Quantities no line can hold are refused before anything is written: the exit folio keeps its
// lines and the stock is untouched.
TEST_F(SaleQuantity, AQuantityNoLineCanHoldIsRefusedAndNothingIsAdded)
{
    const double refused[] = {-5, 0, 0.0000001, -0.0, 9999999.9991, 1e12, 8620690, std::nan(""), HUGE_VAL};
    const int folSal = cashier->enterTicket(2, {"T2"});
    for (double quantity : refused) {
        SCOPED_TRACE(quantity);
        try {
            cashier->enterTicket(quantity, {"T1"});
            ADD_FAILURE() << "accepted";
        } catch (const AppError& e) {
            EXPECT_EQ(e.message(), SaleLineEntry::kBadQuantity);
        }
        TCON_DB::ROLLBACK(&cashier->screen());
    }
    EXPECT_DOUBLE_EQ(scalar("SELECT COUNT(*) FROM SAL_PROD WHERE PRODUCTO=:VMAT"), 0);

    // The largest quantity whose line stays within a thousand million is taken, and sold.
    const int largest = cashier->enterTicket(8620689, {"T1"});
    EXPECT_DOUBLE_EQ(scalar("SELECT SUM(KGS) FROM SAL_PROD WHERE PRODUCTO=:VMAT"), 8620689);
    cashier->saveCash(largest);
    cashier->saveCash(folSal);
    EXPECT_DOUBLE_EQ(scalar("SELECT SUM(TOTAL) FROM VENTA WHERE TIPO_DOC=2"), 8620689 * 116.0 + 232);
    expectBalanced(100 - 8620689);
}

// What a cashier types before the asterisk becomes the line's quantity through the quantity field:
// what is not a number sells 1, a quantity no line holds is refused.
TEST_F(SaleQuantity, TypedPrefixesBecomeTheLinesQuantity)
{
    const struct {
        const char* prefix;
        double quantity;  // 0: refused
    } cases[] = {{"1,5", 1}, {"abc", 1}, {"nan", 1}, {"inf", 1}, {"-1", 0},
                 {"0", 0},   {"2", 2},   {"2.5", 2.5}, {"1e3", 1000}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.prefix);
        const double typed = SaleLineEntry::quantity(SaleLineEntry::quantityText(c.prefix));
        try {
            const int folSal = cashier->enterTicket(typed, {"T1"});
            EXPECT_EQ(c.quantity, scalar(QString("SELECT KGS FROM SAL_PROD WHERE FOLIO=%1").arg(folSal)));
        } catch (const AppError& e) {
            EXPECT_EQ(c.quantity, 0);
            EXPECT_EQ(e.message(), SaleLineEntry::kBadQuantity);
            TCON_DB::ROLLBACK(&cashier->screen());
        }
    }
}

// Selling more than there is stores the ticket, records what the layers could not give as a
// shortfall, and the next entry settles it.
TEST_F(SaleQuantity, SellingMoreThanTheStockLeavesAShortfallTheNextEntrySettles)
{
    cashier->saveCash(cashier->enterTicket(200, {"T1"}));
    expectBalanced(-100);
    EXPECT_DOUBLE_EQ(openLayers(), 0);
    EXPECT_DOUBLE_EQ(shortfall(), 100);

    till::enterStock(path, TestDb::USER_LINE, TestDb::PASSWORD_LINE, {"T1"}, 60, "ENTRADA1");
    expectBalanced(-40);
    EXPECT_DOUBLE_EQ(shortfall(), 40);

    till::enterStock(path, TestDb::USER_LINE, TestDb::PASSWORD_LINE, {"T1"}, 90, "ENTRADA2");
    expectBalanced(50);
    EXPECT_DOUBLE_EQ(shortfall(), 0);
    EXPECT_DOUBLE_EQ(openLayers(), 50);
}

// 100 in stock in one layer at 10.00 and 200 sold: the 100 units without a layer wait as the
// shortfall, and the next purchase settles them at its own cost.
TEST_F(SaleQuantity, AnOversoldSaleTakesItsShortUnitsAtTheNextPurchasesCost)
{
    const int folSal = cashier->enterTicket(200, {"T1"});
    cashier->saveCash(folSal);
    expectBalanced(-100);
    EXPECT_DOUBLE_EQ(openLayers(), 0);
    EXPECT_DOUBLE_EQ(shortfall(), 100);

    till::enterStock(path, TestDb::USER_LINE, TestDb::PASSWORD_LINE, {"T1"}, 150, "F-77", 12.00,
                     MovCode::ENTRADA_FACTURA);
    expectBalanced(50);
    EXPECT_DOUBLE_EQ(shortfall(), 0);
    EXPECT_DOUBLE_EQ(openLayers(), 50);
    EXPECT_DOUBLE_EQ(scalar("SELECT SUM(CANTIDAD_ENT-CANTIDAD_SAL) FROM DET_INV_PEPS WHERE ALMACEN='ALM1' "
                            "AND PRODUCTO=:VMAT AND PRECIO_COMPRA=12"),
                     50);
    const QString taken = QString("SELECT SUM(CANTIDAD-CANTIDAD_DEV) FROM DET_INV_PEPS_SAL WHERE ALMACEN='ALM1' "
                                  "AND PRODUCTO=:VMAT AND VALE='%1' AND PRECIO_COMPRA=")
                              .arg(folSal);
    EXPECT_DOUBLE_EQ(scalar(taken + "10"), 100);
    EXPECT_DOUBLE_EQ(scalar(taken + "12"), 100);
    EXPECT_DOUBLE_EQ(scalar(QString("SELECT P_COMPRA FROM MOVALM_DET WHERE VALE='%1' AND MATERIAL=:VMAT").arg(folSal)),
                     11);
}
