/*
 * Implements the element handle and the tag collection that the bindings use over a pugixml tree.
 * Typed accessors take an index into the tables of the class info, which gives the attribute or
 * tag name to look for. An empty handle reads as empty text or a zero count, while setters and
 * creators call requireNode first and raise. Collections read item lists that the document caches
 * by owner and tag, so code that adds or removes elements must call FDoc->changed() before the
 * lists are read again.
 */
#include "cfdi/schemas/TXMLNode.h"
#include "cfdi/schemas/TXMLDocument.h"
#include "cfdi/schemas/XMLScope.h"
#include <charconv>
#include <cstring>
#include <limits>
#include <string>

using namespace xmlscope;

namespace {

// A whole decimal integer within the range, else no value.
std::optional<qint32> parseInteger(const char* text, qint32 lowest, qint32 highest)
{
    const char* end = text + std::strlen(text);
    qint32 value = 0;
    auto [ptr, ec] = std::from_chars(text, end, value);
    // The whole text must be consumed: "12x" stops at the x and gives no value, and neither do "",
    // "+5" or " 5", since from_chars skips no plus sign or blank. "40000" parses but fails the
    // range check when the caller passes the qint16 limits.
    if (text == end || ec != std::errc() || ptr != end || value < lowest || value > highest)
        return std::nullopt;
    return value;
}

XmlIndexError indexError(int index)
{
    return XmlIndexError(QStringLiteral("Índice de lista fuera de límites (%1)").arg(index));
}

}  // namespace

int TXMLClassInfo::operationPosition(std::string_view operationName) const
{
    // Positions start at 1, which leaves 0 free to mean an unknown name.
    for (int i = 0; i < operationCount; ++i) {
        if (operationName == operations[i].name)
            return i + 1;
    }
    return 0;
}

const TXMLClassInfo* TXMLNode::ClassInfo() const
{
    return FNode ? FDoc->classOf(FNode) : nullptr;
}

void TXMLNode::CheckClass(const TXMLClassInfo& info) const
{
    // Classes are compared by address, so each needs one single TXMLClassInfo object. An empty
    // handle has a null class and fails here too.
    if (ClassInfo() != &info)
        throw XmlCastError(QStringLiteral("Interfaz no soportada: el elemento \"%1\" no es %2")
                               .arg(NodeName(), QString::fromUtf8(info.name)));
}

QString TXMLNode::NodeName() const
{
    return QString::fromUtf8(FNode.name());
}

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

QString TXMLNode::NamespaceURI() const
{
    return QString::fromUtf8(namespaceOf(FNode));
}

QString TXMLNode::Text() const
{
    // Gives only the first text or CDATA child: "x" for an element holding x, a child element and
    // then y.
    return QString::fromUtf8(FNode.text().get());
}

bool TXMLNode::HasAttribute(const QString& name) const
{
    return bool(FNode.attribute(name.toUtf8().constData()));
}

QString TXMLNode::Attribute(const QString& name) const
{
    // An absent attribute and an empty one both read as ""; HasAttribute tells them apart.
    return QString::fromUtf8(FNode.attribute(name.toUtf8().constData()).value());
}

void TXMLNode::SetAttribute(const QString& name, const QString& value)
{
    requireNode();
    const QByteArray key = name.toUtf8();
    pugi::xml_attribute a = FNode.attribute(key.constData());
    if (!a)
        a = FNode.append_attribute(key.constData());
    const QByteArray text = value.toUtf8();
    a.set_value(text.constData(), size_t(text.size()));
    // A namespace declaration can change which children belong to a collection, so the cached
    // lists are dropped; other attributes cannot affect them.
    if (key.startsWith("xmlns"))
        FDoc->changed();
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
        // The counter moves on elements only, because the type test comes first: among text, A, a
        // comment and B, index 1 is B. A negative index never matches and ends in the exception.
        if (c.type() == pugi::node_element && i++ == index)
            return TXMLNode(FDoc, c);
    }
    throw indexError(index);
}

TXMLNode TXMLNode::FindChild(const QString& name, const QString& namespaceURI) const
{
    const QByteArray tag = name.toUtf8();
    const QByteArray uri = namespaceURI.toUtf8();
    for (pugi::xml_node c = FNode.first_child(); c; c = c.next_sibling()) {
        // The name may be given with or without its prefix, and an empty namespace accepts any.
        // The first match in document order wins; with none the caller gets an empty handle, which
        // it must test.
        if (c.type() == pugi::node_element && tagMatches(c.name(), tag.constData())
            && (uri.isEmpty() || uri == namespaceOf(c)))
            return TXMLNode(FDoc, c);
    }
    return TXMLNode(FDoc, {});
}

TXMLNode TXMLNode::ParentNode() const
{
    pugi::xml_node parent = FNode.parent();
    // The parent of the root is the document node, not an element, so the root gets an empty
    // handle.
    return TXMLNode(FDoc, parent.type() == pugi::node_element ? parent : pugi::xml_node());
}

TXMLNode TXMLNode::AppendCopy(const TXMLNode& source)
{
    requireNode();
    source.requireNode();
    const char* uri = namespaceOf(source.FNode);
    pugi::xml_node copy = FNode.append_copy(source.FNode);
    std::string_view prefix = prefixOf(copy.name());
    // The copy may use a prefix declared on an ancestor of the source, and that declaration does
    // not come along. If the prefix now resolves differently, for example to "" under the new
    // parent, the original namespace is declared on the copy itself.
    if (std::strcmp(namespaceOf(copy), uri) != 0) {
        std::string declaration = prefix.empty() ? "xmlns" : "xmlns:" + std::string(prefix);
        copy.prepend_attribute(declaration.c_str()).set_value(uri);
    }
    FDoc->changed();
    return TXMLNode(FDoc, copy);
}

QByteArray TXMLNode::XML() const
{
    QByteArray out;
    if (FNode)
        writeElement(FNode, out);
    return out;
}

QString TXMLNode::attrText(int index) const
{
    return QString::fromUtf8(FNode.attribute(FInfo->attributes[index].name).value());
}

void TXMLNode::setAttrText(int index, const QString& value)
{
    requireNode();
    const TXMLAttrInfo& info = FInfo->attributes[index];
    pugi::xml_attribute a = FNode.attribute(info.name);
    // Empty text removes an optional attribute, but a required one is kept or created with an
    // empty value.
    if (value.isEmpty() && info.optional) {
        if (a)
            FNode.remove_attribute(a);
        return;
    }
    if (!a)
        a = FNode.append_attribute(info.name);
    const QByteArray text = value.toUtf8();
    a.set_value(text.constData(), size_t(text.size()));
}

std::optional<qint16> TXMLNode::attrInt16(int index) const
{
    // An absent attribute reads as "", which does not parse, so it gives no value instead of 0.
    auto value = parseInteger(FNode.attribute(FInfo->attributes[index].name).value(),
                              std::numeric_limits<qint16>::min(), std::numeric_limits<qint16>::max());
    return value ? std::optional<qint16>(qint16(*value)) : std::nullopt;
}

std::optional<qint32> TXMLNode::attrInt32(int index) const
{
    return parseInteger(FNode.attribute(FInfo->attributes[index].name).value(),
                        std::numeric_limits<qint32>::min(), std::numeric_limits<qint32>::max());
}

void TXMLNode::setAttrInt(int index, qint32 value)
{
    requireNode();
    const char* name = FInfo->attributes[index].name;
    pugi::xml_attribute a = FNode.attribute(name);
    if (!a)
        a = FNode.append_attribute(name);
    a.set_value(value);
}

pugi::xml_node TXMLNode::child(int index)
{
    // Looks for the child and creates it when missing, so merely asking for it can change the
    // tree; findChild looks without creating.
    requireNode();
    const char* tag = FInfo->children[index].tag;
    ChildScan scan(FNode);
    pugi::xml_node c = scan.first(tag);
    if (!c) {
        // The new element takes its parent's prefix: tag "Emisor" under "cfdi:Comprobante" becomes
        // "cfdi:Emisor", in the same namespace and with no new declaration.
        c = createElement(FNode, {}, prefixOf(FNode.name()), tag, scan.parentNamespace());
        FDoc->changed();
    }
    return c;
}

pugi::xml_node TXMLNode::findChild(int index) const
{
    return FNode ? ChildScan(FNode).first(FInfo->children[index].tag) : pugi::xml_node();
}

void TXMLNode::requireNode() const
{
    if (!FNode)
        throw XmlError(QStringLiteral("El elemento no existe en el documento"));
}

int TXMLNodeCollection::Count() const
{
    return FNode ? int(FDoc->items(FNode, itemTag()).size()) : 0;
}

pugi::xml_node TXMLNodeCollection::item(int index) const
{
    if (!FNode)
        throw indexError(index);
    const std::vector<pugi::xml_node>& all = FDoc->items(FNode, itemTag());
    if (index < 0 || index >= int(all.size()))
        throw indexError(index);
    return all[size_t(index)];
}

pugi::xml_node TXMLNodeCollection::addItem()
{
    // No element count reaches this position, so insertItem finds no element to insert before and
    // appends.
    return insertItem(std::numeric_limits<int>::max());
}

pugi::xml_node TXMLNodeCollection::insertItem(int position)
{
    requireNode();
    if (position < 0)
        throw indexError(position);
    pugi::xml_node before = FNode.first_child();
    // The position counts child elements of every tag, not just this collection's items: 1 inserts
    // before the second child element whatever it is. A position past the end appends.
    for (int i = 0; before; before = before.next_sibling()) {
        if (before.type() == pugi::node_element && i++ == position)
            break;
    }
    // Unlike child(), this passes no prefix. Under a prefixed parent whose namespace is not also
    // the default one, createElement therefore declares it with xmlns on the item.
    pugi::xml_node c = createElement(FNode, before, {}, itemTag(), namespaceOf(FNode));
    FDoc->changed();
    return c;
}

void TXMLNodeCollection::Clear()
{
    if (!FNode)
        return;
    const std::vector<pugi::xml_node> all = FDoc->items(FNode, itemTag());
    for (pugi::xml_node c : all)
        FNode.remove_child(c);
    // The cached list still holds handles of the removed elements, so it must go before the next
    // read.
    FDoc->changed();
}

void TXMLNodeCollection::Delete(int index)
{
    // item() checks the index and raises before anything is removed, so a bad index leaves the
    // tree untouched.
    FNode.remove_child(item(index));
    FDoc->changed();
}

int TXMLNodeCollection::Remove(const TXMLNode& item)
{
    if (!FNode)
        return -1;
    const std::vector<pugi::xml_node>& all = FDoc->items(FNode, itemTag());
    for (size_t i = 0; i < all.size(); ++i) {
        // Matches the very same element, not one with equal content.
        if (all[i] == item.DOMNode()) {
            FNode.remove_child(all[i]);
            // This destroys the list that "all" refers to, so the loop must not go on; only the
            // index held before the removal is returned.
            FDoc->changed();
            return int(i);
        }
    }
    return -1;
}
