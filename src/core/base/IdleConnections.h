#pragma once
#include "core/base/TCON_DB.h"
#include <QString>
#include <memory>

// Connections of this thread left open between operations on one database, so a run that
// stores document after document does not open (and authenticate) one and close it each time.
// A connection is given back only clean: connected and no transaction open. Whoever met a failure on one closes it instead, so a broken
// connection is never handed out again; one the server dropped while it was idle is replaced.
class IdleConnections {
public:
    // Idle connections kept at most per database and user.
    static constexpr int kPerDatabase = 2;

    // An idle connection to that database as that user, else a new one (which raises as
    // TCON_DB does).
    static std::unique_ptr<TCON_DB> take(const QString& name, const QString& line1, const QString& line2);
    // Keeps the connection for the next take; closes it when it is not clean or enough are kept.
    static void give(std::unique_ptr<TCON_DB> conn);
    // Closes this thread's idle connections.
    static void closeAll();
    static int count();
};

// A connection taken from IdleConnections for one operation: given back by keep() with the
// transaction parameters it was handed, closed (what it has open rolled back) when the operation
// leaves without keeping it.
class KeptConnection {
public:
    KeptConnection(const QString& name, const QString& line1, const QString& line2)
            : conn_(IdleConnections::take(name, line1, line2)), params_(conn_->DBT_->params)
    {
    }
    ~KeptConnection();
    KeptConnection(const KeptConnection&) = delete;
    KeptConnection& operator=(const KeptConnection&) = delete;

    TCON_DB& operator*() const { return *conn_; }
    TCON_DB* operator->() const { return conn_.get(); }
    TCON_DB* get() const { return conn_.get(); }
    void keep();

private:
    std::unique_ptr<TCON_DB> conn_;
    QStringList params_;
};
