#pragma once
#include "core/base/RowTypes.h"
#include <QStringList>

class TCON_DB;

// The central service's field names of one downloaded entity and the local column each one
// fills. Names are compared exactly; a name outside the table is not read.
class TFIELDS_WEB {
public:
    // The table of the entity TABLA_PROC ("UNIDADES", "PRODUCTOSDETALLE", ...); an unknown
    // entity, and "CALIFICAIONES", has none. For "PRODUCTOSDETALLE" the names the parameter
    // "TMATERIA_EXCEPT_FIELDS" of module "WS" lists (cut at commas only, blanks kept) are left
    // out, so the installation keeps its own values of those columns.
    TFIELDS_WEB(const QString& TABLA_PROC, TCON_DB& VCONN);

    // The local column of a service field, empty when the name is not in the table.
    QString get_equivalencia_campo(const QString& field_name) const;
    void delete_fields(const QStringList& LIST_STR);

    TMapString FIELDS_WEB;
};
