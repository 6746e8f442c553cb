/*
 * Checks that XmlTree turns bytes into a tree of elements, each with its local name, namespace,
 * attributes and text, and can give back an element as it was written. Parsing returns an empty
 * optional for text it refuses, so each test looks at that before using the root. Elements are
 * reached by reference inside the tree, which must outlive them.
 */
#include "platform/net/XmlTree.h"
#include <gtest/gtest.h>

using namespace net;

TEST(XmlTree, ElementsKeepTheirNamespacesTextAndWrittenForm)
{
    const QString text =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<S:Envelope xmlns:S=\"urn:env\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">"
        "<S:Body xmlns=\"urn:body\"><r a=\"1\" p:b=\"dos\" xmlns:p=\"urn:p\">&lt;x&gt; año <![CDATA[<y>]]></r>"
        "<vacío xsi:nil=\"true\"/><t:f xmlns:t=\"urn:t\" g=\"&quot;h&quot;\"><i/> z </t:f></S:Body></S:Envelope>";
    const std::optional<XmlTree> tree = XmlTree::parse(text.toUtf8());
    ASSERT_TRUE(tree);
    const XmlElement& root = tree->root();
    EXPECT_EQ(root.name, "Envelope");
    EXPECT_EQ(root.ns, "urn:env");
    EXPECT_TRUE(root.attributes.isEmpty());  // declarations are no attributes
    const XmlElement* body = root.child("Body");
    ASSERT_TRUE(body);
    // Only elements count as children; character data is gathered in the text of its owner.
    ASSERT_EQ(body->children.size(), 3u);
    const XmlElement& r = body->children[0];
    EXPECT_EQ(r.ns, "urn:body");  // the default namespace in scope
    // Decoded entities and the CDATA section join into one string, in document order.
    EXPECT_EQ(r.text, "<x> año <y>");
    EXPECT_EQ(r.attributes.value("a"), "1");
    // Stored under the local name, without the prefix p.
    EXPECT_EQ(r.attributes.value("b"), "dos");
    EXPECT_FALSE(r.nil);
    EXPECT_TRUE(body->children[1].nil);
    EXPECT_EQ(body->children[1].name, "vacío");
    const XmlElement& f = body->children[2];
    EXPECT_EQ(f.ns, "urn:t");
    // The text on both sides of the child, with its spaces kept and nothing from the child itself.
    EXPECT_EQ(f.text, " z ");
    EXPECT_EQ(f.attributes.value("g"), "\"h\"");
    EXPECT_EQ(tree->written(f), "<t:f xmlns:t=\"urn:t\" g=\"&quot;h&quot;\"><i/> z </t:f>");
    EXPECT_EQ(tree->written(body->children[1]), "<vacío xsi:nil=\"true\"/>");
    // The source form, with no declaration added for the default namespace it inherits from Body.
    EXPECT_EQ(tree->written(f.children[0]), "<i/>");
}

TEST(XmlTree, TextThatIsNoSingleWellFormedDocumentIsRefused)
{
    // Besides broken nesting, this covers two roots, text without an element, and prefixes that
    // were never declared, on an element and on an attribute.
    for (const char* text : {"", "texto", "<a><b></a>", "<a/><b/>", "<a>", "<p:a/>", "<a p:b=\"1\"/>"})
        EXPECT_FALSE(XmlTree::parse(text)) << "[" << text << "]";
    EXPECT_TRUE(XmlTree::parse(" <a/> "));
}

TEST(XmlTree, AnyDepthOfNestingIsRead)
{
    const int depth = 200000;
    const QString text = QString("<a>").repeated(depth) + "fondo" + QString("</a>").repeated(depth);
    const std::optional<XmlTree> tree = XmlTree::parse(text.toUtf8());
    ASSERT_TRUE(tree);
    const XmlElement* deepest = &tree->root();
    // Starts at 1 because the root is already the first level. The tree is also destroyed at this
    // depth when the test ends.
    for (int i = 1; i < depth; ++i)
        deepest = &deepest->children.front();
    EXPECT_EQ(deepest->text, "fondo");
}
