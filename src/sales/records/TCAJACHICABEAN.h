#pragma once
#include <QDateTime>
#include <QString>

// One petty-cash movement: money taken out of a till ("E"), closed by the next cash cut of its
// point of sale. N_CORTE is not written: a new movement is open.
struct TCAJACHICABEAN {
    QString PUNTO_VENTA;
    QDateTime FECHA_MOV;
    QString TIPO_MOV;
    QString DESCRIPCION_MOV;
    double IMPORTE = 0;
    int N_CORTE = 0;
    int ID_USER = 0;
};
