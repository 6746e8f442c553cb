/*
 * Answers what still stands against one customer document, and words it for a message. The credit
 * notes come from CreditNoteRoom and the payment documents from a query here, both as entries of
 * one type, so the same formatter serves the two lists. The code only reads.
 */
#include "finance/rules/RelatingCfdi.h"
#include "core/base/Rounding.h"
#include "core/base/TCON_DB.h"
#include "platform/db/Query.h"
#include <QStringList>

namespace {

constexpr int PAYMENT_DOCUMENT = 10;
constexpr int CANCELLED = 5;

}  // namespace

RelatingCfdi RelatingCfdi::of(const CreditNoteRoom::Document& document, TCON_DB& conn)
{
    return {CreditNoteRoom::notesInForce(document, conn), paymentsInForce(document, conn)};
}

QList<RelatingCfdi::InForce> RelatingCfdi::paymentsInForce(const CreditNoteRoom::Document& document, TCON_DB& conn)
{
    db::Query q;
    conn.SET_PROPERTIES(q);
    // Grouping by the payment document turns several payments of one document into one entry:
    // 60.00 and 40.00 inside P-1 come out as P-1 with 100.00. IS DISTINCT FROM keeps payment
    // documents whose STATUS is null, which a plain <> would drop.
    q.setSQL("SELECT V.SERIE,V.FOLIO,SUM(D.IMPPAGADO) FROM FAC_ELEC_PAGO_DET D JOIN VENTA V ON V.FOLIO_SAL=D.FOL_SAL "
             "AND V.CIA=:VCIA AND V.TIPO_DOC=:VPAYMENT_DOCUMENT WHERE D.TD=:VTD AND D.SERIE=:VSERIE AND "
             "D.FOLIO=:VFOLIO AND V.STATUS IS DISTINCT FROM :VCANCELLED GROUP BY V.SERIE,V.FOLIO "
             "ORDER BY V.SERIE,V.FOLIO");
    q.bind("VCIA", document.cia).bind("VPAYMENT_DOCUMENT", PAYMENT_DOCUMENT).bind("VTD", document.tipoDoc);
    q.bind("VSERIE", document.serie).bind("VFOLIO", QString::number(document.folio)).bind("VCANCELLED", CANCELLED);
    QList<InForce> payments;
    for (q.open(); !q.eof(); q.next())
        payments << InForce{q.field(0).asString().trimmed(), q.field(1).asInt(),
                            roundHalfAwayFromZero(q.field(2).asDouble(), 2)};
    return payments;
}

QString RelatingCfdi::listed() const
{
    QStringList kinds;
    if (!notes.isEmpty())
        kinds << "NOTAS DE CREDITO " + CreditNoteRoom::listed(notes);
    if (!payments.isEmpty())
        kinds << "PAGOS " + CreditNoteRoom::listed(payments);
    return kinds.join("; ");
}
