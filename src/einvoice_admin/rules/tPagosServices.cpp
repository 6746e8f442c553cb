/*
 * Finds the documents settled by several payments and words them for a warning. Query rows become
 * document references, each distinct reference has its payments read once, and those with enough
 * payments are turned into text.
 */
#include "einvoice_admin/rules/tPagosServices.h"
#include "core/base/Rounding.h"
#include "core/base/TCON_DB.h"
#include "finance/rules/TCTAXCOB.h"

QList<TDocBean> tPagosServices::ibq2ListDocs(db::Query& VIBQ, const QString& VALM)
{
    QList<TDocBean> docs;
    // Rewinds first, so rows the caller already read are included; the query is left at its end.
    for (VIBQ.first(); !VIBQ.eof(); VIBQ.next())
        docs << TDocBean{2, VIBQ.field("FOLIO").value().toInt(), "0", VALM};
    return docs;
}

TListMapString tPagosServices::getListPagosFromDoc(const TDocBean& doc, TCON_DB& VCONN)
{
    TListMapString pagos = TCTAXCOB(VCONN, 1).GET_ONLY_PAGOS(doc.tipoDoc, doc.folio, doc.almacen, doc.serie);
    // A cancelled credit note leaves the row it paid with at 0: it paid nothing.
    pagos.removeIf([](const TMapString& pago) {
        // Rounding comes before the test: 0.004 counts as zero and is dropped, 0.01 stays.
        return roundHalfAwayFromZero(pago.value("IMPORTE").toDouble(), 2) == 0;
    });
    return pagos;
}

TPagosList tPagosServices::getlistPagosFromListDocsMore2(const QList<TDocBean>& docs, TCON_DB& VCONN)
{
    TPagosList list;
    QList<TDocBean> seen;
    for (const TDocBean& doc : docs) {
        if (seen.contains(doc))
            continue;
        seen << doc;
        const TListMapString pagos = getListPagosFromDoc(doc, VCONN);
        // Zero rows are already gone: 100, 50 and 0 count as two payments, 100 and 0 as one.
        if (pagos.size() >= 2)
            list.pagosListFromDocs.append({doc, pagos});
    }
    return list;
}

QString tPagosServices::showDataList(const TPagosList& list)
{
    // Stays empty when no document qualified.
    QString text;
    for (const auto& [doc, pagos] : list.pagosListFromDocs) {
        text += "Folio:" + QString::number(doc.folio) + " Pagos:\n";
        for (const TMapString& pago : pagos)
            text += "Forma de pago:" + pago.value("PAGO") + " $" + pago.value("IMPORTE") + "\n";
        text += "\n\n";
    }
    return text;
}
