#include "cfdi/rules/CfdiRowLock.h"
#include "core/base/TCON_DB.h"
#include "platform/db/DbError.h"

namespace {

constexpr int kLockAttempts = 5;
// A holder keeps its rows while it waits for a provider's answer.
constexpr int kLockTimeoutSeconds = 10;

// The lock time-out for the transactions started meanwhile; the caller's setting comes back.
class LockTimeout {
public:
    explicit LockTimeout(TCON_DB& conn) : tr_(*conn.DBT_), saved_(tr_.params)
    {
        tr_.params.removeIf([](const QString& p) { return p.startsWith("lock_timeout"); });
        tr_.params << QString("lock_timeout=%1").arg(kLockTimeoutSeconds);
    }
    ~LockTimeout() { tr_.params = saved_; }
    LockTimeout(const LockTimeout&) = delete;
    LockTimeout& operator=(const LockTimeout&) = delete;

private:
    db::Transaction& tr_;
    QStringList saved_;
};

}  // namespace

void lockRows(TCON_DB& conn, const QString& sql, const QVariantMap& params)
{
    const LockTimeout timeout(conn);
    for (int attempt = 1;; ++attempt) {
        try {
            db::Query q;
            conn.SET_PROPERTIES(q);
            q.setSQL(sql);
            for (auto it = params.cbegin(); it != params.cend(); ++it)
                q.bind(it.key(), it.value());
            q.open();
            return;
        } catch (const db::DbError& e) {
            if (!e.isConflict() || attempt == kLockAttempts)
                throw;
            TCON_DB::ROLLBACK(&conn);
        }
    }
}

void rollBackQuietly(TCON_DB* conn) noexcept
{
    try {
        TCON_DB::ROLLBACK(conn);
    } catch (...) {
        // Nothing of a broken connection was committed.
    }
}
