/*
 * Takes a stored CFDI through its cancellation inside one transaction on conn. lockedForCancel
 * reads the CFDI and leaves its row locked; cancelAtProvider sends the request, marks the CFDI,
 * asks for its status through a callback and records the cancellation if it is confirmed.
 * recordShownCancellation is the shorter path for a status already at hand. Both end the
 * transaction on every exit, by commit or rollback, which also frees the lock. askStatus and
 * statusKeys serve the status query and neither commits nor rolls back.
 */
#include "cfdi/rules/CfdiCancelFlow.h"
#include "cfdi/data/TCFDI_DAO.h"
#include "cfdi/rules/CancelRecord.h"
#include "cfdi/rules/CfdiRowLock.h"
#include "cfdi/rules/TWS.h"
#include "cfdi/rules/TraceFile.h"
#include "core/base/TCON_DB.h"
#include "core/base/TUTILS_DB.h"
#include "platform/base/AppError.h"
#include "platform/db/EngineErrors.h"
#include "platform/xml/TXMLDocument.h"

namespace cfdicancel {
namespace {

constexpr int kSatStatusService = 6;
// kCancelled is also the STATUS that lockedForCancel refuses, so both uses must keep the same
// value. kRequested is not refused there: a CFDI whose request is still pending can be sent again.
constexpr int kRequested = 1;
constexpr int kCancelled = 5;

void add(TraceFile* trace, const QString& line)
{
    if (trace)
        trace->add(line);
}

// Exact, case-sensitive comparison. CANCEL_cFDI is tested before it is dereferenced, and a failed
// call or a missing answer counts as not cancelled.
bool showsCancelled(const TRESULT_WS& status)
{
    return status.CORRECTO && status.CANCEL_cFDI && status.CANCEL_cFDI->EdoCancel_cfdi == "Cancelado";
}

// Stores the cancellation record at the server's time, marks the CFDI cancelled and commits.
void recordCancellation(TFCDI_BEAN& cancel, int VTD, const QString& VUUID, const QString& VOBS, TCON_DB& conn)
{
    // The insert and the mark share one commit, so neither is stored without the other. Nothing is
    // rolled back here: cancelAtProvider returns to its savepoint, while recordShownCancellation
    // undoes everything.
    try {
        cancel.FECHA_TIMBRADO = TUTILS_DB::FECHAHORA("FECHAHORA", conn);
        TCFDI_DAO::INS_TIMBRE_CFDI(cancel, conn);
        TCFDI_DAO::CANCEL_CFDI(kCancelled, {}, VUUID, VOBS, TCFDI_DAO::BY_UUID, VTD, conn);
        TCON_DB::COMMIT(&conn, false);
    } catch (const std::exception& e) {
        throw db::retold(e, "CENCELADO EXITOSO, ERROR EN INSERTADO DE DATOS");
    }
}

void statement(TCON_DB& conn, const char* sql)
{
    db::Query q;
    conn.SET_PROPERTIES(q);
    q.setSQL(sql);
    q.exec();
}

// The status query or the recording failed after the provider accepted: only their work goes
// back, and the mark of the accepted request is committed with whatever the caller wrote before
// the call. A failure here is not reported over the first one; it leaves nothing committed.
void keepRequestedAfterFailure(TCON_DB& conn) noexcept
{
    try {
        // The name must match the savepoint set in cancelAtProvider.
        statement(conn, "ROLLBACK TO SAVEPOINT CANCEL_ACCEPTED");
        TCON_DB::COMMIT(&conn, false);
    } catch (...) {
        rollBackQuietly(&conn);
    }
}

}  // namespace

TRESULT_WS askStatus(const TFCDI_BEAN& stored, const std::optional<TMapString>& keys, TCON_DB& conn, TraceFile* trace)
{
    // keys chooses the service here and the reader of the reply below; the two choices have to
    // agree, since each service answers in its own form.
    TWS ws(conn, keys ? kSatStatusService : 1);
    add(trace, "BEFORE WS.GET_STATUS_CFDI");
    ws.GET_STATUS_CFDI(stored, keys ? &*keys : nullptr, conn);
    add(trace, "AFTER WS.GET_STATUS_CFDI");
    TRESULT_WS result = ws.RESULTADO;
    if (!result.CORRECTO)
        return result;  // no reply to read

    TMapString status;
    if (keys) {
        add(trace, "BEFORE READ_RESULT_CONSULTA_CFDI_CONECTIA");
        // An absent reply is read as an empty Acuse2 instead of failing on an empty optional.
        status = TCANCEL_CFDI::READ_RESULT_CONSULTA_CFDI_CONECTIA(result.consultaSAT_conectia.value_or(Acuse2()));
        add(trace, "AFTER READ_RESULT_CONSULTA_CFDI_CONECTIA");
    } else {
        status = TCANCEL_CFDI::READ_RESULT_CONSULTA_CFDI(result.RESULTADO);
    }
    add(trace, "TRY");
    try {
        // From here CODIGO is the code of the status answer and replaces the one the call left.
        result.CANCEL_cFDI = TCANCEL_CFDI(status);
        result.CODIGO = result.CANCEL_cFDI->CODIGO();
    } catch (const std::exception& e) {
        throw db::retold(e, "ESTATUS EXITOSO, ERROR EN INSERTADO DE DATOS");
    }
    add(trace, "FINAL TRYE");
    return result;
}

TMapString statusKeys(const QString& storedXml)
{
    TXMLDocument doc;
    doc.LoadFromXML(storedXml.toUtf8());
    const TXMLNode root = doc.DocumentElement();
    // Searching in the root's own namespace lets the same code serve 3.3 and 4.0, prefixed or not.
    // A missing child gives an empty string and not an error.
    const auto rfcOf = [&root](const char* name) {
        const TXMLNode child = root.FindChild(name, root.NamespaceURI());
        return child ? child.Attribute("Rfc") : QString();
    };
    return {{"RE", rfcOf("Emisor")},
            {"RR", rfcOf("Receptor")},
            {"TO", root.Attribute("Total")},
            {"SE", root.Attribute("Sello").right(8)}};
}

TFCDI_BEAN lockedForCancel(int VTD, const QString& VUUID, TCON_DB& conn)
{
    try {
        // The lock comes before the read, so the STATUS tested below cannot be changed by another
        // cancellation between the test and the end of this transaction.
        lockRows(conn, "SELECT UUID FROM FAC_ELEC_DATOS WHERE TIPO_CFDI=:VTD AND UUID=:VUUID WITH LOCK",
                 {{"VTD", VTD}, {"VUUID", VUUID.trimmed()}});
        const std::optional<TFCDI_BEAN> stored = TCFDI_DAO::GET_FAC_CFDI(VTD, {}, VUUID, TCFDI_DAO::BY_UUID, conn);
        if (!stored)
            throw AppError("No existe el folio el SAT para cancelar favor de verificar");
        if (stored->STATUS == kCancelled)
            throw AppError("Error CFDI CANCELADO");
        // Success leaves the transaction open with the lock in it; the caller has to commit or
        // roll back.
        return *stored;
    } catch (...) {
        rollBackQuietly(&conn);
        throw;
    }
}

TRESULT_WS cancelAtProvider(TFCDI_BEAN stored, const QString& VUUID, const QString& RFC_EMISOR, const QString& VOBS,
                            TCON_DB& conn, const std::function<TRESULT_WS(int VTD, const QString& VUUID)>& status,
                            TraceFile* trace)
{
    const int VTD = stored.TIPO_CFDI;
    TRESULT_WS result;
    TFCDI_BEAN cancel;
    try {
        add(trace, "before CANCELAR_CFDI");
        TWS ws(conn, 1);
        cancel = ws.CANCELAR_CFDI(stored, RFC_EMISOR, conn);
        add(trace, "after CANCELAR_CFDI");
        // Copied out because ws is destroyed at the end of this block.
        result = ws.RESULTADO;
    } catch (...) {
        rollBackQuietly(&conn);
        throw;
    }
    // "202": the SAT had the CFDI cancelled before. A refusal leaves the CFDI as it was; its
    // attempt row keeps the reason.
    if (!result.CORRECTO && result.CODIGO != "202") {
        rollBackQuietly(&conn);
        return result;
    }

    try {
        // The mark is written before the savepoint on purpose: returning to the savepoint then
        // keeps it. Set the other way round, a failed status query would erase the trace of a
        // request the provider has already accepted.
        TCFDI_DAO::CANCEL_CFDI(kRequested, {}, VUUID, VOBS, TCFDI_DAO::BY_UUID, VTD, conn);
        statement(conn, "SAVEPOINT CANCEL_ACCEPTED");
    } catch (...) {
        rollBackQuietly(&conn);
        throw;
    }
    try {
        // Any status other than "Cancelado" commits the mark alone, and the CFDI stays as
        // requested.
        if (showsCancelled(status(VTD, VUUID)))
            recordCancellation(cancel, VTD, VUUID, VOBS, conn);
        else
            TCON_DB::COMMIT(&conn, false);
    } catch (...) {
        // This helper is noexcept, so the line after it always raises the original failure.
        keepRequestedAfterFailure(conn);
        throw;
    }
    return result;
}

TRESULT_WS recordShownCancellation(int VTD, const QString& VUUID, const QString& VOBS, const TRESULT_WS& RES,
                                   TCON_DB& conn)
{
    // Outside the try because lockedForCancel rolls back by itself when it raises.
    const TFCDI_BEAN stored = lockedForCancel(VTD, VUUID, conn);
    try {
        TFCDI_BEAN cancel = newCancelRecord(stored, conn);
        if (showsCancelled(RES))
            recordCancellation(cancel, VTD, VUUID, VOBS, conn);
        else
            rollBackQuietly(&conn);  // gives the lock back
    } catch (...) {
        // Unlike in cancelAtProvider, no request was sent here, so there is no mark to save and
        // everything goes back.
        rollBackQuietly(&conn);
        throw;
    }
    return RES;
}

}  // namespace cfdicancel
