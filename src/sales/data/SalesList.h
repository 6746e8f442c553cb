#pragma once
#include "platform/db/Query.h"
#include <QDate>
#include <QList>
#include <QString>

class TCON_DB;

// What the sales query lists: the company's invoices made directly and its tickets of a period,
// narrowed by the choices of the screen. Empty texts and -1 mean "all".
struct SalesListFilter {
    int cia = 1;
    QDate from;
    QDate to;
    int docKind = -1;  // 1 invoice, 2 ticket
    int currency = -1;
    QString warehouse;
    QString user;
    QString pointOfSale;
    QString attendant;
    int customer = -1;
    // Only when no customer is chosen: the customers the user may see and those blocked.
    QList<int> allowed;
    QList<int> blocked;
    int paymentKind = -1;  // 0 cash, 1 credit
    int status = -1;       // 0 active, 5 cancelled
};

// The statements of the sales query over CARTERA: the list, its totals and the values of its
// choice lists. Condition texts are fixed here and every value is bound, so the totals always
// cover exactly the rows listed.
class SalesList {
public:
    struct Totals {
        double charges = 0;
        double payments = 0;
        double balance = 0;
    };

    // Opens the list on the query (whose connection the caller set), by kind and folio.
    static void list(db::Query& query, const SalesListFilter& filter);
    // With status 5 the charges are the documents' line amounts and the rest 0.
    static Totals totals(TCON_DB& conn, const SalesListFilter& filter);
    // USUARIO, PUNTO_VENTA, FAC_ALM and UATENDIO found in the period, without the currency,
    // warehouse and customer-list conditions.
    static void choices(db::Query& query, const SalesListFilter& filter);
};
