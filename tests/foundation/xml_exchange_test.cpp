// The typed exchange operations: stored text, defaults, omitted defaults and unparsable values.

#include "foundation/xml_document.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using qv::TKQXMLDoc;
using qv::TKQXMLElement;

// One row: the attribute as stored (nullptr: missing), and what loading gives.
struct TLoadCase {
    // Any kind not matched in LoadAs falls through to the int array branch, so the table spells
    // that kind "array".
    const char* kind;
    // A null pointer adds no attribute at all, while "" adds an empty one; the table expects both
    // to load the default.
    const char* stored;
    // The text LoadAs returns: std::to_string for numbers (so 2.5 becomes "2.500000"), "T" or "F"
    // for bools, and each array slot followed by ";".
    std::string loaded;
};

// Loads attribute "v" of `e` with the kind's default and returns the value as text.
std::string LoadAs(const std::string& kind, TKQXMLElement& e) {
    if (kind == "str") {
        // The start value matches neither the default nor any stored text, so a passing row proves
        // the call wrote the value.
        std::string v = "junk";
        // The third argument is the omit-default flag and the fourth selects loading, as the save
        // test below shows with the roles swapped.
        e.ExchangeStr("v", "def", false, true, v);
        return v;
    }
    if (kind == "int") {
        int32_t v = -7;
        e.ExchangeInt("v", 42, false, true, v);
        return std::to_string(v);
    }
    if (kind == "int64") {
        int64_t v = -7;
        // This default is above the int32 range, so only a real 64-bit path can return it intact.
        e.ExchangeInt64("v", 5000000000LL, false, true, v);
        return std::to_string(v);
    }
    if (kind == "float") {
        double v = -7;
        // The trailing 2 is the decimal count used when writing; loading ".25" still yields 0.25,
        // not a rounded value.
        e.ExchangeFloat("v", 2.5, false, true, v, 2);
        return std::to_string(v);
    }
    if (kind == "bool") {
        bool v = false;
        // The table shows the match is exact: "Yes" and "maybe" both load false rather than the
        // default true.
        e.ExchangeBool("v", true, false, true, v, "no", "yes");
        return v ? "T" : "F";
    }
    if (kind == "hex") {
        uint32_t v = 7;
        // 0xABC is 2748, the missing-attribute row; "000000FF" and "ff" both give 255, but a "0x"
        // prefix or nine digits give 0.
        e.ExchangeHex("v", 0xABCu, false, true, v);
        return std::to_string(v);
    }
    // Four slots against three defaults: with no attribute the fourth slot becomes 0 rather than
    // keeping -7.
    std::vector<int32_t> v(4, -7);
    const int32_t defaults[] = {10, 20, 30};
    // Given entries replace defaults in order and the rest come from the defaults ("1, 2" gives
    // 1;2;30;0). A bad or empty entry gives 0, and blanks around entries are accepted. The vector
    // keeps its size, so a fifth entry is dropped.
    e.ExchangeIntArray("v", defaults, false, true, v);
    std::string out;
    for (int32_t x : v)
        out += std::to_string(x) + ";";
    return out;
}

class XmlExchangeLoadTest : public ::testing::TestWithParam<TLoadCase> {};

TEST_P(XmlExchangeLoadTest, Loads) {
    const TLoadCase& c = GetParam();
    TKQXMLElement e("E");
    if (c.stored) e.AddAttribute("v", c.stored);
    // The message names the kind and the stored text so a failing row can be found.
    EXPECT_EQ(LoadAs(c.kind, e), c.loaded) << c.kind << " " << (c.stored ? c.stored : "(missing)");
}

// Unparsable or out-of-range stored text gives 0, not the default: "12x", "99999999999" past
// int32, "1.5" as int64, and "1,5" as a float.
INSTANTIATE_TEST_SUITE_P(
    Kinds, XmlExchangeLoadTest,
    ::testing::Values(
        TLoadCase{"str", nullptr, "def"}, TLoadCase{"str", "", "def"}, TLoadCase{"str", "x y", "x y"},
        TLoadCase{"int", nullptr, "42"}, TLoadCase{"int", "", "42"}, TLoadCase{"int", "-12", "-12"},
        TLoadCase{"int", "12x", "0"}, TLoadCase{"int", "99999999999", "0"},
        TLoadCase{"int64", nullptr, "5000000000"}, TLoadCase{"int64", "-9000000000", "-9000000000"},
        TLoadCase{"int64", "1.5", "0"}, TLoadCase{"float", nullptr, "2.500000"},
        TLoadCase{"float", "", "2.500000"}, TLoadCase{"float", "-1e-005", "-0.000010"},
        TLoadCase{"float", ".25", "0.250000"}, TLoadCase{"float", "1,5", "0.000000"},
        TLoadCase{"float", "abc", "0.000000"}, TLoadCase{"bool", nullptr, "T"}, TLoadCase{"bool", "", "T"},
        TLoadCase{"bool", "yes", "T"}, TLoadCase{"bool", "no", "F"}, TLoadCase{"bool", "Yes", "F"},
        TLoadCase{"bool", "maybe", "F"}, TLoadCase{"hex", nullptr, "2748"},
        TLoadCase{"hex", "000000FF", "255"}, TLoadCase{"hex", "ff", "255"}, TLoadCase{"hex", "0xFF", "0"},
        TLoadCase{"hex", "123456789", "0"}, TLoadCase{"array", nullptr, "10;20;30;0;"},
        TLoadCase{"array", "", "10;20;30;0;"}, TLoadCase{"array", "1, 2", "1;2;30;0;"},
        TLoadCase{"array", "1,x, 3 ,4,5", "1;0;3;4;"}, TLoadCase{"array", "1,,3", "1;0;3;0;"}));

// Saving: the stored attribute for a value, with and without omitting the default.
TEST(XmlExchangeTest, SavesTextAndOmitsDefaults) {
    // The callback takes the omit flag. stored is the text written without omission, and isDefault
    // says whether the value equals the default.
    struct TSave {
        std::function<void(TKQXMLElement&, bool omit)> save;
        const char* stored;
        bool isDefault;
    };
    const std::vector<TSave> rows = {
        {[](TKQXMLElement& e, bool o) {
             std::string v = "abc";
             e.ExchangeStr("v", "abc", o, false, v);
         },
         "abc", true},
        {[](TKQXMLElement& e, bool o) {
             std::string v = "x";
             e.ExchangeStr("v", "abc", o, false, v);
         },
         "x", false},
        {[](TKQXMLElement& e, bool o) {
             int32_t v = -5;
             e.ExchangeInt("v", 0, o, false, v);
         },
         "-5", false},
        {[](TKQXMLElement& e, bool o) {
             int32_t v = 3;
             e.ExchangeInt("v", 3, o, false, v);
         },
         "3", true},
        {[](TKQXMLElement& e, bool o) {
             int64_t v = 1LL << 40;
             e.ExchangeInt64("v", 0, o, false, v);
         },
         "1099511627776", false},
        {[](TKQXMLElement& e, bool o) {
             double v = 1.5;
             e.ExchangeFloat("v", 0, o, false, v, 4);
         },
         "1.5000", false},
        // Equal once formatted: the default compares by its text.
        {[](TKQXMLElement& e, bool o) {
             double v = 0.30000000000000004;
             e.ExchangeFloat("v", 0.3, o, false, v, 2);
         },
         "0.30", true},
        {[](TKQXMLElement& e, bool o) {
             // At three decimals -0.00001 is written as "0.000" with no minus sign. It still
             // differs from the default 1, so it is kept.
             double v = -0.00001;
             e.ExchangeFloat("v", 1, o, false, v, 3);
         },
         "0.000", false},
        {[](TKQXMLElement& e, bool o) {
             bool v = true;
             // With no texts given, a bool is written as "true"/"false".
             e.ExchangeBool("v", false, o, false, v);
         },
         "true", false},
        {[](TKQXMLElement& e, bool o) {
             bool v = false;
             e.ExchangeBool("v", false, o, false, v, "0", "1");
         },
         "0", true},
        {[](TKQXMLElement& e, bool o) {
             uint32_t v = 0xFF00AB;
             // Hex is written as eight upper-case digits, zero-padded.
             e.ExchangeHex("v", 0, o, false, v);
         },
         "00FF00AB", false},
        {[](TKQXMLElement& e, bool o) {
             std::vector<int32_t> v = {1, -2, 3};
             const int32_t d[] = {1, -2};
             e.ExchangeIntArray("v", d, o, false, v);
         },
         "1, -2, 3", false},
        {[](TKQXMLElement& e, bool o) {
             // {1, 0} counts as equal to the default {1}: a slot past the defaults compares as 0,
             // as in loading.
             std::vector<int32_t> v = {1, 0};
             const int32_t d[] = {1};
             e.ExchangeIntArray("v", d, o, false, v);
         },
         "1, 0", true},
    };
    for (size_t i = 0; i < rows.size(); ++i) {
        // Fresh elements for each row, so the plain and omitting saves never see each other's
        // attribute.
        TKQXMLElement plain("E"), omitted("E");
        rows[i].save(plain, false);
        rows[i].save(omitted, true);
        EXPECT_EQ(plain.GetAttribute("v"), rows[i].stored) << "row " << i;
        // An omitted default still leaves the attribute in place, but empty.
        ASSERT_NE(omitted.FindAttribute("v"), nullptr) << "row " << i;
        EXPECT_EQ(omitted.GetAttribute("v"), rows[i].isDefault ? "" : rows[i].stored) << "row " << i;
        omitted.Pack(); // the empty attribute of an omitted default goes away
        EXPECT_EQ(omitted.FindAttribute("v") == nullptr, rows[i].isDefault) << "row " << i;
    }
}

TEST(XmlExchangeTest, TextSetsAndClearsPreserve) {
    TKQXMLElement e("Note");
    // The leading, trailing and doubled blanks are what turn preserve on, since parsing would
    // otherwise collapse them.
    std::string text = " spaced  note ";
    e.ExchangeText(false, text);
    EXPECT_TRUE(e.IsPreserve());
    std::string empty;
    e.ExchangeText(false, empty);
    EXPECT_FALSE(e.IsPreserve());
    // With both trailing flags false, the same text leaves preserve off.
    e.ExchangeText(false, text, false, false);
    EXPECT_FALSE(e.IsPreserve());

    TKQXMLDoc doc;
    TKQXMLElement* note = doc.AddElement("Note");
    note->ExchangeText(false, text);
    TKQXMLDoc back;
    // The round trip keeps the exact text only because preserve was set and written with the
    // element.
    ASSERT_EQ(back.Parse(doc.ToString()), 0);
    std::string loaded;
    back.FirstChild()->ExchangeText(true, loaded);
    EXPECT_EQ(loaded, text);
}

TEST(XmlExchangeTest, LinesRoundTripThroughAFile) {
    // The cases are an empty line in the middle, a trailing empty line, a single empty line and no
    // lines at all.
    const std::vector<std::vector<std::string>> scripts = {
        {"var x;", "// a comment swallows nothing", "", "  x := 1 < 2 & 3;", "end"},
        {"trailing empty line", ""},
        {""},
        {},
    };
    for (const auto& script : scripts) {
        TKQXMLDoc doc;
        doc.AddDeclaration();
        std::vector<std::string> lines = script;
        doc.AddElement("Script")->ExchangeLines(false, lines);
        TKQXMLDoc back;
        ASSERT_EQ(back.Parse(doc.ToString()), 0);
        // The pre-filled "stale" entry shows that loading replaces the vector, even when the
        // script is empty.
        std::vector<std::string> loaded = {"stale"};
        back.FindChild("Script")->ExchangeLines(true, loaded);
        EXPECT_EQ(loaded, script) << doc.ToString();
        EXPECT_EQ(back.ToString(), doc.ToString()); // and saving again changes nothing
    }
}

} // namespace
