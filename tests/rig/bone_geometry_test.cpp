// The shape of a bone: length, rotation and mesh, and picking it by ray.

#include "rig/bone_geometry.h"

#include <gtest/gtest.h>

#include <cmath>

namespace qv {

namespace {

struct TBoneCase {
    TVec3 a, b;
    double length, angle;
    TVec3D axis;
    int quads;
};

} // namespace

TEST(BoneGeometryTest, LengthAxisAngleAndMeshForTheEdgeCases) {
    const TBoneCase cases[] = {
        {{0, 0, 0}, {0, 0, -40}, 40, 90, {0, 1, 0}, 8},
        {{1, 2, 3}, {11, 2, 3}, 10, 0, {0, 1, 0}, 8},  // along +X: no rotation
        {{0, 0, 0}, {-5, 0, 0}, 5, 180, {0, 1, 0}, 8}, // against +X: the fallback axis
        {{0, 0, 0}, {0, 30, 0}, 30, 90, {0, 0, 1}, 8},
        {{4, 4, 4}, {4, 4, 4}, 0, 0, {0, 1, 0}, 0}, // zero length: identity and no mesh
    };
    for (const TBoneCase& c : cases) {
        const TBoneGeometry g = ComputeBoneGeometry(c.a, c.b);
        EXPECT_NEAR(g.length, c.length, 1e-6);
        EXPECT_NEAR(g.angle, c.angle, 1e-4);
        EXPECT_NEAR(g.axis.x, c.axis.x, 1e-9);
        EXPECT_NEAR(g.axis.y, c.axis.y, 1e-9);
        EXPECT_NEAR(g.axis.z, c.axis.z, 1e-9);
        EXPECT_EQ(g.QuadCount(), c.quads);
        // The rotation followed by the move to A takes the bone's far end (L, 0, 0) onto B.
        TVec3 tip{static_cast<float>(g.length), 0, 0};
        MatrixTransformPoint(tip, g.Frame(c.a));
        EXPECT_TRUE(Vec3SameWithin(tip, c.b, 1e-4)) << c.b.x << " " << c.b.y << " " << c.b.z;
        const TVec3 mid{(c.a.x + c.b.x) / 2, (c.a.y + c.b.y) / 2, (c.a.z + c.b.z) / 2};
        EXPECT_TRUE(Vec3SameWithin(g.centre, mid, 1e-4));
    }
    EXPECT_TRUE(MatrixIsIdentity(ComputeBoneGeometry({4, 4, 4}, {4, 4, 4}).rotation, 9));
}

TEST(BoneGeometryTest, TheSidesFaceOutwardsAndMatchTheSection) {
    const TBoneGeometry g = ComputeBoneGeometry({0, 0, 0}, {20, 0, 0});
    ASSERT_EQ(g.vertices.size(), 32u);
    for (size_t q = 0; q < g.vertices.size(); q += 4) {
        const TVec3 n = TriangleNormal(g.vertices[q], g.vertices[q + 1], g.vertices[q + 2]);
        EXPECT_TRUE(Vec3SameWithin(n, g.normals[q], 1e-5)) << q;
        // Outwards: away from the X axis.
        const TVec3& v = g.vertices[q];
        EXPECT_GT(n.y * v.y + n.z * v.z, 0) << q;
    }
    EXPECT_TRUE(Vec3SameWithin(g.vertices[0], TVec3{0, -3, -1}, 1e-6));
    EXPECT_TRUE(Vec3SameWithin(g.vertices[1], TVec3{20, -3, -1}, 1e-6));
}

TEST(BoneGeometryTest, APickFindsTheNearestSideInFrontOfTheRay) {
    // A bone down the -Z axis; a ray along +X through z = -20 crosses two sides, at x = -3 and x = 3.
    const TVec3 a{0, 0, 0};
    const TBoneGeometry g = ComputeBoneGeometry(a, {0, 0, -40});
    EXPECT_NEAR(PickBoneGeometry(g, a, {-100, 0, -20}, {100, 0, -20}), 97, 1e-4);
    EXPECT_NEAR(PickBoneGeometry(g, a, {100, 0, -20}, {-100, 0, -20}), 97, 1e-4);
    // Starting between the sides, only the one ahead counts.
    EXPECT_NEAR(PickBoneGeometry(g, a, {0, 0, -20}, {100, 0, -20}), 3, 1e-4);
    // Beyond the ends, or a ray pointing away: nothing.
    EXPECT_EQ(PickBoneGeometry(g, a, {-100, 0, -50}, {100, 0, -50}), -1);
    EXPECT_EQ(PickBoneGeometry(g, a, {-100, 0, -20}, {-200, 0, -20}), -1);
    EXPECT_EQ(PickBoneGeometry(ComputeBoneGeometry(a, a), a, {-100, 0, 0}, {100, 0, 0}), -1);
}

} // namespace qv
