/*
 * Table-driven checks of the string and number helpers: splitting and joining, taking words,
 * ASCII-only case changes, trimming, scanning numbers at a position, padding, number tests, byte
 * sizes, date and time stamps, and colour packing. Many rows pin edge cases such as empty input,
 * empty separators, negative lengths and bytes above 127, which the helpers leave as they are.
 */
#include "foundation/text_utils.h"

#include <gtest/gtest.h>

#include <ctime>

namespace qv {
namespace {

using Strings = std::vector<std::string>;

// SplitText drops empty pieces and returns how many it kept. Trimming happens before the emptiness
// check, so the blank piece in "a, ,b" goes only when trimming. With an empty separator the whole
// text is one piece, unless trimming empties it.
TEST(SplitText, Cases) {
    struct Case {
        const char* text;
        const char* sep;
        bool trim, upper;
        Strings expected;
    };
    const Case cases[] = {
        // Separators at both ends, two in a row and a blank before the last one.
        {";abc;;de ;", ";", true, false, {"abc", "de"}},
        {";abc;;de ;", ";", false, false, {"abc", "de "}},
        {"a, ,b", ",", true, false, {"a", "b"}}, // blank-only piece is empty once trimmed
        {"a, ,b", ",", false, false, {"a", " ", "b"}},
        {"one<->two<->", "<->", false, true, {"ONE", "TWO"}},
        {"x--y", "-", false, false, {"x", "y"}},
        {"no separator", ";", false, false, {"no separator"}},
        {"", ";", false, false, {}},
        {";;;", ";", false, false, {}},
        {"whole text", "", false, false, {"whole text"}},
        {"  ", "", true, false, {}},
        {"grün;é", ";", false, true, {"GRüN", "é"}}, // bytes above 127 untouched
    };
    for (const Case& c : cases) {
        // The stale entry shows that the output list is cleared, not appended to.
        Strings list{"stale"};
        EXPECT_EQ(SplitText(c.text, c.sep, list, c.trim, c.upper), static_cast<int>(c.expected.size()))
            << c.text;
        EXPECT_EQ(list, c.expected) << c.text;
    }
}

// Empty pieces still get a separator on each side.
TEST(JoinText, JoinsWithSeparator) {
    EXPECT_EQ(JoinText({}, ","), "");
    EXPECT_EQ(JoinText({"a"}, ","), "a");
    EXPECT_EQ(JoinText({"a", "", "b"}, ", "), "a, , b");
}

// Splits at the first separator only. When the separator is absent or empty, the whole text goes
// to left (trimmed if asked), right becomes empty, and the result is false.
TEST(SplitOnce, Cases) {
    struct Case {
        const char* text;
        const char* sep;
        bool trim;
        bool found;
        const char* left;
        const char* right;
    };
    const Case cases[] = {
        {"key = value = x", "=", true, true, "key", "value = x"},
        {"key = value", "=", false, true, "key ", " value"},
        {" alone ", "=", true, false, "alone", ""},
        {" alone ", "=", false, false, " alone ", ""},
        {"a::b", "::", false, true, "a", "b"},
        {"=b", "=", false, true, "", "b"},
        {"abc", "", false, false, "abc", ""},
    };
    for (const Case& c : cases) {
        // Both outputs start stale to show that each is overwritten in every case.
        std::string left = "stale", right = "stale";
        EXPECT_EQ(SplitOnce(c.text, c.sep, left, right, c.trim), c.found) << c.text;
        EXPECT_EQ(left, c.left) << c.text;
        EXPECT_EQ(right, c.right) << c.text;
    }
}

// FirstWord returns the text up to and including the first blank and leaves the rest in text.
// LastWord returns what follows the last blank and leaves text up to and including that blank.
// Trim trims both parts. Without a blank the word is empty and text is unchanged.
TEST(FirstWordLastWord, Cases) {
    struct Case {
        bool last;
        const char* text;
        bool trim;
        const char* word;
        const char* rest;
    };
    const Case cases[] = {
        {false, "move  bob left", false, "move ", " bob left"},
        {false, "move  bob left", true, "move", "bob left"},
        {false, " lead", false, " ", "lead"},
        {false, "single", false, "", "single"},
        {false, " single ", true, "", "single"}, // the leading blank is the first blank
        {true, "move bob  left", false, "left", "move bob  "},
        {true, "move bob  left", true, "left", "move bob"},
        {true, "trail ", false, "", "trail "},
        {true, "single", true, "", "single"},
    };
    for (const Case& c : cases) {
        std::string text = c.text;
        std::string word = c.last ? LastWord(text, c.trim) : FirstWord(text, c.trim);
        EXPECT_EQ(word, c.word) << c.text;
        EXPECT_EQ(text, c.rest) << c.text;
    }
}

// Only ASCII letters change case, so multi-byte characters pass through and SameText treats
// differing non-ASCII bytes as different. CapitalizeWords lowers everything and raises the first
// byte at the start and after a blank; a dot does not start a word, and a word starting with a
// non-ASCII byte keeps it.
TEST(CaseHelpers, AsciiOnly) {
    EXPECT_EQ(CapitalizeWords("bob.JOINT neck  ANGLE y"), "Bob.joint Neck  Angle Y");
    EXPECT_EQ(CapitalizeWords(""), "");
    EXPECT_EQ(CapitalizeWords("élan vital"), "élan Vital");
    EXPECT_EQ(UpperCase("abcÄäz"), "ABCÄäZ");
    EXPECT_EQ(LowerCase("ABCÄäZ"), "abcÄäz");
    EXPECT_TRUE(SameText("Part.DAT", "pART.dat"));
    EXPECT_FALSE(SameText("Ä", "ä"));
    EXPECT_FALSE(SameText("abc", "abcd"));
    EXPECT_EQ(LowerFirst("ABC"), "aBC");
    EXPECT_EQ(UpperFirst("abc"), "Abc");
    // A leading digit is left as it is.
    EXPECT_EQ(UpperFirst("1bc"), "1bc");
    EXPECT_EQ(UpperFirst(""), "");
}

// Tabs, CR and LF are trimmed along with spaces.
TEST(Trim, RemovesBlanksAndControlCharacters) {
    EXPECT_EQ(Trim(" \t\r\n x y \r\n"), "x y");
    EXPECT_EQ(TrimLeft("  x  "), "x  ");
    EXPECT_EQ(TrimRight("  x  "), "  x");
    EXPECT_EQ(Trim("   "), "");
    EXPECT_EQ(Trim("\xC3\xA9"), "\xC3\xA9"); // UTF-8 bytes are not blanks
}

// Both scanners skip leading blanks and leave pos after what they consumed. A run of non-number
// characters is not consumed: pos stops at 13, before "abc". A run of number characters that does
// not parse, like "1-2", is consumed and gives 0. ScanInt reads digits only.
TEST(ScanFloatScanInt, ReadRunsAndAdvance) {
    std::string text = "  1.5e2 -.25 abc 7,8";
    size_t pos = 0;
    EXPECT_DOUBLE_EQ(ScanFloat(text, pos), 150.0);
    EXPECT_EQ(pos, 7u);
    EXPECT_DOUBLE_EQ(ScanFloat(text, pos), -0.25);
    EXPECT_EQ(pos, 12u);
    EXPECT_DOUBLE_EQ(ScanFloat(text, pos), 0.0); // no number: 0, position after the blanks only
    EXPECT_EQ(pos, 13u);
    pos = 17;
    EXPECT_EQ(ScanInt(text, pos), 7);
    EXPECT_EQ(pos, 18u);
    EXPECT_EQ(ScanInt(text, pos), 0); // "," is not part of a number
    EXPECT_EQ(pos, 18u);

    pos = 0;
    // The third argument is an end offset, so digits at 3 and beyond are not read.
    EXPECT_EQ(ScanInt("12345", pos, 3), 123); // stops at the end position
    EXPECT_EQ(pos, 3u);
    pos = 0;
    EXPECT_EQ(ScanInt("-12", pos), 0); // digits only
    pos = 10;
    // A start beyond the text gives 0 and leaves pos unchanged.
    EXPECT_EQ(ScanInt("12", pos), 0); // position beyond the text
    EXPECT_EQ(pos, 10u);
    pos = 0;
    EXPECT_DOUBLE_EQ(ScanFloat("1-2", pos), 0.0); // the run "1-2" is not a number
    EXPECT_EQ(pos, 3u);
}

// Pads with whole copies of pad until the length is reached or passed: "ab" to 5 with "xy" needs
// two copies, giving 6.
TEST(PadText, Cases) {
    struct Case {
        const char* text;
        int length;
        const char* pad;
        bool left;
        const char* expected;
    };
    const Case cases[] = {
        {"7", 3, "0", true, "007"},      // left
        {"7", 3, " ", false, "7  "},     // right
        {"abc", 2, "x", true, "abc"},    // already long enough
        {"ab", 5, "xy", true, "xyxyab"}, // whole pads only: may overshoot
        {"ab", 5, "", true, "ab"},       // an empty pad never reaches the length
        {"", 0, "x", false, ""},         // nothing asked
        {"", -3, "x", false, ""},        // negative length
    };
    for (const Case& c : cases)
        EXPECT_EQ(PadText(c.text, c.length, c.pad, c.left), c.expected) << c.text << "/" << c.pad;
}

// With '0' the fill goes between the minus sign and the digits; with any other fill it goes before
// the sign. So -5 at width 4 gives "-005" or "  -5". The width counts the sign, and longer numbers
// are never cut.
TEST(ZeroPadIntFillText, Cases) {
    EXPECT_EQ(ZeroPadInt(42, 5), "00042");
    EXPECT_EQ(ZeroPadInt(123456, 3), "123456");
    EXPECT_EQ(ZeroPadInt(-5, 4), "-005");
    EXPECT_EQ(ZeroPadInt(-5, 4, ' '), "  -5");
    EXPECT_EQ(ZeroPadInt(7, 3, '#'), "##7");
    EXPECT_EQ(FillText('-', 3), "---");
    EXPECT_EQ(FillText('-', 0), "");
    EXPECT_EQ(FillText('-', -2), "");
}

// Blanks around the number are allowed. minus permits one leading '-', and fraction permits one
// dot with digits on both sides. Exponents, '+', inner blanks and texts without a digit are
// rejected.
TEST(IsNumber, Table) {
    struct Case {
        const char* text;
        bool minus, fraction, expected;
    };
    const Case cases[] = {
        {"123", false, false, true},  {" 123 ", false, false, true}, {"", true, true, false},
        {"-", true, true, false},     {"   ", true, true, false},    {"-12", true, false, true},
        {"-12", false, false, false}, {"1.5", true, true, true},     {"1.5", true, false, false},
        {"1.", true, true, false},    {".5", true, true, false},     {"-.5", true, true, false},
        {"1.2.3", true, true, false}, {"1e5", true, true, false},    {"+1", true, true, false},
        {"--1", true, true, false},   {"1-", true, true, false},     {"1 2", true, true, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsNumber(c.text, c.minus, c.fraction), c.expected)
            << "'" << c.text << "' minus=" << c.minus << " fraction=" << c.fraction;
}

TEST(ByteSizeText, UnitBoundaries) {
    struct Case {
        int64_t size;
        const char* expected;
    };
    const Case cases[] = {
        {0, "0 B"},
        {1024, "1024 B"},
        {1025, "1.00 KB"},
        {1536, "1.50 KB"},
        {1048576, "1024.00 KB"},
        {1048577, "1.00 MB"},
        {5 * 1048576 + 1048576 / 4, "5.25 MB"},
        {1073741824, "1024.00 MB"},
        {1073741825, "1.00 GB"},
        {int64_t{3} * 1073741824 * 1024, "3072.00 GB"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ByteSizeText(c.size), c.expected) << c.size;
}

// An empty list gives 0.
TEST(MinOfMaxOf, EmptyIsZero) {
    EXPECT_EQ(MinOf({}), 0);
    EXPECT_EQ(MaxOf(std::vector<int64_t>{}), 0);
    EXPECT_EQ(MinOf({3, -7, 5}), -7);
    EXPECT_EQ(MaxOf({3, -7, 5}), 5);
    EXPECT_EQ(MaxOf({-3, -7}), -3);
    EXPECT_EQ(MinOf(std::vector<int64_t>{4}), 4);
}

// The tm is read as local time by mktime; tm_mon counts from 0, tm_year from 1900, and tm_isdst -1
// lets mktime pick daylight saving. The stamps are YYYYMMDD and HHMMSS. Without an argument the
// current time is used, so only the lengths are checked.
TEST(DateStampTimeStamp, LocalTimeFormats) {
    std::tm tm{};
    tm.tm_year = 2024 - 1900;
    tm.tm_mon = 2; // March
    tm.tm_mday = 5;
    tm.tm_hour = 21;
    tm.tm_min = 7;
    tm.tm_sec = 9;
    tm.tm_isdst = -1;
    auto when = std::chrono::system_clock::from_time_t(std::mktime(&tm));
    EXPECT_EQ(DateStamp(when), "20240305");
    EXPECT_EQ(TimeStamp(when), "210709");
    EXPECT_EQ(DateStamp().size(), 8u);
    EXPECT_EQ(TimeStamp().size(), 6u);
}

// Red is the low byte and blue the third: (1,2,3) packs to 1 + 2*256 + 3*65536. Float channels map
// 0..1 to 0..255 after clamping, so 2 gives 255 and -1 gives 0.
TEST(ColourHelpers, PackAndSplit) {
    EXPECT_EQ(RGBFromBytes(1, 2, 3), 1u + 256u * 2 + 65536u * 3);
    EXPECT_EQ(RGBFromBytes(255, 0, 0), 0x0000FFu);
    EXPECT_EQ(RGBFromBytes(0, 0, 255), 0xFF0000u);
    struct Case {
        double r, g, b;
        uint32_t expected;
    };
    const Case cases[] = {
        {1, 0, 0, 0x0000FF},
        {0, 1, 0.5, 0x80FF00}, // 127.5 rounds half to even: 128
        {2, -1, 0, 0x0000FF},  // out of range clamps, never bleeds into a neighbour
    };
    for (const Case& c : cases)
        EXPECT_EQ(RGBFromFloats(c.r, c.g, c.b), c.expected) << c.r << "," << c.g << "," << c.b;
    uint8_t r, g, b;
    // BytesFromColor undoes RGBFromBytes.
    BytesFromColor(RGBFromBytes(10, 20, 30), r, g, b);
    EXPECT_EQ(r, 10);
    EXPECT_EQ(g, 20);
    EXPECT_EQ(b, 30);
}

} // namespace
} // namespace qv
