#pragma once
#include "core/records/TTAXES.h"

// The amounts of one document line at cents, as the SAT checks each concept: its amount without
// VAT (IEPS included), its VAT and its IEPS are its quantity times the unit's, each at cents; its
// amount without taxes and its total are their differences and sums, so the line adds up to the
// same total whether its IEPS goes apart or in its price, and whether its discount is shown or
// taken off its price. The sale screen's totals, the save and the CFDI's concepts read a line
// through this one computation.
struct SaleLineFigures {
    double net = 0;  // without VAT, IEPS included
    double vat = 0;
    double ieps = 0;
    double base = 0;      // without taxes: the net amount less the IEPS
    double total = 0;     // the net amount and the VAT
    // The amount before the discount at cents less the amount after it: without taxes, or with the
    // IEPS when that goes in the price (not broken out), as the CFDI's concept carries it.
    double discount = 0;

    // quantity units at the unit's price without VAT (IEPS included), VAT, IEPS at iepsRate (a
    // fraction) and discount without taxes, with the IEPS apart or in the price. The IEPS lies within the bounds the SAT takes for the
    // amount without taxes it leaves at its rate (that amount less and plus half a cent, times the
    // rate, truncated and rounded up); at a rate above 1 the quantity's IEPS at cents may fall a
    // cent outside them, and moves to the nearer bound.
    static SaleLineFigures of(double quantity, double netUnit, double vatUnit, double iepsUnit, double iepsRate,
                              double discountUnit = 0, bool iepsApart = true);
    // quantity units of the breakdown of one unit (P_SIN_IVA, IVA, IEPS at PORC_IEPS,
    // DESCUENTOS_SIN_IMPUESTOS).
    static SaleLineFigures of(const TTAXES& unit, double quantity, bool iepsApart = true);

    // A line as FAC_DET stores it, per unit.
    struct Stored {
        double cantidad = 0;
        double precio = 0;  // without VAT, IEPS included
        double iva = 0, ieps = 0;
        double porcIeps = 0;     // percent
        double puSd = 0;         // without taxes, before the discount
        double importeDesc = 0;  // the discount with taxes
    };
    // The discount without taxes of one unit as a line stores it: its price before the discount
    // less its price without taxes (the price without VAT less the IEPS). The save breaks a unit
    // down to it, so the line read back gives the figures its sale summed.
    static double unitDiscount(double precio, double ieps, double puSd) { return puSd - (precio - ieps); }
    // The stored line's figures; a line carries a discount when it stores one and its price before it.
    static SaleLineFigures of(const Stored& line, bool iepsApart);

    // Whether quantity units of a unit figure give back the amount at cents by the program's
    // rounding and by the database's ROUND alike: their product is the amount at cents and lands
    // not on half a cent (nor within a hair of it), where rounding the binary product (as the
    // program does) and rounding its decimal value (as ROUND does) part by a cent.
    static bool givesBack(double quantity, double unit, double amount);
    // The unit figure a line of quantity units stores for an amount: the unit where they give it
    // back, else the amount over the quantity, which they give back by every rounding.
    static double unitGivingBack(double quantity, double unit, double amount);
};
