#pragma once
#include <QList>
#include <QString>
#include <QStringList>

// One node layout of a layout category (CAT_LAYOUT).
class TLAYOUT {
public:
    qint16 ID_LAYOUT = 0;
    QString DESC_LAYOUT;
};

// One field of a node layout (a LAYOUT row with its DATOS definition) and, once filled, its
// values: VALOR the checked values, one per source row, VALOR_FINAL the converted ones.
class TDATOS {
public:
    explicit TDATOS(int decimalesMoneda = 2) : DECIMALES_MONEDA(decimalesMoneda) {}

    QString ALIAS_CAMPO;
    QString NOM_CAMPO;  // a column of TABLA, or the computed value's name when TABLA is "SIN_TABLA"
    QString TABLA;
    QString VALOR_DEF;
    QString TIPO;
    qint16 NUM_CAMPO = 0;
    qint16 POSICION = 0;
    QStringList VALOR;
    QStringList VALOR_FINAL;
    int TAM_MAX = 0;
    int TAM_MIN = 0;
    QString FORMATO;  // "MND": an amount in the currency's decimals; for kind "N", the decimals
    bool REQUERIDO = false;
    bool CAD_OR = false;
    QString NAME_ATTRIB_XML;
    int DECIMALES_MONEDA = 2;  // of the document's currency
};

using TLIST_DATOS = QList<TDATOS>;

// The values of a field looked up by alias.
class TRESUL {
public:
    QStringList VALOR_F;
    bool IN_CAD_OR = false;
};
