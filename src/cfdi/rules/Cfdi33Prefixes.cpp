/*
 * Prepares CFDI 3.3 text for sending and, once a stamp comes back, joins the two into one
 * document. Outgoing text is changed by plain replacement, without parsing it. The stamped text is
 * built on a parsed tree: the stamp is appended, the result is serialized, parsed again with
 * pugixml so that elements can be renamed, and saved. That final text is then read back with the
 * same readers the rest of the program uses, and is returned only if they find a 3.3 root and a
 * stamp.
 */
#include "cfdi/rules/Cfdi33Prefixes.h"
#include "cfdi/records/CfdiNamespaces.h"
#include "cfdi/records/TConceptos.h"
#include "cfdi/records/cfdv33.h"
#include "cfdi/rules/TTIMBRES.h"
#include "cfdi/rules/TUTILERIAS_CFDI_3_3.h"
#include "platform/base/AppError.h"
#include "platform/xml/TXMLDocument.h"
#include <initializer_list>
#include <sstream>
#include <utility>

namespace cfdi33 {
namespace {

using Replacements = std::initializer_list<std::pair<const char*, const char*>>;

// Applies the pairs in order, each over the whole text left by the one before. The space or ">"
// that ends a pattern keeps "<Mercancia " from matching inside "<Mercancias ".
void replaceAll(QString& text, Replacements replacements)
{
    for (const auto& [from, to] : replacements)
        text.replace(QLatin1String(from), QLatin1String(to));
}

const QString kCfdi = QString::fromLatin1(cfdins::cfdv33.uri);

// Puts the unprefixed elements of the CFDI itself in "cfdi:"; what a Complemento, an Addenda
// or a ComplementoConcepto holds belongs to other namespaces and is left as it is.
void prefixCfdiElements(pugi::xml_node element)
{
    // The name is read before set_name changes it, so the stop test below still compares the
    // unprefixed form. The stopping element itself has been renamed by then; only its content is
    // skipped.
    const QString name = QString::fromUtf8(element.name());
    if (!name.contains(':'))
        element.set_name(("cfdi:" + name).toUtf8().constData());
    if (name == "Complemento" || name == "Addenda" || name == "ComplementoConcepto")
        return;
    // Text and comment nodes are passed over, as they have no name to prefix.
    for (pugi::xml_node child = element.first_child(); child; child = child.next_sibling())
        if (child.type() == pugi::node_element)
            prefixCfdiElements(child);
}

[[noreturn]] void notStamped(const QString& why)
{
    throw AppError("Error: EL CFDI 3.3 TIMBRADO NO SE PUEDE LEER: " + why);
}

// Reads the text back as the printouts do: the 3.3 root, its concepts and its stamp.
void readBack(const QString& text)
{
    TXMLDocument doc;
    doc.LoadFromXML(text.toUtf8());
    // Tested before the typed view is taken, so a text of another version ends with this message
    // and not with a failure further in.
    if (!isCfdi33(text))
        notStamped("no es un CFDI 3.3");
    const cfdv33::TXMLComprobante root = cfdv33::GetComprobante33(doc);
    TConceptos partes;
    QStringList lines;
    // The concepts and lines loaded here are dropped: the call only exercises the concept reader
    // on the new text, and whatever it throws reaches the caller of stamped.
    TUTILERIAS_CFDI_3_3::LOAD_PARTES_FROM_XML_(partes, root, lines);
    // A document may hold several Complemento elements, since stamped adds one of its own, so one
    // without a stamp does not end the search. LocalName ignores the "cfdi:" prefix the text now
    // has.
    for (const TXMLNode& child : doc.DocumentElement().ChildNodes())
        if (child.LocalName() == "Complemento" && TTIMBRES::FIND_TIMBRE(child))
            return;
    notStamped("sin timbre");
}

}  // namespace

QString prefixed(const QString& xml)
{
    QString text = xml;
    if (text.contains(QLatin1String("<INE ")))
        replaceAll(text, {{"<INE ", "<ine:INE "}, {"</INE>", "</ine:INE>"}});
    // The kind is looked for as literal text, double quotes included. Without this condition,
    // common names such as Domicilio or Mercancias would be put in the Carta Porte namespace on
    // documents that are not transfers.
    if (text.contains(QLatin1String("TipoDeComprobante=\"T\"")))
        replaceAll(text, {{"<CartaPorte ", "<cartaporte20:CartaPorte "},
                          {"</CartaPorte>", "</cartaporte20:CartaPorte>"},
                          {"<Mercancias ", "<cartaporte20:Mercancias "},
                          {"</Mercancias>", "</cartaporte20:Mercancias>"},
                          {"<Mercancia ", "<cartaporte20:Mercancia "},
                          {"</Mercancia>", "</cartaporte20:Mercancia>"},
                          {"<Ubicaciones>", "<cartaporte20:Ubicaciones>"},
                          {"<Ubicacion ", "<cartaporte20:Ubicacion "},
                          {"<Domicilio ", "<cartaporte20:Domicilio "},
                          {"</Ubicaciones>", "</cartaporte20:Ubicaciones>"},
                          {"</Ubicacion>", "</cartaporte20:Ubicacion>"},
                          {"<Autotransporte ", "<cartaporte20:Autotransporte "},
                          {"</Autotransporte>", "</cartaporte20:Autotransporte>"},
                          {"<IdentificacionVehicular ", "<cartaporte20:IdentificacionVehicular "},
                          {"<Seguros ", "<cartaporte20:Seguros "},
                          {"<FiguraTransporte>", "<cartaporte20:FiguraTransporte>"},
                          {"</FiguraTransporte>", "</cartaporte20:FiguraTransporte>"},
                          {"<TiposFigura ", "<cartaporte20:TiposFigura "},
                          {"</TiposFigura>", "</cartaporte20:TiposFigura>"}});
    return text;
}

bool isCfdi33(const QString& xml)
{
    // A text that fails to parse answers false instead of raising, so callers can pass anything.
    try {
        TXMLDocument doc;
        doc.LoadFromXML(xml.toUtf8());
        const TXMLNode root = doc.DocumentElement();
        // The namespace is needed besides the name, because a CFDI 4.0 also has a Comprobante as
        // its root.
        return root && root.LocalName() == "Comprobante" && root.NamespaceURI() == kCfdi;
    } catch (const std::exception&) {
        return false;
    }
}

QString stamped(const QString& sent, const QString& stampElement)
{
    TXMLDocument stamp;
    stamp.LoadFromXML(stampElement.toUtf8());
    TXMLDocument doc;
    doc.LoadFromXML(sent.toUtf8());
    if (!isCfdi33(sent))
        notStamped("no es un CFDI 3.3");
    // The stamp belongs to another document, so a copy of its root goes into a newly added
    // Complemento; complements already sent are not touched.
    cfdv33::GetComprobante33(doc).Get_Complemento().Add().AppendCopy(stamp.DocumentElement());

    // parse_default drops the XML declaration; parse_declaration keeps it as a node, so that save
    // writes it back with its own attributes and not pugixml's bare one.
    pugi::xml_document dom;
    const QByteArray withStamp = doc.XML();
    if (!dom.load_buffer(withStamp.constData(), size_t(withStamp.size()),
                         pugi::parse_default | pugi::parse_declaration))
        notStamped("XML mal formado");
    pugi::xml_node root = dom.document_element();
    // Only a default namespace equal to the CFDI's is taken off, since its elements are about to
    // carry the prefix; a different one stays.
    if (QString::fromUtf8(root.attribute("xmlns").value()) == kCfdi)
        root.remove_attribute("xmlns");
    // Without this declaration the renamed elements would use an undeclared prefix. An existing
    // one is kept, because repeating an attribute makes the XML malformed.
    if (!root.attribute("xmlns:cfdi"))
        root.append_attribute("xmlns:cfdi").set_value(cfdins::cfdv33.uri);
    prefixCfdiElements(root);
    // format_raw adds no indentation or line breaks, and saving to a char stream gives UTF-8,
    // which is what fromStdString expects.
    std::ostringstream out;
    dom.save(out, "", pugi::format_raw);
    const QString text = QString::fromStdString(out.str());
    readBack(text);
    return text;
}

}  // namespace cfdi33
