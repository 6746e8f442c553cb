#pragma once
#include "cfdi/schemas/TXMLNode.h"
#include <string>
#include <unordered_map>
#include <vector>

// An XML document the bindings work on: built empty through a module's root accessor, or loaded.
class TXMLDocument {
public:
    TXMLDocument() = default;
    TXMLDocument(const TXMLDocument&) = delete;
    TXMLDocument& operator=(const TXMLDocument&) = delete;

    // Replaces the content with the given UTF-8 text; raises XmlError when it is not one XML document.
    void LoadFromXML(const QByteArray& text);
    void LoadFromFile(const QString& fileName);
    // The document as UTF-8 text (see XMLWriter.cpp for its one spelling).
    QByteArray XML() const;

    TXMLNode DocumentElement();

    // Root accessor steps: register the root class for the tag in the namespace, create the root
    // when the document has none, and return the root element.
    TXMLNode BindRoot(const char* tag, const char* namespaceURI, const TXMLClassInfo* cls);

    // The class that wraps the element under the registrations, nullptr for none.
    const TXMLClassInfo* classOf(pugi::xml_node element) const;
    // Items of one tag under the owner (children with that tag in the owner's namespace).
    const std::vector<pugi::xml_node>& items(pugi::xml_node owner, const char* tag) const;
    // Called after every change of the tree made through the bindings.
    void changed() { FItems.clear(); }

private:
    struct Registration {
        std::string tag;
        std::string namespaceURI;
        const TXMLClassInfo* cls;
    };
    struct ItemsKey {
        const void* owner;
        const char* tag;
        bool operator==(const ItemsKey&) const = default;
    };
    struct ItemsKeyHash {
        size_t operator()(const ItemsKey& k) const
        {
            return std::hash<const void*>()(k.owner) ^ (std::hash<const void*>()(k.tag) << 1);
        }
    };

    pugi::xml_document FDom;
    bool FByteOrderMark = false;
    std::vector<Registration> FRoots;
    mutable std::unordered_map<ItemsKey, std::vector<pugi::xml_node>, ItemsKeyHash> FItems;
};
