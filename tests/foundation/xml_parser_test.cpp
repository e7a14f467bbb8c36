// The accepted dialect: which inputs parse, to what, and which fail with which code.

#include "foundation/xml_document.h"
#include "tests/support/test_env.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

using qv::TKQXMLDoc;
using qv::TKQXMLElement;

int ParseInto(TKQXMLDoc& doc, const std::string& text) {
    return doc.Parse(text);
}

// The attributes of an element as "name=value;" pairs, for compact expectations.
std::string Attrs(const TKQXMLElement* e) {
    std::string out;
    for (auto* a = e->FirstAttribute(); a; a = a->Next()) {
        out += a->Name();
        out += '=';
        out += a->Value();
        out += ';';
    }
    return out;
}

struct TErrorCase {
    const char* input;
    int code;
};

class XmlParseErrorTest : public ::testing::TestWithParam<TErrorCase> {};

TEST_P(XmlParseErrorTest, StopsWithCode) {
    TKQXMLDoc doc;
    EXPECT_EQ(ParseInto(doc, GetParam().input), GetParam().code) << GetParam().input;
}

INSTANTIATE_TEST_SUITE_P(
    EveryCode, XmlParseErrorTest,
    ::testing::Values(TErrorCase{"<a?>", 1},                  // "?" in the tag of a plain element
                      TErrorCase{"<?xml?>", 1},               // a declaration name ends only at a blank
                      TErrorCase{"<>", 2},                    // ">" right after "<"
                      TErrorCase{"<a x>", 2},                 // ">" inside an attribute name
                      TErrorCase{"<?xml v=\"1\">", 2},        // a declaration must end with "?>"
                      TErrorCase{"<a <b>", 3},                // "<" inside a tag
                      TErrorCase{"<a =\"1\"/>", 4},           // "=" without an attribute name
                      TErrorCase{"<a \"x\"/>", 5},            // a quote between attributes
                      TErrorCase{"<a x\"1\"/>", 5},           // a quote inside an attribute name
                      TErrorCase{"< a/>", 6},                 // blank after "<"
                      TErrorCase{"<a></ a>", 6},              // blank between "</" and the name
                      TErrorCase{"<a></a >", 6},              // blank after the closing name
                      TErrorCase{"<a/ >", 6},                 // blank between "/" and ">"
                      TErrorCase{"<a x='1'/>", 7},            // single quotes are not value quotes
                      TErrorCase{"<a x=/>", 7},               // "/" where a value should start
                      TErrorCase{"<a></b>", 9},               // closing name differs
                      TErrorCase{"</a>", 9},                  // nothing open to close
                      TErrorCase{"<a><!-- note --></a>", 10}, // comments are not supported
                      TErrorCase{"<!DOCTYPE a>", 10},         // nor document types
                      TErrorCase{"<1a/>", 10},                // a digit cannot start a name
                      TErrorCase{"<a!/>", 10},                // invalid character inside a name
                      TErrorCase{"<a 1=\"x\"/>", 11},         // a digit cannot start an attribute name
                      TErrorCase{"<a b!=\"x\"/>", 11}));      // invalid character in an attribute name

TEST(XmlParseTest, MissingFileIsReadError) {
    qvtest::TTempDir dir;
    TKQXMLDoc doc;
    EXPECT_EQ(doc.LoadFromFile((dir / "absent.xml").string()), qv::kXmlReadError);
    EXPECT_EQ(doc.LoadFromFile(dir.Path().string()), qv::kXmlReadError); // a folder is not a file
    EXPECT_STREQ(qv::XmlErrorText(qv::kXmlReadError), "File read error");
}

TEST(XmlParseTest, ErrorTexts) {
    const char* expected[] = {"Ok",
                              "Invalid \"?\" position",
                              "Invalid \">\" position",
                              "Invalid \"<\" position",
                              "Invalid \"=\" position",
                              "Invalid \" position",
                              "Invalid \" \" position",
                              "Unknown error",
                              "File read error",
                              "Tag mismatch",
                              "Invalid element name",
                              "Invalid attribute name",
                              "Elements nested too deeply"};
    for (int code = 0; code <= qv::kXmlTooDeep; ++code)
        EXPECT_STREQ(qv::XmlErrorText(code), expected[code]);
    EXPECT_STREQ(qv::XmlErrorText(99), "Unknown error");
}

TEST(XmlParseTest, ShortFormEqualsExplicitCloseWithBlanksAroundEquals) {
    TKQXMLDoc shortForm, longForm;
    ASSERT_EQ(ParseInto(shortForm, "<a x=\"1\"/>"), 0);
    ASSERT_EQ(ParseInto(longForm, "<a x = \"1\" ></a>"), 0);
    EXPECT_TRUE(shortForm.Equals(longForm));
    EXPECT_EQ(Attrs(longForm.FirstChild()), "x=1;");
}

TEST(XmlParseTest, SecondAttributeNameWithoutEqualsIsIgnored) {
    TKQXMLDoc doc;
    ASSERT_EQ(ParseInto(doc, "<a x y=\"1\"/>"), 0);
    EXPECT_EQ(Attrs(doc.FirstChild()), "x=1;");
}

TEST(XmlParseTest, ByteOrderMarkIsSkipped) {
    TKQXMLDoc withMark, without;
    ASSERT_EQ(ParseInto(withMark, "\xEF\xBB\xBF<a b=\"c\">t</a>"), 0);
    ASSERT_EQ(ParseInto(without, "<a b=\"c\">t</a>"), 0);
    EXPECT_TRUE(withMark.Equals(without));
}

struct TTextCase {
    const char* input;
    const char* text;
};

class XmlTextTest : public ::testing::TestWithParam<TTextCase> {};

TEST_P(XmlTextTest, DecodesAndNormalises) {
    TKQXMLDoc doc;
    ASSERT_EQ(ParseInto(doc, GetParam().input), 0) << GetParam().input;
    EXPECT_EQ(doc.FirstChild()->Text(), GetParam().text) << GetParam().input;
}

INSTANTIATE_TEST_SUITE_P(
    Bodies, XmlTextTest,
    ::testing::Values(
        TTextCase{"<a>  one   two  </a>", "one two"}, TTextCase{"<a>\r\n  one\r\n  two\n</a>", "one two"},
        TTextCase{"<a>x\ty\tz</a>", "xyz"}, // tabs vanish
        TTextCase{"<a xml:space=\"preserve\">  one \t  two\n</a>", "  one   two\r\n"},
        TTextCase{"<a xml:space=\"PRESERVE\"> x </a>", " x "}, // the value is compared ignoring case
        TTextCase{"<a> one <b/> two </a>", "one two"},         // pieces around a child are joined
        TTextCase{"<a>one<b>inner</b>two</a>", "onetwo"},      // without a separator
        TTextCase{"<a>&amp;lt; &lt; &gt; &apos; &quot; &amp;</a>", "&lt; < > ' \" &"},
        TTextCase{"<a>x&nbsp;&nbsp;y</a>", "x y"}, // nbsp is a plain blank, then normalised
        TTextCase{"<a>&#65; &unknown; & &amp</a>", "&#65; &unknown; & &amp"},
        TTextCase{"<a>\xC3\xA9t\xC3\xA9 > \" = ? /</a>", "\xC3\xA9t\xC3\xA9 > \" = ? /"},
        TTextCase{"<a/>", ""}, TTextCase{"<a>open at the end", ""})); // an element left open has no text

TEST(XmlParseTest, AttributeValues) {
    TKQXMLDoc doc;
    ASSERT_EQ(ParseInto(doc, "<a four=\"x    y\" three=\"x   y\" ent=\"&amp;lt;&quot;&nbsp; z\" "
                             "raw=\"<b>/=?\" tab=\"x\ty\" lf=\"x\ny\"/>"),
              0);
    const TKQXMLElement* a = doc.FirstChild();
    EXPECT_EQ(a->GetAttribute("four"), "x  y");
    EXPECT_EQ(a->GetAttribute("three"), "x  y");
    EXPECT_EQ(a->GetAttribute("ent"), "&lt;\" z"); // decoded first, then the blank pair halved
    EXPECT_EQ(a->GetAttribute("raw"), "<b>/=?");
    EXPECT_EQ(a->GetAttribute("tab"), "xy");
    EXPECT_EQ(a->GetAttribute("lf"), "xy");
}

TEST(XmlParseTest, DuplicateAttributesKeptFirstWins) {
    TKQXMLDoc doc;
    ASSERT_EQ(ParseInto(doc, "<a k=\"1\" k=\"2\"/>"), 0);
    EXPECT_EQ(doc.FirstChild()->AttributeCount(), 2);
    EXPECT_EQ(doc.FirstChild()->GetAttribute("k"), "1");
}

TEST(XmlParseTest, StructureAndDeclaration) {
    TKQXMLDoc doc;
    ASSERT_EQ(ParseInto(doc, "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"
                             "stray text <Root>\n <a:b c.d-e=\"1\"/><x/>\n</Root><Second/>"),
              0);
    const TKQXMLElement* decl = doc.FirstChild();
    EXPECT_TRUE(decl->IsDeclaration());
    EXPECT_EQ(decl->Name(), "xml");
    EXPECT_EQ(Attrs(decl), "version=1.0;encoding=UTF-8;standalone=yes;");
    const TKQXMLElement* root = decl->Next();
    EXPECT_EQ(root->Name(), "Root");
    EXPECT_EQ(root->ChildCount(), 2);
    EXPECT_EQ(root->FirstChild()->Name(), "a:b");
    EXPECT_EQ(Attrs(root->FirstChild()), "c.d-e=1;");
    EXPECT_EQ(root->FirstChild()->Parent(), root);
    EXPECT_EQ(root->Parent(), nullptr);
    EXPECT_EQ(root->Next()->Name(), "Second");
    EXPECT_EQ(doc.ChildCount(), 3);
}

TEST(XmlParseTest, UnterminatedFileSucceedsWithWhatWasRead) {
    TKQXMLDoc doc;
    ASSERT_EQ(ParseInto(doc, "<a><b x=\"1\">text<c"), 0);
    const TKQXMLElement* b = doc.FirstChild()->FirstChild();
    EXPECT_EQ(b->GetAttribute("x"), "1");
    EXPECT_EQ(b->Text(), "");
    EXPECT_EQ(b->FirstChild()->Name(), "c"); // a tag cut off keeps its name
}

TEST(XmlParseTest, ErrorKeepsTreeSoFar) {
    TKQXMLDoc doc;
    ASSERT_EQ(ParseInto(doc, "<a><b/><c></d>"), qv::kXmlTagMismatch);
    EXPECT_EQ(doc.FirstChild()->ChildCount(), 2);
}

TEST(XmlParseTest, DepthCap) {
    std::string ok, deep;
    for (int i = 0; i < qv::kXmlMaxDepth; ++i)
        ok += "<e>";
    deep = ok + "<e>";
    TKQXMLDoc a, b;
    EXPECT_EQ(ParseInto(a, ok), 0);
    EXPECT_EQ(ParseInto(b, deep), qv::kXmlTooDeep);
    // The deepest documents the parser builds are written, copied, compared, packed and freed
    // without recursion.
    TKQXMLDoc copy;
    copy.Assign(a);
    EXPECT_TRUE(copy.Equals(a));
    const std::string written = a.ToString();
    TKQXMLDoc again;
    ASSERT_EQ(ParseInto(again, written), 0);
    EXPECT_TRUE(again.Equals(a));
    copy.Pack();
    EXPECT_EQ(copy.ChildCount(), 0);
}

TEST(XmlParseTest, LargeInputUsesSameRules) {
    // Above the slab threshold: same tree as parsing small pieces one by one.
    std::string big = "<Root>";
    for (int i = 0; i < 5000; ++i)
        big += "<Item name=\"n" + std::to_string(i % 7) + "\" v=\"a  b\">  t" + std::to_string(i) +
               " </Item>\r\n";
    big += "</Root>";
    TKQXMLDoc doc;
    ASSERT_EQ(ParseInto(doc, big), 0);
    ASSERT_EQ(doc.FirstChild()->ChildCount(), 5000);
    TKQXMLElement* last = doc.FirstChild()->LastChild();
    EXPECT_EQ(last->GetAttribute("name"), "n1");
    EXPECT_EQ(last->GetAttribute("v"), "a b");
    EXPECT_EQ(last->Text(), "t4999");
    // Nodes from a parsed file can be detached, renamed and outlive the document.
    TKQXMLElement* kept = last;
    {
        TKQXMLDoc other;
        ASSERT_EQ(ParseInto(other, big), 0);
        ASSERT_TRUE(doc.FirstChild()->Remove(kept, false));
        kept->SetAttribute("name", "renamed");
    }
    doc.Clear();
    EXPECT_EQ(kept->GetAttribute("name"), "renamed");
    EXPECT_EQ(kept->Text(), "t4999");
    delete kept;
}

TEST(XmlParseTest, ParseFromStreamAndIntoElement) {
    std::istringstream in("<a><b/></a>");
    TKQXMLDoc doc;
    ASSERT_EQ(doc.Parse(in), 0);
    TKQXMLElement holder("holder");
    ASSERT_EQ(holder.Parse("<x/><y/>"), 0);
    EXPECT_EQ(holder.ChildCount(), 2);
    EXPECT_EQ(holder.FirstChild()->Parent(), &holder);
}

} // namespace
