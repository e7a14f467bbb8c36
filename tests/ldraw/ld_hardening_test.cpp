// Hostile LDraw input: deep reference chains, FIFOs, references that climb out of the library, loops
// and the cache, numbers that are not numbers, damaged cache records, duplicate sub-files and part
// headers with nothing after the type.

#include "ld_fixture.h"
#include "ldraw/ld_loader.h"

#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <sys/stat.h>

using namespace qv;
using namespace qvtest;

namespace {

// chain0.ldr refers to chain1.ldr ... up to chain<n-1>.ldr, which holds one triangle.
void WriteChain(const std::filesystem::path& dir, int n) {
    for (int i = 0; i + 1 < n; ++i)
        WriteFile(dir / ("chain" + std::to_string(i) + ".ldr"),
                  "1 16 0 0 0 1 0 0 0 1 0 0 0 1 chain" + std::to_string(i + 1) + ".ldr\n");
    WriteFile(dir / ("chain" + std::to_string(n - 1) + ".ldr"), "3 16 0 0 0 1 0 0 0 1 0\n");
}

} // namespace

TEST(LDHardening, AChainTenThousandFilesDeepLoadsWithoutDeepRecursion) {
    TTempDir dir;
    constexpr int kDepth = 10000;
    WriteChain(dir.Path(), kDepth);
    auto lib = MakeLibrary(LibrarySettings(MiniDir()));
    TLDContent* c = lib->GetContent((dir / "chain0.ldr").string());
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(lib->Contents().size(), static_cast<size_t>(kDepth));
    int64_t t = 0, q = 0;
    c->CountTrianglesAndQuads(t, q);
    EXPECT_EQ(t, 1);
    EXPECT_EQ(c->TreeInPostOrder().size(), static_cast<size_t>(kDepth));
    EXPECT_FLOAT_EQ(c->BoundsMax().x, 1.0f);
    EXPECT_FALSE(c->HasNoParts());
}

TEST(LDHardening, FifosAreReportedAsUnreadableNeverOpenedForReading) {
    TTempDir dir;
    std::filesystem::create_directories(dir / "parts");
    ASSERT_EQ(::mkfifo((dir / "model.ldr").c_str(), 0600), 0);
    ASSERT_EQ(::mkfifo((dir / "parts" / "pipe.dat").c_str(), 0600), 0);
    ASSERT_EQ(::mkfifo((dir / "ref.ldr").c_str(), 0600), 0);
    WriteFile(dir / "user.ldr",
              "1 16 0 0 0 1 0 0 0 1 0 0 0 1 ref.ldr\n1 16 0 0 0 1 0 0 0 1 0 0 0 1 pipe.dat\n"
              "3 16 0 0 0 1 0 0 0 1 0\n");
    TLogScope log;
    const std::string root = dir.Path().string() + "/";
    auto lib = MakeLibrary(LibrarySettings(root));
    EXPECT_EQ(lib->GetContent(root + "model.ldr"), nullptr); // given as the model
    TLDContent* user = lib->GetContent(root + "user.ldr");   // referred to, also from parts/
    ASSERT_NE(user, nullptr);
    EXPECT_TRUE(user->References().empty());
    ASSERT_EQ(user->Unresolved().size(), 2u);
    EXPECT_EQ(user->Unresolved()[0].name, "ref.ldr");
    EXPECT_EQ(user->Unresolved()[1].name, "pipe.dat");
    EXPECT_EQ(log.Count("Could not open or read file."), 3);
    EXPECT_EQ(lib->Contents().size(), 1u); // the failed contents are gone
}

TEST(LDHardening, ReferencesStayInsideTheReferrersFolderOrASearchFolder) {
    TLogScope log;
    auto lib = MakeLibrary(LibrarySettings(MiniDir()));
    TLDContent* c = lib->GetContent(CorpusDir() + "climb.ldr");
    ASSERT_NE(c, nullptr);
    ASSERT_EQ(c->Unresolved().size(), 1u);
    EXPECT_NE(c->Unresolved()[0].name.find("etc/passwd"), std::string::npos);
    EXPECT_TRUE(log.Has("Could not locate referenced part \"../../../../../../../../../../etc/passwd\"."));
    // Climbing out of the referrer's folder into a search folder is fine, and finds the same content.
    ASSERT_EQ(c->References().size(), 1u);
    EXPECT_EQ(c->Reference(0).content, lib->GetContent(MiniDir() + "parts/brick.dat"));
    const struct {
        const char* name;
        bool found;
    } cases[] = {
        {"../../../../../../../../../../etc/passwd", false},
        {"/etc/passwd", false},                // absolute references stay refused
        {"s/../../../corpus/self.ldr", false}, // a folder that is no search folder
        {"s/../brick.dat", true},
        {"./brick.dat", true},
    };
    for (const auto& k : cases)
        EXPECT_EQ(lib->ResolveFile(MiniDir() + "parts/", k.name, "x").empty(), !k.found) << k.name;
}

TEST(LDHardening, ASelfReferenceWrittenWithADotIsSeenAtOnce) {
    TLogScope log;
    auto lib = MakeLibrary(LibrarySettings(MiniDir()));
    TLDContent* c = lib->GetContent(CorpusDir() + "dot_self.ldr");
    ASSERT_NE(c, nullptr);
    ASSERT_EQ(c->References().size(), 1u);
    EXPECT_EQ(c->Reference(0).content, c);
    EXPECT_EQ(lib->Contents().size(), 1u);
    EXPECT_EQ(log.Count("makes a loop, ignored."), 1);
    EXPECT_EQ(NormalizeLDrawName("./A/./b/../C.DAT"), "a/c.dat");
    EXPECT_EQ(NormalizeLDrawName("../x.dat"), "../x.dat");
    EXPECT_EQ(NormalizeLDrawName("/p/parts/../../../etc/"), "/etc/");
}

// The figures of a file in a loop are the same whichever file was loaded first and whether they come
// from the cache or the files.
TEST(LDHardening, LoopFiguresDoNotDependOnLoadOrderOrCache) {
    auto memory = std::make_unique<TLDMemoryCacheStore>();
    TLDMemoryCacheStore* store = memory.get();
    {
        auto lib = MakeLibrary(LibrarySettings(MiniDir(), "mem"), std::move(memory));
        ASSERT_NE(lib->GetContent(CorpusDir() + "mutual_b.ldr"), nullptr);
        memory = std::make_unique<TLDMemoryCacheStore>(*store);
    }
    for (bool cached : {true, false}) {
        auto lib = cached ? MakeLibrary(LibrarySettings(MiniDir(), "mem"), std::move(memory))
                          : MakeLibrary(LibrarySettings(MiniDir()));
        TLDContent* a = lib->GetContent(CorpusDir() + "mutual_a.ldr");
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->InCache(), cached);
        ASSERT_EQ(a->References().size(), 1u) << cached;
        EXPECT_EQ(a->Reference(0).content->References().size(), 1u) << cached;
        int64_t t = 0, q = 0;
        a->CountTrianglesAndQuads(t, q);
        EXPECT_EQ(t, 2) << cached;
    }
}

TEST(LDHardening, NumbersThatAreNotNumbersAndColoursOutOfRange) {
    TLogScope log;
    auto lib = MakeLibrary(LibrarySettings(MiniDir()));
    TLDContent* c = lib->GetContent(CorpusDir() + "bad_numbers.ldr");
    ASSERT_NE(c, nullptr);
    // nan, inf, 1e309 in references, a point beyond a float, -INF in a quad: dropped, each with its line.
    EXPECT_EQ(log.Count("it is not finite, ignored line number"), 5);
    EXPECT_FALSE(log.Has("determinant of zero"));
    for (int line : {2, 3, 4, 5, 6})
        EXPECT_TRUE(log.Has("ignored line number " + std::to_string(line) + ":")) << line;
    // Colours beyond 32 bits: a warning and the fallback colour; -2147483648 is a 32-bit number.
    EXPECT_EQ(log.Count("it is out of range, the fallback colour is used"), 3);
    ASSERT_EQ(c->References().size(), 3u);
    EXPECT_EQ(c->Reference(0).colour, INT32_MIN);
    EXPECT_EQ(c->Reference(1).colour, kLDFallbackColour);
    EXPECT_EQ(c->Reference(2).colour, 4); // 1e-400 is a tiny number, read as 0
    ASSERT_EQ(c->Triangles().size(), 1u);
    EXPECT_EQ(c->Triangles()[0].colour, kLDFallbackColour);
    ASSERT_EQ(c->Quads().size(), 1u);
    EXPECT_EQ(c->Quads()[0].colour, kLDFallbackColour);

    const struct {
        const char* text;
        double value;
        bool finite;
    } fields[] = {
        {"1e308", 1e308, true}, {"-1e-400", 0, true}, {"0.000e999", 0, true}, {"1e309", 0, false},
        {"-1E+400", 0, false},  {"nan", 0, false},    {"-inf", 0, false},     {"infinity", 0, false},
    };
    for (const auto& f : fields) {
        TLDFieldScanner s(f.text);
        EXPECT_EQ(s.Float(), f.value) << f.text;
        EXPECT_EQ(s.AllFinite(), f.finite) << f.text;
    }
}

TEST(LDHardening, ACacheRecordWithOverwrittenBytesIsRebuiltFromDisk) {
    auto memory = std::make_unique<TLDMemoryCacheStore>();
    TLDMemoryCacheStore* store = memory.get();
    int64_t t1 = 0, q1 = 0;
    std::string key;
    {
        auto lib = MakeLibrary(LibrarySettings(MiniDir(), "mem"), std::move(memory));
        TLDContent* c = lib->GetContent(CorpusDir() + "mixed_case.ldr");
        ASSERT_NE(c, nullptr);
        c->CountTrianglesAndQuads(t1, q1);
        key = c->CacheKey();
        memory = std::make_unique<TLDMemoryCacheStore>(*store);
    }
    std::string bytes;
    ASSERT_TRUE(memory->Read(key, bytes));
    // Random-looking bytes over the middle: counts and reference names would be read as data.
    for (size_t i = bytes.size() / 3; i < bytes.size() / 3 + 40 && i < bytes.size(); ++i)
        bytes[i] = static_cast<char>(i * 37);
    ASSERT_TRUE(memory->Write(key, bytes));
    TLogScope log;
    auto lib = MakeLibrary(LibrarySettings(MiniDir(), "mem"), std::move(memory));
    TLDContent* c = lib->GetContent(CorpusDir() + "mixed_case.ldr");
    ASSERT_NE(c, nullptr);
    EXPECT_TRUE(log.Has("is damaged, it will be rebuilt from disk"));
    int64_t t2 = 0, q2 = 0;
    c->CountTrianglesAndQuads(t2, q2);
    EXPECT_EQ(t2, t1);
    EXPECT_EQ(q2, q1);
    for (const LDRefRec& r : c->References())
        EXPECT_EQ(r.name.find('\0'), std::string::npos);
    EXPECT_TRUE(c->InCache()); // written again
}

TEST(LDHardening, OfTwoSubFilesWithOneNameReferencesFindTheFirst) {
    TLogScope log;
    auto lib = MakeLibrary(LibrarySettings(MiniDir()));
    TLDContent* c = lib->GetContent(CorpusDir() + "dup_sub.mpd");
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->SubFileNames(), std::vector<std::string>{"sub.ldr"});
    ASSERT_EQ(c->References().size(), 1u);
    const TLDContent* sub = c->Reference(0).content;
    ASSERT_EQ(sub->Triangles().size(), 1u);
    EXPECT_EQ(sub->Triangles()[0].colour, 4);
    EXPECT_TRUE(sub->Quads().empty());
    EXPECT_TRUE(log.Has("Duplicate submodel name \"SUB.LDR\" found in mpd, the later one is ignored."));
}

TEST(LDHardening, APartHeaderWithNothingAfterTheTypeMarksAPart) {
    const struct {
        const char* header;
        bool part;
    } cases[] = {
        {"0 LDRAW_ORG Part", true},     {"0 !LDRAW_ORG Part\t", true},
        {"0 Unofficial Part", true},    {"0 LDRAW_ORG Part UPDATE 2004", true},
        {"0 LDRAW_ORG Partial", false}, {"0 Comment", false},
    };
    for (const auto& k : cases) {
        TTempDir dir;
        // Only references, outside parts/: a part only through its header.
        WriteFile(dir / "p.ldr", std::string(k.header) + "\n1 16 0 0 0 1 0 0 0 1 0 0 0 1 brick.dat\n");
        auto lib = MakeLibrary(LibrarySettings(MiniDir()));
        TLDContent* c = lib->GetContent((dir / "p.ldr").string());
        ASSERT_NE(c, nullptr) << k.header;
        EXPECT_EQ(c->IsPart(), k.part) << k.header;
    }
}
