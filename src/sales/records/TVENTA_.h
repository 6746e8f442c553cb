#pragma once
#include "sales/records/TVENTADETAILBEAN.h"
#include "sales/records/TVENTAGRAL.h"
#include <QList>
#include <QString>

// Payment data of an invoice paid in parts.
class TPAGO_FACTURA {
public:
    int VNOTA_REM = 0;
    int VFOLIO_CFDI = 0;
    double VSUBTOTAL = 0;
    double VTOTAL = 0;
    QString VFECHA_MOV;
    QString VFORMAPAGO;
    QString VMETODOPAGO;
    QString VNUMCTAPAGO;
    QString VFOLFISOR;
    QString VSERIEFOLFISOR;
    QString VFECHAFOLFISOR;
    QString VMONTOFOLFISOR;
    QString PARCIALIDAD;
};

// A loaded document: its lines, its header and, for an invoice paid in parts, its payment.
class TVENTA_ {
public:
    QList<TVENTADETAILBEAN> LIST_V;
    TVENTAGRAL VENTAG;
    TPAGO_FACTURA PAGO_FAC;
};
