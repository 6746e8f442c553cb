#pragma once

namespace db {

class Transaction;

// A transaction lost with its attachment after it did work stays refused until it is rolled back,
// so that no part of a unit ever runs again on its own (Database.h). An owner that keeps its
// transaction open across a user's actions may never roll it back: a failure that reached the user
// ends it instead.

// Rolls back every transaction of this thread that was lost with its attachment and not rolled back
// yet (the server already undid its work): called once a failure has reached the user and the action
// it broke is over, so that the user's next action attaches again whoever left the transaction open.
void endLostTransactions();

// Times the transaction was lost with its attachment: an owner that keeps it open across a user's
// actions compares it to learn that the work it held is gone.
int losses(const Transaction& transaction);

// For the database layer: a transaction was lost, its loss ended (rolled back, committed or
// disconnected), or it is gone.
void transactionLost(Transaction* transaction);
void lossEnded(Transaction* transaction);
void transactionGone(Transaction* transaction);

}  // namespace db
