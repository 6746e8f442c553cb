#pragma once
#include "platform/report/DataSource.h"
#include "platform/report/Report.h"
#include <QString>

class TCON_DB;

// The printed exit folio ("SALIDA DEL ALMACEN"): its lines product by product, up to 11 boxes
// side by side in a row (box count and units of each line), and per product the total boxes
// and units.
class TQRSAL_PROD {
public:
    static constexpr int BOXES_PER_ROW = 11;

    TQRSAL_PROD();
    // Fills the report with exit folio vfol of the connection's database.
    void load(TCON_DB& conn, int vfol, const QString& companyName);
    // Fills and previews it.
    static void print_sal(TCON_DB& conn, int vfol, const QString& companyName);

    rpt::Report& report() { return report_; }

private:
    rpt::Report report_{"TQRSAL_PROD"};
    rpt::ListSource rows_;
};
