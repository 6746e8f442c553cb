#pragma once
#include "platform/db/Query.h"
#include "platform/report/DataSource.h"
#include "reports/print/ReportForm.h"
#include <QString>

class TCON_DB;

// The stock reports of the registry: stock against maximums and below minimums, purchase
// prices by supplier, the entries of goods by purchase, stock by product with its units and
// the stock of each product in every warehouse.
class StockReport : public ReportForm {
public:
    rpt::Report& report() const { return *component(); }

protected:
    explicit StockReport(const QString& name);
    db::Query query_;
    rpt::QuerySource source_{query_};
};

// Stock against the maximums of the run's warehouse, with the stock in units.
class TFMAXIMOS : public StockReport {
public:
    TFMAXIMOS();
    void PRINT_RPT(TDATA_GEN& DATOS) override;

private:
    TCON_DB* conn_ = nullptr;
};

// Products below their minimum, one row per product and warehouse.
class TFMINIMOS : public StockReport {
public:
    TFMINIMOS();
    void PRINT_RPT(TDATA_GEN& DATOS) override;
};

// The latest purchase price of each listed product from up to four suppliers.
class TFQRPRODXPROV : public StockReport {
public:
    TFQRPRODXPROV();
    void PRINT_RPT(TDATA_GEN& DATOS) override;

private:
    rpt::ListSource rows_;
};

// The purchase lines received in the period.
class TFQRENT_MAT : public StockReport {
public:
    TFQRENT_MAT();
    void PRINT_RPT(TDATA_GEN& DATOS) override;
};

// The stock of each product of a warehouse with what it makes in each presentation.
class TFQRINVEN : public StockReport {
public:
    TFQRINVEN();
    void PRINT_RPT(TDATA_GEN& DATOS) override;

private:
    double rest_ = 0;  // stock not yet shown in the product's presentations
    QString warehouseName_;
    QString productCajas_, productKgs_;
};

// The stock of each product in every listed warehouse, with its total.
class TFQRINVPRODXALM : public StockReport {
public:
    TFQRINVPRODXALM();
    void PRINT_RPT(TDATA_GEN& DATOS) override;

private:
    QString productName_;
};
