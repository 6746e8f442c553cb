#pragma once
#include <QString>

class TCON_DB;
class TVENTAGRAL;

// What a stored credit note (kind 3) does to the document it credits: one payment row of type 3
// ("NOTA DE CREDITO") on that document, made by the note (TD_REL 3 and the note's folio and series,
// which the note's cancellation reads to give the credit back), for exactly the note's total (in
// the note's currency), the document's receivable paid as much and, for an invoice made from
// tickets, its tickets too (TCTAXCOB::applyCreditNote). On the caller's transaction; nothing is
// committed. Raises what that refuses: a document not found, cancelled or whose CFDI is cancelled,
// a note in another currency or past what the document still takes (CreditNoteRoom).
namespace creditnote {

struct Credited {
    int tipoDoc = 0;
    int folio = 0;
    QString serie;
    QString uuid;  // the document's CFDI the note relates
};

void credit(const TVENTAGRAL& note, const Credited& document, TCON_DB& conn);

}  // namespace creditnote
