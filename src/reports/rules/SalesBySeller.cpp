/*
 * Provides the sales per seller and what the screen derives from them. query opens the rows in the
 * current order; totals and bars work on rows already copied into text maps and need no
 * connection.
 */
#include "reports/rules/SalesBySeller.h"
#include "core/base/SystemFormat.h"
#include "sales/data/SalesQueries.h"

void SalesBySeller::query(const QDate& first, const QDate& last, db::Query& rows) const
{
    SalesQueries::ventasxVendedor(1, first, last, rows, conn_, orderBy_);
}

SalesBySeller::Totals SalesBySeller::totals(const TListMapString& rows)
{
    Totals t;
    for (const TMapString& row : rows) {
        // A missing or unreadable number counts as 0 instead of stopping the sum.
        t.total += sysfmt::toFloat(row.value("VENTAS")).value_or(0);
        t.count += sysfmt::toInt(row.value("NUMVENTAS")).value_or(0);
    }
    // The average is per sale, not per seller: 100 from 1 sale and 200 from 4 give 300 / 5 = 60.
    // With no sales it is 0, which avoids dividing by zero.
    t.average = t.count > 0 ? t.total / t.count : 0;
    return t;
}

QList<SalesBySeller::Bar> SalesBySeller::bars(const TListMapString& rows)
{
    QList<Bar> bars;
    for (int i = 0; i < rows.size(); ++i)
        bars << Bar{rows[i].value("UATENDIO"), sysfmt::toFloat(rows[i].value("VENTAS")).value_or(0),
                    paletteColour(i + 1)};
    return bars;
}

QColor SalesBySeller::paletteColour(int recordNumber)
{
    static const QColor palette[] = {Qt::red,      Qt::green,      Qt::yellow,      Qt::blue,     QColor(255, 128, 0),
                                     Qt::gray,     Qt::magenta,    Qt::cyan,        Qt::darkRed,  Qt::darkGreen,
                                     Qt::darkBlue, Qt::darkYellow, Qt::darkMagenta, Qt::darkCyan, Qt::lightGray};
    constexpr int size = int(std::size(palette));
    // With 15 colours, record 1 gets green, 15 gets red and 16 green again. Adding size before the
    // second remainder keeps the index valid for negative numbers: -1 gives 14.
    return palette[((recordNumber % size) + size) % size];
}
