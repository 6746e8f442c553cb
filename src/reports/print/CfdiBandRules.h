#pragma once
#include <QFont>
#include <QList>
#include <QString>

namespace rpt {
class Band;
}
class TConceptos;
class TXMLNode;

// Band routines shared by the printed CFDI 4.0 forms (letter size and roll ticket). They work
// on the forms' own components, found by name in the band handed to them:
//   the concept line: QRLCANT_, QRLUNI_, QRLID, QRLDESC_, QRLCODIGO, QRLPRECIO_, QRLIMPORTE_DESC,
//   QRLTOT_, with its child band of per-concept tax pairs QRLIMP<k> (rate and tax, or a title)
//   and QRLIMPIMP<k> (amount or value), k from 1.
namespace CfdiBandRules {

// The height of a text laid out in rows of a fixed number of characters: the row height times
// the rows needed, rounded up, never less than one row.
int getheightCalculado(const QString& cadena, int numCaracteresXRenglon, int vheightDefualt);

// A CFDI date-time "2024-03-05T14:07:09" as printed: "2024-03-05 14:07:09", or
// "05/03/2024 14:07:09" when the format text is not empty (whatever it holds).
QString get_fromato_fechahora(const QString& vfechahr, const QString& vformatdate);

// The height in pixels of a text broken into lines at words within vWidth pixels, measured in
// the font it prints with (the label's).
int get_height_from_cad(const QString& vcad, int vWidth, const QFont& font);

// An amount text as the CFDI forms print it: "###,###,##0." with that many decimals
// (1234.5 with 2 gives 1,234.50). Raises the conversion message when it is not a number.
QString money(const QString& amount, int decimals);

// A rate or quota times 100 in its shortest form, shifted on its decimal text so no binary
// rounding shows: "0.160000" gives 16, "0.265000" 26.5, "0.080000" 8. An empty text (an exempt
// tax) stays empty. Raises the conversion message when it is not a number.
QString ratePercent(const QString& tasaOCuota);

// The child elements of that local name, in document order; none under a null handle.
QList<TXMLNode> children(const TXMLNode& parent, const QString& localName);

// "ISR" for 001, "IVA" for 002, "IEPS" for 003, else "VALOR NO ENCONTRADO EN CATALOGO".
QString taxName(const QString& impuesto);

// Disables and empties the tax pairs 1 to `pairs` of the band (names matched ignoring case).
void CLEAN_ETIQUETAS_IMPUESTOS_PRODUCTOS(rpt::Band& taxBand, int pairs);

// One tax as a pair shows it.
struct TaxPair {
    QString caption;  // "%16-IVA"
    QString amount;   // "$160.00"
};

// Puts the taxes into the pairs firstPair..lastPair of the band, enabled, in order; taxes beyond
// the last pair continue on added rows of the same pairs (each pair's label grows by rowHeight
// per row). Nothing is written outside those pairs. Returns the rows used (0 for no taxes).
int fillTaxPairs(rpt::Band& taxBand, int firstPair, int lastPair, const QList<TaxPair>& taxes, double rowHeight);

// The concept line of the letter-size CFDI 4.0 forms with eight tax pairs: quantity with two
// decimals, money amounts, the line as high as its description needs (rows of 70 characters,
// 16 pixels each), the concept's transferred taxes in pairs 1 to 7 (further ones on added rows)
// and the tax object in pair 8; the tax band is 0 high for a concept without transferred taxes.
class ConceptLine {
public:
    // The line band must have the tax band as its child. The concepts and decimals are read at
    // each print, so the form may fill them after creating this.
    ConceptLine(rpt::Band& line, TConceptos& partes, const int& decimals);
    // The line's before-print: fills the band from the concept at `index`.
    void print(int index);

    static constexpr int kPairs = 8;
    static constexpr double kTaxRowHeight = 12;

private:
    rpt::Band& line_;
    TConceptos& partes_;
    const int& decimals_;
};

}  // namespace CfdiBandRules
