#pragma once
#include "finance/rules/CreditNoteRoom.h"
#include <QList>
#include <QString>

class TCON_DB;

// The CFDI in force that relate a document: the credit notes that credit it
// (CreditNoteRoom::notesInForce) and the payment documents (kind 10, not cancelled) whose
// complement pays it, each with what it credits or pays of it. The SAT keeps a document with such
// CFDI from being cancelled, and so do the books: whatever would cancel a document asks this, with
// the document's receivable row held (CreditNoteRoom::hold), as the save of a note or of a payment
// document holds it.
struct RelatingCfdi {
    // A CFDI in force by series and folio, with what it credits or pays of the document.
    using InForce = CreditNoteRoom::NoteInForce;

    QList<InForce> notes;
    QList<InForce> payments;

    static RelatingCfdi of(const CreditNoteRoom::Document& document, TCON_DB& conn);
    // The payment documents in force whose complement names the document among those it pays (by
    // kind, series and folio, as the complement's editor fills them from the payment picked), by
    // series and folio, each with the sum of what its payments pay of it.
    static QList<InForce> paymentsInForce(const CreditNoteRoom::Document& document, TCON_DB& conn);

    bool any() const { return !notes.isEmpty() || !payments.isEmpty(); }
    // "NOTAS DE CREDITO Z-1 (23.87); PAGOS P-1 (100.00)", each kind only when there is one.
    QString listed() const;
};
