#pragma once
#include "platform/db/Query.h"
#include "platform/report/DataSource.h"

struct TDATA_GEN;
namespace rpt {
class Report;
}

// The suggested-order ticket on a 74.3 mm roll: heading with the print time, warehouse, user,
// title, line, company, date, days covered and order number; one block per line with its
// product, packages to order, unit, stock, sales, unit price and amount. Stock and sales values
// print only for users with the "VIEW_FIELDS_" right.
// Reads FOL, CONN, USUARIO, ALM_DESCRIPCION, NOM_RPT, DESC_CLAS, NOM_CIA, FEC_INI, FEC_FIN and
// B_BOOLEAN (only lines with something to order).
class TFQRTICKET_PEDSUG {
public:
    // Lays the ticket out in QRINVEN, which must outlive this form.
    explicit TFQRTICKET_PEDSUG(rpt::Report& QRINVEN);
    void PRINT_RPT(TDATA_GEN& DATOS);

    bool SHOWFIELDS = false;

private:
    rpt::Report& QRINVEN_;
    db::Query IBQprint_;
    rpt::QuerySource source_{IBQprint_};
};
