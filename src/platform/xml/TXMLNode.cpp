#include "platform/xml/TXMLNode.h"
#include "platform/xml/TXMLDocument.h"
#include "platform/xml/XMLScope.h"
#include <charconv>
#include <cstring>
#include <limits>
#include <set>
#include <string>

using namespace xmlscope;

namespace {

// A whole decimal integer within the range, else no value.
std::optional<qint32> parseInteger(const char* text, qint32 lowest, qint32 highest)
{
    const char* end = text + std::strlen(text);
    qint32 value = 0;
    auto [ptr, ec] = std::from_chars(text, end, value);
    if (text == end || ec != std::errc() || ptr != end || value < lowest || value > highest)
        return std::nullopt;
    return value;
}

// Prefixes of the element names and prefixed attribute names of a subtree ("" for unprefixed
// elements), walked in document order by a loop: loaded documents may nest very deeply.
void collectPrefixes(pugi::xml_node top, std::set<std::string>& prefixes)
{
    for (pugi::xml_node n = top; n;) {
        if (n.type() == pugi::node_element) {
            prefixes.emplace(prefixOf(n.name()));
            for (pugi::xml_attribute a = n.first_attribute(); a; a = a.next_attribute()) {
                std::string_view prefix = prefixOf(a.name());
                if (!prefix.empty() && prefix != "xmlns" && prefix != "xml")
                    prefixes.emplace(prefix);
            }
        }
        if (n.first_child()) {
            n = n.first_child();
            continue;
        }
        while (n != top && !n.next_sibling())
            n = n.parent();
        n = n == top ? pugi::xml_node() : n.next_sibling();
    }
}

// An attribute value as UTF-8. XML 1.0 cannot carry control characters other than tab, line
// feed and carriage return, U+FFFE, U+FFFF or a lone surrogate, not even as character
// references: such a value is refused, naming the attribute, instead of being written into a
// malformed document.
class AttributeText {
public:
    AttributeText(const char* attribute, QStringView value)
    {
        const char16_t* text = value.utf16();
        const qsizetype size = value.size();
        if (size <= qsizetype(sizeof(FBytes))) {
            // Printable ASCII, the common case, copied in one plain pass.
            bool other = false;
            for (qsizetype i = 0; i < size; ++i) {
                FBytes[i] = char(text[i]);
                other |= text[i] < 0x20 || text[i] >= 0x80;
            }
            FSize = size_t(size);
            if (!other)
                return;
        }
        bool ascii = true;
        for (qsizetype i = 0; i < size; ++i) {
            const char16_t c = text[i];
            if (c < 0x20 && c != u'\t' && c != u'\n' && c != u'\r')
                refuse(attribute, c);
            if (c < 0x80)
                continue;
            ascii = false;
            if (QChar::isHighSurrogate(c) && i + 1 < size && QChar::isLowSurrogate(text[i + 1]))
                ++i;
            else if (QChar::isSurrogate(c) || c == 0xFFFE || c == 0xFFFF)
                refuse(attribute, c);
        }
        if (!ascii || size > qsizetype(sizeof(FBytes)))
            FUtf8 = value.toUtf8();
    }
    const char* data() const { return FUtf8.isNull() ? FBytes : FUtf8.constData(); }
    size_t size() const { return FUtf8.isNull() ? FSize : size_t(FUtf8.size()); }

private:
    [[noreturn]] static void refuse(const char* attribute, char16_t c)
    {
        throw XmlError(
            QStringLiteral("El valor del atributo \"%1\" lleva el carácter U+%2, que XML no admite")
                .arg(QString::fromUtf8(attribute), QString::number(c, 16).toUpper().rightJustified(4, u'0')));
    }

    char FBytes[256];  // a short value all in ASCII
    size_t FSize = 0;
    QByteArray FUtf8;  // any other
};

}  // namespace

XmlIndexError listIndexError(int index)
{
    return XmlIndexError(QStringLiteral("Índice de lista fuera de límites (%1)").arg(index));
}

int TXMLClassInfo::operationPosition(std::string_view operationName) const
{
    for (int i = 0; i < operationCount; ++i) {
        if (operationName == operations[i].name)
            return i + 1;
    }
    return 0;
}

const TXMLClassInfo* TXMLNode::ClassInfo() const { return FElement ? FDoc->classOf(FNode) : nullptr; }

void TXMLNode::CheckClass(const TXMLClassInfo& info) const
{
    if (ClassInfo() != &info)
        throw XmlCastError(QStringLiteral("Interfaz no soportada: el elemento \"%1\" no es %2")
                               .arg(NodeName(), QString::fromUtf8(info.name)));
}

QString TXMLNode::NodeName() const { return QString::fromUtf8(FNode.name()); }

QString TXMLNode::LocalName() const
{
    std::string_view local = localOf(FNode.name());
    return QString::fromUtf8(local.data(), qsizetype(local.size()));
}

QString TXMLNode::Prefix() const
{
    std::string_view prefix = prefixOf(FNode.name());
    return QString::fromUtf8(prefix.data(), qsizetype(prefix.size()));
}

QString TXMLNode::NamespaceURI() const { return QString::fromUtf8(namespaceOf(FNode)); }

QString TXMLNode::Text() const { return QString::fromUtf8(FNode.text().get()); }

bool TXMLNode::HasAttribute(const QString& name) const { return bool(FNode.attribute(name.toUtf8().constData())); }

QString TXMLNode::Attribute(const QString& name) const
{
    return QString::fromUtf8(FNode.attribute(name.toUtf8().constData()).value());
}

void TXMLNode::SetAttribute(const QString& name, const QString& value)
{
    requireNode();
    const QByteArray key = name.toUtf8();
    const AttributeText text(key.constData(), value);
    pugi::xml_attribute a = FNode.attribute(key.constData());
    if (!a) {
        a = FNode.append_attribute(key.constData());
        FDoc->countAttributeChange();
    }
    a.set_value(text.data(), text.size());
    if (key.startsWith("xmlns"))
        FDoc->attributesChanged();
}

int TXMLNode::ChildCount() const
{
    int count = 0;
    for (pugi::xml_node c = FNode.first_child(); c; c = c.next_sibling())
        count += c.type() == pugi::node_element;
    return count;
}

TXMLNode TXMLNode::ChildNode(int index) const
{
    int i = 0;
    for (pugi::xml_node c = FNode.first_child(); c; c = c.next_sibling()) {
        if (c.type() == pugi::node_element && i++ == index)
            return TXMLNode(FDoc, c);
    }
    throw listIndexError(index);
}

QList<TXMLNode> TXMLNode::ChildNodes() const
{
    QList<TXMLNode> children;
    for (pugi::xml_node c = FNode.first_child(); c; c = c.next_sibling())
        if (c.type() == pugi::node_element)
            children << TXMLNode(FDoc, c);
    return children;
}

TXMLNode TXMLNode::FindChild(const QString& name, const QString& namespaceURI) const
{
    const QByteArray tag = name.toUtf8();
    const QByteArray uri = namespaceURI.toUtf8();
    for (pugi::xml_node c = FNode.first_child(); c; c = c.next_sibling()) {
        if (c.type() == pugi::node_element && tagMatches(c.name(), tag.constData())
            && (uri.isEmpty() || uri == namespaceOf(c)))
            return TXMLNode(FDoc, c);
    }
    return TXMLNode(FDoc, {});
}

TXMLNode TXMLNode::ParentNode() const
{
    pugi::xml_node parent = FNode.parent();
    return TXMLNode(FDoc, parent.type() == pugi::node_element ? parent : pugi::xml_node());
}

TXMLNode TXMLNode::AppendCopy(const TXMLNode& source)
{
    requireNode();
    source.requireNode();
    std::set<std::string> prefixes;
    collectPrefixes(source.FNode, prefixes);
    pugi::xml_node copy = FNode.append_copy(source.FNode);
    // Prefixes the subtree uses but declares above it keep their namespaces where the copy lands.
    for (const std::string& prefix : prefixes) {
        const char* uri = lookupNamespace(source.FNode, prefix);
        if ((prefix.empty() || *uri) && std::strcmp(lookupNamespace(copy, prefix), uri) != 0) {
            const std::string declaration = prefix.empty() ? "xmlns" : "xmlns:" + prefix;
            copy.prepend_attribute(declaration.c_str()).set_value(uri);
        }
    }
    FDoc->attributesChanged();
    return TXMLNode(FDoc, copy);
}

QByteArray TXMLNode::XML() const
{
    QByteArray out;
    if (FElement)
        writeElement(FNode, out);
    return out;
}

inline void TXMLNode::refresh() const
{
    if (FStamp != FDoc->stamp()) {
        FNamespace = nullptr;
        FHint = pugi::xml_attribute();
        FStamp = FDoc->stamp();
    }
}

pugi::xml_attribute TXMLNode::attribute(const char* name) const
{
    if (!FElement)
        return {};
    refresh();
    return FNode.attribute(name, FHint);
}

const char* TXMLNode::namespaceURI() const
{
    refresh();
    if (!FNamespace)
        FNamespace = namespaceOf(FNode);
    return FNamespace;
}

TXMLNode TXMLNode::inNamespace(pugi::xml_node element) const
{
    TXMLNode handle(FDoc, element);
    if (element) {
        handle.FNamespace = namespaceURI();
        handle.FStamp = FStamp;
    }
    return handle;
}

TXMLNode TXMLNode::made(pugi::xml_node element) const
{
    TXMLNode handle = inNamespace(element);
    handle.FMadeMark = FDoc->attributeChanges();
    return handle;
}

QString TXMLNode::attrText(int index) const
{
    return QString::fromUtf8(attribute(FInfo->attributes[index].name).value());
}

void TXMLNode::setAttrText(int index, const QString& value)
{
    requireNode();
    const TXMLAttrInfo& info = FInfo->attributes[index];
    if (value.isEmpty() && info.optional) {
        if (pugi::xml_attribute a = attribute(info.name)) {
            FNode.remove_attribute(a);
            FDoc->attributesChanged();
        }
        return;
    }
    const AttributeText text(info.name, value);
    attributeToSet(index).set_value(text.data(), text.size());
}

pugi::xml_attribute TXMLNode::attributeToSet(int index)
{
    const quint64 bit = index < 64 ? quint64(1) << index : 0;
    const bool known = bit && FMadeMark == FDoc->attributeChanges();
    const char* name = FInfo->attributes[index].name;
    if (!known || (FMadeAttributes & bit)) {
        if (pugi::xml_attribute a = attribute(name))
            return a;
    }
    pugi::xml_attribute a = FNode.append_attribute(name);
    FDoc->countAttributeChange();
    if (known) {
        FMadeAttributes |= bit;
        FMadeMark = FDoc->attributeChanges();
    }
    return a;
}

std::optional<qint16> TXMLNode::attrInt16(int index) const
{
    auto value = parseInteger(attribute(FInfo->attributes[index].name).value(), std::numeric_limits<qint16>::min(),
                              std::numeric_limits<qint16>::max());
    return value ? std::optional<qint16>(qint16(*value)) : std::nullopt;
}

std::optional<qint32> TXMLNode::attrInt32(int index) const
{
    return parseInteger(attribute(FInfo->attributes[index].name).value(), std::numeric_limits<qint32>::min(),
                        std::numeric_limits<qint32>::max());
}

void TXMLNode::setAttrInt(int index, qint32 value)
{
    requireNode();
    attributeToSet(index).set_value(value);
}

TXMLNode TXMLNode::child(int index)
{
    requireNode();
    const char* tag = FInfo->children[index].tag;
    const ChildScan scan(FNode, namespaceURI());
    if (pugi::xml_node c = scan.first(tag))
        return inNamespace(c);
    // It takes this element's prefix, bound here to this element's namespace.
    pugi::xml_node c = createElement(FNode, {}, scan.parentPrefix(), tag, namespaceURI(), true);
    FDoc->changed();
    return made(c);
}

TXMLNode TXMLNode::findChild(int index) const
{
    if (!FElement)
        return TXMLNode(FDoc, {});
    return inNamespace(ChildScan(FNode, namespaceURI()).first(FInfo->children[index].tag));
}

void TXMLNode::requireNode() const
{
    if (!FElement)
        throw XmlError(QStringLiteral("El elemento no existe en el documento"));
}

int TXMLNodeCollection::Count() const { return FElement ? int(items().size()) : 0; }

bool TXMLNodeCollection::unprefixed() const { return prefixOf(FNode.name()).empty(); }

const std::vector<pugi::xml_node>& TXMLNodeCollection::items() const
{
    return FDoc->items(FNode, namespaceURI(), itemTag(), FSlot);
}

TXMLNode TXMLNodeCollection::item(int index) const
{
    if (!FElement || index < 0)
        throw listIndexError(index);
    const std::vector<pugi::xml_node>& list = items();
    if (size_t(index) >= list.size())
        throw listIndexError(index);
    return inNamespace(list[size_t(index)]);
}

TXMLNode TXMLNodeCollection::addItem()
{
    requireNode();
    pugi::xml_node c = createElement(FNode, {}, {}, itemTag(), namespaceURI(), unprefixed());
    FDoc->changed();
    return made(c);
}

TXMLNode TXMLNodeCollection::insertItem(int position)
{
    requireNode();
    if (position < 0)
        throw listIndexError(position);
    // The position is among the items: a list's owner holds other children too.
    const std::vector<pugi::xml_node>& list = items();
    const pugi::xml_node before = size_t(position) < list.size() ? list[size_t(position)] : pugi::xml_node();
    pugi::xml_node c = createElement(FNode, before, {}, itemTag(), namespaceURI(), unprefixed());
    FDoc->changed();
    return made(c);
}

void TXMLNodeCollection::Clear()
{
    if (!FElement)
        return;
    const ChildScan scan(FNode, namespaceURI());
    for (pugi::xml_node c = FNode.first_child(), next; c; c = next) {
        next = c.next_sibling();
        if (scan.matches(c, itemTag()))
            FNode.remove_child(c);
    }
    FDoc->changed();
}

void TXMLNodeCollection::Delete(int index)
{
    FNode.remove_child(item(index).DOMNode());
    FDoc->changed();
}

int TXMLNodeCollection::Remove(const TXMLNode& item)
{
    if (!FElement)
        return -1;
    const ChildScan scan(FNode, namespaceURI());
    int index = 0;
    for (pugi::xml_node c = FNode.first_child(); c; c = c.next_sibling()) {
        if (!scan.matches(c, itemTag()))
            continue;
        if (c == item.DOMNode()) {
            FNode.remove_child(c);
            FDoc->changed();
            return index;
        }
        ++index;
    }
    return -1;
}
