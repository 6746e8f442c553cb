#include "core/data/DocumentLines.h"
#include "core/base/TCON_DB.h"

namespace {

const char* const kGoods =
    "SELECT F.PRODUCTO,f.CB,F.CANTIDAD,F.N_CAJAS,  TOTALMIVA PRECIO,'$' as T,F.TOTALMIVA*F.CANTIDAD AS TOTAL,"
    "F.NOMBRE NPRODUCTO,F.CTRL,  case    when DESC_DET is null then F.NOMBRE   WHEN DESC_DET is NOT null THEN "
    "TRIM(F.NOMBRE)||' '||TRIM(FD.DESC_DET)  END NOMBRE,   DESC_DET, F.DESC_UNIDAD DESC_UNI  FROM (FAC_DET F LEFT "
    "JOIN FAC_DET_DESC FD ON F.CIA=FD.CIA AND  F.TIPO_DOC = FD.TIPO_DOC AND F.SERIE=FD.SERIE AND F.FOLIO=FD.FOLIO "
    "AND  F.CTRL = FD.CTRL  )  WHERE F.CIA=:VCIA AND  F.TIPO_DOC=:VTIPO AND F.SERIE = :VSERIE AND F.FOLIO=:VFOL";

// The service lines of the document kind asked, like the goods lines (not always the invoice's).
// Service lines carry no barcode nor boxes.
const char* const kServices =
    "SELECT F.CIA,F.TIPO_DOC,F.FOLIO,F.PRODUCTO,CAST(NULL AS VARCHAR(35)) CB,F.CANTIDAD,'$' as T, 0 N_CAJAS,"
    "0 TIPO_PRE, "
    "F.PRECIO+F.IVA PRECIO,F.CANTIDAD*F.TOTALMIVA TOTAL, F.DESC_PROD NOMBRE,U.DESCRIPCION MEDIDA  FROM "
    "(FAC_DET_SERVICIOS F  LEFT JOIN  UNIDAD U ON F.CVE_UNIDAD = U.CVE_UNIDAD ) WHERE F.CIA=:VCIA AND  "
    "F.TIPO_DOC=:VTIPO AND F.SERIE=:VSERIE AND FOLIO=:VFOL";

void bind(db::Query& q, int cia, const QString& serie, int folio, int doc)
{
    q.bind("VCIA", cia).bind("VTIPO", doc).bind("VSERIE", serie).bind("VFOL", folio);
}

}  // namespace

void DocumentLines::open(db::Query& q, TCON_DB& conn, int cia, const QString& serie, int folio, int doc,
                         int lineKind)
{
    q.close();
    conn.SET_PROPERTIES(q);
    q.setSQL(goods(lineKind) ? kGoods : kServices);
    bind(q, cia, serie, folio, doc);
    q.open();
}

double DocumentLines::total(TCON_DB& conn, int cia, const QString& serie, int folio, int doc, int lineKind)
{
    db::Query q;
    conn.SET_PROPERTIES(q);
    q.setSQL(QString("SELECT COALESCE(SUM(L.TOTAL),0) FROM (") + (goods(lineKind) ? kGoods : kServices) + ") L");
    bind(q, cia, serie, folio, doc);
    q.open();
    return q.field(0).asDouble();
}
