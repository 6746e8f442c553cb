#pragma once
#include <QString>
#include <QStringList>

// The SAT's catalogs c_UsoCFDI (the receiver's regimes each use may go with) and c_RegimenFiscal
// (the kind of person each regime is for), as CFDI 4.0 has them.
namespace satreceiver {

// The uses c_UsoCFDI has, in its order.
QStringList uses();

// The regimes c_UsoCFDI lists for the use (its column "Régimen Fiscal Receptor"); empty for a
// use the catalog does not have.
QStringList regimesOfUse(const QString& uso);

// Whether c_RegimenFiscal gives the regime to a natural person ("Física") and to a legal
// person ("Moral"); both false for a regime the catalog does not have.
struct PersonKinds {
    bool fisica = false;
    bool moral = false;
};
PersonKinds kindsOfRegime(const QString& regimen);

}  // namespace satreceiver
