// The status and cancellation operations of the CFDI 4.0 builder: the SAT's status of a stored
// CFDI, and its cancellation at the active provider, recorded once the SAT shows it.
#include "cfdi/data/TCFDI_DAO.h"
#include "cfdi/data/TWS_DAO.h"
#include "cfdi/rules/CfdiCancelFlow.h"
#include "cfdi/rules/TCFDI_4_0.h"
#include "cfdi/rules/TCFDI_4_0_SERVICE.h"
#include "cfdi/rules/TraceFile.h"
#include "platform/base/AppError.h"

namespace {

constexpr int kRestProvider = 5;  // its status is asked of the SAT's own service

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
    return cfdicancel::askStatus(*stored, keys, *CON_DB, &trace);
}

TRESULT_WS TCFDI_4_0::CACELAR_CFDI(int VTD, const QString& VUUID, const QString& RFC_EMISOR, TCFDIProgress& /*PB*/,
                                   const QString& VOBS, const QString& VID_MOTIVO_CANCEL, const QString& UUID_SUSTITUYE)
{
    TFCDI_BEAN stored = cfdicancel::lockedForCancel(VTD, VUUID, *CON_DB);
    stored.MOTIVO_CANCELACION = VID_MOTIVO_CANCEL;
    stored.UUID_SUSTITUYE = UUID_SUSTITUYE;
    TraceFile trace("log2cancel.txt");
    return cfdicancel::cancelAtProvider(
        stored, VUUID, RFC_EMISOR, VOBS, *CON_DB,
        [this](int tipo, const QString& uuid) { return GET_STATUS_CFDI(tipo, uuid); }, &trace);
}

TRESULT_WS TCFDI_4_0::CACELAR_CFDI_WITHOUT_LOAD_WS(int VTD, const QString& VUUID, const QString& /*RFC_EMISOR*/,
                                                   TCFDIProgress& /*PB*/, const QString& VOBS, const TRESULT_WS& RES)
{
    return cfdicancel::recordShownCancellation(VTD, VUUID, VOBS, RES, *CON_DB);
}
