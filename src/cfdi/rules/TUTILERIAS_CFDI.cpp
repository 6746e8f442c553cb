#include "cfdi/rules/TUTILERIAS_CFDI.h"
#include "cfdi/data/TCFDI_DAO.h"
#include "cfdi/data/TTIMBRE_LOGS_DAO.h"
#include "cfdi/rules/TTIMBRES.h"
#include "core/base/TMANAGER_LIST.h"
#include "core/base/TPARAMS_DAO.h"
#include "platform/base/AppError.h"
#include "platform/db/EngineErrors.h"
#include "platform/xml/TXMLDocument.h"

namespace {

// The total as the SAT's expression wants it: no leading zeros, one to six decimals.
QString verificationTotal(const QString& text)
{
    bool ok = false;
    const double total = text.trimmed().toDouble(&ok);
    if (!ok)
        throw AppError("'" + text + "' no es un valor numérico válido");
    QString digits = QString::number(total, 'f', 6);
    while (digits.endsWith('0') && !digits.endsWith(".0"))
        digits.chop(1);
    return digits;
}

template <class Tax>
Tax conceptTax(const TXMLNode& node)
{
    Tax tax;
    tax.Set_Base(node.Attribute("Base"));
    tax.Set_Impuesto(node.Attribute("Impuesto"));
    tax.Set_TipoFactor(node.Attribute("TipoFactor"));
    tax.Set_TasaOCuota(node.Attribute("TasaOCuota"));
    tax.Set_Importe(node.Attribute("Importe"));
    return tax;
}

}  // namespace

QString TUTILERIAS_CFDI::escapedRfc(QString rfc) { return rfc.replace("&", "&amp;"); }

QList<TXMLNode> TUTILERIAS_CFDI::childrenNamed(const TXMLNode& parent, const char* localName)
{
    QList<TXMLNode> found;
    if (!parent)
        return found;
    const QString ns = parent.NamespaceURI();
    for (const TXMLNode& child : parent.ChildNodes())
        if (child.LocalName() == localName && child.NamespaceURI() == ns)
            found << child;
    return found;
}

TXMLNode TUTILERIAS_CFDI::childNamed(const TXMLNode& parent, const char* localName)
{
    return parent ? parent.FindChild(localName, parent.NamespaceURI()) : TXMLNode();
}

QString TUTILERIAS_CFDI::GET_VALOR(const TXMLNode& N_ITEM, const QString& VVAL, const QStringList*)
{
    return N_ITEM.Attribute(VVAL);
}

void TUTILERIAS_CFDI::loadConcepts(TConceptos& PARTES_, const TXMLNode& conceptos, QStringList& SL, bool fourZero)
{
    try {
        bool anyTax = false;
        for (const TXMLNode& node : childrenNamed(conceptos, "Concepto")) {
            TConceptos_Concepto c;
            c.Set_Cantidad(GET_VALOR(node, "Cantidad"));
            c.Set_Unidad(GET_VALOR(node, "Unidad"));
            c.Set_ClaveUnidad(GET_VALOR(node, "ClaveUnidad"));
            c.Set_Descripcion(GET_VALOR(node, "Descripcion"));
            c.Set_ValorUnitario(GET_VALOR(node, "ValorUnitario"));
            c.Set_Importe(GET_VALOR(node, "Importe"));
            c.Set_NoIdentificacion(GET_VALOR(node, "NoIdentificacion"));
            c.Set_ClaveProdServ(GET_VALOR(node, "ClaveProdServ"));
            c.Set_Descuento(GET_VALOR(node, "Descuento"));
            if (fourZero)
                c.OBJETOIMPUESTO = GET_VALOR(node, "ObjetoImp");
            try {
                const TXMLNode impuestos = childNamed(node, "Impuestos");
                for (const TXMLNode& t : childrenNamed(childNamed(impuestos, "Traslados"), "Traslado")) {
                    c.Get_Impuestos().Get_Traslados().Add(
                        conceptTax<TConceptos_Concepto_Impuestos_Traslados_Traslado>(t));
                    anyTax = true;
                }
                if (fourZero) {
                    for (const TXMLNode& r : childrenNamed(childNamed(impuestos, "Retenciones"), "Retencion")) {
                        c.Get_Impuestos().Get_Retenciones().Add(
                            conceptTax<TConceptos_Concepto_Impuestos_Retenciones_Retencion>(r));
                        anyTax = true;
                    }
                }
            } catch (const std::exception& e) {
                throw db::retold(e, "Error EN IMPUESTOS PRODUCTO  ");
            }
            PARTES_.Add(c);
            if (!anyTax)
                SL.prepend("EXIST_IMPUESTOS");
        }
    } catch (const std::exception& e) {
        throw db::retold(e, "Error LLENADO PARTES  ");
    }
}

QString TUTILERIAS_CFDI::missingStampedCfdi(const QString& serie, const QString& folio)
{
    return "Error no se encontro el CFDI timbrado de la nota " + serie + "-" + folio;
}

QString TUTILERIAS_CFDI::GET_CBB(const QString& URL_VER, const QString& RFC_E, const QString& RFC_R,
                                 const QString& VTOT, const QString& VUUID, const QString& /*PATH_APP*/,
                                 const QString& sello)
{
    return URL_VER + "?id=" + VUUID + "&re=" + escapedRfc(RFC_E) + "&rr=" + escapedRfc(RFC_R)
           + "&tt=" + verificationTotal(VTOT) + "&fe=" + sello.right(8);
}

QString TUTILERIAS_CFDI::LOAD_CAD_FOR_CBB(int VTD, const QString& VSERIE, const QString& VNOT_REM, TCON_DB& VCONN)
{
    const auto stored = TCFDI_DAO::GET_FAC_CFDI(VTD, VSERIE, VNOT_REM, TCFDI_DAO::BY_NOTE, VCONN);
    if (!stored)
        throw AppError(missingStampedCfdi(VSERIE, VNOT_REM));
    const QString url = TPARAMS_DAO::GET_PARAM_TO_STRING(VCONN, "URL_VERIFICAION_CFDI", "ALL_MODULS");
    TXMLDocument doc;
    doc.LoadFromXML(stored->XML.toUtf8());
    const TXMLNode root = doc.DocumentElement();
    return GET_CBB(url, root.FindChild("Emisor").Attribute("Rfc"), root.FindChild("Receptor").Attribute("Rfc"),
                   root.Attribute("Total"), stored->UUID, {}, root.Attribute("Sello"));
}

int TUTILERIAS_CFDI::KIND_OF_INDEX(int INDX)
{
    switch (INDX) {
    case 1:
        return 3;
    case 2:
        return 10;
    default:
        return 1;
    }
}

void TUTILERIAS_CFDI::get_Datos_timbre(const QString& xml, QString& vfecha, QString& vuuid)
{
    TXMLDocument doc;
    doc.LoadFromXML(xml.toUtf8());
    const TXMLNode stamp = TTIMBRES::FIND_TIMBRE(childNamed(doc.DocumentElement(), "Complemento"));
    if (!stamp)
        throw AppError("Error: EL XML NO TIENE TIMBRE FISCAL");
    TTIMBRES timbre;
    timbre.LOAD_FROM_TIMBRE(stamp);
    vfecha = timbre.FECHA_TIMBRE;
    vuuid = timbre.UUID;
}

int TUTILERIAS_CFDI::folioOf(const QString& text)
{
    bool ok = false;
    const int folio = text.trimmed().toInt(&ok);
    if (!ok)
        throw AppError("'" + text + "' no es un valor entero válido");
    return folio;
}

double TUTILERIAS_CFDI::totalOf(const QString& text)
{
    bool ok = false;
    const double total = text.trimmed().toDouble(&ok);
    if (!ok)
        throw AppError("'" + text + "' no es un valor numérico válido");
    return total;
}

QString TUTILERIAS_CFDI::attachStamped(const TMapString& PS, TCON_DB& condb, const QString& xml, int INDX,
                                       const StampedHead& head)
{
    const int kind = KIND_OF_INDEX(INDX);
    if (TMANAGER_LIST::FIND_IN_LIST(PS, "RFC_CIA", true) != head.rfcEmisor)
        throw AppError("Error NO COINCIDE EL RFC");
    QString fechaTimbrado, uuid;
    get_Datos_timbre(xml, fechaTimbrado, uuid);

    std::optional<TFCDI_BEAN> attempt =
        TTIMBRE_LOGS_DAO(condb).FIND_LAST_NOT_REM_WITH_ERROR(head.serie, head.folio, kind);
    if (!attempt)
        return "NO EXISTE INTENTO DE TIBRADO ";
    if (attempt->STATUS == 100)
        return "EL LOG SE ENCUENTRA CON TIMBRADO EXITOSO";
    // The stored row takes its series from the attempt: both it and the file's are looked for.
    if (TCFDI_DAO::GET_DATOS_TIMBRADO(head.serie, head.folio, kind, condb)
        || TCFDI_DAO::GET_DATOS_TIMBRADO(attempt->SERIE_CFDI, attempt->FOLIO_CFDI, kind, condb)
        || TCFDI_DAO::EXISTS_UUID(uuid, condb))
        return "ESTE FOLIO YA FUE TIMBRADO EXISTOSO, NO SE PUEDE INSERTAR XML";

    TFCDI_BEAN stored = *attempt;
    stored.FOLIO_APLICADO_CFDI = 0;
    stored.SERIE_FOLIO_APLICADO_CFDI.clear();
    stored.FECHA_VENTA = head.fecha.left(19);
    stored.STATUS = 0;
    stored.XML = xml;
    stored.UUID = uuid;
    stored.FECHA_TIMBRADO = fechaTimbrado.left(19);
    stored.TOTAL = head.total;
    TCFDI_DAO::INS_TIMBRE_CFDI(stored, condb);
    TTIMBRE_LOGS_DAO::CLOSE_ATTEMPT_ON(condb, attempt->ID_TRAN, 100);
    return "PROCESO TERMINADO CON EXITO...";
}
