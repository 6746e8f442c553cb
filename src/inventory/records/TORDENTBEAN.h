#pragma once
#include <QDateTime>
#include <QList>
#include <QString>

// One work-order line as listings show it (every value as text).
class TDETAIL_OT {
public:
    QString ITEM;
    QString NOM_EMPLEADO;
    QString CANTIDAD_PEDIDA;
    QString CANTIDAD_FABRICADA;
    QString CANTIDAD_ENTREGADA;
    QString CAN_WIP;
    QString DIFERENCIA;
    QString DESC_PROD;
    QString OBSERVACIONES;
    QString FECHA_ENTREGA;
    QString DESC_STATUS;
    QString FECHA_INICIO;
    QString DIAS;
    QString MATERIAL;
    QString NUM_DIBUJO;
};

// A work-order header, also the filter of the order queries.
class TORDENTBEAN {
public:
    qint32 NUM_ORDEN = 0;
    qint32 NO_ID_CLI = 0;
    qint32 CLIENTE = -1;  // below 0: any customer
    QDateTime FECHA_OT;
    qint32 STATUS_GRAL = -1;  // below 0: any status
    QString DESC_STATUS_GRAL;
    QString SOME_STATUS;  // comma-separated status keys; empty: no filter
    QString NOMBRE_CLI;
    QList<TDETAIL_OT> LIST_DETAIL_OT;
};

// Raw material assigned to a work-order line.
class TOT_MATERIA_BEAN {
public:
    qint32 FOLIO_OT = 0;
    qint32 CTRL_OT = 0;
    QString MATERIAL;
    QString CB;
    double FC = 1;
    qint16 CVE_UNIDAD = 0;
    double CANTIDAD = 0;
    QDateTime FECHA_ASIG;
    double P_COMPRA = 0;
    double P_VENTA = 0;
    qint32 CTRL = 0;
};
