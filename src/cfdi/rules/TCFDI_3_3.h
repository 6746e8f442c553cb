#pragma once
#include "cfdi/rules/ICFDI.h"

class TCON_DB;

// The CFDI 3.3 builder, on the connection it was created with.
class TCFDI_3_3 : public ICFDI {
public:
    explicit TCFDI_3_3(TCON_DB& conn_) : CON_DB(&conn_) {}

    TRESULT_WS GENERARYTIMBRARFAC(const TMapString& PARAMS_SYSTEM, TTypeCFDI typeCFDI, const TWHERE& WHERE,
                                  TCFDIProgress& PB, bool DEL_LOG, const QString& valias,
                                  const TCOMPLEMENTOS* COMPLEMENTOS) override;
    TRESULT_WS CACELAR_CFDI(int VTD, const QString& VUUID, const QString& RFC_EMISOR, TCFDIProgress& PB,
                            const QString& VOBS, const QString& VID_MOTIVO_CANCEL,
                            const QString& UUID_SUSTITUYE) override;
    TRESULT_WS GET_STATUS_CFDI(int VTD, const QString& VUUID) override;

    TCON_DB* CON_DB = nullptr;
};
