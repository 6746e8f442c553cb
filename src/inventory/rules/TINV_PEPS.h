#pragma once
#include "core/base/RowTypes.h"
#include "inventory/records/TOBJ_INV_PEPS.h"
#include <QDateTime>
#include <QList>
#include <QString>
#include <memory>

class TCON_DB;

// Posts layer rows through MAN_INV_PEPS, usually on a connection of its own opened after the
// document committed, so a layer failure never undoes the document. Failures come back as text
// and each one is also written to LOGS_ERRORS.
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
    // Posts the rows in order without committing; empty text, or the first failure's message.
    // A failure leaves none of the list's rows applied.
    QString INSERT_PEPS(const TLIST_INV_PEPS& MOV_PEPS_LIST);
    // Posts the rows; commits and closes the connection when all passed, else rolls back.
    QString EXEC_INVPEPS(const TLIST_INV_PEPS& LIST_MAT_PEPS);
    // Records each row's unit purchase price, committing row by row; a failing row is logged
    // under "COMPRAS" and skipped. PS is the run's settings dictionary ("CN" required).
    QString UPDATE_PRECIOS_COMPRA(const TLIST_INV_PEPS& MOV_PEPS_LIST, const TMapString& PS);
    // The purchase price recorded for the row's product on its supplier invoice.
    double GET_SET_PRECIOS_COMPRA(const TOBJ_INV_PEPS& PRODUCTO_PEPS);

private:
    struct Statements;
    Statements& statements();
    void postRow(const TOBJ_INV_PEPS& row);

    std::unique_ptr<TCON_DB> own_;
    std::unique_ptr<Statements> statements_;  // prepared once per connection
};
