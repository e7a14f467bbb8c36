// Rigging parts of the real LDraw library: two minifig parts with a point each and a bone between two
// points, saved and loaded again.

#include "tests/rig/rig_fixture.h"

namespace qv::test {

TEST_F(RigBench, RealPartsKeepTheirPointsAndBonesThroughSaveAndLoad) {
    // ldraw must name a real LDraw library folder for this test; the trailing slash added next
    // lets the part paths below be built by plain concatenation.
    QV_REQUIRE_LDRAW(ldraw);
    const std::string ldrawDir = ldraw.string() + "/";
    // The manager's pointer is cleared before the fixture's library is replaced, so it never
    // refers to the library that the reset destroys, and it is pointed at the real one afterwards.
    manager.Managers().library = nullptr;
    library = qvtest::MakeLibrary(qvtest::LibrarySettings(ldrawDir));
    manager.Managers().library = library.get();

    TQVXPackage& package = NewPackage("Minifig");
    TParts& parts = PartsOf(package);
    // Taken straight from the library (no stand-in files).
    platform.dialog.Answer(TMsgButton::No);
    platform.dialog.Answer(TMsgButton::No);
    // Both part files come back from a single file request, so one AddParts call adds the two
    // parts that the count check expects.
    dialogs.files.push_back({ldrawDir + "parts/3626bp01.dat", ldrawDir + "parts/973.dat"});
    ASSERT_NE(parts.AddParts(nullptr), nullptr);
    ASSERT_EQ(parts.Count(), 2);
    TPart& head = *parts.FindByName("3626bp01", false, false);
    TPart& torso = *parts.FindByName("973", false, false);
    // The head's point gets an axis-angle turn of 45 about the y axis; after reloading, its
    // orientation is compared with a tolerance of 4 and its position within 1e-4.
    const TMatrix4 turned = MatrixAxisAngle(true, 45, 0, 1, 0);
    head.Points().AddPoint("Neck", TVec3{0, 24, 0}, false, &turned);
    TPartPoint& neck = torso.Points().AddPoint("Neck", TVec3{0, 0, 0}, false);
    TPartPoint& hip = torso.Points().AddPoint("Hip", TVec3{0, 32, 0}, true);
    // The bone runs from the neck at the origin to the hip at (0, 32, 0), which is the length of
    // 32 checked after the reload.
    ASSERT_NE(torso.Bones().AddBone(&neck, &hip), nullptr);
    for (TPart* part : {&head, &torso}) {
        std::vector<TLDInstance> list;
        ASSERT_TRUE(part->Prepare(*library, list)) << part->GetName();
        EXPECT_GT(part->InstanceCount(), 0);
    }
    ASSERT_TRUE(package.SavePackage(false));

    // Loading a copy under another name gives a second package object, so the original parts stay
    // available to compare against.
    const std::string copy = (tmp / "prj" / "Again.qpk").string();
    std::filesystem::copy_file(package.FileName(), copy);
    TQVXPackage* again = manager.LoadPackageFile(copy, false, true);
    ASSERT_NE(again, nullptr);
    TParts& loaded = PartsOf(*again);
    ASSERT_EQ(loaded.Count(), 2);
    for (int i = 0; i < 2; ++i) {
        const TPart& a = *parts.At(i);
        const TPart& b = *loaded.At(i);
        EXPECT_EQ(b.GetName(), a.GetName());
        EXPECT_EQ(b.File(), a.File());
        ASSERT_EQ(b.Points().Count(), a.Points().Count());
        for (int k = 0; k < a.Points().Count(); ++k) {
            EXPECT_EQ(b.Points().At(k)->Name(), a.Points().At(k)->Name());
            EXPECT_TRUE(Vec3SameWithin(b.Points().At(k)->Position(), a.Points().At(k)->Position(), 1e-4));
            EXPECT_TRUE(
                MatrixSameWithin(b.Points().At(k)->Orientation(), a.Points().At(k)->Orientation(), 4));
            EXPECT_EQ(b.Points().At(k)->Passive(), a.Points().At(k)->Passive());
        }
        EXPECT_EQ(b.Bones().Count(), a.Bones().Count());
    }
    TPartBone& bone = *loaded.FindByName("973", false, false)->Bones().At(0);
    EXPECT_EQ(bone.PointA()->Name(), "Neck");
    EXPECT_EQ(bone.PointB()->Name(), "Hip");
    EXPECT_NEAR(bone.Geometry().length, 32, 1e-4);
}

} // namespace qv::test
