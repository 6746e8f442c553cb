/*
 * Resolves XML prefixes against the xmlns declarations of a pugixml tree, finds child elements by
 * tag and namespace, creates namespaced elements and writes the tree out as UTF-8 bytes. A lookup
 * climbs from an element through its ancestors until one declares the prefix; ChildScan keeps the
 * parent's prefix and namespace so that most children can be matched without that climb. The
 * prefixes and namespaces handed back are views into the tree's own strings or into the caller's
 * tag, not copies, so they must not be kept past a rename, a removal or the end of the document.
 */
#include "platform/xml/XMLScope.h"
#include <cstring>
#include <string>

namespace xmlscope {

namespace {

// The namespace the element itself declares for the prefix, nullptr when it declares none.
const char* declaredAt(pugi::xml_node element, std::string_view prefix)
{
    // pugixml wants a zero-terminated name and the prefix is a view that may stop in the middle of
    // a longer name, so the attribute name is built in a temporary string.
    pugi::xml_attribute declaration =
        prefix.empty() ? element.attribute("xmlns") : element.attribute(("xmlns:" + std::string(prefix)).c_str());
    // An empty declaration (xmlns="") comes back as "" and not as nullptr, so it ends the climb in
    // lookupNamespace and hides an outer default namespace.
    return declaration ? declaration.value() : nullptr;
}

// The first ':' of a name, nullptr when it has none. Names are short: a plain loop beats a
// library call.
const char* colonOf(const char* name)
{
    for (; *name; ++name) {
        if (*name == ':')
            return name;
    }
    return nullptr;
}

}  // namespace

std::string_view prefixOf(const char* name)
{
    const char* colon = colonOf(name);
    return colon ? std::string_view(name, colon - name) : std::string_view();
}

std::string_view localOf(const char* name)
{
    const char* colon = colonOf(name);
    return colon ? std::string_view(colon + 1) : std::string_view(name);
}

bool tagMatches(const char* name, std::string_view tag) { return tagMatches(name, tag, nullptr); }

namespace {

// The text starts with the whole of `start`, and then ends.
bool isWhole(const char* text, std::string_view start)
{
    // A text shorter than the start stops the loop at its terminating zero, which differs from the
    // expected character, so nothing is read beyond it.
    for (char c : start) {
        if (*text++ != c)
            return false;
    }
    return *text == 0;
}

}  // namespace

bool tagMatches(const char* name, std::string_view tag, std::string_view* prefix)
{
    // Most names are the tag itself; tags are short, and names mostly differ early.
    if (isWhole(name, tag)) {
        if (prefix) {
            // The tag may be qualified itself: "cfdi:Concepto" against the same name gives the
            // prefix "cfdi". This view points into the caller's tag, while the one taken further
            // down points into the element's name.
            const size_t colon = tag.find(':');
            *prefix = colon == std::string_view::npos ? std::string_view() : tag.substr(0, colon);
        }
        return true;
    }
    const char* colon = colonOf(name);
    if (prefix)
        *prefix = colon ? std::string_view(name, size_t(colon - name)) : std::string_view();
    // An unqualified tag also matches behind a prefix: "cfdi:Concepto" matches "Concepto", but
    // "a:Concepto" does not match "cfdi:Concepto".
    return colon && isWhole(colon + 1, tag);
}

const char* lookupNamespace(pugi::xml_node element, std::string_view prefix)
{
    if (prefix == "xml")
        return "http://www.w3.org/XML/1998/namespace";
    // The document node above the root is not an element, so the climb ends there, as it does on a
    // null handle.
    for (; element.type() == pugi::node_element; element = element.parent()) {
        if (const char* uri = declaredAt(element, prefix))
            return uri;
    }
    return "";
}

const char* namespaceOf(pugi::xml_node element) { return lookupNamespace(element, prefixOf(element.name())); }

ChildScan::ChildScan(pugi::xml_node parent)
        : FParent(parent), FPrefix(prefixOf(parent.name())), FNamespace(namespaceOf(parent))
{
}

ChildScan::ChildScan(pugi::xml_node parent, const char* parentNamespace)
        : FParent(parent), FPrefix(prefixOf(parent.name())), FNamespace(parentNamespace)
{
}

bool ChildScan::matches(pugi::xml_node child, std::string_view tag) const
{
    std::string_view prefix;
    if (child.type() != pugi::node_element || !tagMatches(child.name(), tag, &prefix))
        return false;
    // The child's own declaration wins over everything above it. Without one, a child sharing the
    // parent's prefix must be in the parent's namespace, and only a different prefix needs the
    // climb from the parent.
    const char* uri = declaredAt(child, prefix);
    if (!uri)
        uri = prefix == FPrefix ? FNamespace : lookupNamespace(FParent, prefix);
    // Equal pointers settle the common case cheaply; the text comparison is still needed because
    // the same namespace can be declared at several places.
    return uri == FNamespace || std::strcmp(uri, FNamespace) == 0;
}

pugi::xml_node ChildScan::first(std::string_view tag) const
{
    for (pugi::xml_node c = FParent.first_child(); c; c = c.next_sibling()) {
        if (matches(c, tag))
            return c;
    }
    return {};
}

pugi::xml_node createElement(pugi::xml_node parent, pugi::xml_node before, std::string_view prefix, const char* tag,
                             const char* namespaceURI, bool inScope)
{
    pugi::xml_node element =
        before ? parent.insert_child_before(pugi::node_element, before) : parent.append_child(pugi::node_element);
    if (prefix.empty())
        element.set_name(tag);
    else
        element.set_name((std::string(prefix) + ':' + tag).c_str());
    // The lookup starts at the parent because the new element carries no declarations yet. An
    // unprefixed element in no namespace under a parent without a default one compares "" with ""
    // and gets no declaration.
    if (!inScope && std::strcmp(lookupNamespace(parent, prefix), namespaceURI) != 0) {
        std::string declaration = prefix.empty() ? "xmlns" : "xmlns:" + std::string(prefix);
        element.append_attribute(declaration.c_str()).set_value(namespaceURI);
    }
    return element;
}

namespace {

constexpr char kDeclaration[] = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
// Without format_no_declaration pugixml would put its own declaration before a document that has
// none, in addition to kDeclaration. A declaration node present in the tree is still written.
constexpr unsigned kFormat = pugi::format_raw | pugi::format_no_declaration;

class ByteWriter : public pugi::xml_writer {
public:
    explicit ByteWriter(QByteArray& out) : FOut(out) {}
    void write(const void* data, size_t size) override { FOut.append(static_cast<const char*>(data), qsizetype(size)); }

private:
    QByteArray& FOut;
};

}  // namespace

void writeDocument(const pugi::xml_document& doc, bool byteOrderMark, QByteArray& out)
{
    // The mark has to precede every other byte, the declaration included. The output is appended
    // to what the array already holds.
    if (byteOrderMark)
        out += "\xEF\xBB\xBF";
    bool declared = false;
    for (pugi::xml_node n = doc.first_child(); n && !declared; n = n.next_sibling())
        declared = n.type() == pugi::node_declaration;
    if (!declared)
        out += kDeclaration;
    ByteWriter writer(out);
    doc.save(writer, "", kFormat, pugi::encoding_utf8);
}

void writeElement(pugi::xml_node element, QByteArray& out)
{
    ByteWriter writer(out);
    element.print(writer, "", kFormat, pugi::encoding_utf8);
}

}  // namespace xmlscope
