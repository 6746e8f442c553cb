#pragma once
#include "platform/db/Query.h"
#include "platform/report/DataSource.h"
#include "reports/print/ReportForm.h"
#include "sales/records/TVENTADETAILBEAN.h"
#include <QList>

class TCON_DB;

// The small printouts of sales and warehouse exits that are not CFDI, each one report of the
// registry. Each reads the connection of the request (DATOS.CONN) and writes nothing.
class SalesPrintout : public ReportForm {
public:
    rpt::Report& report() const { return *component(); }

protected:
    static TCON_DB& connectionOf(const TDATA_GEN& DATOS);
    rpt::Label& label(const QString& name) const;
};

// Return ticket on roll paper: the returned lines with their amounts, what they add up to and
// the cash refunded at the return's instant. The total starts again at every rendering.
class TFQRDEVOLUCION : public SalesPrintout {
public:
    TFQRDEVOLUCION();
    void PRINT_RPT(TDATA_GEN& DATOS) override;
    double total() const { return total_; }

private:
    QList<TVENTADETAILBEAN> lines_;
    double total_ = 0;
};

// Exit ticket of a pre-sale: its barcode picture (PATH_CODBAR + ".bmp" when there is one), the
// pre-sale's total and the screen's header and footer messages; printed on PRINT2.
class TFQRFOL_SAL : public SalesPrintout {
public:
    TFQRFOL_SAL();
    void PRINT_RPT(TDATA_GEN& DATOS) override;
};

// Warehouse exit of a pre-sale with prices: its lines, the company and customer, and on every
// page the total so far in figures and in words. The total starts again at every rendering.
class TFQRSAL_ALM_PRECIOS : public SalesPrintout {
public:
    TFQRSAL_ALM_PRECIOS();
    void PRINT_RPT(TDATA_GEN& DATOS) override;
    double total() const { return total_; }

private:
    db::Query lines_;
    rpt::QuerySource source_{lines_};
    double total_ = 0;
};

// Warehouse exit of a sale's lines of one product classification, printed on PRINT2.
class TfQRSAL_ALMXCLAS : public SalesPrintout {
public:
    TfQRSAL_ALMXCLAS();
    void PRINT_RPT(TDATA_GEN& DATOS) override;

private:
    QList<TVENTADETAILBEAN> lines_;
};

// Label of one sale line with its extra description, printed on the setting "PRINTER1".
class TFQRETI : public SalesPrintout {
public:
    TFQRETI();
    void PRINT_RPT(TDATA_GEN& DATOS) override;
};

// Best sellers of a period: by product, unit and barcode, or by product in base units when
// PARAMS_R holds "XUNIDAD" "1".
class TFMASVENDIDO : public SalesPrintout {
public:
    TFMASVENDIDO();
    void PRINT_RPT(TDATA_GEN& DATOS) override;

private:
    db::Query rows_;
    rpt::QuerySource source_{rows_};
};

// The lines of the active sales of a period (one product when PARAMS_R names "CVE_MAT").
class TFQRVENTAXPROD : public SalesPrintout {
public:
    TFQRVENTAXPROD();
    void PRINT_RPT(TDATA_GEN& DATOS) override;

private:
    db::Query rows_;
    rpt::QuerySource source_{rows_};
};

// The invoices of a period of one status (STATUS 0 active, 5 cancelled, -1 both) with the sum
// of their balances.
class TFQRALL_FAC : public SalesPrintout {
public:
    TFQRALL_FAC();
    void PRINT_RPT(TDATA_GEN& DATOS) override;

private:
    db::Query rows_;
    rpt::QuerySource source_{rows_};
};
