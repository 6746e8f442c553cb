#pragma once
#include "core/base/RowTypes.h"
#include "core/base/TIBQ_CONV.h"
#include "finance/records/ReceivableFilter.h"
#include "finance/records/TPAGOS.h"
#include "sales/records/TVENTAGRAL.h"
#include <QDate>
#include <QList>
#include <QString>

class TCON_DB;
namespace db {
class Query;
}

// What customers owe: balances per customer, documents by age with their movements, the
// invoices of a period, and the two picks other screens make here (one payment of a stamped
// invoice, or a set of documents). Every statement runs on the connection given, every value
// bound; the customer lists of the user (allow and block) are whole keys.
class ReceivablesQuery {
public:
    // The customers owing: as the screen opens, every document they owe, by name; on a title
    // click, what they owe on invoices only, by name or by that balance, largest first.
    enum class CustomerOrder { Open, ByName, ByBalance };

    struct Totals {
        double credit = 0, paid = 0, balance = 0;
        bool any = false;  // false: no open document at all
    };

    // The choices of the documents page.
    struct Search {
        int customerEntry = 0;  // combo entry: 0 every customer, i the customer i - 1 of customers()
        bool paid = false;      // "PAGADAS" ticked; counts only with every age
        bool dateRange = false;
        QDate from, to;
        ReceivableFilter::Age age = ReceivableFilter::Age::Any;
        int dueDays = 0;
    };

    // Reads the user's allow and block lists and the customers the user may see; a list that is
    // not made of whole keys raises "LISTA DE CLIENTES NO VALIDA EN " + parameter + ": " + text.
    ReceivablesQuery(TCON_DB& conn, int cia, const QString& user, const QString& warehouse);

    // The customers of the combos, after "TODOS LOS CLIENTES": keys and aliases, by name.
    const TLIST_DATOS_CVE& customers() const { return customers_; }
    // The customer key of a combo entry; 0 for "TODOS LOS CLIENTES", -1 when out of range.
    int customerAt(int entry) const;

    // What each customer owes (as the screen opens, the balance TCTAXCOB::GET_SALDO_CLI gives;
    // on a title click, on invoices only) and the totals of every document owed.
    void customersWithBalances(db::Query& rows, CustomerOrder order = CustomerOrder::Open) const;
    Totals totals() const;
    // The customer's open invoices.
    void invoicesOf(int customer, db::Query& rows) const;

    ReceivableFilter filterOf(const Search& search) const;
    // The documents of the filter, most days overdue first.
    void documents(const ReceivableFilter& filter, db::Query& rows) const { documents(*conn_, filter, rows); }
    static void documents(TCON_DB& conn, const ReceivableFilter& filter, db::Query& rows);
    // The balance of exactly the documents listed.
    double balance(const ReceivableFilter& filter) const;
    // The movements of a listed document in the run's warehouse.
    void movements(const TMapString& document, db::Query& rows) const;

    // Picks a payment movement of a listed document for a payment CFDI into shared: empty when
    // picked, else the refusal to show, shared left as it was.
    QString pickPayment(const TMapString& document, const TMapString& movement, TPAGOS& shared) const;
    // Picks a listed invoice of a period for a credit note into shared, as pickPayment does.
    QString pickInvoice(const TMapString& invoice, TPAGOS& shared) const;
    // The selected documents as sale headers, in the order given.
    static QList<TVENTAGRAL> selection(const TListMapString& rows);

    // The documents of the filter in a text file of the reports folder.
    static void exportDocuments(TCON_DB& conn, const TMapString& settings, const ReceivableFilter& filter,
                                const QString& customerText);

    // The invoices of a period of one customer (every one for 0), newest first.
    void invoices(int customer, const QDate& from, const QDate& to, db::Query& rows) const
    {
        invoices(*conn_, cia_, customer, from, to, rows);
    }
    static void invoices(TCON_DB& conn, int cia, int customer, const QDate& from, const QDate& to, db::Query& rows);
    static void exportInvoices(TCON_DB& conn, const TMapString& settings, int cia, int customer, const QDate& from,
                               const QDate& to);

    // Row colours as Windows colour numbers (-1: the grid's own): a listed document by its
    // balance and days overdue, a listed invoice of a period by its status.
    static constexpr int PAID = 0xDDF4E0, SEVERAL_DAYS = 0xEFF1E0, DUE_SOON = 0xB3F7F3, OVERDUE = 0x6986FA;
    static int documentColour(const TMapString& row);
    static int invoiceColour(const TMapString& row);

    TCON_DB& connection() const { return *conn_; }
    int cia() const { return cia_; }
    const QString& warehouse() const { return warehouse_; }

private:
    TCON_DB* conn_;
    int cia_;
    QString warehouse_;
    QList<int> allow_, block_;
    TLIST_DATOS_CVE customers_;
};
