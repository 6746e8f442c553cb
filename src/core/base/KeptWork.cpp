#include "core/base/KeptWork.h"
#include "core/base/TCON_DB.h"
#include "platform/db/LostTransactions.h"

KeptWork::KeptWork(TCON_DB& conn, std::function<void()> dropped) : conn_(conn), dropped_(std::move(dropped)) {}

int KeptWork::losses() const { return conn_.DBT_ ? db::losses(*conn_.DBT_) : 0; }

void KeptWork::begin()
{
    keeping_ = true;
    transaction_ = conn_.DBT_.get();
    seen_ = losses();
}

void KeptWork::end() { keeping_ = false; }

bool KeptWork::lost() const
{
    // A transaction made anew since (the connection was closed and opened again) lost nothing kept.
    return keeping_ && conn_.DBT_.get() == transaction_ && losses() != seen_;
}

void KeptWork::refuseIfLost()
{
    if (!lost())
        return;
    TCON_DB::ROLLBACK(&conn_);
    seen_ = losses();
    if (dropped_)
        dropped_();
    throw WorkLost(MSG_LOST);
}
