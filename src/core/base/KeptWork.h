#pragma once
#include "platform/base/AppError.h"
#include <QString>

class TCON_DB;

namespace db {
class Transaction;
}

// The work kept in a transaction was lost with the server: what the screen shows of it is gone.
class WorkLost : public AppError {
public:
    using AppError::AppError;
};

// Work a connection's transaction keeps across a user's actions. When that transaction was lost with
// its attachment the server undid the work, and a later commit would store only what came after:
// the owner asks here, and drops the rest so that nothing is ever stored in part.
class KeptWork {
public:
    explicit KeptWork(TCON_DB& conn);

    // The transaction was lost since the work began.
    bool lost() const;
    // The work begins afresh: a loss before now is forgotten.
    void begin();
    // When lost: rolls back what the transaction holds now, begins afresh and raises WorkLost (MSG_LOST).
    void refuseIfLost();

    // Runs one of the user's actions on the kept work: refused when the work was lost before it,
    // and raising WorkLost (the transaction rolled back) when the action itself met the loss.
    template <typename Action>
    auto run(Action&& action)
    {
        refuseIfLost();
        try {
            return action();
        } catch (...) {
            refuseIfLost();
            throw;
        }
    }

    static inline const QString MSG_LOST =
        "SE PERDIO LA CONEXION CON EL SERVIDOR DE DATOS Y LO CAPTURADO ANTES NO SE CONSERVO; CAPTURELO DE NUEVO";

private:
    int losses() const;

    TCON_DB& conn_;
    const db::Transaction* transaction_ = nullptr;
    int seen_ = 0;
};
