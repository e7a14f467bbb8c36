// The line rules of the loader: fields, BFC, matrices, triangles and quads, and the awkward fixtures.

#include "ld_fixture.h"
#include "ldraw/ld_loader.h"

#include <gtest/gtest.h>

using namespace qv;
using namespace qvtest;

// Each case scans one field with Float from a fresh scanner. A leading dot, a trailing dot, a
// signed exponent with leading zeros and a plus sign all parse. Text with no leading number gives
// 0, "7x" keeps its leading 7, and an exponent beyond the range of a double ("1e400") gives 0
// rather than infinity.
TEST(LDFields, NumbersInEveryFormRealFilesUse) {
    struct TCase {
        const char* text;
        double expected;
    } cases[] = {{".25", 0.25}, {"5.", 5.0}, {"-1e-005", -1e-5}, {"1E+2", 100}, {"+3", 3}, {"-.5", -0.5},
                 {"abc", 0},    {"", 0},     {"7x", 7},          {"1e400", 0}};
    for (const TCase& c : cases) {
        TLDFieldScanner f(c.text);
        // Streaming the text names the failing case in the test output.
        EXPECT_DOUBLE_EQ(f.Float(), c.expected) << c.text;
    }
}

// One scanner is read field by field, so each Colour or Float call takes the next field in call
// order. Runs of tabs and blanks both separate fields, and a "0x" prefix reads as hex. Rest
// returns the remaining text with its inner double blank kept and the trailing blank trimmed.
TEST(LDFields, TabsSeparateFieldsAndColoursMayBeHex) {
    TLDFieldScanner f("0x2FF0000\t 1.5\t\t-2   name with  blanks ");
    EXPECT_EQ(f.Colour(), 0x2FF0000);
    EXPECT_DOUBLE_EQ(f.Float(), 1.5);
    EXPECT_DOUBLE_EQ(f.Float(), -2);
    EXPECT_EQ(f.Rest(), "name with  blanks");
    // Two plain decimal colours in a row show that Colour advances through the fields the same way
    // Float does.
    TLDFieldScanner d("16 24");
    EXPECT_EQ(d.Colour(), 16);
    EXPECT_EQ(d.Colour(), 24);
}

// A flag is expected only when its keyword stands as a separate word, in either case and after
// blanks or tabs. "CLIP CW" sets only cw, and the run-together "CERTIFYCCW" sets nothing.
TEST(LDFields, BFCKeywordsAreWholeWords) {
    struct TCase {
        const char* text;
        bool certify, noCertify, cw, ccw, invert;
    } cases[] = {
        {"CERTIFY CCW", true, false, false, true, false},  {"NOCERTIFY", false, true, false, false, false},
        {"certify\tcw", true, false, true, false, false},  {"CCW", false, false, false, true, false},
        {"INVERTNEXT", false, false, false, false, true},  {"CLIP CW", false, false, true, false, false},
        {"CERTIFYCCW", false, false, false, false, false},
    };
    for (const TCase& c : cases) {
        const TBFCWords w = ParseBFCWords(c.text);
        EXPECT_EQ(w.certify, c.certify) << c.text;
        EXPECT_EQ(w.noCertify, c.noCertify) << c.text;
        EXPECT_EQ(w.cw, c.cw) << c.text;
        EXPECT_EQ(w.ccw, c.ccw) << c.text;
        EXPECT_EQ(w.invertNext, c.invert) << c.text;
    }
}

// RepairSingularMatrix edits the nine values in place and returns whether the result is usable. m
// is compared for refused cases too, so the values left behind on failure are fixed by the table.
// Worked case two: setting b = 1 gives rows (2,1,0),(0,0,3),(0,0,4), whose determinant is
// 2·(0·4−3·0) − 1·(0·4−3·0) = 0, so b goes back to 0. Setting e = 1 gives 2·(1·4−3·0) = 8, which
// is accepted.
TEST(LDGeometry, SingularMatricesAreRepairedOrRefused) {
    using M = std::array<double, 9>;
    struct TCase {
        M in;
        bool repaired;
        M out;
    } cases[] = {
        {{1, 0, 0, 0, 0, 0, 0, 0, 1}, true, {1, 0, 0, 0, 1, 0, 0, 0, 1}},  // the zero row gets e = 1
        {{2, 0, 0, 0, 0, 3, 0, 0, 4}, true, {2, 0, 0, 0, 1, 3, 0, 0, 4}},  // b fails, e helps
        {{0, 0, 0, 0, 1, 0, 0, 0, 1}, false, {0, 1, 0, 0, 1, 0, 0, 0, 1}}, // b = 1 duplicates a row
        {{0, 0, 0, 0, 0, 0, 0, 0, 0}, false, {0, 1, 0, 0, 1, 0, 0, 1, 0}},
    };
    for (const TCase& c : cases) {
        M m = c.in;
        EXPECT_EQ(RepairSingularMatrix(m), c.repaired);
        EXPECT_EQ(m, c.out);
    }
}

// CheckQuad may rewrite the points, so each case works on a copy. Ok keeps a flat convex quad, and
// Triangle comes from a single repeated point. Dropped comes from only two distinct points, and
// Reordered from a bow-tie that a new order untwists. The last case lifts one corner by 0.05 and
// is still Ok, so flatness is judged with a tolerance.
TEST(LDGeometry, QuadRules) {
    struct TCase {
        std::array<TVec3, 4> p;
        TQuadCheck expected;
    } cases[] = {
        {{{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}}, TQuadCheck::Ok},
        {{{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 0, 0}}}, TQuadCheck::Triangle},
        {{{{0, 0, 0}, {0, 0, 0}, {1, 1, 0}, {1, 1, 0}}}, TQuadCheck::Dropped},
        {{{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}}}, TQuadCheck::Reordered},
        {{{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}, TQuadCheck::Split}, // no order is flat
        // A slightly bent quad is still flat enough.
        {{{{0, 0, 0}, {1, 0, 0}, {1, 1, 0.05f}, {0, 1, 0}}}, TQuadCheck::Ok},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        // The copy receives any reordering that CheckQuad writes back.
        std::array<TVec3, 4> p = cases[i].p;
        EXPECT_EQ(CheckQuad(p), cases[i].expected) << "case " << i;
        // Only a reordered quad is checked again, to show that the points left in p now form a
        // flat convex quad.
        if (cases[i].expected == TQuadCheck::Reordered) {
            EXPECT_TRUE(QuadIsFlatAndConvex(p));
        }
    }
}

// The fixture is loaded through a library, and each expected message ties a repair or rejection to
// its line number. The last message shows that quad corrections switch certification off for the
// whole content.
TEST(LDLoader, BadLinesAreDroppedOrRepaired) {
    TLogScope log;
    auto lib = MakeLibrary(LibrarySettings(MiniDir()));
    TLDContent* c = lib->GetContent(CorpusDir() + "bad_lines.ldr");
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->Triangles().size(), 1u);  // the quad with a repeated point
    EXPECT_EQ(c->Quads().size(), 2u);      // the untwisted one and the good one
    EXPECT_EQ(c->References().size(), 1u); // the all-zero matrix is dropped
    EXPECT_EQ(c->Reference(0).matrix(1, 1), 1);
    // Certification is cancelled even though the content's other lines may be valid, because a
    // corrected quad's winding can no longer be relied on.
    EXPECT_FALSE(c->Certified()); // quad corrections cancel BFC
    EXPECT_EQ(c->HeaderComments(), std::vector<std::string>{"Bad lines"});
    EXPECT_TRUE(log.Has("Invalid triangle detected, ignored line number 3:"));
    EXPECT_TRUE(log.Has("This quad has two duplicate points. Line number 4:"));
    EXPECT_TRUE(log.Has("too few unique points, it will be ignored. Line number 5:"));
    EXPECT_TRUE(log.Has("this quad is twisted. Line number 6:"));
    EXPECT_TRUE(log.Has("Quad has been corrected to"));
    EXPECT_TRUE(log.Has("It has a determinant of zero. Line number 7:"));
    EXPECT_TRUE(log.Has("Matrix has been corrected to"));
    EXPECT_TRUE(log.Has("Matrix could not be corrected it will be ignored."));
    EXPECT_TRUE(log.Has("BFC information will be ignored, because of quad corrections."));
}

// The fixture mixes tab separators, a hex colour and exponent forms. The hex colour survives on
// both a reference and a quad, and exponent values such as 1e-5 reach the triangle points.
TEST(LDLoader, TabsHexColoursAndExponents) {
    auto lib = MakeLibrary(LibrarySettings(MiniDir()));
    TLDContent* c = lib->GetContent(CorpusDir() + "tabs_hex_exp.ldr");
    ASSERT_NE(c, nullptr);
    ASSERT_EQ(c->References().size(), 1u);
    const LDRefRec& r = c->Reference(0);
    EXPECT_EQ(r.colour, 0x2FF0000);
    EXPECT_DOUBLE_EQ(r.matrix(3, 0), 10);
    EXPECT_DOUBLE_EQ(r.matrix(3, 1), -2);
    EXPECT_DOUBLE_EQ(r.matrix(3, 2), 0.5);
    ASSERT_EQ(c->Triangles().size(), 1u);
    // Triangle points are floats, so FLOAT_EQ is used here while the matrix values above are
    // compared as doubles.
    EXPECT_FLOAT_EQ(c->Triangles()[0].p[1].x, 1e-5f);
    EXPECT_FLOAT_EQ(c->Triangles()[0].p[2].x, 5.f);
    ASSERT_EQ(c->Quads().size(), 1u);
    EXPECT_EQ(c->Quads()[0].colour, 0x2FF0000);
}

// Each case is one small file; the result is the content's certification and winding.
TEST(LDLoader, BFCTable) {
    // A bare CERTIFY defaults to CCW, and a file with no BFC line is uncertified. A second winding
    // statement after CERTIFY ("0 BFC CW") both warns once and cancels certification. Repeating
    // the same CW through "CLIP CW" after NOCLIP keeps the content certified without a warning.
    struct TCase {
        const char* text;
        bool certified, ccw;
        int windingWarnings;
    } cases[] = {
        {"0 BFC CERTIFY CCW\n3 16 0 0 0 1 0 0 0 1 0\n", true, true, 0},
        {"0 BFC CERTIFY CW\n3 16 0 0 0 1 0 0 0 1 0\n", true, false, 0},
        {"0 BFC CERTIFY\n3 16 0 0 0 1 0 0 0 1 0\n", true, true, 0},
        {"0 BFC NOCERTIFY\n3 16 0 0 0 1 0 0 0 1 0\n", false, true, 0},
        {"3 16 0 0 0 1 0 0 0 1 0\n", false, true, 0},
        {"0 bfc certify ccw\n0 BFC CW\n3 16 0 0 0 1 0 0 0 1 0\n", false, true, 1},
        {"0 BFC CERTIFY CW\n0 BFC NOCLIP\n0 BFC CLIP CW\n3 16 0 0 0 1 0 0 0 1 0\n", true, false, 0},
        {"0 BFC\tCERTIFY\tCCW\n3 16 0 0 0 1 0 0 0 1 0\n", true, true, 0},
    };
    // One temporary folder holds every case under its own name, and a new library is made per
    // case, so no file is loaded by a library that has seen an earlier case.
    TTempDir dir;
    for (size_t i = 0; i < std::size(cases); ++i) {
        // The log scope is opened per case, so Count sees only the warnings of this file.
        TLogScope log;
        const std::string name = "bfc" + std::to_string(i) + ".dat";
        WriteFile(dir / name, cases[i].text);
        auto lib = MakeLibrary(LibrarySettings(MiniDir()));
        TLDContent* c = lib->GetContent((dir / name).string());
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->Certified(), cases[i].certified) << cases[i].text;
        // CCW is compared only for certified content; the ccw column of uncertified rows is not
        // checked.
        if (cases[i].certified) {
            EXPECT_EQ(c->CCW(), cases[i].ccw) << cases[i].text;
        }
        EXPECT_EQ(log.Count("multiple winding state definitions"), cases[i].windingWarnings) << cases[i].text;
    }
}

// The second INVERTNEXT is followed by a comment and then a reference, and that reference is not
// inverted, so the flag covers only the very next line, even when that line is a comment.
TEST(LDLoader, InvertNextAppliesToTheNextLineOnly) {
    TTempDir dir;
    WriteFile(dir / "inv.ldr",
              "0 BFC CERTIFY CCW\n0 BFC INVERTNEXT\n1 16 0 0 0 -1 0 0 0 1 0 0 0 1 brick.dat\n"
              "1 16 0 0 0 1 0 0 0 1 0 0 0 1 brick.dat\n0 BFC INVERTNEXT\n0 comment\n"
              "1 24 0 0 0 1 0 0 0 1 0 0 0 1 brick.dat\n");
    auto lib = MakeLibrary(LibrarySettings(MiniDir()));
    TLDContent* c = lib->GetContent((dir / "inv.ldr").string());
    ASSERT_NE(c, nullptr);
    ASSERT_EQ(c->References().size(), 3u);
    EXPECT_TRUE(c->Reference(0).inverted);
    EXPECT_FALSE(c->Reference(1).inverted);
    EXPECT_FALSE(c->Reference(2).inverted);
    EXPECT_EQ(c->Reference(2).colour, 16); // 24 on a reference is the inherited colour
}

// The lines end in CR LF, and the header is the run of comments before the first geometry line.
// The "!LDRAW_ORG Part" line marks the content as a part but is not kept among the header
// comments. "Later comment" comes after geometry, so it is left out.
TEST(LDLoader, HeaderCommentsStopAtTheFirstContentLine) {
    TTempDir dir;
    WriteFile(dir / "h.ldr", "0 Title\r\n0 Name: h.ldr\r\n0 !LDRAW_ORG Part UPDATE 2024-01\r\n"
                             "3 16 0 0 0 1 0 0 0 1 0\r\n0 Later comment\r\n");
    auto lib = MakeLibrary(LibrarySettings(MiniDir()));
    TLDContent* c = lib->GetContent((dir / "h.ldr").string());
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->HeaderComments(), (std::vector<std::string>{"Title", "Name: h.ldr"}));
    EXPECT_TRUE(c->IsPart());
}

// A FILE line that appears after geometry has already been read is logged with its line number and
// skipped, so the content stays single-part.
TEST(LDLoader, FileLineAfterContentIsIgnored) {
    TLogScope log;
    auto lib = MakeLibrary(LibrarySettings(MiniDir()));
    TLDContent* c = lib->GetContent(CorpusDir() + "late_file.ldr");
    ASSERT_NE(c, nullptr);
    EXPECT_FALSE(c->MultiPart());
    EXPECT_EQ(c->Triangles().size(), 1u);
    EXPECT_TRUE(log.Has("Invalid MPD tag location detected, ignored (line number: 3)."));
}

// Run parses text directly without a library, so references stay unresolved (content is null).
// Section names are compared without case, so "SUB.LDR" repeats "sub.ldr" and is dropped with a
// defect note.
TEST(LDLoaderParse, AMultiPartFileIsPlainSectionsReferencesAndNotesInFileOrder) {
    const TLDParsedFile file = TLDLoader().Run("0 FILE main.ldr\r\n"
                                               "0 BFC CERTIFY CW\r\n"
                                               "1 16 0 0 0 1 0 0 0 1 0 0 0 1 sub.ldr\r\n"
                                               "3 4 0 0 0 0 0 0 1 1 1\r\n"
                                               "1 24 5 0 0 1 0 0 0 1 0 0 0 1 gone.dat\r\n"
                                               "0 FILE sub.ldr\r\n"
                                               "0 LDRAW_ORG Part UPDATE 2004-01\r\n"
                                               "2 24 0 0 0 1 1 1\r\n"
                                               "0 FILE SUB.LDR\r\n"
                                               "3 2 0 0 0 1 0 0 0 1 0\r\n");
    EXPECT_TRUE(file.multiPart);
    ASSERT_EQ(file.sections.size(), 2u); // the second "sub.ldr" is left out
    const TLDParsedSection& main = file.sections[0];
    // The first section is stored with an empty name even though its FILE line names it
    // "main.ldr".
    EXPECT_EQ(main.name, "");
    EXPECT_EQ(main.firstLine, 1);
    EXPECT_EQ(main.lastLine, 4);
    EXPECT_TRUE(main.certified);
    EXPECT_FALSE(main.ccw);
    // All three points of the triangle line are equal, so it is dropped and leaves a defect note.
    EXPECT_TRUE(main.triangles.empty()); // the degenerate triangle is dropped
    ASSERT_EQ(main.refs.size(), 2u);
    EXPECT_EQ(main.refs[0].ref.name, "sub.ldr");
    EXPECT_EQ(main.refs[0].ref.content, nullptr);
    // The gone.dat reference was written with colour 24 and is stored as 16.
    EXPECT_EQ(main.refs[1].ref.colour, 16);
    EXPECT_EQ(main.refs[1].line, 5);
    const TLDParsedSection& sub = file.sections[1];
    EXPECT_EQ(sub.name, "sub.ldr");
    EXPECT_TRUE(sub.part);
    // The sub section holds a header line and one line drawing a segment, and only the latter is
    // counted.
    EXPECT_EQ(sub.lineCount, 1);
    EXPECT_TRUE(sub.refs.empty());

    // The notes keep their order (the sections are found before their lines are read); each reference
    // knows the notes met before it.
    std::vector<std::pair<int, bool>> notes; // line, defect
    for (const TLDLoadNote& n : file.notes)
        notes.emplace_back(n.line, n.defect);
    // Notes and reference lines count from one: 4 is the triangle and 9 is the repeated FILE line.
    // The note for 9 comes first because sections are found in a pass before any lines are read.
    EXPECT_EQ(notes, (std::vector<std::pair<int, bool>>{{0, false}, {9, true}, {4, true}}));
    EXPECT_EQ(main.refs[0].notesBefore, 2u);
    EXPECT_EQ(main.refs[1].notesBefore, 3u);
}
