/*
 * Checks the vector, colour and column-width helpers from vector_math.h with table-driven cases:
 * each test fills an array of inputs and expected results and loops over it. Small integer and
 * power-of-two values are compared exactly, while results that round are compared within a
 * tolerance through ExpectVecNear or the gtest near and float macros. The cases cover the edges:
 * zero and parallel vectors, magnitudes whose squares leave the float range, cosines that round
 * past ±1, half-way rounding in text and colours, and empty lists. The tests share no state.
 */
#include "foundation/vector_math.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

namespace qv {
namespace {

using Vecs = std::vector<TVec3>;

// Compares each axis on its own against an absolute tolerance, so a failure names the component,
// and `what` labels the check.
void ExpectVecNear(const TVec3& actual, const TVec3& expected, float tol, const std::string& what) {
    EXPECT_NEAR(actual.x, expected.x, tol) << what;
    EXPECT_NEAR(actual.y, expected.y, tol) << what;
    EXPECT_NEAR(actual.z, expected.z, tol) << what;
}

TEST(Vec3Arithmetic, AddSubDotCross) {
    struct Case {
        TVec3 a, b, sum, diff;
        float dot;
        TVec3 cross;
    };
    // Every value here is exactly representable, so exact equality holds; for the third row the
    // dot is 10+18+28 = 56 and the cross is (3·7−4·6, 4·5−2·7, 2·6−3·5) = (−3, 6, −3).
    const Case cases[] = {
        {{1, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, -1, 0}, 0, {0, 0, 1}},
        {{0, 1, 0}, {1, 0, 0}, {1, 1, 0}, {-1, 1, 0}, 0, {0, 0, -1}}, // order matters
        {{2, 3, 4}, {5, 6, 7}, {7, 9, 11}, {-3, -3, -3}, 56, {-3, 6, -3}},
        {{1.5f, -2, 0}, {1.5f, -2, 0}, {3, -4, 0}, {0, 0, 0}, 6.25f, {0, 0, 0}}, // parallel: zero cross
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Vec3Add(c.a, c.b), c.sum);
        EXPECT_EQ(Vec3Sub(c.a, c.b), c.diff);
        EXPECT_EQ(Vec3Dot(c.a, c.b), c.dot);
        EXPECT_EQ(Vec3Cross(c.a, c.b), c.cross);
    }
}

TEST(Vec3Length, NoUnderflowOrOverflowAtTheEnds) {
    struct Case {
        TVec3 v;
        float expected;
    };
    // The third row gives 4+9+36 = 49, and √49 = 7; for the last two rows a plain float sum of
    // squares would give 0 and infinity, so they pass only if the length is found some other way.
    const Case cases[] = {
        {{3, 4, 0}, 5},
        {{-2, -3, -6}, 7},
        {{0, 0, 0}, 0},
        {{1e-30f, 0, 0}, 1e-30f},   // its square is below the float range
        {{3e30f, 4e30f, 0}, 5e30f}, // its square is above it
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(Vec3Length(c.v), c.expected) << c.expected;
    // The difference is (3, 4, 0), so the distance is 5.
    EXPECT_FLOAT_EQ(Vec3Distance({1, 1, 1}, {4, 5, 1}), 5);
}

TEST(Vec3Normalize, ZeroVectorStaysZeroAndIsReported) {
    struct Case {
        TVec3 v;
        bool ok;
        TVec3 expected;
    };
    // A tiny but non-zero vector still normalizes to unit length, while both signs of zero report
    // false; the near comparison cannot tell −0 from 0, so that row only checks that the vector
    // stays zero.
    const Case cases[] = {
        {{3, 0, 4}, true, {0.6f, 0, 0.8f}},    {{0, -5, 0}, true, {0, -1, 0}},
        {{1e-30f, 0, 0}, true, {1, 0, 0}},     {{0, 0, 0}, false, {0, 0, 0}},
        {{-0.0f, 0, 0}, false, {-0.0f, 0, 0}},
    };
    for (const Case& c : cases) {
        // Vec3Normalize works in place and returns whether it could, so a mutable copy of the row
        // is passed and read back.
        TVec3 v = c.v;
        EXPECT_EQ(Vec3Normalize(v), c.ok);
        ExpectVecNear(v, c.expected, 1e-7f, "normalize");
    }
}

TEST(Vec3Direction, CoincidentPointsLeaveTheOutputAlone) {
    // Seeding the output with 9s shows whether the call wrote to it; (1,1,4)−(1,1,1) = (0,0,3)
    // gives (0,0,1).
    TVec3 out{9, 9, 9};
    EXPECT_TRUE(Vec3Direction({1, 1, 1}, {1, 1, 4}, out));
    EXPECT_EQ(out, Vec3(0, 0, 1));
    out = {9, 9, 9};
    EXPECT_FALSE(Vec3Direction({1, 2, 3}, {1, 2, 3}, out));
    EXPECT_EQ(out, Vec3(9, 9, 9));
}

TEST(Vec3TriangleNormal, WindingAndDegenerateTriangles) {
    struct Case {
        TVec3 p0, p1, p2, expected;
    };
    // The normal follows (p1−p0)×(p2−p0): in the third row (0,0,2)×(0,4,0) = (−8,0,0), normalized
    // to (−1,0,0); degenerate triangles give the zero vector rather than NaN.
    const Case cases[] = {
        {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
        {{0, 0, 0}, {0, 1, 0}, {1, 0, 0}, {0, 0, -1}},
        {{5, 5, 5}, {5, 5, 7}, {5, 9, 5}, {-1, 0, 0}},
        {{0, 0, 0}, {1, 1, 1}, {2, 2, 2}, {0, 0, 0}}, // collinear
        {{1, 2, 3}, {1, 2, 3}, {4, 5, 6}, {0, 0, 0}}, // two corners equal
    };
    for (const Case& c : cases)
        ExpectVecNear(TriangleNormal(c.p0, c.p1, c.p2), c.expected, 1e-7f, "normal");
}

TEST(Vec3SameWithin, StrictlyLessThanEpsOnEveryComponent) {
    struct Case {
        TVec3 a, b;
        double eps;
        bool expected;
    };
    // Every component difference must be strictly below eps, so a difference equal to 0.5 fails,
    // and with eps 0 even identical vectors fail.
    const Case cases[] = {
        {{0, 0, 0}, {0.25f, 0, 0}, 0.5, true},  {{0, 0, 0}, {0.5f, 0, 0}, 0.5, false},
        {{0, 0, 0}, {0, -0.5f, 0}, 0.5, false}, {{0, 0, 0}, {0, 0, 0.75f}, 0.5, false},
        {{1, 2, 3}, {1, 2, 3}, 0.0, false}, // nothing is strictly below 0
        {{1, 2, 3}, {1, 2, 3}, 1e-9, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Vec3SameWithin(c.a, c.b, c.eps), c.expected);
}

TEST(Vec3AngleBetween, DegreesRadiansAndNoNaNForParallelVectors) {
    struct Case {
        TVec3 a, b;
        bool degrees;
        double expected;
    };
    // Parallel rows built from scaled floats such as 0.1f and 0.3f have rounded cosines near ±1,
    // so they also test that no NaN is returned.
    const Case cases[] = {
        {{1, 0, 0}, {0, 1, 0}, true, 90},
        {{1, 0, 0}, {0, 1, 0}, false, std::numbers::pi / 2},
        {{1, 0, 0}, {1, 1, 0}, true, 45},
        {{1, 0, 0}, {-3, 0, 0}, true, 180},
        {{1, 1, 1}, {2, 2, 2}, true, 0},
        {{0.1f, 0.2f, 0.3f}, {0.3f, 0.6f, 0.9f}, true, 0},
        {{-0.7f, 0.3f, 11}, {0.7f, -0.3f, -11}, true, 180},
        {{0, 0, 0}, {1, 2, 3}, true, 90}, // a zero vector has no direction; it counts as perpendicular
    };
    for (const Case& c : cases)
        EXPECT_NEAR(Vec3AngleBetween(c.a, c.b, c.degrees), c.expected, 1e-3);
}

TEST(Vec3AngleBetween, AVectorWithItselfIsZeroDegrees) {
    // For many of these the rounded cosine lands just beyond 1 or -1.
    int checked = 0;
    // The j loop takes 1, 4, … 40, which is 14 values, so 40·14 = 560 vectors are checked, as the
    // final count confirms.
    for (int i = 1; i <= 40; ++i) {
        for (int j = 1; j <= 40; j += 3) {
            const TVec3 v{i * 0.37f, -j * 1.13f, 0.7f * static_cast<float>(i + j)};
            const double angle = Vec3AngleBetween(v, v, true);
            // acos of a cosine just beyond ±1 is NaN, so NaN is asserted away first, and the near
            // check then means something.
            ASSERT_FALSE(std::isnan(angle)) << i << " " << j;
            EXPECT_NEAR(angle, 0, 1e-5) << i << " " << j;
            // Zero minus v gives the exact opposite vector, which must come out as 180 degrees.
            const double opposite = Vec3AngleBetween(v, Vec3Sub(Vec3Zero(), v), true);
            ASSERT_FALSE(std::isnan(opposite)) << i << " " << j;
            EXPECT_NEAR(opposite, 180, 1e-5) << i << " " << j;
            ++checked;
        }
    }
    EXPECT_EQ(checked, 40 * 14);
}

TEST(Vec3ListOps, SwapAndRotate) {
    TVec3 a{1, 2, 3}, b{4, 5, 6};
    Vec3Swap(a, b);
    EXPECT_EQ(a, Vec3(4, 5, 6));
    EXPECT_EQ(b, Vec3(1, 2, 3));

    struct Case {
        Vecs list, expected;
    };
    // Rotating moves the first element to the end, and lists of zero or one element stay as they
    // are.
    const Case cases[] = {
        {{{1, 0, 0}, {2, 0, 0}, {3, 0, 0}}, {{2, 0, 0}, {3, 0, 0}, {1, 0, 0}}},
        {{{1, 0, 0}, {2, 0, 0}}, {{2, 0, 0}, {1, 0, 0}}},
        {{{1, 0, 0}}, {{1, 0, 0}}},
        {{}, {}},
    };
    for (const Case& c : cases) {
        Vecs list = c.list;
        RotateVec3List(list);
        EXPECT_EQ(list, c.expected);
    }
}

TEST(Vec3CountNearDuplicates, PairsAndFirstIndex) {
    struct Case {
        Vecs list;
        int pairs, firstIndex;
    };
    // `pairs` counts every unordered pair within tolerance, so three equal points give 3, and
    // `firstIndex` is the first element that has such a partner, or −1 when none does.
    const Case cases[] = {
        {{{1, 2, 3}, {1, 2, 3}, {1, 2, 3}}, 3, 0},
        {{{1, 2, 3}, {4, 5, 6}, {7, 8, 9}}, 0, -1},
        {{{0, 0, 0}, {4, 5, 6}, {4, 5, 6}}, 1, 1},
        {{{1, 0, 0}, {2, 0, 0}, {1, 0, 0}, {2, 0, 0}}, 2, 0},
        {{{2, 0, 0}, {1, 0, 0}, {1.000005f, 0, 0}}, 1, 1}, // within 0.00001
        {{{1, 0, 0}, {1.00002f, 0, 0}}, 0, -1},            // just outside
        {{{1, 0, 0}}, 0, -1},
        {{}, 0, -1},
    };
    for (const Case& c : cases) {
        const TNearDuplicates d = CountNearDuplicates(c.list);
        EXPECT_EQ(d.pairs, c.pairs) << c.list.size();
        EXPECT_EQ(d.firstIndex, c.firstIndex) << c.list.size();
    }
}

TEST(Vec3Text, FourDecimalsAndListForm) {
    struct Case {
        TVec3 v;
        const char* expected;
    };
    // Fixed four decimals: 1234.56789f prints as 1234.5679, and tiny negatives and −0 print
    // without a minus sign.
    const Case cases[] = {
        {{1, -0.5f, 1234.56789f}, "1.0000 -0.5000 1234.5679"},
        {{-0.00001f, 0, -0.0f}, "0.0000 0.0000 0.0000"}, // no "-0.0000"
        {{0, 0, 0}, "0.0000 0.0000 0.0000"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Vec3ToText(c.v), c.expected);

    const Vecs list{{1, 2, 3}, {4.5f, -6, 0}};
    // Components are joined with ", " and vectors with "; ", the second argument sets the
    // decimals, and an empty list gives an empty string.
    EXPECT_EQ(Vec3ListToText(list, 1), "1.0, 2.0, 3.0; 4.5, -6.0, 0.0");
    EXPECT_EQ(Vec3ListToText(list, 0), "1, 2, 3; 4, -6, 0"); // 4.5 to even
    EXPECT_EQ(Vec3ListToText({}, 2), "");
}

TEST(ColorRGBA, FromRGBScaleClamp) {
    // The low three bytes are red, green and blue divided by 255 (0x80 → 128/255), and alpha is 1;
    // ColorScale leaves alpha alone and does not clamp, and ColorClamp limits only RGB to [0, 1].
    EXPECT_EQ(ColorFromRGB(0xFF8000), (TColorRGBA{1, 128 / 255.0f, 0, 1}));
    EXPECT_EQ(ColorFromRGB(0x12FFFFFF), (TColorRGBA{1, 1, 1, 1})); // top byte ignored
    EXPECT_EQ(ColorScale({0.5f, 0.25f, 1, 0.3f}, 2), (TColorRGBA{1, 0.5f, 2, 0.3f}));
    EXPECT_EQ(ColorClamp({-0.5f, 0.5f, 1.5f, 7}), (TColorRGBA{0, 0.5f, 1, 7}));
}

TEST(ColorRGBA, SameWithinRoundsHalfToEven) {
    struct Case {
        TColorRGBA a, b;
        bool withAlpha;
        double factor;
        bool expected;
    };
    // Channels are multiplied by `factor` and rounded half to even before comparing: 0.2·255 = 51
    // and 0.201·255 = 51.255 → 51 match, while 0.21·255 = 53.55 → 54 does not.
    const Case cases[] = {
        {{0.625f, 0, 0, 1}, {0.375f, 0, 0, 1}, false, 4, true},  // 2.5 and 1.5 both round to 2
        {{0.875f, 0, 0, 1}, {0.625f, 0, 0, 1}, false, 4, false}, // 3.5 -> 4, 2.5 -> 2
        {{0, 0.2f, 0, 1}, {0, 0.201f, 0, 1}, false, 255, true},
        {{0, 0, 0.2f, 1}, {0, 0, 0.21f, 1}, false, 255, false},
        {{0, 0, 0, 0}, {0, 0, 0, 1}, false, 255, true}, // alpha ignored
        {{0, 0, 0, 0}, {0, 0, 0, 1}, true, 255, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ColorSameWithin(c.a, c.b, c.withAlpha, c.factor), c.expected);
}

TEST(MathColumnWidth, FromSmallestAndLargestComponent) {
    struct Case {
        std::vector<double> values;
        int decimals, expected;
    };
    // Widths count printed characters at the given decimals: 99.99 at 0 decimals prints "100" (3),
    // and an empty list gives "0.00" (4).
    const Case cases[] = {
        {{1.5, 2.25}, 2, 4},   // "2.25"
        {{-12.5, 3}, 1, 5},    // "-12.5"
        {{-0.5, 0.25}, 2, 5},  // "-0.50": the minus sign comes from the largest's extra place
        {{-1, 1234.5}, 4, 10}, // the largest's integer part plus one for the negative smallest
        {{-99999, 5}, 0, 7},   // "-99999" and the "+ 1"
        {{99.99}, 0, 3},       // a single value is both the smallest and the largest
        {{}, 2, 4},            // like a single 0
    };
    for (const Case& c : cases)
        EXPECT_EQ(ColumnWidth(c.values, c.decimals), c.expected) << c.values.size();

    const Vecs vectors{{1, -20, 3}, {400, 5, 6}};
    // The components range from −20 to 400: "400.00" is 6 characters, plus one for the negative
    // smallest gives 7.
    EXPECT_EQ(ColumnWidth(vectors, 2), 7);
    const std::vector<TColorRGBA> colours{{0.5f, 1, 0, 1}};
    // Colour components 0 to 1 at 3 decimals give "1.000", which is 5.
    EXPECT_EQ(ColumnWidth(colours, 3), 5);
    TMatrix4 m = MatrixIdentity();
    MatrixScale(m, -3);
    const std::vector<TMatrix4> matrices{m, MatrixTranslation(0, 250, 0)};
    EXPECT_EQ(ColumnWidth(matrices, 4), 9); // "-3" vs "250" + 1
}

} // namespace
} // namespace qv
