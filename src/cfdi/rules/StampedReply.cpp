#include "cfdi/rules/StampedReply.h"
#include "cfdi/rules/Cfdi33Prefixes.h"
#include "cfdi/rules/TResultadoTimbre.h"
#include "cfdi/rules/TTIMBRES.h"
#include "platform/base/AppError.h"
#include "platform/xml/TXMLDocument.h"
#include <QMap>
#include <pugixml.hpp>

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

// The stamp of a stamped CFDI: a TimbreFiscalDigital 1.1 with a UUID under a Complemento of the
// root (a CFDI 3.3 may carry several, the stamp in any of them); raises kNotStamped.
TTIMBRES stampUnder(const TXMLNode& root)
{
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
    return stamp;
}

// Raises kNotStamped unless the text is a CFDI with its stamp.
void requireStamp(const QString& stampedXml)
{
    try {
        TXMLDocument doc;
        doc.LoadFromXML(stampedXml.toUtf8());
        const TXMLNode root = doc.DocumentElement();
        if (!root || root.LocalName() != "Comprobante")
            notStamped();
        stampUnder(root);
    } catch (const std::exception&) {
        notStamped();
    }
}

// The namespace the prefix stands for at the element, by its own and its ancestors' declarations.
QString namespaceOf(pugi::xml_node element, const QString& prefix)
{
    const QByteArray declaration = prefix.isEmpty() ? QByteArray("xmlns") : "xmlns:" + prefix.toUtf8();
    for (; element; element = element.parent())
        if (const pugi::xml_attribute a = element.attribute(declaration.constData()))
            return QString::fromUtf8(a.value());
    return {};
}

// A name as {namespace}local; an attribute without prefix is in no namespace.
QString expanded(pugi::xml_node element, const char* name, bool attribute)
{
    const QString full = QString::fromUtf8(name);
    const qsizetype colon = full.indexOf(u':');
    const QString prefix = colon < 0 ? QString() : full.left(colon);
    if (attribute && prefix.isEmpty())
        return full;
    return '{' + namespaceOf(element, prefix) + '}' + full.mid(colon + 1);
}

const QString kStampName = "{http://www.sat.gob.mx/TimbreFiscalDigital}TimbreFiscalDigital";

bool isComplemento(pugi::xml_node element)
{
    const QString name = expanded(element, element.name(), false);
    return name.endsWith(QLatin1String("}Complemento"));
}

// The element children that count: no stamp, and no Complemento that holds nothing else.
QList<pugi::xml_node> compared(pugi::xml_node element)
{
    QList<pugi::xml_node> found;
    for (pugi::xml_node c = element.first_child(); c; c = c.next_sibling()) {
        if (c.type() != pugi::node_element || expanded(c, c.name(), false) == kStampName)
            continue;
        if (isComplemento(c) && compared(c).isEmpty())
            continue;
        found << c;
    }
    return found;
}

// The attributes by expanded name, without namespace declarations and, on the root, without the
// seal and its certificate.
QMap<QString, QString> attributesOf(pugi::xml_node element, bool root)
{
    static const QStringList sealed = {"Sello", "NoCertificado", "Certificado"};
    QMap<QString, QString> found;
    for (pugi::xml_attribute a = element.first_attribute(); a; a = a.next_attribute()) {
        const QString name = QString::fromUtf8(a.name());
        if (name == "xmlns" || name.startsWith(QLatin1String("xmlns:")) || (root && sealed.contains(name)))
            continue;
        found.insert(expanded(element, a.name(), true), QString::fromUtf8(a.value()));
    }
    return found;
}

QString ownText(pugi::xml_node element)
{
    QString text;
    for (pugi::xml_node c = element.first_child(); c; c = c.next_sibling())
        if (c.type() == pugi::node_pcdata || c.type() == pugi::node_cdata)
            text += QString::fromUtf8(c.value());
    return text.trimmed();
}

QString differenceAt(pugi::xml_node sent, pugi::xml_node stamped, const QString& path, bool root)
{
    const QString name = expanded(sent, sent.name(), false);
    if (name != expanded(stamped, stamped.name(), false))
        return path + " es " + expanded(stamped, stamped.name(), false) + ", no " + name;
    const QMap<QString, QString> a = attributesOf(sent, root), b = attributesOf(stamped, root);
    for (auto it = a.cbegin(); it != a.cend(); ++it)
        if (!b.contains(it.key()) || b.value(it.key()) != it.value())
            return path + "/@" + it.key() + " \"" + it.value() + "\" enviado, \"" + b.value(it.key()) + "\" devuelto";
    for (auto it = b.cbegin(); it != b.cend(); ++it)
        if (!a.contains(it.key()))
            return path + "/@" + it.key() + " no fue enviado";
    if (ownText(sent) != ownText(stamped))
        return path + " lleva otro texto";
    const QList<pugi::xml_node> x = compared(sent), y = compared(stamped);
    for (qsizetype i = 0; i < std::min(x.size(), y.size()); ++i) {
        const QString local = QString::fromUtf8(x[i].name()).section(u':', -1);
        const QString found = differenceAt(x[i], y[i], path + '/' + local + '[' + QString::number(i + 1) + ']', false);
        if (!found.isEmpty())
            return found;
    }
    if (x.size() != y.size())
        return path + " lleva " + QString::number(y.size()) + " elementos, no " + QString::number(x.size());
    return {};
}

}  // namespace

QString StampedReply::difference(const QString& sent, const QString& stampedXml)
{
    pugi::xml_document a, b;
    const QByteArray x = sent.toUtf8(), y = stampedXml.toUtf8();
    if (!a.load_buffer(x.constData(), size_t(x.size())) || !b.load_buffer(y.constData(), size_t(y.size())))
        notStamped();
    const pugi::xml_node root = a.document_element();
    return differenceAt(root, b.document_element(), '/' + QString::fromUtf8(root.name()).section(u':', -1), true);
}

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
        const TTIMBRES stamp = stampUnder(root);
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
        if (version33) {
            // The provider seals the document: the one it returns is the one kept.
            const QString differs = difference(sent, result.XML_RESULT);
            if (!differs.isEmpty()) {
                requireStamp(result.XML_RESULT);
                throw NotTheSent(kDiffers + differs);
            }
        }
        StampedCfdi stamped = check(result.XML_RESULT, sent);
        if (version33)
            return stamped;  // dated by its stamp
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
