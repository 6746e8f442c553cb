#include "sales/rules/TicketCancellation.h"
#include "core/base/FormatFloat.h"
#include "core/base/SystemFormat.h"
#include "core/base/TCON_DB.h"
#include "core/base/TPARAMS_DAO.h"
#include "core/base/TUTILS_DB.h"
#include "core/records/TDATA_GEN.h"
#include "inventory/records/MovementCodes.h"
#include "inventory/rules/PendingLayers.h"
#include "inventory/rules/TINV_PEPS.h"
#include "inventory/rules/TRUTASERVICE.h"
#include "platform/base/AppError.h"
#include "platform/db/DbError.h"
#include "platform/db/EngineErrors.h"
#include "platform/db/LockTimeout.h"
#include "sales/data/DocumentCancellation.h"
#include "sales/data/SaleLoader.h"
#include "sales/rules/SaleNotices.h"

namespace {

constexpr int TICKET = 2;
constexpr int MIN_REASON = 10;
const QString TICKET_SERIES = "0";
const QString DESCRIPTION = "CANCELACION TICKET";

constexpr int kAttempts = 5;
// The cancellation waits a short while for a ticket another workstation holds.
constexpr int kLockTimeoutSeconds = 1;

QString amountText(double total) { return formatFloat("###,###,.00", total); }

// The cancellation code a supervisor gives: (folio + today's day + today's month) times the factor.
void checkCode(const TicketCancellation::Request& r, int factor, const QDate& today)
{
    try {
        const int expected = (r.folio + today.day() + today.month()) * factor;
        if (sysfmt::toIntOrRaise(r.code.trimmed()) != expected)
            throw AppError("VERIFICAR CODIGO INCORRECTO...");
    } catch (const std::exception& e) {
        throw AppError(errorText(e) + " ERROR:" + r.code);
    }
}

// The cancellation proper, committed with the record of its layer work; returns that record.
// Another workstation changing the ticket's rows meanwhile (the upload writing its web folio,
// another cancellation) ends the wait in a conflict: the whole unit rolls back and runs again in
// a new transaction, which reads the ticket's status anew, so a ticket cancelled meanwhile is
// refused rather than cancelled twice.
qint64 cancelTicket(const TDATA_GEN& datos, int userId, TCON_DB& conn, TOBJ_INV_PEPS& layer)
{
    TCON_DB::COMMIT(&conn, false);  // every try starts its transaction under the short wait
    const db::LockTimeout timeout(*conn.DBT_, kLockTimeoutSeconds);
    for (int attempt = 1;; ++attempt) {
        QString result;
        try {
            result = DocumentCancellation::cancelTicketOrRaise(datos, conn, layer);
            if (result == "OK") {
                layer.USUARIO = userId;
                const qint64 lote = PendingLayers().record(conn, {layer});
                TCON_DB::COMMIT(&conn, false);
                return lote;
            }
        } catch (const std::exception& e) {
            TCON_DB::ROLLBACK(&conn);
            if (!db::isConflict(e))
                throw db::retold(e, "ERROR: " + DocumentCancellation::kTicketNotCancelled);
            // The engine's words of the last conflict go with the refusal, for the error log.
            if (attempt == kAttempts)
                throw AppError(TicketCancellation::kBusy, db::wordsLeftOut(e));
            continue;
        }
        throw AppError("ERROR: " + result);
    }
}

// The notices are best effort: a failure never undoes the cancellation.
void notify(TCON_DB& conn, const TicketCancellation::Request& r, const QDateTime& when, const QDateTime& sold,
            double total)
{
    SaleNotices& notices = SaleNoticesSlot::notices();
    const bool mailIt = TPARAMS_DAO::GET_PARAM_TO_BOOLEAN(conn, "CANCEL_TICKET", "NOTIFICATION");
    const QString lateRecipient = TPARAMS_DAO::GET_PARAM_TO_STRING(conn, "CANCEL_TICKET_EXTEMPO", "NOTIFICATION");
    const QString reason = r.reason.trimmed();
    int id = 0;
    try {
        id = TUTILS_DB::GET_FOLIO("N", 1, conn);
        notices.insert({{"ID_NOTIFI", QString::number(id)},
                        {"MODULO", TicketCancellation::kClassName},
                        {"ID_USER", QString::number(r.userId)},
                        {"FECHA_MOV", sysfmt::fromDateTime(when)},
                        {"ACTION", "CANCEL_TICKET"},
                        {"REASON", reason},
                        {"DESCRIPTION", DESCRIPTION},
                        {"VALE", QString::number(r.folio)},
                        {"SERIE", TICKET_SERIES},
                        {"ENVIADO", "0"},
                        {"ENVIAR", mailIt ? "1" : "0"}},
                       conn);
        TCON_DB::COMMIT(&conn, false);
    } catch (const std::exception&) {
        TCON_DB::ROLLBACK(&conn);
        id = 0;
    }
    if (!mailIt)
        return;
    const QString subject = "CANCELACION TICKET SISTEMA: " + r.nomSys;
    try {
        notices.mail(conn, {}, subject,
                     QStringList{subject, "FECHA:" + sysfmt::fromDateTime(when), "MOTIVO:" + reason, "USER:" + r.login,
                                 "IMPORTE: " + amountText(total)}
                         .join("\n"));
        if (id > 0) {
            notices.markMailed(id, conn);
            TCON_DB::COMMIT(&conn, false);
        }
    } catch (const std::exception&) {
        TCON_DB::ROLLBACK(&conn);
    }
    if (lateRecipient.trimmed().isEmpty() || sold.date() >= when.date())
        return;
    try {
        notices.mail(conn, lateRecipient.trimmed(), "CANCELACION TICKET SISTEMA EXTEMPORANEO:",
                     QStringList{"CANCELACION TICKET SISTEMA EXTEMPORANEO: " + r.nomSys,
                                 "FECHA CANCELACION:" + sysfmt::fromDateTime(when),
                                 "FECHA VENTA:" + sysfmt::fromDateTime(sold), "MOTIVO:" + reason, "USER:" + r.login,
                                 "IMPORTE: " + amountText(total)}
                         .join("\n"));
    } catch (const std::exception&) {
    }
}

}  // namespace

TicketCancellation::TicketCancellation(Database database, Clock clock)
        : database_(std::move(database)), clock_(std::move(clock))
{
    if (!clock_)
        clock_ = [](TCON_DB& conn) { return TUTILS_DB::SERVER_DATETIME(conn); };
}

QStringList TicketCancellation::cancel(const Request& r, const Confirm& confirm) const
{
    if (r.reason.length() < MIN_REASON)
        throw AppError("Error el mensaje es muy corto: ...");
    TCON_DB conn(database_.name, database_.params.value(0), database_.params.value(1));
    conn.DBT_->params << "lock_timeout=5";
    try {
        const QString window =
            TPARAMS_DAO::GET_PARAM_TO_STRING_MAYOR_A_MENOR_JERARQUIA(conn, "TIEMPO_CANCELACION_", kClassName, r.login);
        const int factor =
            TPARAMS_DAO::GET_PARAM_TO_INT_MAYOR_A_MENOR_JERARQUIA(conn, "CODIGO_CANCELACION_", kClassName, r.login);
        const QDateTime asked = clock_(conn);
        if (factor > 0)
            checkCode(r, factor, asked.date());

        const TVENTAGRAL ticket = SaleLoader::LOAD_VENTA_HEAD(TICKET_SERIES, r.folio, TICKET, r.cia, conn);
        if (ticket.VID_RUTA > 0)
            throw AppError(" ERROR: No puedes cancelar la venta hasta que la elimines de la ruta:"
                           + QString::number(ticket.VID_RUTA));
        if (!window.trimmed().isEmpty() && ticket.VFEHAMOV.secsTo(asked) / 60 > window.trimmed().toLongLong())
            throw AppError("Error: NO TIENES PERMITIDO CANCELAR TICKET DESPUES DE " + window + " MINUTOS PERMITIDOS");
        TCON_DB::COMMIT(&conn, false);
        if (!confirm("¿ESTAS SEGURO DE CANCELAR TICKET NO." + QString::number(r.folio)
                     + "  IMPORTE:" + QString::number(ticket.vtotal, 'f', 2)))
            return {};

        // The question may stay open for a while (over midnight even): the cancellation is
        // dated when it was confirmed.
        const QDateTime now = clock_(conn);
        TDATA_GEN datos;
        datos.VCIA = static_cast<qint16>(r.cia);
        datos.FOL = r.folio;
        datos.ALM = r.warehouse;
        datos.FECHA = sysfmt::fromDateTime(now);
        datos.STATUS = MovCode::CANCELACION_TICKET;
        datos.DESC_STATUS = DESCRIPTION;
        TOBJ_INV_PEPS layer;
        const qint64 lote = cancelTicket(datos, r.userId, conn, layer);

        TRUTASERVICE::CANCEL_VENTA_ON_RUTAS(r.folio, TICKET, TICKET_SERIES, conn);
        TCON_DB::COMMIT(&conn, false);
        notify(conn, r, now, ticket.VFEHAMOV, ticket.vtotal);

        QStringList shown{kDone};
        QString failure;
        try {
            TINV_PEPS peps(database_.name, database_.params.value(0), database_.params.value(1));
            failure = peps.EXEC_PENDIENTE(lote, {layer});
            peps.FREE_OBJ();
        } catch (const std::exception& e) {
            failure = db::toldAndLogged(e, "TicketCancellation");
        }
        // The cancellation is committed: the user reads that it is stored, never to cancel again.
        if (!failure.isEmpty())
            shown << kLayersFailed
                         + TINV_PEPS::cancelledWarning(
                             QString("DEL TICKET SERIE %1 FOLIO %2").arg(TICKET_SERIES).arg(r.folio), failure);
        return shown;
    } catch (const std::exception&) {
        TCON_DB::ROLLBACK(&conn);
        throw;
    }
}
