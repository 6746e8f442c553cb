#pragma once
#include "platform/db/Query.h"
#include "platform/report/DataSource.h"
#include "reports/print/ReportForm.h"
#include <QDate>

class TCON_DB;

// Profit per month and product of the sales whose receivable falls in a range of days: one line
// per product and price pair, the product's sums per month, the totals and "UTILIDAD TOTAL".
class TQRUTILIDAD : public ReportForm {
public:
    TQRUTILIDAD();
    // Fills the report from conn (PTIPO has no effect); the caller previews or exports it.
    void fill(TCON_DB& conn, const QDate& PDATEINI, const QDate& PDATEFIN, int PTIPO = 1);
    // fill, then the preview; returns when the preview is closed.
    void PRINT_REPORT(TCON_DB& conn, const QDate& PDATEINI, const QDate& PDATEFIN, int PTIPO = 1);
    // The same from DATOS.CONN, FEC_INI and FEC_FIN.
    void PRINT_RPT(TDATA_GEN& DATOS) override;
    // The report's rows: per month, product and price pair, by product name.
    static void openRows(TCON_DB& conn, const QDate& first, const QDate& last, db::Query& rows);

    rpt::Report& report() const { return *component(); }

private:
    void build();

    db::Query rows_;
    rpt::QuerySource source_{rows_};
    double groupQuantity_ = 0, groupProfit_ = 0;
    double sale_ = 0, cost_ = 0, perUnit_ = 0, saleTotal_ = 0, costTotal_ = 0, profit_ = 0;
};
