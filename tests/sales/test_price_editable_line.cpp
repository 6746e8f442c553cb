/*
 * Checks how ACTUALIZAR_REGISTRO completes an edited sale line: from the column the user changed
 * it works out the price with or without taxes, and the discount as amount or percentage. A table
 * of cases covers rates given on the line, and a separate test covers an IEPS rate looked up in
 * the database.
 */
#include "SalesFixture.h"
#include "sales/rules/PriceEditableLine.h"

namespace {

class PriceEditableLineTest : public SalesFixture {};

// Of the expected line, only the two prices and the two discount fields are compared.
struct Case {
    const char* name;
    PriceEditableLine::Line in;
    // When true, precioV is worked out from pVenta by adding taxes; when false, pVenta is worked
    // out from precioV by taking them off.
    bool unitPriceWithoutTaxes;
    // When true, porcDesc gives importeDesc; when false, the amount gives the percentage.
    bool percentageEdited;
    PriceEditableLine::Line out;
};

PriceEditableLine::Line lineOf(const QString& iva, double porcIva, const QString& ieps, double porcIeps, double pVenta,
                               double precioV, double porcDesc, double importeDesc)
{
    PriceEditableLine::Line l;
    l.iva = iva;
    l.porcIva = porcIva;
    l.ieps = ieps;
    l.porcIeps = porcIeps;
    l.pVenta = pVenta;
    l.precioV = precioV;
    l.porcDesc = porcDesc;
    l.importeDesc = importeDesc;
    return l;
}

}  // namespace

TEST_F(PriceEditableLineTest, TheEditedColumnDecidesWhatFollows)
{
    // IEPS is added first and VAT on top of it: 100 x 1.08 x 1.16 = 125.28. Backwards, 116 / 1.16
    // = 100, whether the rate reads 16 or 0.16. An amount of 50 on 250 is 20 %; with a price of 0
    // there is nothing to divide by, so the percentage becomes 0.
    const QList<Case> cases{
        {"percentage gives the amount", lineOf("0", 0, "0", 0, 0, 250, 10, 0), false, true,
         lineOf("0", 0, "0", 0, 250, 250, 10, 25)},
        {"amount gives the percentage", lineOf("0", 0, "0", 0, 0, 250, 0, 50), false, false,
         lineOf("0", 0, "0", 0, 250, 250, 20, 50)},
        {"no price, no percentage", lineOf("0", 0, "0", 0, 0, 0, 35, 50), false, false,
         lineOf("0", 0, "0", 0, 0, 0, 0, 50)},
        {"unit price with VAT", lineOf("1", 16, "0", 0, 100, 0, 0, 0), true, false,
         lineOf("1", 16, "0", 0, 100, 116, 0, 0)},
        {"unit price with VAT and IEPS", lineOf("1", 16, "1", 8, 100, 0, 0, 0), true, false,
         lineOf("1", 16, "1", 8, 100, 125.28, 0, 0)},
        {"price without VAT", lineOf("1", 16, "0", 0, 0, 116, 0, 0), false, false,
         lineOf("1", 16, "0", 0, 100, 116, 0, 0)},
        {"a VAT rate as a fraction", lineOf("1", 0.16, "0", 0, 0, 116, 0, 0), false, false,
         lineOf("1", 0.16, "0", 0, 100, 116, 0, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A copy, because the call changes the line in place and the case is const.
        PriceEditableLine::Line line = c.in;
        PriceEditableLine::ACTUALIZAR_REGISTRO(line, c.unitPriceWithoutTaxes, c.percentageEdited, *conn);
        EXPECT_NEAR(line.pVenta, c.out.pVenta, 1e-9);
        EXPECT_NEAR(line.precioV, c.out.precioV, 1e-9);
        EXPECT_NEAR(line.porcDesc, c.out.porcDesc, 1e-9);
        EXPECT_NEAR(line.importeDesc, c.out.importeDesc, 1e-9);
    }
}

// An IEPS charged by degrees (GRADOS) takes its rate from the tax table.
TEST_F(PriceEditableLineTest, AnIepsByDegreesComesFromTheTaxTable)
{
    // The rate applies to a range of degrees, and the 12 set below falls between 0 and 14.
    execSql(*conn, "INSERT INTO IMPUESTO (IMPUESTO, LIMITE_INF, LIMITE_SUP, VALOR) VALUES ('IEPS', 0, 14, 26.5)");
    PriceEditableLine::Line line = lineOf("1", 16, "1", 0, 100, 0, 0, 0);
    line.grados = 12;
    PriceEditableLine::ACTUALIZAR_REGISTRO(line, true, false, *conn);
    EXPECT_NEAR(line.precioV, 146.74, 1e-9);  // 100 + 26.50 IEPS, then 16 % VAT on 126.50
}
