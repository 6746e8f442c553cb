#pragma once
#include "core/base/RowTypes.h"
#include <QList>
#include <QPair>
#include <QString>

// A reference to a sale document.
struct TDocBean {
    int tipoDoc = 0;
    int folio = 0;
    QString serie;
    QString almacen;
    bool operator==(const TDocBean&) const = default;
};

// Documents with their payment rows (IMPORTE, DESCRIPCION, PAGO), in the order they were given.
struct TPagosList {
    QList<QPair<TDocBean, TListMapString>> pagosListFromDocs;
};
