#pragma once
#include "reports/print/ReportForm.h"
#include "sales/records/TVENTADETAILBEAN.h"
#include "sales/records/TVENTAGRAL.h"
#include <QList>

class TCON_DB;

// The remission note on letter paper: company and customer blocks, the sale's lines in the
// layout of its kind (with or without the discount columns), optionally grouped by
// classification with the classification's title closing each group, totals in words and,
// for a credit sale, the amount paid on account, the remainder and the promissory note.
class TQRTICKET_VTA_QZOV2 : public ReportForm {
public:
    TQRTICKET_VTA_QZOV2();
    void PRINT_RPT(TDATA_GEN& DATOS) override;

    rpt::Report& report() const { return *component(); }
    // Fits the label and its band to the text: characters per line and line height by the
    // label's font size; label height lines x line height, band height that plus 1.
    void SET_TAM_QRDB(const QString& text, rpt::TextItem& label, rpt::Band& band) const;

    double VTOTCANTIDAD = 0;  // the quantities printed so far

private:
    void build();
    void setText(const QString& name, const QString& text) const;
    void qrsbBeforePrint(int index);
    void QRSB_DET_CDBeforePrint(int index);
    // What both line bands print: classification title, description, quantity, unit and amount.
    void fillLine(const TVENTADETAILBEAN& line, int index, rpt::Band& lineBand, rpt::Band& classBand);
    double linePrice(const TVENTADETAILBEAN& line) const;
    void fillCredit(const TDATA_GEN& DATOS, const QString& words);

    TVENTAGRAL sale_;
    QList<TVENTADETAILBEAN> lines_;
    TCON_DB* conn_ = nullptr;
    bool byClass_ = false;
    bool withoutTaxes_ = false;
};
