/*
 * Runs the capture of one journal entry: open() shows a stored folio as Viewing or inserts a new
 * header as Capturing, and save() commits or cancel() rolls back, both returning to Initial.
 * nextLine() and total() work on the folio open() set, so it must come first.
 */
#include "finance/rules/JournalCapture.h"
#include "core/base/SystemFormat.h"
#include "core/base/TCON_DB.h"
#include "finance/rules/JournalAccounts.h"
#include "platform/base/AppError.h"
#include "platform/db/EngineErrors.h"

JournalCapture::JournalCapture(int kind, TCON_DB& conn)
        : kind_(kind), conn_(conn), kept_(conn, [this] {
              state_ = State::Initial;
              kept_.end();
          })
{
    // An earlier lock_timeout is removed first, so the list holds one entry however many captures
    // are built on this connection.
    conn_.DBT_->params.removeIf([](const QString& p) { return p.startsWith("lock_timeout"); });
    conn_.DBT_->params << QString("lock_timeout=%1").arg(LOCK_TIMEOUT);
}

JournalCapture::State JournalCapture::open(const QString& typed, const QDateTime& when)
{
    if (kept_.lost())
        TCON_DB::ROLLBACK(&conn_);  // nothing of the entry the server undid goes with the next one
    kept_.end();
    try {
        // Blank text takes the folio from GET_LAST_ID_POLIZA; typed " 12 " is trimmed and opens
        // folio 12.
        const int folio = typed.trimmed().isEmpty() ? entries_.GET_LAST_ID_POLIZA(kind_, conn_)
                                                    : sysfmt::toIntOrRaise(typed.trimmed());
        if (const auto saved = entries_.get_poliza(kind_, folio, conn_)) {
            date_ = saved->FECHAMOV;
            state_ = State::Viewing;
        } else {
            tPolBean entry;
            entry.TIPO_GASTOS = kind_;
            entry.ID_POLIZA = folio;
            entry.FECHAMOV = when;
            entries_.INSERT_POL(entry, conn_);
            date_ = when;
            state_ = State::Capturing;
            // Begun only for an inserted entry; viewing a stored one writes nothing here.
            kept_.begin();
        }
        folio_ = folio;
        return state_;
    } catch (const std::exception& e) {
        TCON_DB::ROLLBACK(&conn_);
        throw db::retold(e, "Error BUSCAR: ");
    }
}

void JournalCapture::save()
{
    // If the commit throws, the lines below are skipped.
    kept_.run([&] { TCON_DB::COMMIT(&conn_, false); });
    kept_.end();
    state_ = State::Initial;
}

void JournalCapture::cancel()
{
    TCON_DB::ROLLBACK(&conn_);
    kept_.end();
    state_ = State::Initial;
}

int JournalCapture::nextLine()
{
    return kept_.run([&] { return entries_.get_max_ctrl(kind_, folio_, conn_); });
}

void JournalCapture::checkLine(const QString& account, const QString& subAccount)
{
    kept_.run([&] { JournalAccounts::checkLine(kind_, account.trimmed(), subAccount.trimmed(), conn_); });
}

double JournalCapture::total()
{
    return kept_.run([&] { return entries_.GET_TOTAL_POL(kind_, folio_, conn_); });
}
