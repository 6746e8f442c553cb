/*
 * Writes single columns of a stored VENTA row and lists the sales that the central service has to
 * be told about. The plain setters share one UPDATE keyed by company, kind, series and folio,
 * while the web folio has its own statement with a guard. Both lists add their condition to one
 * common SELECT. All of it runs on the connection passed in, and no commit is made here.
 */
#include "sales/data/SaleHeaderSetters.h"
#include "core/base/TCON_DB.h"
#include "core/base/TIBQ_CONV.h"
#include "platform/base/AppError.h"

namespace {

// The column names come from the callers below only.
void setColumn(const char* column, const QVariant& value, const QString& serie, int folio, int kind, int cia,
               TCON_DB& conn)
{
    db::Query q;
    conn.SET_PROPERTIES(q);
    // SQL takes no bound parameter for a column name, so it goes into the text; the value and the
    // key are bound.
    q.setSQL(QString("UPDATE VENTA SET %1=:VVALOR WHERE CIA=:VCIA AND TIPO_DOC=:VTD AND SERIE=:VSERIE "
                     "AND FOLIO=:VFOLIO")
                 .arg(column));
    q.bind("VVALOR", value).bind("VCIA", cia).bind("VTD", kind).bind("VSERIE", serie).bind("VFOLIO", folio);
    q.exec();
}

// Ends in AND, so a condition must follow. One with an OR needs its own parentheses: AND binds
// tighter, and its second half would otherwise escape the company and warehouse filters.
const char* const CENTRAL_COLUMNS =
    "SELECT FECHA_MOD,TIPO_DOC,FOLIO,SERIE FROM VENTA WHERE CIA=:VCIA AND FAC_ALM=:VALM "
    "AND TIPO_DOC+0 IN (1,2) AND ORIGEN='N' AND ";

TListMapString centralRows(const QString& condition, int cia, const QString& almacen, const QVariant& fecha,
                           TCON_DB& conn)
{
    if (almacen.trimmed().isEmpty())
        throw AppError("Error EN IDS ALMACENES ES VACIO...");
    db::Query q;
    conn.SET_PROPERTIES(q);
    q.setSQL(CENTRAL_COLUMNS + condition + " ORDER BY FECHA,TIPO_DOC,SERIE,FOLIO");
    q.bind("VCIA", cia).bind("VALM", almacen);
    // Bound only when given, so a condition must name :VFECHA exactly when its caller passes a
    // date.
    if (fecha.isValid())
        q.bind("VFECHA", fecha);
    q.open();
    return TIBQ_CONV::IBQTOLIST(q);
}

}  // namespace

// In this and the next four setters IDVENTA is matched against FOLIO and NDOC against TIPO_DOC.
void SaleHeaderSetters::UPDATE_CONDICIONES_PAGO(const QString& value, const QString& SERIE, int IDVENTA, int NDOC,
                                                int VCIA, TCON_DB& CONN)
{
    setColumn("DESC_LIM_CRE", value, SERIE, IDVENTA, NDOC, VCIA, CONN);
}

void SaleHeaderSetters::UPDATE_METODOPAGO(const QString& value, const QString& SERIE, int IDVENTA, int NDOC, int VCIA,
                                          TCON_DB& CONN)
{
    setColumn("FORMA_PAGO_CFDI", value, SERIE, IDVENTA, NDOC, VCIA, CONN);
}

void SaleHeaderSetters::UPDATE_MONEDA(int value, const QString& SERIE, int IDVENTA, int NDOC, int VCIA, TCON_DB& CONN)
{
    setColumn("ID_MONEDA", value, SERIE, IDVENTA, NDOC, VCIA, CONN);
}

void SaleHeaderSetters::UPDATE_IDRELCFDI(const QString& value, const QString& SERIE, int IDVENTA, int NDOC, int VCIA,
                                         TCON_DB& CONN)
{
    setColumn("TIPO_RELACION", value, SERIE, IDVENTA, NDOC, VCIA, CONN);
}

void SaleHeaderSetters::UPDATE_IDUSOCFDI(const QString& value, const QString& SERIE, int IDVENTA, int NDOC, int VCIA,
                                         TCON_DB& CONN)
{
    setColumn("USOCFDI", value, SERIE, IDVENTA, NDOC, VCIA, CONN);
}

void SaleHeaderSetters::UPDATE_FOLIOWEB_ON_VENTAS(int VCIA, int TD, const QString& SERIE, int FOLIO, int FOLIOWEB,
                                                  TCON_DB& VCONN)
{
    db::Query q;
    VCONN.SET_PROPERTIES(q);
    // Once a folio is stored, a repeated call matches no row and the first number stays.
    q.setSQL("UPDATE VENTA SET ID_TRANS_WEB=:VFOLIOWEB WHERE CIA=:VCIA AND TIPO_DOC=:VTD AND SERIE=:VSERIE "
             "AND FOLIO=:VFOLIO AND ID_TRANS_WEB IS NULL");
    q.bind("VFOLIOWEB", FOLIOWEB).bind("VCIA", VCIA).bind("VTD", TD).bind("VSERIE", SERIE).bind("VFOLIO", FOLIO);
    q.exec();
}

TListMapString SaleHeaderSetters::GET_CURRENTLY_CHANGES_VENTA(int VCIA, const QString& VID_ALMACEN,
                                                              const QDateTime& VFECHA, TCON_DB& VCONN)
{
    // The date limits only the cancelled sales; an unnumbered one is listed whatever its date or
    // status.
    return centralRows("((FECHA_MOD>=:VFECHA AND STATUS=5) OR ID_TRANS_WEB IS NULL)", VCIA, VID_ALMACEN, VFECHA, VCONN);
}

TListMapString SaleHeaderSetters::GET_VENTAS_CANCELADAS(int VCIA, const QString& VID_ALMACEN, TCON_DB& VCONN)
{
    return centralRows("STATUS=5 AND ID_TRANS_WEB IS NULL", VCIA, VID_ALMACEN, QVariant(), VCONN);
}
