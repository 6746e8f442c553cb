#pragma once
#include <QString>

// A tax rate as the products and the sale lines keep it (MATERIA.PORC_IVA and PORC_IEPS,
// FAC_DET.PORC_IVA and PORC_IEPS): a percentage, 16 for VAT at 16 %, 160 for an IEPS of 160 %. A
// document's tax rows (IMPUESTOS.PORCENTAJE) and its CFDI keep the fraction at six decimals
// ("1.600000"). Each form is read as what it is, never guessed from its size: 1.6 is an IEPS of
// 1.6 % as a percentage and of 160 % as a fraction.
namespace taxrate {

double fractionOfPercent(double percent);
// A percentage's text (empty or unreadable: 0).
double fractionOfPercent(const QString& percent);
// The fraction as a tax row and a CFDI write it: six decimals.
QString fractionText(double fraction);
QString fractionTextOfPercent(double percent);
// A tax row's rate (already a fraction) at six decimals; raises when it is no number.
QString storedFractionText(const QString& fraction);

// The company's VAT (EMPRESA.IVA, the "IVA" setting) is the one rate kept in either form, 16 or
// 0.16, as a fraction: no VAT rate lies between 0 and 1 %, so its form is plain from its size.
double fractionOfVatSetting(const QString& setting);

}  // namespace taxrate
