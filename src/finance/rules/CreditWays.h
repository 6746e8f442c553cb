#pragma once
#include <QString>

class CreditNoteRoom;
class TCON_DB;

// Where money still to be credited on a document can go, the one answer every message that sends
// such money somewhere gives: a typed line on a credit note while the notes' room takes it
// (CreditNoteRoom), a note in the office's "DOCUMENTO" while the invoice's balance covers it and the
// office lists its customer (ManualDocuments), a payment in "RECEPCION PAGO" while its receivable
// owes it (PaymentReception). A message names these ways and no other.
class CreditWays {
public:
    // %1: the note a typed line goes in ("ESTA NOTA").
    static inline const QString kTypedLine = "UNA PARTIDA TECLEADA EN %1";
    static inline const QString kOfficeNote = "UNA NOTA DE CREDITO EN \"DOCUMENTO\" (C. X COBRAR)";
    static inline const QString kPayment = "UN PAGO EN \"RECEPCION PAGO\" (C. X COBRAR)";

    // The ways that take the amount of the room's document once a note of taken (about to be
    // saved) has credited it first.
    static CreditWays of(const CreditNoteRoom& room, double amount, double taken, TCON_DB& conn);

    // "CON UNA PARTIDA TECLEADA EN ESTA NOTA, CON UNA NOTA DE CREDITO EN ... O CON UN PAGO EN ...",
    // typedIn naming the note a typed line goes in; empty when no way takes it.
    QString said(const QString& typedIn) const;

    bool typedLine = false;
    bool officeNote = false;
    bool payment = false;
};
