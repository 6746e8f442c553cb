#include "platform/xml/TXMLDocument.h"
#include "platform/xml/XMLScope.h"
#include <QFile>

using namespace xmlscope;

namespace {

// Everything a stamped document holds is kept, whitespace and line ends included, so that a
// document loaded and written back is the same text.
constexpr unsigned kParseFlags = pugi::parse_cdata | pugi::parse_escapes | pugi::parse_wconv_attribute
                                 | pugi::parse_declaration | pugi::parse_doctype | pugi::parse_comments | pugi::parse_pi
                                 | pugi::parse_ws_pcdata | pugi::parse_fragment;

bool isBlank(const char* text)
{
    for (; *text; ++text) {
        if (*text != ' ' && *text != '\t' && *text != '\r' && *text != '\n')
            return false;
    }
    return true;
}

// parse_fragment keeps the line ends around the root but also accepts text and several roots there.
bool isOneDocument(const pugi::xml_document& dom)
{
    int elements = 0;
    for (pugi::xml_node n = dom.first_child(); n; n = n.next_sibling()) {
        if (n.type() == pugi::node_element)
            ++elements;
        else if ((n.type() == pugi::node_pcdata || n.type() == pugi::node_cdata) && !isBlank(n.value()))
            return false;
    }
    return elements == 1;
}

}  // namespace

void TXMLDocument::LoadFromXML(const QByteArray& text)
{
    attributesChanged();
    FByteOrderMark = text.startsWith("\xEF\xBB\xBF");
    const qsizetype skip = FByteOrderMark ? 3 : 0;
    pugi::xml_parse_result result =
        FDom.load_buffer(text.constData() + skip, size_t(text.size() - skip), kParseFlags, pugi::encoding_utf8);
    if (!result) {
        FDom.reset();
        throw XmlError(QStringLiteral("El documento XML no es válido: %1 (posición %2)")
                           .arg(QString::fromUtf8(result.description()))
                           .arg(result.offset));
    }
    if (!isOneDocument(FDom)) {
        FDom.reset();
        throw XmlError(QStringLiteral("El documento XML no es válido: debe tener un solo elemento raíz"));
    }
}

void TXMLDocument::LoadFromFile(const QString& fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw XmlError(QStringLiteral("No se pudo leer el archivo %1").arg(fileName));
    LoadFromXML(file.readAll());
}

QByteArray TXMLDocument::XML() const
{
    QByteArray out;
    writeDocument(FDom, FByteOrderMark, out);
    return out;
}

TXMLNode TXMLDocument::DocumentElement() { return TXMLNode(this, FDom.document_element()); }

TXMLNode TXMLDocument::BindRoot(const char* tag, const char* namespaceURI, const TXMLClassInfo* cls)
{
    bool replaced = false;
    for (Registration& r : FRoots) {
        if (r.tag == tag && r.namespaceURI == namespaceURI) {
            r.cls = cls;
            replaced = true;
        }
    }
    if (!replaced)
        FRoots.push_back({tag, namespaceURI, cls});

    pugi::xml_node root = FDom.document_element();
    if (!root) {
        root = createElement(FDom, {}, prefixOf(tag), localOf(tag), namespaceURI);
        changed();
    }
    return TXMLNode(this, root);
}

const TXMLClassInfo* TXMLDocument::classOf(pugi::xml_node element) const
{
    if (element.type() != pugi::node_element)
        return nullptr;
    pugi::xml_node parent = element.parent();
    if (parent.type() == pugi::node_document) {
        const char* uri = namespaceOf(element);
        for (const Registration& r : FRoots) {
            if (tagMatches(element.name(), r.tag) && r.namespaceURI == uri)
                return r.cls;
        }
        return nullptr;
    }
    const TXMLClassInfo* owner = classOf(parent);
    if (!owner)
        return nullptr;
    ChildScan scan(parent);
    for (int i = 0; i < owner->childCount; ++i) {
        if (scan.matches(element, owner->children[i].tag))
            return owner->children[i].cls;
    }
    return nullptr;
}

TXMLDocument::ItemCursor& TXMLDocument::cursor(pugi::xml_node owner, const char* namespaceURI, const char* tag) const
{
    ItemCursor* oldest = &FCursors[0];
    for (ItemCursor& c : FCursors) {
        if (c.owner == owner.internal_object() && c.tag == tag) {
            c.used = ++FClock;
            return c;
        }
        if (c.used < oldest->used)
            oldest = &c;
    }
    *oldest = ItemCursor{owner.internal_object(), tag, namespaceURI, -1, -1, {}, ++FClock};
    return *oldest;
}

pugi::xml_node TXMLDocument::itemAt(pugi::xml_node owner, const char* namespaceURI, const char* tag, int index) const
{
    ItemCursor& c = cursor(owner, namespaceURI, tag);
    if (index < 0 || (c.count >= 0 && index >= c.count))
        return {};
    if (index < c.index) {
        c.index = -1;
        c.node = {};
    }
    const ChildScan scan(owner, c.namespaceURI);
    pugi::xml_node next = c.node ? c.node.next_sibling() : owner.first_child();
    while (c.index < index) {
        while (next && !scan.matches(next, tag))
            next = next.next_sibling();
        if (!next) {
            c.count = c.index + 1;
            return {};
        }
        ++c.index;
        c.node = next;
        next = next.next_sibling();
    }
    return c.node;
}

int TXMLDocument::itemCount(pugi::xml_node owner, const char* namespaceURI, const char* tag) const
{
    ItemCursor& c = cursor(owner, namespaceURI, tag);
    if (c.count < 0) {
        const ChildScan scan(owner, c.namespaceURI);
        int count = c.index + 1;
        for (pugi::xml_node n = c.node ? c.node.next_sibling() : owner.first_child(); n; n = n.next_sibling())
            count += scan.matches(n, tag);
        c.count = count;
    }
    return c.count;
}
