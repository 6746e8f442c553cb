#include "core/base/TCON_DB.h"
#include "platform/base/AppError.h"
#include "platform/db/DbError.h"
#include "platform/db/EngineErrors.h"
#include <mutex>
#include <vector>

namespace {

// The connections alive in the process, so that an ending program can close them all.
std::mutex liveMutex;
std::vector<TCON_DB*>& live()
{
    static std::vector<TCON_DB*> connections;
    return connections;
}

}  // namespace

TCON_DB::TCON_DB(const QString& NAME_DB, const QString& VCAD1, const QString& VCAD2)
{
    try {
        open(NAME_DB, VCAD1, VCAD2);
    } catch (const std::exception& e) {
        const QString failure = "ERROR AL CONECTARSE A:" + NAME_DB + " /";
        // A server that cannot be reached is said as the database layer says it, naming the
        // server and not the database file; the whole story is the detail, for the error log.
        const auto* lost = dynamic_cast<const db::DbError*>(&e);
        if (lost && lost->isConnectionLost()) {
            const QString told = failure + openFailure(NAME_DB, errorText(e));
            throw db::DbError(lost->message(), lost->sqlCode(), lost->engineCodes(),
                              lost->detail().isEmpty() ? told : told + " [" + lost->detail() + "]");
        }
        throw db::retold(e, failure + openFailure(NAME_DB, QString()));
    }
    const std::lock_guard lock(liveMutex);
    live().push_back(this);
}

TCON_DB::~TCON_DB()
{
    {
        const std::lock_guard lock(liveMutex);
        std::erase(live(), this);
    }
    if (DBT_ && DBT_->inTransaction()) {
        try {
            DBT_->rollback();
        } catch (...) {
        }
    }
}

QString TCON_DB::INI_CON(const QString& NAME_DB, const QString& VCAD1, const QString& VCAD2)
{
    try {
        open(NAME_DB, VCAD1, VCAD2);
    } catch (const std::exception& e) {
        return openFailure(NAME_DB, db::toldAndLogged(e, "TCON_DB"));
    }
    return QString();
}

QString TCON_DB::openFailure(const QString& NAME_DB, const QString& reason)
{
    return "ERROR AL CONECTAR A LA BD: " + NAME_DB + " e:" + reason;
}

void TCON_DB::open(const QString& NAME_DB, const QString& VCAD1, const QString& VCAD2)
{
    DB_ = std::make_unique<db::Database>();
    DBT_ = std::make_unique<db::Transaction>();
    DBT_->params = {"read_committed", "rec_version", "wait"};
    DB_->defaultTransaction = DBT_.get();
    DB_->params = {VCAD1, VCAD2};
    DB_->databaseName = NAME_DB;
    DBT_->setDefaultDatabase(DB_.get());
    try {
        DB_->connect();
    } catch (const std::exception&) {
        DBT_.reset();
        DB_.reset();
        throw;
    }
}

db::Query& TCON_DB::SET_PROPERTIES(db::Query& query)
{
    query.setDatabase(DB_.get());
    query.setTransaction(DBT_.get());
    return query;
}

db::Script TCON_DB::script() { return db::Script(DB_.get(), DBT_.get()); }

db::StoredProc TCON_DB::storedProc(const QString& name) { return db::StoredProc(DB_.get(), DBT_.get(), name); }

void TCON_DB::COMMIT(TCON_DB* CONN, bool CLOSE_)
{
    if (!CONN)
        return;
    if (CLOSE_)
        return CLOSE_CONN(CONN);  // it commits what is pending
    if (CONN->DB_ && CONN->DBT_ && (CONN->DBT_->inTransaction() || CONN->DBT_->unstored()))
        CONN->DBT_->commit();
}

void TCON_DB::ROLLBACK(TCON_DB* CONN)
{
    if (CONN && CONN->DBT_ && (CONN->DBT_->inTransaction() || CONN->DBT_->unstored()))
        CONN->DBT_->rollback();
}

void TCON_DB::CLOSE_CONN(TCON_DB* CONN)
{
    if (!CONN)
        return;
    if (CONN->DB_) {
        // A unit refused already (unstored) has nothing left to say or store. One that changed
        // nothing lost nothing with the server: the connection goes whatever the server answers, as
        // a screen that only read closes. One whose changed rows were lost is refused (WorkLost).
        if (CONN->DBT_ && CONN->DBT_->inTransaction()) {
            try {
                CONN->DBT_->commit();
            } catch (const db::DbError& e) {
                if (!e.isConnectionLost())
                    throw;
            }
        }
        if (CONN->DB_->connected())
            CONN->DB_->disconnect();
    }
    CONN->DBT_.reset();
    CONN->DB_.reset();
}

void TCON_DB::commitRetaining()
{
    if (DBT_->inTransaction() || DBT_->unstored())
        DBT_->commitRetaining();
}

void TCON_DB::rollbackRetaining()
{
    if (DBT_->inTransaction() || DBT_->unstored())
        DBT_->rollbackRetaining();
}

void TCON_DB::ROLLBACK_AND_CLOSE_ALL()
{
    const std::lock_guard lock(liveMutex);
    for (TCON_DB* conn : live()) {
        try {
            if (conn->DB_)
                conn->DB_->disconnect();  // rolls back its transaction first
        } catch (...) {
        }
    }
}
