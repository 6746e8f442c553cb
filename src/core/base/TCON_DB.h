#pragma once
#include "platform/db/Database.h"
#include "platform/db/Query.h"
#include "platform/db/Script.h"
#include "platform/db/StoredProc.h"
#include <exception>
#include <memory>

// One database connection with its own transaction (read committed, record version, wait),
// created per operation from the main database's name and its two parameter lines.
class TCON_DB {
public:
    // Opens the connection; raises "ERROR AL CONECTARSE A:" + name + " /" + INI_CON's text, whose
    // reason is what a user reads of the failure (db::describeError), the engine's own words kept
    // as the detail. A server that cannot be reached raises the database layer's Spanish DbError
    // instead (db::noServer, or the silent server's text), which names the server but not the
    // database file and keeps that text and the engine's words as its detail.
    TCON_DB(const QString& NAME_DB, const QString& VCAD1, const QString& VCAD2);
    ~TCON_DB();
    TCON_DB(const TCON_DB&) = delete;
    TCON_DB& operator=(const TCON_DB&) = delete;

    std::unique_ptr<db::Database> DB_;
    std::unique_ptr<db::Transaction> DBT_;

    // Empty on success, else "ERROR AL CONECTAR A LA BD: " + name + " e:" + what a user reads of
    // the driver's failure (db::describeError).
    QString INI_CON(const QString& NAME_DB, const QString& VCAD1, const QString& VCAD2);

    // Binds a query or script to this connection's database and transaction.
    db::Query& SET_PROPERTIES(db::Query& query);
    db::Script script();
    db::StoredProc storedProc(const QString& name);

    // Commits an active transaction; with CLOSE_ the connection is closed too (CLOSE_CONN). A unit
    // whose changed rows were lost with the server is refused (WorkLost), and so is a retry with
    // nothing run since (db::Transaction::unstored).
    static void COMMIT(TCON_DB* CONN, bool CLOSE_);
    static void ROLLBACK(TCON_DB* CONN);
    // Commits what is pending, disconnects and frees DB_ and DBT_ (the object itself stays). Raises
    // only when rows the unit changed were lost with the server (WorkLost) or the commit failed
    // otherwise: a unit refused already, or one that only read, closes quietly on a lost server.
    static void CLOSE_CONN(TCON_DB* CONN);
    // The program is ending at once: every connection still open rolls back what it has not
    // committed and disconnects.
    static void ROLLBACK_AND_CLOSE_ALL();

    // Ends an active transaction and starts the next one at once, keeping open result sets.
    void commitRetaining();
    void rollbackRetaining();

private:
    // Creates DB_ and DBT_ and connects; raises the database layer's failure with both freed.
    void open(const QString& NAME_DB, const QString& VCAD1, const QString& VCAD2);
    static QString openFailure(const QString& NAME_DB, const QString& reason);
};

// Runs work in the connection's transaction: commits it on success (closing the connection
// when close is set), rolls it back when an exception leaves the work (and lets it go on).
template <typename Work>
auto inTransaction(TCON_DB& conn, bool close, Work&& work)
{
    try {
        if constexpr (std::is_void_v<decltype(work())>) {
            work();
            TCON_DB::COMMIT(&conn, close);
        } else {
            auto result = work();
            TCON_DB::COMMIT(&conn, close);
            return result;
        }
    } catch (...) {
        TCON_DB::ROLLBACK(&conn);
        throw;
    }
}

// Runs work on a new connection: commits and closes it on success, rolls back when an
// exception leaves the work (and lets it go on).
template <typename Work>
auto withConnection(const QString& name, const QString& line1, const QString& line2, Work&& work)
{
    TCON_DB conn(name, line1, line2);
    return inTransaction(conn, true, [&] { return work(conn); });
}
