#pragma once
#include "core/base/RowTypes.h"
#include <QDate>
#include <QList>
#include <QString>
#include <optional>
#include <utility>

class TCON_DB;
namespace db {
class Query;
}

// What the company owes its suppliers: the summary per supplier, the invoices searched by
// supplier, state, due date and period with their balances per currency and movements, and
// every invoice of a period with its reception state. The statements run on the connection
// given; the search options stay in a dictionary the payables reports read.
class PayablesQuery {
public:
    enum class Due { TODAS, VENCIDAS, POR_VENCER };
    struct Search {
        QString supplier;  // CVE_PROV; empty: every supplier
        Due due = Due::TODAS;
        int days = 0;                                  // "POR VENCER": due within days + 1
        bool pagadas = false;                          // counts only under "TODAS"
        std::optional<std::pair<QDate, QDate>> range;  // invoice dates, both days listed
        bool canceladas = false;
    };
    struct Balances {
        double mx = 0;  // currency 0
        double dl = 0;  // any other currency
    };
    struct Totals {
        QString currency;  // "MX $" for currency 0, "DL $" for any other
        double importe = 0, pagado = 0, saldo = 0;
    };
    enum class Status { TODAS = -1, ACTIVAS = 0, CANCELADAS = 5 };

    PayablesQuery(TCON_DB& conn, int cia) : conn_(conn), cia_(cia) {}

    // First tab: per supplier and currency the payables' amount, paid, balance and count, by
    // name, read from the rows the supplier payments raise.
    void openSummary(db::Query& rows);
    // The same payables' totals, pesos first and then the other currencies, each apart; only the
    // currencies that have payables.
    QList<Totals> totals();
    // CVE_PROV and NOMBRE of the company's suppliers by name.
    TListMapString suppliers();

    // Second tab: fills the options from the search and the order letter, which stays in force,
    // opens the invoices and answers their balances per currency.
    Balances buscar_facturas(const Search& search, const QString& orderBy, db::Query& rows);
    // The letter a title click on the field sets; other fields keep the letter in force.
    QString letterForTitle(const QString& field) const;
    const QString& orderLetter() const { return order_; }
    // The options of the last search, which the payables reports read and change.
    TMapString& params() { return params_; }
    // The movements of one invoice.
    void FIND_ABO(const QString& VDOC, const QString& VID_PROV, db::Query& rows);

    // Third tab: the invoices of the period of the status, whose number contains the text.
    void facturas(Status status, const QDate& from, const QDate& to, const QString& text, db::Query& rows);
    // The list as "COMPRAS.TXT_..." titled "TODAS LAS COMPRAS" in the reports folder.
    static void exportList(const TMapString& settings, db::Query& rows);
    // File names of the printed purchases of invoices (folio, supplier), in their order:
    // "FACTURA_COMPRA_" + folio + "_.PDF", characters no file name holds turned into "_"; an
    // invoice whose name an earlier one took gets the supplier key in place of the last "_".
    static QStringList purchaseFileNames(const QList<std::pair<QString, QString>>& invoices);

    // Colours as Windows colour numbers (0x00BBGGRR), -1 the grid's own.
    static int invoiceColour(double saldo, int dias);
    static int periodColour(const QString& field, int status, int statusFisico);

private:
    // The balances per currency of the last search, summed in the database.
    Balances balances();

    TCON_DB& conn_;
    int cia_;
    QString order_ = "D";
    TMapString params_;
};
