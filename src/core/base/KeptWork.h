#pragma once
#include "platform/db/LostTransactions.h"
#include <QString>
#include <functional>

class TCON_DB;

// The work kept in a transaction was lost with the server: what the screen shows of it is gone.
using WorkLost = db::WorkLost;

// Work a connection's transaction keeps across a user's actions (a capture's lines until it is
// saved). When that transaction lost rows it changed with its attachment the server undid the work,
// and a later commit would store only what came after: the owner runs its actions here, and the
// first one after the loss rolls back, tells the owner what it must forget (dropped) and says that
// the capture is gone, so that nothing is ever stored in part. While it keeps work the database
// layer leaves the loss to it (db::setKeeper).
class KeptWork {
public:
    // dropped: what the owner forgets of its capture once the work was dropped.
    explicit KeptWork(TCON_DB& conn, std::function<void()> dropped = {});
    ~KeptWork();
    KeptWork(const KeptWork&) = delete;
    KeptWork& operator=(const KeptWork&) = delete;

    // The work begins (again): a loss before now is forgotten.
    void begin();
    // Nothing is kept any more (saved or given up) until the next begin.
    void end();
    // The transaction lost changed rows with its attachment while the work was kept.
    bool lost() const;
    // What the user reads of a loss: MSG_LOST, or its words for this computer's own database.
    QString lostMessage() const;
    // When lost: rolls back what the transaction holds now, forgets the loss, tells the owner
    // (dropped) and raises WorkLost (lostMessage).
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

    static inline const QString MSG_LOST = db::kWorkLost;

private:
    int losses() const;

    TCON_DB& conn_;
    std::function<void()> dropped_;
    bool keeping_ = false;
    const db::Transaction* transaction_ = nullptr;
    int seen_ = 0;
};
