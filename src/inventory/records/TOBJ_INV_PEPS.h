#pragma once
#include <QDateTime>
#include <QList>
#include <QString>

// One first-in-first-out layer posting row: one stock movement described for the layers.
class TOBJ_INV_PEPS {
public:
    QDateTime FECHA;
    qint32 VCIA = 0;
    QString PK_ALMACEN;     // warehouse whose layers move
    QString PK_MATERIAL;    // product; empty in a whole-document cancellation
    QString PK_ALM_MOV;     // warehouse that records the movement
    qint32 C_TIPO_MOV = 0;  // movement code
    QString PK_VALE;        // document reference
    double C_CAN = 0;       // quantity in the line's unit
    QString C_VCO;          // transfer origin, "0" otherwise
    QString C_VCD;          // transfer destination, "0" otherwise
    double P_VENTA = 0;     // sale amount of the whole line
    double P_COMPRA = 0;    // purchase amount of the whole line
    qint32 USUARIO = 0;
    qint32 UNIDAD = 0;
    QString CB;
    double FAC_CONV = 0;
    qint32 VCTRL_IN = 0;
    QString VPROV_IN;
    double P_VENTA1 = 0;
    double P_VENTA2 = 0;
    double P_VENTA3 = 0;
    // The document the row belongs to (sales kind: 1 invoice, 2 ticket, ...; series; folio); 0
    // when not given. An exit's pieces carry it and a cancellation gives back only its own.
    qint16 DOC_TIPO = 0;
    QString DOC_SERIE;
    qint64 DOC_FOLIO = 0;

    // C_CAN times FAC_CONV when the factor is above 0, not rounded (the unit prices' divisor).
    double baseQuantity() const;
    // Amount per base unit rounded to 2 decimals (ties to even); unchanged when the quantity
    // is not above 0.
    double unitPrice(double amount) const;
};

using TLIST_INV_PEPS = QList<TOBJ_INV_PEPS>;
