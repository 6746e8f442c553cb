/*
 * Reads sales rows into a list of text maps, adds figures to them and hands them back through
 * stored work rows. Both entry points follow one path: run a sales query, drop the customers not
 * asked for, add costs on request, then save and reload under idTrx. The grouped path matches
 * costs by customer and date group and also adds pre-sale figures; the folio path looks costs up
 * document by document. The helpers change the list in place, so they have to run before it is
 * saved.
 */
#include "reports/rules/TvXCBusiness.h"
#include "core/base/TCON_DB.h"
#include "core/base/TFFunctions.h"
#include "core/base/TIBQ_CONV.h"
#include "core/base/TMANAGER_LIST.h"
#include "core/base/TUTILS_DB.h"
#include "platform/db/Query.h"
#include "reports/data/TVxClienteDao.h"
#include "reports/data/TcostosDao.h"
#include "sales/data/SalesQueries.h"
#include "sales/data/TPREVENTADAO.h"

namespace {

// The columns copied from a cost row into a sales row. Both cost paths loop over this list, so a
// name added here has to be a column of both cost queries; otherwise it is written as empty text.
const char* const COST_KEYS[] = {"TOTAL_COMPRA", "TOTAL_VENTA", "UTILIDAD"};

using SalesQuery = void (*)(int, const QDate&, const QDate&, const TMapString&, db::Query&, TCON_DB&);

// The two sales queries share one signature, so the caller picks the grouping by passing a
// function. An absent only keeps all rows, while a set that is present but empty removes every
// row.
TListMapString salesRows(SalesQuery query, int IDCLIENTE, const QDate& FINI, const QDate& FFINF,
                         const TMapString& VMAPA, TCON_DB& CONN, const std::optional<QSet<int>>& only)
{
    db::Query q;
    query(IDCLIENTE, FINI, FFINF, VMAPA, q, CONN);
    TListMapString rows = TIBQ_CONV::IBQTOLIST(q);
    if (only)
        rows.removeIf([&](const TMapString& row) { return !only->contains(row.value("CLIENTE").toInt()); });
    return rows;
}

}  // namespace

int TvXCBusiness::crateID(TCON_DB& CONN)
{
    try {
        int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, ms = 0;
        TUTILS_DB::GET_DB_DECODEDATETIME(CONN, year, month, day, hour, minute, second, ms);
        // The parts are joined as text, not added up. The largest result, 12312359 for 12/31
        // 23:59, still fits an int.
        return QString("%1%2%3%4").arg(month).arg(day).arg(hour).arg(minute).toInt();
    } catch (const std::exception&) {
        return 0;
    }
}

void TvXCBusiness::deleteId(int idTrx, TCON_DB& CONN) { TVxClienteDao::delId(idTrx, CONN); }

void TvXCBusiness::getData(int idTrx, bool ADD_COSTOS, int IDCLIENTE, const QDate& FINI, const QDate& FFINF,
                           const TMapString& VMAPA, TCON_DB& CONN, db::Query& IBQ_,
                           const std::optional<QSet<int>>& onlyCustomers)
{
    TListMapString rows =
        salesRows(&SalesQueries::GET_VENTAS_GRAL_XCLI, IDCLIENTE, FINI, FFINF, VMAPA, CONN, onlyCustomers);
    if (ADD_COSTOS)
        addCostosToDataMap(rows, VMAPA, FINI, FFINF, CONN);
    addPreventasToDataMap(rows, FINI, FFINF, CONN);
    listDataToIbq(idTrx, rows, CONN, IBQ_);
}

void TvXCBusiness::getDataxFOLIO(int idTrx, bool ADD_COSTOS, int IDCLIENTE, const QDate& FINI, const QDate& FFINF,
                                 const TMapString& VMAPA, TCON_DB& CONN, db::Query& IBQ_,
                                 const std::optional<QSet<int>>& onlyCustomers)
{
    TListMapString rows =
        salesRows(&SalesQueries::GET_VENTASXFOLIO, IDCLIENTE, FINI, FFINF, VMAPA, CONN, onlyCustomers);
    if (ADD_COSTOS)
        addCostosToDataMapxFOLIO(rows, CONN);
    listDataToIbq(idTrx, rows, CONN, IBQ_);
}

// Keeps the costs of the latest customer only, so the row order decides the number of queries:
// customers 5, 5, 8 need two, while 5, 8, 5 need three for the same result.
void TvXCBusiness::addCostosToDataMap(TListMapString& dataList, const TMapString& VMAPAFECHA, const QDate& FINI,
                                      const QDate& FFINF, TCON_DB& CONN)
{
    int customer = -1;
    QHash<QString, TMapString> costs;
    for (TMapString& row : dataList) {
        const int rowCustomer = TMANAGER_LIST::FIND_IN_LIST_TO_INT(row, "CLIENTE", true);
        // The keys of costs are trimmed as well; padding left on either side would make the lookup
        // miss.
        const QString group = TMANAGER_LIST::FIND_IN_LIST(row, "FECHA_V", true).trimmed();
        if (rowCustomer != customer) {
            costs = getCostosXClienteToDataMap(VMAPAFECHA, rowCustomer, FINI, FFINF, CONN);
            customer = rowCustomer;
        }
        const TMapString found = costs.value(group);
        // An entry in costs holds its three keys even when their values are empty, so an empty map
        // means the date group has no cost row. The sales row then goes on without cost columns.
        if (found.isEmpty())
            continue;
        for (const char* key : COST_KEYS)
            row.insert(key, found.value(key));
    }
}

void TvXCBusiness::addCostosToDataMapxFOLIO(TListMapString& dataList, TCON_DB& CONN)
{
    for (TMapString& row : dataList) {
        const int folio = TMANAGER_LIST::FIND_IN_LIST_TO_INT(row, "FOLIO", true);
        const int tipo = TMANAGER_LIST::FIND_IN_LIST_TO_INT(row, "TIPO_DOC", true);
        const QString serie = TMANAGER_LIST::FIND_IN_LIST(row, "SERIE", true);
        TMANAGER_LIST::FIND_IN_LIST(row, "CLIENTE", true);
        TMANAGER_LIST::FIND_IN_LIST(row, "FECHA_V", true);
        // One query per document, by folio, type and series together. Only the first row of the
        // result is used, and a document without one keeps its row unchanged.
        const TListMapString costs = getCostosXFolio(folio, tipo, serie, CONN);
        if (costs.isEmpty())
            continue;
        for (const char* key : COST_KEYS)
            row.insert(key, costs.first().value(key));
    }
}

// The count covers the whole range and not the row's date group: a customer with three date rows
// gets the same NUM_PREVENTAS on each, compared with that row's own NUM_VENTAS.
void TvXCBusiness::addPreventasToDataMap(TListMapString& dataList, const QDate& FINI, const QDate& FFINF, TCON_DB& CONN)
{
    for (TMapString& row : dataList) {
        const int ventas = TMANAGER_LIST::FIND_IN_LIST_TO_INT(row, "NUM_VENTAS", true);
        const int customer = TMANAGER_LIST::FIND_IN_LIST_TO_INT(row, "CLIENTE", true);
        const int preventas = TPREVENTADAO::GET_TOTAL_PREVENTASBYCLIENTE(customer, CONN, QDateTime(FINI, QTime(0, 0)),
                                                                         QDateTime(FFINF, QTime(0, 0)));
        row.insert("NUM_PREVENTAS", QString::number(preventas));
        // Format 'g' with 15 digits writes no trailing zeros: 3 sales against 4 pre-sales give
        // "75", and 1 against 3 gives "33.3333333333333".
        row.insert("PORC_EV", QString::number(TFFunctions::GET_PORC_DE_CANTIDAD(preventas, ventas), 'g', 15));
    }
}

void TvXCBusiness::getCostosXCliente(const TMapString& VMAPAFECHA, int IDCLIENTE, const QDate& FINI, const QDate& FFINF,
                                     TCON_DB& CONN, db::Query& IBQ_)
{
    TcostosDao::costosXFecha(VMAPAFECHA, IDCLIENTE, FINI, FFINF, CONN, IBQ_);
}

QHash<QString, TMapString> TvXCBusiness::getCostosXClienteToDataMap(const TMapString& VMAPAFECHA, int IDCLIENTE,
                                                                    const QDate& FINI, const QDate& FFINF,
                                                                    TCON_DB& CONN)
{
    db::Query q;
    getCostosXCliente(VMAPAFECHA, IDCLIENTE, FINI, FFINF, CONN, q);
    QHash<QString, TMapString> costs;
    for (const TMapString& row : TIBQ_CONV::IBQTOLIST(q)) {
        TMapString entry;
        for (const char* key : COST_KEYS)
            entry.insert(key, row.value(key));
        // insert replaces an earlier entry, so of two rows with the same trimmed date group the
        // later one stays.
        costs.insert(row.value("FECHA_V").trimmed(), entry);
    }
    return costs;
}

TListMapString TvXCBusiness::getCostosXFolio(int vfolio, int vtd, const QString& vserie, TCON_DB& CONN)
{
    db::Query q;
    TcostosDao::costosXFolio(vfolio, vtd, vserie, CONN, q);
    return TIBQ_CONV::IBQTOLIST(q);
}

void TvXCBusiness::listDataToIbq(int idTrx, const TListMapString& dataList, TCON_DB& CONN, db::Query& IBQ_)
{
    // The key is cleared first so that a repeated search does not pile its rows onto the previous
    // ones; the load comes last because it reads back what was just stored.
    TVxClienteDao::delId(idTrx, CONN);
    TVxClienteDao::listDataToIbq(idTrx, dataList, CONN);
    TVxClienteDao::loadId(idTrx, CONN, IBQ_);
}
