// Meshes snapped to a grid for distant views in motion: which faces stay, fold or go, and what
// happens to their batches.

#include "ldraw/ld_grid_snap.h"
#include "ldraw/ld_mesh.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace qv;

namespace {

// One batch per face list given: triangles and quads over their own corners, all with normal +Z.
TLDOptimisedData Mesh(const std::vector<std::vector<std::vector<TVec3>>>& batches, int certified) {
    // Every face gets its own new corners, each with a +Z normal, and no corner is shared. Any
    // sharing after snapping therefore comes from SnapMeshToGrid merging corners. Colours count up
    // from 1 in batch order, so the batch-dropping test can tell which batches survived.
    TLDOptimisedData d;
    d.certifiedBatches = certified;
    int32_t colour = 1;
    for (const auto& faces : batches) {
        TLDBatch b{.colour = colour++};
        // The starts count faces, not indices: the index list size is divided by 3 for triangles
        // and by 4 for quads.
        b.triStart = static_cast<int32_t>(d.triIndices.size() / 3);
        b.quadStart = static_cast<int32_t>(d.quadIndices.size() / 4);
        for (const auto& f : faces) {
            auto& list = f.size() == 3 ? d.triIndices : d.quadIndices;
            for (const TVec3& p : f) {
                list.push_back(static_cast<uint32_t>(d.vertices.size()));
                d.vertices.push_back(p);
                d.normals.push_back({0, 0, 1});
            }
            (f.size() == 3 ? b.triCount : b.quadCount)++;
        }
        // Batches are stored packed, and the tests read them back with UnpackBatch.
        d.batches.push_back(PackBatch(b));
    }
    return d;
}

} // namespace

// Snapping rounds each coordinate to 2·round(x/2) for the step of 2. For the sliver triangle,
// (10.4, 0.3) goes to (10, 0), the same point as its second corner, so the triangle goes. For the
// quad with one short side, (10.6, 0.3) also lands on (10, 0), so it folds to one triangle. The
// thin quad loses both 0.5 offsets and two pairs meet. In the diagonal case, (0.5, 0.5) lands on
// the opposite corner (0, 0), and no face is left.
TEST(GridSnap, FacesStayFoldToTrianglesOrGoByHowManyCornersMeet) {
    const struct {
        const char* what;
        std::vector<TVec3> face;
        size_t triangles, quads;
    } cases[] = {
        {"large triangle", {{0, 0, 0}, {10, 0, 0}, {0, 10, 0}}, 1, 0},
        {"sliver triangle", {{0, 0, 0}, {10, 0, 0}, {10.4f, 0.3f, 0}}, 0, 0},
        {"large quad", {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}}, 0, 1},
        {"quad with one short side", {{0, 0, 0}, {10, 0, 0}, {10.6f, 0.3f, 0}, {0, 10, 0}}, 1, 0},
        {"thin quad", {{0, 0, 0}, {10, 0, 0}, {10, 0.5f, 0}, {0, 0.5f, 0}}, 0, 0},
        {"quad folded on a diagonal", {{0, 0, 0}, {4, 0, 0}, {0.5f, 0.5f, 0}, {0, 4, 0}}, 0, 0},
    };
    for (const auto& c : cases) {
        TLDOptimisedData d = Mesh({{c.face}}, 1);
        SnapMeshToGrid(d, 2);
        EXPECT_EQ(d.triIndices.size() / 3, c.triangles) << c.what;
        EXPECT_EQ(d.quadIndices.size() / 4, c.quads) << c.what;
        // Every coordinate that is left must be a multiple of the step 2.
        for (const TVec3& v : d.vertices)
            for (float x : {v.x, v.y, v.z})
                EXPECT_EQ(x, 2 * std::round(x / 2)) << c.what;
    }
}

TEST(GridSnap, CornersMoveToTheNearestGridPointAndMeetingPairsAreShared) {
    // One batch holds a quad and a triangle. Quad corners go to (0,0), (10,0), (10,10) and (2,10),
    // since 1.1/2 = 0.55 rounds to 1. Triangle corners go to (0,0), (−10,0) and (−2,10), since
    // std::round(−0.5) is −1.
    TLDOptimisedData d = Mesh({{{{0.9f, 0, 0}, {10, 0, 0}, {10, 9.2f, 0}, {1.1f, 10, 0}},
                                {{0.8f, 0.1f, 0}, {-9.7f, 0, 0}, {-1, 10.3f, 0}}}},
                              1);
    SnapMeshToGrid(d, 2);
    ASSERT_EQ(d.quadIndices.size(), 4u);
    ASSERT_EQ(d.triIndices.size(), 3u);
    const TVec3 expected[] = {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {2, 10, 0}};
    for (size_t k = 0; k < 4; ++k) {
        const TVec3& v = d.vertices[d.quadIndices[k]];
        EXPECT_TRUE(v.x == expected[k].x && v.y == expected[k].y && v.z == expected[k].z) << k;
    }
    // The triangle's first corner lands on the quad's first: one shared pair.
    EXPECT_EQ(d.triIndices[0], d.quadIndices[0]);
    // There are 4 quad corners and 3 triangle corners, with one pair merged, which gives 6. The
    // merge works here because both corners also have the same +Z normal.
    EXPECT_EQ(d.vertices.size(), 6u);
    EXPECT_EQ(d.normals.size(), d.vertices.size());
}

TEST(GridSnap, BatchesLeftWithoutFacesAreDroppedAndTheCertifiedCountFollows) {
    const std::vector<TVec3> big = {{0, 0, 0}, {10, 0, 0}, {0, 10, 0}},
                             tiny = {{0, 0, 0}, {0.2f, 0, 0}, {0, 0.2f, 0}};
    // Batches: certified big, certified tiny, uncertified tiny, uncertified big.
    TLDOptimisedData d = Mesh({{big}, {tiny}, {tiny}, {big}}, 2);
    // The tiny triangle, with every coordinate below 1, snaps to the origin three times and
    // vanishes. That leaves batches 2 and 3 empty, so they are dropped. The certified batches come
    // first, so the count goes from 2 to 1. The uncertified big batch, colour 4, now starts at
    // face 1 instead of 3.
    SnapMeshToGrid(d, 2);
    ASSERT_EQ(d.batches.size(), 2u);
    EXPECT_EQ(d.certifiedBatches, 1);
    const TLDBatch first = UnpackBatch(d.batches[0]), second = UnpackBatch(d.batches[1]);
    EXPECT_EQ(first.colour, 1);
    EXPECT_EQ(second.colour, 4);
    EXPECT_EQ(second.triStart, 1);
    EXPECT_EQ(second.triCount, 1);
    EXPECT_TRUE(OptimisedDataConsistent(d));
}
