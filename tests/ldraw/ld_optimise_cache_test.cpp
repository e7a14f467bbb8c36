// The optimised mesh of a part travels with the part's cache record: it is read back instead of being
// built again, a damaged one is rebuilt, and it is dropped (in the store too) when a file below the part
// is reloaded.

#include "ld_mesh_fixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>

using namespace qv;
using namespace qvtest;

namespace {

const char* kOptimising = "Optimizing rendering data for LDraw file:";

// A part made of one sub-part placed twice: 12 certified quads, 48 pairs, one batch.
void WriteParts(const TTempDir& dir) {
    std::filesystem::create_directories(dir.Path() / "parts" / "s");
    std::filesystem::create_directories(dir.Path() / "p");
    WriteFile(dir / "parts/s/cubes.dat", kCubeLines);
    WriteFile(dir / "parts/twice.dat", "0 BFC CERTIFY CCW\n"
                                       "1 16 0 0 0 1 0 0 0 1 0 0 0 1 s\\cubes.dat\n"
                                       "1 4 10 0 0 1 0 0 0 1 0 0 0 1 s\\cubes.dat\n");
}

std::string Root(const TTempDir& dir) {
    return dir.Path().string() + "/";
}

void ExpectSameMesh(TLDContent& a, TLDContent& b) {
    const TLDOptimisedData &x = a.OptimisedData(), &y = b.OptimisedData();
    ASSERT_EQ(x.vertices.size(), y.vertices.size());
    for (size_t i = 0; i < x.vertices.size(); ++i) {
        EXPECT_EQ(std::memcmp(&x.vertices[i], &y.vertices[i], sizeof(TVec3)), 0) << "vertex " << i;
        EXPECT_EQ(std::memcmp(&x.normals[i], &y.normals[i], sizeof(TVec3)), 0) << "normal " << i;
    }
    EXPECT_EQ(x.triIndices, y.triIndices);
    EXPECT_EQ(x.quadIndices, y.quadIndices);
    EXPECT_EQ(x.certifiedBatches, y.certifiedBatches);
    const std::vector<TLDBatch> p = ContentBatches(a), q = ContentBatches(b);
    ASSERT_EQ(p.size(), q.size());
    for (size_t i = 0; i < p.size(); ++i) {
        EXPECT_EQ(p[i].inherits, q[i].inherits);
        EXPECT_EQ(p[i].colour, q[i].colour);
        EXPECT_EQ(p[i].rgba, q[i].rgba);
        EXPECT_EQ(p[i].quadStart, q[i].quadStart);
        EXPECT_EQ(p[i].quadCount, q[i].quadCount);
        EXPECT_EQ(p[i].triStart, q[i].triStart);
        EXPECT_EQ(p[i].triCount, q[i].triCount);
    }
}

} // namespace

// Through the real cache file: the first library builds and stores the mesh, a fresh one reads it back
// and prepares the part for drawing without building it again.
TEST(LDOptimiseCache, TheMeshIsStoredAndReadBackWithoutOptimisingAgain) {
    TTempDir dir;
    WriteParts(dir);
    const TLDLibrarySettings s = LibrarySettings(Root(dir), (dir / "cache/LDrawCacheFile.bin").string());
    const std::string part = (dir / "parts/twice.dat").string();
    TTempDir reference; // the same part optimised without any cache, to compare with
    WriteParts(reference);
    auto plain = MakeLibrary(LibrarySettings(Root(reference)));
    TLDContent* expected = plain->GetContent((reference / "parts/twice.dat").string());
    ASSERT_NE(expected, nullptr);
    Optimise(*expected);
    {
        TLogScope log;
        auto lib = MakeLibrary(s);
        ASSERT_TRUE(lib->CacheOpen());
        TLDContent* c = lib->GetContent(part);
        ASSERT_NE(c, nullptr);
        EXPECT_FALSE(c->CacheHasRenderData());
        std::vector<TLDInstance> list;
        PrepareForRendering(*c, list);
        EXPECT_EQ(log.Count(kOptimising), 1);
        EXPECT_TRUE(c->CacheHasRenderData());
        ExpectSameMesh(*c, *expected);
    }
    TLogScope log;
    auto lib = MakeLibrary(s);
    TLDContent* c = lib->GetContent(part);
    ASSERT_NE(c, nullptr);
    EXPECT_TRUE(log.Has("Opening existing cache file."));
    EXPECT_TRUE(c->Optimised());
    EXPECT_TRUE(c->CacheHasRenderData());
    std::vector<TLDInstance> list;
    PrepareForRendering(*c, list);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(log.Count(kOptimising), 0);
    ExpectSameMesh(*c, *expected);
    EXPECT_EQ(ContentBatches(*c).size(), 2u); // colour 16 and colour 4
}

// A record whose bytes were damaged is read from disk again; a record that is sound but whose mesh does
// not hold together keeps the rest and only gets a new mesh. Either way the record ends up with a good
// mesh again, equal to the original.
TEST(LDOptimiseCache, ADamagedStoredMeshIsRebuilt) {
    TTempDir dir;
    WriteParts(dir);
    const TLDLibrarySettings s = LibrarySettings(Root(dir), "mem");
    const std::string part = (dir / "parts/twice.dat").string();
    auto store = std::make_unique<TLDMemoryCacheStore>();
    TLDMemoryCacheStore* mem = store.get();
    auto lib = MakeLibrary(s, std::move(store));
    TLDContent* original = lib->GetContent(part);
    ASSERT_NE(original, nullptr);
    Optimise(*original);
    ASSERT_TRUE(original->CacheHasRenderData());
    std::string record;
    ASSERT_TRUE(mem->Read(original->CacheKey(), record));

    struct Case {
        const char* name;
        std::function<std::string()> damaged;
        const char* warning;
    } cases[] = {
        {"flipped byte in the vertices",
         [&] {
             std::string r = record;
             r[r.size() - 200] ^= 0x40; // inside the mesh, which sits near the end of the record
             return r;
         },
         "is damaged, it will be rebuilt from disk."},
        {"index past the vertices",
         [&] {
             const uint32_t keep = original->OptimisedData().quadIndices[5];
             original->OptimisedData().quadIndices[5] = 100000;
             bool fits;
             std::string r = original->BuildCacheRecord(fits);
             original->OptimisedData().quadIndices[5] = keep;
             return r;
         },
         "The stored rendering data of"},
        {"batch past the indices",
         [&] {
             TLDBatchRecord& b = original->OptimisedData().batches.back();
             const TLDBatchRecord keep = b;
             TLDBatch changed = UnpackBatch(b);
             changed.quadCount += 1;
             b = PackBatch(changed);
             bool fits;
             std::string r = original->BuildCacheRecord(fits);
             b = keep;
             return r;
         },
         "The stored rendering data of"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        auto copy = std::make_unique<TLDMemoryCacheStore>(*mem);
        ASSERT_TRUE(copy->Write(original->CacheKey(), k.damaged()));
        TLogScope log;
        auto lib2 = MakeLibrary(s, std::move(copy));
        TLDContent* c = lib2->GetContent(part);
        ASSERT_NE(c, nullptr);
        EXPECT_TRUE(log.Has(k.warning));
        EXPECT_FALSE(c->Optimised());
        EXPECT_EQ(c->References().size(), 2u);
        Optimise(*c);
        EXPECT_EQ(log.Count(kOptimising), 1);
        EXPECT_TRUE(c->CacheHasRenderData());
        ExpectSameMesh(*c, *original);
        std::string rewritten;
        ASSERT_TRUE(lib2->CacheStore().Read(c->CacheKey(), rewritten));
        EXPECT_EQ(rewritten, record);
    }
}

// Reloading the sub-part drops the mesh of the part that uses it, in memory and in the store, whether the
// cache is open, closed while it happens, or not in use at all; the next mesh has the new geometry.
TEST(LDOptimiseCache, AReloadedSubPartDropsTheUsersMeshAlsoInTheStore) {
    for (const char* mode : {"open", "closed meanwhile", "no cache"}) {
        SCOPED_TRACE(mode);
        TTempDir dir;
        WriteParts(dir);
        const bool caching = std::string(mode) != "no cache";
        TLDLibrarySettings s = LibrarySettings(Root(dir), caching ? "mem" : "");
        const std::string part = (dir / "parts/twice.dat").string();
        auto settings = std::make_shared<TLDLibrarySettings>(s);
        auto store = std::make_unique<TLDMemoryCacheStore>();
        TLDMemoryCacheStore* mem = store.get();
        auto lib = std::make_unique<TLDLibrary>([settings] { return *settings; }, std::move(store));
        lib->ApplyCacheSetting();
        TLDContent* c = lib->GetContent(part);
        ASSERT_NE(c, nullptr);
        Optimise(*c);
        EXPECT_EQ(c->CacheHasRenderData(), caching);
        const float oldMax = c->BoundsMax().x;
        if (std::string(mode) == "closed meanwhile") {
            settings->enableCaching = false;
            lib->ApplyCacheSetting();
        }
        // The sub-part becomes one face further out.
        WriteFile(dir / "parts/s/cubes.dat", "0 BFC CERTIFY CCW\n4 16 2 -1 -1 2 1 -1 2 1 1 2 -1 1\n");
        TLDContent* sub = c->Reference(0).content;
        ASSERT_TRUE(sub->Reload());
        lib->RefreshDependants();
        EXPECT_FALSE(c->Optimised());
        EXPECT_FALSE(c->CacheHasRenderData());
        if (caching) {
            if (std::string(mode) == "closed meanwhile") {
                settings->enableCaching = true;
                lib->ApplyCacheSetting();
                EXPECT_FALSE(c->InCache()); // the stored record is stale
            } else {
                // The record is still there, without the mesh: a fresh library reads no mesh from it.
                auto copy = std::make_unique<TLDMemoryCacheStore>(*mem);
                auto lib2 = MakeLibrary(s, std::move(copy));
                TLDContent* c2 = lib2->GetContent(part);
                ASSERT_NE(c2, nullptr);
                EXPECT_TRUE(c2->InCache());
                EXPECT_FALSE(c2->Optimised());
            }
        }
        TLogScope log;
        std::vector<TLDInstance> list;
        PrepareForRendering(*c, list);
        EXPECT_EQ(log.Count(kOptimising), 1);
        EXPECT_EQ(c->CacheHasRenderData(), caching);
        EXPECT_GT(c->BoundsMax().x, oldMax); // 12 rather than 11
        EXPECT_FLOAT_EQ(c->BoundsMax().x, 12.0f);
    }
}

// A sub-file of a multi-part file that is read again from disk gets its record rewritten, mesh and all:
// the old record would otherwise be taken as current on the next start.
TEST(LDOptimiseCache, AReloadedContainerRewritesItsSubFileRecords) {
    TTempDir dir;
    WriteParts(dir);
    const TLDLibrarySettings s = LibrarySettings(Root(dir), "mem");
    auto store = std::make_unique<TLDMemoryCacheStore>();
    TLDMemoryCacheStore* mem = store.get();
    auto lib = MakeLibrary(s, std::move(store));
    const std::string mpd = (dir / "m.mpd").string();
    WriteFile(dir / "m.mpd", "0 FILE main.ldr\n1 16 0 0 0 1 0 0 0 1 0 0 0 1 piece.dat\n"
                             "0 FILE piece.dat\n0 BFC CERTIFY CCW\n3 16 0 0 0 1 0 0 0 1 0\n");
    TLDContent* m = lib->GetContent(mpd);
    ASSERT_NE(m, nullptr);
    TLDContent* piece = lib->FindContent(mpd + "?", "piece.dat");
    ASSERT_NE(piece, nullptr);
    ASSERT_TRUE(piece->IsPart());
    Optimise(*piece);
    ASSERT_TRUE(piece->CacheHasRenderData());
    WriteFile(dir / "m.mpd", "0 FILE main.ldr\n1 16 0 0 0 1 0 0 0 1 0 0 0 1 piece.dat\n"
                             "0 FILE piece.dat\n0 BFC CERTIFY CCW\n3 16 0 0 0 5 0 0 0 5 0\n");
    ASSERT_TRUE(m->Reload());
    lib->RefreshDependants();
    EXPECT_FALSE(piece->Optimised());
    auto lib2 = MakeLibrary(s, std::make_unique<TLDMemoryCacheStore>(*mem));
    lib2->GetContent(mpd);
    TLDContent* piece2 = lib2->FindContent(mpd + "?", "piece.dat");
    ASSERT_NE(piece2, nullptr);
    EXPECT_FALSE(piece2->Optimised());
    ASSERT_EQ(piece2->Triangles().size(), 1u);
    EXPECT_FLOAT_EQ(piece2->Triangles()[0].p[1].x, 5.0f);
}
