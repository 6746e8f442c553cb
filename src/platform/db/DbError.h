#pragma once
#include "platform/base/AppError.h"
#include <vector>

namespace db {

// A failure reported by the Firebird client: its formatted status text and, when known,
// the SQL code and the engine error codes of the status, first one first.
class DbError : public AppError {
public:
    DbError(const QString& message, int sqlCode = 0, long engineCode = 0)
            : AppError(message), sqlCode_(sqlCode),
              codes_(engineCode ? std::vector<long>{engineCode} : std::vector<long>{})
    {
    }
    // detail: the engine's own words when the message says the failure otherwise.
    DbError(const QString& message, int sqlCode, std::vector<long> codes, const QString& detail = QString())
            : AppError(message, detail), sqlCode_(sqlCode), codes_(std::move(codes))
    {
    }
    int sqlCode() const { return sqlCode_; }
    long engineCode() const { return codes_.empty() ? 0 : codes_.front(); }
    const std::vector<long>& engineCodes() const { return codes_; }
    bool has(long code) const;
    // Another transaction holds or changed the rows: a deadlock, an update or lock conflict,
    // a lock time-out, a record erased meanwhile or one no longer there to fetch. The unit of
    // work may simply run again.
    bool isConflict() const;
    // The attachment is gone: the server ended it (a restart, an administrator) or cannot be
    // reached, or the embedded engine ended it. Whatever its transactions held was rolled back.
    bool isConnectionLost() const;
    // What a user reads for a lost attachment: the database layer's words when it already said
    // them, after whatever wrapped them on the way; else kNoServer when the network failed, or
    // kEngineEnded when the embedded engine of this computer ended it.
    QString lostText() const;

private:
    int sqlCode_;
    std::vector<long> codes_;
};

// What a user reads when the database server cannot be reached.
inline const QString kNoServer = "NO HAY CONEXION CON EL SERVIDOR DE DATOS; INTENTE DE NUEVO";
// The same for a new connection, naming the server ("host" or "host/port") but not the database.
inline QString noServer(const QString& server) { return kNoServer + " (SERVIDOR " + server + ")"; }
// What a user reads when the embedded engine of this computer ended an attachment (it was shut
// down, or another connection of the program ended it): no server was lost.
inline const QString kEngineEnded = "SE CERRO LA CONEXION CON LA BASE DE DATOS DE ESTE EQUIPO; INTENTE DE NUEVO";
// What a user reads, followed by the server, when a server takes a connection and never answers.
inline const QString kSilentServer = "NO RESPONDE EL SERVIDOR DE BASE DE DATOS: ";

// Whether a failure is a database conflict (DbError::isConflict).
inline bool isConflict(const std::exception& e)
{
    const auto* dbError = dynamic_cast<const DbError*>(&e);
    return dbError && dbError->isConflict();
}

}  // namespace db
