#include "cfdi/rules/TUTILERIAS_CFDI_3_3.h"
#include "cfdi/records/cartaporte30.h"
#include "cfdi/records/pagos10.h"
#include "cfdi/rules/CfdiTexts.h"
#include "cfdi/rules/PagoFields.h"
#include "cfdi/rules/TCartaPorteService.h"
#include "cfdi/rules/TUTILERIAS_CFDI_4_0.h"
#include "core/base/SystemFormat.h"
#include "platform/base/AppError.h"
#include "platform/xml/TXMLDocument.h"
#include <QDate>
#include <QMap>
#include <QTime>

namespace {

constexpr const char* kPagos10Namespace = Pagos10::TargetNamespace;

tcomplemento_pago readPago(const Pagos10::TXMLPagos_Pago& p)
{
    return readPagoAndDoctos(p, [](const auto& d, tpago_docto_rel& doc) {
        doc.TipoCambioDR = d.Get_TipoCambioDR();
        doc.MetodoDePagoDR = d.Get_MetodoDePagoDR();
    });
}

TDATOS* fieldByAlias(TLIST_DATOS& fields, const QString& alias)
{
    const auto it = std::find_if(fields.begin(), fields.end(), [&](const TDATOS& d) { return d.ALIAS_CAMPO == alias; });
    return it == fields.end() ? nullptr : &*it;
}

QString firstFinal(const TDATOS& field)
{
    return field.VALOR_FINAL.isEmpty() ? QString() : field.VALOR_FINAL.first().trimmed();
}

void setFirstFinal(TDATOS& field, const QString& value)
{
    if (field.VALOR_FINAL.isEmpty())
        field.VALOR_FINAL << value;
    else
        field.VALOR_FINAL.first() = value;
}

int decimalsOf(const QString& number)
{
    const qsizetype point = number.indexOf('.');
    return point < 0 ? 0 : int(number.size() - point - 1);
}

}  // namespace

void TUTILERIAS_CFDI_3_3::LOAD_PARTES_FROM_XML_(TConceptos& PARTES_, const cfdv33::TXMLComprobante& fXmlComprobante,
                                                QStringList& SL)
{
    loadConcepts(PARTES_, fXmlComprobante.Find_Conceptos(), SL, false);
}

TMapString TUTILERIAS_CFDI_3_3::LOAD_COMPLEMENTO_INE_FROM_XML(const TXMLNode& NODE1)
{
    return TUTILERIAS_CFDI_4_0::LOAD_COMPLEMENTO_INE_FROM_XML(NODE1);
}

QList<tcomplemento_pago> TUTILERIAS_CFDI_3_3::LOAD_COMP_PAGOS_FROM_XML(const TXMLNode& NODE1)
{
    const TXMLNode found = NODE1 ? NODE1.FindChild("Pagos", kPagos10Namespace) : TXMLNode();
    if (!found)
        throw AppError("Error no se encontro los datos de pago del xml");
    const Pagos10::TXMLPagos pagos(found);
    QList<tcomplemento_pago> result;
    for (int i = 0; i < pagos.Count(); ++i)
        result << readPago(pagos.Get_Pago(i));
    return result;
}

TImpuestosCP_bean TUTILERIAS_CFDI_3_3::get_Impuestos_to_complementoPagos(const std::optional<TFCDI_BEAN>& CFDI_BEAN,
                                                                         int, int, int FOLIO, const QString& SERIE,
                                                                         TCON_DB*)
{
    const auto read = [](const cfdv33::TXMLComprobante& comprobante, TImpuestosCP_bean& bean) {
        QMap<QString, double> bases;  // Impuesto + "-" + TasaOCuota
        const auto conceptos = comprobante.Find_Conceptos();
        for (int i = 0; i < conceptos.Count(); ++i) {
            const auto traslados = conceptos.Get_Concepto(i).Find_Impuestos().Find_Traslados();
            for (int j = 0; j < traslados.Count(); ++j) {
                const auto t = traslados.Get_Traslado(j);
                bases[t.Get_Impuesto() + "-" + t.Get_TasaOCuota()] += sysfmt::toFloat(t.Get_Base()).value_or(0);
            }
        }
        const auto traslados = comprobante.Find_Impuestos().Find_Traslados();
        for (int i = 0; i < traslados.Count(); ++i) {
            const auto t = traslados.Get_Traslado(i);
            sysfmt::toFloatOrRaise(t.Get_Importe());
            sysfmt::toFloatOrRaise(t.Get_TasaOCuota());
            const double base = bases.value(t.Get_Impuesto() + "-" + t.Get_TasaOCuota());
            bean.impuestos.Traslados.ADD_TRASLADO(trasladoOf(t, cfditext::shortest(base)));
        }
    };
    return paidDocumentTaxes(CFDI_BEAN, FOLIO, SERIE, &cfdv33::GetComprobante33, read);
}

void TUTILERIAS_CFDI_3_3::VAL_DESCUENTOS(TLIST_DATOS& LIST_DATOS, bool SHOW_DESC, TCON_DB*)
{
    if (SHOW_DESC)
        return;
    TDATOS* descuento = fieldByAlias(LIST_DATOS, "DESCUENTO");
    TDATOS* subtotal = fieldByAlias(LIST_DATOS, "SUBTOTAL");
    if (!descuento || firstFinal(*descuento).isEmpty() || !subtotal)
        return;
    const double discount = sysfmt::toFloatOrRaise(firstFinal(*descuento));
    const QString subtotalText = firstFinal(*subtotal);
    const double amount = subtotalText.isEmpty() ? 0 : sysfmt::toFloatOrRaise(subtotalText);
    setFirstFinal(*descuento, QString());
    setFirstFinal(*subtotal, QString::number(amount - discount, 'f', decimalsOf(subtotalText)));
}

QString TUTILERIAS_CFDI_3_3::get_fromato_fechahora(const QString& vfechahr, const QString&, QString& DIA, QString& HORA)
{
    const QString date = vfechahr.left(10);
    const QString time = vfechahr.mid(11);
    const QDate day(sysfmt::toIntOrRaise(date.mid(0, 4)), sysfmt::toIntOrRaise(date.mid(5, 2)),
                    sysfmt::toIntOrRaise(date.mid(8, 2)));
    const QTime hour(sysfmt::toIntOrRaise(time.mid(0, 2)), sysfmt::toIntOrRaise(time.mid(3, 2)),
                     sysfmt::toIntOrRaise(time.mid(6, 2)));
    DIA = day.toString("dd/MM/yyyy");
    HORA = hour.toString("hh:mm:ss");
    return date.mid(8, 2) + "/" + date.mid(5, 2) + "/" + date.mid(0, 4) + " " + HORA;
}

std::unique_ptr<TCARTA_PORTE> TUTILERIAS_CFDI_3_3::LOAD_COMP_cartaporte_FROM_XML(const TXMLNode& NODE1)
{
    // A 3.3 is built with Carta Porte 2.0; one stored before may carry 3.0. The elements and
    // attributes read here have the same names in both, and are read in the node's own namespace.
    for (const TXMLNode& child : NODE1.ChildNodes()) {
        if (!child.HasAttribute("TranspInternac"))
            continue;
        const QString ns = child.NamespaceURI();
        if (child.LocalName() != QLatin1String(CartaPorte30::RootTag)
            || (ns != QLatin1String(cfdins::CartaPorte20.uri) && ns != QLatin1String(cfdins::CartaPorte30.uri)))
            return nullptr;
        return TCartaPorteService::GET_CP_DTO_FROM_NODE(CartaPorte30::TXMLCartaPorte(child));
    }
    return nullptr;
}

void TUTILERIAS_CFDI_3_3::getFolioYTotal3_3(const QString& xml, QString& folio, QString& importe)
{
    readFolioAndTotal(xml, &cfdv33::GetComprobante33, folio, importe);
}

QString TUTILERIAS_CFDI_3_3::LOAD_INSERT_XML_FROM_FILE(const TMapString& PS, TCON_DB& condb, const QString& xml,
                                                        int INDX)
{
    return attachStampedText(PS, condb, xml, INDX, &cfdv33::GetComprobante33);
}

QString TUTILERIAS_CFDI_3_3::UNFORMAT_FECHA3_3(const QString& FECHASTR)
{
    QString text = FECHASTR;
    const qsizetype lf = text.indexOf('\n');
    if (lf >= 0)
        text = text.left(lf) + " " + text.mid(lf + 1);
    const qsizetype t = text.indexOf('T');
    const QString day = text.mid(8, t < 0 ? -1 : t - 8);
    const QString time = t < 0 ? QString() : text.mid(t + 1);
    return day + "/" + text.mid(5, 2) + "/" + text.left(4) + " " + time;
}
