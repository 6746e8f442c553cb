#pragma once
#include "core/base/RowTypes.h"
#include "platform/db/Query.h"
#include "platform/report/DataSource.h"
#include "reports/print/ReportForm.h"

class TCON_DB;

// The payables reports the payables query previews, filled from the options of its last
// search. Their sums start again on every rendering.
class PayablesReport : public ReportForm {
public:
    rpt::Report& report() const { return *component(); }
    void PRINT_RPT(TDATA_GEN&) override;

protected:
    struct Column {
        const char* title;
        double x, width;
        bool right;
    };
    PayablesReport(const QString& name, const QList<Column>& columns);
    // Shows the server's date and time at the top.
    void stampDate(TCON_DB& conn);
    rpt::DetailBand& detail() const;
    rpt::Band& groupFooter() const;
    void setText(const QString& name, const QString& text) const;

    db::Query query_;
    rpt::QuerySource source_{query_};
};

// One line per invoice, grouped by supplier and currency, with the balance of each group and
// the balances per currency in whole units.
class TQRCUENTASXPAG : public PayablesReport {
public:
    TQRCUENTASXPAG();
    void print(TCON_DB& VCONN_C, TMapString& PARAMS_LOCAL);

private:
    double wholeMx_ = 0, wholeDl_ = 0;
};

// Each invoice's charge and payments, grouped by supplier and currency, with charges minus
// payments per group and in all.
class TQRCUENTASXPAG2 : public PayablesReport {
public:
    TQRCUENTASXPAG2();
    void print(TMapString& params_local, TCON_DB& vconn);

private:
    double groupCharges_ = 0, groupPayments_ = 0, total_ = 0;
};

// The account ticket of one supplier invoice on 80 mm roll paper: its movements, total
// charges, payments and balance.
class TFQRTICKET_DET_PAGO_COMPRA : public ReportForm {
public:
    TFQRTICKET_DET_PAGO_COMPRA();
    void PRINT_RPT(TDATA_GEN& DATOS) override;
    rpt::Report& report() const { return *component(); }

private:
    void setText(const QString& name, const QString& text) const;

    db::Query query_;
    rpt::QuerySource source_{query_};
    double charges_ = 0, payments_ = 0;
};
