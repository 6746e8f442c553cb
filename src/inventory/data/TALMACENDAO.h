#pragma once
#include "core/base/RowTypes.h"
#include "platform/db/Query.h"
#include <optional>

class TCON_DB;

// The warehouses: lists for combo boxes, the local warehouse of this installation and its
// address. Every lookup reuses IBQ, bound to the connection given at creation.
class TALMACENDAO {
public:
    explicit TALMACENDAO(TCON_DB& VCONN);

    db::Query IBQ;
    QString ALMACEN_ID;
    QString ALMACEN_DESCRIPCION;

    // Local ("L") and head-office ("M") warehouses by name; none when there are none.
    std::optional<TListMapString> GET_ALMACENES_LOCALES(int VCIA);
    std::optional<TListMapString> GET_ALL_ALMACENES(int VCIA);
    // Sets ALMACEN_DESCRIPCION when found.
    std::optional<TListMapString> GET_ALMCEN_BY_ID(const QString& ID, int VCIA);
    // ALMACEN_ID and ALMACEN_DESCRIPCION of the warehouse with UBICACION 1 (company 1);
    // ALMACEN_ID stays empty when it cannot be read.
    void GET_ALMACEN_LOCAL();
    // Address columns of the local warehouse (CALLE, ..., CODPOS).
    TListMapString GET_DIR_CIA(int VCIA);
    // The address in one line, each filled part as a blank, its label and its value;
    // empty without a street (or without a local warehouse).
    QString CAD_DIRECCION(int VCIA);

private:
    std::optional<TListMapString> rows();
};
