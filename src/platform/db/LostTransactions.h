#pragma once
#include "platform/base/AppError.h"
#include <QString>

namespace db {

class Transaction;

// A transaction lost with its attachment stays refused until it is rolled back, so that no part
// of a unit ever runs again on its own (Database.h). An owner that keeps its transaction open
// across a user's actions may never roll it back: a failure that reached the user ends it instead.
// Ending it so does not forget rows it had changed: until its owner rolls it back (it starts
// over) its next statement or commit is refused with WorkLost, so that what comes after the loss
// is never stored without what came before, unless its owner takes the lost work up itself. A
// commit that meets the loss of changed rows itself is refused with WorkLost too, and a unit so
// refused answers every later commit the same way until its owner rolls it back or runs its next
// statement: no retry of its commit ever says that it was stored.

// What a user reads when rows a transaction had changed were lost with its attachment.
inline const QString kWorkLost =
    "SE PERDIO LA CONEXION CON EL SERVIDOR DE DATOS Y LO CAPTURADO ANTES NO SE CONSERVO; CAPTURELO DE NUEVO";
// The same when the embedded engine of this computer ended the attachment: no server was lost.
inline const QString kEngineWorkLost =
    "SE CERRO LA CONEXION CON LA BASE DE DATOS DE ESTE EQUIPO Y LO CAPTURADO ANTES NO SE CONSERVO; CAPTURELO DE NUEVO";

// What a user reads when rows changed on the database named were lost with its attachment: the
// embedded engine's end is never told as a lost server.
QString workLostText(const QString& databaseName);

// The work a transaction kept was lost with the server: what a screen shows of it is gone, and
// the transaction was rolled back.
class WorkLost : public AppError {
public:
    using AppError::AppError;
};

// Ends every transaction of this thread that was lost with its attachment and not rolled back yet
// (the server already undid its work): called once a failure has reached the user and the action it
// broke is over, so that the user's next action attaches again whoever left the transaction open.
// One that had changed rows refuses its next statement or commit, unless its owner rolls it back.
void endLostTransactions();

// Times the transaction lost changed rows with its attachment: an owner that keeps it open across a
// user's actions compares it to learn that the work it held is gone.
int losses(const Transaction& transaction);

// An owner that takes up a loss of the work it keeps in the transaction itself (before its next
// action it rolls back and says so, as KeptWork does) marks the transaction while it keeps that
// work: once the loss was ended, its statements are not refused for it.
void setKeeper(const Transaction* transaction, bool keeps);

// For the database layer: a transaction was lost (with changed rows, or not), its loss ended
// (rolled back, committed or disconnected), or it is gone; whether an owner takes up its losses.
bool hasKeeper(const Transaction* transaction);
void transactionLost(Transaction* transaction, bool workLost);
void lossEnded(Transaction* transaction);
void transactionGone(Transaction* transaction);

}  // namespace db
