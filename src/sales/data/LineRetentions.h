#pragma once
#include "sales/data/SaleLineFigures.h"
#include <QList>
#include <QString>

class TTAXES;

// What one line of a document withholds its taxes on, as its CFDI concept carries it: the VAT
// on the base of its transferred VAT (its amount without VAT, its IEPS in it) when it bears VAT at
// a rate above 0; the income tax on its amount less its discount (without its IEPS when that goes
// apart). The document withholds what its lines withhold.
struct LineRetentions {
    // The VAT withheld: two thirds of 16 %.
    static constexpr double kVatRate = 0.106666;
    static inline const QString kVatRateText = "0.106666";

    double isrBase = 0;
    double vatBase = 0;

    // The line of the unit's breakdown whose figures are line, with the IEPS apart or in the price.
    static LineRetentions of(const TTAXES& unit, const SaleLineFigures& line, bool iepsApart);

    // The lines' amounts withheld at rate (a fraction) on their bases, at cents: together the sum of
    // the bases at the rate at cents; each its own base at the rate truncated or rounded up to
    // cents, which the SAT takes for its concept (the bounds of Anexo 20 on a Retencion's Importe),
    // the cents the truncations leave going to the lines whose amounts they cut most.
    static QList<double> amounts(const QList<double>& bases, double rate);
    // The document's amount: the sum of the lines' amounts.
    static double total(const QList<double>& bases, double rate);
    // The document's base: the sum of the lines' bases, at cents.
    static double base(const QList<double>& bases);
};
