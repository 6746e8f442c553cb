#pragma once
#include <QString>

class TCON_DB;

// What the 4.0 and 3.3 readers of a stamped CFDI share: the verification QR text.
class TUTILERIAS_CFDI {
public:
    // The SAT's verification expression of a CFDI 3.3 or 4.0:
    // URL?id=UUID&re=RFC&rr=RFC&tt=TOTAL&fe=last 8 characters of the seal.
    static QString GET_CBB(const QString& URL_VER, const QString& RFC_E, const QString& RFC_R, const QString& VTOT,
                           const QString& VUUID, const QString& PATH_APP, const QString& sello);
    // The QR text of the stored CFDI of kind VTD numbered VSERIE-VNOT_REM, with the stored row's
    // UUID. Raises "Error no se encontro el CFDI timbrado de la nota " + series + "-" + folio.
    static QString LOAD_CAD_FOR_CBB(int VTD, const QString& VSERIE, const QString& VNOT_REM, TCON_DB& VCONN);
};
