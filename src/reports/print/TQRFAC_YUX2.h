#pragma once
#include "cfdi/records/TPARTES.h"
#include "reports/print/ReportForm.h"

// The plain remission or invoice on letter paper, marked as a document without a fiscal
// folio: company block with its logo, the customer the caller names (DATOS.ID_CLI), the
// document's data, one concept line per sale line and the totals with the amount in words.
class TQRFAC_YUX2 : public ReportForm {
public:
    TQRFAC_YUX2();
    void PRINT_RPT(TDATA_GEN& DATOS) override;

    rpt::Report& report() const { return *component(); }
    // Height in pixels of the text word-wrapped at the width, in the description's font.
    int get_height_from_cad(const QString& vcad, double vWidth) const;

private:
    void build();
    void setText(const QString& name, const QString& text) const;
    void QRSBDETBeforePrint(int index);

    TPARTES partes_;
};
