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
// An exchange rate as a schema that takes at most `decimals` decimals takes it: a plain decimal
// within them stays as typed ("17.50"); any other number is rounded half away from zero to them
// and written in fixed notation ("17.1234567" at 6 is "17.123457", "1.75e1" is "17.5"). An empty
// text, or one that is no number, comes back as it is, for the caller's own check.
QString rateText(const QString& text, int decimals);
// The decimals the SAT's schemas give the exchange rates.
inline constexpr int kTipoCambioDecimals = 6;       // TipoCambio, TipoCambioP, Pagos 1.0 TipoCambioDR
inline constexpr int kEquivalenciaDRDecimals = 10;  // Pagos 2.0 EquivalenciaDR
// The number of a text; raises the conversion message when it is none.
double number(const QString& text);

}  // namespace cfditext
