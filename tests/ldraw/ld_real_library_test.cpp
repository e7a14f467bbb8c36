// The real LDraw library and real models: everything resolves, and the cache gives the same totals.

#include "ld_fixture.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace qv;
using namespace qvtest;

namespace {

// Totals for one model; the defaulted == compares all four fields, so a cached load must match the
// cold load exactly.
struct TTotals {
    int64_t triangles = 0, quads = 0;
    size_t unresolved = 0, contents = 0;
    bool operator==(const TTotals&) const = default;
};

TTotals Load(TLDLibrary& lib, const std::string& path) {
    TTotals t;
    TLDContent* c = lib.GetContent(path);
    // A model that fails to load yields all-zero totals, which only match a cold load that failed
    // the same way.
    if (!c) return t;
    c->CountTrianglesAndQuads(t.triangles, t.quads);
    std::vector<TLDContent*> tree;
    // Unresolved references are summed over every content in the tree that CollectContents
    // gathers.
    c->CollectContents(tree, true);
    for (const TLDContent* x : tree)
        t.unresolved += x->Unresolved().size();
    t.contents = tree.size();
    return t;
}

} // namespace

TEST(LDRealLibrary, EveryModelResolvesTheSameColdAndCached) {
    QV_REQUIRE_LDRAW(ldraw);
    TTempDir dir;
    const std::string cacheFile = (dir / "LDrawCacheFile.bin").string();
    const std::string ldrawDir = ldraw.string() + "/";
    std::vector<std::string> models;
    for (const auto& e : std::filesystem::directory_iterator(SharedDir() / "models"))
        if (e.path().extension() == ".ldr" || e.path().extension() == ".mpd")
            models.push_back(e.path().string());
    ASSERT_FALSE(models.empty());
    std::vector<TTotals> cold;
    {
        // No cache store here, so these totals are the reference that both cached passes must
        // reproduce.
        auto lib = MakeLibrary(LibrarySettings(ldrawDir), nullptr);
        for (const std::string& m : models) {
            cold.push_back(Load(*lib, m));
            EXPECT_EQ(cold.back().unresolved, 0u) << m;
            EXPECT_GT(cold.back().triangles + cold.back().quads, 0) << m;
        }
    }
    // Fill the cache, then read everything back from it.
    for (int pass = 0; pass < 2; ++pass) {
        TLogScope log;
        TLDLibrarySettings s = LibrarySettings(ldrawDir, cacheFile);
        // Verbose logging is on only for the second pass, the one whose log is checked below.
        s.verbose = pass == 1;
        auto lib = MakeLibrary(s, CreateDataFileCacheStore());
        ASSERT_TRUE(lib->CacheOpen());
        // The same models vector is used in every pass, so index i pairs each model with its own
        // cold totals.
        for (size_t i = 0; i < models.size(); ++i)
            EXPECT_EQ(Load(*lib, models[i]), cold[i]) << models[i] << " pass " << pass;
        if (pass == 1) {
            EXPECT_FALSE(log.Has("Loading from disk.")) << "the second pass reads only the cache";
        }
    }
}
