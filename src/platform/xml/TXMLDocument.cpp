#include "platform/xml/TXMLDocument.h"
#include "platform/xml/XMLScope.h"
#include "platform/xml/XmlParse.h"
#include <QFile>
#include <QVarLengthArray>
#include <algorithm>

using namespace xmlscope;

namespace {

// Everything a stamped document holds is kept, whitespace and line ends included, so that a
// document loaded and written back is the same text.
constexpr unsigned kParseFlags = pugi::parse_cdata | pugi::parse_escapes | pugi::parse_wconv_attribute
                                 | pugi::parse_declaration | pugi::parse_comments | pugi::parse_pi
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
    if (const auto fault = xmlparse::load(FDom, text.constData() + skip, size_t(text.size() - skip), kParseFlags))
        throw XmlError(*fault);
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

TXMLNode TXMLDocument::BindRoot(const char* tag, const char* namespaceURI, const TXMLClassInfo* cls,
                                const char* newRootTag)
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
        const char* name = newRootTag ? newRootTag : tag;
        root = createElement(FDom, {}, prefixOf(name), localOf(name).data(), namespaceURI);  // the end of `name`
        changed();
    }
    return TXMLNode(this, root);
}

const TXMLClassInfo* TXMLDocument::classOf(pugi::xml_node element) const
{
    // From the root down to the element, each class naming its children's: a loop, since loaded
    // documents may nest deeper than a call stack reaches.
    QVarLengthArray<pugi::xml_node, 32> path;
    for (pugi::xml_node e = element; e.type() == pugi::node_element; e = e.parent())
        path.append(e);
    if (path.isEmpty() || path.last().parent().type() != pugi::node_document)
        return nullptr;
    const pugi::xml_node root = path.last();
    const char* uri = namespaceOf(root);
    const TXMLClassInfo* cls = nullptr;
    for (const Registration& r : FRoots) {
        if (tagMatches(root.name(), r.tag) && r.namespaceURI == uri) {
            cls = r.cls;
            break;
        }
    }
    // A child matches only in its parent's namespace, so the whole path stays in the root's.
    for (qsizetype i = path.size() - 2; cls && i >= 0; --i) {
        const ChildScan scan(path[i + 1], uri);
        const TXMLClassInfo* owner = cls;
        cls = nullptr;
        for (int c = 0; c < owner->childCount && !cls; ++c) {
            if (scan.matches(path[i], owner->children[c].tag))
                cls = owner->children[c].cls;
        }
    }
    return cls;
}

const std::vector<pugi::xml_node>& TXMLDocument::items(pugi::xml_node owner, const char* namespaceURI, const char* tag,
                                                       unsigned& slot) const
{
    const void* id = owner.internal_object();
    ItemList* list = slot < FItems.size() ? &FItems[slot] : &FItems[0];
    if (list->owner != id || list->tag != tag) {
        list = std::min_element(FItems.begin(), FItems.end(),
                                [](const ItemList& a, const ItemList& b) { return a.used < b.used; });
        for (ItemList& l : FItems) {
            if (l.owner == id && l.tag == tag)
                list = &l;
        }
        slot = unsigned(list - FItems.data());
    }
    list->used = ++FClock;
    if (list->owner != id || list->tag != tag) {
        list->owner = id;
        list->tag = tag;
        list->items.clear();
        const ChildScan scan(owner, namespaceURI);
        for (pugi::xml_node c = owner.first_child(); c; c = c.next_sibling()) {
            if (scan.matches(c, tag))
                list->items.push_back(c);
        }
    }
    return list->items;
}
