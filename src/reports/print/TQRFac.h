#pragma once
#include "core/base/TCON_DB.h"
#include "platform/db/Query.h"
#include "platform/report/DataSource.h"
#include "reports/print/ReportForm.h"
#include "reports/print/TLOAD_REPORT.h"
#include <QDateTime>
#include <memory>

// Fills the blanks of the pre-printed invoice form (legal paper): customer, issuer, folio,
// date boxes, payment condition, one detail row per line and the totals with the amount in
// words. Filled by folio and warehouse for the company logged in, on a connection of its own.
// Other printouts on the same form derive from it and fill its boxes themselves.
class TQRFac : public ReportForm, public IPRINT_FAC {
public:
    TQRFac();
    ~TQRFac() override;

    void PRINT_FAC(int VFOL, const QString& VPALM) override;
    void PRINT_RPT(TDATA_GEN&) override;
    // Writes the date "dd,mm,yyyy" into the day, month and year boxes.
    void SET_FECHA(const QDateTime& fecha);

    rpt::Report& report() const { return *component(); }

protected:
    void setText(const QString& name, const QString& text) const;

    std::unique_ptr<TCON_DB> conn_;
    db::Query lines_;
    rpt::QuerySource source_{lines_};
};
