#include "platform/net/XmlTree.h"
#include <QXmlStreamReader>

namespace net {

const XmlElement* XmlElement::child(const QString& localName) const
{
    for (const XmlElement& c : children)
        if (c.name == localName)
            return &c;
    return nullptr;
}

std::optional<XmlTree> XmlTree::parse(const QString& text)
{
    static const QString instanceNs = "http://www.w3.org/2001/XMLSchema-instance";
    XmlTree tree;
    tree.text_ = text;
    QXmlStreamReader reader(text);
    std::vector<XmlElement*> open;
    bool hasRoot = false;
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartElement: {
            XmlElement* element = &tree.root_;
            if (!open.empty())
                element = &open.back()->children.emplace_back();
            else if (hasRoot)
                return std::nullopt;
            hasRoot = true;
            element->ns = reader.namespaceUri().toString();
            element->name = reader.name().toString();
            for (const QXmlStreamAttribute& attribute : reader.attributes())
                element->attributes.insert(attribute.name().toString(), attribute.value().toString());
            element->nil = reader.attributes().value(instanceNs, "nil") == QLatin1String("true");
            // A start tag holds no '<' but its first: the reader's offset is just past it.
            element->start = text.lastIndexOf('<', reader.characterOffset() - 1);
            open.push_back(element);
            break;
        }
        case QXmlStreamReader::EndElement:
            open.back()->end = reader.characterOffset();
            open.pop_back();
            break;
        case QXmlStreamReader::Characters:
            if (!open.empty())
                open.back()->text += reader.text();
            break;
        default:
            break;
        }
    }
    if (reader.hasError() || !hasRoot)
        return std::nullopt;
    return tree;
}

QString XmlTree::written(const XmlElement& element) const
{
    return text_.mid(element.start, element.end - element.start);
}

}  // namespace net
