// The CFDI 3.3 document of a saved note: its header, the fillers of the layout nodes, the
// document taxes, the Pagos 1.0, INE and Carta Porte complements and the amount check. The
// concept lines are in their own file.
#include "cfdi/data/TCOMPLEMENTOPAGODAO.h"
#include "cfdi/data/TFAC_ELECDAO.h"
#include "cfdi/records/CfdiNamespaces.h"
#include "cfdi/records/TCARTAPORTEBEAN.h"
#include "cfdi/rules/CfdiConcepts.h"
#include "cfdi/rules/CfdiHeaderRefusals.h"
#include "cfdi/rules/CfdiNoteBuild.h"
#include "cfdi/rules/TCFDI_3_3.h"
#include "cfdi/rules/TCartaPorteService.h"
#include "core/base/Rounding.h"
#include "core/base/TCON_DB.h"
#include "platform/db/EngineErrors.h"
#include "sales/data/TIMPUESTOS_X_VENTA_DAO.h"
#include "sales/records/TVENTA_.h"
#include <QMap>

namespace {

using cfdibuild::kCOMPROBANTE_PAGO;
using cfdibuild::schemaPair;
using cfdilayout::NodeValues;

constexpr int kCONCEPT_NODE = 5;
constexpr int kTRASLADADO = 1;
constexpr int kRETENIDO = 2;
constexpr int kPAGO = 10;

QString uri(const cfdins::Schema& schema) { return QString::fromLatin1(schema.uri); }

}  // namespace

void TCFDI_3_3::loadDocument(const QByteArray& xml)
{
    fDocumentoXML = std::make_unique<TXMLDocument>();
    fDocumentoXML->LoadFromXML(xml);
    const TXMLNode root = fDocumentoXML->DocumentElement();
    if (!root || root.LocalName() != "Comprobante" || root.NamespaceURI() != uri(cfdins::cfdv33))
        throw AppError("Error: EL XML NO ES UN CFDI 3.3");
    fXmlComprobante = cfdv33::GetComprobante33(*fDocumentoXML);
}

TXMLDocument& TCFDI_3_3::GENERAR_CFD(const TMapString& PARAMS_SYSTEM, TTypeCFDI typeCFDI, const TWHERE& WHERE,
                                     const TMapString& VVAR, const TCOMPLEMENTOS* COMPLEMENTOS)
{
    TCON_DB& conn = *CON_DB;
    const cfdibuild::Job job = cfdibuild::jobOf(WHERE);
    const QString& serie = job.serie;
    const int folio = job.folio;
    const int tipoDoc = job.tipoDoc;

    const TVENTA_ venta = openNote(job, PARAMS_SYSTEM);
    const TVENTAGRAL& head = venta.VENTAG;

    TFAC_ELECDAO engine(conn);
    const int categoria = cfdibuild::layoutCategory(typeCFDI);
    const QList<TLAYOUT> nodes = cfdibuild::layoutNodes(engine, categoria, kCONCEPT_NODE);
    SET_ENCABEZADO(head.VFOL_SAL, tipoDoc, COMPLEMENTOS);
    FNUM_DEC = cfdibuild::currencyDecimals(*MONEDA);
    FIMPUESTOS = TIMPUESTOS_X_VENTA_DAO::GET_ALL_IMPUESTOSXVENTA(tipoDoc, serie, folio, conn);

    TConceptos partes;
    for (int p = 0; p < nodes.size(); ++p) {
        TLIST_DATOS datos = cfdibuild::nodeFields(engine, categoria, nodes[p], FNUM_DEC, venta, WHERE, VVAR);
        const bool conImpuestos = tipoDoc != 6 && fXmlComprobante.Get_TipoDeComprobante() != kCOMPROBANTE_PAGO;
        switch (p) {
        case 0:
            ASIGNAR_COMPROBANTE(datos);
            break;
        case 1:
            ASIGNAR_TIPO_REL(datos);
            break;
        case 2:
            ASIGNAR_LISTA_FOL_FIS_REL(datos);
            break;
        case 3:
            ASIGNAR_EMISOR(datos);
            break;
        case 4:
            ASIGNAR_RECEPTOR(datos);
            break;
        case 5:
            ASIGNAR_ITEMS_VENTA(tipoDoc, datos, partes);
            break;
        case 6:
            if (conImpuestos)
                ASIGNAR_RETENCION(partes);
            break;
        case 7:
            if (conImpuestos)
                ASIGNAR_TRASLADO(partes);
            break;
        case 8:
            ASIGNAR_PAGOS(head);
            break;
        case 9:
            ASIGNAR_COMPLEMENTOS(head, COMPLEMENTOS);
            break;
        default:
            break;
        }
    }
    FIX_CANTIDADES(partes, serie, folio, tipoDoc);
    cfdibuild::omitSealWhenAsked(WHERE, fXmlComprobante);
    return closeBuild(PARAMS_SYSTEM);
}

void TCFDI_3_3::SET_ENCABEZADO(int folioSalida, int tipoDoc, const TCOMPLEMENTOS* COMPLEMENTOS)
{
    fDocumentoXML = std::make_unique<TXMLDocument>();
    fXmlComprobante = cfdv33::GetComprobante33(*fDocumentoXML);
    fXmlComprobante.SetAttribute("xmlns:xsi", uri(cfdins::XMLSchemaInstance));
    fXmlComprobante.SetAttribute("xmlns:cfdi", uri(cfdins::cfdv33));
    if (tipoDoc == kPAGO)
        fXmlComprobante.SetAttribute("xmlns:pago10", uri(cfdins::Pagos10));
    QStringList pairs;
    switch (tipoDoc) {
    case 1:
    case 3: {
        pairs << schemaPair(cfdins::cfdv33);
        const std::shared_ptr<TCOMP_INE> ine = COMPLEMENTOS ? COMPLEMENTOS->value(kCOMP_INE) : nullptr;
        if (ine && ine->FOLIO_SAL == folioSalida) {
            pairs << schemaPair(cfdins::INE11);
            fXmlComprobante.SetAttribute("xmlns:ine", uri(cfdins::INE11));
        }
        break;
    }
    case 6:
        fXmlComprobante.SetAttribute("xmlns:cartaporte20", uri(cfdins::CartaPorte20));
        pairs << schemaPair(cfdins::cfdv33) << schemaPair(cfdins::CartaPorte20);
        break;
    case kPAGO:
        pairs << schemaPair(cfdins::cfdv33) << schemaPair(cfdins::Pagos10);
        break;
    default:
        break;
    }
    if (tipoDoc == 1 || tipoDoc == 99)
        pairs << schemaPair(cfdins::CartaPorte20);
    fXmlComprobante.SetAttribute("xsi:schemaLocation", pairs.join(' '));
    fXmlComprobante.Set_Version("3.3");
}

void TCFDI_3_3::ASIGNAR_COMPROBANTE(TLIST_DATOS& datos)
{
    NodeValues node(datos, "COMPROBANTE");
    node.run([&] { cfdibuild::fillComprobante(node, datos, MOSTRAR_DESCUENTOS, CON_DB, fXmlComprobante); });
}

void TCFDI_3_3::ASIGNAR_TIPO_REL(const TLIST_DATOS& datos)
{
    NodeValues node(datos, "TIPO_RELACION");
    node.run([&] { node.whenPresent("TIPO_RELACION", [&](const QString& v) { tipoRelacion = v; }); });
}

void TCFDI_3_3::ASIGNAR_LISTA_FOL_FIS_REL(const TLIST_DATOS& datos)
{
    NodeValues node(datos, "LISTA_FOL_FIS_REL");
    node.setAlias("UUID");
    node.run([&] {
        QStringList uuids;
        try {
            uuids = TUTILS_CFDI::GET_VAL(datos, "UUID").VALOR_F;
        } catch (const std::exception& e) {
            throw db::retold(e, [](const QString& shown) { return shown + ":NODO-LOAD-PARTES  CLAVE:UUID " + shown; });
        }
        if (!cfdiheader::relatesAny(uuids))
            return;
        cfdv33::TXMLComprobante_CfdiRelacionados relacionados = fXmlComprobante.Get_CfdiRelacionados();
        if (!tipoRelacion.isEmpty())
            relacionados.Set_TipoRelacion(tipoRelacion);
        for (const QString& uuid : uuids) {
            if (!uuid.trimmed().isEmpty())
                relacionados.Add().Set_UUID(uuid);
        }
    });
}

void TCFDI_3_3::ASIGNAR_EMISOR(const TLIST_DATOS& datos) { cfdibuild::fillEmisor(datos, fXmlComprobante); }

void TCFDI_3_3::ASIGNAR_RECEPTOR(const TLIST_DATOS& datos)
{
    NodeValues node(datos, "RECEPTOR");
    node.run([&] {
        using R = cfdv33::TXMLComprobante_Receptor;
        const auto set = [&](const QString& alias, void (R::*setter)(const QString&)) {
            const QString v = node.required(alias);
            if (!v.isEmpty())
                (fXmlComprobante.Get_Receptor().*setter)(v);
        };
        set("RFC_RECEP", &R::Set_Rfc);
        set("NOMBRE_RECEP", &R::Set_Nombre);
        set("USOCFDI", &R::Set_UsoCFDI);
    });
}

void TCFDI_3_3::ASIGNAR_RETENCION(TConceptos& partes)
{
    cfdibuild::writeRetenciones(
        fXmlComprobante, TIMPUESTOS_X_VENTA_DAO::MERGE_IMPUESTOS_GLOBALES(FIMPUESTOS, kRETENIDO, -FNUM_DEC), partes);
}

void TCFDI_3_3::ASIGNAR_TRASLADO(TConceptos& partes)
{
    struct Tax {
        QString impuesto;
        QString tasa;
        QString importe;
    };
    QList<Tax> taxes;
    double total = 0;
    // The document's tax rows; without rows, the concepts'.
    const QList<TIMPUESTOS_X_VENTA_BEAN> rows =
        TIMPUESTOS_X_VENTA_DAO::MERGE_IMPUESTOS_GLOBALES(FIMPUESTOS, kTRASLADADO, -FNUM_DEC);
    if (!rows.isEmpty()) {
        for (const TIMPUESTOS_X_VENTA_BEAN& row : rows) {
            taxes.append(
                {row.CID_IMP == "IVA" ? "002" : "003", row.CPORCENTAJE, cfditext::money(row.CIMPORTE, FNUM_DEC)});
            total += roundHalfAwayFromZero(row.CIMPORTE, 2);
        }
    } else {
        // Amounts summed per rate text.
        QMap<QString, double> iva, ieps;
        for (const TConceptos_Concepto& parte : partes.Conceptos) {
            try {
                if (parte.B_IVA == "1")
                    iva[parte.PORC_IVA] += cfditext::number(parte.TOT_IVA);
                if (Desglosar_Ieps && parte.PORC_IEPS != "0")
                    ieps[parte.PORC_IEPS] += cfditext::number(parte.TOT_IEPS);
                total += cfditext::number(parte.TOT_IVA);
                if (Desglosar_Ieps)
                    total += cfditext::number(parte.TOT_IEPS);
            } catch (const std::exception& e) {
                throw db::retold(e, [&](const QString& shown) {
                    return shown + ":IMPUESTOS TRASLADO IVA" + parte.PORC_IVA + " IEPS" + parte.PORC_IEPS;
                });
            }
        }
        const auto add = [&](const QString& impuesto, const QString& tasa, double importe) {
            taxes.append({impuesto, tasa.isEmpty() ? tasa : cfditext::unitValue(cfditext::number(tasa)),
                          cfditext::money(importe, FNUM_DEC)});
        };
        for (auto it = iva.cbegin(); it != iva.cend(); ++it)
            add("002", it.key(), it.value());
        for (auto it = ieps.cbegin(); it != ieps.cend(); ++it)
            if (it.value() > 0)
                add("003", it.key(), it.value());
    }
    const QString totalText = cfditext::money(total, FNUM_DEC);
    partes.TOTALIMPTRAS = cfditext::number(totalText);
    if (taxes.isEmpty())
        return;
    fXmlComprobante.Get_Impuestos().Set_TotalImpuestosTrasladados(totalText);
    for (const Tax& t : taxes) {
        if (t.impuesto.isEmpty())
            continue;
        cfdv33::TXMLComprobante_Impuestos_Traslados_Traslado traslado =
            fXmlComprobante.Get_Impuestos().Get_Traslados().Add();
        traslado.Set_Impuesto(t.impuesto);
        if (!t.tasa.isEmpty())
            traslado.Set_TasaOCuota(t.tasa);
        traslado.Set_Importe(t.importe);
        traslado.Set_TipoFactor("Tasa");
    }
}

void TCFDI_3_3::ASIGNAR_PAGOS(const TVENTAGRAL& venta)
{
    if (venta.vtipo_doc != kPAGO)
        return;
    QList<tcomplemento_pago> pagos = TCOMPLEMENTOPAGODAO::GET_FILL_COMP_PAGOS(venta.VFOL_SAL, *CON_DB);
    if (pagos.isEmpty())
        return;
    cfdibuild::writtenRates(pagos, cfditext::kTipoCambioDecimals);
    fPAGOSXML = std::make_unique<TXMLDocument>();
    FXMLPAGOS = Pagos10::GetPagos10(*fPAGOSXML);
    FXMLPAGOS.SetAttribute("xmlns:pago10", uri(cfdins::Pagos10));
    FXMLPAGOS.Set_Version("1.0");
    using P = Pagos10::TXMLPagos_Pago;
    for (const tcomplemento_pago& p : pagos) {
        P pago = FXMLPAGOS.Add();
        if (!p.FechaPago.isEmpty())
            pago.Set_FechaPago(cfdibuild::fechaPago(p.FechaPago));
        cfdibuild::writePagoFields(pago, p);
        using D = Pagos10::TXMLPagos_Pago_DoctoRelacionado;
        for (const tpago_docto_rel& pagado : p.DoctosRelacionados) {
            D docto = pago.Get_DoctoRelacionado().Add();
            const std::pair<const QString&, void (D::*)(const QString&)> head[] = {
                {pagado.IdDocumento, &D::Set_IdDocumento},
                {pagado.Serie, &D::Set_Serie},
                {pagado.Folio, &D::Set_Folio},
                {pagado.MonedaDR, &D::Set_MonedaDR},
                {pagado.TipoCambioDR, &D::Set_TipoCambioDR},
                {pagado.MetodoDePagoDR, &D::Set_MetodoDePagoDR}};
            for (const auto& [value, setter] : head)
                if (!value.isEmpty())
                    (docto.*setter)(value);
            cfdibuild::writeDoctoBalance(docto, pagado);
        }
    }
    QString text = QString::fromUtf8(FXMLPAGOS.XML());
    text.replace("<Pago ", "<pago10:Pago ")
        .replace("</Pago>", "</pago10:Pago>")
        .replace("<DoctoRelacionado ", "<pago10:DoctoRelacionado ")
        .replace("</DoctoRelacionado>", "</pago10:DoctoRelacionado>");
    TXMLDocument complemento;
    complemento.LoadFromXML(text.toUtf8());
    fXmlComprobante.Get_Complemento().Add().AppendCopy(complemento.DocumentElement());
}

void TCFDI_3_3::ASIGNAR_COMPLEMENTOS(const TVENTAGRAL& venta, const TCOMPLEMENTOS* COMPLEMENTOS)
{
    if (const std::shared_ptr<TCOMP_INE> ine = cfdibuild::ineOfNote(COMPLEMENTOS, venta.VFOL_SAL)) {
        fXmlComprobante.Get_Complemento().Add().AppendCopy(ine->XML_INE);
        cfdibuild::traceIne(*ine);
    }
    if (venta.vtipo_doc != 1 && venta.vtipo_doc != 6)
        return;
    TCARTAPORTEBEAN row;
    row.FOLIOSALIDA = venta.relationsExitFolio();
    const std::optional<TCARTAPORTEBEAN> stored = TCartaPorteService::FIND_CARTAPORTE(row, *CON_DB);
    if (!stored || stored->XML.isEmpty())
        return;
    TXMLDocument complemento;
    complemento.LoadFromXML(stored->XML.toUtf8());
    fXmlComprobante.Get_Complemento().Add().AppendCopy(complemento.DocumentElement());
}

void TCFDI_3_3::FIX_CANTIDADES(TConceptos& partes, const QString& serie, int folio, int tipoDoc)
{
    cfdiconcepts::discountOfConcepts(fXmlComprobante, partes, FNUM_DEC);
    // The amounts written must be numbers: an empty or malformed one fails the build here.
    const double total = cfditext::number(fXmlComprobante.Get_Total());
    cfditext::number(fXmlComprobante.Get_SubTotal());
    cfdibuild::followConceptTotals(fXmlComprobante, total, partes, FNUM_DEC, {FCIA, serie, folio, tipoDoc}, *CON_DB);
}
