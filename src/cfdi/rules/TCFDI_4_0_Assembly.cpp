// The CFDI 4.0 document of a saved note: its header and the fillers of the layout nodes up to
// the concepts. The taxes, payments, complements and the amount check are in their own files.
#include "cfdi/data/TFAC_ELECDAO.h"
#include "cfdi/data/TUTILS_CFDI.h"
#include "cfdi/records/CfdiNamespaces.h"
#include "cfdi/rules/CfdiHeaderRefusals.h"
#include "cfdi/rules/CfdiNoteBuild.h"
#include "cfdi/rules/CfdiSatRefusals.h"
#include "cfdi/rules/TCFDI_4_0.h"
#include "cfdi/rules/TCartaPorteService.h"
#include "core/base/SystemFormat.h"
#include "core/base/TCON_DB.h"
#include "platform/base/AppError.h"
#include "platform/db/EngineErrors.h"
#include "sales/records/TVENTA_.h"
#include <pugixml.hpp>

namespace {

const QString kNamespaceXsi = QString::fromLatin1(cfdins::XMLSchemaInstance.uri);
const QString kNamespaceCfdi = QString::fromLatin1(cfdins::cfdv40.uri);
const QString kNamespacePagos = QString::fromLatin1(cfdins::Pagos20.uri);
const QString kNamespaceCartaPorte = QString::fromLatin1(cfdins::CartaPorte30.uri);
const QString kNamespaceIne = QString::fromLatin1(cfdins::INE11.uri);
const QString kNamespaceComercioExterior = QString::fromLatin1(cfdins::ComercioExterior11.uri);

using cfdibuild::kCOMPROBANTE_PAGO;
using cfdibuild::schemaPair;

// Each value is a namespace and its schema location in one string; SET_ENCABEZADO joins several
// with a space, as xsi:schemaLocation expects.
const QString kSchemaCfdi = schemaPair(cfdins::cfdv40);
const QString kSchemaPagos = schemaPair(cfdins::Pagos20);
const QString kSchemaCartaPorte = schemaPair(cfdins::CartaPorte30);
const QString kSchemaIne = schemaPair(cfdins::INE11);
const QString kSchemaComercioExterior = schemaPair(cfdins::ComercioExterior11);

// Zero-based position of the concept node in the layout. It has to agree with case 6 of the switch
// in GENERAR_CFD, which hands that node to ASIGNAR_ITEMS_VENTA.
constexpr int kCONCEPT_NODE = 6;

using cfdilayout::NodeValues;

// The default the layout gives a field, whether or not its source row exists.
QString layoutDefault(const TLIST_DATOS& datos, const QString& alias)
{
    // The first field with the alias wins, even when its default is blank.
    for (const TDATOS& field : datos)
        if (field.ALIAS_CAMPO == alias)
            return field.VALOR_DEF.trimmed();
    // An alias the layout does not have gives the same empty text as a blank default, and
    // ASIGNAR_COMPROBANTE then leaves the attribute unset.
    return QString();
}

}  // namespace

TXMLDocument& TCFDI_4_0::GENERAR_CFD(const TMapString& PARAMS_SYSTEM, TTypeCFDI typeCFDI, const TWHERE& WHERE,
                                     const TMapString& VVAR, const TCOMPLEMENTOS* COMPLEMENTOS)
{
    TCON_DB& conn = *CON_DB;
    // Both members outlive a build. ASIGNAR_RECEPTOR can only turn the flag on, and the cached tax
    // rows belong to one document, so a second note on the same builder would otherwise start with
    // the first one's state.
    bFacturaGlobal = false;
    FIMPUESTOS.reset();
    const cfdibuild::Job job = cfdibuild::jobOf(WHERE);
    const QString& serie = job.serie;
    const int folio = job.folio;
    const int tipoDoc = job.tipoDoc;

    // The header alone: the concept lines come through the layout's line node.
    const TVENTA_ venta = openNote(job, PARAMS_SYSTEM);
    const TVENTAGRAL& head = venta.VENTAG;

    TFAC_ELECDAO engine(conn);
    const int categoria = cfdibuild::layoutCategory(typeCFDI);
    const QList<TLAYOUT> nodes = cfdibuild::layoutNodes(engine, categoria, kCONCEPT_NODE);
    SET_ENCABEZADO(head, tipoDoc, COMPLEMENTOS, conn);
    // Set before the loop because nodeFields and the concept amounts use this number of decimals.
    // MONEDA is dereferenced here, so it has to be loaded by now.
    FNUM_DEC = cfdibuild::currencyDecimals(*MONEDA);

    TConceptos partes;
    // The position of a node selects its filler, so the layout's order is part of the contract.
    // Later nodes lean on earlier ones: 3 writes the relation type kept by 2, 5 may remove what 1
    // wrote and reads the place of issue from 0, 6 reads the flag set by 5, and 7 and 8 take the
    // concepts filled by 6.
    for (int p = 0; p < nodes.size(); ++p) {
        TLIST_DATOS datos = cfdibuild::nodeFields(engine, categoria, nodes[p], FNUM_DEC, venta, WHERE, VVAR);
        switch (p) {
        case 0:
            ASIGNAR_COMPROBANTE(datos);
            break;
        case 1:
            ASIGNAR_DATOSGLOBALES(datos);
            break;
        case 2:
            ASIGNAR_TIPO_REL(datos);
            break;
        case 3:
            ASIGNAR_LISTA_FOL_FIS_REL(datos);
            break;
        case 4:
            ASIGNAR_EMISOR(datos);
            break;
        case 5:
            ASIGNAR_RECEPTOR(datos);
            break;
        case 6:
            ASIGNAR_ITEMS_VENTA(tipoDoc, datos, partes, serie, folio);
            break;
        case 7:
            // The filler is skipped but the node still holds its position, so the numbering of the
            // nodes after it does not change.
            if (conImpuestos(tipoDoc))
                ASIGNAR_RETENCION(partes, tipoDoc, serie, folio, conn);
            break;
        case 8:
            if (conImpuestos(tipoDoc))
                ASIGNAR_TRASLADO(partes, tipoDoc, folio, serie);
            break;
        case 9:
            ASIGNAR_PAGOS(head);
            break;
        case 10:
            ASIGNAR_COMPLEMENTOS(head, COMPLEMENTOS);
            break;
        default:
            break;
        }
    }
    // Runs after the loop because it compares the header's amounts, written by node 0, with the
    // totals gathered in partes by node 6.
    FIX_CANTIDADES(partes, serie, folio, tipoDoc);
    cfdibuild::omitSealWhenAsked(WHERE, fXmlComprobante);
    return closeBuild(PARAMS_SYSTEM);
}

bool TCFDI_4_0::conImpuestos(int tipoDoc) const
{
    // A payment is recognised by the TipoDeComprobante already written in the document, not by
    // tipoDoc, so the answer holds only once ASIGNAR_COMPROBANTE has run.
    return tipoDoc != 6 && fXmlComprobante.Get_TipoDeComprobante() != kCOMPROBANTE_PAGO;
}

void TCFDI_4_0::SET_ENCABEZADO(const TVENTAGRAL& head, int tipoDoc, const TCOMPLEMENTOS* COMPLEMENTOS, TCON_DB& conn)
{
    // Replacing the document destroys the one from the previous build, along with any reference
    // GENERAR_CFD returned to it. fXmlComprobante must therefore be taken again from the new
    // document before anything is written through it.
    fDocumentoXML = std::make_unique<TXMLDocument>();
    fXmlComprobante = cfdv40::GetComprobante40(*fDocumentoXML);
    fXmlComprobante.SetAttribute("xmlns:xsi", kNamespaceXsi);
    fXmlComprobante.SetAttribute("xmlns:cfdi", kNamespaceCfdi);
    QString location;
    // The document type decides which complement namespaces the root declares. A type with no case
    // here leaves the location empty.
    switch (tipoDoc) {
    case 1:
    case 3:
        location = kSchemaCfdi;
        // Without the map neither ine nor cce11 is declared on the root; ASIGNAR_COMPLEMENTOS then
        // declares cce11 on the Comercio Exterior block itself.
        if (COMPLEMENTOS) {
            const auto ine = COMPLEMENTOS->find(kCOMP_INE);
            if (ine != COMPLEMENTOS->end()) {
                // An INE entry may be null or belong to another note, so it counts only when its
                // exit folio is this one's. Its mere presence in the map also skips the Comercio
                // Exterior lookup below.
                if (*ine && (*ine)->FOLIO_SAL == head.VFOL_SAL) {
                    fXmlComprobante.SetAttribute("xmlns:ine", kNamespaceIne);
                    location += " " + kSchemaIne;
                }
            } else {
                if (GET_COMPLEMENTO(head.relationsExitFolio(), TCartaPorteService::kCOMERCIO_EXTERIOR, conn)) {
                    fXmlComprobante.SetAttribute("xmlns:cce11", kNamespaceComercioExterior);
                    location += " " + kSchemaComercioExterior;
                }
            }
        }
        break;
    case 6:
        fXmlComprobante.SetAttribute("xmlns:cartaporte30", kNamespaceCartaPorte);
        location = kSchemaCfdi + " " + kSchemaCartaPorte;
        break;
    case 10:
        fXmlComprobante.SetAttribute("xmlns:pago20", kNamespacePagos);
        location = kSchemaCfdi + " " + kSchemaPagos;
        break;
    default:
        break;
    }
    fXmlComprobante.SetAttribute("xsi:schemaLocation", location);
    fXmlComprobante.Set_Version("4.0");
}

void TCFDI_4_0::ASIGNAR_COMPROBANTE(TLIST_DATOS& datos)
{
    NodeValues node(datos, "COMPROBANTE");
    node.run([&] {
        cfdibuild::fillComprobante(node, datos, MOSTRAR_DESCUENTOS, CON_DB, fXmlComprobante);
        // The schema requires Exportacion: a document without its extra-data row takes the
        // layout's default.
        const QString exportacion = node.value("EXPORTACION");
        // An empty value falls back to the layout's VALOR_DEF; if that is blank too, the attribute
        // is not written.
        const QString exported = exportacion.isEmpty() ? layoutDefault(datos, "EXPORTACION") : exportacion;
        if (!exported.isEmpty())
            fXmlComprobante.Set_Exportacion(exported);
    });
}

void TCFDI_4_0::ASIGNAR_DATOSGLOBALES(const TLIST_DATOS& datos)
{
    NodeValues node(datos, "INFORMACION GLOBAL", false);
    node.run([&] {
        // Get_InformacionGlobal is called inside the callbacks rather than once up front, so a
        // note with none of these values never asks for the node.
        node.whenPresent("PERIODICIDAD",
                         [&](const QString& v) { fXmlComprobante.Get_InformacionGlobal().Set_Periodicidad(v); });
        node.whenPresent("MESES", [&](const QString& v) { fXmlComprobante.Get_InformacionGlobal().Set_Meses(v); });
        node.whenPresent("ANIO", [&](const QString& v) {
            // Text that is not a whole number raises, and node.run adds the node and alias to the
            // message. A four-digit year fits in qint16, whose maximum is 32767.
            fXmlComprobante.Get_InformacionGlobal().Set_Anio(static_cast<qint16>(sysfmt::toIntOrRaise(v)));
        });
    });
}

void TCFDI_4_0::dropGlobalInformation()
{
    // Needed because InformacionGlobal is filled at node 1, before the receiver is known at node
    // 5. The child is looked up with FindChild, so when there is none nothing happens.
    if (const TXMLNode global = fXmlComprobante.FindChild("InformacionGlobal", fXmlComprobante.NamespaceURI()))
        fXmlComprobante.DOMNode().remove_child(global.DOMNode());
}

void TCFDI_4_0::ASIGNAR_TIPO_REL(const TLIST_DATOS& datos)
{
    NodeValues node(datos, "TIPO_RELACION");
    // The type is only remembered here. ASIGNAR_LISTA_FOL_FIS_REL writes it with the next node,
    // once it knows that there are related documents.
    node.run([&] { node.whenPresent("TIPO_RELACION", [&](const QString& v) { tipoRelacion = v; }); });
}

QStringList TCFDI_4_0::LOAD_LIST_FOL_FIS_FROM_TDATOS(const TLIST_DATOS& datos)
{
    try {
        return TUTILS_CFDI::GET_VAL(datos, "UUID").VALOR_F;
    } catch (const std::exception& e) {
        // The original text appears at both ends of the new message: "X" becomes
        // "X:NODO-LOAD-PARTES  CLAVE:UUID X".
        throw db::retold(e, [](const QString& shown) { return shown + ":NODO-LOAD-PARTES  CLAVE:UUID " + shown; });
    }
}

void TCFDI_4_0::ASIGNAR_LISTA_FOL_FIS_REL(const TLIST_DATOS& datos)
{
    NodeValues node(datos, "LISTA_FOL_FIS_REL");
    // The list is read straight from datos and not through node, so the alias is set by hand;
    // otherwise a failure would not be reported under UUID.
    node.setAlias("UUID");
    node.run([&] {
        const QStringList uuids = LOAD_LIST_FOL_FIS_FROM_TDATOS(datos);
        // Leaving here keeps CfdiRelacionados out of the document, and no relation type is
        // demanded of a note that relates nothing.
        if (!cfdiheader::relatesAny(uuids))
            return;
        // The check returns the text of the refusal, empty when there is none. Throwing inside run
        // gives it the same node and alias suffix as other failures.
        if (const QString refused = cfdiheader::relatedWithoutType(tipoRelacion, uuids); !refused.isEmpty())
            throw AppError(refused);
        // One CfdiRelacionados group carries the single relation type, and all the related UUIDs
        // go inside it.
        cfdv40::TXMLComprobante_CfdiRelacionados relacionados = fXmlComprobante.Get_CfdiRelacionados().Add();
        relacionados.Set_TipoRelacion(tipoRelacion);
        for (const QString& uuid : uuids) {
            if (!uuid.trimmed().isEmpty())
                relacionados.Add().Set_UUID(uuid);
        }
    });
}

void TCFDI_4_0::ASIGNAR_EMISOR(const TLIST_DATOS& datos) { cfdibuild::fillEmisor(datos, fXmlComprobante); }

void TCFDI_4_0::ASIGNAR_RECEPTOR(const TLIST_DATOS& datos)
{
    NodeValues node(datos, "RECEPTOR");
    node.run([&] {
        // Reads a field and passes it to the given Receptor setter. An empty value leaves the
        // attribute unwritten but is still returned, so the RFC and the name can be tested below.
        const auto set = [&](const QString& alias, void (cfdv40::TXMLComprobante_Receptor::*setter)(const QString&)) {
            const QString v = node.required(alias);
            if (!v.isEmpty())
                (fXmlComprobante.Get_Receptor().*setter)(v);
            return v;
        };
        const QString rfc = set("RFC_RECEP", &cfdv40::TXMLComprobante_Receptor::Set_Rfc);
        const QString nombre = set("NOMBRE_RECEP", &cfdv40::TXMLComprobante_Receptor::Set_Nombre);
        // The match is exact. The flag is provisional: LOAD_PARTES_FROM_TDATOS clears it at the
        // first line whose name is not "VENTA".
        if (nombre == "PUBLICO EN GENERAL")
            bFacturaGlobal = true;
        // The SAT takes InformacionGlobal only on a CFDI to the general public: the stored values
        // of another receiver's document are not written.
        if (!cfdirefusal::needsGlobalInformation("4.0", rfc, nombre))
            dropGlobalInformation();
        set("USOCFDI", &cfdv40::TXMLComprobante_Receptor::Set_UsoCFDI);
        set("CP_RECEP", &cfdv40::TXMLComprobante_Receptor::Set_DomicilioFiscalReceptor);
        // The SAT takes no postal code of its own for a generic receiver: the place of issue.
        const QString lugar = fXmlComprobante.Get_LugarExpedicion();
        // This overwrites the CP_RECEP value set above, so it has to come after it. The place of
        // issue was written by node 0; when it is empty, the receiver's own postal code stays.
        if ((rfc == cfdirefusal::kPublicoRfc || rfc == cfdirefusal::kExtranjeroRfc) && !lugar.isEmpty())
            fXmlComprobante.Get_Receptor().Set_DomicilioFiscalReceptor(lugar);
        set("REGFISRECEPTOR", &cfdv40::TXMLComprobante_Receptor::Set_RegimenFiscalReceptor);
        // The foreign tax number is optional and governs the pair: the country of residence is
        // asked for only when the number is present.
        const QString numRegIdTrib = node.value("NUMREGIDTRIB");
        if (!numRegIdTrib.isEmpty()) {
            set("RESI_FISC_RECEP", &cfdv40::TXMLComprobante_Receptor::Set_ResidenciaFiscal);
            // The call above left RESI_FISC_RECEP as the current alias; without this, a failure in
            // the next line would be reported under the wrong field.
            node.setAlias("NUMREGIDTRIB");
            fXmlComprobante.Get_Receptor().Set_NumRegIdTrib(numRegIdTrib);
        }
    });
}
