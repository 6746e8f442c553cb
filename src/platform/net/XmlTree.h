#pragma once
#include <QByteArray>
#include <QHash>
#include <QString>
#include <optional>
#include <vector>

namespace net {

// One element of an XmlTree: namespace and local name, its own character data and
// children, and where it stands in the parsed text.
struct XmlElement {
    QString ns;
    QString name;
    QString text;
    QHash<QString, QString> attributes;  // by local name
    bool nil = false;                    // xsi:nil="true"
    std::vector<XmlElement> children;
    qsizetype start = 0;  // where its start tag begins, in bytes of the text's UTF-8 form

    // First child with this local name, or none.
    const XmlElement* child(const QString& localName) const;
};

// A small XML document read whole, namespace aware, that can give any element back
// exactly as it was written.
class XmlTree {
public:
    // None when the text (UTF-8) is not well-formed XML, or carries a DOCTYPE; then `fault`, when
    // given, receives the reason and where the reading stopped.
    static std::optional<XmlTree> parse(const QByteArray& utf8, QString* fault = nullptr);
    const XmlElement& root() const { return root_; }
    QString written(const XmlElement& element) const;

private:
    QByteArray utf8_;
    XmlElement root_;
};

}  // namespace net
