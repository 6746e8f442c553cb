#pragma once
#include <QString>

// One line of an invoice template: the barcode billed, its quantity and its unit price with taxes.
class TPLANTILLA_DETBEAN {
public:
    QString CB;
    double CANTIDAD = 0;
    double IMPORTE = 0;
};
