/*
 * Reads the lines of stored documents, either into line records or through a query left open for
 * the caller to walk. The kind of invoice decides the table, and the FAC_DET statements are put
 * together from shared pieces of SQL, so a column added to the common list reaches each statement
 * that uses it. One function turns a FAC_DET row into a record, and each loader adds its own tax
 * flags and extras. Lines can also be given the classification of their product and then be
 * grouped by it.
 */
#include "sales/data/SaleLinesLoader.h"
#include "core/base/TCON_DB.h"
#include <QMap>

namespace {

constexpr int LOADED_MOVEMENT = 21;

// Decides for every loader that returns records: any other value leads to the services table, or
// to an empty list where classifications are involved.
bool inFacDet(int tipoFac) { return tipoFac == 0 || tipoFac == 2; }

// Only the end is cut, so leading blanks and line breaks inside a description survive; text made
// of blanks alone becomes empty.
QString withoutTrailingBlanks(QString text)
{
    while (!text.isEmpty() && text.back().isSpace())
        text.chop(1);
    return text;
}

// Judges by the amount alone, so a line taxed at 0% comes back as "0" even if its row was stored
// with the flag on. Use flagAsStored where that difference matters.
QString flagOfAmount(double amount) { return amount > 0 ? "1" : "0"; }

// Any text other than blank or "0" counts as on, so the result is one of the two values the rest
// of the code compares with.
QString flagAsStored(const db::Field& field)
{
    const QString text = field.asString().trimmed();
    return text.isEmpty() || text == "0" ? "0" : "1";
}

// Expects the aliases FD and DD in the FROM part. DESC_UNIDAD is left out on purpose: each
// statement appends it, from the line or from the unit catalog, and having it here would give two
// columns of that name. DESC_DET_ALL joins a name "Cable" and a description " 10 m " into "Cable
// 10 m".
const QString LINE_COLUMNS =
    "FD.NOMBRE,FD.PRODUCTO,FD.CANTIDAD,FD.PRECIO,FD.IVA,FD.TOTALMIVA,FD.CANTIDAD*FD.TOTALMIVA TOTAL,FD.B_IVA,"
    "FD.B_IEPS,FD.TIPO_PRE,FD.N_CAJAS,FD.CTRL,FD.FAC_ALM,FD.CVE_UNIDAD,FD.FACTOR_CONV,FD.CB,FD.PORC_IEPS,FD.IEPS,"
    "FD.PORC_IVA,FD.PU_SD,FD.PORC_DESC_UNI,FD.IMPORTE_DESC_UNI,FD.DEVOLUCION,FD.B_IMP_RET,FD.IMP_RET,DD.DESC_DET,"
    "IIF(TRIM(COALESCE(DD.DESC_DET,''))='',FD.NOMBRE,TRIM(FD.NOMBRE)||' '||TRIM(DD.DESC_DET)) DESC_DET_ALL";
// The left join keeps lines that have no description row. CTRL is part of the join, as without it
// each line would be paired with the descriptions of all the lines of its document.
const QString LINES_WITH_TEXT =
    "FROM FAC_DET FD LEFT JOIN FAC_DET_DESC DD ON DD.CIA=FD.CIA AND DD.TIPO_DOC=FD.TIPO_DOC "
    "AND DD.SERIE=FD.SERIE AND DD.FOLIO=FD.FOLIO AND DD.CTRL=FD.CTRL ";
// The parameter names are those prepareLines binds; a statement with its own WHERE part must use
// the same four.
const QString OF_DOCUMENT = "WHERE FD.CIA=:VCIA AND FD.TIPO_DOC=:VTD AND FD.SERIE=:VSERIE AND FD.FOLIO=:VFOLIO ";

// Binds the query to the connection and to one document (VCIA, VTD, VSERIE, VFOLIO).
void prepareLines(db::Query& q, TCON_DB& conn, const QString& sql, int folio, int kind, int cia, const QString& serie)
{
    // Closed first, since callers may hand over a query still open on an earlier result. It is
    // left unopened here so that further parameters can be bound.
    q.close();
    conn.SET_PROPERTIES(q);
    q.setSQL(sql);
    q.bind("VCIA", cia).bind("VTD", kind).bind("VSERIE", serie).bind("VFOLIO", folio);
}

// For statements with no parameters beyond the four of the document; one with more goes through
// prepareLines, binds them and opens the query itself.
void openLines(db::Query& q, TCON_DB& conn, const QString& sql, int folio, int kind, int cia, const QString& serie)
{
    prepareLines(q, conn, sql, folio, kind, cia, serie);
    q.open();
}

// A FAC_DET line as both loaders read it; the tax flags and the extra columns are theirs.
TVENTADETAILBEAN facDetLine(const db::Query& q, int folio, const QString& almacen)
{
    TVENTADETAILBEAN b;
    b.vproducto = q.field("PRODUCTO").asString().trimmed();
    b.VDESC_PROD = q.field("NOMBRE").asString().trimmed();
    b.VDETALLE_PROD = withoutTrailingBlanks(q.field("DESC_DET").asString());
    b.vcantidad = q.field("CANTIDAD").asDouble();
    b.VFOLIO = folio;
    b.VPORC_IVA = q.field("PORC_IVA").asDouble();
    b.VPORC_IEPS = q.field("PORC_IEPS").asDouble();
    b.VPRECIOSINIVA = q.field("PRECIO").asDouble();
    // PRECIO includes the IEPS, so it is taken off to get the price without taxes: 108 with an
    // IEPS of 8 gives 100.
    b.VSUBTOTAL_ITEM = b.VPRECIOSINIVA - q.field("IEPS").asDouble();
    b.vPRECIOMIVA = q.field("TOTALMIVA").asDouble();
    b.VIVA = q.field("IVA").asDouble();
    b.VPRECIOIEPS = q.field("IEPS").asDouble();
    b.VCAJAS = q.field("N_CAJAS").asInt();
    b.Vctrl = q.field("CTRL").asInt();
    b.VCVE_UNIDAD = q.field("CVE_UNIDAD").asInt();
    b.VDESC_UNIDAD = q.field("DESC_UNIDAD").asString().trimmed();
    b.VCB = q.field("CB").asString().trimmed();
    b.VFC = q.field("FACTOR_CONV").asDouble();
    b.VPU_SD = q.field("PU_SD").asDouble();
    b.VPORC_DESC = q.field("PORC_DESC_UNI").asDouble();
    b.VIMPORTE_DESC = q.field("IMPORTE_DESC_UNI").asDouble();
    b.VSTATUS_MOVALM = LOADED_MOVEMENT;
    b.VSTATUS_INVPEPS = LOADED_MOVEMENT;
    // The warehouse is the one the caller asked for; the row's own FAC_ALM is not used.
    b.VALM = almacen;
    return b;
}

// The services table is read on its own because its columns differ, the name being in DESC_PROD
// for one. Tax flags, VFOLIO, VSUBTOTAL_ITEM, VPU_SD, description and discount are not filled and
// keep the record's initial values.
QList<TVENTADETAILBEAN> serviceLines(int folio, int kind, int cia, const QString& serie, const QString& almacen,
                                     TCON_DB& conn)
{
    db::Query q;
    conn.SET_PROPERTIES(q);
    q.setSQL("SELECT * FROM FAC_DET_SERVICIOS WHERE CIA=:VCIA AND TIPO_DOC=:VTD AND SERIE=:VSERIE AND FOLIO=:VFOLIO "
             "ORDER BY CTRL");
    q.bind("VCIA", cia).bind("VTD", kind).bind("VSERIE", serie).bind("VFOLIO", folio);
    q.open();
    QList<TVENTADETAILBEAN> lines;
    for (; !q.eof(); q.next()) {
        TVENTADETAILBEAN b;
        b.vproducto = q.field("PRODUCTO").asString().trimmed();
        b.VDESC_PROD = q.field("DESC_PROD").asString().trimmed();
        b.vcantidad = q.field("CANTIDAD").asDouble();
        b.VPORC_IVA = q.field("PORC_IVA").asDouble();
        b.VPORC_IEPS = q.field("PORC_IEPS").asDouble();
        b.VIVA = q.field("IVA").asDouble();
        b.VPRECIOSINIVA = q.field("PRECIO").asDouble();
        b.vPRECIOMIVA = q.field("TOTALMIVA").asDouble();
        b.VPRECIOIEPS = q.field("IEPS").asDouble();
        b.Vctrl = q.field("CTRL").asInt();
        b.VCVE_UNIDAD = q.field("CVE_UNIDAD").asInt();
        b.VDESC_UNIDAD = q.field("DESC_UNIDAD").asString().trimmed();
        // A fixed factor, where FAC_DET lines read theirs from FACTOR_CONV.
        b.VFC = 1;
        b.VSTATUS_MOVALM = LOADED_MOVEMENT;
        b.VSTATUS_INVPEPS = LOADED_MOVEMENT;
        b.VALM = almacen;
        lines << b;
    }
    return lines;
}

// The left join to the product keeps lines whose product has no PRODUCTO_GRAL row, which the list
// of classifications needs in order to count them under 0.
const QString CLASSIFIED_LINES =
    "FROM FAC_DET FD LEFT JOIN FAC_DET_DESC DD ON DD.CIA=FD.CIA AND DD.TIPO_DOC=FD.TIPO_DOC "
    "AND DD.SERIE=FD.SERIE AND DD.FOLIO=FD.FOLIO AND DD.CTRL=FD.CTRL "
    "LEFT JOIN PRODUCTO_GRAL PG ON PG.CIA=FD.CIA AND PG.MATERIAL=FD.PRODUCTO ";

}  // namespace

// VTIPO_FAC has to be that of the document's header, since it alone picks the table; a wrong value
// looks for the lines where they are not.
QList<TVENTADETAILBEAN> SaleLinesLoader::LOAD_DETAIL_VENTA(int IDVENTA, int NDOC, int VCIA, int VTIPO_FAC,
                                                           const QString& VALM, const QString& VSERIE, TCON_DB& CONN)
{
    if (!inFacDet(VTIPO_FAC))
        return serviceLines(IDVENTA, NDOC, VCIA, VSERIE, VALM, CONN);
    db::Query q;
    LOAD_VENTA_DETALLE_ON_QRY(q, IDVENTA, NDOC, VCIA, VSERIE, CONN);
    QList<TVENTADETAILBEAN> lines;
    for (; !q.eof(); q.next()) {
        TVENTADETAILBEAN b = facDetLine(q, IDVENTA, VALM);
        // The flags are worked out from amounts facDetLine has just filled, so they must come
        // after it.
        b.vban_ieps = flagOfAmount(b.VPRECIOIEPS);
        b.vban_iva = flagOfAmount(b.VIVA);
        b.VDEVOLUCION = q.field("DEVOLUCION").asDouble();
        b.VIMP_RET = q.field("IMP_RET").asDouble();
        b.VBAN_IMP_RET = q.field("B_IMP_RET").asString().trimmed();
        lines << b;
    }
    return lines;
}

// Differs from LOAD_DETAIL_VENTA for FAC_DET lines only; service lines come out the same from
// both.
QList<TVENTADETAILBEAN> SaleLinesLoader::LOAD_DETAIL_VENTA_OL(int IDVENTA, int NDOC, int VCIA, int VTIPO_FAC,
                                                              const QString& VALM, const QString& VSERIE, TCON_DB& CONN)
{
    if (!inFacDet(VTIPO_FAC))
        return serviceLines(IDVENTA, NDOC, VCIA, VSERIE, VALM, CONN);
    db::Query q;
    LOAD_VENTA_DETALLE_ON_QRY(q, IDVENTA, NDOC, VCIA, VSERIE, CONN);
    QList<TVENTADETAILBEAN> lines;
    for (; !q.eof(); q.next()) {
        TVENTADETAILBEAN b = facDetLine(q, IDVENTA, VALM);
        b.vban_ieps = flagAsStored(q.field("B_IEPS"));
        b.vban_iva = flagAsStored(q.field("B_IVA"));
        lines << b;
    }
    return lines;
}

QList<TVENTADETAILBEAN> SaleLinesLoader::LOAD_DETAIL_VENTA_BY_CLAS(int IDVENTA, int NDOC, int VCIA, int VTIPO_FAC,
                                                                   const QString& VALM, const QString& VSERIE,
                                                                   int VID_CLAS, TCON_DB& CONN)
{
    QList<TVENTADETAILBEAN> lines;
    if (!inFacDet(VTIPO_FAC))
        return lines;
    db::Query q;
    // Prepared rather than opened, because the classification still has to be bound before the
    // query can run.
    prepareLines(q, CONN,
                 "SELECT " + LINE_COLUMNS + ",FD.DESC_UNIDAD " + CLASSIFIED_LINES + OF_DOCUMENT
                     + "AND PG.ID_CLASIFICACION=:VID_CLAS ORDER BY FD.CTRL",
                 IDVENTA, NDOC, VCIA, VSERIE);
    q.bind("VID_CLAS", VID_CLAS);
    q.open();
    for (; !q.eof(); q.next()) {
        TVENTADETAILBEAN b = facDetLine(q, IDVENTA, VALM);
        b.vban_ieps = flagOfAmount(b.VPRECIOIEPS);
        b.vban_iva = flagOfAmount(b.VIVA);
        // Taken from the argument, as the query returns rows of that classification only. The
        // record holds 16 bits, so classification numbers must fit in them.
        b.VID_CLAS = static_cast<qint16>(VID_CLAS);
        lines << b;
    }
    return lines;
}

QList<TVENTADETAILBEAN> SaleLinesLoader::LOAD_GROUP_DETAIL_VENTA_BY_CLAS(int IDVENTA, int NDOC, int VCIA, int VTIPO_FAC,
                                                                         const QString& /*VALM*/, const QString& VSERIE,
                                                                         TCON_DB& CONN)
{
    QList<TVENTADETAILBEAN> groups;
    if (!inFacDet(VTIPO_FAC))
        return groups;
    db::Query q;
    // DISTINCT leaves one row for each classification, in ascending order. COALESCE puts lines
    // without a product record and products without a classification together under 0.
    openLines(q, CONN,
              "SELECT DISTINCT COALESCE(PG.ID_CLASIFICACION,0) ID_CLASIFICACION " + CLASSIFIED_LINES + OF_DOCUMENT
                  + "ORDER BY 1",
              IDVENTA, NDOC, VCIA, VSERIE);
    for (; !q.eof(); q.next()) {
        TVENTADETAILBEAN b;
        b.VID_CLAS = static_cast<qint16>(q.field("ID_CLASIFICACION").asInt());
        groups << b;
    }
    return groups;
}

// Relies on VID_CLAS being filled beforehand, for instance by ADD_CLASIFICACIN_TO_DETAILBEAN. The
// map walks its keys in ascending order, so lines of classes 3, 1, 3, 0 come out as 0, 1, 3, 3,
// the two of class 3 in the order they had.
QList<TVENTADETAILBEAN> SaleLinesLoader::ORDENA_DETAIL_VENTA_BY_CLASS(const QList<TVENTADETAILBEAN>& L_DETAIL)
{
    QMap<qint16, QList<TVENTADETAILBEAN>> buckets;
    for (const TVENTADETAILBEAN& b : L_DETAIL)
        buckets[b.VID_CLAS] << b;
    QList<TVENTADETAILBEAN> ordered;
    for (const QList<TVENTADETAILBEAN>& bucket : buckets)
        ordered << bucket;
    return ordered;
}

// Changes the records in place and runs one query for each line, so its cost grows with the length
// of the list, repeated products included.
void SaleLinesLoader::ADD_CLASIFICACIN_TO_DETAILBEAN(int VCIA, QList<TVENTADETAILBEAN>& LIST_VENTA, TCON_DB& VCONN)
{
    db::Query q;
    VCONN.SET_PROPERTIES(q);
    q.setSQL("SELECT ID_CLASIFICACION CLASIFI FROM PRODUCTO_GRAL WHERE CIA=:VCIA AND MATERIAL=:VMAT");
    for (TVENTADETAILBEAN& b : LIST_VENTA) {
        // The same query serves all the lines: the previous line's result is closed before the new
        // product is bound and the query opened again.
        q.close();
        q.bind("VCIA", VCIA).bind("VMAT", b.vproducto);
        q.open();
        b.VID_CLAS = static_cast<qint16>(q.eof() ? 0 : q.field("CLASIFI").asInt());
    }
}

// LOAD_DETAIL_VENTA and LOAD_DETAIL_VENTA_OL build their records from this statement, so a column
// removed here must not be one that they or facDetLine read.
void SaleLinesLoader::LOAD_VENTA_DETALLE_ON_QRY(db::Query& VIBQ, int IDVENTA, int NDOC, int VCIA, const QString& VSERIE,
                                                TCON_DB& CONN)
{
    openLines(VIBQ, CONN,
              "SELECT " + LINE_COLUMNS + ",FD.DESC_UNIDAD " + LINES_WITH_TEXT + OF_DOCUMENT + "ORDER BY FD.CTRL",
              IDVENTA, NDOC, VCIA, VSERIE);
}

void SaleLinesLoader::LOAD_VENTA_DETALLE_PRODGRAL_ON_QRY(db::Query& VIBQ, int IDVENTA, int NDOC, int VCIA,
                                                         const QString& VSERIE, TCON_DB& CONN)
{
    // DESC_UNIDAD comes from the unit catalog here, not from the line. The left joins keep lines
    // whose product, SAT code or unit is not found, with nulls in those columns. BANIVA and BIEPS
    // repeat the amounts under other names and are not the flags B_IVA and B_IEPS.
    openLines(VIBQ, CONN,
              "SELECT " + LINE_COLUMNS
                  + ",PG.ID_PRODSERV_SAT,CS.DESC_PROD_SERV_SAT,U.ID_UNIDAD_SAT,U.DESCRIPCION DESC_UNIDAD,"
                    "FD.IVA BANIVA,FD.IEPS BIEPS "
                  + LINES_WITH_TEXT
                  + "LEFT JOIN PRODUCTO_GRAL PG ON PG.CIA=FD.CIA AND PG.MATERIAL=FD.PRODUCTO "
                    "LEFT JOIN CAT_SAT_PROD CS ON CS.ID_PRODSERV_SAT=PG.ID_PRODSERV_SAT "
                    "LEFT JOIN UNIDAD U ON U.CVE_UNIDAD=FD.CVE_UNIDAD "
                  + OF_DOCUMENT + "ORDER BY FD.CTRL",
              IDVENTA, NDOC, VCIA, VSERIE);
}

// The arguments name the document referred to: kind, series and folio are compared with
// TIPO_DOC_REL, SERIE_REL and NO_DOC of the other documents. The plain join to FAC_DET leaves out
// related documents that have no lines there.
void SaleLinesLoader::LOAD_VENTA_DETALLE_ON_QRY_BY_DOCREL(db::Query& VIBQ, int IDVENTA, int NDOC, int VCIA,
                                                          const QString& VSERIE, TCON_DB& CONN)
{
    openLines(VIBQ, CONN,
              "SELECT V.NO_DOC," + LINE_COLUMNS
                  + ",FD.DESC_UNIDAD FROM VENTA V JOIN FAC_DET FD ON FD.CIA=V.CIA AND FD.TIPO_DOC=V.TIPO_DOC "
                    "AND FD.SERIE=V.SERIE AND FD.FOLIO=V.FOLIO LEFT JOIN FAC_DET_DESC DD ON DD.CIA=FD.CIA "
                    "AND DD.TIPO_DOC=FD.TIPO_DOC AND DD.SERIE=FD.SERIE AND DD.FOLIO=FD.FOLIO AND DD.CTRL=FD.CTRL "
                    "WHERE V.CIA=:VCIA AND V.TIPO_DOC_REL=:VTD AND V.SERIE_REL=:VSERIE AND V.NO_DOC=:VFOLIO "
                    "ORDER BY V.TIPO_DOC,V.SERIE,V.FOLIO,FD.CTRL",
              IDVENTA, NDOC, VCIA, VSERIE);
}

// Takes the same arguments as the method above but reads headers alone, so related documents
// without FAC_DET lines appear too.
void SaleLinesLoader::LOAD_ONLY_VENTA_ON_QRY_BY_DOCREL(db::Query& VIBQ, int IDVENTA, int NDOC, int VCIA,
                                                       const QString& VSERIE, TCON_DB& CONN)
{
    openLines(VIBQ, CONN,
              "SELECT V.* FROM VENTA V WHERE V.CIA=:VCIA AND V.TIPO_DOC_REL=:VTD AND V.SERIE_REL=:VSERIE "
              "AND V.NO_DOC=:VFOLIO ORDER BY V.TIPO_DOC,V.SERIE,V.FOLIO",
              IDVENTA, NDOC, VCIA, VSERIE);
}
