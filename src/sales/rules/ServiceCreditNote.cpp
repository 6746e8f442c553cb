/*
 * Finds the invoice that a credit note on services credits and turns it into a payment record. One
 * query serves both uses: creditable lists a customer's invoices with room left, and named looks
 * up the single invoice a payment record points to. paymentOf closes the circle, filling the same
 * series and folio fields that named reads.
 */
#include "sales/rules/ServiceCreditNote.h"
#include "core/base/FormatFloat.h"
#include "core/base/TCON_DB.h"
#include "finance/rules/CreditNoteRoom.h"
#include "platform/base/AppError.h"
#include "platform/db/Query.h"
#include <limits>

namespace ServiceCreditNote {

namespace {

constexpr int INVOICE = 1;
constexpr int ACTIVE = 0;
constexpr double kCent = 0.01;

// The company's active invoices with their CFDI stamped and in force (CreditNoteRoom: one whose
// cancellation is only requested still is), what notes may still credit each (at least minLeft),
// newest first; `also` narrows them.
QList<Invoice> invoices(int cia, double minLeft, const QString& also, const QVariantMap& params, TCON_DB& conn)
{
    db::Query q;
    conn.SET_PROPERTIES(q);
    // The outer SELECT is there so that the computed POR_ACREDITAR can be filtered by its name.
    // The inner joins drop an invoice without a stamped CFDI or without an active receivable.
    q.setSQL("SELECT * FROM (SELECT V.SERIE,V.FOLIO,V.FECHA,D.UUID,ROUND(C.IMPORTE-" + CreditNoteRoom::creditedSql()
             + ",2) AS POR_ACREDITAR FROM VENTA V "
               "JOIN FAC_ELEC_DATOS D ON D.TIPO_CFDI=V.TIPO_DOC AND D.SERIE_CFDI=V.SERIE AND D.FOLIO_CFDI=V.FOLIO "
               "AND D.UUID>'' AND "
             + CreditNoteRoom::cfdiInForceSql()
             + " "
               "JOIN CARTERA C ON C.CIA=V.CIA AND C.TIPO_DOC=V.TIPO_DOC AND C.SERIE=V.SERIE AND C.FOLIO=V.FOLIO "
               "AND C.STATUS=:VACTIVE "
               "WHERE V.CIA=:VCIA AND V.TIPO_DOC=:VINVOICE AND V.STATUS=:VACTIVE"
             + also + ") WHERE POR_ACREDITAR>=:VMIN_LEFT ORDER BY FECHA DESC,SERIE,FOLIO DESC");
    q.bind("VACTIVE", ACTIVE).bind("VCIA", cia).bind("VINVOICE", INVOICE);
    q.bind("VMIN_LEFT", minLeft);
    CreditNoteRoom::bindCredited(q);
    CreditNoteRoom::bindCfdiInForce(q);
    // Each parameter named in `also` needs its value in params, under the same name without the
    // colon.
    for (auto it = params.cbegin(); it != params.cend(); ++it)
        q.bind(it.key(), it.value());
    q.open();
    QList<Invoice> found;
    for (; !q.eof(); q.next())
        found << Invoice{q.field("SERIE").asString().trimmed(), q.field("FOLIO").asInt(), q.field("FECHA").asDateTime(),
                         q.field("UUID").asString().trimmed(), q.field("POR_ACREDITAR").asDouble()};
    return found;
}

QString money(double value) { return formatFloat("###,###,##0.00", value); }

}  // namespace

QString Invoice::caption() const
{
    return name() + "  " + fecha.toString("dd/MM/yyyy") + "  POR ACREDITAR " + money(left);
}

QString Invoice::listed() const { return name() + " POR ACREDITAR " + money(left); }

QList<Invoice> creditable(int cia, int customer, TCON_DB& conn)
{
    return invoices(cia, kCent, " AND V.CLIENTE=:VCLI", {{"VCLI", customer}}, conn);
}

Invoice named(int cia, int customer, const TPAGOS& payment, TCON_DB& conn)
{
    // Folio 0 means no invoice was chosen. The customer's creditable invoices are read only now,
    // to be named in the refusal.
    if (payment.VFOLIO_OR == 0) {
        QStringList listed;
        for (const Invoice& invoice : creditable(cia, customer, conn))
            listed << invoice.listed();
        throw AppError(listed.isEmpty() ? kNoneListed : kNone.arg(listed.join(", ")));
    }
    // The lowest double switches the minimum off, so an invoice already credited in full is still
    // found here and is not reported as inactive or unstamped. A record of another kind skips the
    // query and ends in the same refusal as an invoice not found.
    const QList<Invoice> found =
        payment.VTD_OR != INVOICE
            ? QList<Invoice>()
            : invoices(cia, std::numeric_limits<double>::lowest(), " AND V.SERIE=:VSERIE AND V.FOLIO=:VFOLIO",
                       {{"VSERIE", payment.VSERIE_OR.trimmed()}, {"VFOLIO", payment.VFOLIO_OR}}, conn);
    if (found.isEmpty())
        throw AppError(kNotCreditable.arg(payment.VSERIE_OR.trimmed() + "-" + QString::number(payment.VFOLIO_OR)));
    return found.first();
}

TPAGOS paymentOf(int cia, int customer, const Invoice& invoice)
{
    TPAGOS p;
    p.VCIA = cia;
    p.VTD_OR = INVOICE;
    p.VSERIE_OR = invoice.serie;
    p.VFOLIO_OR = invoice.folio;
    p.VCLIENTE = customer;
    // Carried along because the note's CFDI relation is made by UUID, not by series and folio.
    p.VUUID = invoice.uuid;
    return p;
}

}  // namespace ServiceCreditNote
