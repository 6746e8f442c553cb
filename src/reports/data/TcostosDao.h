#pragma once
#include "core/base/RowTypes.h"
#include <QDate>
#include <QString>

class TCON_DB;
namespace db {
class Query;
}

// Profit of sales measured on their stock exits: each sold line's exit (MOVALM_DET) carries the
// quantity, the cost its layers charged and the sale price. Sales that count: active tickets, and
// invoices of origin "N". Each operation opens its statement on the query given, on connDB.
class TcostosDao {
public:
    // One row for the document: TOTAL_COMPRA, TOTAL_VENTA, UTILIDAD (the difference of the sums,
    // so a line at cost 0 adds its whole sale and one without cost adds nothing to TOTAL_COMPRA).
    static void costosXFolio(int vfolio, int vtd, const QString& vserie, TCON_DB& connDB, db::Query& ibq_);
    // One row per date group (the sales queries' text, by "VYEAR", "VMONTH", "VDAY") of the whole
    // days from vfechaIni through vfechaFin, of one customer when IDCLIENTE is above 0: FECHA_V,
    // TOTAL_COMPRA, TOTAL_VENTA, UTILIDAD, ordered by FECHA_V as text.
    static void costosXFecha(const TMapString& VMAPAFECHA, int IDCLIENTE, const QDate& vfechaIni,
                             const QDate& vfechaFin, TCON_DB& connDB, db::Query& ibq_);
    // One row per sold line of those days: MATERIAL, NOMBRE, FOLIO, CANTIDAD, P_COMPRA,
    // TOTAL_COMPRA, P_VENTA, TOTAL_VENTA, UTXUNI, UTILIDAD; a line at cost 0 or without cost has
    // UTXUNI and UTILIDAD 0. The rows stream as they are read.
    static void costosXFolioYCtrl(int IDCLIENTE, const QDate& vfechaIni, const QDate& vfechaFin, TCON_DB& connDB,
                                  db::Query& ibq_);
    // The sum of costosXFolioYCtrl's UTILIDAD, summed by the database.
    static double utilidadXFolioYCtrl(int IDCLIENTE, const QDate& vfechaIni, const QDate& vfechaFin, TCON_DB& connDB);
};
