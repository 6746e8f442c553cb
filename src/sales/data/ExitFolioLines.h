#pragma once
#include <QDateTime>
#include <QString>

class TCON_DB;
class TMATERIA;
namespace db {
class Query;
}

// The lines of an exit folio (SAL_PROD) as the area calculator writes and shows them. A line is
// addressed by company, folio, product, line number (ID_CAJA and FECHA), unit and barcode. On
// the caller's connection; nothing is committed.
class ExitFolioLines {
public:
    struct Address {
        int cia = 0;
        int folio = 0;
        QString product;
        int idCaja = 0;
        int fecha = 0;
        int unit = 0;
        QString barcode;
    };

    // The highest line number of the folio; 0 without lines.
    static int maxLine(TCON_DB& conn, int cia, int folio);
    // One line of the product (its warehouse, unit and barcode) at price kind 0, 1 or 2 (the
    // product's first, second or third price; any other kind 0), with the product's promotion
    // discount when its flag is on.
    static void insert(TCON_DB& conn, int cia, const QDateTime& when, int folio, int line, double quantity,
                       int priceKind, const TMATERIA& product);
    // The line's product becomes another one at its first price.
    static void replaceProduct(TCON_DB& conn, const Address& line, const TMATERIA& product);
    static void remove(TCON_DB& conn, const Address& line);
    // Opens on query the folio's lines with VENTA = status (any with -1), newest first, at their
    // stored prices: ID_CAJA, FECHA, ID_MATERIAL, CVE_UNIDAD, CB, NOMBRE, DES_UNIDAD, DESC_DET,
    // P_V_MOST (unit price with taxes), KGS, PRECIOV_CD and TOTAL.
    static void openPriced(db::Query& query, TCON_DB& conn, int cia, int folio, int status);
    // The sum of the lines' amounts after their discounts.
    static double total(TCON_DB& conn, int cia, int folio, int status);
};
