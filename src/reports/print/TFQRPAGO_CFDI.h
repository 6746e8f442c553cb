#pragma once
#include "reports/print/Cfdi32Form.h"

// The printed CFDI 3.2 receipt of a customer payment on letter paper (report QRFAC_CFDI): the
// invoice's issuer, receiver, stamp and seals, the paid document's fiscal folio, series, date and
// amount, the concept lines, the transferred taxes and the checked totals, every amount with two
// decimals.
class TFQRPAGO_CFDI : public Cfdi32Form {
public:
    TFQRPAGO_CFDI();
    // The line height for a description of that many characters (trimmed); 0 above 1360, where a
    // line keeps the height it had.
    static int heightForLength(int length);

private:
    void build();
    void stages(TDATA_GEN& DATOS) override;
    void QRStringsBand1BeforePrint(int index);
};
