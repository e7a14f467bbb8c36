#include "foundation/vector_math.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>

namespace qv {
namespace {

double MaxDiff(const TMatrix4& a, const TMatrix4& b) {
    double d = 0;
    for (int i = 0; i < 16; ++i)
        d = std::max(d, std::fabs(a[i] - b[i]));
    return d;
}

std::string Triple(double x, double y, double z) {
    std::ostringstream s;
    s << "(" << x << ", " << y << ", " << z << ")";
    return s.str();
}

TEST(MatrixFromEuler, TurnsAboutZThenYThenX) {
    struct Case {
        double ax, ay, az;
        TVec3 p, expected;
    };
    const Case cases[] = {
        {0, 0, 0, {1, 2, 3}, {1, 2, 3}},    {0, 0, 90, {1, 0, 0}, {0, 1, 0}},
        {90, 0, 0, {0, 1, 0}, {0, 0, 1}},   {0, 90, 0, {0, 0, 1}, {1, 0, 0}},
        {90, 0, 90, {1, 0, 0}, {0, 0, 1}},  // Z: -> (0, 1, 0); X: -> (0, 0, 1)
        {90, 90, 90, {1, 0, 0}, {0, 0, 1}}, // Z: -> (0, 1, 0); Y leaves it; X: -> (0, 0, 1)
        {0, 90, 90, {0, 0, 1}, {1, 0, 0}},  // Z leaves it; Y: -> (1, 0, 0)
    };
    for (const Case& c : cases) {
        TVec3 p = c.p;
        ASSERT_TRUE(MatrixTransformPoint(p, MatrixFromEuler(c.ax, c.ay, c.az)));
        EXPECT_NEAR(p.x, c.expected.x, 1e-6) << Triple(c.ax, c.ay, c.az);
        EXPECT_NEAR(p.y, c.expected.y, 1e-6) << Triple(c.ax, c.ay, c.az);
        EXPECT_NEAR(p.z, c.expected.z, 1e-6) << Triple(c.ax, c.ay, c.az);
    }
    EXPECT_EQ(MatrixFromEuler(TVec3{0, 0, 0}), MatrixIdentity());
}

TEST(MatrixToEuler, KnownTriples) {
    struct Case {
        double ax, ay, az;
        TVec3D expected;
    };
    const Case cases[] = {
        {30, 20, 10, {30, 20, 10}},   {30, 90, 0, {30, 90, 0}}, // gimbal lock at +90 keeps the sign of x
        {30, -90, 0, {30, -90, 0}},                             //  ... and at -90
        {30, 90, 15, {45, 90, 0}},                              // at +90 only x + z is defined
        {30, -90, 15, {15, -90, 0}},                            // at -90 only x - z is defined
        {180, 0, 0, {180, 0, 0}},     {-180, 0, 0, {-180, 0, 0}}, {0, 0, 180, {0, 0, 180}},
        {0, 0, -180, {0, 0, -180}},   {180, 90, 0, {180, 90, 0}}, {-180, -90, 0, {-180, -90, 0}},
        {0, 180, 0, {-180, 0, -180}}, // y beyond 90: the same turn with x and z flipped
    };
    for (const Case& c : cases) {
        const TVec3D e = MatrixToEuler(MatrixFromEuler(c.ax, c.ay, c.az));
        EXPECT_NEAR(e.x, c.expected.x, 1e-9) << Triple(c.ax, c.ay, c.az);
        EXPECT_NEAR(e.y, c.expected.y, 1e-9) << Triple(c.ax, c.ay, c.az);
        EXPECT_NEAR(e.z, c.expected.z, 1e-9) << Triple(c.ax, c.ay, c.az);
    }
}

TEST(MatrixToEuler, ZeroAnglesComeBackWithoutMinusSign) {
    const TVec3D e = MatrixToEuler(MatrixIdentity());
    EXPECT_FALSE(std::signbit(e.x));
    EXPECT_FALSE(std::signbit(e.y));
    EXPECT_FALSE(std::signbit(e.z));
}

TEST(MatrixToEuler, SlightlyDenormalisedMatrixGivesNoNaN) {
    TMatrix4 m = MatrixFromEuler(10, 90, 0);
    m(2, 0) *= 1.0000000001; // a stored matrix rounded just past a unit row
    const TVec3D e = MatrixToEuler(m);
    EXPECT_NEAR(e.x, 10, 1e-6);
    EXPECT_NEAR(e.y, 90, 1e-6);
    EXPECT_EQ(e.z, 0);
}

// Angles a user can type: x and z in -180..180, y in -90..90, and at y = +-90 the gimbal-locked rotation
// written with z = 0. These come back exactly as typed. Any other triple comes back as a canonical one
// that builds the same matrix.
bool Canonical(double x, double y, double z) {
    if (std::fabs(x) > 180 || std::fabs(z) > 180 || std::fabs(y) > 90) return false;
    return std::fabs(y) < 90 || z == 0;
}

TEST(MatrixToEuler, RoundTripOverTheWholeRange) {
    const double xs[] = {-180,  -179.5, -135, -90, -45.25, -1,  -0.001, 0,
                         0.001, 1,      30,   90,  90.5,   135, 179.5,  180};
    const double ys[] = {-180, -135, -90.5,  -90, -89.999, -89, -45, -1,   0,   1,  20,
                         45,   89,   89.999, 90,  90.5,    135, 180, -270, 270, 360};
    int canonical = 0, others = 0;
    for (double x : xs) {
        for (double y : ys) {
            for (double z : xs) {
                const TMatrix4 m = MatrixFromEuler(x, y, z);
                const TVec3D e = MatrixToEuler(m);
                const std::string what = Triple(x, y, z) + " -> " + Triple(e.x, e.y, e.z);
                ASSERT_TRUE(Canonical(e.x, e.y, e.z)) << what;
                ASSERT_LT(MaxDiff(MatrixFromEuler(e.x, e.y, e.z), m), 1e-9) << what;
                if (Canonical(x, y, z)) {
                    ASSERT_NEAR(e.x, x, 1e-9) << what;
                    ASSERT_NEAR(e.y, y, 1e-9) << what;
                    ASSERT_NEAR(e.z, z, 1e-9) << what;
                    ++canonical;
                } else {
                    ++others;
                }
            }
        }
    }
    EXPECT_EQ(canonical, 2592); // 10 values of y strictly inside -90..90, plus y = +-90 with z = 0
    EXPECT_EQ(others, 16 * 21 * 16 - 2592);
}

} // namespace
} // namespace qv
