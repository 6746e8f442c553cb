#include "core/base/KeptWork.h"
#include "core/base/TCON_DB.h"
#include "platform/db/LostTransactions.h"

KeptWork::KeptWork(TCON_DB& conn) : conn_(conn) { begin(); }

int KeptWork::losses() const { return conn_.DBT_ ? db::losses(*conn_.DBT_) : 0; }

bool KeptWork::lost() const
{
    // A transaction made anew since (the connection was closed and opened again) lost nothing kept.
    return conn_.DBT_.get() == transaction_ && losses() != seen_;
}

void KeptWork::begin()
{
    transaction_ = conn_.DBT_.get();
    seen_ = losses();
}

void KeptWork::refuseIfLost()
{
    if (!lost())
        return;
    TCON_DB::ROLLBACK(&conn_);
    begin();
    throw WorkLost(MSG_LOST);
}
