#include "platform/xml/XMLScope.h"
#include <cstring>
#include <string>

namespace xmlscope {

namespace {

// The namespace the element itself declares for the prefix, nullptr when it declares none.
const char* declaredAt(pugi::xml_node element, std::string_view prefix)
{
    pugi::xml_attribute declaration =
        prefix.empty() ? element.attribute("xmlns") : element.attribute(("xmlns:" + std::string(prefix)).c_str());
    return declaration ? declaration.value() : nullptr;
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

bool tagMatches(const char* name, std::string_view tag) { return tagMatches(name, tag, nullptr); }

bool tagMatches(const char* name, std::string_view tag, std::string_view* prefix)
{
    // Most names are the tag itself.
    if (std::strncmp(name, tag.data(), tag.size()) == 0 && name[tag.size()] == 0) {
        if (prefix)
            *prefix = prefixOf(name);
        return true;
    }
    const char* colon = std::strchr(name, ':');
    if (prefix)
        *prefix = colon ? std::string_view(name, size_t(colon - name)) : std::string_view();
    return colon && std::strncmp(colon + 1, tag.data(), tag.size()) == 0 && colon[1 + tag.size()] == 0;
}

const char* lookupNamespace(pugi::xml_node element, std::string_view prefix)
{
    if (prefix == "xml")
        return "http://www.w3.org/XML/1998/namespace";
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
    const char* uri = declaredAt(child, prefix);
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
                             std::string_view tag, const char* namespaceURI, const char* parentNamespace)
{
    std::string name(prefix);
    if (!name.empty())
        name += ':';
    name += tag;
    pugi::xml_node element =
        before ? parent.insert_child_before(pugi::node_element, before) : parent.append_child(pugi::node_element);
    element.set_name(name.c_str());
    const bool inScope =
        parentNamespace && prefix == prefixOf(parent.name()) && std::strcmp(parentNamespace, namespaceURI) == 0;
    if (!inScope && std::strcmp(lookupNamespace(parent, prefix), namespaceURI) != 0) {
        std::string declaration = prefix.empty() ? "xmlns" : "xmlns:" + std::string(prefix);
        element.append_attribute(declaration.c_str()).set_value(namespaceURI);
    }
    return element;
}

namespace {

constexpr char kDeclaration[] = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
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
