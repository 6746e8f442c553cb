#pragma once
#include "platform/db/Query.h"
#include "sales/records/TCOTBEAN.h"
#include <QDateTime>
#include <optional>

class TCON_DB;
struct TDATA_GEN;

// Quotations (COTIZACIONES): one row per exit folio whose SAL_PROD lines are the quotation's
// lines. Works on the connection given at creation; nothing is committed.
class TCOTDAO {
public:
    explicit TCOTDAO(TCON_DB& VCONN);

    // Stores quotation DATOS.FOL (date DATOS.FECHA, customer DATOS.ID_CLI, the user of setting
    // "LOGIN") unless it is stored already: a second save keeps the first date, customer and user.
    void SAVE_COT(const TDATA_GEN& DATOS);
    std::optional<TCOTBEAN> GET_COTIZA(int ID);
    // Opens on IBQ the quotations dated after VFECINI and before VFECFIN + 24 hours, of the
    // customer VID_CLI (-1 every customer), with the name of the customer and the folio and
    // series of the document the exit folio became, newest id first.
    void GET_All_COTIZA(db::Query& IBQ, const QDateTime& VFECINI, const QDateTime& VFECFIN, int VID_CLI);
    // Opens on IBQ the lines of quotation ID and returns the sum of their TOTAL.
    double GET_DETAIL(db::Query& IBQ, int ID);

private:
    TCON_DB& conn_;
    db::Query VIBQ;
};
