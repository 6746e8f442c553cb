#pragma once
#include <QDateTime>
#include <QHash>
#include <QString>

class TCON_DB;

// Corrections that rewrite a stored document's amounts after its lines changed or its CFDI was
// stamped with other totals, on the caller's connection; nothing is committed.
class StoredSaleCorrections {
public:
    // The document's total and subtotal, and its receivable amount.
    static void fix_montos(int VCIA, double VTOT, double VSUB, const QString& vserie, int vfol, int vtd,
                           TCON_DB& VCONN);
    // Recomputes every line's price without VAT and taxes from its price with taxes and the
    // product's current tax data (a line whose barcode left the catalog keeps its own), then the
    // document's SUBTOTAL, IVA and IEPS as their sums; TOTAL stays. In a document with transferred
    // tax rows (IMPUESTOS), each line recomputed gets its rows anew from its new taxes, its IEPS
    // apart only where the document shows it apart.
    static void update_IMPUESTOS(int VCIA, int vdoc, int vfolio, const QString& VSERIE, TCON_DB& VCONN);
    // The total FIX_DATA_V states for the document once the quantities `taken` (by line number)
    // are off its lines, its lines untouched; 0 when the document does not exist.
    static double totalWithout(int VCIA, int VTIPO_DOC, int VFOLIO, const QString& vserie,
                               const QHash<int, double>& taken, TCON_DB& CON_DB);
    // The document's amounts follow its lines again, stated as its sale stated them
    // (DocumentAmounts), and the database procedure FIX_DATA_V gives its receivable the rows that
    // settle the difference, at point of sale VPV and date VFECHAMOV.
    static void FIX_DATA_V(int VCIA, int VTIPO_DOC, int VFOLIO, const QString& IDALMACEN, const QString& vserie,
                           const QString& VPV, const QDateTime& VFECHAMOV, TCON_DB& CON_DB);
};
