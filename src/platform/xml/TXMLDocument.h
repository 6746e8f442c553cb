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
    // when the document has none, and return the root element.
    TXMLNode BindRoot(const char* tag, const char* namespaceURI, const TXMLClassInfo* cls);

    // The class that wraps the element under the registrations, nullptr for none.
    const TXMLClassInfo* classOf(pugi::xml_node element) const;
    // Items of one tag under the owner (children with that tag in the owner's namespace):
    // their count, and the item at an index (a null node past the end).
    int itemCount(pugi::xml_node owner, const char* namespaceURI, const char* tag) const;
    pugi::xml_node itemAt(pugi::xml_node owner, const char* namespaceURI, const char* tag, int index) const;
    // Called after every change of the tree made through the bindings.
    void changed() { FCursors = {}; }
    // Called when attributes are removed or namespace declarations change: handles drop their caches.
    void attributesChanged()
    {
        ++FStamp;
        changed();
    }
    unsigned stamp() const { return FStamp; }

private:
    struct Registration {
        std::string tag;
        std::string namespaceURI;
        const TXMLClassInfo* cls;
    };
    // Where the last walk over one owner's items stopped, so that reading items by rising index
    // (also in nested loops) walks each owner's children once.
    struct ItemCursor {
        const void* owner = nullptr;
        const char* tag = nullptr;
        const char* namespaceURI = nullptr;
        int count = -1;  // -1 until known
        int index = -1;  // of `node`; -1 before the first item
        pugi::xml_node node;
        unsigned used = 0;
    };
    ItemCursor& cursor(pugi::xml_node owner, const char* namespaceURI, const char* tag) const;

    pugi::xml_document FDom;
    bool FByteOrderMark = false;
    std::vector<Registration> FRoots;
    mutable std::array<ItemCursor, 8> FCursors;
    mutable unsigned FClock = 0;
    unsigned FStamp = 0;
};
