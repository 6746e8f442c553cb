/*
 * Adds namespace handling to pugixml, which treats names and xmlns attributes as plain text. A
 * name is split at its colon, and its prefix is resolved by climbing from the element through its
 * ancestors to the nearest declaration. ChildScan resolves the parent once and reuses that for its
 * children, and createElement uses the same lookup to declare a namespace only where needed. The
 * writers append unindented UTF-8 to the caller's byte array.
 */
#include "cfdi/schemas/XMLScope.h"
#include <cstring>
#include <string>

namespace xmlscope {

namespace {

// The namespace the element itself declares for the prefix, nullptr when it declares none.
const char* declaredAt(pugi::xml_node element, std::string_view prefix)
{
    for (pugi::xml_attribute a = element.first_attribute(); a; a = a.next_attribute()) {
        const char* name = a.name();
        if (std::strncmp(name, "xmlns", 5) != 0)
            continue;
        // An empty prefix needs exactly "xmlns"; prefix "cfdi" needs "xmlns:cfdi", whose text from
        // position 6 is compared.
        if (prefix.empty() ? name[5] == '\0' : (name[5] == ':' && prefix == name + 6))
            return a.value();
    }
    return nullptr;
}

}  // namespace

std::string_view prefixOf(const char* name)
{
    const char* colon = std::strchr(name, ':');
    return colon ? std::string_view(name, colon - name) : std::string_view();
}

std::string_view localOf(const char* name)
{
    const char* colon = std::strchr(name, ':');
    return colon ? std::string_view(colon + 1) : std::string_view(name);
}

bool tagMatches(const char* name, std::string_view tag)
{
    // "cfdi:Emisor" is matched by both "cfdi:Emisor" and "Emisor"; namespaces are left to the
    // caller.
    return tag == name || tag == localOf(name);
}

const char* lookupNamespace(pugi::xml_node element, std::string_view prefix)
{
    // The XML standard binds this prefix without any declaration.
    if (prefix == "xml")
        return "http://www.w3.org/XML/1998/namespace";
    // The nearest declaration wins, even xmlns="", whose empty value is returned as found. The
    // climb ends at the document node, which is not an element.
    for (; element.type() == pugi::node_element; element = element.parent()) {
        if (const char* uri = declaredAt(element, prefix))
            return uri;
    }
    return "";
}

const char* namespaceOf(pugi::xml_node element)
{
    return lookupNamespace(element, prefixOf(element.name()));
}

ChildScan::ChildScan(pugi::xml_node parent)
    : FParent(parent), FPrefix(prefixOf(parent.name())), FNamespace(namespaceOf(parent))
{
}

bool ChildScan::matches(pugi::xml_node child, std::string_view tag) const
{
    if (child.type() != pugi::node_element || !tagMatches(child.name(), tag))
        return false;
    std::string_view prefix = prefixOf(child.name());
    const char* uri = declaredAt(child, prefix);
    // The child's own declaration comes first because it overrides outer ones. Without it, a child
    // sharing the parent's prefix has the parent's namespace, which saves climbing the tree for
    // each sibling.
    if (!uri)
        uri = prefix == FPrefix ? FNamespace : lookupNamespace(FParent, prefix);
    return std::strcmp(uri, FNamespace) == 0;
}

pugi::xml_node ChildScan::first(std::string_view tag) const
{
    for (pugi::xml_node c = FParent.first_child(); c; c = c.next_sibling()) {
        if (matches(c, tag))
            return c;
    }
    return {};
}

pugi::xml_node createElement(pugi::xml_node parent, pugi::xml_node before, std::string_view prefix,
                             std::string_view tag, const char* namespaceURI)
{
    std::string name(prefix);
    if (!name.empty())
        name += ':';
    name += tag;
    pugi::xml_node element = before ? parent.insert_child_before(pugi::node_element, before)
                                    : parent.append_child(pugi::node_element);
    element.set_name(name.c_str());
    // Looked up from the parent because the new element declares nothing yet. A prefix that
    // already resolves to the wanted namespace gets no repeated declaration.
    if (std::strcmp(lookupNamespace(parent, prefix), namespaceURI) != 0) {
        std::string declaration = prefix.empty() ? "xmlns" : "xmlns:" + std::string(prefix);
        element.append_attribute(declaration.c_str()).set_value(namespaceURI);
    }
    return element;
}

namespace {

constexpr char kDeclaration[] = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
// Raw format adds no indentation or line breaks, and the second flag keeps pugixml from adding a
// declaration of its own.
constexpr unsigned kFormat = pugi::format_raw | pugi::format_no_declaration;

class ByteWriter : public pugi::xml_writer {
public:
    explicit ByteWriter(QByteArray& out) : FOut(out) {}
    // The text arrives in chunks, so each is appended and none may replace the earlier ones.
    void write(const void* data, size_t size) override
    {
        FOut.append(static_cast<const char*>(data), qsizetype(size));
    }

private:
    QByteArray& FOut;
};

}  // namespace

void writeDocument(const pugi::xml_document& doc, bool byteOrderMark, QByteArray& out)
{
    if (byteOrderMark)
        out += "\xEF\xBB\xBF";
    bool declared = false;
    // A declaration node in the tree is written by save() as it stands; kDeclaration is put in
    // only when there is none, so the output never carries two.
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
