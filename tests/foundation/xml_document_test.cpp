// The tree: children, attributes, moves, and the whole-tree operations Pack, Equals and Assign.

#include "foundation/xml_document.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using qv::TKQXMLDoc;
using qv::TKQXMLElement;

// Lists child names in order, each followed by ';', so sibling order can be compared as one
// string.
std::string Names(const qv::TKQXMLBase& node) {
    std::string out;
    for (const TKQXMLElement* c = node.FirstChild(); c; c = c->Next())
        out += std::string(c->Name()) + ";";
    return out;
}

// Two distinct tag types, so the test can check that TagAs returns an object only as its own type.
struct TTagA : qv::TKQXMLTagTarget {};
struct TTagB : qv::TKQXMLTagTarget {};

TEST(XmlDocumentTest, ChildLookups) {
    TKQXMLDoc doc;
    TKQXMLElement* r = doc.AddElement("R");
    TTagA tagA;
    TTagB tagB;
    TKQXMLElement* a0 = r->AddElement("A");
    a0->SetAttribute("id", "x");
    r->AddElement("B")->SetTag(&tagB);
    TKQXMLElement* a1 = r->AddElement("A");
    a1->SetAttribute("id", "y");
    a1->SetTag(&tagA);
    EXPECT_EQ(r->ChildCount(), 3);
    EXPECT_EQ(r->FindChild("A"), a0);
    // The second argument is a zero-based index among the children with that name.
    EXPECT_EQ(r->FindChild("A", 1), a1);
    EXPECT_EQ(r->FindChild("A", 2), nullptr);
    EXPECT_EQ(r->FindChild("a"), nullptr); // names are case-sensitive
    EXPECT_EQ(r->FindChildByAttribute("A", "id", "y"), a1);
    // B has no id, and a missing attribute compares as empty, so it matches "".
    EXPECT_EQ(r->FindChildByAttribute("B", "id", ""), r->FindChild("B")); // missing reads as ""
    EXPECT_EQ(r->FindChildByAttribute("A", "id", "z"), nullptr);
    EXPECT_EQ(r->FindByTag(&tagA), a1);
    // A null tag matches the first child that has no tag, which is a0, since B carries tagB.
    EXPECT_EQ(r->FindByTag(nullptr), a0);
    // A bound object reads back only as what it is.
    EXPECT_EQ(a1->TagAs<TTagA>(), &tagA);
    EXPECT_EQ(a1->TagAs<TTagB>(), nullptr);
    EXPECT_EQ(a0->TagAs<TTagA>(), nullptr);
    std::vector<TKQXMLElement*> list;
    r->ChildrenNamed("A", list);
    EXPECT_EQ(list, (std::vector<TKQXMLElement*>{a0, a1}));
    // FindOrAddChild returns an existing child and appends only when no child has the name.
    EXPECT_EQ(r->FindOrAddChild("B"), r->FindChild("B"));
    TKQXMLElement* c = r->FindOrAddChild("C");
    EXPECT_EQ(r->LastChild(), c);
    EXPECT_EQ(Names(*r), "A;B;A;C;");
}

TEST(XmlDocumentTest, InsertRemoveAndMove) {
    TKQXMLDoc doc, other;
    TKQXMLElement* r = doc.AddElement("R");
    TKQXMLElement* a = r->AddElement("A");
    TKQXMLElement* b = r->AddElement("B");
    TKQXMLElement* c = r->AddElement("C");
    // Inserting a node that is already a child moves it; a null reference puts it at the end.
    EXPECT_TRUE(r->InsertBefore(c, a));
    EXPECT_EQ(Names(*r), "C;A;B;");
    EXPECT_TRUE(r->InsertBefore(c, nullptr));
    EXPECT_EQ(Names(*r), "A;B;C;");
    EXPECT_TRUE(r->MoveBefore(c, b));
    EXPECT_EQ(Names(*r), "A;C;B;");
    EXPECT_TRUE(r->MoveTo(a, &other)); // across documents: the node keeps its identity
    EXPECT_EQ(Names(other), "A;");
    EXPECT_EQ(a->Owner(), &other);
    // At the top of a document the node has no parent element, and its owner is the document.
    EXPECT_EQ(a->Parent(), nullptr);
    EXPECT_FALSE(r->MoveTo(a, r)); // not a child of r any more
    EXPECT_FALSE(r->Remove(a));
    // With false, Remove unlinks b without freeing it and clears its owner. The test then takes
    // ownership so that b is freed at the end.
    EXPECT_TRUE(r->Remove(b, false));
    EXPECT_EQ(b->Owner(), nullptr);
    EXPECT_EQ(Names(*r), "C;");
    EXPECT_EQ(r->LastChild(), c);
    std::unique_ptr<TKQXMLElement> owned(b);
    // By default the removed child is freed, and both ends of the child list are cleared.
    EXPECT_TRUE(r->Remove(c));
    EXPECT_EQ(r->FirstChild(), nullptr);
    EXPECT_EQ(r->LastChild(), nullptr);
}

TEST(XmlDocumentTest, RefusedLinks) {
    TKQXMLDoc doc;
    TKQXMLElement* r = doc.AddElement("R");
    TKQXMLElement* child = r->AddElement("C");
    TKQXMLElement* grandChild = child->AddElement("G");
    EXPECT_FALSE(grandChild->AppendChild(r)); // an ancestor below its own descendant
    EXPECT_FALSE(child->AppendChild(child));
    EXPECT_FALSE(r->InsertBefore(child, grandChild)); // the reference is not r's child
    TKQXMLElement* decl = doc.AddElement("xml");
    decl->SetDeclaration(true);
    // A declaration element takes no children, by AddElement or by AppendChild.
    EXPECT_EQ(decl->AddElement("x"), nullptr);
    EXPECT_FALSE(decl->AppendChild(grandChild));
    child->SetDeclaration(true); // frees the children
    EXPECT_EQ(child->ChildCount(), 0);
}

TEST(XmlDocumentTest, DeletingALinkedElementUnlinksIt) {
    TKQXMLDoc doc;
    TKQXMLElement* r = doc.AddElement("R");
    r->AddElement("A");
    TKQXMLElement* b = r->AddElement("B");
    // Deleting an element that is still linked removes it from its parent's list and updates
    // LastChild.
    delete b;
    EXPECT_EQ(Names(*r), "A;");
    EXPECT_EQ(r->LastChild()->Name(), "A");
}

TEST(XmlDocumentTest, Attributes) {
    TKQXMLElement e("E");
    e.AddAttribute("a", "1");
    e.AddAttribute("a", "2"); // duplicates are appended
    e.AddAttribute("Mixed", "m");
    EXPECT_EQ(e.AttributeCount(), 3);
    // GetAttribute returns the first match, and an empty text for a missing name.
    EXPECT_EQ(e.GetAttribute("a"), "1");
    EXPECT_EQ(e.GetAttribute("none"), "");
    // Lookup is case-sensitive unless the second argument asks otherwise.
    EXPECT_EQ(e.FindAttribute("mixed"), nullptr);
    EXPECT_EQ(e.FindAttribute("mixed", true)->Value(), "m");
    // A new attribute is appended at the end with an empty value.
    EXPECT_EQ(e.GetOrAddAttribute("new")->Value(), "");
    EXPECT_EQ(e.LastAttribute()->Name(), "new");
    // Only the first "a" is changed.
    e.SetAttribute("a", "set");
    EXPECT_EQ(e.FirstAttribute()->Value(), "set");
    EXPECT_TRUE(e.RenameAttribute("Mixed", "renamed"));
    EXPECT_FALSE(e.RenameAttribute("absent", "x"));
    EXPECT_TRUE(e.RemoveAttribute("a"));
    // Remove also takes the first match, leaving the second "a" with value 2.
    EXPECT_EQ(e.GetAttribute("a"), "2");
    EXPECT_TRUE(e.RemoveAttribute("new"));
    EXPECT_EQ(e.LastAttribute()->Name(), "renamed");
    EXPECT_FALSE(e.RemoveAttribute("new"));
    EXPECT_EQ(e.AttributeCount(), 2);
}

TEST(XmlDocumentTest, AddedAttributesKeepTheirTextsThroughChanges) {
    // An added attribute holds its texts in its own block; changing, renaming, copying and freeing it
    // must treat them as its own. Sizes around the block's alignment, empty texts and long ones.
    const std::string longText(1000, 'x');
    // Names and values of 1, 3, 4 and 9 bytes, an empty value, bytes above 127, and 1000-byte
    // texts.
    const std::pair<std::string, std::string> cases[] = {
        {"a", "1"},
        {"abc", ""},
        {"abcd", "v"},
        {"Operation", "set"},
        {"n\xc3\xa4me", "w\xc3\xa4rt"},
        {"long", longText},
        {longText, "short"},
    };
    for (const auto& [name, value] : cases) {
        SCOPED_TRACE(name.substr(0, 12));
        TKQXMLDoc doc;
        TKQXMLElement* e = doc.AddElement("E");
        e->AddAttribute("before", "b");
        qv::TKQXMLAttribute* a = e->AddAttribute(name, value);
        e->AddAttribute("after", "c");
        EXPECT_EQ(a->Name(), name);
        EXPECT_EQ(a->Value(), value);
        TKQXMLDoc copy;
        // The copy is checked after each change to the original, showing that the two share no
        // text.
        copy.Assign(doc);
        EXPECT_TRUE(copy.Equals(doc));
        a->SetValue(value + "+");
        EXPECT_EQ(e->GetAttribute(name), value + "+");
        EXPECT_EQ(copy.FirstChild()->GetAttribute(name), value);
        EXPECT_TRUE(e->RenameAttribute(name, "renamed"));
        EXPECT_EQ(e->GetAttribute("renamed"), value + "+");
        EXPECT_TRUE(copy.FirstChild()->RemoveAttribute(name));
        // Removing from the copy keeps its neighbours in order; the output ends the element with
        // CR LF.
        EXPECT_EQ(copy.ToString(), "<E before=\"b\" after=\"c\"/>\r\n");
        EXPECT_TRUE(e->RemoveAttribute("renamed"));
        EXPECT_EQ(e->AttributeCount(), 2);
    }
}

// SetPreserve(true) adds xml:space="preserve". IsPreserve compares that value ignoring case, and
// SetPreserve(false) removes the attribute.
TEST(XmlDocumentTest, Preserve) {
    TKQXMLElement e("E");
    EXPECT_FALSE(e.IsPreserve());
    e.SetPreserve(true);
    EXPECT_EQ(e.GetAttribute("xml:space"), "preserve");
    e.SetAttribute("xml:space", "Preserve");
    EXPECT_TRUE(e.IsPreserve());
    e.SetAttribute("xml:space", "default");
    EXPECT_FALSE(e.IsPreserve());
    e.SetPreserve(false);
    EXPECT_EQ(e.AttributeCount(), 0);
}

// Pack drops attributes with empty values, then children left with no text, attributes or
// children, from the bottom up. B loses y and goes, which empties A. F stays because its xml:space
// is not empty, and Top, empty at the top level, goes too.
TEST(XmlDocumentTest, PackDropsEmptyAttributesThenEmptyChildren) {
    TKQXMLDoc doc;
    ASSERT_EQ(doc.Parse("<R keep=\"1\" drop=\"\"><A x=\"\"><B y=\"\"/></A><C>text</C><D><E z=\"1\"/></D>"
                        "<F xml:space=\"preserve\"></F></R><Top/>"),
              0);
    doc.Pack();
    TKQXMLDoc expected;
    ASSERT_EQ(expected.Parse("<R keep=\"1\"><C>text</C><D><E z=\"1\"/></D><F xml:space=\"preserve\"/></R>"),
              0);
    EXPECT_TRUE(doc.Equals(expected)) << doc.ToString();
    // A fresh document counts as empty; the packed one does not.
    EXPECT_FALSE(doc.IsEmpty());
    TKQXMLDoc empty;
    EXPECT_TRUE(empty.IsEmpty());
}

// Equals depends on attribute order, and both sides must be the same kind of node.
TEST(XmlDocumentTest, EqualsComparesNameTextAttributesChildrenAndDeclaration) {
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
        "<R a=\"1\" b=\"2\">t<C/><D>y</D></R>",        // a child's text
        "<?R a=\"1\" b=\"2\"?>",                       // declaration flag
    };
    TKQXMLDoc a, b;
    ASSERT_EQ(a.Parse(base), 0);
    ASSERT_EQ(b.Parse(base), 0);
    EXPECT_TRUE(a.Equals(b));
    EXPECT_TRUE(a.FirstChild()->Equals(*b.FirstChild()));
    EXPECT_FALSE(a.Equals(*a.FirstChild())); // a document is not an element
    for (const char* text : different) {
        TKQXMLDoc c;
        ASSERT_EQ(c.Parse(text), 0) << text;
        EXPECT_FALSE(a.Equals(c)) << text;
        // Checked both ways, so extra content on either side is caught.
        EXPECT_FALSE(c.Equals(a)) << text;
    }
}

// Assign replaces the target's content, old child included. Along with names, attributes and text,
// it copies flags such as TrimLines and ForceOpenClose, which the equal ToString output reflects.
TEST(XmlDocumentTest, AssignCopiesDeeply) {
    TKQXMLDoc src;
    ASSERT_EQ(src.Parse("<?xml version=\"1.0\"?><R a=\"1\">t<C x=\"2\"><G/></C><D/></R>"), 0);
    src.FindChild("R")->SetTrimLines(false);
    src.FindChild("R")->FindChild("D")->SetForceOpenClose(true);
    TKQXMLDoc copy;
    copy.AddElement("old");
    copy.Assign(src);
    EXPECT_TRUE(copy.Equals(src));
    EXPECT_EQ(copy.ToString(), src.ToString());
    EXPECT_FALSE(copy.FindChild("R")->TrimLines());
    EXPECT_TRUE(copy.FirstChild()->IsDeclaration());
    copy.FindChild("R")->FindChild("C")->SetAttribute("x", "changed");
    // The copy is deep: changing it leaves the source's attribute as it was.
    EXPECT_EQ(src.FindChild("R")->FindChild("C")->GetAttribute("x"), "2");

    // An element from one of its own descendants, and from a document (children only).
    TKQXMLElement* r = copy.FindChild("R");
    // Assigning from its own descendant C, r takes C's name, attributes and children. The data of
    // C survives the freeing of r's old children, among which C itself is.
    r->Assign(*r->FindChild("C"));
    EXPECT_EQ(r->Name(), "C");
    EXPECT_EQ(r->GetAttribute("x"), "changed");
    EXPECT_EQ(Names(*r), "G;");
    TKQXMLElement holder("H");
    holder.AddAttribute("k", "v");
    // From a document, an element takes only the children. Its own name and attributes stay, and
    // the copied children are owned by holder.
    holder.Assign(src);
    EXPECT_EQ(holder.Name(), "H");
    EXPECT_EQ(holder.GetAttribute("k"), "v");
    EXPECT_EQ(Names(holder), "xml;R;");
    EXPECT_EQ(holder.FirstChild()->Owner(), &holder);
}

TEST(XmlDocumentTest, DeepTreesWithoutRecursion) {
    // Built through the interface, far deeper than the parser allows (writing is covered at the
    // parser's depth cap: its indentation grows with the square of the depth).
    TKQXMLDoc doc;
    qv::TKQXMLBase* node = &doc;
    // Texts alternate between empty and "t" over 200000 levels.
    for (int i = 0; i < 200000; ++i)
        node = node->AddElement("e", i % 2 ? "t" : "");
    TKQXMLDoc copy;
    copy.Assign(doc);
    EXPECT_TRUE(copy.Equals(doc));
    // Assign, Equals and Pack each walk all 200000 levels here.
    copy.Pack();
    EXPECT_TRUE(copy.Equals(doc)); // the deepest element has text, so nothing is empty
}

} // namespace
