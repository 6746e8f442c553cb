#pragma once
#include <QString>

class TCON_DB;

// The line and header rewrites of an extra discount on a stored document, on the caller's
// connection; nothing is committed.
class tDescuendoExtraDao {
public:
    // One line's discount percent, unit discount and unit price with taxes.
    static void updateDescuentoExtra(int cia, const QString& serie, int folio, TCON_DB& conn, double totalmiva,
                                     double importeDescuento, double porcDescuento, int ctrl, int tipoDoc);
    // Each line's price without VAT and taxes from its price with taxes and its product's tax data
    // (the product of the line's barcode, else the first one of its product key; a line whose
    // product left the catalog keeps its own), then the header's SUBTOTAL, IVA and IEPS as the
    // sums of the lines' unit amounts times their quantities, each at cents (halves to even).
    static void fixImpuestos(int cia, int tipoDoc, int folio, TCON_DB& conn, const QString& serie);
    // The barcode of the first presentation of the product key; empty when none.
    static QString FIND_OTHER_PROD(const QString& product, TCON_DB& conn);
};
