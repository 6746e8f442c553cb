#pragma once
#include "core/RowTypes.h"
#include <QDateTime>
#include <QList>
#include <QString>
#include <memory>

class TCON_DB;

// One first-in-first-out layer posting row: one stock movement described for the layers.
class TOBJ_INV_PEPS {
public:
    QDateTime FECHA;
    qint32 VCIA = 0;
    QString PK_ALMACEN;    // warehouse whose layers move
    QString PK_MATERIAL;   // product; empty in a whole-document cancellation
    QString PK_ALM_MOV;    // warehouse that records the movement
    qint32 C_TIPO_MOV = 0; // movement code
    QString PK_VALE;       // document reference
    double C_CAN = 0;      // quantity in the line's unit
    QString C_VCO;         // transfer origin, "0" otherwise
    QString C_VCD;         // transfer destination, "0" otherwise
    double P_VENTA = 0;    // sale amount of the whole line
    double P_COMPRA = 0;   // purchase amount of the whole line
    qint32 USUARIO = 0;
    qint32 UNIDAD = 0;
    QString CB;
    double FAC_CONV = 0;
    qint32 VCTRL_IN = 0;
    QString VPROV_IN;
    double P_VENTA1 = 0;
    double P_VENTA2 = 0;
    double P_VENTA3 = 0;

    // C_CAN times FAC_CONV when the factor is above 0, not rounded (the unit prices' divisor).
    double baseQuantity() const;
    // Amount per base unit rounded to 2 decimals (ties to even); unchanged when the quantity
    // is not above 0.
    double unitPrice(double amount) const;
};

using TLIST_INV_PEPS = QList<TOBJ_INV_PEPS>;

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
