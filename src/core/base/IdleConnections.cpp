#include "core/base/IdleConnections.h"
#include <vector>

namespace {

std::vector<std::unique_ptr<TCON_DB>>& idle()
{
    thread_local std::vector<std::unique_ptr<TCON_DB>> connections;
    return connections;
}

bool same(const TCON_DB& conn, const QString& name, const QString& line1, const QString& line2)
{
    return conn.DB_ && conn.DB_->databaseName == name && conn.DB_->params.value(0) == line1
           && conn.DB_->params.value(1) == line2;
}

void closeQuietly(std::unique_ptr<TCON_DB> conn)
{
    try {
        if (conn->DB_ && conn->DB_->connected())
            conn->DB_->disconnect();  // rolls back whatever is open
    } catch (const std::exception&) {
    }
}

}  // namespace

std::unique_ptr<TCON_DB> IdleConnections::take(const QString& name, const QString& line1, const QString& line2)
{
    auto& kept = idle();
    // The one given back last: a run that takes two at a time gets each its own again, with the
    // statements it keeps prepared. Those that no longer answer (the server dropped them, or the
    // program closed every connection) are closed, not left to hold a place.
    for (auto it = kept.rbegin(); it != kept.rend();) {
        if (!same(**it, name, line1, line2)) {
            ++it;
            continue;
        }
        std::unique_ptr<TCON_DB> conn = std::move(*it);
        it = std::make_reverse_iterator(kept.erase(std::next(it).base()));
        try {
            conn->DB_->ping();
            return conn;
        } catch (const std::exception&) {
            closeQuietly(std::move(conn));
        }
    }
    return std::make_unique<TCON_DB>(name, line1, line2);
}

void IdleConnections::give(std::unique_ptr<TCON_DB> conn)
{
    if (!conn)
        return;
    const bool clean = conn->DB_ && conn->DB_->connected() && conn->DBT_ && !conn->DBT_->inTransaction()
                       && !conn->DBT_->unstored();
    auto& kept = idle();
    int sameDatabase = 0;
    for (const auto& k : kept)
        sameDatabase += conn->DB_ && same(*k, conn->DB_->databaseName, conn->DB_->params.value(0),
                                          conn->DB_->params.value(1));
    if (!clean || sameDatabase >= kPerDatabase) {
        closeQuietly(std::move(conn));
        return;
    }
    kept.push_back(std::move(conn));
}

void IdleConnections::closeAll()
{
    auto& kept = idle();
    while (!kept.empty()) {
        std::unique_ptr<TCON_DB> conn = std::move(kept.back());
        kept.pop_back();
        closeQuietly(std::move(conn));
    }
}

int IdleConnections::count() { return static_cast<int>(idle().size()); }

void KeptConnection::keep()
{
    if (conn_ && conn_->DBT_)
        conn_->DBT_->params = params_;
    IdleConnections::give(std::move(conn_));
}

KeptConnection::~KeptConnection()
{
    if (conn_)
        closeQuietly(std::move(conn_));
}
