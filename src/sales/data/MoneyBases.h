#pragma once
#include "sales/data/LinesLeftToCredit.h"
#include <QList>
#include <QString>
#include <utility>

// The bases of money at cents (LinesLeftToCredit::Money): each VAT row's base with its VAT, and the
// money bearing no VAT; each IEPS row lies within one of them, or within what they all leave
// together when it fits in none alone. How a copied line's money becomes its concept
// (CopiedLineTaxes) and how a credit note takes parts of it (CreditedParts) read them here.
namespace moneybases {

using Row = LinesLeftToCredit::Row;
using Money = LinesLeftToCredit::Money;

// The key of the money bearing no VAT.
inline const QString kNoVat;
// The key of the room the bases leave together: an IEPS row that fits in no one base (a rate whose
// goods bear VAT at several rates) lies within what they all leave beside their own IEPS rows.
inline const QString kAllBases = QStringLiteral("*");

struct Base {
    QString key;            // the VAT row's key; kNoVat for the money bearing no VAT
    QString bIva, porcIva;  // its VAT flag and rate as a percentage
    double base = 0, iva = 0;
    double left = 0;  // its room less the IEPS rows placed within it
};
// The bases of the money: its VAT rows', then the money bearing no VAT.
QList<Base> basesOf(const Money& m);
// Where each IEPS row of the money lies (its key, the base's, or kAllBases): where it says, else
// where the rows fit the room of their bases (fittingPlaces); each base's room is left less what
// the rows within it alone take.
QList<std::pair<QString, QString>> placedIeps(const Money& m, QList<Base>& bases);
// The pieces of an IEPS row that lies within all the bases, one in each base that has room left
// (Base::left, then less its piece), the largest first: its money at cents, its tax in proportion.
QList<std::pair<QString, Row>> spreadOverBases(const Row& row, QList<Base>& bases);
// The money with each IEPS row naming the base placedIeps places it within.
Money withIepsPlaced(Money m);
// Whether an amount of tax lies within the bounds the SAT takes for its base at the rate (a
// fraction as a row writes it); on no base, or at a rate of 0, no tax does but none.
bool holds(double base, double importe, const QString& rate);
// The same at a rate already read as a fraction.
bool holds(double base, double importe, double rate);

}  // namespace moneybases
