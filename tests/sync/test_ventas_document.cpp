#include "support/PrintTo.h"
#include "sync/records/VentasDocument.h"
#include <gtest/gtest.h>

namespace {

// The text of one line's "cantidad" and the sale's "IDPV" as the builder writes them.
QString firstMatch(const QString& text, const QString& open, const QString& close)
{
    const qsizetype from = text.indexOf(open) + open.size();
    return text.mid(from, text.indexOf(close, from) - from);
}

}  // namespace

TEST(VentasDocument, NumbersTakeTheirShortestFormWithAPoint)
{
    const QList<QPair<double, QString>> cases{
        {2.5, "2.5"},
        {100, "100"},
        {12.50, "12.5"},
        {-3, "-3"},
        {0.1, "0.1"},
        {1e-6, "1E-6"},
        {0.00001, "0.00001"},
        {1e20, "1E20"},
        {123456.789, "123456.789"},
        {1.0 / 3, "0.333333333333333"},
        {-0.0, "0"},
    };
    for (const auto& [value, expected] : cases) {
        SCOPED_TRACE(expected.toStdString());
        TVENTA_ venta;
        TVENTADETAILBEAN line;
        line.vcantidad = value;
        venta.LIST_V << line;
        VentasDocument doc("ALM1", {});
        doc.add(venta);
        EXPECT_EQ(firstMatch(QString::fromUtf8(doc.text()), "<cantidad>", "<"), expected);
    }
}

TEST(VentasDocument, ThePointOfSaleNumberIsTheSaleWorkstationsOrZero)
{
    const QList<QPair<QString, QString>> cases{{"CAJA1", "7"}, {"CAJA2", "0"}, {"CAJA3", "0"}};
    for (const auto& [station, expected] : cases) {
        SCOPED_TRACE(station.toStdString());
        TVENTA_ venta;
        venta.VENTAG.VPUNTO_VENTA = station;
        VentasDocument doc("ALM1  ", {{"CAJA1", " 7"}, {"CAJA2", "X"}});
        doc.add(venta);
        const QString text = QString::fromUtf8(doc.text());
        EXPECT_EQ(firstMatch(text, "IDPV=\"", "\""), expected);
        EXPECT_EQ(firstMatch(text, "IDALMACEN=\"", "\""), "ALM1");
        EXPECT_EQ(doc.count(), 1);
    }
}
