// Faces grouped by place for leaving out the hidden parts of a mesh.

#include "render/mesh_clusters.h"

#include <gtest/gtest.h>

#include <set>

using namespace qv;

namespace {

// A unit cube's worth of faces at x, y, z (part units), `triangles` each.
TFaceBox Face(float x, float y, float z, float size = 2, int triangles = 2) {
    return {{x, y, z}, {x + size, y + size, z}, triangles};
}

} // namespace

TEST(MeshClusters, FacesAreGroupedByPlaceWithTheWallsApart) {
    // A small mesh stays whole.
    const TMeshClusters small = ClusterFaces({Face(0, 0, 0), Face(40, 0, 0)});
    EXPECT_EQ(small.lo.size(), 1u);
    EXPECT_TRUE(ClusterFaces({}).lo.empty());

    // Two walls and a row of 200 small faces (400 triangles) along x.
    std::vector<TFaceBox> faces{Face(0, 0, 0, 80), Face(0, 0, 10, 80)};
    for (int i = 0; i < 200; ++i)
        faces.push_back(Face(static_cast<float>(i), 20, 0));
    const TMeshClusters c = ClusterFaces(faces);
    ASSERT_EQ(c.clusterOf.size(), faces.size());
    EXPECT_EQ(c.clusterOf[0], c.clusterOf[1]) << "the walls share a cluster";
    std::set<uint8_t> used(c.clusterOf.begin(), c.clusterOf.end());
    EXPECT_EQ(used.size(), c.lo.size()) << "no empty cluster";
    EXPECT_GE(c.lo.size(), 5u);
    EXPECT_LE(c.lo.size(), kMaxClusters);
    for (size_t i = 2; i < faces.size(); ++i) {
        EXPECT_NE(c.clusterOf[i], c.clusterOf[0]) << "face " << i;
        // Every face lies in its cluster's box, and a cluster of small faces is small.
        const size_t k = c.clusterOf[i];
        EXPECT_LE(c.lo[k].x, faces[i].lo.x);
        EXPECT_GE(c.hi[k].x, faces[i].hi.x);
        EXPECT_LE(c.hi[k].x - c.lo[k].x, 50) << "face " << i;
    }

    // However many faces, the clusters fit the mask.
    std::vector<TFaceBox> many;
    for (int i = 0; i < 20000; ++i)
        many.push_back(Face(static_cast<float>(i % 100), static_cast<float>(i / 100), 0));
    EXPECT_EQ(ClusterFaces(many).lo.size(), kMaxClusters);
}
