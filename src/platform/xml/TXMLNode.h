#pragma once
#include "platform/base/AppError.h"
#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>
#include <pugixml.hpp>
#include <string_view>
#include <vector>

class TXMLDocument;

// Failures of the XML layer: a load that is not XML, a write on an element that does not exist.
class XmlError : public AppError {
public:
    using AppError::AppError;
};

// An element taken as a class that does not wrap it (a CFDI 3.3 root given to the 4.0 accessor).
class XmlCastError : public XmlError {
public:
    using XmlError::XmlError;
};

// An item index outside 0 .. count - 1.
class XmlIndexError : public XmlError {
public:
    using XmlError::XmlError;
};

// The list-index error of the bindings and of the CFDI records, naming the index.
XmlIndexError listIndexError(int index);

// Description of one bound class, generated from a module's description file.
enum class TXMLClassKind : quint8 { Node, Collection, List };
enum class TXMLAttrType : quint8 { Text, Int16, Int32 };
enum class TXMLOperationKind : quint8 { GetAttribute, GetChild, GetList, GetItem, SetAttribute, Add, Insert };

struct TXMLClassInfo;

struct TXMLAttrInfo {
    const char* name;  // XML name, exactly as in documents
    TXMLAttrType type;
    bool optional;  // an optional attribute set to empty text is left out
};

struct TXMLChildInfo {
    const char* tag;
    const TXMLClassInfo* cls;
    bool repeated;
};

// One operation of a class, in the order callers address them by position.
struct TXMLOperation {
    TXMLOperationKind kind;
    const char* name;  // the operation's name in code (Set_Version)
    int index;         // into the class's attributes or children; -1 for Add, Insert, Get_Item
};

struct TXMLClassInfo {
    const char* name;
    const char* element;  // the element's tag; nullptr for a list
    TXMLClassKind kind;
    const TXMLAttrInfo* attributes;
    int attributeCount;
    const TXMLChildInfo* children;  // a collection or list: its one item entry
    int childCount;
    const TXMLOperation* operations;
    int operationCount;

    // 1-based position of the named operation among the class's own operations, 0 when it has none.
    int operationPosition(std::string_view operationName) const;
};

// A handle on one element of a TXMLDocument; valid while the document lives. A handle may be
// null (a Find_ lookup of an absent element): reads give empty text, writes raise XmlError.
class TXMLNode {
public:
    TXMLNode() = default;
    TXMLNode(TXMLDocument* doc, pugi::xml_node node, const TXMLClassInfo* info = nullptr)
            : FDoc(doc), FNode(node), FInfo(info), FElement(node.internal_object())
    {
    }

    explicit operator bool() const { return FElement; }
    bool operator==(const TXMLNode& other) const { return FNode == other.FNode; }

    // The class that wraps this element by the registrations of the document, nullptr for none.
    const TXMLClassInfo* ClassInfo() const;
    // Raises XmlCastError unless the element is wrapped by the given class.
    void CheckClass(const TXMLClassInfo& info) const;

    QString NodeName() const;
    QString LocalName() const;
    QString Prefix() const;
    QString NamespaceURI() const;
    QString Text() const;

    bool HasAttribute(const QString& name) const;
    QString Attribute(const QString& name) const;
    void SetAttribute(const QString& name, const QString& value);

    int ChildCount() const;  // child elements only
    TXMLNode ChildNode(int index) const;
    // The child elements in order, in one pass (ChildNode walks from the first each time).
    QList<TXMLNode> ChildNodes() const;
    // First child element whose qualified or local name is the name, in the namespace when one is given.
    TXMLNode FindChild(const QString& name, const QString& namespaceURI = {}) const;
    TXMLNode ParentNode() const;
    // Appends a deep copy of an element of any document (a complement built on its own) and
    // returns it; the copy declares its namespace when it is not in scope where it lands.
    TXMLNode AppendCopy(const TXMLNode& source);

    QByteArray XML() const;
    TXMLDocument* OwnerDocument() const { return FDoc; }
    pugi::xml_node DOMNode() const { return FNode; }

protected:
    // The same handle taken as another class (the generated classes' constructors).
    TXMLNode(const TXMLNode& node, const TXMLClassInfo* info) : TXMLNode(node)
    {
        if (FInfo && FInfo != info)
            FMadeMark = 0;  // the attributes it added are another class's
        FInfo = info;
    }

    QString attrText(int index) const;
    void setAttrText(int index, const QString& value);
    std::optional<qint16> attrInt16(int index) const;
    std::optional<qint32> attrInt32(int index) const;
    void setAttrInt(int index, qint32 value);
    // The registered child: found, or created after the existing children.
    TXMLNode child(int index);
    // The registered child when present; a null handle otherwise.
    TXMLNode findChild(int index) const;
    void requireNode() const;
    // The element's namespace, resolved once per handle.
    const char* namespaceURI() const;
    // A handle on an element known to be in this element's namespace.
    TXMLNode inNamespace(pugi::xml_node element) const;
    // The same for an element this handle has just made.
    TXMLNode made(pugi::xml_node element) const;

    TXMLDocument* FDoc = nullptr;
    pugi::xml_node FNode;
    const TXMLClassInfo* FInfo = nullptr;
    // FNode's identity, null for a null handle, read once: every accessor of pugixml is a call
    // into its library, and handles test for null at each step.
    const void* FElement = nullptr;

private:
    pugi::xml_attribute attribute(const char* name) const;
    // The class's attribute at the index on the element, added when absent.
    pugi::xml_attribute attributeToSet(int index);
    void refresh() const;

    // Caches of one handle, dropped when the document says attributes were removed or namespace
    // declarations changed: the namespace, and where the next attribute lookup starts.
    mutable const char* FNamespace = nullptr;
    mutable pugi::xml_attribute FHint;
    mutable unsigned FStamp = 0;

    // On a handle that made its element: the class's attributes it has added since (a bit per
    // index). They are all the element holds as long as no attribute was added or removed
    // anywhere else, that is while the document's count of attribute changes stays FMadeMark,
    // and then setting one needs no search. 0 when the handle did not make its element.
    quint64 FMadeAttributes = 0;
    unsigned FMadeMark = 0;
};

// Items of one tag under an element: a collection's own children, or a list's view over its owner.
class TXMLNodeCollection : public TXMLNode {
public:
    using TXMLNode::TXMLNode;

    int Count() const;
    void Clear();
    void Delete(int index);
    // Removes the item; returns the index it had, -1 when it is not an item of this collection.
    int Remove(const TXMLNode& item);

protected:
    TXMLNode item(int index) const;
    TXMLNode addItem();
    TXMLNode insertItem(int position);
    const char* itemTag() const { return FInfo->children[0].tag; }

private:
    const std::vector<pugi::xml_node>& items() const;
    // An element without prefix: its namespace is the default one where its items go.
    bool unprefixed() const;

    mutable unsigned FSlot = 0;  // where the document kept this collection's items last
};

using IXMLNode = TXMLNode;
using IXMLNodeCollection = TXMLNodeCollection;

// Checked cast of a handle to a bound class.
template <class T>
T xml_cast(const TXMLNode& node)
{
    node.CheckClass(T::Info);
    return T(node);
}
