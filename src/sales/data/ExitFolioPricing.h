#pragma once
#include <QString>

class TCON_DB;
namespace db {
class Query;
}

// The queries that price the lines of an exit folio for the sale screens. Each binds the given
// query to the connection and opens it; the query belongs to the caller. Every row carries the
// product (PRODUCTO, CVE_UNIDAD, DES_UNIDAD, CB, NOMBRE, IVA, PORC_IVA, IEPS, PORC_IEPS, GRADOS,
// FACTOR_CONV), the line's description DESC_DET, its unit discount IMPORTE_DESC_UNI, the document
// line it was copied from (DOC_TIPO, DOC_SERIE, DOC_FOLIO, DOC_CTRL) while the sale relates that
// document as a CFDI of its exit folio (null for a line entered, and for a copied line of any
// other sale), PRECIOV, PRECIOV_CD (the price less the discount), CANTIDAD and TOTAL. Lines copied
// from different document lines are never grouped together.
class ExitFolioPricing {
public:
    // Price kinds of the catalog queries: the customer's own price (CLIENTE_PRECIO) when it has
    // one, else the counter price; the same, else the credit price; the counter price; the credit
    // price. A line marked PRECIO_FIJO is priced at its stored PRECIOV less its discount in
    // every kind.
    enum { CLIENTE_O_MOSTRADOR = 1, CLIENTE_O_CREDITO = 2, MOSTRADOR = 3, CREDITO = 4 };
    // VSTAT_SAL of the stored-price queries that lists lines whatever their sold mark.
    static constexpr int ANY_STATUS = -1;
    // The column of the grouped rows with the ids (ID_SAL_PROD) of the group's lines, separated
    // by commas.
    static constexpr const char* GROUP_LINES = "LINEAS";

    // One row per pending line with ID_SAL_PROD, FOLIO, FECHA, ID_CAJA, N_CAJAS, KGS, P_VENTA and PORC_DESC_UNI,
    // by line number. A customer's own price is charged whole (TOTAL without the line discount); a
    // catalog price less the discount.
    static void EXEC_VENTA(db::Query& VIBQ, TCON_DB& CONN, int TIPO, int VCIA, int VFOL, int VCLI);
    // Its statement, with parameters VCIA, VFOL and VCLI (for grids that read it themselves).
    static QString EXEC_VENTA_SQL(int TIPO);
    // The pending lines grouped by product, unit, discount (amount and percentage), barcode and
    // description: CANTIDAD and N_CAJAS summed, FECHA the line number of the group's first line,
    // the ids of its lines in GROUP_LINES, in the order of their first lines. Kind 1 charges the
    // customer's or counter price whole; kind 2 shows the customer's or counter price and charges
    // the customer's or credit price less the discount; kinds 3 and 4 charge their price less the
    // discount.
    static void EXEC_VENTAGRP_PARA_VENTA(db::Query& VIBQ, TCON_DB& CONN, int TIPO, int VCIA, int VFOL, int VCLI);
    // At the lines' own stored prices (also P_VENTA and PORC_DESC_UNI), grouped as above, of the
    // lines whose sold mark is VSTAT_SAL.
    static void EXEC_VENTAGRP_CON_PRECIO_VENTA(db::Query& VIBQ, TCON_DB& CONN, int VCIA, int VFOL, int VSTAT_SAL);
    // One row per line (with ID_SAL_PROD) at its stored prices, newest line first, with TOTAL_SIN_IVA: P_VENTA less
    // the line's discount in the same proportion as PRECIOV, times KGS.
    static void EXEC_VENTA_CON_PRECIO(db::Query& VIBQ_, TCON_DB& CONN, int VCIA, int VFOL, int VSTAT_SAL);
    // Its statement, with parameters VCIA, VFOL and VSTAT_SAL.
    static QString EXEC_VENTA_CON_PRECIO_SQL();
    // One row for the folio: N_PROD lines, TOTAL, TOTAL_SD (before discounts), SUBTOTAL and TIVA
    // (both after the discounts, so SUBTOTAL + TIVA = TOTAL).
    static void EXEC_VENTA_CON_PRECIO_GLOBAL(db::Query& VIBQ, TCON_DB& CONN, int VCIA, int VFOL, int VSTAT_SAL);
};
