#pragma once
#include "core/base/RowTypes.h"
#include "inventory/records/TOBJ_INV_PEPS.h"
#include <QDateTime>
#include <QList>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class TCON_DB;

// Posts layer rows through MAN_INV_PEPS, usually on a connection of its own opened after the
// document committed, so a layer failure never undoes the document. Failures come back as text
// and each one is also written to LOGS_ERRORS.
//
// Rows are posted in one lock order (product, then warehouse; rows of one product and warehouse
// keep their order), and a conflict with another workstation (update conflict, deadlock, lock
// time-out) runs the work again: the whole transaction when the poster commits it, else the
// list, a bounded number of times. The poster's own connection waits at most a second for a lock.
class TINV_PEPS {
public:
    // Opens a connection of its own.
    TINV_PEPS(const QString& NAME, const QString& PARAM1, const QString& PARAM2);
    // Works on the caller's connection.
    explicit TINV_PEPS(TCON_DB* VCONN_);
    ~TINV_PEPS();
    TINV_PEPS(const TINV_PEPS&) = delete;
    TINV_PEPS& operator=(const TINV_PEPS&) = delete;

    TCON_DB* CONN = nullptr;

    // Closes and frees the connection.
    void FREE_OBJ();
    // Posts the rows without committing; empty text, or the first failure's message.
    // A failure leaves none of the list's rows applied.
    QString INSERT_PEPS(const TLIST_INV_PEPS& MOV_PEPS_LIST);
    // Posts the rows; commits and closes the connection when all passed, else rolls back.
    QString EXEC_INVPEPS(const TLIST_INV_PEPS& LIST_MAT_PEPS);
    // Posts the layer work a document recorded (PendingLayers::record) and marks the record done
    // in the same transaction, which commits; the connection stays open. Work already posted
    // (by this or another workstation) is not posted again: posted tells whether this call did.
    // A failure is noted on the record, which stays pending for a later pass; LOGS_ERRORS gets
    // the record's first failure only.
    QString EXEC_PENDIENTE(qint64 LOTE, const TLIST_INV_PEPS& ROWS, bool* posted = nullptr);
    // Records each row's unit purchase price, committing row by row; a failing row is logged
    // under "COMPRAS" and skipped. PS is the run's settings dictionary ("CN" required).
    QString UPDATE_PRECIOS_COMPRA(const TLIST_INV_PEPS& MOV_PEPS_LIST, const TMapString& PS);
    // The purchase price recorded for the row's product on its supplier invoice.
    double GET_SET_PRECIOS_COMPRA(const TOBJ_INV_PEPS& PRODUCTO_PEPS);

    // What a user reads when a stored document's recorded layers failed after its commit: the
    // reason (without any "INTENTE DE NUEVO": the document must not be made again), that the
    // document (as "SERIE A FOLIO 145") is stored and that its costs are posted later, e.g.
    // "EN EL INV PEPS EXISTIO UN PROBLEMA: NO HAY CONEXION CON EL SERVIDOR DE DATOS. EL DOCUMENTO
    // SERIE A FOLIO 145 QUEDO GUARDADO; SUS COSTOS SE APLICARAN DESPUES".
    static QString storedWarning(const QString& document, const QString& failure);
    // The same for a committed cancellation whose returned layers failed: "... LA CANCELACION DE
    // LA FACTURA SERIE B FOLIO 7 QUEDO GUARDADA; SUS COSTOS SE APLICARAN DESPUES".
    static QString cancelledWarning(const QString& document, const QString& failure);
    static inline const QString kWarning = "EN EL INV PEPS EXISTIO UN PROBLEMA: ";

    // Runs between the posting of a recorded document's layers and their commit; a test puts a
    // kill here to stand for a power cut between the document's commit and the layers'.
    static inline std::function<void()> beforePendingCommit;

private:
    struct Statements;
    Statements& statements();
    void postRow(const TOBJ_INV_PEPS& row);
    void postRows(const TLIST_INV_PEPS& rows);
    QString failure(const std::exception& e);
    static QString laterWarning(const QString& kept, const QString& failure);
    int noteFailure(qint64 lote, const QString& message);

    std::unique_ptr<TCON_DB> own_;
    std::unique_ptr<Statements> statements_;  // prepared once per connection
    std::optional<QString> current_;          // product of the row being posted, for the error log
};
