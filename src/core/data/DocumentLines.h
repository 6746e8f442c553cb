#pragma once
#include <QString>

class TCON_DB;
namespace db {
class Query;
}

// The lines of one sale document for the document viewer: goods lines (line kind 0 or 2, with
// their number, product name and detail text) or service lines, of the document kind asked.
class DocumentLines {
public:
    static bool goods(int lineKind) { return lineKind == 0 || lineKind == 2; }
    // Opens the lines on q (bound to conn).
    static void open(db::Query& q, TCON_DB& conn, int cia, const QString& serie, int folio, int doc, int lineKind);
    // The sum of the lines' TOTAL.
    static double total(TCON_DB& conn, int cia, const QString& serie, int folio, int doc, int lineKind);
};
