#pragma once
#include "core/base/RowTypes.h"
#include <QColor>
#include <QDate>
#include <QString>

class TCON_DB;
namespace db {
class Query;
}

// "VENTAS X VENDEDOR" without its window: the sales of a range per seller, their totals and the
// bars of the chart.
class SalesBySeller {
public:
    struct Totals {
        double total = 0;
        int count = 0;
        double average = 0;
    };
    struct Bar {
        QString label;
        double value = 0;
        QColor colour;
    };

    explicit SalesBySeller(TCON_DB& conn) : conn_(conn) {}

    // One row per seller (UATENDIO, NUMVENTAS, VENTAS, PROMVENTA) ordered by orderBy, largest first.
    void query(const QDate& first, const QDate& last, db::Query& rows) const;
    // A title click: the column that orders the next queries.
    void setOrderBy(const QString& column) { orderBy_ = column; }
    const QString& orderBy() const { return orderBy_; }

    static Totals totals(const TListMapString& rows);
    // One bar per row, coloured from a fixed palette by row number from 1, wrapping past its end.
    static QList<Bar> bars(const TListMapString& rows);
    static QColor paletteColour(int recordNumber);

private:
    TCON_DB& conn_;
    QString orderBy_ = "ventas";
};
