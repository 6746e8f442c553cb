#pragma once
#include "cfdi/records/TFCDI_BEAN.h"
#include "cfdi/rules/TRESULT_WS.h"
#include "core/base/RowTypes.h"
#include <functional>
#include <optional>

class TCON_DB;
class TraceFile;

// The status and cancellation steps both CFDI builders share.
namespace cfdicancel {

// The SAT's status of the stored CFDI: asked of the SAT's own service (row 6) with keys "RE",
// "RR", "TO" and "SE" when given, else of the active provider. A call that failed comes back as
// the provider's client left it; otherwise CANCEL_cFDI and CODIGO hold the answer. Each step is
// added to trace when one is given.
TRESULT_WS askStatus(const TFCDI_BEAN& stored, const std::optional<TMapString>& keys, TCON_DB& conn, TraceFile* trace);

// The status keys of a stored CFDI text of either version: emitter and receiver RFC, Total and
// the last 8 characters of the seal.
TMapString statusKeys(const QString& storedXml);

// Asks the active provider to cancel the stored CFDI VUUID, with the reason and substitute
// already in stored. Once the provider accepted (or answered "202") the CFDI is marked as being
// cancelled with VOBS and, when status shows it "Cancelado", the cancellation is recorded; both
// are committed with whatever the caller wrote on conn before the call. A failure asking the
// status or recording takes back only its own work: the mark and the caller's work are committed
// before it is raised. A refusal, or a call that raised, rolls conn back, the caller's work with
// it. Returns the provider's outcome.
TRESULT_WS cancelAtProvider(TFCDI_BEAN stored, const QString& VUUID, const QString& RFC_EMISOR, const QString& VOBS,
                            TCON_DB& conn, const std::function<TRESULT_WS(int VTD, const QString& VUUID)>& status,
                            TraceFile* trace);

// The stored CFDI to cancel, its row locked on conn until the cancellation ends: a second
// workstation cancelling it waits, then finds it cancelled. Raises when there is none or it is
// cancelled already, giving the lock back.
TFCDI_BEAN lockedForCancel(int VTD, const QString& VUUID, TCON_DB& conn);

// Records the cancellation that RES, a status result, shows as "Cancelado", without asking the
// provider; returns RES. Counters "Y" and "U" advance even when nothing is recorded.
TRESULT_WS recordShownCancellation(int VTD, const QString& VUUID, const QString& VOBS, const TRESULT_WS& RES,
                                   TCON_DB& conn);

}  // namespace cfdicancel
