#pragma once
#include <QList>
#include <QString>

// One line of an invoice template: the barcode billed, its quantity and its unit price with taxes.
class TPLANTILLA_DETBEAN {
public:
    QString CB;
    double CANTIDAD = 0;
    double IMPORTE = 0;
    int ID_PLANTILLA = 0;
    int CTRL = 0;
    QString DESCRIPCION{};
    QString DESCRIPCION_OUT{};
};

class TLIST_PLANTILLA_DETBEAN {
public:
    QList<TPLANTILLA_DETBEAN> ITEMS_PLANTILLA;
};
