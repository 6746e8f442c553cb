// Generates the typed classes of one XML binding module from its description file.
//
// Description format (one module per file, '#' starts a comment line):
//   module <name> <root accessor> <root tag> <schema> [<tag of a new root>]
//   <Tag>[*][=<TypeName>] <attribute> ...      one element; two more spaces of indent per level
//   + <attribute> ...                          more attributes of the element above
// An attribute is its XML name, then ":int16" or ":int32" for a typed one, then "?" when it is
// optional. "*" marks a repeated element. An element whose only child is a repeated one is a
// collection of it; a repeated child of any other element is reached through a list class.
// "=TypeName" names the class after a schema type ("TXMLT_" + name) instead of the element path;
// a later element of the same type gives only the tag and the "=TypeName".
// <schema> names the row of cfdi/records/CfdiNamespaces.h that holds the module's namespace. The
// root tag is the one a document's root is bound by (a prefixed tag by its qualified name only,
// a bare one by its local name whatever its prefix); a new root is created with it, or with the
// tag given last.
//
// Usage: cfdi_bindgen <description> <header out> <source out>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Attr {
    std::string xml;
    std::string code;
    std::string type = "Text";
    bool optional = false;
};

enum class Kind { Node, Collection, List };

struct Cls;

struct ChildRef {
    std::string tag;
    Cls* cls;
    bool repeated;
};

struct Cls {
    std::string name;
    std::string element;
    Kind kind = Kind::Node;
    std::vector<Attr> attrs;
    std::vector<ChildRef> children;  // a collection or list: its one item
    Cls* list = nullptr;             // the list class over this class's elements, when repeated
    bool emitted = false;
};

struct Elem {
    std::string tag;
    bool repeated = false;
    std::string typeName;
    std::vector<Attr> attrs;
    std::vector<std::unique_ptr<Elem>> kids;
    int indent = 0;
};

struct Op {
    std::string kind;
    std::string name;
    int index;
};

[[noreturn]] void fail(const std::string& message)
{
    std::cerr << "cfdi_bindgen: " << message << "\n";
    std::exit(1);
}

// C++ identifier for an XML name that may carry Spanish letters (Año -> Anio).
std::string identifier(const std::string& xml)
{
    static const std::map<std::string, std::string> letters = {
        {"ñ", "ni"}, {"Ñ", "Ni"}, {"á", "a"}, {"é", "e"}, {"í", "i"}, {"ó", "o"}, {"ú", "u"},
        {"Á", "A"},  {"É", "E"},  {"Í", "I"}, {"Ó", "O"}, {"Ú", "U"}, {"ü", "u"}, {"Ü", "U"}};
    std::string out;
    for (size_t i = 0; i < xml.size();) {
        unsigned char c = xml[i];
        if (c < 0x80) {
            out += std::isalnum(c) ? char(c) : '_';
            ++i;
            continue;
        }
        auto it = letters.find(xml.substr(i, 2));
        if (it == letters.end())
            fail("no identifier for the name " + xml);
        out += it->second;
        i += 2;
    }
    return out;
}

Attr parseAttr(std::string token)
{
    Attr a;
    if (!token.empty() && token.back() == '?') {
        a.optional = true;
        token.pop_back();
    }
    size_t colon = token.find(':');
    if (colon != std::string::npos) {
        std::string type = token.substr(colon + 1);
        if (type == "int16")
            a.type = "Int16";
        else if (type == "int32")
            a.type = "Int32";
        else
            fail("unknown attribute type " + type);
        token.resize(colon);
    }
    a.xml = token;
    a.code = identifier(token);
    return a;
}

struct Module {
    std::string name, accessor, rootTag, schema, newRootTag;
    std::unique_ptr<Elem> root;
};

Module parse(std::istream& in)
{
    Module m;
    std::vector<Elem*> stack;
    Elem* last = nullptr;
    std::string line;
    int lineNo = 0;
    while (std::getline(in, line)) {
        ++lineNo;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        size_t indent = line.find_first_not_of(' ');
        if (indent == std::string::npos || line[indent] == '#')
            continue;
        std::istringstream words(line);
        std::string first;
        words >> first;
        if (first == "module") {
            words >> m.name >> m.accessor >> m.rootTag >> m.schema >> m.newRootTag;
            if (m.schema.empty())
                fail("line " + std::to_string(lineNo) + ": incomplete module line");
            if (identifier(m.schema) != m.schema)
                fail("line " + std::to_string(lineNo) + ": the schema is the name of a row of CfdiNamespaces.h");
            if (m.newRootTag.empty())
                m.newRootTag = m.rootTag;
            continue;
        }
        std::string token;
        if (first == "+") {
            if (!last)
                fail("line " + std::to_string(lineNo) + ": continuation without an element");
            while (words >> token)
                last->attrs.push_back(parseAttr(token));
            continue;
        }
        auto e = std::make_unique<Elem>();
        e->indent = int(indent);
        size_t eq = first.find('=');
        if (eq != std::string::npos) {
            e->typeName = first.substr(eq + 1);
            first.resize(eq);
        }
        if (!first.empty() && first.back() == '*') {
            e->repeated = true;
            first.pop_back();
        }
        e->tag = first;
        while (words >> token)
            e->attrs.push_back(parseAttr(token));
        while (!stack.empty() && stack.back()->indent >= e->indent)
            stack.pop_back();
        last = e.get();
        if (stack.empty()) {
            if (m.root)
                fail("line " + std::to_string(lineNo) + ": a second root element");
            m.root = std::move(e);
            stack.push_back(last);
        } else {
            stack.back()->kids.push_back(std::move(e));
            stack.push_back(last);
        }
    }
    if (m.name.empty() || !m.root)
        fail("no module line or no root element");
    return m;
}

class Builder {
public:
    std::vector<std::unique_ptr<Cls>> classes;
    std::map<std::string, Cls*> byName;

    Cls* build(const Elem& e, const std::string& path)
    {
        const std::string name = e.typeName.empty() ? "TXML" + path : "TXML" + e.typeName;
        if (auto it = byName.find(name); it != byName.end()) {
            if (!e.attrs.empty() || !e.kids.empty())
                fail("class " + name + " is described twice");
            return it->second;
        }
        Cls* c = add(name);
        c->element = e.tag;
        c->attrs = e.attrs;
        if (e.kids.size() == 1 && e.kids[0]->repeated) {
            c->kind = Kind::Collection;
            const Elem& item = *e.kids[0];
            c->children.push_back({item.tag, build(item, path + "_" + identifier(item.tag)), true});
            return c;
        }
        for (const auto& kid : e.kids) {
            Cls* k = build(*kid, path + "_" + identifier(kid->tag));
            c->children.push_back({kid->tag, k, kid->repeated});
            if (kid->repeated && !k->list) {
                k->list = add(k->name + "List");
                k->list->kind = Kind::List;
                k->list->children.push_back({kid->tag, k, true});
            }
        }
        return c;
    }

private:
    Cls* add(const std::string& name)
    {
        classes.push_back(std::make_unique<Cls>());
        Cls* c = classes.back().get();
        c->name = name;
        byName[name] = c;
        return c;
    }
};

// Own operations of a class, in the order callers address them by position.
std::vector<Op> operations(const Cls& c)
{
    std::vector<Op> ops;
    auto getters = [&] {
        for (size_t i = 0; i < c.attrs.size(); ++i)
            ops.push_back({"GetAttribute", "Get_" + c.attrs[i].code, int(i)});
    };
    auto setters = [&] {
        for (size_t i = 0; i < c.attrs.size(); ++i)
            ops.push_back({"SetAttribute", "Set_" + c.attrs[i].code, int(i)});
    };
    switch (c.kind) {
    case Kind::Node:
        getters();
        for (size_t i = 0; i < c.children.size(); ++i)
            ops.push_back(
                {c.children[i].repeated ? "GetList" : "GetChild", "Get_" + identifier(c.children[i].tag), int(i)});
        setters();
        break;
    case Kind::Collection:
        getters();
        ops.push_back({"GetItem", "Get_" + identifier(c.children[0].tag), 0});
        setters();
        ops.push_back({"Add", "Add", -1});
        ops.push_back({"Insert", "Insert", -1});
        break;
    case Kind::List:
        ops.push_back({"Add", "Add", -1});
        ops.push_back({"Insert", "Insert", -1});
        ops.push_back({"GetItem", "Get_Item", -1});
        break;
    }
    return ops;
}

std::string interfaceName(const std::string& cls) { return "I" + cls.substr(1); }

void emitClass(std::ostream& h, const Cls& c)
{
    const bool isNode = c.kind == Kind::Node;
    const std::string base = isNode ? "TXMLNode" : "TXMLNodeCollection";
    h << "class " << c.name << " : public " << base << " {\npublic:\n"
      << "    static const TXMLClassInfo Info;\n"
      << "    " << c.name << "() = default;\n"
      << "    // Unchecked: takes any handle as this class (xml_cast checks).\n"
      << "    explicit " << c.name << "(const TXMLNode& node) : " << base << "(node, &Info) {}\n";
    std::vector<std::string> finders;
    for (const Op& op : operations(c)) {
        const Attr* a = op.index >= 0 && (op.kind == "GetAttribute" || op.kind == "SetAttribute")
                            ? &c.attrs[size_t(op.index)]
                            : nullptr;
        const Cls* item = c.children.empty() ? nullptr : c.children[0].cls;
        const std::string idx = std::to_string(op.index);
        h << "    ";
        if (op.kind == "GetAttribute") {
            if (a->type == "Text")
                h << "QString " << op.name << "() const { return attrText(" << idx << "); }\n";
            else
                h << "std::optional<q" << (a->type == "Int16" ? "int16" : "int32") << "> " << op.name
                  << "() const { return attr" << a->type << "(" << idx << "); }\n";
        } else if (op.kind == "SetAttribute") {
            if (a->type == "Text")
                h << "void " << op.name << "(const QString& value) { setAttrText(" << idx << ", value); }\n";
            else
                h << "void " << op.name << "(q" << (a->type == "Int16" ? "int16" : "int32") << " value) { setAttrInt("
                  << idx << ", value); }\n";
        } else if (op.kind == "GetChild") {
            const std::string& type = c.children[size_t(op.index)].cls->name;
            h << type << " " << op.name << "() { return " << type << "(child(" << idx << ")); }\n";
            finders.push_back(type + " Find_" + op.name.substr(4) + "() const { return " + type + "(findChild(" + idx
                              + ")); }");
        } else if (op.kind == "GetList") {
            const std::string& list = c.children[size_t(op.index)].cls->list->name;
            h << list << " " << op.name << "() const { return " << list << "(*this); }\n";
        } else if (op.kind == "GetItem") {
            h << item->name << " " << op.name << "(int index) const { return " << item->name << "(item(index)); }\n";
        } else if (op.kind == "Add") {
            h << item->name << " Add() { return " << item->name << "(addItem()); }\n";
        } else {
            h << item->name << " Insert(int index) { return " << item->name << "(insertItem(index)); }\n";
        }
    }
    if (!finders.empty()) {
        h << "    // Lookups that create nothing: a null handle when the element is absent.\n";
        for (const std::string& f : finders)
            h << "    " << f << "\n";
    }
    h << "};\nusing " << interfaceName(c.name) << " = " << c.name << ";\n\n";
}

void emitInfo(std::ostream& s, const Cls& c)
{
    const std::string attrs = c.attrs.empty() ? "nullptr" : "kAttributes_" + c.name;
    const std::string children = c.children.empty() ? "nullptr" : "kChildren_" + c.name;
    const std::vector<Op> ops = operations(c);
    const std::string opsName = ops.empty() ? "nullptr" : "kOperations_" + c.name;
    s << "namespace {\n";
    if (!c.attrs.empty()) {
        s << "const TXMLAttrInfo " << attrs << "[] = {\n";
        for (const Attr& a : c.attrs)
            s << "    {\"" << a.xml << "\", TXMLAttrType::" << a.type << ", " << (a.optional ? "true" : "false")
              << "},\n";
        s << "};\n";
    }
    if (!c.children.empty()) {
        s << "const TXMLChildInfo " << children << "[] = {\n";
        for (const ChildRef& r : c.children)
            s << "    {\"" << r.tag << "\", &" << r.cls->name << "::Info, " << (r.repeated ? "true" : "false")
              << "},\n";
        s << "};\n";
    }
    if (!ops.empty()) {
        s << "const TXMLOperation " << opsName << "[] = {\n";
        for (const Op& op : ops)
            s << "    {TXMLOperationKind::" << op.kind << ", \"" << op.name << "\", " << op.index << "},\n";
        s << "};\n";
    }
    s << "}  // namespace\n"
      << "const TXMLClassInfo " << c.name << "::Info = {\"" << c.name << "\", "
      << (c.kind == Kind::List ? "nullptr" : "\"" + c.element + "\"") << ", TXMLClassKind::"
      << (c.kind == Kind::Node         ? "Node"
          : c.kind == Kind::Collection ? "Collection"
                                       : "List")
      << ", " << attrs << ", " << c.attrs.size() << ", " << children << ", " << c.children.size() << ", " << opsName
      << ", " << ops.size() << "};\n\n";
}

std::string fileName(const std::string& path)
{
    return path.substr(path.find_last_of('/') + 1);
}

// Children before parents, each list right after its item class: every type is complete where used.
void order(Cls* c, std::vector<Cls*>& out)
{
    if (c->emitted)
        return;
    c->emitted = true;
    for (const ChildRef& r : c->children) {
        order(r.cls, out);
        if (c->kind == Kind::Node && r.repeated)
            order(r.cls->list, out);
    }
    out.push_back(c);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 4)
        fail("usage: cfdi_bindgen <description> <header out> <source out>");
    std::ifstream in(argv[1]);
    if (!in)
        fail(std::string("cannot read ") + argv[1]);
    Module m = parse(in);

    std::string rootPath = m.rootTag.substr(m.rootTag.find(':') + 1);
    if (rootPath != m.root->tag || m.newRootTag.substr(m.newRootTag.find(':') + 1) != rootPath)
        fail("the root element is not the module's root tag");
    Builder b;
    Cls* root = b.build(*m.root, identifier(rootPath));
    std::vector<Cls*> ordered;
    order(root, ordered);

    const std::string description = fileName(argv[1]);
    const std::string headerName = fileName(argv[2]);
    std::ostringstream h, s;
    h << "// Generated by cfdi_bindgen from " << description << "; do not edit.\n#pragma once\n"
      << "#include \"cfdi/records/CfdiNamespaces.h\"\n#include \"platform/xml/TXMLDocument.h\"\n\nnamespace "
      << m.name << " {\n\n"
      << "inline constexpr const char* TargetNamespace = cfdins::" << m.schema << ".uri;\n"
      << "inline constexpr char RootTag[] = \"" << m.rootTag << "\";\n"
      << "inline constexpr char NewRootTag[] = \"" << m.newRootTag << "\";\n\n";
    for (const Cls* c : ordered)
        emitClass(h, *c);
    h << "// Every class of the module, parents before children.\n"
      << "inline const TXMLClassInfo* const Classes[] = {\n";
    for (const auto& c : b.classes)
        h << "    &" << c->name << "::Info,\n";
    h << "};\n\n"
      << "// Binds the document's root element (creating it in an empty document).\n"
      << root->name << " " << m.accessor << "(TXMLDocument& doc);\n\n}  // namespace " << m.name << "\n";

    s << "// Generated by cfdi_bindgen from " << description << "; do not edit.\n"
      << "#include \"cfdi/records/" << headerName << "\"\n\nnamespace " << m.name << " {\n\n";
    for (const Cls* c : ordered)
        emitInfo(s, *c);
    s << root->name << " " << m.accessor << "(TXMLDocument& doc)\n{\n"
      << "    return xml_cast<" << root->name << ">(doc.BindRoot(RootTag, TargetNamespace, &" << root->name
      << "::Info, NewRootTag));\n"
      << "}\n\n}  // namespace " << m.name << "\n";

    std::ofstream(argv[2]) << h.str();
    std::ofstream(argv[3]) << s.str();
    return 0;
}
