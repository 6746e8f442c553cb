#pragma once
#include <QString>

class TCON_DB;
namespace db {
class Query;
}

// One currency of MONEDA: the texts printed with amounts and its SAT code.
class TMONEDADAO {
public:
    QString VDESC_MONEDA;
    double VVALOR = 0;
    QString VSIMBOLO;
    QString VDESC1;
    QString VDESC2;
    QString VID_MON_SAT;
    QString VDESC_MON_SAT;
    QString VDATO_SAT;
    qint16 VID_MONEDA = 0;

    void GET_DATOS_MONEDA(qint16 VID_MON, TCON_DB& CONN);
    void GET_DATOS_MONEDA_BY_IDSAT(const QString& VID_MON_SAT_, TCON_DB& CONN);
    // Blank description columns keep the defaults "$", "pesos" and "M.N.".
    void SET_IBQ_TO_PROPERTIES(db::Query& VIBQ);

private:
    void read(const QString& where, const QVariant& key, TCON_DB& CONN);
};
