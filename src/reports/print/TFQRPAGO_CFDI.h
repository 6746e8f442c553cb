#pragma once
#include "reports/print/Cfdi32Form.h"

// The printed CFDI 3.2 receipt of a customer payment on letter paper (report QRFAC_CFDI): the
// invoice's issuer, receiver, stamp and seals, the paid document's fiscal folio, series, date and
// amount, the concept lines, the transferred taxes and the checked totals, every amount with two
// decimals.
class TFQRPAGO_CFDI : public Cfdi32Form {
public:
    TFQRPAGO_CFDI();
    // Reads DATOS' TIPO_DOC, SERIE, FOL, VCIA, CONN and PARAMS_S; sets DATOS.PATH_CODBAR. Keeps the
    // step trail.
    void PRINT_RPT(TDATA_GEN& DATOS) override;

    // The line height for a description of that many characters (trimmed); 0 above 1360, where a
    // line keeps the height it had.
    static int heightForLength(int length);

private:
    void build();
    void stages(TDATA_GEN& DATOS);
    void QRStringsBand1BeforePrint(int index);
};
