#pragma once
#include <QDateTime>
#include <QString>

// Header of a pre-sale: its exit folio and the document it became.
class TPREVENTABEAN {
public:
    // TIPO_MOV of a pre-sale and of a folio whose goods left by a warehouse exit for sale.
    static constexpr qint16 PRESALE = 1;
    static constexpr qint16 WAREHOUSE_EXIT = 6;

    int ID_PREVENTA = 0;
    qint16 TIPO_MOV = 0;
    QDateTime FECHA_MOV;
    int ID_CLIENTE = 0;
    int ID_CLI_DESCU = 0;
    QString USUARIO;
    qint16 STATUS = 0;  // 0 open, 1 sold
    QDateTime FECHA_MOD;
    QString SERIE;
    int FOLIO = 0;
    qint16 FORMA_VENTA = 0;
    bool APPLY_PROMO = false;
};
