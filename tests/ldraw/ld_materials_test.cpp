/*
 * These tests check how TLDMaterials builds a numbered table of materials. They load the LDraw
 * colour file and XML material files, and a second load merges into records that already exist.
 * They also add computed transparent and dithered colours, decode direct colour numbers, and look
 * up numbers against built-in specials and a fallback. The fixture swaps the global log for a
 * fresh one in each test, so messages can be compared exactly or against golden reference logs.
 */
#include "ldraw/ld_materials.h"

#include "app/log.h"
#include "foundation/text_utils.h"
#include "tests/support/golden.h"
#include "tests/support/test_env.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace {

namespace fs = std::filesystem;
using qv::TLDMaterial;
using qv::TLDMaterials;

// A fresh global log for each test; messages are read back without time, indent and level prefix.
class LDMaterials : public ::testing::Test {
protected:
    // The previous global log is kept so TearDown can put it back after deleting this test's log;
    // without that, later code would write through a deleted pointer.
    void SetUp() override {
        previous_ = qv::Log;
        qv::Log = new qv::TLog();
    }
    void TearDown() override {
        delete qv::Log;
        qv::Log = previous_;
    }
    // Only lines of exactly the given level are returned. After the fixed-width time is cut,
    // leading dots (the indent) and one "Warning: " or "Error: " prefix are removed, so
    // "..Warning: X" becomes "X".
    static std::vector<std::string> Messages(int level) {
        std::vector<std::string> out;
        for (const qv::TLogLine& l : qv::Log->Lines()) {
            if (l.level != level) continue;
            std::string text = l.text.substr(qv::TLog::kTimeWidth);
            // If the text is all dots, find_first_not_of returns npos and the whole text is
            // erased.
            text.erase(0, text.find_first_not_of('.'));
            // rfind(prefix, 0) == 0 is a starts-with test.
            for (const char* prefix : {"Warning: ", "Error: "})
                if (text.rfind(prefix, 0) == 0) text.erase(0, std::string(prefix).size());
            out.push_back(text);
        }
        return out;
    }
    // The whole log without the time stamps, one line each, as a reference file keeps it.
    static std::string LogText() {
        std::string out;
        for (const qv::TLogLine& l : qv::Log->Lines())
            out += l.text.substr(qv::TLog::kTimeWidth) + "\n";
        return out;
    }
    // The message must match as a whole. The loop assumes the level constants from llDetail to
    // llError are consecutive integers.
    static bool Logged(const std::string& text) {
        for (int level = qv::llDetail; level <= qv::llError; ++level)
            for (const std::string& m : Messages(level))
                if (m == text) return true;
        return false;
    }

private:
    qv::TLog* previous_ = nullptr;
};

fs::path Fixture(const std::string& name) {
    return qvtest::DataDir() / "ldraw" / name;
}

// The tolerance is 1e-6 per channel, and the material number labels any failure.
void ExpectColour(const TLDMaterial& m, float r, float g, float b, float a) {
    EXPECT_NEAR(m.colRGB.r, r, 1e-6) << m.nr;
    EXPECT_NEAR(m.colRGB.g, g, 1e-6) << m.nr;
    EXPECT_NEAR(m.colRGB.b, b, 1e-6) << m.nr;
    EXPECT_NEAR(m.colRGB.a, a, 1e-6) << m.nr;
}

// Splits 0xRRGGBB into channels over 255, so 0x336699 gives 0.2, 0.4, 0.6 and an alpha of 128
// gives about 0.502.
void ExpectHexColour(const TLDMaterial& m, uint32_t rgb, int alpha) {
    ExpectColour(m, ((rgb >> 16) & 0xFF) / 255.0f, ((rgb >> 8) & 0xFF) / 255.0f, (rgb & 0xFF) / 255.0f,
                 alpha / 255.0f);
}

// The words of a line, split at runs of blanks and tabs.
std::vector<std::string> Words(const std::string& line) {
    // Stream extraction skips blanks and tabs alike, so an empty or blank line yields no words.
    std::istringstream in(line);
    std::vector<std::string> words;
    for (std::string w; in >> w;)
        words.push_back(w);
    return words;
}

// ---- The LDraw colour file ----

TEST_F(LDMaterials, RealColourFileLoadsEveryColourLine) {
    QV_REQUIRE_LDRAW(dir);
    const fs::path file = dir / "LDConfig.ldr";
    std::ifstream in(file);
    int colourLines = 0;
    std::map<int, std::vector<std::string>> byCode;
    // A colour line reads "0 !COLOUR name CODE n VALUE #rgb EDGE e [ALPHA a …]", so word 4 is the
    // code and at least 9 words are needed. byCode keeps the last line for each code.
    for (std::string line; std::getline(in, line);) {
        const std::vector<std::string> w = Words(line);
        if (w.size() < 9 || w[0] != "0" || w[1] != "!COLOUR") continue;
        ++colourLines;
        byCode[std::stoi(w[4])] = w;
    }
    // More than 200 colour lines shows the real library file was read, so the count comparison
    // below cannot pass on an empty file.
    ASSERT_GT(colourLines, 200);

    TLDMaterials materials;
    ASSERT_TRUE(materials.LoadFile(file.string()));
    // 16 and 24 are the program's own; every other colour line becomes a material.
    EXPECT_EQ(materials.Count(), colourLines - 2);
    // They are still skipped, but as a detail: every library's colour file has them.
    const std::vector<std::string> warnings = Messages(qv::llWarning);
    // On failure, the joined warnings are printed so the unexpected ones can be seen.
    EXPECT_TRUE(warnings.empty()) << qv::JoinText(warnings, "\n");
    std::vector<std::string> skipped;
    for (const std::string& m : Messages(qv::llDetail))
        if (m.find("is a reserved number on line") != std::string::npos) skipped.push_back(m);
    ASSERT_EQ(skipped.size(), 2u) << qv::JoinText(skipped, "\n");
    // The two reserved codes are reported in file order, 16 before 24.
    EXPECT_EQ(skipped[0].rfind("Code value \"16\" is a reserved number on line", 0), 0u);
    EXPECT_EQ(skipped[1].rfind("Code value \"24\" is a reserved number on line", 0), 0u);
    // The summary counts every loaded colour as new, since the table starts empty.
    EXPECT_TRUE(
        Logged("Loaded " + std::to_string(colourLines - 2) + " new material(s), modified 0 material(s)."));

    const struct {
        uint32_t nr;
        const char* descr;
    } cases[] = {{0, "Black"}, {4, "Red"}, {47, "Trans clear"}, {383, "Chrome silver"}};
    for (const auto& c : cases) {
        const TLDMaterial* m = materials.Lookup(c.nr, false);
        ASSERT_NE(m, nullptr) << c.nr;
        EXPECT_EQ(m->descr, c.descr);
        const std::vector<std::string>& w = byCode.at(static_cast<int>(c.nr));
        // The expected colour is rebuilt from the file's own fields: word 6 without its "#" is
        // read as hex. The alpha is word 10 when word 9 is ALPHA, else 255.
        const uint32_t rgb = std::stoul(w[6].substr(1), nullptr, 16);
        const int alpha = w.size() > 10 && w[9] == "ALPHA" ? std::stoi(w[10]) : 255;
        ExpectHexColour(*m, rgb, alpha);
    }
}

// The trailing comments in the table name the awkward form each line uses. The alpha of 300 shows
// values above 255 are clamped to 255.
TEST_F(LDMaterials, AwkwardColourFile) {
    TLDMaterials materials;
    ASSERT_TRUE(materials.LoadFile(Fixture("awkward_colours.ldr").string()));
    const struct {
        uint32_t nr;
        const char* descr;
        uint32_t rgb;
        int alpha;
    } expected[] = {
        {0, "Black", 0x05131D, 255},         {36, "Trans red", 0xC91A09, 128},      // tabs, lower case
        {334, "Chrome gold", 0xDFC176, 255}, {100, "Glitter pink", 0xDF6695, 128},  // 0x value; 1e2, 1.28E+2
        {21, "Glow in dark", 0xE0FFB0, 240}, {10999, "Rubber blue", 0x0055BF, 255}, // "21."
        {8, "Too opaque", 0xFFFFFF, 255},                                           // alpha 300 clamped
    };
    // The count equals the table's length, so the fixture yields no extra material.
    EXPECT_EQ(materials.Count(), static_cast<int>(std::size(expected)));
    for (const auto& e : expected) {
        const TLDMaterial* m = materials.Lookup(e.nr, false);
        ASSERT_NE(m, nullptr) << e.nr;
        EXPECT_EQ(m->descr, e.descr);
        EXPECT_FALSE(m->isAuto);
        ExpectHexColour(*m, e.rgb, e.alpha);
    }
    // The whole log is compared with a stored reference, with DataMask applied to it.
    EXPECT_TRUE(qvtest::MatchesGolden("ldraw/awkward_colours.log", LogText(), {qvtest::DataMask()}));

    // A second load keeps the records and counts them as modified.
    const TLDMaterial* black = materials.Lookup(0, false);
    // Loading the same file again must not add records. The same pointer for black shows existing
    // records are updated in place.
    ASSERT_TRUE(materials.LoadFile(Fixture("awkward_colours.ldr").string()));
    EXPECT_EQ(materials.Count(), 7);
    EXPECT_EQ(materials.Lookup(0, false), black);
    EXPECT_TRUE(Logged("Loaded 0 new material(s), modified 7 material(s)."));
}

// Each case must fail and leave the table empty. colours.txt does not exist, yet its message is
// about the file type, so the extension is rejected before any attempt to open.
TEST_F(LDMaterials, FilesThatCannotBeLoaded) {
    qvtest::TTempDir tmp;
    qvtest::WriteFile(tmp / "other.xml", "<?xml version=\"1.0\"?>\r\n<SomethingElse/>\r\n");
    // The Materials element is never closed, so the file is not well-formed XML.
    qvtest::WriteFile(tmp / "broken.xml", "<QuarvenithMaterialFile><Materials></QuarvenithMaterialFile>");
    const struct {
        std::string file, message;
    } cases[] = {
        {"colours.txt", "Unsupported filetype \"txt\", skipping."},
        {"missing.ldr", "Could not open or read file."},
        {"other.xml", "Root element not found."},
        {"broken.xml", "XML Error"},
    };
    for (const auto& c : cases) {
        TLDMaterials materials;
        EXPECT_FALSE(materials.LoadFile((tmp / c.file).string())) << c.file;
        bool found = false;
        // Both warning and error levels are searched, and a message only has to start with the
        // expected text.
        for (int level : {qv::llWarning, qv::llError})
            for (const std::string& m : Messages(level))
                found = found || m.rfind(c.message, 0) == 0;
        EXPECT_TRUE(found) << c.file;
        EXPECT_EQ(materials.Count(), 0);
    }
}

// ---- XML material files ----

TEST_F(LDMaterials, XmlMacrosAndDefaults) {
    TLDMaterials materials;
    // The golden log checked below records the macro handling; the lookups then show its effect
    // per material.
    ASSERT_TRUE(materials.LoadFile(Fixture("macros.xml").string()));
    EXPECT_TRUE(qvtest::MatchesGolden("ldraw/macros.log", LogText(), {qvtest::DataMask()}));
    ASSERT_EQ(materials.Count(), 6);
    using qv::TLDHighlightKind;
    using qv::TLDNormalPattern;

    // Dereferencing the lookup assumes the count check above has passed.
    const TLDMaterial& blue = *materials.Lookup(1, false); // the first "Shiny" wins
    EXPECT_EQ(blue.descr, "Blue");
    ExpectColour(blue, 0, 0.2f, 0.8f, 1);
    EXPECT_EQ(blue.finHLKind, TLDHighlightKind::Phong);
    EXPECT_DOUBLE_EQ(blue.finHLPhong, 0.6);
    EXPECT_DOUBLE_EQ(blue.finHLPhongSize, 80);

    const TLDMaterial& glass =
        *materials.Lookup(2, false); // copyFrom, then its own values, then the element's
    ExpectColour(glass, 0.9f, 0.9f, 0.9f, 0.3f);
    EXPECT_FLOAT_EQ(glass.pigFT.filter, 0.7f);
    EXPECT_FLOAT_EQ(glass.pigFT.transmit, 0.2f);
    EXPECT_DOUBLE_EQ(glass.finIOR, 1.5);
    EXPECT_EQ(glass.norPat, TLDNormalPattern::Dents);
    EXPECT_DOUBLE_EQ(glass.norPatVal, 0.3);
    EXPECT_DOUBLE_EQ(glass.finHLPhong, 0.5);
    EXPECT_DOUBLE_EQ(glass.finHLPhongSize, 80);

    // Material 3 names a macro that is not defined, so every unset field keeps the template's
    // default value.
    const TLDMaterial& third = *materials.Lookup(3, false); // unknown macro: template defaults
    EXPECT_EQ(third.descr, "");
    ExpectColour(third, 1, 0.5f, 0, 1);
    EXPECT_EQ(third.finAmb, (qv::TLDColorF{0.4f, 0.4f, 0.4f, 1}));
    EXPECT_EQ(third.finRefl, (qv::TLDColorF{0.1f, 0.2f, 0.3f, 0.08f}));
    EXPECT_EQ(third.finReflMin, TLDMaterials::Template().finReflMin);
    EXPECT_TRUE(third.finConsEng);
    EXPECT_EQ(third.finHLKind, TLDHighlightKind::Specular);

    // Clamping: the filter is clamped before the alpha is derived from it.
    const TLDMaterial& clamped = *materials.Lookup(4, false);
    // With the filter clamped to 1, the derived alpha is 1 − 1 = 0.
    ExpectColour(clamped, 1, 0, 0.5f, 0);
    EXPECT_FLOAT_EQ(clamped.pigFT.filter, 1);
    EXPECT_FLOAT_EQ(clamped.pigFT.transmit, 0);
    EXPECT_DOUBLE_EQ(clamped.finDiff, 1);
    EXPECT_DOUBLE_EQ(clamped.finIridTurb, 1);
    EXPECT_DOUBLE_EQ(clamped.finBril, 0);

    // Material 5's macro failed on its copyFrom but still supplied finDiff 0.5.
    EXPECT_DOUBLE_EQ(materials.Lookup(5, false)->finDiff, 0.5);  // a macro whose copyFrom failed still counts
    EXPECT_EQ(materials.Lookup(6, false)->descr, "Shiny thing"); // descr inherited through the macro
}

// A NaN alpha and an alpha too large for a double (1e309) each make the whole line be skipped with
// a warning, so those lines add no material. −1e300 is finite, so it is clamped to alpha 0
// instead.
TEST_F(LDMaterials, AnAlphaBeyondTheRangeOfADoubleIsRejectedLikeNan) {
    qvtest::TTempDir tmp;
    qvtest::WriteFile(tmp / "c.ldr", "0 !COLOUR A CODE 1 VALUE #FFFFFF EDGE 0 ALPHA nan\n"
                                     "0 !COLOUR B CODE 2 VALUE #FFFFFF EDGE 0 ALPHA 1e309\n"
                                     "0 !COLOUR C CODE 3 VALUE #FFFFFF EDGE 0 ALPHA -1e300\n");
    qv::TLDMaterials materials;
    ASSERT_TRUE(materials.LoadFile((tmp / "c.ldr").string()));
    EXPECT_EQ(Messages(qv::llWarning),
              (std::vector<std::string>{"Could not parse line 1, whole line skipped.",
                                        "Could not parse line 2, whole line skipped."}));
    EXPECT_EQ(materials.Lookup(2, false), nullptr);
    ASSERT_NE(materials.Lookup(3, false), nullptr);
    ExpectHexColour(*materials.Lookup(3, false), 0xFFFFFF, 0); // finite, so clamped
}

TEST_F(LDMaterials, XmlOverrides) {
    qvtest::TTempDir tmp;
    qvtest::WriteFile(tmp / "base.ldr", "0 !COLOUR Base CODE 7 VALUE #336699 EDGE #000000 ALPHA 128\r\n");
    // 0x33 / 255 is 0.2, the red of the base colour.
    const float baseR = 0x33 / 255.0f;
    using qv::TLDHighlightKind;
    using qv::TLDNormalPattern;
    // "", "all" and any list containing "all" take every part, including the descr. "color" takes
    // only the colour, and with the filter left at 0 the alpha becomes 1 − 0 = 1. Words are
    // trimmed, read without case, and unknown words are ignored. A list of only unknown words
    // ("bogus") changes nothing, while an empty list means all.
    const struct {
        const char* overrides;
        const char* descr;
        float r, filter, alpha;
        TLDNormalPattern norPat;
        double finDiff;
        TLDHighlightKind hl;
        double reflMetal, irid;
    } cases[] = {
        {"", "New", 1, 0.2f, 0.8f, TLDNormalPattern::Bumps, 0.5, TLDHighlightKind::Phong, 0.7, 0.3},
        {"all", "New", 1, 0.2f, 0.8f, TLDNormalPattern::Bumps, 0.5, TLDHighlightKind::Phong, 0.7, 0.3},
        {"Color,ALL", "New", 1, 0.2f, 0.8f, TLDNormalPattern::Bumps, 0.5, TLDHighlightKind::Phong, 0.7, 0.3},
        // The colour alone: the alpha of the colour file gives way to 1 - filter.
        {"color", "Base", 1, 0, 1, TLDNormalPattern::None, 1, TLDHighlightKind::None, 0, 0},
        {"povray", "Base", baseR, 0.2f, 0.8f, TLDNormalPattern::Bumps, 0.5, TLDHighlightKind::Phong, 0.7,
         0.3},
        {"prPigment", "Base", baseR, 0.2f, 0.8f, TLDNormalPattern::None, 1, TLDHighlightKind::None, 0, 0},
        {"prNormal", "Base", baseR, 0, 1, TLDNormalPattern::Bumps, 1, TLDHighlightKind::None, 0, 0},
        {"prFinish", "Base", baseR, 0, 1, TLDNormalPattern::None, 0.5, TLDHighlightKind::Phong, 0.7, 0.3},
        {"prFinBase", "Base", baseR, 0, 1, TLDNormalPattern::None, 0.5, TLDHighlightKind::None, 0, 0},
        {"prFinHighlight", "Base", baseR, 0, 1, TLDNormalPattern::None, 1, TLDHighlightKind::Phong, 0, 0},
        {"prFinReflection", "Base", baseR, 0, 1, TLDNormalPattern::None, 1, TLDHighlightKind::None, 0.7, 0},
        {"prFinIrid", "Base", baseR, 0, 1, TLDNormalPattern::None, 1, TLDHighlightKind::None, 0, 0.3},
        {" COLOR , prfinirid, bogus", "Base", 1, 0, 1, TLDNormalPattern::None, 1, TLDHighlightKind::None, 0,
         0.3},
        {"bogus", "Base", baseR, 0, 1, TLDNormalPattern::None, 1, TLDHighlightKind::None, 0, 0},
    };
    // Each case starts from a new table loaded from base.ldr, so merges from earlier cases cannot
    // leak in.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.overrides);
        qvtest::WriteFile(tmp / "merge.xml",
                          std::string("<QuarvenithMaterialFile><Materials><Material nr=\"7\" overrides=\"") +
                              c.overrides +
                              "\" descr=\"New\" colRGB=\"1, 0, 0\" pigFT=\"0.2, 0.1\" norPat=\"bumps\" "
                              "finDiff=\"0.5\" finHLKind=\"phong\" finReflMetal=\"0.7\" finIrid=\"0.3\"/>"
                              "</Materials></QuarvenithMaterialFile>");
        TLDMaterials materials;
        ASSERT_TRUE(materials.LoadFile((tmp / "base.ldr").string()));
        // Before the merge the colour file's alpha holds, 128 / 255 ≈ 0.502.
        EXPECT_NEAR(materials.Lookup(7, false)->colRGB.a, 128 / 255.0f,
                    1e-6); // the colour file's alpha stays
        ASSERT_TRUE(materials.LoadFile((tmp / "merge.xml").string()));
        // The merge counts as a modification even when the override words take no part.
        EXPECT_TRUE(Logged("Loaded 0 new material(s), modified 1 material(s)."));
        ASSERT_EQ(materials.Count(), 1);
        const TLDMaterial& m = *materials.Lookup(7, false);
        EXPECT_EQ(m.descr, c.descr);
        EXPECT_FLOAT_EQ(m.colRGB.r, c.r);
        EXPECT_FLOAT_EQ(m.pigFT.filter, c.filter);
        EXPECT_FLOAT_EQ(m.colRGB.a, c.alpha);
        EXPECT_EQ(m.norPat, c.norPat);
        EXPECT_DOUBLE_EQ(m.finDiff, c.finDiff);
        EXPECT_EQ(m.finHLKind, c.hl);
        EXPECT_DOUBLE_EQ(m.finReflMetal, c.reflMetal);
        EXPECT_DOUBLE_EQ(m.finIrid, c.irid);
    }
}

// The material number is not yet in the table, so the new record starts from the template and
// keeps the read descr. Then only the finish-base part is applied: finDiff is taken, while colRGB
// and pigFT stay at the template despite their attributes.
TEST_F(LDMaterials, XmlOverridesCreateNewMaterials) {
    qvtest::TTempDir tmp;
    qvtest::WriteFile(tmp / "new.xml", "<QuarvenithMaterialFile><Materials>"
                                       "<Material nr=\"9\" overrides=\"prFinBase\" descr=\"Only finish\" "
                                       "colRGB=\"1, 1, 1\" finDiff=\"0.25\" pigFT=\"0.5\"/>"
                                       "</Materials></QuarvenithMaterialFile>");
    TLDMaterials materials;
    ASSERT_TRUE(materials.LoadFile((tmp / "new.xml").string()));
    const TLDMaterial& m = *materials.Lookup(9, false);
    EXPECT_EQ(m.descr, "Only finish"); // template plus the read descr, then the chosen parts
    EXPECT_EQ(m.colRGB, TLDMaterials::Template().colRGB);
    EXPECT_EQ(m.pigFT, TLDMaterials::Template().pigFT);
    EXPECT_DOUBLE_EQ(m.finDiff, 0.25);
    EXPECT_TRUE(Logged("Loaded 1 new material(s), modified 0 material(s)."));
}

// Blank text, or only separators, means mpAll, and an unknown word gives 0. The four finish
// sub-words together equal mpFinish, and adding prFinIrid to povray still gives mpPovray.
TEST(LDMaterialOverrides, Words) {
    const struct {
        const char* text;
        uint32_t parts;
    } cases[] = {
        {"", qv::mpAll},
        {" , ", qv::mpAll},
        {"povray, prFinIrid", qv::mpPovray},
        {"PRFINISH", qv::mpFinish},
        {"prFinBase,prFinHighlight,prFinReflection,prFinIrid", qv::mpFinish},
        {"color,prNormal", qv::mpColor | qv::mpNormal},
        {"nothing", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(qv::ParseMaterialOverrides(c.text), c.parts) << c.text;
}

// ---- Computed and direct colours, look-ups ----

TEST_F(LDMaterials, ComputedTransparentAndDitheredColours) {
    qvtest::TTempDir tmp;
    qvtest::WriteFile(tmp / "c.ldr", "0 !COLOUR Blue CODE 1 VALUE #0000FF EDGE 0\n"
                                     "0 !COLOUR Red CODE 4 VALUE #FF0000 EDGE 0\n"
                                     "0 !COLOUR Trans_Blue CODE 33 VALUE #000080 EDGE 0 ALPHA 128\n");
    TLDMaterials materials;
    ASSERT_TRUE(materials.LoadFile((tmp / "c.ldr").string()));
    // The donor supplies the finish of each computed transparent colour: 36 gets its finDiff of
    // 0.3 and its filter of 0.5.
    TLDMaterial donor;
    donor.finDiff = 0.3;
    donor.pigFT = {0.5f, 0.25f};
    EXPECT_EQ(materials.AddTransparent(&donor), 1); // 33 is defined, so only 36
    EXPECT_EQ(materials.AddDithered(nullptr), 4);   // 0x111, 0x114, 0x141, 0x144
    EXPECT_TRUE(Logged("Added 1 transparent material(s)."));
    EXPECT_TRUE(Logged("Added 4 dithered material(s)."));

    // The transparent codes here sit 32 above their solid ones (1→33, 4→36). Codes 273, 276, 321
    // and 324 are 0x111, 0x114, 0x141 and 0x144. Mixing blue and red gives (0.5, 0, 0.5), and a
    // null donor leaves finDiff at 1.
    const struct {
        uint32_t nr;
        float r, g, b, a;
        double finDiff;
    } cases[] = {
        {36, 1, 0, 0, 0.75f, 0.3},    {273, 0, 0, 1, 1, 1.0}, {276, 0.5f, 0, 0.5f, 1, 1.0},
        {321, 0.5f, 0, 0.5f, 1, 1.0}, {324, 1, 0, 0, 1, 1.0},
    };
    for (const auto& c : cases) {
        const TLDMaterial* m = materials.Lookup(c.nr, false);
        ASSERT_NE(m, nullptr) << c.nr;
        EXPECT_TRUE(m->isAuto);
        // Codes below 256 are the transparent ones here; the rest are dithered.
        EXPECT_EQ(m->descr,
                  c.nr < 256 ? "Auto calculated transparent color" : "Auto calculated dithered color");
        ExpectColour(*m, c.r, c.g, c.b, c.a);
        EXPECT_DOUBLE_EQ(m->finDiff, c.finDiff) << c.nr;
    }
    EXPECT_FLOAT_EQ(materials.Lookup(36, false)->pigFT.filter, 0.5f);
    EXPECT_EQ(materials.Lookup(33, false)->descr, "Trans blue");
    // No solid colour 5 was loaded, so nothing is computed for 37.
    EXPECT_EQ(materials.Lookup(37, false), nullptr);
}

// Only the direct forms listed as true decode. Per the table, 0x3 gives alpha 0.75, and 0x4
// averages two 12-bit colours, as in 0xF00 + 0x00F → (0.5, 0, 0.5). Numbers with other leading
// values, such as 0x1, 0x8 or a small code, are refused.
TEST(LDMaterialsDirect, Decode) {
    const struct {
        uint32_t nr;
        bool ok;
        float r, g, b, a;
    } cases[] = {
        {0x2FF0000, true, 1, 0, 0, 1},
        {0x3FF0000, true, 1, 0, 0, 0.75f},
        {0x2123456, true, 0x12 / 255.0f, 0x34 / 255.0f, 0x56 / 255.0f, 1},
        {0x4FFFFFF, true, 1, 1, 1, 1}, // white dithered with white stays white
        {0x4F00F00, true, 1, 0, 0, 1},
        {0x4F0000F, true, 0.5f, 0, 0.5f, 1},
        {0x7000000, true, 0, 0, 0, 1},
        {0x1FFFFFF, false, 0, 0, 0, 0},
        {0x1000000, false, 0, 0, 0, 0},
        {0x8000000, false, 0, 0, 0, 0},
        {4, false, 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        qv::TLDColorF col;
        EXPECT_EQ(TLDMaterials::DecodeDirect(c.nr, col), c.ok) << std::hex << c.nr;
        if (c.ok) {
            EXPECT_EQ(col, (qv::TLDColorF{c.r, c.g, c.b, c.a})) << std::hex << c.nr;
        }
    }
}

TEST_F(LDMaterials, LookupAndBuiltIns) {
    TLDMaterials materials;
    materials.ResetSpecials(0x0000FF, 0xFF0000); // stored as 0x00BBGGRR: red and blue
    qvtest::TTempDir tmp;
    qvtest::WriteFile(tmp / "c.ldr", "0 !COLOUR Black CODE 0 VALUE #000000 EDGE 0\n");
    ASSERT_TRUE(materials.LoadFile((tmp / "c.ldr").string()));
    const TLDMaterial* black = materials.Lookup(0, false);
    ASSERT_NE(black, nullptr);

    // 16 and 24 resolve only when a fallback is allowed, and 999 falls back when allowed. A
    // 0x8000000 number returns the fallback even without permission. A direct colour decodes
    // without the fallback.
    const struct {
        uint32_t nr;
        bool allowFallback;
        const TLDMaterial* expected; // null: check the result's description instead
        const char* descr;
        bool fallbackUsed;
    } cases[] = {
        {0, false, black, "Black", false},
        {16, true, &materials.InheritMaterial(), "Special color, inherit from parent", true},
        {24, true, &materials.EdgeMaterial(), "Special color, inherit from parent", true},
        {16, false, nullptr, nullptr, false},
        {999, true, &materials.FallbackMaterial(), "Unknown color", true},
        {999, false, nullptr, nullptr, false},
        {0x1000000, true, &materials.FallbackMaterial(), "Unknown color", true},
        {0x8000000, false, &materials.FallbackMaterial(), "Unknown color", true}, // even without fallback
        {0x2FF0000, false, nullptr, "Auto decoded color", false},
    };
    for (const auto& c : cases) {
        // used starts at the opposite of the expected value, so a Lookup that never writes it
        // fails the check.
        bool used = !c.fallbackUsed;
        const TLDMaterial* m = materials.Lookup(c.nr, c.allowFallback, &used);
        EXPECT_EQ(used, c.fallbackUsed) << std::hex << c.nr;
        if (c.expected) {
            EXPECT_EQ(m, c.expected) << std::hex << c.nr;
        }
        if (!c.descr) {
            EXPECT_EQ(m, nullptr) << std::hex << c.nr;
        } else {
            ASSERT_NE(m, nullptr);
            EXPECT_EQ(m->descr, c.descr);
        }
    }
    ExpectColour(materials.InheritMaterial(), 1, 0, 0, 1);
    EXPECT_EQ(materials.EdgeMaterial().nr, 24u);
    ExpectColour(materials.EdgeMaterial(), 1, 0, 0, 1);
    ExpectColour(materials.FallbackMaterial(), 0, 0, 1, 1);
    // A table that never called ResetSpecials inherits a grey of 68 / 255 per channel.
    EXPECT_EQ(TLDMaterials().InheritMaterial().colRGB,
              (qv::TLDColorF{68 / 255.0f, 68 / 255.0f, 68 / 255.0f, 1}));

    // A decoded colour joins the table once; records stay where they are while the table grows.
    const TLDMaterial* red = materials.Lookup(0x2FF0000);
    // Looking up the same direct colour again returns the same record rather than a new one.
    EXPECT_EQ(materials.Lookup(0x2FF0000), red);
    ExpectColour(*red, 1, 0, 0, 1);
    ExpectColour(*materials.Lookup(0x3FF0000), 1, 0, 0, 0.75f);
    // Adding 5000 decoded colours makes the table grow. The pointers taken before must still read
    // correctly, so records are never moved.
    for (uint32_t i = 0; i < 5000; ++i)
        materials.Lookup(0x2000000 + i);
    EXPECT_EQ(materials.Lookup(0, false), black);
    EXPECT_EQ(black->descr, "Black");
    EXPECT_EQ(red->nr, 0x2FF0000u);

    // Clear empties both loaded and decoded records, but the special colours set by ResetSpecials
    // remain.
    materials.Clear();
    EXPECT_EQ(materials.Count(), 0);
    EXPECT_EQ(materials.Lookup(0, false), nullptr);
    ExpectColour(materials.InheritMaterial(), 1, 0, 0, 1); // built-ins survive Clear
}

TEST_F(LDMaterials, SortedCopy) {
    qvtest::TTempDir tmp;
    qvtest::WriteFile(tmp / "c.ldr", "0 !COLOUR C CODE 300 VALUE #000000 EDGE 0\n"
                                     "0 !COLOUR A CODE 4 VALUE #000000 EDGE 0\n"
                                     "0 !COLOUR B CODE 15 VALUE #000000 EDGE 0\n");
    TLDMaterials materials;
    ASSERT_TRUE(materials.LoadFile((tmp / "c.ldr").string()));
    // The lookup adds a decoded record after the three loaded ones.
    materials.Lookup(0x2FF0000);
    auto numbers = [](const std::vector<const TLDMaterial*>& list) {
        std::vector<uint32_t> out;
        for (const TLDMaterial* m : list)
            out.push_back(m->nr);
        return out;
    };
    // Without sorting, records keep the order they were added: 300, 4, 15 from the file, then the
    // decoded colour.
    EXPECT_EQ(numbers(materials.SortedCopy(false)), (std::vector<uint32_t>{300, 4, 15, 0x2FF0000}));
    // Sorted by number, the decoded colour also ends last because its number is the largest.
    EXPECT_EQ(numbers(materials.SortedCopy(true)), (std::vector<uint32_t>{4, 15, 300, 0x2FF0000}));
}

} // namespace
