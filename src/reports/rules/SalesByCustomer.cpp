/*
 * Runs the sales-by-customer searches through a work table whose rows are marked with this
 * object's id. The constructor loads the selectable customers and takes the id; each search fills
 * the table under that id, exportTo reads it back, and close deletes its rows. The sort order and
 * the last search are kept between calls.
 */
#include "reports/rules/SalesByCustomer.h"
#include "core/base/TFile.h"
#include "core/base/TPARAMS_DAO.h"
#include "core/data/tclientes.h"
#include "platform/db/Query.h"
#include "reports/data/TVxClienteDao.h"
#include "reports/rules/TvXCBusiness.h"

const QString SalesByCustomer::kAll = "TODOS LOS CLIENTES";
const QString SalesByCustomer::kClassName = "TFCVentasGralXCliente";

SalesByCustomer::SalesByCustomer(TCON_DB& conn, const QString& login) : conn_(conn)
{
    // The parameter decides whether the user's customer filter is applied at all; with it on,
    // allow and deny stay empty and allowed_ is never set.
    const bool everyCustomer =
        TPARAMS_DAO::GET_PARAM_TO_BOOLEAN_MAYOR_A_MENOR_JERARQUIA(conn, "ALLOW_ALL_CLIENTES_", kClassName, login);
    tclientes clientes(conn, login);
    db::Query list;
    QString allow, deny;
    if (everyCustomer) {
        clientes.GET_ALL_CLI_SIN_FILTER(list, 1);
    } else {
        clientes.GET_ALL_CLI(list, 1);
        clientes.APPLY_FILTER(allow, deny);
    }
    for (; !list.eof(); list.next())
        customers_.append({list.field("CLAVE").asInt(), list.field("ALIAS").asString().trimmed()});
    if (!allow.trimmed().isEmpty() || !deny.trimmed().isEmpty()) {
        // Created before the loop so that a restricted user with no customers gets an empty set,
        // which differs from no set at all, meaning no restriction.
        allowed_.emplace();
        for (const auto& customer : customers_)
            allowed_->insert(customer.first);
    }
    idTrx_ = TvXCBusiness::crateID(conn);
}

QStringList SalesByCustomer::customerItems() const
{
    QStringList items{kAll};
    for (const auto& customer : customers_)
        items << customer.second;
    return items;
}

void SalesByCustomer::search(const Search& search, db::Query& rows)
{
    TMapString options;
    if (search.day)
        options.insert("VDAY", "1");
    if (search.month)
        options.insert("VMONTH", "1");
    if (search.year)
        options.insert("VYEAR", "1");
    if (search.costs)
        tipoOrd_ = "CLIENTE,FECHA_V";
    options.insert("VORDENAR", tipoOrd_);
    shown_ = search;
    // Item 0 is the "all" entry, so item 3 is customers_.at(2). An item outside the list falls
    // back to customer 0, the same as "all".
    const bool one = search.customerItem >= 1 && search.customerItem <= customers_.size();
    const int customer = one ? customers_.at(search.customerItem - 1).first : 0;
    // A single customer needs no set, as it was picked from the already filtered list; the set
    // matters only when all are asked for.
    const std::optional<QSet<int>> only = one ? std::nullopt : allowed_;
    if (search.grouped)
        TvXCBusiness::getData(idTrx_, search.costs, customer, search.first, search.last, options, conn_, rows, only);
    else
        TvXCBusiness::getDataxFOLIO(idTrx_, search.costs, customer, search.first, search.last, options, conn_, rows,
                                    only);
}

void SalesByCustomer::orderBy(const QString& field, const Search& search, db::Query& rows)
{
    tipoOrd_ = field;
    // The parameter hides the method of the same name, hence this->.
    this->search(search, rows);
}

void SalesByCustomer::exportTo(const TMapString& settings, const Search& search)
{
    db::Query rows;
    TVxClienteDao::loadId(idTrx_, conn_, rows);
    // The work table keeps its rows only for the attachment that wrote them.
    if (rows.eof() && shown_)
        this->search(*shown_, rows);
    const QString title =
        "VENTAS X CLIENTE DEL " + search.first.toString("dd/MM/yyyy") + " AL " + search.last.toString("dd/MM/yyyy");
    TFile::EXPORT_FILE(settings, "VENTASXCLIENTE.TXT", title, rows);
}

void SalesByCustomer::close() { TvXCBusiness::deleteId(idTrx_, conn_); }
