// The low-detail meshes of views in motion: which primitives are replaced or left out, and a part
// flattened with them next to its full mesh.

#include "ld_mesh_fixture.h"
#include "ldraw/ld_low_detail.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace qv;
using namespace qvtest;

TEST(LDLowDetail, PrimitivesAreKeptReplacedOrLeftOutByName) {
    using R = TLDLowDetailRole;
    const struct {
        const char* name;
        R role;
    } cases[] = {
        {"4-4cyli.dat", R::Twin},    {"48\\4-4cyli.dat", R::Twin}, {"8\\4-4cyli.dat", R::Keep},
        {"stud.dat", R::LeaveOut},   {"STUD2A.DAT", R::LeaveOut},  {"stud-logo3.dat", R::LeaveOut},
        {"8/stud.dat", R::LeaveOut}, {"stud4.dat", R::LeaveOut},   {"stud4f1n.dat", R::LeaveOut},
        {"stud3a.dat", R::LeaveOut}, {"stud16a.dat", R::LeaveOut}, {"stud30.dat", R::Twin},
        {"stud10.dat", R::Twin},     {"stug-2x2.dat", R::Twin},    {"s\\3001s01.dat", R::Keep},
        {"box5.dat", R::Twin},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LowDetailRole(c.name), c.role) << c.name;
}

TEST(LDLowDetail, APartIsFlattenedWithTwinsAndWithoutStudsBesideItsFullMesh) {
    TMeshLibrary lib;
    // Stand-ins: a "ring" of four quads with a low twin of two, a "48" disc of four triangles whose
    // only twin is the normal one of two, a stud and a stud tube of one quad each, a box without a
    // twin, and a sub-file of the parts folder whose "8" namesake must not be used.
    auto quads = [](int n, int z) {
        std::string s = "0 BFC CERTIFY CCW\n";
        for (int i = 0; i < n; ++i)
            s += "4 16 " + std::to_string(i) + " 0 " + std::to_string(z) + " " + std::to_string(i + 1) +
                 " 0 " + std::to_string(z) + " " + std::to_string(i + 1) + " 1 " + std::to_string(z) + " " +
                 std::to_string(i) + " 1 " + std::to_string(z) + "\n";
        return s;
    };
    auto triangles = [](int n) {
        std::string s = "0 BFC CERTIFY CCW\n";
        for (int i = 0; i < n; ++i)
            s += "3 16 " + std::to_string(i) + " 0 5 " + std::to_string(i + 1) + " 0 5 " + std::to_string(i) +
                 " 1 5\n";
        return s;
    };
    for (const char* folder : {"p/8", "p/48", "parts/8"})
        std::filesystem::create_directories(lib.Root() + folder);
    lib.Add("p/ring.dat", quads(4, 1));
    lib.Add("p/8/ring.dat", quads(2, 1));
    lib.Add("p/48/disc.dat", triangles(4));
    lib.Add("p/disc.dat", triangles(2));
    lib.Add("p/stud.dat", quads(1, 2));
    lib.Add("p/stud4.dat", quads(1, 3));
    lib.Add("p/box.dat", quads(1, 4));
    lib.Add("parts/sub.dat", quads(2, 6));
    lib.Add("parts/8/sub.dat", quads(1, 6));
    lib.Add("parts/brick.dat", quads(1, 0) + "1 16 0 0 0 1 0 0 0 1 0 0 0 1 ring.dat\n"
                                             "1 16 0 0 0 1 0 0 0 1 0 0 0 1 48\\disc.dat\n"
                                             "1 16 0 0 0 1 0 0 0 1 0 0 0 1 stud.dat\n"
                                             "1 16 0 0 0 1 0 0 0 1 0 0 0 1 stud4.dat\n"
                                             "1 16 0 0 0 1 0 0 0 1 0 0 0 1 box.dat\n"
                                             "1 16 0 0 0 1 0 0 0 1 0 0 0 1 sub.dat\n");
    TLDContent* brick = lib.Get("parts/brick.dat");
    ASSERT_NE(brick, nullptr);
    Optimise(*brick);
    const TLDOptimisedData& full = brick->OptimisedData();
    EXPECT_EQ(full.quadIndices.size() / 4, 1u + 4 + 1 + 1 + 1 + 2);
    EXPECT_EQ(full.triIndices.size() / 3, 4u);

    TLDLowDetail low;
    TLDOptimisedData moving;
    low.BuildMesh(*brick, moving);
    EXPECT_EQ(moving.quadIndices.size() / 4, 1u + 2 + 1 + 2);
    EXPECT_EQ(moving.triIndices.size() / 3, 2u);
    EXPECT_EQ(moving.certifiedBatches, 1);
    EXPECT_TRUE(OptimisedDataConsistent(moving));
    // The full mesh is untouched.
    EXPECT_EQ(brick->OptimisedData().quadIndices.size() / 4, 10u);
}
