#pragma once
#include "reports/print/ReportForm.h"

// The login or authorisation card of a user: a heading, the QR picture and a footing on a
// roll about 75 mm wide. Reads BITMAP_QR and the "LOGINU=" value of PARAMS_R.
class TFQRUSERQR : public ReportForm {
public:
    TFQRUSERQR();
    void PRINT_RPT(TDATA_GEN& DATOS) override;
};
