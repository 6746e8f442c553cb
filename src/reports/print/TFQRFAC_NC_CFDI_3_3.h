#pragma once
#include "reports/print/TFQRFAC_CFDI_3_3.h"

// The printed CFDI 3.3 credit note on letter paper (report QRFAC_CFDI3_3): the 3.3 form without
// the concepts' tax rows and the INE complement, with the transferred rates as the document writes
// them. It also titles charge notes, advances and payment documents (with their payments) and
// prints the promissory note of a credit invoice.
class TFQRFAC_NC_CFDI_3_3 : public TFQRFAC_CFDI_3_3 {
public:
    TFQRFAC_NC_CFDI_3_3();

protected:
    QString documentRate(const QString& tasaOCuota) const override { return tasaOCuota; }
    // A transfer keeps "FACTURA:".
    QString documentTitle(int kind, const QString& type) const override;
};
