// The status and cancellation operations of the CFDI 4.0 builder: the SAT's status of a stored
// CFDI, and its cancellation at the active provider, recorded once the SAT shows it.
#include "cfdi/data/TCFDI_DAO.h"
#include "cfdi/data/TWS_DAO.h"
#include "cfdi/rules/CancelRecord.h"
#include "cfdi/rules/CfdiRowLock.h"
#include "cfdi/rules/TCFDI_4_0.h"
#include "cfdi/rules/TCFDI_4_0_SERVICE.h"
#include "cfdi/rules/TWS.h"
#include "cfdi/rules/TraceFile.h"
#include "core/base/TCON_DB.h"
#include "core/base/TUTILS_DB.h"
#include "platform/base/AppError.h"

namespace {

constexpr int kRestProvider = 5;  // its status is asked of the SAT's own service
constexpr int kSatStatusService = 6;
constexpr int kRequested = 1;
constexpr int kCancelled = 5;

// The CFDI to cancel, its row locked on the builder's connection until the cancellation ends:
// a second workstation cancelling it waits, then finds it cancelled. Raises when there is none
// or it is cancelled already, giving the lock back.
TFCDI_BEAN lockedForCancel(int VTD, const QString& VUUID, TCON_DB& conn)
{
    try {
        lockRows(conn, "SELECT UUID FROM FAC_ELEC_DATOS WHERE TIPO_CFDI=:VTD AND UUID=:VUUID WITH LOCK",
                 {{"VTD", VTD}, {"VUUID", VUUID.trimmed()}});
        const std::optional<TFCDI_BEAN> stored = TCFDI_DAO::GET_FAC_CFDI(VTD, {}, VUUID, TCFDI_DAO::BY_UUID, conn);
        if (!stored)
            throw AppError("No existe el folio el SAT para cancelar favor de verificar");
        if (stored->STATUS == kCancelled)
            throw AppError("Error CFDI CANCELADO");
        return *stored;
    } catch (...) {
        rollBackQuietly(&conn);
        throw;
    }
}

bool showsCancelled(const TRESULT_WS& status)
{
    return status.CORRECTO && status.CANCEL_cFDI && status.CANCEL_cFDI->EdoCancel_cfdi == "Cancelado";
}

// Stores the cancellation record at the server's time, marks the CFDI cancelled and commits.
void recordCancellation(TFCDI_BEAN& cancel, int VTD, const QString& VUUID, const QString& VOBS, TCON_DB& conn)
{
    try {
        cancel.FECHA_TIMBRADO = TUTILS_DB::FECHAHORA("FECHAHORA", conn);
        TCFDI_DAO::INS_TIMBRE_CFDI(cancel, conn);
        TCFDI_DAO::CANCEL_CFDI(kCancelled, {}, VUUID, VOBS, TCFDI_DAO::BY_UUID, VTD, conn);
        TCON_DB::COMMIT(&conn, false);
    } catch (const std::exception& e) {
        throw AppError("CENCELADO EXITOSO, ERROR EN INSERTADO DE DATOS" + errorText(e));
    }
}

// The provider accepted but what followed failed and went back: the CFDI is still marked as
// being cancelled. A failure here is not reported over the first one.
void markRequestedAfterFailure(int VTD, const QString& VUUID, const QString& VOBS, TCON_DB& conn) noexcept
{
    try {
        TCFDI_DAO::CANCEL_CFDI(kRequested, {}, VUUID, VOBS, TCFDI_DAO::BY_UUID, VTD, conn);
        TCON_DB::COMMIT(&conn, false);
    } catch (...) {
        rollBackQuietly(&conn);
    }
}

}  // namespace

TRESULT_WS TCFDI_4_0::GET_STATUS_CFDI(int VTD, const QString& VUUID)
{
    TraceFile trace("LOGCANCELINSTATUS.TXT");
    trace.add("IN TO GET_STATUS_CFDI");
    const std::optional<TFCDI_BEAN> stored = TCFDI_DAO::GET_FAC_CFDI(VTD, {}, VUUID, TCFDI_DAO::BY_UUID, *CON_DB);
    if (!stored)
        throw AppError("No existe el folio el SAT para obtener estatus favor de verificar");

    // The SAT's service is asked with the printed expression of the stored CFDI itself.
    std::optional<TMapString> keys;
    if (TWS_DAO::GET_WS_ACTIVE(*CON_DB, 1).ID_WS == kRestProvider) {
        trace.add("IN WS_BEAN.ID_WS");
        TCFDI_4_0_SERVICE service;
        const cfdv40::TXMLComprobante root = service.LOAD_COMPROBANTE(VTD, VUUID, *CON_DB);
        keys = TMapString{{"RE", root.Find_Emisor().Get_Rfc()},
                          {"RR", root.Find_Receptor().Get_Rfc()},
                          {"TO", root.Get_Total()},
                          {"SE", TCFDI_4_0_SERVICE::GET_SELLO_EMISOR(root)}};
    }
    TWS ws(*CON_DB, keys ? kSatStatusService : 1);
    trace.add("BEFORE WS.GET_STATUS_CFDI");
    ws.GET_STATUS_CFDI(*stored, keys ? &*keys : nullptr, *CON_DB);
    trace.add("AFTER WS.GET_STATUS_CFDI");
    TRESULT_WS result = ws.RESULTADO;
    if (!result.CORRECTO)
        return result;  // no reply to read

    TMapString status;
    if (keys) {
        trace.add("BEFORE READ_RESULT_CONSULTA_CFDI_CONECTIA");
        status = TCANCEL_CFDI::READ_RESULT_CONSULTA_CFDI_CONECTIA(result.consultaSAT_conectia.value_or(Acuse2()));
        trace.add("AFTER READ_RESULT_CONSULTA_CFDI_CONECTIA");
    } else {
        status = TCANCEL_CFDI::READ_RESULT_CONSULTA_CFDI(result.RESULTADO);
    }
    trace.add("TRY");
    try {
        result.CANCEL_cFDI = TCANCEL_CFDI(status);
        result.CODIGO = result.CANCEL_cFDI->CODIGO();
    } catch (const std::exception& e) {
        throw AppError("ESTATUS EXITOSO, ERROR EN INSERTADO DE DATOS" + errorText(e));
    }
    trace.add("FINAL TRYE");
    return result;
}

TRESULT_WS TCFDI_4_0::CACELAR_CFDI(int VTD, const QString& VUUID, const QString& RFC_EMISOR, TCFDIProgress& /*PB*/,
                                   const QString& VOBS, const QString& VID_MOTIVO_CANCEL, const QString& UUID_SUSTITUYE)
{
    TFCDI_BEAN stored = lockedForCancel(VTD, VUUID, *CON_DB);
    stored.MOTIVO_CANCELACION = VID_MOTIVO_CANCEL;
    stored.UUID_SUSTITUYE = UUID_SUSTITUYE;

    TRESULT_WS result;
    TFCDI_BEAN cancel;
    try {
        TraceFile trace("log2cancel.txt");
        trace.add("before CANCELAR_CFDI");
        TWS ws(*CON_DB, 1);
        cancel = ws.CANCELAR_CFDI(stored, RFC_EMISOR, *CON_DB);
        trace.add("after CANCELAR_CFDI");
        result = ws.RESULTADO;
    } catch (...) {
        rollBackQuietly(CON_DB);
        throw;
    }
    // "202": the SAT had the CFDI cancelled before. A refusal leaves the CFDI as it was; its
    // attempt row keeps the reason.
    if (!result.CORRECTO && result.CODIGO != "202") {
        rollBackQuietly(CON_DB);
        return result;
    }

    try {
        TCFDI_DAO::CANCEL_CFDI(kRequested, {}, VUUID, VOBS, TCFDI_DAO::BY_UUID, VTD, *CON_DB);
        if (showsCancelled(GET_STATUS_CFDI(stored.TIPO_CFDI, VUUID)))
            recordCancellation(cancel, VTD, VUUID, VOBS, *CON_DB);
        else
            TCON_DB::COMMIT(CON_DB, false);
    } catch (...) {
        rollBackQuietly(CON_DB);
        markRequestedAfterFailure(VTD, VUUID, VOBS, *CON_DB);
        throw;
    }
    return result;
}

TRESULT_WS TCFDI_4_0::CACELAR_CFDI_WITHOUT_LOAD_WS(int VTD, const QString& VUUID, const QString& /*RFC_EMISOR*/,
                                                   TCFDIProgress& /*PB*/, const QString& VOBS, const TRESULT_WS& RES)
{
    const TFCDI_BEAN stored = lockedForCancel(VTD, VUUID, *CON_DB);
    try {
        TFCDI_BEAN cancel = newCancelRecord(stored, *CON_DB);
        if (showsCancelled(RES))
            recordCancellation(cancel, VTD, VUUID, VOBS, *CON_DB);
        else
            rollBackQuietly(CON_DB);  // gives the lock back
    } catch (...) {
        rollBackQuietly(CON_DB);
        throw;
    }
    return RES;
}
