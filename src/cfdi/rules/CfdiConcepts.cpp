/*
 * Works out the price, amounts, discount and taxes of each CFDI concept line. readLineUnit gathers
 * the figures of a line into a LineUnit, unitDiscount compares its price with the undiscounted
 * one, and fillAmounts writes the results into the concept. addLineTaxes comes after fillAmounts,
 * because it reuses the rates and tax totals left there, and objetoImp comes last, because it
 * looks at the taxes added. The concept of a payment document is fixed and goes through none of
 * this.
 */
#include "cfdi/rules/CfdiConcepts.h"
#include "core/base/Rounding.h"
#include <algorithm>

namespace cfdiconcepts {

namespace {

// First half of the key of TIMPUESTOS_X_ITEM; the second half is the ctrl of the line.
constexpr qint16 kTRASLADADO = 1;
constexpr qint16 kRETENIDO = 2;

QList<TIMPUESTOS_X_VENTA_BEAN> rowsOf(const TIMPUESTOS_X_ITEM& impuestos, qint16 tipo, qint16 ctrl)
{
    // A line with no rows of that kind gives an empty list. constFind leaves the map as it is,
    // where operator[] could add an entry.
    const auto rows = impuestos.constFind({tipo, ctrl});
    return rows == impuestos.cend() ? QList<TIMPUESTOS_X_VENTA_BEAN>() : *rows;
}

}  // namespace

TConceptos conceptoDePago()
{
    // All values are constant and the amounts zero, since the figures of a payment travel in the
    // Pagos complement.
    TConceptos_Concepto parte;
    parte.Set_ClaveProdServ("84111506");
    parte.Set_Cantidad("1");
    parte.Set_ClaveUnidad("ACT");
    parte.Set_Descripcion("Pago");
    parte.Set_ValorUnitario("0");
    parte.Set_Importe("0");
    TConceptos partes;
    partes.Conceptos.append(parte);
    return partes;
}

LineUnit readLineUnit(cfdilayout::LineValues& line, int i, double cantidadDecimal, int tipoDoc, bool desglosarIeps,
                      TConceptos_Concepto& parte)
{
    LineUnit unit;
    // A payment document counts whole units.
    unit.cantidad = tipoDoc == 10 ? roundHalfAwayFromZero(cantidadDecimal, 0) : cantidadDecimal;
    unit.iepsUnidad = line.number("TOT_IEPS", i);
    unit.ivaUnidad = line.number("TOT_IVA", i);
    unit.precioNeto = line.number("VALOR_UNI", i);
    // rateOf gives two results: the text kept in the concept and, through the pointer, the number
    // used in the calculations.
    parte.PORC_IEPS = cfdilayout::rateOf(line.at("PORC_IEPS", i), &unit.tasaIeps);
    // Computed while precioNeto still includes the IEPS; the block below takes it off. With
    // VALOR_UNI 108 and TOT_IEPS 8, a broken-out line ends with a precioNeto of 100 and its amount
    // switches from net to base.
    unit.importes = SaleLineFigures::of(unit.cantidad, unit.precioNeto, unit.ivaUnidad, unit.iepsUnidad, unit.tasaIeps);
    unit.importeNeto = unit.importes.net;
    if (desglosarIeps) {
        unit.precioNeto -= unit.iepsUnidad;
        unit.importeNeto = unit.importes.base;
    }
    return unit;
}

double unitDiscount(cfdilayout::LineValues& line, int i, const LineUnit& unit, bool desglosarIeps)
{
    // The price before the discount is kept without taxes; the net price carries the IEPS when
    // it is not broken out, and so must the price it is compared with.
    double precioSinDescuento = line.number("PU_SIN_DESC", i);
    // With 110 before the discount, a rate of 0.08 and a net price of 108, the price becomes
    // 118.80 and the discount 10.80; without this step it would come out as 2.
    if (!desglosarIeps && unit.iepsUnidad > 0)
        precioSinDescuento *= 1 + unit.tasaIeps;
    return precioSinDescuento - unit.precioNeto;
}

LineAmounts fillAmounts(TConceptos_Concepto& parte, cfdilayout::LineValues& line, int i, const LineUnit& unit,
                        double descuentoUnidad, int tipoDoc, int decimales)
{
    // Adding the discount back gives the price to print: a net price of 90 and a discount of 10
    // show 100, and two units show an Importe of 200.
    const double precioBruto = unit.precioNeto + descuentoUnidad;
    parte.Set_ValorUnitario(tipoDoc == 10 ? cfditext::whole(precioBruto) : cfditext::unitValue(precioBruto));
    // A discount of less than a cent leaves the amount no lower than the net one.
    const double importe = descuentoUnidad != 0
                               ? std::max(roundHalfAwayFromZero(unit.cantidad * precioBruto, 2), unit.importeNeto)
                               : unit.importeNeto;
    parte.Set_Importe(cfditext::money(importe, decimales));
    parte.IVAXUNIDAD = cfditext::unitValue(unit.ivaUnidad);
    parte.IEPSXUNIDAD = cfditext::unitValue(unit.iepsUnidad);
    parte.PORC_IVA = cfdilayout::rateOf(line.at("PORC_IVA", i));
    parte.Set_ClaveProdServ(line.at("ID_PRODSERV_SAT", i));
    parte.Set_ClaveUnidad(line.at("ID_UNIDAD_SAT", i));
    LineAmounts amounts;
    amounts.iepsUnidad = unit.iepsUnidad;
    amounts.importeNeto = unit.importeNeto;
    amounts.importeIeps = unit.importes.ieps;
    // These two texts are what addLineTaxes prints as tax amounts when the line has no tax rows of
    // its own.
    parte.TOT_IVA = cfditext::money(unit.importes.vat, decimales);
    parte.TOT_IEPS = cfditext::money(amounts.importeIeps, decimales);
    return amounts;
}

double shownDiscount(const TConceptos_Concepto& parte, const LineAmounts& amounts)
{
    // Starts from the printed Importe, so that Importe less Descuento matches the net amount on
    // paper: 200.00 against a net of 180 gives 20.00. A line without discount gives 0.
    return roundHalfAwayFromZero(cfditext::number(parte.Get_Importe()) - amounts.importeNeto, 2);
}

bool listsTickets(const QString& origen, qint16 ctrl) { return origen == "T" && ctrl == 0; }

bool untaxed(const TConceptos_Concepto& parte, const QString& origen, qint16 ctrl, int decimales)
{
    // The discount has to be set on the concept before this is asked. An absent one counts as 0,
    // and a line discounted in full, 50.00 less 50.00, is worth nothing and so goes untaxed.
    const QString descuento = parte.Get_Descuento();
    const double worth =
        cfditext::number(parte.Get_Importe()) - (descuento.isEmpty() ? 0 : cfditext::number(descuento));
    return listsTickets(origen, ctrl) || roundHalfAwayFromZero(worth, decimales) == 0;
}

void leaveUntaxed(TConceptos_Concepto& parte)
{
    // B_IVA only switches off the VAT that addLineTaxes calculates; rows present in impuestos are
    // added whatever it says.
    parte.B_IVA = "0";
    parte.OBJETOIMPUESTO = "01";
}

void addLineTaxes(TConceptos_Concepto& parte, const TIMPUESTOS_X_ITEM& impuestos, qint16 ctrl,
                  const LineTaxRules& rules, const LineAmounts& amounts)
{
    const int dec = rules.decimales;
    const QList<TIMPUESTOS_X_VENTA_BEAN> trasladados = rowsOf(impuestos, kTRASLADADO, ctrl);
    auto& traslados = parte.Get_Impuestos().Get_Traslados();
    const auto addTraslado = [&](const QString& base, const QString& impuesto, const QString& tasa,
                                 const QString& importe) {
        TConceptos_Concepto_Impuestos_Traslados_Traslado t;
        t.Set_Base(base);
        t.Set_Impuesto(impuesto);
        t.Set_TipoFactor("Tasa");
        t.Set_TasaOCuota(tasa);
        t.Set_Importe(importe);
        traslados.Add(t);
    };
    // Stored rows win over calculation: if the line has even one transferred row, neither IEPS nor
    // VAT is worked out here. Every CID_IMP other than "IVA" is listed as "003".
    if (!trasladados.isEmpty()) {
        for (const TIMPUESTOS_X_VENTA_BEAN& row : trasladados)
            addTraslado(cfditext::money(row.CBASE, dec), row.CID_IMP == "IVA" ? "002" : "003", row.CPORCENTAJE,
                        cfditext::money(row.CIMPORTE, dec));
    } else {
        if (rules.desglosarIeps && amounts.iepsUnidad > 0)
            addTraslado(cfditext::money(amounts.importeNeto, dec), "003", parte.PORC_IEPS, parte.TOT_IEPS);
        // VAT is charged on the price with IEPS. Broken out, a net of 100 and an IEPS of 8 give a
        // base of 108; otherwise importeNeto already includes the IEPS and nothing is added.
        if (parte.B_IVA == "1")
            addTraslado(cfditext::money(amounts.importeNeto + (rules.desglosarIeps ? amounts.importeIeps : 0), dec),
                        "002", parte.PORC_IVA, parte.TOT_IVA);
    }
    // Each line retains what its own rows say, never the other lines' rows.
    for (const TIMPUESTOS_X_VENTA_BEAN& row : rowsOf(impuestos, kRETENIDO, ctrl)) {
        TConceptos_Concepto_Impuestos_Retenciones_Retencion r;
        // Retained figures are written with shortest, so rules.decimales does not apply to them as
        // it does to the transferred ones.
        r.Set_Base(cfditext::shortest(row.CBASE));
        r.Set_Impuesto(cfdilayout::retainedTaxCode(row.CID_IMP));
        r.Set_TipoFactor("Tasa");
        r.Set_TasaOCuota(row.CPORCENTAJE);
        r.Set_Importe(cfditext::shortest(row.CIMPORTE));
        parte.Get_Impuestos().Get_Retenciones().Add(r);
    }
}

QString objetoImp(const TConceptos_Concepto& parte, bool iepsInPrice)
{
    // Meaningful only after addLineTaxes, since any listed tax gives "02". With none listed, "03"
    // tells that the price carries IEPS that is not broken out, and "01" that there is no tax to
    // show.
    if (!parte.Get_Impuestos().empty())
        return "02";
    return iepsInPrice ? "03" : "01";
}

}  // namespace cfdiconcepts
