#pragma once
#include <QList>
#include <QString>

// One payment line of a collection.
class TDATA_PAGO {
public:
    int CTRL = 0;
    qint16 ID_PAGO = 0;
    QString DESC_PAGO;
    double importe = 0;
    double IMPORTE_REAL = 0;
};

// The collection record the collection dialogs of the sale screens fill.
class TCAMBIO {
public:
    QString VCAMBIO;
    QString VRECIBO;
    QString VVALES;
    double R_RECIBO = 0;
    double R_CAMBIO = 0;
    QList<TDATA_PAGO> DATA_PAGOS;
};
