#pragma once
#include "core/base/RowTypes.h"
#include <QDateTime>
#include <QStringList>

// One suggested purchase order header (PEDIDO_SUG without its central-service columns).
struct TPEDIDO_SUG_BEAN {
    int ID_PEDIDO_SUG = 0;
    QDateTime FEC_INI;
    QDateTime FEC_FIN;
    QDateTime FEC_MOV;
    QString CATEGORIA;
    qint16 STATUS = 0;
    QDateTime FECHACUBIERTA;
    int NUMDIASCUBIERTOS = 0;
};

// The ABC category an order is limited to, as stored in CATEGORIA ("0" to "3").
enum class TCategoria { clasifi_All = 0, clasifi_A = 1, clasifi_B = 2, clasifi_C = 3 };

// The keys of a generated order row, in the order they are shown.
struct TPED_SUG_CONST {
    QStringList columns{"PRODUCTO",         "NOMBRE", "DESC_CLASIFICACION", "cantidadVendida", "cantidadInvParcial",
                        "cantidadSugerida"};
};
