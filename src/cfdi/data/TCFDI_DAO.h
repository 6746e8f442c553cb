#pragma once
#include "cfdi/records/TFCDI_BEAN.h"
#include <QString>
#include <optional>

class TCON_DB;

// The stored CFDI and cancellation acknowledgements (FAC_ELEC_DATOS), on the caller's
// connection: nothing here commits, the caller commits or rolls back.
class TCFDI_DAO {
public:
    // Search modes: by the sale document (note series and folio) or by UUID.
    static constexpr int BY_NOTE = 1;
    static constexpr int BY_UUID = 2;

    // The first stored CFDI of kind VTD (1, 3, 4, 6, 7 or 10) found by VTIPO_BUSQ; none when no
    // row matches. Raises "Error CONSULTAR CFDI:" + VVALOR + the reason.
    static std::optional<TFCDI_BEAN> GET_FAC_CFDI(int VTD, const QString& VSERIE, const QString& VVALOR, int VTIPO_BUSQ,
                                                  TCON_DB& CONN);
    // The UUID of the CFDI numbered VSERIE-NOT_REM of kind VTD, when it is stored.
    static std::optional<TFCDI_BEAN> GET_DATOS_TIMBRADO(const QString& VSERIE, int NOT_REM, int VTD, TCON_DB& VCONN);
    // Whether a CFDI of that UUID is stored, of any kind.
    static bool EXISTS_UUID(const QString& UUID, TCON_DB& VCONN);
    // The acknowledgement stored for the cancelled CFDI folio VFOL of note series VSERIE; empty when none.
    static QString GET_ACUSE_CANCELACION(int VFOL, int VTD, const QString& VSERIE, TCON_DB& VCONN);
    // Stores the record as an active CFDI (STATUS 0); both date-times are cut to 19 characters
    // in the record too. A failure is logged as a "CFDDAO" error row that survives the caller's
    // rollback, then raised as "Error INS_TIMBRE:" + the reason.
    static void INS_TIMBRE_CFDI(TFCDI_BEAN& TIM_BEAN, TCON_DB& CONN);
    // Sets STATUS and LOG_CANCELACION of the kind's rows found by VTIPO_BUSQ.
    static void CANCEL_CFDI(int VSTAT, const QString& VSERIE, const QString& VVALOR, const QString& VOBS,
                            int VTIPO_BUSQ, int VTD, TCON_DB& CONN);
};
