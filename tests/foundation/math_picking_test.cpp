/*
 * Checks the ray-picking geometry: Plücker lines and the side test between two of them,
 * ray–triangle and ray–quad hits, quad planarity, and line–plane intersection. Hit tests use a
 * vertical ray from RayAt and must answer the same for both ray directions and both windings. The
 * intersection routines return std::nullopt when no single point exists.
 */
#include "foundation/ray_picking.h"

#include <gtest/gtest.h>

#include <optional>

namespace qv {
namespace {

// A picking ray straight down the Z axis through (x, y).
TPluckerLine RayAt(float x, float y, bool downwards = true) {
    // Endpoints at z = ±10 put the ray across the test shapes, which lie at z = 0. The flag only
    // sets which endpoint comes first.
    const TVec3 top{x, y, 10}, bottom{x, y, -10};
    return downwards ? PluckerFromPoints(top, bottom) : PluckerFromPoints(bottom, top);
}

TEST(MathPlucker, SideIsZeroForMeetingLinesAndFlipsWithDirection) {
    const TPluckerLine xAxis = PluckerFromPoints({0, 0, 0}, {1, 0, 0});
    // Lines that meet give 0, whether they cross at the origin or at (5,0,0).
    EXPECT_EQ(PluckerSide(xAxis, PluckerFromPoints({0, 0, 0}, {0, 1, 0})), 0);
    EXPECT_EQ(PluckerSide(xAxis, PluckerFromPoints({5, -1, 0}, {5, 1, 0})), 0);
    const double above = PluckerSide(xAxis, PluckerFromPoints({0, -1, 1}, {0, 1, 1}));
    const double below = PluckerSide(xAxis, PluckerFromPoints({0, -1, -1}, {0, 1, -1}));
    EXPECT_NE(above, 0);
    // The sign tells which way one line passes the other. Mirroring gives the exact negative, and
    // reversing either line's direction flips it.
    EXPECT_EQ(above, -below);
    EXPECT_EQ(PluckerSide(xAxis, PluckerFromPoints({0, 1, 1}, {0, -1, 1})), -above);
}

TEST(MathRayHitsTriangle, InsideOutsideEitherWindingEitherDirection) {
    const TVec3 a{0, 0, 0}, b{4, 0, 0}, c{0, 4, 0};
    struct Case {
        float x, y;
        bool expected;
    };
    // (3,3) is outside because x + y = 6 exceeds the hypotenuse x + y = 4, and (1,-0.5) lies below
    // edge a–b.
    const Case cases[] = {
        {1, 1, true},   {0.5f, 3, true}, {3, 0.5f, true},   {5, 5, false},
        {-1, 1, false}, {3, 3, false},   {1, -0.5f, false},
    };
    for (const Case& k : cases) {
        for (bool down : {true, false}) {
            const TPluckerLine ray = RayAt(k.x, k.y, down);
            EXPECT_EQ(RayHitsTriangle(ray, a, b, c), k.expected) << k.x << " " << k.y;
            EXPECT_EQ(RayHitsTriangle(ray, a, c, b), k.expected) << k.x << " " << k.y;
        }
    }
}

TEST(MathRayHitsQuad, OutlineRunsABDC) {
    // a b / c d in strip order: the outline is a, b, d, c.
    const TVec3 a{0, 0, 0}, b{4, 0, 0}, c{0, 4, 0}, d{4, 4, 0};
    struct Case {
        float x, y;
        bool expected;
    };
    const Case cases[] = {
        {1, 1, true}, {3, 3, true}, {3.9f, 0.1f, true}, {5, 2, false}, {2, -1, false}, {2, 4.5f, false},
    };
    for (const Case& k : cases) {
        for (bool down : {true, false})
            EXPECT_EQ(RayHitsQuad(RayAt(k.x, k.y, down), a, b, c, d), k.expected) << k.x << " " << k.y;
    }
}

TEST(MathIsPlanarQuad, FlatSlightlyBentTwistedAndDegenerate) {
    struct Case {
        TVec3 a, b, c, d;
        bool expected;
    };
    // Quads with coincident or collinear points are refused rather than counted as flat.
    const Case cases[] = {
        {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, true},
        {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0.1f}, true}, // normals 0.1 apart
        {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 1}, false},   // folded along b-d
        {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}, false},   // bow tie: the normals are opposite
        {{0, 0, 0}, {0, 0, 0}, {1, 1, 0}, {0, 1, 0}, false},   // a = b
        {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}, false},   // all on a line
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsPlanarQuad(c.a, c.b, c.c, c.d), c.expected);
}

TEST(MathLinePlaneIntersection, ParallelLinesAndZeroNormalsGiveNothing) {
    struct Case {
        TVec3 p, dir, q, n;
        std::optional<TVec3> expected;
    };
    // The line is p + t·dir and the plane passes through q with normal n. t may be negative. Case
    // four gives t = 4, so the hit is (4,0,1). When dir·n is 0, or either vector is zero, there is
    // no single point.
    const Case cases[] = {
        {{0, 0, 5}, {0, 0, -1}, {0, 0, 1}, {0, 0, 1}, TVec3{0, 0, 1}},
        {{0, 0, 5},
         {0, 0, -1},
         {0, 0, 1},
         {0, 0, -7},
         TVec3{0, 0, 1}}, // normal's length and sign do not matter
        {{0, 0, 5}, {0, 0, 2}, {3, 3, 1}, {0, 0, 1}, TVec3{0, 0, 1}}, // behind the start still counts
        {{0, 0, 5}, {1, 0, -1}, {0, 0, 1}, {0, 0, 1}, TVec3{4, 0, 1}},
        {{0, 0, 5}, {1, 0, 0}, {0, 0, 1}, {0, 0, 1}, std::nullopt},  // parallel
        {{0, 0, 1}, {1, 1, 0}, {0, 0, 1}, {0, 0, 1}, std::nullopt},  // in the plane
        {{0, 0, 5}, {0, 0, -1}, {0, 0, 1}, {0, 0, 0}, std::nullopt}, // no plane
        {{0, 0, 5}, {0, 0, 0}, {0, 0, 1}, {0, 0, 1}, std::nullopt},  // no direction
    };
    for (const Case& c : cases)
        EXPECT_EQ(LinePlaneIntersection(c.p, c.dir, c.q, c.n), c.expected);
}

TEST(MathLinePlaneIntersection, PlaneThroughThreePoints) {
    const TVec3 p{1, 2, 9}, down{0, 0, -1};
    // The plane comes from the three points, so their winding does not matter. Collinear points
    // define no plane.
    EXPECT_EQ(LinePlaneIntersection(p, down, {0, 0, 2}, {1, 0, 2}, {0, 1, 2}), Vec3(1, 2, 2));
    EXPECT_EQ(LinePlaneIntersection(p, down, {0, 0, 2}, {0, 1, 2}, {1, 0, 2}), Vec3(1, 2, 2));
    EXPECT_EQ(LinePlaneIntersection(p, down, {0, 0, 2}, {1, 1, 2}, {2, 2, 2}), std::nullopt); // collinear
}

} // namespace
} // namespace qv
