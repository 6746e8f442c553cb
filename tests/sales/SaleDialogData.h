#pragma once
#include "core/base/TCON_DB.h"
#include "core/records/TMATERIA.h"
#include "support/TestSql.h"

// Products of the sale dialogs' tests: a glass sold by the thousand square centimetres and a
// mirror, both at 16 % VAT, in warehouse ALM1.
namespace sale_dialog_data {

inline void addProducts(TCON_DB& conn)
{
    execSql(conn, "INSERT INTO UNIDAD (CVE_UNIDAD, DESCRIPCION) VALUES (1, 'PIEZA')");
    for (const auto& [material, cb, nombre, price] :
         {std::tuple{"000300", "7501000000300", "VIDRIO 6MM", 1.16}, {"000400", "7501000000400", "ESPEJO 4MM", 2.32}})
        execSql(conn,
                "INSERT INTO MATERIA (CIA, MATERIAL, CB, NOMBRE, FACTOR_CONV, UNIDAD, P_V_MOST, IVA, PORC_IVA, STATUS) "
                "VALUES (1, :M, :CB, :N, 1, 1, :P, '1', 16, 1)",
                {{"M", material}, {"CB", cb}, {"N", nombre}, {"P", price}});
}

// The product record as the product search leaves it.
inline TMATERIA product(const QString& material)
{
    const bool vidrio = material == "000300";
    TMATERIA m;
    m.INS_MAT("ALM1", "ALMACEN GENERAL", material, vidrio ? "VIDRIO 6MM" : "ESPEJO 4MM", "", "PIEZA",
              vidrio ? "7501000000300" : "7501000000400", "16", 0, vidrio ? 1.16 : 2.32, 0, 0, 0, 0, 1, 1, 1, 0, 0, 0,
              0, true, "", "");
    return m;
}

}  // namespace sale_dialog_data
