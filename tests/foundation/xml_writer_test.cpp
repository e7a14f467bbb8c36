// The fixed file layout, byte for byte.

#include "foundation/xml_document.h"
#include "foundation/xml_packed_write.h"
#include "tests/support/golden.h"
#include "tests/support/test_env.h"

#include <gtest/gtest.h>

#include <clocale>

namespace {

using qv::TKQXMLDoc;
using qv::TKQXMLElement;

TEST(XmlWriterTest, GoldenLayout) {
    TKQXMLDoc doc;
    doc.AddDeclaration();
    TKQXMLElement* root = doc.AddElement("Root");
    root->AddAttribute("a", "1");
    root->AddAttribute("q", "say \"hi\" & <go>");
    root->AddAttribute("", "never written");
    root->AddElement("Empty")->AddAttribute("x", "v");
    root->AddElement("Note", "one line");
    root->AddElement("Multi", "  first  \r\nsecond\n\nthird");
    TKQXMLElement* mixed = root->AddElement("Mixed", "text < & > \"");
    mixed->AddElement("Child");
    mixed->AddElement("Deeper")->AddElement("Leaf", "x");
    root->AddElement("Forced")->SetForceOpenClose(true);
    TKQXMLElement* untrimmed = root->AddElement("Raw", " a \r\n b ");
    untrimmed->SetTrimLines(false);
    TKQXMLElement* pre = root->AddElement("Pre", "  keep\r\n  this < ");
    pre->SetPreserve(true);
    root->AddElement("Blanks")->AddAttribute("v", "a b  c   d");

    const std::string written = doc.ToString();
    // The golden file pins the whole output byte for byte. Any change to layout, escaping or line
    // ends fails here.
    EXPECT_TRUE(qvtest::MatchesGolden("xml/writer_layout.xml", written));

    // Everything but the multi-line bodies reads back as it was.
    TKQXMLDoc back;
    ASSERT_EQ(back.Parse(written), 0);
    const TKQXMLElement* r = back.FindChild("Root");
    EXPECT_EQ(r->GetAttribute("q"), "say \"hi\" & <go>");
    EXPECT_EQ(r->FindChild("Pre")->Text(), "  keep\r\n  this < ");
    // This reads back unchanged even though the parser halves blank pairs in attribute values, so
    // the writer's encoding must survive that.
    EXPECT_EQ(r->FindChild("Blanks")->GetAttribute("v"), "a b  c   d");
    EXPECT_EQ(r->FindChild("Mixed")->Text(), "text < & > \"");
    // The lines come back without their own blanks or the empty line, joined by single blanks,
    // because the parser normalises text that is not preserved.
    EXPECT_EQ(r->FindChild("Multi")->Text(), "first second third");
}

// Each case shows a layout rule. One-line text goes inline and trimmed. Text with line breaks gets
// its own lines, indented one blank deeper. Empty text gives a self-closing tag. Every line ends
// in CRLF.
TEST(XmlWriterTest, OneLineVersusTwoLines) {
    struct TCase {
        const char* text;
        const char* written;
    } cases[] = {
        {"short", "<Item>short</Item>\r\n"},
        {"  padded  ", "<Item>padded</Item>\r\n"},
        {"one\ntwo", "<Item>\r\n one\r\n two\r\n</Item>\r\n"},
        {"", "<Item/>\r\n"},
    };
    for (const TCase& c : cases) {
        TKQXMLDoc doc;
        doc.AddElement("Item", c.text);
        EXPECT_EQ(doc.ToString(), c.written) << c.text;
    }
}

TEST(XmlWriterTest, ElementWritesItselfAtLevel) {
    TKQXMLElement e("E", "a\nb");
    e.AddElement("C");
    std::string out;
    // Level 2 indents the tag by two blanks, and its body lines and children by three.
    e.WriteTo(out, 2);
    EXPECT_EQ(out, "  <E>\r\n   a\r\n   b\r\n   <C/>\r\n  </E>\r\n");
}

TEST(XmlWriterTest, DeclarationWithoutAttributesReadsBack) {
    TKQXMLDoc doc;
    doc.AddElement("pi")->SetDeclaration(true);
    // The blank before "?>" matters: the parser ends a declaration name only at a blank and
    // rejects "<?pi?>".
    EXPECT_EQ(doc.ToString(), "<?pi ?>\r\n");
    TKQXMLDoc back;
    EXPECT_EQ(back.Parse(doc.ToString()), 0);
    EXPECT_TRUE(back.Equals(doc));
}

TEST(XmlWriterTest, PreservedElementKeepsItsTextAcrossSaves) {
    // Children of a preserved element are written inline, so saving again does not grow its text.
    TKQXMLDoc doc;
    TKQXMLElement* pre = doc.AddElement("Pre", " body ");
    pre->SetPreserve(true);
    pre->AddElement("C", "x")->AddElement("D");
    const std::string first = doc.ToString();
    // The preserved body goes out verbatim. Child C is not preserved, so it uses the normal
    // multi-line layout inside it.
    EXPECT_EQ(first, "<Pre xml:space=\"preserve\"> body <C>\r\n  x\r\n  <D/>\r\n </C></Pre>\r\n");
    TKQXMLDoc back;
    ASSERT_EQ(back.Parse(first), 0);
    EXPECT_TRUE(back.Equals(doc));
    EXPECT_EQ(back.ToString(), first);
}

TEST(XmlWriterTest, WrittenDocumentReadsBackEqual) {
    TKQXMLDoc doc;
    doc.AddDeclaration();
    TKQXMLElement* root = doc.AddElement("Package");
    for (int i = 0; i < 3; ++i) {
        TKQXMLElement* item = root->AddElement("Item", i == 1 ? "a note & <more>" : "");
        item->AddAttribute("name", "item " + std::to_string(i));
        item->AddAttribute("value", "x  &  \"y\"");
        // The empty attribute must survive, because nothing here packs the document.
        item->AddElement("Sub")->AddAttribute("k", "");
    }
    const std::string text = doc.ToString();
    TKQXMLDoc back;
    ASSERT_EQ(back.Parse(text), 0);
    EXPECT_TRUE(back.Equals(doc));
    EXPECT_EQ(back.ToString(), text);
}

TEST(XmlWriterTest, SaveToFileThenLoad) {
    qvtest::TTempDir dir;
    const std::string path = (dir / "doc.xml").string();
    TKQXMLDoc doc;
    doc.AddDeclaration();
    doc.AddElement("R")->AddAttribute("a", "b");
    ASSERT_TRUE(doc.SaveToFile(path));
    EXPECT_EQ(qvtest::ReadFile(path), doc.ToString());
    TKQXMLDoc back;
    ASSERT_EQ(back.LoadFromFile(path), 0);
    EXPECT_TRUE(back.Equals(doc));
    // Saving fails with false when the parent folder does not exist.
    EXPECT_FALSE(doc.SaveToFile((dir / "missing" / "doc.xml").string()));
}

TEST(XmlWriterTest, FloatWithFourDecimalsInEveryLocale) {
    TKQXMLElement e("E");
    double v = 1.5;
    e.ExchangeFloat("f", 0, false, false, v, 4);
    EXPECT_EQ(e.GetAttribute("f"), "1.5000");

    // The current numeric locale is saved so it can be restored. If both setlocale calls fail, the
    // locale is unchanged, so skipping without restoring is harmless.
    const char* old = std::setlocale(LC_NUMERIC, nullptr);
    const std::string saved = old ? old : "C";
    // A comma-decimal locale checks that both writing and reading stay on the "." form.
    if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8") && !std::setlocale(LC_NUMERIC, "de_DE"))
        GTEST_SKIP() << "no de_DE locale installed; the C-locale half of the test ran";
    e.ExchangeFloat("f", 0, false, false, v, 4);
    double back = 0;
    e.ExchangeFloat("f", 0, false, true, back, 4);
    // The locale is restored before the checks, so a failing expectation never leaves it changed.
    std::setlocale(LC_NUMERIC, saved.c_str());
    EXPECT_EQ(e.GetAttribute("f"), "1.5000");
    EXPECT_EQ(back, 1.5);
}

} // namespace

namespace {

// A document with everything Pack takes out or keeps: empty attributes, elements left empty only after
// their children went, preserved and forced elements, and big enough to be written in several pieces.
void FillPackingFixture(TKQXMLDoc& doc, int items) {
    doc.AddDeclaration();
    TKQXMLElement* root = doc.AddElement("Package");
    root->AddAttribute("strucVer", "1.2");
    // An empty attribute that packing is expected to drop.
    root->AddAttribute("gone", "");
    root->AddElement("EmptyTop");
    // The chain's only content is an empty attribute, so it becomes empty only once that is gone.
    root->AddElement("Nest")->AddElement("Deeper")->AddElement("Leaf")->AddAttribute("blank", "");
    root->AddElement("Forced")->SetForceOpenClose(true);
    TKQXMLElement* pre = root->AddElement("Pre", " kept ");
    pre->SetPreserve(true);
    // Inner and Empty sit under a preserved element.
    pre->AddElement("Inner")->AddElement("Empty");
    for (int i = 0; i < items; ++i) {
        TKQXMLElement* item = root->AddElement("Item", i % 7 == 3 ? "a note & <more>" : "");
        item->AddAttribute("name", "item " + std::to_string(i));
        item->AddAttribute("default", "");
        // The values run 0 to 49 characters, so every fiftieth item has an empty value.
        item->AddAttribute("value", std::string(static_cast<size_t>(i % 50), 'v'));
        // The k attribute is empty except on every third item.
        item->AddElement("Sub")->AddAttribute("k", i % 3 ? "" : "x");
        // On every fifth item, Holder holds only an empty child.
        if (i % 5 == 0) item->AddElement("Holder")->AddElement("Nothing");
    }
}

// This packs only Package in a copy, leaving the declaration and the source document as they were.
std::string CopyPackWrite(const TKQXMLDoc& doc) {
    TKQXMLDoc copy;
    copy.Assign(doc);
    copy.FindChild("Package")->Pack();
    return copy.ToString();
}

} // namespace

// Saving writes the document as Pack would leave it, without copying or changing it.
TEST(XmlWriterTest, PackedTextIsTheTextOfThePackedCopy) {
    // 40000 items make the text large enough to be written in several pieces.
    for (const int items : {0, 5, 40000}) {
        TKQXMLDoc doc;
        FillPackingFixture(doc, items);
        TKQXMLDoc before;
        before.Assign(doc);
        const std::string expected = CopyPackWrite(doc);
        EXPECT_EQ(qv::PackedText(doc, doc.FindChild("Package")), expected) << items;
        // With no element to pack, the text is plain ToString.
        EXPECT_EQ(qv::PackedText(doc, nullptr), doc.ToString()) << items;
        // The document must still equal its snapshot, showing that PackedText changed nothing.
        EXPECT_TRUE(doc.Equals(before)) << items;

        qvtest::TTempDir dir;
        const std::string path = (dir / "p.xml").string();
        std::string error;
        ASSERT_TRUE(qv::SavePackedToFile(doc, doc.FindChild("Package"), path, &error)) << error;
        EXPECT_EQ(qvtest::ReadFile(path), expected) << items;
        // A missing folder makes the save fail and fills the error text.
        EXPECT_FALSE(qv::SavePackedToFile(doc, nullptr, (dir / "missing" / "p.xml").string(), &error));
        EXPECT_FALSE(error.empty());
    }
}

// A large copy lands in slabs as a parse would; it equals its source, writes the same text, and can be
// changed and freed node by node.
TEST(XmlWriterTest, LargeCopyEqualsItsSourceAndStaysEditable) {
    TKQXMLDoc doc;
    FillPackingFixture(doc, 3000);
    TKQXMLDoc copy;
    copy.Assign(doc);
    EXPECT_TRUE(copy.Equals(doc));
    EXPECT_EQ(copy.ToString(), doc.ToString());
    TKQXMLElement* root = copy.FindChild("Package");
    root->FindChild("Item", 10)->SetAttribute("name", "renamed");
    root->Remove(root->FindChild("Item", 11));
    root->AddElement("Added", "text");
    // One rename, one removal and one addition make the copy differ from its source.
    EXPECT_FALSE(copy.Equals(doc));
    TKQXMLDoc again;
    again.Assign(copy);
    EXPECT_TRUE(again.Equals(copy));
    copy.Clear();
    // Clearing copy leaves again intact, so Assign built a separate tree rather than sharing
    // nodes.
    EXPECT_TRUE(again.FindChild("Package")->FindChild("Added"));
}
