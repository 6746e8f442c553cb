#pragma once
#include "platform/xml/TXMLNode.h"
#include <array>
#include <string>
#include <string_view>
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
    // (named newRootTag, else tag) when the document has none, and return the root element.
    TXMLNode BindRoot(const char* tag, const char* namespaceURI, const TXMLClassInfo* cls,
                      const char* newRootTag = nullptr);

    // The class that wraps the element under the registrations, nullptr for none.
    const TXMLClassInfo* classOf(pugi::xml_node element) const;
    // The items of one tag under the owner (children with that tag in the owner's namespace),
    // found in one walk over its children and kept until the tree changes, so that reading them
    // by index costs the same in any order. The document keeps the lists of the owners read last
    // (nested loops read several); `slot` is where a caller last found its list, looked at first.
    const std::vector<pugi::xml_node>& items(pugi::xml_node owner, const char* namespaceURI, const char* tag,
                                             unsigned& slot) const;
    // Called after every change of the tree made through the bindings.
    void changed()
    {
        for (ItemList& list : FItems)
            list.owner = nullptr;
    }
    // Called when attributes are removed or namespace declarations change: handles drop their caches.
    void attributesChanged()
    {
        ++FStamp;
        countAttributeChange();
        changed();
    }
    unsigned stamp() const { return FStamp; }
    // Counts the attributes added or removed anywhere (never 0): see TXMLNode::FMadeMark.
    void countAttributeChange()
    {
        if (++FAttributeChanges == 0)
            ++FAttributeChanges;
    }
    unsigned attributeChanges() const { return FAttributeChanges; }

private:
    struct Registration {
        std::string tag;
        std::string namespaceURI;
        const TXMLClassInfo* cls;
    };
    struct ItemList {
        const void* owner = nullptr;
        const char* tag = nullptr;
        std::vector<pugi::xml_node> items;
        unsigned used = 0;
    };
    pugi::xml_document FDom;
    bool FByteOrderMark = false;
    std::vector<Registration> FRoots;
    mutable std::array<ItemList, 8> FItems;
    mutable unsigned FClock = 0;
    unsigned FStamp = 0;
    unsigned FAttributeChanges = 1;
};
