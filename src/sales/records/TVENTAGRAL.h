#pragma once
#include <QString>

// Header record of a sale document (the fields the catalogs, routes and start-up read).
class TVENTAGRAL {
public:
    int vcia = 0;
    int vtipo_doc = 0;
    QString VSERIE;
    int vfolio = 0;
    qint16 VMONEDA = 0;
    QString VFORMA_PAGO;
    QString VDESC_LIM_CRED;
    double vtotal = 0;
    QString VCLIENTE;
    QString VFEHAMOV;
};
