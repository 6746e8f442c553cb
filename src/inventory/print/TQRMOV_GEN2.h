#pragma once

class TCON_DB;
class QDate;
class QString;
namespace rpt {
class Report;
}

// The movement report's sheet for a range without movements: "CONSULTA MOVIMIENTOS DEL
// ALMACEN", "SIN MOVIMIENTOS ENTRE ESTAS FECHAS" and, for one product in one warehouse, its
// stock at the start date as the balance with no entries nor exits.
class TQRMOV_GEN2 {
public:
    explicit TQRMOV_GEN2(rpt::Report& report);
    // conPRODUCTO: both the product and the warehouse filters are on.
    void PRINT(const QString& producto, const QString& nombre, const QString& almacen, const QDate& inicio,
               bool conProducto, TCON_DB& conn);

private:
    rpt::Report& report_;
};
