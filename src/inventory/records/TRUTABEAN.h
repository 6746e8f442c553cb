/*
 * Holds a route's header values without logic of its own, so code that sets a date must also keep
 * its flag in step.
 */
#pragma once
#include <QDateTime>
#include <QString>

// A delivery route's header.
struct TRUTABEAN {
    int ID_RUTA = 0;
    QString DESCRIPCION_RUTA;
    QDateTime FECHA_MOV;
    qint16 ID_CHOFER = 0;
    qint16 ID_AYUDANTE = 0;
    QDateTime FECHA_INI_RUTA;
    // Starts true to match the invalid QDateTime of a new header.
    bool FECHA_INI_EMPTY = true;
    QDateTime FECHA_FIN_RUTA;
    bool FECHA_FIN_EMPTY = true;
    int KM_INI_RUTA = 0;
    int KM_FIN_RUTA = 0;
    qint16 ID_VEHICULO = 0;
    QString OBSERVACIONES;
    QString USUARIO_N;
    double TOTAL_PAGO = 0;
    double TOTAL_RESTO = 0;
    qint16 STATUS_RUTA = 0;
    QString STATUS_DESC;
};
