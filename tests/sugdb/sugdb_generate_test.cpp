// The generator: points proposed from the primitives of real library parts, checked by hand against
// the files (a brick 2 x 4 has eight studs on its top at y -4 and three tubes open at its bottom, y 24).

#include "foundation/path_utils.h"
#include "ldraw/ld_library.h"
#include "sugdb/sugdb_generate.h"
#include "sugdb/sugdb_manager.h"
#include "tests/ldraw/ld_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <tuple>

namespace qv::test {

namespace {

using TSpot = std::tuple<std::string, int, int, int>; // name prefix, x, y, z

std::set<TSpot> Spots(const std::vector<TGeneratedPoint>& points) {
    std::set<TSpot> spots;
    for (const TGeneratedPoint& p : points)
        spots.emplace(p.name.substr(0, p.name.find(' ')), static_cast<int>(p.position.x),
                      static_cast<int>(p.position.y), static_cast<int>(p.position.z));
    return spots;
}

} // namespace

TEST(SugDBGenerate, PartFamiliesAreChosenByTitle) {
    for (const char* yes : {"Brick  2 x  4", "Plate  1 x  2 with Clip", "Tile  2 x  2",
                            "Slope Brick 45  2 x  2", "Technic Beam  5", "Technic Pin with Friction",
                            "Hinge Plate  1 x  2", "Minifig Head", "Door  1 x  3 x  1 Hinge"})
        EXPECT_TRUE(SugDBPartChosen(yes)) << yes;
    for (const char* no :
         {"~Brick  2 x  4 without Front Face", "=Brick  2 x  4", "Brick  2 x  4 with Pattern",
          "Sticker  1 x  2", "Wheel 30 x 13", "Tyre  5/ 17 x 17", "_Brick  1 x  2 Obsolete"})
        EXPECT_FALSE(SugDBPartChosen(no)) << no;
}

TEST(SugDBGenerate, RealBricksPlatesAndBeamsGetTheirPoints) {
    if (qvtest::LDrawDir().empty()) GTEST_SKIP() << "no LDraw library";
    const std::string dir = qvtest::LDrawDir().string() + "/";
    TLDLibrary library([dir] { return qvtest::LibrarySettings(dir); });
    TLDContent* brick = library.GetContent(dir + "parts/3001.dat");
    ASSERT_NE(brick, nullptr);
    const std::vector<TGeneratedPoint> points = GenerateSugDBPoints(*brick);
    std::set<TSpot> expected;
    for (int x : {30, 10, -10, -30})
        for (int z : {10, -10})
            expected.emplace("stud", x, -4, z);
    for (int x : {20, 0, -20})
        expected.emplace("antistud", x, 24, 0);
    EXPECT_EQ(Spots(points), expected);
    ASSERT_EQ(points.size(), 11u);
    // Studs and tubes keep the part's axes (joined, two bricks stack unturned); the file's order.
    for (const TGeneratedPoint& p : points)
        EXPECT_EQ(p.orientation, MatrixIdentity()) << p.name;
    EXPECT_EQ(points.front().name, "antistud 1"); // the tubes come first in 3001s01.dat
    EXPECT_EQ(points.back().name, "stud 8");

    TLDContent* plate = library.GetContent(dir + "parts/3020.dat");
    ASSERT_NE(plate, nullptr);
    int antistuds = 0;
    for (const TGeneratedPoint& p : GenerateSugDBPoints(*plate))
        if (p.kind == TSugPointKind::AntiStud) {
            ++antistuds;
            EXPECT_EQ(p.position.y, 8); // a plate's bottom
        }
    EXPECT_EQ(antistuds, 3);

    TLDContent* beam = library.GetContent(dir + "parts/32316.dat");
    ASSERT_NE(beam, nullptr);
    std::set<TSpot> axles;
    for (int z : {-40, -20, 0, 20, 40})
        axles.emplace("axle", 0, 0, z);
    EXPECT_EQ(Spots(GenerateSugDBPoints(*beam)), axles);

    // A Technic brick's hole has a peg hole primitive at each face: one point in the middle, on the axis,
    // whose Y axis runs along the hole.
    TLDContent* technic = library.GetContent(dir + "parts/3700.dat");
    ASSERT_NE(technic, nullptr);
    int holes = 0;
    for (const TGeneratedPoint& p : GenerateSugDBPoints(*technic))
        if (p.kind == TSugPointKind::Axle) {
            ++holes;
            EXPECT_FLOAT_EQ(p.position.y, 10);
            EXPECT_FLOAT_EQ(p.position.z, 0);
            EXPECT_NEAR(std::abs(p.orientation(1, 2)), 1, 1e-9);
        }
    EXPECT_EQ(holes, 1);
}

} // namespace qv::test
