#include "cfdi/rules/StampedReply.h"
#include "cfdi/rules/Cfdi33Prefixes.h"
#include "cfdi/rules/TResultadoTimbre.h"
#include "cfdi/rules/TTIMBRES.h"
#include "platform/base/AppError.h"
#include "platform/xml/TXMLDocument.h"

namespace {

// The sent text with the stamp element as the last child of cfdi:Complemento, made when absent;
// empty when the sent text has no end of Comprobante.
QString withStamp(const QString& sent, const QString& stamp)
{
    QString xml = sent;
    const QLatin1String close("</cfdi:Complemento>");
    const QLatin1String empty("<cfdi:Complemento/>");
    if (const qsizetype at = xml.lastIndexOf(close); at >= 0)
        return xml.insert(at, stamp);
    if (xml.contains(empty))
        return xml.replace(empty, "<cfdi:Complemento>" + stamp + close);
    qsizetype at = xml.indexOf(QLatin1String("<cfdi:Addenda"));
    if (at < 0)
        at = xml.lastIndexOf(QLatin1String("</cfdi:Comprobante>"));
    if (at < 0)
        return {};
    return xml.insert(at, "<cfdi:Complemento>" + stamp + close);
}

QString childRfc(const TXMLNode& root, const char* name)
{
    const TXMLNode child = root.FindChild(name, root.NamespaceURI());
    return child ? child.Attribute("Rfc") : QString();
}

// What must not change between the document sent and the one stamped.
QStringList identity(const TXMLNode& root)
{
    return {root.NamespaceURI(),     root.LocalName(),         root.Attribute("Serie"),   root.Attribute("Folio"),
            root.Attribute("Total"), childRfc(root, "Emisor"), childRfc(root, "Receptor")};
}

[[noreturn]] void notStamped() { throw AppError(StampedReply::kNotStamped); }

// The stored text of a CFDI 3.3 whose provider returned the stamp alone; a text that does not
// read back is no stamp.
QString stamped33(const QString& sent, const QString& stamp)
{
    try {
        return cfdi33::stamped(sent, stamp);
    } catch (const std::exception&) {
        notStamped();
    }
}

}  // namespace

StampedCfdi StampedReply::check(const QString& stampedXml, const QString& sent)
{
    try {
        TXMLDocument sentDoc;
        sentDoc.LoadFromXML(sent.toUtf8());
        TXMLDocument doc;
        doc.LoadFromXML(stampedXml.toUtf8());
        const TXMLNode root = doc.DocumentElement();
        if (!root || root.LocalName() != "Comprobante" || identity(root) != identity(sentDoc.DocumentElement()))
            notStamped();
        // A CFDI 3.3 may carry several Complemento elements, the stamp in any of them.
        TXMLNode element;
        for (const TXMLNode& child : root.ChildNodes())
            if (!element && child.LocalName() == "Complemento" && child.NamespaceURI() == root.NamespaceURI())
                element = TTIMBRES::FIND_TIMBRE(child);
        if (!element)
            notStamped();
        TTIMBRES stamp;
        stamp.LOAD_FROM_TIMBRE(element);
        if (stamp.VERSION != "1.1" || stamp.UUID.trimmed().isEmpty())
            notStamped();
        return {stampedXml, stamp.UUID, stamp.FECHA_TIMBRE};
    } catch (const std::exception&) {
        notStamped();
    }
}

StampedCfdi StampedReply::of(const TRESULT_WS& result, const QString& sent)
{
    // A CFDI 3.3 takes the stamp alone from every provider but those that return the stamped
    // document whole.
    const bool version33 = cfdi33::isCfdi33(sent);
    switch (result.GET_IDWS()) {
    case 5: {
        if (version33)
            return check(stamped33(sent, result.RESULTADO), sent);
        StampedCfdi stamped = check(result.XML_RESULT, sent);
        if (result.resultConectia && result.resultConectia->FData
            && result.resultConectia->FData->FFechaTimbrado.isValid())
            stamped.fecha = result.resultConectia->FData->FFechaTimbrado.date().toString("dd/MM/yyyy");
        return stamped;
    }
    case 3:
    case 97:
    case 98:
        return check(TResultadoTimbre(result.result_PROFAC)._xml, sent);
    default:
        return check(version33 ? stamped33(sent, result.RESULTADO) : withStamp(sent, result.RESULTADO), sent);
    }
}
