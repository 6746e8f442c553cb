#pragma once
#include "core/base/RowTypes.h"
#include <QStringList>

namespace db {
class Query;
}

// An id/text list for combo boxes: the parallel lists of keys, texts and "key=text" lines.
class TLIST_DATOS_CVE {
public:
    QStringList LIST_CVE;   // key column text, untrimmed
    QStringList LIST_DATO;  // text column, trimmed
    QStringList LISTA_S;    // trimmed key, "=", trimmed text
};

// Turns the rows of an open query into the row forms the data-access classes return.
class TIBQ_CONV {
public:
    // Every row from the first, each column's display name to its trimmed text.
    // Raises when two columns share one display name.
    static TListMapString IBQTOLIST(db::Query& IBQ);
    static TListMapVariant IBQTOLIST_VARIANT(db::Query& IBQ);
    static TLIST_DATOS_CVE IBQTOLIST_DATO_CLAVE(db::Query& IBQ, const QString& VCVE, const QString& VDATO);
};
