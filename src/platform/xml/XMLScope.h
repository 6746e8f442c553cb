#pragma once
#include <QByteArray>
#include <pugixml.hpp>
#include <string_view>

// Namespaces over pugixml, which knows none: prefixes are resolved from the xmlns declarations
// in scope, and elements match a tag by qualified or local name within a namespace.
namespace xmlscope {

std::string_view prefixOf(const char* name);
std::string_view localOf(const char* name);
bool tagMatches(const char* name, std::string_view tag);
// The same, also giving the name's prefix.
bool tagMatches(const char* name, std::string_view tag, std::string_view* prefix);

// The namespace bound to the prefix ("" for the default) at the element; "" when none is.
const char* lookupNamespace(pugi::xml_node element, std::string_view prefix);
const char* namespaceOf(pugi::xml_node element);

// Walks the child elements of a parent whose namespace is known, matching tag and namespace.
class ChildScan {
public:
    explicit ChildScan(pugi::xml_node parent);
    ChildScan(pugi::xml_node parent, const char* parentNamespace);
    const char* parentNamespace() const { return FNamespace; }
    std::string_view parentPrefix() const { return FPrefix; }
    bool matches(pugi::xml_node child, std::string_view tag) const;
    pugi::xml_node first(std::string_view tag) const;

private:
    pugi::xml_node FParent;
    std::string_view FPrefix;
    const char* FNamespace;
};

// A new element named prefix:tag in the namespace, placed before `before` (appended when null);
// it declares the namespace itself unless the prefix is bound to it at that place, which a
// caller that knows it tells through `inScope`.
pugi::xml_node createElement(pugi::xml_node parent, pugi::xml_node before, std::string_view prefix, const char* tag,
                             const char* namespaceURI, bool inScope = false);

// The one spelling of the documents written: UTF-8, no indentation, attributes and elements in
// document order. writeDocument adds the XML declaration when the document carries none.
void writeDocument(const pugi::xml_document& doc, bool byteOrderMark, QByteArray& out);
void writeElement(pugi::xml_node element, QByteArray& out);

}  // namespace xmlscope
