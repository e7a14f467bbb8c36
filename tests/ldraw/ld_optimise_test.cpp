// The flat mesh of a part: pair sharing, batches, BFC winding through reference chains and colours.

#include "ld_mesh_fixture.h"

#include <gtest/gtest.h>

using namespace qv;
using namespace qvtest;

namespace {

std::vector<TLDBatch> Batches(TLDContent& c) {
    std::vector<TLDBatch> out;
    for (const TLDBatchRecord& r : c.OptimisedData().batches)
        out.push_back(UnpackBatch(r));
    return out;
}

// The normal stored with the first index of the first triangle.
TVec3 FirstTriangleNormal(TLDContent& c) {
    const TLDOptimisedData& d = c.OptimisedData();
    return d.normals.at(d.triIndices.at(0));
}

} // namespace

TEST(LDOptimise, CubeOfSixCertifiedQuadsGives24PairsAndOneBatch) {
    TMeshLibrary lib;
    lib.Add("parts/cube.dat", kCubeLines);
    TLDContent* c = lib.Get("parts/cube.dat");
    ASSERT_NE(c, nullptr);
    const TLDOptimiseStats s = Optimise(*c);
    EXPECT_EQ(s.quads, 6);
    EXPECT_EQ(s.rawPairs, 24);
    EXPECT_EQ(s.pairs, 24); // each corner once per face normal
    ASSERT_EQ(Batches(*c).size(), 1u);
    const TLDBatch b = Batches(*c)[0];
    EXPECT_TRUE(b.inherits);
    EXPECT_EQ(b.quadCount, 6);
    EXPECT_EQ(c->OptimisedData().certifiedBatches, 1);
    EXPECT_TRUE(c->Optimised());
    // Every quad's stored normal points away from the cube's centre.
    const TLDOptimisedData& d = c->OptimisedData();
    for (size_t q = 0; q < d.quadIndices.size(); q += 4) {
        const TVec3 p = d.vertices[d.quadIndices[q]], n = d.normals[d.quadIndices[q]];
        EXPECT_GT(Vec3Dot(p, n), 0) << "quad " << q / 4;
    }
}

TEST(LDOptimise, ASubPartReferencedTwiceDoublesTheFaces) {
    TMeshLibrary lib;
    lib.Add("parts/s/cubes.dat", kCubeLines);
    lib.Add("parts/twice.dat", "0 BFC CERTIFY CCW\n"
                               "1 16 0 0 0 1 0 0 0 1 0 0 0 1 s\\cubes.dat\n"
                               "1 16 10 0 0 1 0 0 0 1 0 0 0 1 S/CUBES.DAT\n");
    TLDContent* c = lib.Get("parts/twice.dat");
    ASSERT_NE(c, nullptr);
    const TLDOptimiseStats s = Optimise(*c);
    EXPECT_EQ(s.quads, 12);
    EXPECT_EQ(s.pairs, 48);
    EXPECT_EQ(c->OptimisedData().quadIndices.size(), 48u);
}

TEST(LDOptimise, WindingFollowsTheChainDeterminantAndInvertNext) {
    // A certified CCW triangle in the XY plane faces +Z. Placed through a reference, the face keeps its
    // outward side when mirrored (the points are reversed), turns over with INVERTNEXT, and keeps the
    // file order when something in the chain is uncertified.
    struct TCase {
        const char* name;
        const char* refLines;
        bool subCertified;
        float normalZ;
    } cases[] = {
        {"plain", "1 16 0 0 0 1 0 0 0 1 0 0 0 1 s\\tri.dat\n", true, 1},
        {"mirrored", "1 16 0 0 0 -1 0 0 0 1 0 0 0 1 s\\tri.dat\n", true, 1},
        {"inverted", "0 BFC INVERTNEXT\n1 16 0 0 0 1 0 0 0 1 0 0 0 1 s\\tri.dat\n", true, -1},
        {"mirrored and inverted", "0 BFC INVERTNEXT\n1 16 0 0 0 -1 0 0 0 1 0 0 0 1 s\\tri.dat\n", true, -1},
        {"mirrored, uncertified", "1 16 0 0 0 -1 0 0 0 1 0 0 0 1 s\\tri.dat\n", false, -1},
    };
    for (const TCase& tc : cases) {
        TMeshLibrary lib;
        lib.Add("parts/s/tri.dat",
                std::string(tc.subCertified ? "0 BFC CERTIFY CCW\n" : "") + "3 16 0 0 0 1 0 0 0 1 0\n");
        lib.Add("parts/host.dat", std::string("0 BFC CERTIFY CCW\n") + tc.refLines);
        TLDContent* c = lib.Get("parts/host.dat");
        ASSERT_NE(c, nullptr) << tc.name;
        Optimise(*c);
        EXPECT_FLOAT_EQ(FirstTriangleNormal(*c).z, tc.normalZ) << tc.name;
        EXPECT_EQ(c->OptimisedData().certifiedBatches, tc.subCertified ? 1 : 0) << tc.name;
    }
}

TEST(LDOptimise, ColourSixteenTakesTheColourHandedDownAndCertifiedBatchesComeFirst) {
    TMeshLibrary lib;
    lib.Add("parts/s/plain.dat", "3 16 0 0 0 1 0 0 0 1 0\n3 2 0 0 1 1 0 1 0 1 1\n"); // no BFC
    lib.Add("parts/s/cert.dat", "0 BFC CERTIFY CCW\n4 16 0 0 0 1 0 0 1 1 0 0 1 0\n");
    lib.Add("parts/mix.dat", "0 BFC CERTIFY CCW\n"
                             "1 4 0 0 0 1 0 0 0 1 0 0 0 1 s\\plain.dat\n"
                             "1 16 0 0 5 1 0 0 0 1 0 0 0 1 s\\cert.dat\n"
                             "1 14 0 0 9 1 0 0 0 1 0 0 0 1 s\\cert.dat\n");
    TLDContent* c = lib.Get("parts/mix.dat");
    ASSERT_NE(c, nullptr);
    Optimise(*c);
    const std::vector<TLDBatch> b = Batches(*c);
    ASSERT_EQ(b.size(), 4u);
    // Certified: 16 (inherits), then 14; uncertified: 4 (from 16 below the colour-4 reference), then 2.
    EXPECT_EQ(b[0].colour, 16);
    EXPECT_TRUE(b[0].inherits);
    EXPECT_EQ(b[0].quadCount, 1);
    EXPECT_EQ(b[1].colour, 14);
    EXPECT_EQ(b[2].colour, 4);
    EXPECT_EQ(b[2].triCount, 1);
    EXPECT_EQ(b[3].colour, 2);
    EXPECT_EQ(c->OptimisedData().certifiedBatches, 2);
    // The ranges tile the index arrays in batch order.
    EXPECT_EQ(b[1].quadStart, 1);
    EXPECT_EQ(b[3].triStart, 1);
}

TEST(LDOptimise, CoordinatesSnapToTenThousandths) {
    EXPECT_FLOAT_EQ(SnapCoordinate(0.00004), 0.0f);
    EXPECT_FLOAT_EQ(SnapCoordinate(0.00016), 0.0002f);
    EXPECT_FLOAT_EQ(SnapCoordinate(-1.23456), -1.2346f);
    // Points that snap together share one pair.
    TMeshLibrary lib;
    lib.Add("parts/near.dat", "3 16 0 0 0 1 0 0 0 1 0\n3 16 0.00001 0 0 1 0 0 0 1 0.00002\n");
    TLDContent* c = lib.Get("parts/near.dat");
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(Optimise(*c).pairs, 3);
}

TEST(LDOptimise, BatchRecordsRoundTripThroughFortyBytes) {
    TLDBatch b;
    b.inherits = true;
    b.colour = 0x2FF0000;
    b.rgba = {0.25f, 0.5f, 0.75f, 1};
    b.quadStart = 3;
    b.quadCount = 4;
    b.triStart = 5;
    b.triCount = 6;
    const TLDBatch r = UnpackBatch(PackBatch(b));
    EXPECT_EQ(r.inherits, b.inherits);
    EXPECT_EQ(r.colour, b.colour);
    EXPECT_EQ(r.rgba, b.rgba);
    EXPECT_EQ(r.quadStart + r.quadCount + r.triStart + r.triCount, 18);
}
