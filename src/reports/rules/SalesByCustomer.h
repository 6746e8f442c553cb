#pragma once
#include "core/base/RowTypes.h"
#include <QDate>
#include <QList>
#include <QSet>
#include <QString>
#include <optional>

class TCON_DB;
namespace db {
class Query;
}

// "VENTAS X CLIENTE" without its window: the customers the user may pick, the searches grouped
// by date or per document, the order a title click asks for, the export and the closing.
class SalesByCustomer {
public:
    static const QString kAll;  // "TODOS LOS CLIENTES"
    static const QString kClassName;

    struct Search {
        QDate first, last;
        bool day = true, month = true, year = true;
        bool costs = false;
        int customerItem = 0;  // the combo's item: 0 every customer, n the n-th listed
        bool grouped = true;   // "AGRUPADO", else "FOLIOS"
    };

    // Takes the screen key and reads the customers the user may see, by name.
    SalesByCustomer(TCON_DB& conn, const QString& login);

    // "TODOS LOS CLIENTES", then each listed customer's alias.
    QStringList customerItems() const;
    // Fills the screen's rows and opens rows on them.
    void search(const Search& search, db::Query& rows);
    // A title click: that column orders the next searches, starting with this one.
    void orderBy(const QString& field, const Search& search, db::Query& rows);
    // The screen's rows as "VENTASXCLIENTE.TXT_<date and time>.TXT" in the reports folder of the
    // settings, titled with the search's dates. Rows lost with the screen's attachment are searched
    // again as last shown; rows that stop before their end raise and leave no file.
    void exportTo(const TMapString& settings, const Search& search);
    // Deletes the screen's rows; the caller commits.
    void close();

    int idTrx() const { return idTrx_; }
    const QString& order() const { return tipoOrd_; }

private:
    TCON_DB& conn_;
    int idTrx_ = 0;
    QString tipoOrd_ = "FECHA_V";
    QList<std::pair<int, QString>> customers_;
    // The customers "TODOS LOS CLIENTES" stands for when the user's lists restrict them.
    std::optional<QSet<int>> allowed_;
    std::optional<Search> shown_;  // the last search run
};
