#pragma once
#include <QString>

// The texts a CFDI 4.0 gets from numbers, as the system's masks write them, and its numbers read
// back. Every rounding here is half away from zero. Hundreds of values go through these for
// each document, so they work on the digits directly.
namespace cfditext {

// Rounded to the decimals and written "############0." with that many zeros: an amount.
QString money(double value, int decimals);
// The shortest decimal text that reads back as the same number ("12.5", "1160").
QString shortest(double value);
// Rounded to 6 decimals, "#######0.000000": a tax rate.
QString rate(double value);
// Rounded to 6 decimals, "##########0.000000": a unit price or a tax per unit.
QString unitValue(double value);
// Rounded to a whole number, "##############0": the quantities and prices of a payment document.
QString whole(double value);
// The number of a text; raises the conversion message when it is none.
double number(const QString& text);

}  // namespace cfditext
