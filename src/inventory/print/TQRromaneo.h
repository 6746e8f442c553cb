#pragma once
#include "platform/report/DataSource.h"
#include "platform/report/Report.h"
#include <QString>

class TCON_DB;

// The printed box folio ("ROMANEO"): every box of a folio, product by product, up to 8 boxes
// side by side with their running number and weight, per product its boxes and weight, and the
// folio's totals.
class TQRromaneo {
public:
    static constexpr int BOXES_PER_ROW = 8;

    TQRromaneo();
    // Loads box folio VFOL of the connection's database; the caller previews the report.
    void IMPRIMIR(TCON_DB& conn, int VFOL);

    rpt::Report& report() { return report_; }

private:
    void loadHeader(TCON_DB& conn, int folio);

    rpt::Report report_{"TQRromaneo"};
    rpt::ListSource rows_;
};
