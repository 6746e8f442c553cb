#include "sales/data/TPERMISOSXPV.h"
#include "core/base/TCON_DB.h"
#include "core/base/TIBQ_CONV.h"
#include "platform/db/DbError.h"

namespace {

constexpr int kAttempts = 5;

// Runs the work in a transaction of its own and commits it; a conflict with another till (update
// conflict, deadlock, lock conflict or time-out) rolls back and runs the work again, a few times at most.
template <typename Work>
auto committed(TCON_DB& conn, Work&& work)
{
    for (int attempt = 1;; ++attempt) {
        try {
            return inTransaction(conn, false, work);
        } catch (const db::DbError& e) {
            if (!e.isConflict() || attempt == kAttempts)
                throw;
        }
    }
}

QString kind(int VTPER) { return QString(QChar(VTPER)); }

}  // namespace

TPERMISOSXPV::TPERMISOSXPV(const QString& NAME_DB, const QString& VCAD1, const QString& VCAD2)
        : conn_(std::make_unique<TCON_DB>(NAME_DB, VCAD1, VCAD2))
{
    // A till waits for another till's use of a counter a short while, then tries again.
    conn_->DBT_->params << "lock_timeout=1";
}

TPERMISOSXPV::~TPERMISOSXPV()
{
    try {
        TCON_DB::COMMIT(conn_.get(), true);
    } catch (...) {
    }
}

int TPERMISOSXPV::FIND_NUM_PERMISOXPV(int VTPER, const QString& VMOD, const QString& VPV)
{
    return committed(*conn_, [&] {
        db::Query q;
        conn_->SET_PROPERTIES(q);
        q.setSQL("SELECT NUM_PERMISOS FROM PERMISOSXPV WHERE TIPO_PERMISO=:VTPER AND MODULO=:VMOD AND PV=:VPV");
        q.bind("VTPER", kind(VTPER)).bind("VMOD", VMOD).bind("VPV", VPV);
        q.open();
        return q.eof() ? 0 : q.field("NUM_PERMISOS").asInt();
    });
}

bool TPERMISOSXPV::DECREMENTAR_PERMISO_PV(int VTPER, const QString& VMOD, const QString& VPV)
{
    return committed(*conn_, [&] {
        db::Query q;
        conn_->SET_PROPERTIES(q);
        q.setSQL("UPDATE PERMISOSXPV SET NUM_PERMISOS = NUM_PERMISOS-1 WHERE  TIPO_PERMISO=:VTPER AND MODULO=:VMOD "
                 "AND PV =:VPV AND NUM_PERMISOS > 0");
        q.bind("VTPER", kind(VTPER)).bind("VMOD", VMOD).bind("VPV", VPV);
        q.exec();
        return q.rowsAffected() > 0;
    });
}

void TPERMISOSXPV::UPDATE_NUM_PERMISOS(int VTPER, const QString& VMOD, int VNUM, const QString& VPV)
{
    committed(*conn_, [&] {
        db::Query q;
        conn_->SET_PROPERTIES(q);
        q.setSQL("UPDATE PERMISOSXPV SET NUM_PERMISOS=:VNUM WHERE TIPO_PERMISO=:VTPER AND MODULO=:VMOD AND PV=:VPV");
        q.bind("VNUM", VNUM).bind("VTPER", kind(VTPER)).bind("VMOD", VMOD).bind("VPV", VPV);
        q.exec();
    });
}

TListMapString TPERMISOSXPV::FIND_PERMISOSXPV(int VTPER, const QString& VMOD)
{
    return committed(*conn_, [&] {
        db::Query q;
        conn_->SET_PROPERTIES(q);
        q.setSQL("SELECT PV,NUM_PERMISOS FROM PERMISOSXPV WHERE TIPO_PERMISO=:VTPER AND MODULO=:VMOD ORDER BY PV");
        q.bind("VTPER", kind(VTPER)).bind("VMOD", VMOD);
        q.open();
        return TIBQ_CONV::IBQTOLIST(q);
    });
}
