#pragma once
#include "core/records/TPROD_SATBEAN.h"
#include <QString>
#include <QVariant>

class TCON_DB;

// The corrections an administrator makes to a saved sale document's CFDI data before it is
// stamped: header values, the SAT keys of its products and its taxes. Whether the document is
// stamped is asked again in the transaction of each save, under a lock on its sale row, so a
// document another workstation stamped meanwhile is refused.
class DocumentCorrection {
public:
    struct Documento {
        int cia = 1;
        int tipoDoc = 0;
        int folio = 0;
        QString serie;
    };
    enum class Campo { Condiciones, MetodoPago, Moneda, UsoCfdi, Relacion };

    static inline const QString kREFUSAL = "NO SE PUEDED ACUALIZAR LOS DATOS DE ESTE DOCUMENTO";

    // Whether a stamp of the document is stored, looked up by the document itself (its kind,
    // folio and series as the note the CFDI was made from).
    static bool stamped(const Documento& doc, TCON_DB& conn);

    // Writes one header column and commits conn; raises kREFUSAL, writing nothing, once stamped.
    static void saveHeader(const Documento& doc, Campo campo, const QVariant& value, TCON_DB& conn);

    // Gives the line's product the SAT key (and the local catalog its description) in the
    // lines' transaction; nothing is committed.
    static void setProductKey(int cia, const QString& producto, const TPROD_SATBEAN& key, TCON_DB& lines);
    // Commits the lines' transaction; once stamped, rolls it back and raises kREFUSAL.
    static void saveProductKeys(const Documento& doc, TCON_DB& lines);

    // A payment document's complement rows as corrected are what it states: the receivable payments
    // it reported are freed and those its rows name now are reported by it, as its save reports
    // them (TCTAXCOB::UPDATE_PAGOS_WITH_DOCTOPAGO: the paid documents held, one cancelled or a
    // payment another payment document in force reports refused), in conn's transaction, nothing
    // committed. A document of another kind reports none.
    static void linkPayments(const Documento& doc, int folSal, TCON_DB& conn);

    // Recomputes the lines' prices and taxes from their totals and the products' current rates,
    // their tax rows where the document has them, and the header's taxes, and commits; a stamped
    // document is left untouched (false).
    static bool recomputeTaxes(const Documento& doc, TCON_DB& lines);

private:
    // Locks the sale row in conn's transaction and answers whether it is stamped.
    static bool stampedUnderLock(const Documento& doc, TCON_DB& conn);
};
