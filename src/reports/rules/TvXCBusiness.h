#pragma once
#include "core/base/RowTypes.h"
#include <QDate>
#include <QHash>
#include <QSet>
#include <optional>

class TCON_DB;
namespace db {
class Query;
}

// Sales, cost, profit and pre-sale effectiveness per customer, for the sales-by-customer
// screen: the rows go into the screen's work rows under its key and come back on IBQ_. No
// operation commits. IDCLIENTE 0 or below means every customer; the range is FINI through the
// whole day of FFINF.
class TvXCBusiness {
public:
    // The screen key from the server's clock: month, day, hour and minute written without
    // leading zeros one after another (3/13 9:05 gives 31395); 0 when the clock cannot be read.
    static int crateID(TCON_DB& CONN);
    static void deleteId(int idTrx, TCON_DB& CONN);
    // Grouped by date group and customer, with the pre-sale counts and, when ADD_COSTOS, costs.
    // With onlyCustomers, the rows of other customers are left out.
    static void getData(int idTrx, bool ADD_COSTOS, int IDCLIENTE, const QDate& FINI, const QDate& FFINF,
                        const TMapString& VMAPA, TCON_DB& CONN, db::Query& IBQ_,
                        const std::optional<QSet<int>>& onlyCustomers = {});
    // One row per document, with its costs when ADD_COSTOS.
    static void getDataxFOLIO(int idTrx, bool ADD_COSTOS, int IDCLIENTE, const QDate& FINI, const QDate& FFINF,
                              const TMapString& VMAPA, TCON_DB& CONN, db::Query& IBQ_,
                              const std::optional<QSet<int>>& onlyCustomers = {});
    // TOTAL_COMPRA, TOTAL_VENTA and UTILIDAD of each row's customer and date group; the cost
    // query runs once per run of consecutive rows of one customer.
    static void addCostosToDataMap(TListMapString& dataList, const TMapString& VMAPAFECHA, const QDate& FINI,
                                   const QDate& FFINF, TCON_DB& CONN);
    static void addCostosToDataMapxFOLIO(TListMapString& dataList, TCON_DB& CONN);
    // NUM_PREVENTAS (the customer's pre-sales of the whole range, from the day before FINI) and
    // PORC_EV (100 × NUM_VENTAS ÷ that count, 0 without pre-sales).
    static void addPreventasToDataMap(TListMapString& dataList, const QDate& FINI, const QDate& FFINF, TCON_DB& CONN);
    static void getCostosXCliente(const TMapString& VMAPAFECHA, int IDCLIENTE, const QDate& FINI, const QDate& FFINF,
                                  TCON_DB& CONN, db::Query& IBQ_);
    // The customer's cost rows keyed by their trimmed date-group text.
    static QHash<QString, TMapString> getCostosXClienteToDataMap(const TMapString& VMAPAFECHA, int IDCLIENTE,
                                                                 const QDate& FINI, const QDate& FFINF, TCON_DB& CONN);
    static TListMapString getCostosXFolio(int vfolio, int vtd, const QString& vserie, TCON_DB& CONN);
    // Replaces the key's rows by dataList and opens IBQ_ on them.
    static void listDataToIbq(int idTrx, const TListMapString& dataList, TCON_DB& CONN, db::Query& IBQ_);
};
