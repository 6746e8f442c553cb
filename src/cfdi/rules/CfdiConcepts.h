#pragma once
#include "cfdi/records/TConceptos.h"
#include "cfdi/rules/CfdiLayoutValues.h"
#include "cfdi/rules/CfdiTexts.h"
#include "platform/db/EngineErrors.h"
#include "sales/data/SaleLineFigures.h"
#include "sales/data/TIMPUESTOS_X_VENTA_DAO.h"

// The concepts the CFDI 3.3 and 4.0 builders make alike from a note's lines; the templates
// write them under either version's Comprobante, whose elements share their names.
namespace cfdiconcepts {

// The one concept the SAT wants on a payment document, whatever the sale's lines hold.
TConceptos conceptoDePago();

// The first figures of a line of the concept node.
struct LineHead {
    QString nombre;
    QString detalle;
    QString cantidadTexto;
    double cantidadDecimal = 0;
};
// The concepts of the node's lines that name a product and count more than nothing, each made
// by fill(i, head, parte, partes), which adds the line's amount and discount to the totals of
// partes. A failure names the line's NoIdentificacion.
template <class Fill>
TConceptos conceptsOfLines(cfdilayout::LineValues& line, Fill fill)
{
    const bool conDetalle = !line.values("NOMBRE_PROD_DET").isEmpty();
    TConceptos partes;
    const int lineas = line.values("NOMBRE_PROD").size();
    for (int i = 0; i < lineas; ++i) {
        TConceptos_Concepto parte;
        try {
            LineHead head;
            head.nombre = line.at("NOMBRE_PROD", i);
            head.detalle = conDetalle ? line.at("NOMBRE_PROD_DET", i) : QString();
            head.cantidadTexto = line.at("CANTIDAD", i);
            head.cantidadDecimal = cfditext::number(head.cantidadTexto);
            if ((head.nombre.isEmpty() && head.detalle.isEmpty()) || head.cantidadDecimal <= 0)
                continue;
            fill(i, head, parte, partes);
            partes.Conceptos.append(std::move(parte));
        } catch (const std::exception& e) {
            throw db::retold(e, [&](const QString& shown) {
                return shown + ":NODO-LOAD-PARTES  CLAVE:" + parte.Get_NoIdentificacion() + " " + shown;
            });
        }
    }
    return partes;
}

// What one unit of a line carries, and what the line amounts to (SaleLineFigures).
struct LineUnit {
    double cantidad = 0;  // whole on a payment document
    double iepsUnidad = 0;
    double ivaUnidad = 0;
    double precioNeto = 0;  // without its IEPS when that is broken out
    double tasaIeps = 0;
    SaleLineFigures importes;
    double importeNeto = 0;  // the line's amount before its taxes: without its IEPS when broken out
};
// The unit figures of line i of the concept node; its IEPS rate goes to parte.
LineUnit readLineUnit(cfdilayout::LineValues& line, int i, double cantidadDecimal, int tipoDoc, bool desglosarIeps,
                      TConceptos_Concepto& parte);
// The discount on one unit of line i: its price before the discount less its net price.
double unitDiscount(cfdilayout::LineValues& line, int i, const LineUnit& unit, bool desglosarIeps);

// How a note's lines carry their transferred taxes.
struct LineTaxRules {
    bool desglosarIeps = false;  // IEPS as a tax of its own
    int decimales = 2;           // of the sale's currency
};
// What one line amounts to before its taxes.
struct LineAmounts {
    double iepsUnidad = 0;
    double importeNeto = 0;
    double importeIeps = 0;
};
// The amounts of line i at its gross price (net plus the unit's discount): unit value, taxes per
// unit and of the quantity, rates and SAT keys; what its taxes are figured from. The line's
// amount is its net amount, or with a discount shown its quantity at its gross price, whose
// difference from the net amount is the discount (shownDiscount): either way the concept adds up
// to the line's total as the sale stored it.
LineAmounts fillAmounts(TConceptos_Concepto& parte, cfdilayout::LineValues& line, int i, const LineUnit& unit,
                        double descuentoUnidad, int tipoDoc, int decimales);
// The discount a concept filled with its unit's discount shows: its amount less its net amount,
// at cents. One of 0.00 is no discount: the concept goes without Descuento.
double shownDiscount(const TConceptos_Concepto& parte, const LineAmounts& amounts);
// Line 0 of an invoice of tickets (origin "T") is the general product at 0.001 that lists the
// tickets of a global invoice.
bool listsTickets(const QString& origen, qint16 ctrl);
// Whether the concept of line ctrl goes untaxed: that line, or any concept worth nothing at the
// currency's decimals once its discount is off (a line credited in full). Such a concept can carry
// no tax, whose base the SAT wants above 0: it goes as no object of tax (leaveUntaxed), and adds
// no rate to the sums.
bool untaxed(const TConceptos_Concepto& parte, const QString& origen, qint16 ctrl, int decimales);
void leaveUntaxed(TConceptos_Concepto& parte);

// The line's transferred taxes: its own rows when it has some (a line summing tickets of several
// rates, or a credit note's line that carries them from the line it credits), else its IEPS (when
// broken out) and IVA from its amounts; then the withholdings of its own rows.
void addLineTaxes(TConceptos_Concepto& parte, const TIMPUESTOS_X_ITEM& impuestos, qint16 ctrl,
                  const LineTaxRules& rules, const LineAmounts& amounts);

// The SAT's c_ObjetoImp key of a CFDI 4.0 concept: "02" (Sí objeto de impuesto) when it carries a
// transferred or withheld tax; "03" (Sí objeto del impuesto y no obligado al desglose) when its only
// tax is an IEPS that goes in its price (iepsInPrice), which it does not break out; "01" (No objeto
// de impuesto) otherwise.
QString objetoImp(const TConceptos_Concepto& parte, bool iepsInPrice);

// The attributes of the Concepto node from Importe to Descuento, each when it is not empty; a
// payment document names no product.
template <class Concepto>
void writeAttributes(Concepto& concepto, const TConceptos_Concepto& parte, int tipoDoc)
{
    const auto setWhenPresent = [&](const QString& value, void (Concepto::*setter)(const QString&)) {
        if (!value.isEmpty())
            (concepto.*setter)(value);
    };
    setWhenPresent(parte.Get_Importe(), &Concepto::Set_Importe);
    setWhenPresent(parte.Get_ClaveProdServ(), &Concepto::Set_ClaveProdServ);
    if (tipoDoc != 10)
        setWhenPresent(parte.Get_NoIdentificacion(), &Concepto::Set_NoIdentificacion);
    setWhenPresent(parte.Get_Cantidad(), &Concepto::Set_Cantidad);
    setWhenPresent(parte.Get_ClaveUnidad(), &Concepto::Set_ClaveUnidad);
    setWhenPresent(parte.Get_Unidad(), &Concepto::Set_Unidad);
    setWhenPresent(parte.Get_Descripcion(), &Concepto::Set_Descripcion);
    setWhenPresent(parte.Get_ValorUnitario(), &Concepto::Set_ValorUnitario);
    setWhenPresent(parte.Get_Descuento(), &Concepto::Set_Descuento);
}

// The Traslado nodes of the concept's transferred taxes.
template <class Concepto>
void writeTraslados(Concepto& concepto, TConceptos_Concepto& parte)
{
    for (const auto& t : parte.Get_Impuestos().Get_Traslados().Traslados) {
        auto traslado = concepto.Get_Impuestos().Get_Traslados().Add();
        traslado.Set_Base(t.Get_Base());
        traslado.Set_Impuesto(t.Get_Impuesto());
        traslado.Set_TipoFactor(t.Get_TipoFactor());
        traslado.Set_TasaOCuota(t.Get_TasaOCuota());
        traslado.Set_Importe(t.Get_Importe());
    }
}

// The document's SubTotal from its concepts, "0" on a payment document; a transfer states no
// amounts, so no discount either.
template <class Comprobante>
void closeConcepts(Comprobante& c, TConceptos& partes, int tipoDoc, bool pago, int decimales)
{
    if (tipoDoc == 6) {
        partes.TOTALSUBTOTAL = 0;
        partes.TOTDESCUENTO = 0;
    }
    c.Set_SubTotal(pago ? QStringLiteral("0") : cfditext::money(partes.TOTALSUBTOTAL, decimales));
}

// The document's Descuento is the sum of its concepts', absent when none carries one: the SAT
// refuses any other, and a layout's discount, kept without the IEPS a concept's includes, may
// differ from it.
template <class Comprobante>
void discountOfConcepts(Comprobante& c, const TConceptos& partes, int decimales)
{
    c.Set_Descuento(partes.TOTDESCUENTO > 0 ? cfditext::money(partes.TOTDESCUENTO, decimales) : QString());
}

}  // namespace cfdiconcepts
