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
