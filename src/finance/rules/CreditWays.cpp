/*
 * Tests an amount against three destinations, each as if taken had already been credited, keeps
 * the answers as flags and turns the flags into one Spanish phrase.
 */
#include "finance/rules/CreditWays.h"
#include "finance/rules/CreditNoteRoom.h"
#include "finance/rules/ManualDocuments.h"
#include "finance/rules/PaymentReception.h"
#include <QStringList>

CreditWays CreditWays::of(const CreditNoteRoom& room, double amount, double taken, TCON_DB& conn)
{
    const CreditNoteRoom::Document& d = room.document;
    CreditWays ways;
    ways.typedLine = room.takes(taken + amount);
    ways.officeNote = ManualDocuments::takesCreditNote(conn, {d.cia, d.tipoDoc, d.serie, d.folio, {}}, taken + amount);
    // A note credited raises what was paid of the document, as a payment does.
    const std::optional<double> owed = PaymentReception::owed(conn, d.cia, d.tipoDoc, d.serie, d.folio);
    // With 100 owed and 30 taken, the payment is tested against 70; an empty owed rules the
    // payment out.
    ways.payment = owed && PaymentReception::takes(*owed - taken, amount);
    return ways;
}

QString CreditWays::said(const QString& typedIn) const
{
    QStringList ways;
    if (typedLine)
        ways << kTypedLine.arg(typedIn);
    if (officeNote)
        ways << kOfficeNote;
    if (payment)
        ways << kPayment;
    if (ways.isEmpty())
        return {};
    // Three ways read "CON A, CON B O CON C"; a single one reads "CON A".
    const QString last = ways.takeLast();
    return "CON " + (ways.isEmpty() ? last : ways.join(", CON ") + " O CON " + last);
}
