#pragma once
#include "einvoice_admin/records/TDocBean.h"

class TCON_DB;
namespace db {
class Query;
}

// The tickets paid with more than one payment row, pointed out while tickets are chosen for
// invoicing.
class tPagosServices {
public:
    // One ticket reference (kind 2, series "0", the warehouse) per row of the open query's FOLIO.
    static QList<TDocBean> ibq2ListDocs(db::Query& VIBQ, const QString& VALM);
    // The document's payment rows (TIPO_MOV 2) that carry money at cents: IMPORTE, DESCRIPCION and
    // PAGO.
    static TListMapString getListPagosFromDoc(const TDocBean& doc, TCON_DB& VCONN);
    // The documents with two or more such payment rows, each once, in the order first given.
    static TPagosList getlistPagosFromListDocsMore2(const QList<TDocBean>& docs, TCON_DB& VCONN);
    // The text the warning shows.
    static QString showDataList(const TPagosList& list);
};
