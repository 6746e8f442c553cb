#include "core/base/KeptWork.h"
#include "core/base/TCON_DB.h"
#include "platform/db/LostTransactions.h"
#include <utility>

KeptWork::KeptWork(TCON_DB& conn, std::function<void()> dropped) : conn_(conn), dropped_(std::move(dropped)) {}

int KeptWork::losses() const { return conn_.DBT_ ? db::losses(*conn_.DBT_) : 0; }

KeptWork::~KeptWork() { end(); }

void KeptWork::begin()
{
    end();
    keeping_ = true;
    transaction_ = conn_.DBT_.get();
    seen_ = losses();
    db::setKeeper(transaction_, true);  // this keeper takes a loss up: the database layer leaves it
}

void KeptWork::end()
{
    if (std::exchange(keeping_, false))
        db::setKeeper(transaction_, false);
}

QString KeptWork::lostMessage() const
{
    return conn_.DB_ ? db::workLostText(conn_.DB_->databaseName) : MSG_LOST;
}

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
    throw WorkLost(lostMessage());
}
