/*
 * Parses UTF-8 XML with pugixml into a tree of XmlElement values and can return the original text
 * of any element in it. parse loads the document, checks that it has a single root, and lets
 * readTree fill the tree through read, one element at a time. The pugixml document is gone once
 * parse returns; the tree keeps only copied strings, byte offsets and the source bytes. written
 * later uses an element's offset to cut its text out of those bytes, so it must be given an
 * element of the same tree.
 */
#include "platform/net/XmlTree.h"
#include "platform/xml/XmlParse.h"
#include <QXmlStreamReader>
#include <pugixml.hpp>

namespace net {
namespace {

const QString kInstanceNs = "http://www.w3.org/2001/XMLSchema-instance";
const QString kXmlNs = "http://www.w3.org/XML/1998/namespace";

QString utf8(const char* text) { return QString::fromUtf8(text); }

// The prefix and local name of a qualified name.
std::pair<QString, QString> split(const QString& qualified)
{
    // "soap:Body" gives "soap" and "Body"; a plain "Body" gives an empty prefix and "Body".
    const qsizetype colon = qualified.indexOf(u':');
    return colon < 0 ? std::pair{QString(), qualified} : std::pair{qualified.left(colon), qualified.mid(colon + 1)};
}

// Reads one element with the namespaces declared around it, adding the scope its children see
// and a place for each child; false when it uses a prefix nobody declared.
bool read(const pugi::xml_node& node, XmlElement& element, QHash<QString, QString>& scope)
{
    // Declarations are collected in a pass of their own because an element's name, and attributes
    // written before the xmlns ones, may use prefixes declared on that same element.
    for (const pugi::xml_attribute& attribute : node.attributes()) {
        const auto [prefix, local] = split(utf8(attribute.name()));
        if (prefix.isEmpty() && local == u"xmlns")
            scope.insert(QString(), utf8(attribute.value()));
        else if (prefix == u"xmlns")
            scope.insert(local, utf8(attribute.value()));
    }
    const auto namespaceOf = [&](const QString& prefix, bool isAttribute) -> std::optional<QString> {
        // The xml prefix is bound by the namespaces standard and needs no declaration.
        if (prefix == u"xml")
            return kXmlNs;
        // The default namespace applies to elements only: an attribute without a prefix has no
        // namespace. An element with no default in scope gets an empty one.
        if (prefix.isEmpty())
            return isAttribute ? QString() : scope.value(QString());
        const auto found = scope.constFind(prefix);
        return found == scope.cend() ? std::nullopt : std::optional(*found);
    };
    const auto [prefix, local] = split(utf8(node.name()));
    const std::optional<QString> ns = namespaceOf(prefix, false);
    if (!ns)
        return false;
    element.ns = *ns;
    element.name = local;
    // The node's name follows the '<' of its start tag.
    element.start = qsizetype(node.offset_debug()) - 1;
    for (const pugi::xml_attribute& attribute : node.attributes()) {
        const auto [attributePrefix, attributeLocal] = split(utf8(attribute.name()));
        if (attributePrefix == u"xmlns" || (attributePrefix.isEmpty() && attributeLocal == u"xmlns"))
            continue;
        // An undeclared prefix on an attribute rejects the whole document, just as one on an
        // element does.
        const std::optional<QString> attributeNs = namespaceOf(attributePrefix, true);
        if (!attributeNs)
            return false;
        const QString value = utf8(attribute.value());
        // The key is the local name alone, so of a:id and b:id on one element the later value
        // stays.
        element.attributes.insert(attributeLocal, value);
        if (*attributeNs == kInstanceNs && attributeLocal == u"nil")
            element.nil = value == u"true";
    }
    // Every child's place is created here, before readTree takes pointers into the vector; growing
    // it afterwards would leave those pointers dangling. Text pieces around child elements are
    // joined into one string.
    for (const pugi::xml_node& child : node.children()) {
        if (child.type() == pugi::node_element)
            element.children.emplace_back();
        else if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata)
            element.text += utf8(child.value());
    }
    return true;
}

// Reads the whole tree without recursion, so that no depth of nesting exhausts the stack.
bool readTree(const pugi::xml_node& root, XmlElement& element)
{
    // Work still to do: a source node, the place to fill, and the namespaces its parent had in
    // scope. The scope is a copy per element, so declarations on one sibling do not reach the
    // next.
    struct Pending {
        pugi::xml_node node;
        XmlElement* element;
        QHash<QString, QString> scope;
    };
    std::vector<Pending> pending{{root, &element, {}}};
    while (!pending.empty()) {
        // Taken from the back, so later siblings are filled first. Document order still holds,
        // because each entry already points to its own place.
        Pending next = std::move(pending.back());
        pending.pop_back();
        if (!read(next.node, *next.element, next.scope))
            return false;
        // The children's places exist now and do not move any more.
        auto place = next.element->children.begin();
        // This loop must select the same nodes in the same order as read did when it made the
        // places, or the iterator would run out of step.
        for (const pugi::xml_node& child : next.node.children())
            if (child.type() == pugi::node_element)
                pending.push_back({child, &*place++, next.scope});
    }
    return true;
}

}  // namespace

// The pointer leads into the children vector and holds only while that vector is unchanged.
const XmlElement* XmlElement::child(const QString& localName) const
{
    for (const XmlElement& c : children)
        if (c.name == localName)
            return &c;
    return nullptr;
}

std::optional<XmlTree> XmlTree::parse(const QByteArray& utf8, QString* fault)
{
    // Stores the reason if the caller asked for it and yields the empty result that parse returns.
    const auto refuse = [fault](const QString& reason) {
        if (fault)
            *fault = reason;
        return std::nullopt;
    };
    XmlTree tree;
    tree.utf8_ = utf8;
    pugi::xml_document document;
    // Whitespace between elements is part of the element's text, as a streaming reader gives it.
    const unsigned options = pugi::parse_default | pugi::parse_ws_pcdata;
    // A value from the loader means failure and carries the reason.
    if (const auto unread = xmlparse::load(document, tree.utf8_.constData(), size_t(tree.utf8_.size()), options))
        return refuse(*unread);
    pugi::xml_node root;
    // Blank text beside the root is accepted; other text, CDATA or a second element is refused.
    for (const pugi::xml_node& node : document.children()) {
        const bool blank = QString::fromUtf8(node.value()).trimmed().isEmpty();
        if (node.type() == pugi::node_element && !root)
            root = node;
        else if (node.type() == pugi::node_element || (node.type() == pugi::node_pcdata && !blank)
                 || node.type() == pugi::node_cdata)
            return refuse(QStringLiteral("El documento XML no es válido: debe tener un solo elemento raíz"));
    }
    if (!root)
        return refuse(QStringLiteral("El documento XML no es válido: no tiene elemento raíz"));
    if (!readTree(root, tree.root_))
        return refuse(
            QStringLiteral("El documento XML no es válido: un prefijo de espacio de nombres no está declarado"));
    return tree;
}

QString XmlTree::written(const XmlElement& element) const
{
    // From its start tag to the end tag that closes it.
    const QString from = QString::fromUtf8(utf8_.constData() + element.start, utf8_.size() - element.start);
    // The text begins mid-document, so its prefixes may be declared on an ancestor that is not
    // included. Namespace processing is turned off, or the reader would stop with an error on
    // them.
    QXmlStreamReader reader(from);
    reader.setNamespaceProcessing(false);
    int depth = 0;
    while (!reader.atEnd()) {
        // For <a><b/></a> the depth runs 1, 2, 1, 0, and the cut falls right after the closing
        // tag. Stopping there keeps the reader from reaching whatever follows the element.
        const QXmlStreamReader::TokenType token = reader.readNext();
        if (token == QXmlStreamReader::StartElement)
            ++depth;
        else if (token == QXmlStreamReader::EndElement && --depth == 0)
            return from.left(reader.characterOffset());
    }
    return {};
}

}  // namespace net
