#include "reports/print/TFQRFAC_NC_CFDI_3_3.h"
#include "reports/print/CfdiDesign.h"

TFQRFAC_NC_CFDI_3_3::TFQRFAC_NC_CFDI_3_3() : TFQRFAC_CFDI_3_3(OwnDesign{})
{
    rpt::Report& r = startReport();
    // The bands are 801 wide, as on the invoice, so the left margin stays 2 mm for them to fit.
    r.page.bottomMm = 5;
    r.page.topMm = r.page.leftMm = r.page.rightMm = 2;
    buildHeader(kLayout, Header::Document);
    r.addDetail("DetailBand1", 1, nullptr);
    buildRelated();
    buildConcepts(kLayout, {false, "DESC TOT", false});
    CfdiDesign::totals(r, 160);
    buildPayments();
    buildPromissoryNote();
    CfdiDesign::seals(r);
    r.addPageFooter("PageFooterBand1", 18);
}

QString TFQRFAC_NC_CFDI_3_3::documentTitle(int kind, const QString& type) const
{
    return kind == 6 ? QString() : TFQRFAC_CFDI_3_3::documentTitle(kind, type);
}
