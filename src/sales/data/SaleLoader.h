#pragma once
#include "core/base/RowTypes.h"
#include "sales/records/TVENTAGRAL.h"
#include "sales/records/TVENTA_.h"
#include <QDateTime>
#include <optional>

class TCON_DB;
namespace db {
class Query;
}

// Reads a stored sale back for the other subsystems: the header, with or without its extra
// data, and the tickets an invoice absorbed. Works on the caller's connection, commits nothing.
class SaleLoader {
public:
    // The VENTA row of company, kind, folio and series; raises "Error ventag sin datos" when
    // there is none, and the reason (with "E1:TVENTAD.LOAD_VENTA_GRAL:" in its trail) when a column
    // cannot be read.
    static TVENTAGRAL LOAD_VENTA_HEAD(const QString& SERIE, int IDVENTA, int NDOC, int VCIA, TCON_DB& CONN);
    // The header with its sale extra data (none when the sale has no such row).
    static TVENTAGRAL LOAD_VENTA_GRAL(const QString& SERIE, int IDVENTA, int NDOC, int VCIA, TCON_DB& CONN);
    // FOLIO, SERIE and TIPO_DOC of the company's tickets absorbed by invoice vserie-vfol_fac,
    // by series and folio.
    static TListMapString GET_TICKETS_FROM_FAC(int vcia, int vfol_fac, const QString& vserie, TCON_DB& VCONN);
    // Opens VIBQ on the company's documents to deliver: invoices of origin "N" and tickets, not
    // cancelled, dated from FECINI's midnight to FECFIN's midnight, whose delivery kind is
    // TIPO_ENTREGA, with a route (tipo other than 0) or without one; by date and folio, with the
    // customer's NOMBRE, ID_RUTA and the route's state text DESC_ESTATUS.
    static void LOAD_VENTAS_FOR_RUTA(db::Query& VIBQ, const QDate& FECINI, const QDate& FECFIN, int tipo,
                                     int TIPO_ENTREGA, TCON_DB& CONN);

    // The header with its extra data and its lines (loaded by the header's TIPO_FAC, for its
    // warehouse); no payment data.
    static TVENTA_ LOAD_VENTA(const QString& SERIE, int IDVENTA, int NDOC, int VCIA, TCON_DB& CONN);
    // The active document of the company, kind and series with the lowest folio, dated after
    // VFECHA_INI_CFDI, that has no stamping attempt; its header carries folio, status, kind, series
    // and date. None when every such document has one.
    static std::optional<TVENTA_> FIND_LAST_VENTA(int VTIPODOC, int VCIA, const QString& VSERIE,
                                                  const QDateTime& VFECHA_INI_CFDI, TCON_DB& CONN);
    // The active tickets of the header's invoice, company and warehouse, by folio, as
    // "folio: $ total " pieces joined by ","; empty without tickets. A text longer than 994
    // characters raises "Error:RELACION FOLIO-IMPORTE MAYOR A 1000 CARACTERES".
    static QString GET_DESCRIPCION_FOL_IMPORTE_FROM_FAC_GLOBAL(const TVENTAGRAL& VENTA, TCON_DB& CON_DB);
};
