/*
 * Builds in memory the row that documents one cancellation, joining two fresh folios and the
 * server's clock to values copied from the stamped CFDI; storing the record is left to the caller.
 */
#include "cfdi/rules/CancelRecord.h"
#include "core/base/TUTILS_DB.h"

TFCDI_BEAN newCancelRecord(const TFCDI_BEAN& stamped, TCON_DB& conn)
{
    TFCDI_BEAN cancel;
    cancel.ID_TRAN = TUTILS_DB::GET_FOLIO("Y", 1, conn);
    cancel.FEC_INI = TUTILS_DB::SERVER_DATETIME(conn);
    cancel.FOLIO_APLICADO_CFDI = stamped.FOLIO_CFDI;
    cancel.SERIE_FOLIO_APLICADO_CFDI = stamped.SERIE_REMISION;
    cancel.SERIE_REMISION = stamped.SERIE_REMISION;
    cancel.TIPO_CFDI = 50;
    cancel.GENERATOR = 'U';
    cancel.FOLIO_CFDI = TUTILS_DB::GET_FOLIO("U", 1, conn);
    cancel.STATUS = -1;
    cancel.MOTIVO_CANCELACION = stamped.MOTIVO_CANCELACION;
    cancel.UUID_SUSTITUYE = stamped.UUID_SUSTITUYE;
    // The folios and the kind go through QString::number because adding an integer to a QString
    // would not write its digits.
    cancel.XML = "CANCELACION UUDI: " + stamped.UUID + " FOL FCFDI:" + QString::number(stamped.FOLIO_CFDI)
                 + " NOT REM: " + QString::number(stamped.FOLIO_REMISION)
                 + " TIPO DOC: " + QString::number(stamped.TIPO_CFDI) + " SERIE: " + stamped.SERIE_CFDI;
    return cancel;
}
