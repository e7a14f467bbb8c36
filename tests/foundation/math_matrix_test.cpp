/*
 * Pins down the matrix, quaternion and text helpers of the vector math module under a row-vector
 * convention: points multiply as p × M, translation sits in row 3, and MatrixMultiply(a, b)
 * applies a first. Integer-valued kA and kB keep products and determinants exact, while rotations
 * are checked by transforming points within a tolerance. Inversion, determinants, homogeneous
 * division, rounding comparison, LDraw-ordered text and the matrix–quaternion round trip are each
 * tried on ordinary and degenerate inputs.
 */
#include "foundation/vector_math.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>

namespace qv {
namespace {

// The 16 values are in row-major order: index 13 is m(3, 1), the y translation.
TMatrix4 Rows(std::array<double, 16> v) {
    return TMatrix4{v};
}

// Gives the largest absolute element-wise difference, used as the tolerance measure for non-exact
// results.
double MaxDiff(const TMatrix4& a, const TMatrix4& b) {
    double d = 0;
    for (int i = 0; i < 16; ++i)
        d = std::max(d, std::fabs(a[i] - b[i]));
    return d;
}

// Non-symmetric, integer-valued, so products are exact.
const TMatrix4 kA = Rows({2, 0, 1, 3, 1, 1, 0, 2, 0, 3, 1, 1, 4, 1, 2, 0});
// kB's last row is a translation of (7, 8, 9) with w = 1.
const TMatrix4 kB = Rows({1, 2, 0, 0, 0, 1, 5, 0, 3, 0, 1, 0, 7, 8, 9, 1});

TEST(MatrixBasics, IdentityTranslationAndAccessors) {
    const TMatrix4 id = MatrixIdentity();
    // Indices 0, 5, 10 and 15 are the diagonal, the only ones with i % 5 == 0.
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(id[i], (i % 5 == 0) ? 1.0 : 0.0) << i;
    const TMatrix4 t = MatrixTranslation(1.5, -2, 3);
    EXPECT_EQ(t, Rows({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1.5, -2, 3, 1}));
    EXPECT_EQ(MatrixGetTranslation(t), Vec3(1.5f, -2, 3));
    TMatrix4 m = kA;
    MatrixSetTranslation(m, {7, 8, 9});
    // Only the first three entries of row 3 change, so kA's w of 0 stays.
    EXPECT_EQ(m, Rows({2, 0, 1, 3, 1, 1, 0, 2, 0, 3, 1, 1, 7, 8, 9, 0}));
    EXPECT_EQ(m(3, 1), 8);
}

TEST(MatrixBasics, ScaleTransposeRotationOnly) {
    TMatrix4 m = kA;
    // MatrixScale multiplies all 16 elements, the translation row and w included: 3 becomes -1.5.
    MatrixScale(m, -0.5);
    EXPECT_EQ(m, Rows({-1, 0, -0.5, -1.5, -0.5, -0.5, 0, -1, 0, -1.5, -0.5, -0.5, -2, -0.5, -1, 0}));
    m = kA;
    MatrixTranspose(m);
    EXPECT_EQ(m, Rows({2, 1, 0, 4, 0, 1, 3, 1, 1, 0, 1, 2, 3, 2, 1, 0}));
    // Only the upper-left 3×3 is kept. Column 3 and row 3 are zeroed and [15] is set to 1.
    EXPECT_EQ(MatrixRotationOnly(kA), Rows({2, 0, 1, 0, 1, 1, 0, 0, 0, 3, 1, 0, 0, 0, 0, 1}));
}

TEST(MatrixMultiply, RowVectorOrderAndAliasing) {
    // p x A x B: A acts first.
    struct Case {
        TMatrix4 a, b;
        TVec3 p, expected;
    };
    // First case: (1,0,0) is translated to (2,2,3), then turned 90° about z to (-2,2,3). The
    // second case turns first to (0,1,0), then translates to (1,3,3).
    const TMatrix4 rz90 = MatrixAxisAngle(true, 90, 0, 0, 1);
    const Case cases[] = {
        {MatrixTranslation(1, 2, 3), rz90, {1, 0, 0}, {-2, 2, 3}},
        {rz90, MatrixTranslation(1, 2, 3), {1, 0, 0}, {1, 3, 3}},
        {MatrixIdentity(), MatrixTranslation(1, 2, 3), {0, 0, 0}, {1, 2, 3}},
    };
    for (const Case& c : cases) {
        TVec3 p = c.p;
        ASSERT_TRUE(MatrixTransformPoint(p, MatrixMultiply(c.a, c.b)));
        EXPECT_NEAR(p.x, c.expected.x, 1e-6);
        EXPECT_NEAR(p.y, c.expected.y, 1e-6);
        EXPECT_NEAR(p.z, c.expected.z, 1e-6);
    }

    const TMatrix4 ab = MatrixMultiply(kA, kB);
    // Row 0 of kA dotted with column 0 of kB: 2 + 0 + 3 + 21 = 26.
    EXPECT_EQ(ab(0, 0), 2 * 1 + 0 * 0 + 1 * 3 + 3 * 7);
    EXPECT_EQ(ab(3, 2), 4 * 0 + 1 * 5 + 2 * 1 + 0 * 9);
    // The three-argument form may write into either input or into both. Every aliased call must
    // still give kA × kB.
    TMatrix4 left = kA, right = kB;
    MatrixMultiply(left, kB, left);
    MatrixMultiply(kA, right, right);
    EXPECT_EQ(left, ab);
    EXPECT_EQ(right, ab);
    TMatrix4 self = kA;
    MatrixMultiply(self, self, self);
    EXPECT_EQ(self, MatrixMultiply(kA, kA));
}

TEST(MatrixTransformPoint, HomogeneousDivisionAndZeroW) {
    struct Case {
        TMatrix4 m;
        TVec3 p;
        bool ok;
        TVec3 expected;
    };
    TMatrix4 halfScale = MatrixIdentity();
    // [15] = 2 makes w = 2 for every point, halving the coordinates after division.
    halfScale[15] = 2; // homogeneous scale
    // Projection onto the plane z = 1 seen from the origin: w = z.
    const TMatrix4 project = Rows({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 1, 0, 0, 0, 0});
    const Case cases[] = {
        {MatrixIdentity(), {1, 2, 3}, true, {1, 2, 3}},
        {MatrixTranslation(10, 0, -1), {1, 2, 3}, true, {11, 2, 2}},
        {halfScale, {4, -6, 1}, true, {2, -3, 0.5f}},
        {project, {4, -6, 2}, true, {2, -3, 1}},
        {project, {4, -6, 0}, false, {4, -6, 0}}, // w = 0: point left as it was
    };
    for (const Case& c : cases) {
        TVec3 p = c.p;
        EXPECT_EQ(MatrixTransformPoint(p, c.m), c.ok);
        EXPECT_EQ(p, c.expected);
        // The double-precision overload must agree with the float one case by case.
        TVec3D d{c.p.x, c.p.y, c.p.z};
        EXPECT_EQ(MatrixTransformPoint(d, c.m), c.ok);
        EXPECT_EQ(d, (TVec3D{c.expected.x, c.expected.y, c.expected.z}));
    }
    // 64-bit coordinates keep what a float would lose.
    TVec3D far{100000000.25, 0, 0};
    ASSERT_TRUE(MatrixTransformPoint(far, MatrixTranslation(0.125, 0, 0)));
    EXPECT_EQ(far.x, 100000000.375);
}

TEST(MatrixDeterminant, KnownValues) {
    struct Case {
        TMatrix4 m;
        double expected;
    };
    TMatrix4 diag = MatrixIdentity();
    diag[0] = 2;
    diag[5] = 3;
    diag[10] = 4;
    // The tridiagonal 2/-1 matrix of size 4 has determinant 5. A zero matrix and one with repeated
    // rows give 0.
    const Case cases[] = {
        {MatrixIdentity(), 1},
        {diag, 24},
        {kA, -32},
        {Rows({2, -1, 0, 0, -1, 2, -1, 0, 0, -1, 2, -1, 0, 0, -1, 2}), 5},
        {Rows({1, 2, 3, 4, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}), 0}, // two equal rows
        {TMatrix4{}, 0},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(MatrixDeterminant(c.m), c.expected, 1e-9) << c.expected;
    EXPECT_NEAR(MatrixDeterminant(MatrixFromEuler(30, 20, 10)), 1, 1e-6);
    // Det3 takes a row-major 3×3 and returns a float: 1·(50−48) − 2·(40−42) + 3·(32−35) = 2 + 4 −
    // 9 = −3.
    EXPECT_EQ(Det3({1, 2, 3, 4, 5, 6, 7, 8, 10}), -3.0f);
}

TEST(MatrixInvert, SingularBecomesIdentityAndIsReported) {
    const TMatrix4 singular[] = {
        TMatrix4{}, Rows({1, 2, 3, 4, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}),
        Rows({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 5, 6, 7, 1}), // flattened onto a plane
    };
    // On a singular input MatrixInvert returns false and leaves the matrix as the identity.
    for (const TMatrix4& s : singular) {
        TMatrix4 m = s;
        EXPECT_FALSE(MatrixInvert(m));
        EXPECT_EQ(m, MatrixIdentity());
    }
}

TEST(MatrixInvert, ProductWithOriginalIsIdentity) {
    // A rotation placed far from the origin checks that the inverse still holds precision with
    // large translations.
    TMatrix4 farPlaced = MatrixFromEuler(12.5, -70, 133);
    MatrixSetTranslation(farPlaced, {12345.6789f, -9876.5f, 4321.25f});
    TMatrix4 scaled = MatrixAxisAngle(true, 40, 0, 1, 0);
    // MatrixScale also scales [15], so it is reset to 1 to leave a plain uniform scale of 0.001.
    MatrixScale(scaled, 0.001);
    scaled[15] = 1;
    const TMatrix4 cases[] = {kA, kB, MatrixTranslation(-5, 6, 7), farPlaced, scaled};
    for (const TMatrix4& c : cases) {
        TMatrix4 inv = c;
        ASSERT_TRUE(MatrixInvert(inv));
        // Both product orders must come within 1e-9 of the identity.
        EXPECT_LT(MaxDiff(MatrixMultiply(c, inv), MatrixIdentity()), 1e-9);
        EXPECT_LT(MaxDiff(MatrixMultiply(inv, c), MatrixIdentity()), 1e-9);
    }
    TMatrix4 t = MatrixTranslation(-5, 6, 7);
    MatrixInvert(t);
    // Inverting a pure translation negates it.
    EXPECT_EQ(MatrixGetTranslation(t), Vec3(5, -6, -7));
}

TEST(MatrixSameWithin, RoundsHalfToEven) {
    struct Case {
        double a, b;
        int decimals;
        bool expected;
    };
    // Each element is rounded to the given decimals with ties going to even before comparing.
    // Negative decimals round to tens, so 25 and 20 both become 20.
    const Case cases[] = {
        {2.5, 2.0, 0, true},  // 2.5 -> 2
        {3.5, 4.0, 0, true},  // 3.5 -> 4
        {2.5, 3.0, 0, false}, // half away from zero would call these equal
        {0.5, 0.0, 0, true},  {-0.5, 0.0, 0, true},        {0.25, 0.2, 1, true},
        {25, 20, -1, true},   {1.23456, 1.23461, 4, true}, {1.23456, 1.23466, 4, false},
    };
    for (const Case& c : cases) {
        // The differing element is placed on the diagonal (0), off it (7) and in the corner (15).
        for (int index : {0, 7, 15}) {
            TMatrix4 a = MatrixIdentity(), b = MatrixIdentity();
            a[index] = c.a;
            b[index] = c.b;
            EXPECT_EQ(MatrixSameWithin(a, b, c.decimals), c.expected) << c.a << " " << c.b << " @" << index;
        }
    }
    TMatrix4 nearId = MatrixIdentity();
    nearId[13] = 1e-5;
    // 1e-5 rounds to 0 at 4 decimals but stays distinct at 5.
    EXPECT_TRUE(MatrixIsIdentity(nearId, 4));
    EXPECT_FALSE(MatrixIsIdentity(nearId, 5));
}

TEST(MatrixAxisAngle, TurnsPointsCounterClockwiseAboutTheAxis) {
    struct Case {
        bool degrees;
        double angle, ax, ay, az;
        TVec3 p, expected;
    };
    // A 120° turn about (1,1,1)/√3 cycles the axes, taking x to y.
    const double s3 = 1 / std::sqrt(3.0);
    const Case cases[] = {
        {true, 90, 0, 0, 1, {1, 0, 0}, {0, 1, 0}},
        {true, -90, 0, 0, 1, {1, 0, 0}, {0, -1, 0}},
        {false, std::numbers::pi / 2, 0, 0, 1, {1, 0, 0}, {0, 1, 0}},
        {true, 90, 1, 0, 0, {0, 1, 0}, {0, 0, 1}},
        {true, 90, 0, 1, 0, {0, 0, 1}, {1, 0, 0}},
        {true, 180, 0, 0, 1, {1, 2, 3}, {-1, -2, 3}},
        {true, 120, s3, s3, s3, {1, 0, 0}, {0, 1, 0}},
        {true, 0, 0, 1, 0, {4, 5, 6}, {4, 5, 6}},
    };
    for (const Case& c : cases) {
        TVec3 p = c.p;
        ASSERT_TRUE(MatrixTransformPoint(p, MatrixAxisAngle(c.degrees, c.angle, c.ax, c.ay, c.az)));
        EXPECT_NEAR(p.x, c.expected.x, 1e-6) << c.angle;
        EXPECT_NEAR(p.y, c.expected.y, 1e-6) << c.angle;
        EXPECT_NEAR(p.z, c.expected.z, 1e-6) << c.angle;
    }
}

TEST(MatrixText, RowByRowAndLDrawOrder) {
    // With the LDraw flag, the output has 12 values: the translation, then the columns of the 3×3.
    // Without it, all 16 values come out in row order.
    EXPECT_EQ(MatrixToText(MatrixIdentity(), 2, true),
              "0.00, 0.00, 0.00, 1.00, 0.00, 0.00, 0.00, 1.00, 0.00, 0.00, 0.00, 1.00");
    EXPECT_EQ(MatrixToText(MatrixIdentity(), 0, false), "1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1");
    const TMatrix4 m = Rows({1, 2, 3, 0, 4, 5, 6, 0, 7, 8, 9, 0, 10, -20, 30.5, 1});
    EXPECT_EQ(MatrixToText(m, 1, true), "10.0, -20.0, 30.5, 1.0, 4.0, 7.0, 2.0, 5.0, 8.0, 3.0, 6.0, 9.0");
    const TMatrix4 z = Rows({-0.00001, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    // -0.00001 at two decimals prints as 0.00, with no sign.
    EXPECT_EQ(MatrixToText(z, 2, true).substr(0, 22), "0.00, 0.00, 0.00, 0.00"); // no "-0.00"
}

// ---- Quaternions ----

TEST(QuatConversions, MatrixRoundTripInEveryBranch) {
    // Half turns have a trace of -1, which sends MatrixToQuat to its largest-diagonal branches.
    const TMatrix4 cases[] = {
        MatrixIdentity(),
        MatrixFromEuler(30, 20, 10),
        MatrixFromEuler(-120, 45, 170),
        MatrixAxisAngle(true, 180, 1, 0, 0),
        MatrixAxisAngle(true, 180, 0, 1, 0),
        MatrixAxisAngle(true, 180, 0, 0, 1),
        MatrixAxisAngle(true, 180, 0.6, 0.8, 0),
        MatrixAxisAngle(true, 179.999, 0, 0.6, 0.8),
    };
    // Each conversion must give a unit quaternion that converts back within 1e-6. 179.999° tests
    // the region just short of a half turn.
    for (const TMatrix4& m : cases) {
        const TQuaternion q = MatrixToQuat(m);
        const double norm =
            std::sqrt(double(q.x) * q.x + double(q.y) * q.y + double(q.z) * q.z + double(q.w) * q.w);
        EXPECT_NEAR(norm, 1, 1e-6);
        EXPECT_LT(MaxDiff(QuatToMatrix(q), m), 1e-6) << MatrixToText(m, 4, false);
    }
    // A default TQuaternion acts as the identity: it converts to the identity matrix, and
    // multiplying j by it leaves j unchanged.
    EXPECT_EQ(QuatToMatrix(TQuaternion{}), MatrixIdentity());
}

TEST(QuatMultiply, ComposesLikeTheMatricesInReverse) {
    const TQuaternion q1 = MatrixToQuat(MatrixFromEuler(30, 0, 0));
    const TQuaternion q2 = MatrixToQuat(MatrixFromEuler(0, 50, 10));
    // QuatMultiply(q1, q2) matches q2's matrix times q1's, so with row vectors q2 acts before q1.
    const TMatrix4 expected = MatrixMultiply(QuatToMatrix(q2), QuatToMatrix(q1));
    EXPECT_LT(MaxDiff(QuatToMatrix(QuatMultiply(q1, q2)), expected), 1e-6);
    const TQuaternion i{1, 0, 0, 0}, j{0, 1, 0, 0};
    EXPECT_EQ(QuatMultiply(i, j), (TQuaternion{0, 0, -1, 0})); // j * i in Hamilton's notation
    EXPECT_EQ(QuatMultiply(TQuaternion{}, j), j);
}

TEST(QuatNormalize, ZeroQuaternionIsReported) {
    struct Case {
        TQuaternion q;
        bool ok;
        TQuaternion expected;
    };
    // Normalising divides by the length, so (0,-3,0,4) of length 5 becomes (0,-0.6,0,0.8). A zero
    // quaternion returns false and stays zero.
    const Case cases[] = {
        {{0, 0, 0, 2}, true, {0, 0, 0, 1}},
        {{1, 1, 1, 1}, true, {0.5f, 0.5f, 0.5f, 0.5f}},
        {{0, -3, 0, 4}, true, {0, -0.6f, 0, 0.8f}},
        {{0, 0, 0, 0}, false, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        TQuaternion q = c.q;
        EXPECT_EQ(QuatNormalize(q), c.ok);
        EXPECT_FLOAT_EQ(q.x, c.expected.x);
        EXPECT_FLOAT_EQ(q.y, c.expected.y);
        EXPECT_FLOAT_EQ(q.z, c.expected.z);
        EXPECT_FLOAT_EQ(q.w, c.expected.w);
    }
}

} // namespace
} // namespace qv
