// The digest stands in for Equals against a remembered tree: equal trees agree, different ones do not.

#include "foundation/xml_digest.h"
#include "foundation/xml_document.h"

#include <gtest/gtest.h>

namespace {

using qv::TKQXMLDoc;
using qv::TKQXMLElement;
using qv::XmlDigest;

TEST(XmlDigestTest, FollowsEquals) {
    const char* base = "<R a=\"1\" b=\"2\">t<C/><D>x</D></R>";
    const char* different[] = {
        "<R a=\"1\" b=\"2\">u<C/><D>x</D></R>",        // text
        "<S a=\"1\" b=\"2\">t<C/><D>x</D></S>",        // name
        "<R b=\"2\" a=\"1\">t<C/><D>x</D></R>",        // attribute order
        "<R a=\"1\">t<C/><D>x</D></R>",                // attribute count
        "<R a=\"1\" b=\"3\">t<C/><D>x</D></R>",        // attribute value
        "<R a=\"1\" b=\"2\">t<C/></R>",                // child count
        "<R a=\"1\" b=\"2\">t<C/><D>x</D><E/></R>",    // child count
        "<R a=\"1\" b=\"2\">t<C><X/></C><D>x</D></R>", // grandchildren
        "<R a=\"1\" b=\"2\">t<C><D>x</D></C></R>",     // a sibling moved below its neighbour
        "<R a=\"1\" b=\"2\">t<C/></R><D>x</D>",        // a child moved up a level
        "<R a=\"1\" b=\"2\">t<C/><D>y</D></R>",        // a child's text
        "<R a=\"1\" b=\"2\">t<C/><Dx/></R>",           // bytes moved from a text into a name
        "<R a=\"12\" b=\"\">t<C/><D>x</D></R>",        // bytes moved between attribute values
        "<?R a=\"1\" b=\"2\"?>",                       // declaration flag
    };
    TKQXMLDoc a, b;
    ASSERT_EQ(a.Parse(base), 0);
    ASSERT_EQ(b.Parse(base), 0);
    EXPECT_EQ(XmlDigest(a), XmlDigest(b));
    EXPECT_EQ(XmlDigest(*a.FirstChild()), XmlDigest(*b.FirstChild()));
    EXPECT_NE(XmlDigest(a), XmlDigest(*a.FirstChild())); // a document is not an element
    for (const char* text : different) {
        TKQXMLDoc c;
        ASSERT_EQ(c.Parse(text), 0) << text;
        ASSERT_FALSE(a.Equals(c)) << text;
        EXPECT_NE(XmlDigest(a), XmlDigest(c)) << text;
    }

    // Built through the interface rather than parsed, and changed back: equal again.
    TKQXMLDoc built;
    TKQXMLElement* r = built.AddElement("R", "t");
    r->AddAttribute("a", "1");
    r->AddAttribute("b", "2");
    r->AddElement("C");
    r->AddElement("D", "x");
    EXPECT_EQ(XmlDigest(built), XmlDigest(a));
    r->SetAttribute("b", "changed");
    EXPECT_NE(XmlDigest(built), XmlDigest(a));
    r->SetAttribute("b", "2");
    EXPECT_EQ(XmlDigest(built), XmlDigest(a));
}

TEST(XmlDigestTest, DeepTreesWithoutRecursion) {
    TKQXMLDoc doc, other;
    qv::TKQXMLBase* node = &doc;
    qv::TKQXMLBase* same = &other;
    for (int i = 0; i < 200000; ++i) {
        node = node->AddElement("e", i % 2 ? "t" : "");
        same = same->AddElement("e", i % 2 ? "t" : "");
    }
    EXPECT_EQ(XmlDigest(doc), XmlDigest(other));
    static_cast<TKQXMLElement*>(same)->SetText("u");
    EXPECT_NE(XmlDigest(doc), XmlDigest(other));
}

} // namespace
