#pragma once
#include "finance/records/TPAGOS.h"
#include <QDateTime>
#include <QList>
#include <QString>

class TCON_DB;

// The invoice a credit note on services credits ("DOC. REL."): an active invoice (kind 1) whose
// CFDI is stamped and in force (CreditNoteRoom::cfdiInForceSql), named by the payment record the
// screen fills (its VTD_OR, VSERIE_OR and VFOLIO_OR); the picker lists the note's customer's. Reads
// on the caller's connection in its transaction.
namespace ServiceCreditNote {

inline const QString kRelation = "01";  // c_TipoRelacion: credit note of the related documents
// %1: what "DOC. REL." lists (Invoice::listed, joined by ", ").
inline const QString kNone = "Error: LA NOTA DE CREDITO NO DICE QUE FACTURA ACREDITA: ELIJA EN \"DOC. REL.\" UNA "
                             "FACTURA TIMBRADA DEL CLIENTE, ANTES DE GUARDAR: %1";
inline const QString kNoneListed = "Error: LA NOTA DE CREDITO NO DICE QUE FACTURA ACREDITA Y \"DOC. REL.\" NO LISTA "
                                   "NINGUNA: EL CLIENTE NO TIENE FACTURAS TIMBRADAS Y VIGENTES QUE ADMITAN UNA NOTA "
                                   "DE CREDITO";
// %1: the invoice as series-folio.
inline const QString kNotCreditable = "Error: LA FACTURA %1 NO ES UNA FACTURA ACTIVA Y TIMBRADA DEL CLIENTE DE LA "
                                      "NOTA: ELIJA OTRA EN \"DOC. REL.\"";

struct Invoice {
    QString serie;
    int folio = 0;
    QDateTime fecha;
    QString uuid;
    double left = 0;  // what notes may still credit it (CreditNoteRoom)
    QString name() const { return serie + "-" + QString::number(folio); }
    // The entry of the picker: the invoice, its date and what notes may still credit it.
    QString caption() const;
    // The invoice and what it takes, as a refusal names it.
    QString listed() const;
};

// The customer's invoices a note may credit, paid or not, that notes may still credit (at least a
// cent), newest first.
QList<Invoice> creditable(int cia, int customer, TCON_DB& conn);

// The invoice the payment record names for the customer's note; raises kNone with what the picker
// lists (kNoneListed when it lists none) when it names none, kNotCreditable when it is no active,
// stamped invoice. Whether it is the note's customer's is CreditNoteRoom's to say.
Invoice named(int cia, int customer, const TPAGOS& payment, TCON_DB& conn);

// The payment record of the invoice picked: its company, kind, series, folio, customer and UUID.
TPAGOS paymentOf(int cia, int customer, const Invoice& invoice);

}  // namespace ServiceCreditNote
