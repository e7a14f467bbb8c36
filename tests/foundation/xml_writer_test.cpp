// The fixed file layout, byte for byte.

#include "foundation/xml_document.h"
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
    EXPECT_TRUE(qvtest::MatchesGolden("xml/writer_layout.xml", written));

    // Everything but the multi-line bodies reads back as it was.
    TKQXMLDoc back;
    ASSERT_EQ(back.Parse(written), 0);
    const TKQXMLElement* r = back.FindChild("Root");
    EXPECT_EQ(r->GetAttribute("q"), "say \"hi\" & <go>");
    EXPECT_EQ(r->FindChild("Pre")->Text(), "  keep\r\n  this < ");
    EXPECT_EQ(r->FindChild("Blanks")->GetAttribute("v"), "a b  c   d");
    EXPECT_EQ(r->FindChild("Mixed")->Text(), "text < & > \"");
    EXPECT_EQ(r->FindChild("Multi")->Text(), "first second third");
}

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
    e.WriteTo(out, 2);
    EXPECT_EQ(out, "  <E>\r\n   a\r\n   b\r\n   <C/>\r\n  </E>\r\n");
}

TEST(XmlWriterTest, DeclarationWithoutAttributesReadsBack) {
    TKQXMLDoc doc;
    doc.AddElement("pi")->SetDeclaration(true);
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
    EXPECT_FALSE(doc.SaveToFile((dir / "missing" / "doc.xml").string()));
}

TEST(XmlWriterTest, FloatWithFourDecimalsInEveryLocale) {
    TKQXMLElement e("E");
    double v = 1.5;
    e.ExchangeFloat("f", 0, false, false, v, 4);
    EXPECT_EQ(e.GetAttribute("f"), "1.5000");

    const char* old = std::setlocale(LC_NUMERIC, nullptr);
    const std::string saved = old ? old : "C";
    if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8") && !std::setlocale(LC_NUMERIC, "de_DE"))
        GTEST_SKIP() << "no de_DE locale installed; the C-locale half of the test ran";
    e.ExchangeFloat("f", 0, false, false, v, 4);
    double back = 0;
    e.ExchangeFloat("f", 0, false, true, back, 4);
    std::setlocale(LC_NUMERIC, saved.c_str());
    EXPECT_EQ(e.GetAttribute("f"), "1.5000");
    EXPECT_EQ(back, 1.5);
}

} // namespace
