// The status and cancellation operations of the CFDI 3.3 builder, on the steps it shares with
// the 4.0 builder.
#include "cfdi/rules/TCFDI_3_3.h"
#include "cfdi/data/TCFDI_DAO.h"
#include "cfdi/data/TWS_DAO.h"
#include "cfdi/rules/CfdiCancelFlow.h"
#include "platform/base/AppError.h"

namespace {

constexpr int kRestProvider = 5;  // its status is asked of the SAT's own service

}  // namespace

TRESULT_WS TCFDI_3_3::GET_STATUS_CFDI(int VTD, const QString& VUUID)
{
    const std::optional<TFCDI_BEAN> stored = TCFDI_DAO::GET_FAC_CFDI(VTD, {}, VUUID, TCFDI_DAO::BY_UUID, *CON_DB);
    if (!stored)
        throw AppError("No existe el folio el SAT para obtener estatus favor de verificar");
    std::optional<TMapString> keys;
    if (TWS_DAO::GET_WS_ACTIVE(*CON_DB, 1).ID_WS == kRestProvider) {
        loadDocument(stored->XML.toUtf8());
        keys = cfdicancel::statusKeys(stored->XML);
    }
    return cfdicancel::askStatus(*stored, keys, *CON_DB, nullptr);
}

TRESULT_WS TCFDI_3_3::CACELAR_CFDI(int VTD, const QString& VUUID, const QString& RFC_EMISOR, TCFDIProgress& /*PB*/,
                                   const QString& VOBS, const QString& VID_MOTIVO_CANCEL, const QString& UUID_SUSTITUYE)
{
    TFCDI_BEAN stored = cfdicancel::lockedForCancel(VTD, VUUID, *CON_DB);
    // The SAT refuses a cancellation without its reason, and a substitute goes with reason "01".
    stored.MOTIVO_CANCELACION = VID_MOTIVO_CANCEL;
    stored.UUID_SUSTITUYE = UUID_SUSTITUYE;
    return cfdicancel::cancelAtProvider(
        stored, VUUID, RFC_EMISOR, VOBS, *CON_DB,
        [this](int tipo, const QString& uuid) { return TCFDI_3_3(*CON_DB).GET_STATUS_CFDI(tipo, uuid); }, nullptr);
}

TRESULT_WS TCFDI_3_3::CACELAR_CFDI_WITHOUT_LOAD_WS(int VTD, const QString& VUUID, const QString& /*RFC_EMISOR*/,
                                                   TCFDIProgress& /*PB*/, const QString& VOBS, const TRESULT_WS& RES)
{
    return cfdicancel::recordShownCancellation(VTD, VUUID, VOBS, RES, *CON_DB);
}
