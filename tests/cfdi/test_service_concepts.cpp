#include "cfdi/data/TUTILS_CFDI.h"
#include "cfdi/rules/CfdiConcepts.h"
#include "cfdi/rules/CfdiTexts.h"
#include "sales/rules/ServiceSale.h"
#include <gtest/gtest.h>
#include <random>

namespace {

// A stored DOUBLE PRECISION as the database hands it to the layout.
QString dbText(double value) { return QString::number(value, 'g', 15); }

// A field of the concept node with the values of its lines, converted as the layout converts them.
TDATOS field(const QString& alias, const QString& tipo, const QStringList& values)
{
    TDATOS d;
    d.ALIAS_CAMPO = alias;
    d.TIPO = tipo;
    d.VALOR = values;
    TUTILS_CFDI::GET_VAL_DATO(d);
    return d;
}

struct Carried {
    double subtotal = 0, vat = 0;
};

// What the builders' concepts carry of service lines stored as the save stores them (CANTIDAD,
// PRECIO, IVA and PORC_IVA of FAC_DET_SERVICIOS): the sums of their Importe and VAT.
Carried carriedBy(const QList<ServiceSale::LineFigures>& lines, double percent)
{
    QStringList names, quantities, prices, vats, zeros, rates, keys;
    for (const ServiceSale::LineFigures& line : lines) {
        names << "SERVICIO";
        quantities << dbText(line.cantidad);
        prices << dbText(line.unit.P_SIN_IMPUESTOS);
        vats << dbText(line.unit.IVA);
        zeros << "0";
        rates << dbText(percent);
        keys << "01010101";
    }
    const TLIST_DATOS datos{field("NOMBRE_PROD", "S", names),     field("CANTIDAD", "F", quantities),
                            field("VALOR_UNI", "F", prices),      field("TOT_IVA", "F", vats),
                            field("TOT_IEPS", "F", zeros),        field("PORC_IEPS", "S", zeros),
                            field("PORC_IVA", "S", rates),        field("ID_PRODSERV_SAT", "S", keys),
                            field("ID_UNIDAD_SAT", "S", keys)};
    cfdilayout::LineValues values(datos);
    Carried carried;
    for (int i = 0; i < int(lines.size()); ++i) {
        TConceptos_Concepto parte;
        const cfdiconcepts::LineUnit unit =
            cfdiconcepts::readLineUnit(values, i, values.number("CANTIDAD", i), 1, false, parte);
        cfdiconcepts::fillAmounts(parte, values, i, unit, 0, 1, 2);
        carried.subtotal += cfditext::number(parte.Get_Importe());
        carried.vat += cfditext::number(parte.TOT_IVA);
    }
    return carried;
}

QString money(double value) { return QString::number(value, 'f', 2); }

}  // namespace

// Thousands of generated service sales, of 1 to 30 lines each at whole, weighed (3 decimals) or
// odd (6 decimals) quantities and prices before VAT of cents or of 6 decimals, at the VAT
// settings 16, 0.16, 8 and 0: each line posted as the screen posts it, the document's figures as
// the save stores them, and the concepts the CFDI builders make of the stored lines. The screen's
// total (the sum of the order's line totals) is the stored total, and the stored subtotal and VAT
// are what the concepts carry and add up to it.
TEST(ServiceSaleFigures, EveryGeneratedServiceSaleStoresWhatItsCfdiCarries)
{
    std::mt19937 random(148);
    const auto between = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    const QStringList settings{"16", "0.16", "8", "0"};
    for (int sale = 0; sale < 4000; ++sale) {
        const QString iva = settings[between(0, 3)];
        const double percent = ServiceSale::vatPercent(iva);
        QList<ServiceSale::LineFigures> lines;
        ServiceSale::DocumentFigures document;
        double shown = 0;
        QStringList typed;
        for (int n = between(1, 30); n > 0; --n) {
            const int kind = between(0, 2);
            const double cantidad = kind == 0   ? between(1, 20)
                                    : kind == 1 ? between(1, 50000) / 1000.0
                                                : between(1, 5000000) / 1000000.0;
            const double precio = between(0, 1) == 0 ? between(1, 500000) / 100.0 : between(1, 900000000) / 1e6;
            typed << QString("%1 x %2").arg(dbText(cantidad), dbText(precio));
            const ServiceSale::LineAmounts posted = ServiceSale::amounts(precio, cantidad, iva);
            shown += posted.total;
            const ServiceSale::LineFigures line = ServiceSale::lineFigures(posted.totalMiva, cantidad, percent);
            document.add(line.amounts);
            lines << line;
        }
        SCOPED_TRACE(QString("IVA %1: %2").arg(iva, typed.join(", ")).toStdString());
        const Carried carried = carriedBy(lines, percent);
        ASSERT_EQ(money(document.subtotal), money(carried.subtotal));
        ASSERT_EQ(money(document.iva), money(carried.vat));
        ASSERT_EQ(money(document.total), money(carried.subtotal + carried.vat));
        ASSERT_EQ(money(shown), money(document.total));
    }
}
