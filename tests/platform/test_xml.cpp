/*
 * Drives TXMLDocument and its node handles through extreme but small, hand-made schemas. Constant
 * tables describe each element; thin wrapper classes pass their table to the base class, so typed
 * reads and writes go through the same code as generated classes. A test first binds the
 * document's root, and the classes of the elements below follow from that binding. The last test
 * leaves the handles aside and compares two ways of loading text into pugixml.
 */
#include "platform/xml/TXMLDocument.h"
#include "platform/xml/XmlParse.h"
#include <QRandomGenerator>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <gtest/gtest.h>
#include <numeric>
#include <sstream>
#include <vector>

// The XML layer under inputs no schema would hold: very deep nesting, characters XML cannot
// carry, long collections read in any order. The classes are described by hand, as the
// generator would: a root "r" holding items "i", each holding items "j"; and "n", whose only
// child is another "n".
namespace {

constexpr char kNs[] = "urn:prueba";

// Declared ahead because the child tables take the addresses of these objects before their
// definitions. The kNestInfo pair could not be ordered otherwise: kNestChild points to kNestInfo,
// which points back to kNestChild. The unnamed namespace keeps them local despite the extern.
extern const TXMLClassInfo kRootInfo, kItemInfo, kSubInfo, kNestInfo;
// Position in this table is the index that attrText and setAttrText receive, so "v" must stay
// first for the 0 used in Sub and Item.
const TXMLAttrInfo kValue[] = {{"v", TXMLAttrType::Text, false}};
const TXMLChildInfo kRootItems[] = {{"i", &kItemInfo, true}};
const TXMLChildInfo kItemItems[] = {{"j", &kSubInfo, true}};
const TXMLChildInfo kNestChild[] = {{"n", &kNestInfo, false}};
const TXMLClassInfo kRootInfo = {"TXMLr", "r", TXMLClassKind::Collection, nullptr, 0, kRootItems, 1, nullptr, 0};
const TXMLClassInfo kItemInfo = {"TXMLr_i", "i", TXMLClassKind::Collection, kValue, 1, kItemItems, 1, nullptr, 0};
const TXMLClassInfo kSubInfo = {"TXMLr_i_j", "j", TXMLClassKind::Node, kValue, 1, nullptr, 0, nullptr, 0};
const TXMLClassInfo kNestInfo = {"TXMLn", "n", TXMLClassKind::Node, nullptr, 0, kNestChild, 1, nullptr, 0};
// Shares the tag "n" with kNestInfo but lists no children, so a document bound to it has a class
// for its root alone.
const TXMLClassInfo kLeafInfo = {"TXMLhoja", "n", TXMLClassKind::Node, nullptr, 0, nullptr, 0, nullptr, 0};

class Sub : public TXMLNode {
public:
    // The wrapper adds no state of its own: it hands the base the node and the description
    // expected for it.
    explicit Sub(const TXMLNode& node) : TXMLNode(node, &kSubInfo) {}
    QString v() const { return attrText(0); }
    void setV(const QString& value) { setAttrText(0, value); }
};

class Item : public TXMLNodeCollection {
public:
    explicit Item(const TXMLNode& node) : TXMLNodeCollection(node, &kItemInfo) {}
    QString v() const { return attrText(0); }
    void setV(const QString& value) { setAttrText(0, value); }
    // Returns a new handle over the same element, not a copy of the element, so writing through
    // the result changes the document.
    Sub at(int index) const { return Sub(item(index)); }
    Sub add() { return Sub(addItem()); }
    Sub insert(int position) { return Sub(insertItem(position)); }
};

class Root : public TXMLNodeCollection {
public:
    explicit Root(const TXMLNode& node) : TXMLNodeCollection(node, &kRootInfo) {}
    Item at(int index) const { return Item(item(index)); }
    Item add() { return Item(addItem()); }
    Item insert(int position) { return Item(insertItem(position)); }
};

// Serves both an empty document, which gets its root here, and a loaded one, whose existing "r" is
// bound. Typed access comes after this call.
Root bindRoot(TXMLDocument& doc) { return Root(doc.BindRoot("r", kNs, &kRootInfo)); }

// "<n xmlns=...><n><n>...</n></n></n>", `depth` elements deep.
QByteArray nested(int depth)
{
    QByteArray text = "<n xmlns=\"" + QByteArray(kNs) + "\">";
    // Each level costs 7 bytes, 3 to open and 4 to close. The outermost pair takes 26 with its
    // namespace, so the text needs 7 * depth + 19 bytes and the 40 spare cover it without growing.
    text.reserve(depth * 7 + 40);
    // Starts at 1 because the outer element is already written: depth 3 adds two inner pairs, and
    // depth 1 adds none.
    for (int i = 1; i < depth; ++i)
        text += "<n>";
    for (int i = 1; i < depth; ++i)
        text += "</n>";
    return text + "</n>";
}

TXMLNode deepest(TXMLDocument& doc)
{
    // Goes down in a loop, so the depth costs no stack. It follows first children only and would
    // stop at a text node as well, which suits nested(), whose innermost element is empty.
    pugi::xml_node n = doc.DocumentElement().DOMNode();
    while (n.first_child())
        n = n.first_child();
    return TXMLNode(&doc, n);
}

TEST(XmlDepth, ClassesOfDeeplyNestedElementsAreFoundWithoutRecursion)
{
    constexpr int kDepth = 100000;
    TXMLDocument doc;
    doc.LoadFromXML(nested(kDepth));
    doc.BindRoot("n", kNs, &kNestInfo);
    const TXMLNode leaf = deepest(doc);
    // Compared by address: the leaf must carry the very description object reached through
    // kNestChild, 99,999 levels below the bound root.
    EXPECT_EQ(leaf.ClassInfo(), &kNestInfo);
    EXPECT_NO_THROW(leaf.CheckClass(kNestInfo));
    EXPECT_THROW(leaf.CheckClass(kSubInfo), XmlCastError);

    // A class that names no child leaves everything below the root unbound.
    TXMLDocument flat;
    // The same text with another description, so any difference in the leaf's class comes from the
    // binding alone.
    flat.LoadFromXML(nested(kDepth));
    flat.BindRoot("n", kNs, &kLeafInfo);
    EXPECT_EQ(deepest(flat).ClassInfo(), nullptr);
    // The leaf's tag is "n", just as in kLeafInfo, yet the check throws: a matching name does not
    // stand in for a binding.
    EXPECT_THROW(deepest(flat).CheckClass(kLeafInfo), XmlCastError);

    // The copy into another document keeps every level and the namespace.
    TXMLDocument other;
    Root root = bindRoot(other);
    // The copy goes under an "i", whose description names no "n", so copying does not depend on
    // the schema of the place that receives it.
    const TXMLNode copy = root.add().AppendCopy(doc.DocumentElement());
    EXPECT_EQ(copy.NamespaceURI(), kNs);
    EXPECT_EQ(copy.XML(), doc.DocumentElement().XML());
    TXMLDocument reloaded;
    // Counting after a round trip through text shows that writing and reading the document also
    // cope with the depth.
    reloaded.LoadFromXML(other.XML());
    reloaded.BindRoot("r", kNs, &kRootInfo);
    int depth = 0;
    // Following first children is enough because each element here has a single child: 1 for r, 1
    // for i and 100,000 for the copy give 100,002.
    for (pugi::xml_node n = reloaded.DocumentElement().DOMNode(); n; n = n.first_child())
        ++depth;
    EXPECT_EQ(depth, kDepth + 2);  // r, i, then the copy
}

TEST(XmlValues, CharactersXmlCannotCarryAreRefusedNamingTheAttribute)
{
    struct Case {
        QString value;
        const char* code;  // of the refused character, nullptr when the value is kept
    };
    const QString longText(300, u'x');
    // The cases sit on both sides of each limit: tab, line feed and carriage return are kept but
    // U+000B and U+001F refused, U+FFFD is kept but U+FFFE refused. The 300 letters before the
    // last U+000B make sure that a long value is examined to its end.
    const Case cases[] = {
        {QStringLiteral("a\tb\nc\rd"), nullptr},
        {QString::fromUtf8("Añejo €"), nullptr},
        {QString::fromUtf8("\xF0\x9F\x98\x80"), nullptr},  // a pair of surrogates
        {QString(QChar(0x7F)) + QChar(0xFFFD), nullptr},
        {longText, nullptr},
        {QString(), nullptr},
        {QStringLiteral("a\x01"), "0001"},
        {QString(QChar(0)), "0000"},
        {QStringLiteral("\x1F"), "001F"},
        {QString(QChar(0xFFFE)), "FFFE"},
        {QString::fromUtf8("ñ") + QChar(0xFFFF), "FFFF"},
        {QString(QChar(0xD800)) + "a", "D800"},  // a lone surrogate
        {QString(QChar(0xDC00)), "DC00"},
        {longText + QChar(0x0B), "000B"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value.toStdString());
        // A new document for each case, so an attribute written by an earlier value cannot hide a
        // refusal that left something behind.
        TXMLDocument doc;
        Item item = bindRoot(doc).add();
        Sub sub = item.add();
        // The two-argument arg fills both places in one pass and puts a literal "%1" back in the
        // first. The text for U+0001 therefore keeps a free place for the attribute's name, filled
        // in at the comparison. An accepted value leaves the refusal empty.
        const QString refusal = c.code ? QString::fromUtf8("El valor del atributo \"%1\" lleva el carácter U+%2, "
                                                           "que XML no admite")
                                             .arg("%1", c.code)
                                       : QString();
        // Each value is written twice: through the declared index on the item, and by a free name
        // that no table lists on the sub-item.
        for (const bool generic : {false, true}) {
            try {
                if (generic)
                    sub.SetAttribute("Descripción", c.value);
                else
                    item.setV(c.value);
                // Reached only when nothing was thrown, so it fails for a value that should have
                // been refused.
                EXPECT_EQ(refusal, "");
            } catch (const XmlError& e) {
                // Also fails when a value meant to be kept throws, since the expected text is then
                // empty.
                EXPECT_EQ(e.message(), refusal.arg(generic ? "Descripción" : "v"));
            }
        }
        if (c.code) {
            EXPECT_FALSE(item.DOMNode().attribute("v"));  // nothing half written
            EXPECT_FALSE(sub.HasAttribute("Descripción"));
            continue;
        }
        EXPECT_EQ(item.v(), c.value);
        EXPECT_EQ(sub.Attribute("Descripción"), c.value);
        TXMLDocument reloaded;
        // Checks only that the written document can be read again; the values were compared above
        // on the live one.
        EXPECT_NO_THROW(reloaded.LoadFromXML(doc.XML()));
    }
}

TEST(XmlItems, ReadInAnyOrderAndAfterEveryChange)
{
    constexpr int kItems = 20000;
    TXMLDocument doc;
    Root root = bindRoot(doc);
    // Each item holds its own position as text, which lets the reads below check any index without
    // a second table.
    for (int i = 0; i < kItems; ++i)
        root.add().setV(QString::number(i));
    ASSERT_EQ(root.Count(), kItems);
    // ASSERT stops at the first wrong item instead of reporting up to 20,000 of them.
    for (int i = kItems - 1; i >= 0; --i)
        ASSERT_EQ(root.at(i).v(), QString::number(i));
    std::vector<int> order(kItems);
    std::iota(order.begin(), order.end(), 0);
    // The order differs from run to run; the expected value in a failure tells which index was
    // being read.
    std::shuffle(order.begin(), order.end(), *QRandomGenerator::global());
    for (int i : order)
        ASSERT_EQ(root.at(i).v(), QString::number(i));
    // With 20,000 items the last index is 19,999, so these are the nearest invalid positions at
    // each end.
    EXPECT_THROW(root.at(kItems), XmlIndexError);
    EXPECT_THROW(root.at(-1), XmlIndexError);

    // Each change is seen by the next read.
    root.insert(0).setV("nuevo");
    EXPECT_EQ(root.Count(), kItems + 1);
    EXPECT_EQ(root.at(0).v(), "nuevo");
    EXPECT_EQ(root.at(kItems).v(), QString::number(kItems - 1));
    // After the insertion the list reads nuevo, 0, 1, 2 and so on; deleting position 1 takes out
    // "0" and moves "1" into its place.
    root.Delete(1);
    EXPECT_EQ(root.at(1).v(), "1");
    // Remove takes a handle and returns the position the item had. With "nuevo" gone too, 19,999
    // items remain.
    EXPECT_EQ(root.Remove(root.at(0)), 0);
    EXPECT_EQ(root.at(0).v(), "1");
    EXPECT_EQ(root.Count(), kItems - 1);
    root.Clear();
    EXPECT_EQ(root.Count(), 0);
    root.add().setV("otra vez");
    EXPECT_EQ(root.at(0).v(), "otra vez");
}

TEST(XmlItems, NestedCollectionsReadBackwardsAcrossManyOwners)
{
    // More owners than the document keeps item lists for, read inside out and backwards.
    TXMLDocument doc;
    Root root = bindRoot(doc);
    for (int i = 0; i < 30; ++i) {
        Item item = root.add();
        item.setV(QString::number(i));
        for (int j = 0; j <= i % 4; ++j)
            item.add().setV(QStringLiteral("%1.%2").arg(i).arg(j));
    }
    // The second pass returns to owners whose lists were read before those of many others.
    for (int pass = 0; pass < 2; ++pass) {
        for (int i = root.Count() - 1; i >= 0; --i) {
            const Item item = root.at(i);
            ASSERT_EQ(item.v(), QString::number(i));
            // Owners hold one to four items in turn: owner 4 has 1, owner 7 has 4, owner 29 has 2.
            ASSERT_EQ(item.Count(), i % 4 + 1);
            for (int j = item.Count() - 1; j >= 0; --j)
                ASSERT_EQ(item.at(j).v(), QStringLiteral("%1.%2").arg(i).arg(j));
        }
    }
    // Items added to one owner between reads of another.
    Item first = root.at(0);
    Item last = root.at(29);
    EXPECT_EQ(last.Count(), 2);
    // Owner 0 started with "0.0" alone, so the new item must appear at index 1 of this owner and
    // leave the list of owner 29 as it was.
    first.add().setV("0.1");
    EXPECT_EQ(last.at(1).v(), "29.1");
    EXPECT_EQ(first.Count(), 2);
    EXPECT_EQ(first.at(1).v(), "0.1");
}

TEST(XmlItems, InsertCountsOnlyTheItemsAmongTheOwnersChildren)
{
    // A list's owner holds other elements too, and another namespace's element of the same name.
    const QByteArray text = "<r xmlns=\"urn:prueba\" xmlns:o=\"urn:otro\"><i v=\"0\"><x/><o:j v=\"ajeno\"/>"
                            "<j v=\"a\"/><x/><j v=\"b\"/></i></r>";
    const QList<QStringList> expected{
        {"nuevo", "a", "b"},
        {"a", "nuevo", "b"},
        {"a", "b", "nuevo"},
    };
    // Position 2 equals the number of items and so appends. The owner has five child elements but
    // only two count as items; position 1 means between "a" and "b", wherever the others stand.
    for (int position = 0; position < expected.size(); ++position) {
        SCOPED_TRACE(position);
        TXMLDocument doc;
        doc.LoadFromXML(text);
        Item owner = bindRoot(doc).at(0);
        EXPECT_EQ(owner.insert(position).v(), "");
        // Written through at() and not through the inserted handle, so the new item must also be
        // found at the position asked for.
        owner.at(position).setV("nuevo");
        QStringList values;
        for (int i = 0; i < owner.Count(); ++i)
            values << owner.at(i).v();
        EXPECT_EQ(values, expected[position]);
    }
}

TEST(XmlValues, AnAttributeAddedThroughAnotherHandleIsNotAddedTwice)
{
    // A handle that made its element knows the attributes it added itself, as long as no
    // attribute is added or removed through any other handle.
    TXMLDocument doc;
    Root root = bindRoot(doc);
    Item made = root.add();
    // Both handles stand for one element, so the second write has to find the attribute that the
    // first one added.
    Item copy = made;
    made.setV("1");
    copy.setV("2");
    EXPECT_EQ(made.XML(), "<i v=\"2\"/>");

    Sub sub = made.add();
    // Reaches the element through new handles before sub has written anything, so sub must notice
    // an attribute it did not add.
    root.at(0).at(0).setV("3");
    sub.setV("4");
    EXPECT_EQ(sub.XML(), "<j v=\"4\"/>");

    Sub other = made.add();
    // Here a single handle mixes the write by name with the write by index; both must end in the
    // same attribute.
    other.SetAttribute("v", "5");
    other.setV("6");
    EXPECT_EQ(other.XML(), "<j v=\"6\"/>");
}

}  // namespace

TEST(XmlParse, ReadingInPlaceGivesWhatReadingACopyGives)
{
    // The same document, and for a text that is not XML or carries a DOCTYPE the same reason at
    // the same place, although reading in place rewrote the buffer (line ends, entities).
    const QStringList texts{"<R><r><a>1 &amp; 2</a><b>ñ</b></r></R>",
                            "<R>\r\n<r><a>x &lt; y</a>\r\n</r>\r\n</R>",
                            "<R>\r\n<r><a>&amp;&amp;\r\n</a></r>\r\n<r><b></c></r></R>",
                            "<R><r a=\"1\r\n2\">&#65;</r>",
                            "<!DOCTYPE R [<!ENTITY e \"x\">]><R>&e;</R>",
                            "",
                            "no es XML"};
    for (const QString& text : texts) {
        const QByteArray copy = text.toUtf8();
        pugi::xml_document fromCopy;
        const std::optional<QString> copyFault = xmlparse::load(fromCopy, copy.constData(), size_t(copy.size()));
        // Declared before inPlace so that it is destroyed after it: a pugixml document parsed in
        // place keeps pointing into its buffer.
        QByteArray buffer;
        pugi::xml_document inPlace;
        const std::optional<QString> inPlaceFault = xmlparse::load(inPlace, text, buffer);
        EXPECT_EQ(inPlaceFault, copyFault) << text.toStdString();
        std::ostringstream a, b;
        fromCopy.save(a);
        inPlace.save(b);
        // Compared for the refused texts too, so whatever tree a failed load leaves must also be
        // the same.
        EXPECT_EQ(b.str(), a.str()) << text.toStdString();
    }
}
