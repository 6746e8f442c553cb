#pragma once
#include <QDateTime>
#include <QString>

// Packing-list statuses.
namespace romaneo {
constexpr qint16 ABIERTO = 0;
constexpr qint16 CANCELADO = 5;
constexpr qint16 CERRADO = 10;
constexpr qint16 INVENTARIADO = 15;
// Box statuses.
constexpr qint16 BOX_PENDIENTE = 0;
constexpr qint16 BOX_ASIGNADA = 10;
}  // namespace romaneo

// One packing list (ROMANEO_DATA_GRAL).
struct TROMANEOBEAN {
    qint32 NOTRX = 0;
    QDateTime FECHAINI;
    QDateTime FECHAMOD;
    qint16 STATUS = 0;
    QString DESCSTATUS;
    qint16 IDUSER = 0;
    double NUMPAQUETES = 0;
    double NUM_PROD = 0;
    QString REFERENCIA;
    QString OBSERVACIONES;
    QString DOCUMENTO;
    QString IDALMACEN;
    qint32 TRXWEB = 0;  // NOTRXWEB: the count's number on the central service
    qint32 TIPO_MOV = 0;
};

// One box of a packing list (ROMANEO_DATA_DET).
struct TROMANEOCAJA {
    qint32 NOTRX = 0;
    qint32 CTRL = 0;
    QString CB_PROD;
    QString IDPROD;
    qint16 IDMARCA = 0;
    QString CBBOX;
    double CANTIDAD = 0;
    double NUMPAQUETE = 0;
    qint16 STATUSBOX = 0;
    QString NOMBRE_PRODUCTO;
    qint32 NOTRXWEB = 0;
};
