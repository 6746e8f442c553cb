#pragma once
#include <QDateTime>
#include <QString>

// Header of a pre-sale: its exit folio and the document it became.
class TPREVENTABEAN {
public:
    int ID_PREVENTA = 0;
    int TIPO_MOV = 0;
    QDateTime FECHA_MOV;
    QString ID_CLIENTE;
    QString ID_CLI_DESCU;
    QString USUARIO;
    int STATUS = 0;  // 0 open, 1 sold
    QDateTime FECHA_MOD;
    QString SERIE;
    int FOLIO = 0;
    int FORMA_VENTA = 0;
    int APPLY_PROMO = 0;
};
