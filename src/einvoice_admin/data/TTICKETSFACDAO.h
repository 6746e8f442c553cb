#pragma once
#include "einvoice_admin/records/TTIPO_SELECCION.h"
#include <QString>

class TCON_DB;
namespace db {
class Query;
}

// The tickets of the automatic invoicing screen.
class TTICKETSFACDAO {
public:
    // Opens in VIBQ one page (VSKIP rows skipped, at most VROWS) of the warehouse's tickets of
    // the selection, ordered by VORDEN (one of ORDER_COLUMNS, else refused); without VSHOWALL
    // only the tickets marked for invoicing and not invoiced yet.
    static void LOCATE_TIKETS_TO_FAC(bool VSHOWALL, const QString& VALM, TCON_DB& VCONN, db::Query& VIBQ,
                                     const QString& VORDEN, const TTIPO_SELECCION& SEL, int VSKIP = 0,
                                     int VROWS = 500);
    static const QStringList& ORDER_COLUMNS();

    // The ticket search of the ticket invoicing screen: the open receivables (HABILI 1) of the
    // company's tickets of the warehouse, folios VINI to VFIN, with the customer's NOMBRE and
    // ALIAS_CLIENTE, DOC "TICKET" and AFACTURAR, the invoice customer the sale's extra data names;
    // ordered by VORDEN, one of SEARCH_ORDER_COLUMNS (else refused).
    static void LOCATE_TIKETS(db::Query& VIBQ, TCON_DB& VCONN, int VCIA, const QString& VALM, int VINI, int VFIN,
                              const QString& VORDEN);
    static const QStringList& SEARCH_ORDER_COLUMNS();
};
