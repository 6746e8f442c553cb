// The concepts of a CFDI 4.0: the concept beans made from the lines of the layout's concept
// node and the sale's tax rows, and their Concepto nodes.
#include "cfdi/data/TUTILS_CFDI.h"
#include "cfdi/rules/CfdiConcepts.h"
#include "cfdi/rules/CfdiLayoutValues.h"
#include "cfdi/rules/CfdiNoteBuild.h"
#include "cfdi/rules/CfdiTexts.h"
#include "cfdi/rules/TCFDI_4_0.h"
#include "core/base/Rounding.h"
#include "core/base/SystemFormat.h"
#include "platform/base/AppError.h"
#include "platform/db/EngineErrors.h"
#include "sales/data/TIMPUESTOS_X_VENTA_DAO.h"

namespace {

using cfdilayout::LineValues;

// The payment concept, which is no object of tax.
TConceptos conceptoDePago()
{
    // Takes the shared payment concept and marks its first entry "01". The list must not be empty,
    // because first() needs an element.
    TConceptos partes = cfdiconcepts::conceptoDePago();
    partes.Conceptos.first().OBJETOIMPUESTO = "01";
    return partes;
}

}  // namespace

void TCFDI_4_0::ASIGNAR_ITEMS_VENTA(int tipoDoc, const TLIST_DATOS& datos, TConceptos& partes, const QString& serie,
                                    int folio)
{
    try {
        // Decided by the type written in the document at node 0. A payment ignores the layout's
        // lines and gets its one fixed concept.
        const bool pago = fXmlComprobante.Get_TipoDeComprobante() == cfdibuild::kCOMPROBANTE_PAGO;
        partes = pago ? conceptoDePago() : LOAD_PARTES_FROM_TDATOS(datos, serie, folio, tipoDoc);
        cfdv40::TXMLComprobante_Conceptos conceptos = fXmlComprobante.Get_Conceptos();
        for (TConceptos_Concepto& parte : partes.Conceptos) {
            cfdv40::TXMLComprobante_Conceptos_Concepto concepto = conceptos.Add();
            cfdiconcepts::writeAttributes(concepto, parte, tipoDoc);
            if (!parte.OBJETOIMPUESTO.isEmpty())
                concepto.Set_ObjetoImp(parte.OBJETOIMPUESTO);
            // A transfer's concept ends with its attributes and ObjetoImp; no tax nodes are
            // written for it.
            if (tipoDoc == 6)
                continue;
            // Transferred taxes go before withheld ones, the order the schema sets inside a
            // concept.
            cfdiconcepts::writeTraslados(concepto, parte);
            for (const auto& r : parte.Get_Impuestos().Get_Retenciones().Retenciones) {
                auto retencion = concepto.Get_Impuestos().Get_Retenciones().Add();
                retencion.Set_Base(r.Get_Base());
                retencion.Set_Impuesto(r.Get_Impuesto());
                retencion.Set_TipoFactor(r.Get_TipoFactor());
                retencion.Set_TasaOCuota(r.Get_TasaOCuota());
                retencion.Set_Importe(r.Get_Importe());
            }
        }
        // Needs the finished list, so it runs after the loop.
        cfdiconcepts::closeConcepts(fXmlComprobante, partes, tipoDoc, pago, FNUM_DEC);
    } catch (const std::exception& e) {
        throw db::retold(e, [](const QString& shown) { return shown + ":NODO-PARTES DETAIL:" + shown; });
    }
}

TConceptos TCFDI_4_0::LOAD_PARTES_FROM_TDATOS(const TLIST_DATOS& datos, const QString& serie, int folio, int tipoDoc)
{
    LineValues line(datos);
    // The tax rows are merged once for the whole note, and addLineTaxes picks a line's share by
    // its CTRL. The decimals go in negated: -2 when FNUM_DEC is 2.
    const TIMPUESTOS_X_ITEM impuestos =
        TIMPUESTOS_X_VENTA_DAO::MERGE_IMPUESTOS_X_ITEM(IMPUESTOS_VENTA(tipoDoc, serie, folio, *CON_DB), -FNUM_DEC);
    // Called for each line with its index and heading; it fills parte and adds to the running
    // totals in partes.
    return cfdiconcepts::conceptsOfLines(line, [&](int i, const cfdiconcepts::LineHead& head,
                                                   TConceptos_Concepto& parte, TConceptos& partes) {
        const QString& nombre = head.nombre;
        const QString& detalle = head.detalle;
        // Clears the member for this line and those after it. With lines named "VENTA" and "CAFE",
        // the first is treated as part of a global invoice and the second is not.
        if (bFacturaGlobal && nombre != "VENTA")
            bFacturaGlobal = false;

        QString descripcion = nombre;
        // "CAFE" with detail "500 G" gives "CAFE 500 G", and an empty name gives "500 G". On a
        // global invoice the description stays "VENTA" and the detail becomes NoIdentificacion
        // below.
        if (!detalle.isEmpty() && !bFacturaGlobal)
            descripcion = nombre.isEmpty() ? detalle : nombre + " " + detalle;
        parte.Set_Descripcion(descripcion);
        parte.B_IVA = line.at("B_IVA", i);

        const cfdiconcepts::LineUnit unit =
            cfdiconcepts::readLineUnit(line, i, head.cantidadDecimal, tipoDoc, Desglosar_Ieps, parte);
        // A discount counts only when it is positive and the note is set to show discounts;
        // otherwise the amounts are figured with a unit discount of 0.
        const bool descuentoMostrado = line.number("IMPORTE_DESC_UNI", i) > 0 && MOSTRAR_DESCUENTOS;
        const double descuentoUnidad =
            descuentoMostrado ? cfdiconcepts::unitDiscount(line, i, unit, Desglosar_Ieps) : 0;
        parte.Set_Cantidad(tipoDoc == 10 ? cfditext::whole(unit.cantidad) : head.cantidadTexto);
        parte.Set_Unidad(line.at("UNIDAD", i));
        parte.Set_NoIdentificacion(bFacturaGlobal ? detalle : line.at("NOIDENTIFICACION", i));
        const cfdiconcepts::LineAmounts amounts =
            cfdiconcepts::fillAmounts(parte, line, i, unit, descuentoUnidad, tipoDoc, FNUM_DEC);
        const double descuento = descuentoMostrado ? cfdiconcepts::shownDiscount(parte, amounts) : 0;
        if (descuento > 0) {
            parte.Set_Descuento(cfditext::shortest(descuento));
            partes.TOTDESCUENTO += descuento;
        }
        // Adds the amount as written in the concept, not an unrounded one, so the subtotal agrees
        // with the printed lines. It comes before the early return below so that untaxed lines are
        // counted too.
        partes.TOTALSUBTOTAL += cfditext::number(parte.Get_Importe());

        // CTRL links the line to its tax rows; text that is not a number raises and stops the
        // build.
        const qint16 ctrl = static_cast<qint16>(sysfmt::toIntOrRaise(line.at("CTRL", i)));
        // Returning from the lambda ends this line alone. It skips the tax rows and the ObjetoImp
        // choice below, leaving the concept as leaveUntaxed set it.
        if (cfdiconcepts::untaxed(parte, Origen_fac, ctrl, FNUM_DEC)) {
            cfdiconcepts::leaveUntaxed(parte);
            return;
        }
        // Must run before ObjetoImp is chosen, since objetoImp looks at the concept with its
        // taxes. It is also told when the line has an IEPS rate that is not itemised, because that
        // tax does not show as a separate one.
        cfdiconcepts::addLineTaxes(parte, impuestos, ctrl, {Desglosar_Ieps, FNUM_DEC}, amounts);
        // A transfer states no taxes: its concepts are no object of tax.
        parte.OBJETOIMPUESTO =
            tipoDoc == 6 ? QStringLiteral("01") : cfdiconcepts::objetoImp(parte, unit.tasaIeps > 0 && !Desglosar_Ieps);
    });
}
