#pragma once
#include "core/base/TCON_DB.h"
#include "support/TestSql.h"
#include <QDateTime>
#include <QVariantMap>

// A quotation's data: customers, units, two products at 16 % VAT and the lines of exit folio
// 501: 3 x 116.00 (100.00 without VAT), 1 x 58.00 (50.00) with a free text, and a line of a
// product the catalog does not have, with a free text.
namespace quotation_data {

inline void addLine(TCON_DB& conn, int folio, int line, const QString& cb, const QString& product, double quantity,
                    double pVenta, double precioV, double discount = 0)
{
    execSql(conn,
            "INSERT INTO SAL_PROD (CIA, FOLIO, ID_MATERIAL, PRODUCTO, ID_CAJA, FECHA, KGS, ALMACEN, CVE_UNIDAD, CB, "
            "P_VENTA, PRECIOV, IMPORTE_DESC_UNI) VALUES (1, :F, :P, :P, :L, :L, :K, 'ALM1', 1, :CB, :PV, :PRE, :D)",
            {{"F", folio},
             {"P", product},
             {"L", line},
             {"K", quantity},
             {"CB", cb},
             {"PV", pVenta},
             {"PRE", precioV},
             {"D", discount}});
}

inline void addText(TCON_DB& conn, int folio, int line, const QString& text)
{
    execSql(conn, "INSERT INTO FAC_DET_SAL_ALM (CIA, FOL_SAL_ALM, ID_CAJA, DESC_DET) VALUES (1, :F, :L, :T)",
            {{"F", folio}, {"L", line}, {"T", text}});
}

inline void fill(TCON_DB& conn)
{
    execSql(conn, "INSERT INTO CLIENTES (CIA, CLAVE, NOMBRE) VALUES (1, 8, 'ABARROTES LUNA')");
    execSql(conn, "INSERT INTO CLIENTES (CIA, CLAVE, NOMBRE) VALUES (1, 9, 'CAFE SOL')");
    execSql(conn, "INSERT INTO UNIDAD (CVE_UNIDAD, DESCRIPCION) VALUES (1, 'PIEZA')");
    for (const auto& [material, cb, nombre, price] :
         {std::tuple{"000100", "7501000000100", "CUADERNO PROFESIONAL", 116.0},
          {"000200", "7501000000200", "LAPIZ", 58.0}})
        execSql(conn,
                "INSERT INTO MATERIA (CIA, MATERIAL, CB, NOMBRE, FACTOR_CONV, UNIDAD, P_V_MOST, IVA, PORC_IVA, STATUS) "
                "VALUES (1, :M, :CB, :N, 1, 1, :P, '1', 16, 1)",
                {{"M", material}, {"CB", cb}, {"N", nombre}, {"P", price}});
    addLine(conn, 501, 1, "7501000000100", "000100", 3, 100, 116);
    addLine(conn, 501, 2, "7501000000200", "000200", 1, 50, 58);
    addText(conn, 501, 2, "  PUNTA FINA  ");
}

// Adds to folio 501 a line of a product the catalog does not know, described by its text.
inline void addFreeTextLine(TCON_DB& conn)
{
    addLine(conn, 501, 3, "SERVICIO-X", "SERV01", 1, 0, 0);
    addText(conn, 501, 3, "ARMADO DE PAQUETES");
}

}  // namespace quotation_data
