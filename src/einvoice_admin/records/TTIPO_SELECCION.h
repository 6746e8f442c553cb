#pragma once
#include <QString>
#include <QStringList>

enum TTypeSelec { selec_rango = 0, selec_list = 1, selec_conjunto = 2 };

// Which tickets an invoice takes: a folio range or a list of folios, and the invoice that
// absorbs them.
class TTIPO_SELECCION {
public:
    TTypeSelec typeSelec = selec_rango;
    int TICK_INI = 0;
    int TICK_FIN = 0;
    QStringList LISTA_S;  // folios, one per entry
    int VNEWFAC = 0;
    QString VSERIE;
    QString VALM;  // warehouse key of the tickets (FAC_ALM)
};
