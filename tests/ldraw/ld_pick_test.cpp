// Picking part instances with a ray: the box pre-test, faces, and distances in the caller's frame.

#include "ld_mesh_fixture.h"

#include <gtest/gtest.h>

using namespace qv;
using namespace qvtest;

namespace {

TMatrix4 Placement(double scaleX, double scaleY, double scaleZ, double x, double y, double z) {
    TMatrix4 m = MatrixIdentity();
    m(0, 0) = scaleX;
    m(1, 1) = scaleY;
    m(2, 2) = scaleZ;
    MatrixSetTranslation(m, Vec3(static_cast<float>(x), static_cast<float>(y), static_cast<float>(z)));
    return m;
}

class LDPick : public ::testing::Test {
protected:
    void SetUp() override {
        lib_.Add("parts/cube.dat", kCubeLines);
        cube_ = lib_.Get("parts/cube.dat");
        ASSERT_NE(cube_, nullptr);
        Optimise(*cube_);
    }
    TLDInstance At(const TMatrix4& m) { return {cube_, m, 16, {1, 1, 1, 1}, MatrixDeterminant(m) < 0}; }

    TMeshLibrary lib_;
    TLDContent* cube_ = nullptr;
};

} // namespace

TEST_F(LDPick, NearestHitWinsWhateverTheScaleOrMirroringOfEachInstance) {
    // The ray runs along +Z from z = -200. A cube scaled by 10 around z = 100 is farther in the model
    // than a plain cube at the origin, though its own (local) distance to the ray start is shorter.
    struct TCase {
        const char* name;
        TMatrix4 near, far;
        double nearFace; // z of the near cube's first face along the ray
    } cases[] = {
        {"plain", Placement(1, 1, 1, 0, 0, 0), Placement(10, 10, 10, 0, 0, 100), -1},
        {"mirrored near", Placement(1, 1, -1, 0, 0, 0), Placement(10, 10, 10, 0, 0, 100), -1},
        {"scaled near", Placement(3, 3, 3, 0, 0, 0), Placement(10, 10, 10, 0, 0, 100), -3},
        {"mirrored far", Placement(1, 1, 1, 0, 0, 0), Placement(-10, 10, -10, 0, 0, 100), -1},
    };
    for (const TCase& c : cases) {
        for (bool nearFirst : {true, false}) {
            std::vector<TLDInstance> list = {At(c.near), At(c.far)};
            if (!nearFirst) std::swap(list[0], list[1]);
            const TLDPickHit hit = Pick(list, {}, Vec3(0.25f, 0.25f, -200), Vec3(0.25f, 0.25f, 1000));
            EXPECT_EQ(hit.index, nearFirst ? 0 : 1) << c.name;
            EXPECT_NEAR(hit.distance, 200 + c.nearFace, 1e-3) << c.name;
            EXPECT_NEAR(hit.point.z, c.nearFace, 1e-3) << c.name;
        }
    }
}

TEST_F(LDPick, HiddenInstancesMissedBoxesAndHitsBehindTheStartDoNotCount) {
    std::vector<TLDInstance> list = {At(Placement(1, 1, 1, 0, 0, 0)), At(Placement(1, 1, 1, 0, 0, 10))};
    LDContentInfoArray info(2);
    info[0].visible = false;
    EXPECT_EQ(Pick(list, info, Vec3(0, 0, -50), Vec3(0, 0, 50)).index, 1);
    EXPECT_EQ(Pick(list, {}, Vec3(5, 5, -50), Vec3(5, 5, 50)).index, -1); // beside both boxes
    EXPECT_EQ(Pick(list, {}, Vec3(0, 0, 5), Vec3(0, 0, 50)).index, 1);    // the cube at 0 lies behind
    // From inside a cube the exit face is the first hit in front.
    const TLDPickHit inside = Pick(list, {}, Vec3(0.5f, 0.5f, 0), Vec3(0.5f, 0.5f, 50));
    EXPECT_EQ(inside.index, 0);
    EXPECT_NEAR(inside.distance, 1, 1e-4);
}

TEST(LDRayBox, TheEntryIsTheNearerIntersection) {
    const TVec3 lo = Vec3(-1, -1, -1), hi = Vec3(1, 1, 1);
    struct TCase {
        TVec3 start, end;
        bool hit;
        double t;
    } cases[] = {
        {Vec3(0, 0, -10), Vec3(0, 0, 10), true, 0.45}, // enters at z = -1
        {Vec3(0, 0, 10), Vec3(0, 0, -10), true, 0.45}, // from the other side
        {Vec3(0, 0, 0), Vec3(0, 0, 10), true, 0},      // starts inside
        {Vec3(0, 0, 5), Vec3(0, 0, 10), false, 0},     // box behind the start
        {Vec3(2, 0, -10), Vec3(2, 0, 10), false, 0},   // parallel, outside the slab
        {Vec3(-10, -10, -10), Vec3(10, 10, 10), true, 0.45},
    };
    for (const TCase& c : cases) {
        double t = -1;
        EXPECT_EQ(RayHitsBox(lo, hi, c.start, c.end, t), c.hit) << Vec3ToText(c.start);
        if (c.hit) EXPECT_NEAR(t, c.t, 1e-9) << Vec3ToText(c.start);
    }
}

TEST(LDPrepare, InstancesCarryTransformsAndColoursAndMirroredReferencesWarn) {
    TMeshLibrary lib;
    lib.Add("parts/cube.dat", kCubeLines);
    lib.Add("sub.ldr", "1 16 0 0 0 1 0 0 0 1 0 0 0 1 cube.dat\n1 2 0 5 0 1 0 0 0 1 0 0 0 1 cube.dat\n");
    lib.Add("model.ldr", "1 4 100 0 0 1 0 0 0 1 0 0 0 1 sub.ldr\n"
                         "1 16 0 0 0 -1 0 0 0 1 0 0 0 1 cube.dat\n");
    TLogScope log;
    TLDContent* model = lib.Get("model.ldr");
    ASSERT_NE(model, nullptr);
    std::vector<TLDInstance> list;
    PrepareForRendering(*model, list);
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].colour, 4);
    EXPECT_EQ(list[1].colour, 2);
    EXPECT_EQ(list[2].colour, 16);
    EXPECT_TRUE(list[2].mirrored);
    EXPECT_EQ(MatrixGetTranslation(InstanceTransform(list, 1)), Vec3(100, 5, 0));
    EXPECT_EQ(InstanceCentre(list, 1), Vec3(100, 5, 0));
    EXPECT_TRUE(list[0].content->Optimised());
    EXPECT_EQ(log.Count("Inverted part reference detected in part \"model.ldr\" to part \"cube.dat\""), 1);
    TVec3 lo, hi;
    ASSERT_TRUE(InstancesBounds(list, lo, hi));
    EXPECT_EQ(lo, Vec3(-1, -1, -1));
    EXPECT_EQ(hi, Vec3(101, 6, 1));
}
