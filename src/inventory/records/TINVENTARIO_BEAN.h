#pragma once
#include <QString>

// One valued product of the stock valuation.
struct TINVENTARIO_BEAN {
    QString MATERIA;
    QString DESCRIPCION_MAT;
    QString DESC_CLASI;
    double EXISTENCIA = 0;          // base units over the valued warehouses
    double PRECIO_COMPRA_PROM = 0;  // average purchase price of that stock
    double PRECIO_VENTA = 0;        // sale price of the factor-1 presentation
    double TOTALCOMPRA = 0;
    double TOTALVENTA = 0;
    QString DESCRIPuNIDAD;
};
