#pragma once
#include "core/base/RowTypes.h"
#include "core/records/TDATA_GEN.h"
#include "reports/data/ReportFilterCatalogs.h"
#include <QDate>
#include <optional>

class TCON_DB;

// The launches of the stock, purchase and sales report screens: each fills the record its
// report reads and hands it to the registry in its output mode (0 preview, 2 PDF, 3 sheet).
namespace ReportLaunch {

struct Filters {
    FilterChoice brand, grade, classification;
};
// The run's default warehouse, the settings and the login the launches put in their records.
struct Run {
    QString warehouse, warehouseName, login;
    TMapString* settings = nullptr;
    int company = 1;
};

// "MAS VENDIDOS": 2 with "EXPORTAR A PDF", else 3 with "EXPORTAR A EXCEL", else 0.
int bestSellersMode(bool pdf, bool excel);
void bestSellers(TCON_DB& conn, const Run& run, const QDate& first, const QDate& last, bool general, int mode);
// "MAXIMOS", on a connection of its own to the company database.
void maximums(const Run& run, const QDate& first, const QDate& last, const Filters& filters);
void minimumsAdm(TCON_DB& conn, const Run& run, const Filters& filters, bool pdf);
// The minimums list: the products under their minimum in the group's warehouses, previewed.
void minimumsList(TCON_DB& conn, const Run& run, const Filters& filters);
// The picked products' purchases by supplier, on a connection of its own.
void purchasesBySupplier(const Run& run, const QList<TPRECIOS>& picked, const QDate& first, const QDate& last);
// "TFQRENT_MAT" or "TFQRVENTAXPROD" on a connection of its own; with a product, only its rows.
// "FILTRAR MATERIAL" without a product chosen is refused with kNoProduct.
void byProduct(const QString& report, const QDate& first, const QDate& last, bool filter,
               const std::optional<QString>& product);
inline const QString kNoProduct = "NO SE HA ELEGIDO UN PRODUCTO PARA FILTRAR";

}  // namespace ReportLaunch
