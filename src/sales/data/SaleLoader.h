#pragma once
#include "core/base/RowTypes.h"
#include "sales/records/TVENTAGRAL.h"

class TCON_DB;

// Reads a stored sale back for the other subsystems: the header, with or without its extra
// data, and the tickets an invoice absorbed. Works on the caller's connection, commits nothing.
class SaleLoader {
public:
    // The VENTA row of company, kind, folio and series; raises "Error ventag sin datos" when
    // there is none, and "E1:TVENTAD.LOAD_VENTA_GRAL:" + the reason when a column cannot be read.
    static TVENTAGRAL LOAD_VENTA_HEAD(const QString& SERIE, int IDVENTA, int NDOC, int VCIA, TCON_DB& CONN);
    // The header with its sale extra data (none when the sale has no such row).
    static TVENTAGRAL LOAD_VENTA_GRAL(const QString& SERIE, int IDVENTA, int NDOC, int VCIA, TCON_DB& CONN);
    // FOLIO, SERIE and TIPO_DOC of the company's tickets absorbed by invoice vserie-vfol_fac,
    // by series and folio.
    static TListMapString GET_TICKETS_FROM_FAC(int vcia, int vfol_fac, const QString& vserie, TCON_DB& VCONN);
};
