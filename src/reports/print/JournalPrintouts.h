#pragma once
#include "finance/records/JournalRecords.h"
#include "platform/db/Query.h"
#include "platform/report/DataSource.h"
#include "reports/print/ReportForm.h"

class TCON_DB;

// The printouts of a journal's lines over a period, filtered as the journal query filters
// (the record's PARAMS_R: the filter, "TIPO_GASTOS", "VTIT" and "VSUBTIT"). Every running
// sum starts again at each rendering, so a preview and an export print the same.
class JournalPrintout : public ReportForm {
public:
    rpt::Report& report() const { return *component(); }

protected:
    struct Column {
        QString field;
        double x, width;
        bool money;
    };
    // A letter page whose header shows the print date, the title, the subtitle, the page and
    // the column titles "ID CUENTA", "NOMBRE CUENTA", "TOTAL".
    explicit JournalPrintout(const QString& name);
    rpt::DetailBand* addDetail(const QList<Column>& columns);
    rpt::Band* addGrandTotal();
    // Reads the kind and sets the titles and the server's date; the connection to read with.
    TCON_DB& start(const TDATA_GEN& DATOS);

    db::Query query_;
    rpt::QuerySource source_{query_};
    int kind_ = 0;
    double VTOT = 0;
};

// "GLOBAL": one line per major account with its total, and the grand total.
class TQRFGASTOSGROUP : public JournalPrintout {
public:
    TQRFGASTOSGROUP();
    void PRINT_RPT(TDATA_GEN& DATOS) override;
};

// "DETALLE": the period's lines grouped by major account, each group with its total, and
// the grand total.
class TFQRGASTOS_DET : public JournalPrintout {
public:
    TFQRGASTOS_DET();
    void PRINT_RPT(TDATA_GEN& DATOS) override;

private:
    double VTOTCTA = 0;
    QString account_;
};

// "ANUAL": one row per major account with its charges in each calendar month, the row
// totals, the month totals and the grand total (letter, landscape).
class TFQRGASTOANUAL : public ReportForm {
public:
    TFQRGASTOANUAL();
    void PRINT_RPT(TDATA_GEN& DATOS) override;
    rpt::Report& report() const { return *component(); }

private:
    QList<TDATA_cTA> LIST_DATA;
    double SUMGLOBAL = 0;
    double SUMMONTH[12] = {};
};
