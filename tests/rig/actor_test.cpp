// Actors, joints and springs: posing matrices, visibility, spring alignment and coils, loading with
// incomplete items, saving, and qvx actor pose on a small package over the hand-made LDraw fixtures.

#include "app/message_keys.h"
#include "rig/actor_pose.h"
#include "tests/rig/rig_fixture.h"
#include "tests/support/golden.h"
#include "tests/support/qvx_run.h"
#include "tests/support/test_env.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace qv::test {

namespace {

std::string Data(const std::string& rel) {
    return (qvtest::DataDir() / rel).string();
}

TVec3 Apply(TVec3 p, const TMatrix4& m) {
    MatrixTransformPoint(p, m);
    return p;
}

} // namespace

// The expected points follow from turning p = (0, 0, -5) by +90 about X to (0, 5, 0) and placing
// it at the from point (0, -24, 0), which gives (0, -19, 0). With moveFirst true the (0, 10, 0)
// move is added unturned, giving (0, -9, 0). With moveFirst false the move is turned with the part
// to (0, 0, 10), giving (0, -19, 10). The `to` point is left unset in both calls.
TEST(ActorMath, MoveFirstRotatesThenMovesAndOtherwiseTheMoveTurnsWithThePart) {
    TPointDef from, to;
    from.Set(Vec3(0, -24, 0));
    const TJointValues v{.angles = {90, 0, 0}, .moves = {0, 10, 0}};
    const TVec3 p = Vec3(0, 0, -5);
    EXPECT_TRUE(
        Vec3SameWithin(Apply(p, JointLocalMatrix(from, to, JointMotion(v, true))), Vec3(0, -9, 0), 1e-4));
    EXPECT_TRUE(
        Vec3SameWithin(Apply(p, JointLocalMatrix(from, to, JointMotion(v, false))), Vec3(0, -19, 10), 1e-4));
}

TEST(ActorMath, RotationsApplyAboutZThenYThenX) {
    // (1, 0, 0) turned 90 about Z becomes (0, 1, 0); then 90 about Y leaves it; then 90 about X: (0, 0, 1).
    const TJointValues v{.angles = {90, 90, 90}};
    // The tolerance is looser than the exact answer because three chained 90 degree turns in
    // floating point leave tiny residues in the zero components.
    EXPECT_TRUE(Vec3SameWithin(Apply(Vec3(1, 0, 0), JointMotion(v, true)), Vec3(0, 0, 1), 1e-5));
}

// The cases cover each axis in both signs and one general direction. +Y is the no-turn case, and
// -Y points straight against +Y. (3, -4, 12) has length 13, so the length check also covers a
// non-axis vector.
TEST(ActorMath, SpringsTurnPlusYOntoTheirDirectionWithProperRotations) {
    const TVec3 cases[] = {Vec3(10, 0, 0), Vec3(-10, 0, 0), Vec3(0, 10, 0), Vec3(0, -10, 0),
                           Vec3(0, 0, 10), Vec3(0, 0, -10), Vec3(3, -4, 12)};
    for (const TVec3& q : cases) {
        double length = 0;
        // SpringMatrix returns the length through its last parameter, so `length` is reset for
        // each case before the call fills it.
        const TMatrix4 m = SpringMatrix(MatrixIdentity(), q, 0, length);
        EXPECT_NEAR(length, Vec3Length(q), 1e-4);
        // End B of the coil lands on q, and the matrix is a rotation (determinant +1), never a reflection.
        EXPECT_TRUE(Vec3SameWithin(Apply(Vec3(0, static_cast<float>(length), 0), m), q, 1e-3))
            << q.x << " " << q.y << " " << q.z;
        // A determinant of +1 rules out a mirror matrix, which could also carry +Y onto q but
        // would turn the coil's winding direction the other way.
        EXPECT_NEAR(MatrixDeterminant(m), 1.0, 1e-6);
        // A roll turns the coil about its own axis: end B stays.
        const TMatrix4 rolled = SpringMatrix(MatrixIdentity(), q, 30, length);
        EXPECT_TRUE(Vec3SameWithin(Apply(Vec3(0, static_cast<float>(length), 0), rolled), q, 1e-3));
    }
}

TEST(SpringMesh, DefaultCoilHasItsCountsHeightsAndFreeStep) {
    TSpringMesh mesh = BuildSpringMesh(TSpringShape{});
    SetSpringLength(mesh, 40);
    // 14 windings times 16 steps per winding times 8 wire sides gives 1792 quads. That is the
    // count the LDraw text below must state.
    EXPECT_EQ(mesh.QuadCount(), 14 * 16 * 8);
    // The vertex count is (14 * 16 + 1) rings of 8 plus 2, which is 1802. The formula has one ring
    // more than there are quad strips.
    EXPECT_EQ(mesh.vertices.size(), static_cast<size_t>((14 * 16 + 1) * 8 + 2));
    // 16 triangles is twice the wire resolution of 8. This matches the "Wire endings" line checked
    // in the text below.
    EXPECT_EQ(mesh.TriangleCount(), 16);
    EXPECT_DOUBLE_EQ(SpringFreeStep(mesh.shape, 40), 0.1875);
    EXPECT_DOUBLE_EQ(SpringRingHeight(mesh.shape, 0, 0, 40), 1);
    // With a length of 40, ring 0 sits at height 1 and ring 14 at height 39, one unit in from each
    // end. The last vertex shares that height of 39.
    EXPECT_DOUBLE_EQ(SpringRingHeight(mesh.shape, 14, 0, 40), 39);
    EXPECT_FLOAT_EQ(mesh.vertices.back().y, 39);
    EXPECT_EQ(SpringShapeKey(mesh.shape), "12.00-16-14-2.00-8-2-2");
    // The same shape gets a key with the length appended when a length is passed. Without one, the
    // key holds only the shape fields.
    EXPECT_EQ(SpringShapeKey(mesh.shape, 40), "12.00-16-14-2.00-8-2-2-40.00");
    const std::string text = SpringLDrawText("Coil", mesh);
    // rfind with start position 0 can only match at index 0, so this is a starts-with check. Lines
    // end in CR LF.
    EXPECT_EQ(text.rfind("0 // Coil\r\n\r\n0 // Inner diameter: 12.00\r\n", 0), 0u);
    EXPECT_NE(text.find("0 // Wire core (1792 quads)\r\n"), std::string::npos);
    EXPECT_NE(text.find("0 // Wire endings (16 triangles)\r\n"), std::string::npos);
}

TEST(SpringMesh, AHugeShapeIsCappedToWhatTheMachineHolds) {
    bool capped = false;
    const TSpringShape huge{.resolution = 512, .totWindings = 999, .wireResolution = 512};
    const TSpringShape s = CappedSpringShape(huge, &capped);
    EXPECT_TRUE(capped);
    EXPECT_EQ(s.totWindings, 999);
    // Only totWindings is kept at 999. The product of the three resolutions after capping must fit
    // kMaxSpringQuads, so resolution and wire resolution are the fields that shrink.
    EXPECT_LE(static_cast<int64_t>(s.totWindings) * s.resolution * s.wireResolution, kMaxSpringQuads);
    // The flag is still true from the first call, so this call must actively write false for a
    // shape that needs no cap.
    CappedSpringShape(TSpringShape{}, &capped);
    EXPECT_FALSE(capped);
}

// A bench that loads an edited copy of the actor package into the fixture's temporary folder
// through the fixture's manager.
class ActorBench : public RigBench {
protected:
    // With `springs`, Bob's springs are those instead of the fixture's one; with `joints`, his joints.
    TQVXPackage& LoadFixture(const std::string& springs = {}, const std::string& joints = {}) {
        // The copy is always written to tmp/prj/actor.qpk, so each call overwrites the previous
        // copy.
        const std::string copy = (tmp / "prj" / "actor.qpk").string();
        std::ifstream in(Data("packages/actor.qpk"), std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        std::string xml = text.str();
        if (!springs.empty()) {
            // Adding 9, the length of "<Springs>", puts `from` just past the opening tag, so only
            // the content between the tags is replaced.
            const size_t from = xml.find("<Springs>") + 9, to = xml.find("</Springs>");
            xml.replace(from, to - from, springs);
        }
        if (!joints.empty()) {
            // Adding 8, the length of "<Joints>", skips the opening tag in the same way.
            const size_t from = xml.find("<Joints>") + 8, to = xml.find("</Joints>");
            xml.replace(from, to - from, joints);
        }
        // The copy lies elsewhere: its parts name the fixture by absolute path.
        const std::string rel = "../ldraw/mini/parts/brick.dat";
        // Each pass searches the whole text again for the first remaining occurrence until none is
        // left.
        for (size_t at; (at = xml.find(rel)) != std::string::npos;)
            xml.replace(at, rel.size(), Mini("parts/brick.dat"));
        // The temporary stream is destroyed at the end of this statement, which flushes and closes
        // the file before the load on the next line reads it.
        std::ofstream(copy, std::ios::binary) << xml;
        TQVXPackage* p = manager.LoadPackageFile(copy, false, true);
        EXPECT_NE(p, nullptr);
        return *p;
    }
};

TEST_F(ActorBench, LoadingDropsIncompleteJointsAndActorsButKeepsAnActorWithoutMainPart) {
    TQVXPackage& p = LoadFixture();
    TActors& actors = *ActorsOf(p);
    // The count of 2 is Bob and Orphan; the actor "Broken" has been dropped.
    ASSERT_EQ(actors.Count(), 2);
    // The actor is looked up as "bob" while the load report names it "Bob", so this relies on
    // FindActor ignoring case.
    TActor& bob = *actors.FindActor("bob");
    EXPECT_EQ(bob.JointCount(), 2); // Ghost (unknown part) went with its sub-joint
    EXPECT_EQ(bob.FindJoint("GhostChild"), nullptr);
    TActor& orphan = *actors.FindActor("Orphan");
    EXPECT_TRUE(orphan.Incomplete());
    EXPECT_FALSE(orphan.GetStatus().ok);
    EXPECT_EQ(orphan.GetStatus().messageKey, mkActorNoMainPart);
    const auto& problems = p.LoadReport().problems;
    // Matches a problem only by its exact full text.
    const auto has = [&](const std::string& text) {
        return std::any_of(problems.begin(), problems.end(),
                           [&](const TPackageProblem& x) { return x.text == text; });
    };
    EXPECT_TRUE(has("Joint \"Ghost\" for actor \"Bob\" is incomplete, it will be removed."));
    EXPECT_TRUE(has("Actor \"Broken\" is incomplete, it will be removed."));
    // Exactly two problems: Orphan's missing main part does not add a third entry to the load
    // report.
    EXPECT_EQ(problems.size(), 2u);
    // The spring: wire colour 16 is stored as 0; both ends resolve.
    TSpring& coil = *bob.Springs().At(0);
    EXPECT_EQ(coil.color, 0);
    EXPECT_TRUE(coil.Complete());
}

TEST_F(ActorBench, LoadedJointsWithTakenOrMissingNamesAreRenamedUnique) {
    // Names taken again (in another case, deeper down), missing twice, and a stored name that renaming
    // would otherwise pick.
    const auto joint = [](const std::string& name, const std::string& inner = {}) {
        // Every joint built here uses the same part and points and differs only in name, so
        // renaming is the only thing under test. The `inner` argument nests child joints inside
        // the element.
        return "<Joint name=\"" + name + "\" fromPoint=\"Neck\" toPart=\"Head\" toPoint=\"Neck\">" + inner +
               "</Joint>";
    };
    // In tree order the joints are Neck, Hat, NECK, hat, two blanks, Arm, Arm 1 and arm.
    const std::string joints = joint("Neck", joint("Hat", joint("NECK") + joint("hat"))) + joint("") +
                               joint("") + joint("Arm") + joint("Arm 1") + joint("arm");
    TActor& bob = *ActorsOf(LoadFixture({}, joints))->FindActor("Bob");
    std::vector<std::string> names;
    for (const TJoint* j : bob.AllJoints())
        names.push_back(j->Name());
    // Each joint is checked in tree order against all the others: one whose name another bears later is
    // renamed, the last of a name keeps it; a missing name is made from the joint's type.
    const std::string made = KeyText(mkJoint);
    // "Neck" and "Hat" are renamed because "NECK" and "hat" come later in any case. The two blank
    // names get the made name and then its " 1" form. "Arm" skips "Arm 1", which a later joint
    // stores, and so becomes "Arm 2".
    EXPECT_EQ(names, (std::vector<std::string>{"Neck 1", "Hat 1", "NECK", "hat", made, made + " 1", "Arm 2",
                                               "Arm 1", "arm"}));
    // Checked after loading the names are found as while loading.
    EXPECT_FALSE(bob.IsJointNameFree("arm 1", nullptr));
    EXPECT_TRUE(bob.IsJointNameFree("Arm 1", bob.FindJoint("Arm 1")));
}

TEST_F(ActorBench, VisibilityFollowsRecursiveHideAndBoundsCoverThePosedParts) {
    TActor& bob = *ActorsOf(LoadFixture())->FindActor("Bob");
    TActorRenderHelper helper(bob);
    helper.LoadGeometry(*library);
    TActorJointInfo& neck = *helper.FindInfo("Neck");
    TActorJointInfo& hat = *helper.FindInfo("Hat");
    hat.values.visible = true;
    helper.Pose();
    EXPECT_TRUE(hat.Visible());
    // Hiding the neck hides the hat as well, which shows that recursive hide is on as loaded.
    neck.values.visible = false; // recursive hide: the hat goes too
    helper.Pose();
    EXPECT_FALSE(hat.Visible());
    // With recursive hide off, the hidden neck no longer takes its sub-joints down with it.
    neck.values.recHide = false;
    helper.Pose();
    EXPECT_TRUE(hat.Visible());
    EXPECT_FALSE(neck.Visible());
    // Body: brick box y -4..24 (instance box includes the stud) placed at -10; all three visible now but
    // the neck, so the union runs over the body and the hat.
    neck.values.visible = true;
    const TActorBounds all = helper.Bounds();
    EXPECT_TRUE(all.valid);
    // The lambda turns the neck by 90 on value 0 and measures again. Moving a posed part has to
    // move the centre of the union box.
    const TActorBounds turned = [&] {
        neck.SetValue(0, 90);
        return helper.Bounds();
    }();
    EXPECT_NE(turned.centre, all.centre);
    // The spring runs between two visible parts and is posed with a length.
    ASSERT_EQ(helper.Springs().size(), 1u);
    EXPECT_TRUE(helper.Springs()[0].visible);
    EXPECT_GT(helper.Springs()[0].length, 0);
}

TEST_F(ActorBench, SavingKeepsActorsJointsAndSpringsAndOmitsDefaults) {
    TQVXPackage& p = LoadFixture();
    TActor& bob = *ActorsOf(p)->FindActor("Bob");
    // Part(1) of the angles is the one written as the <Y> element, with four decimals, as the
    // check below shows.
    bob.FindJoint("Neck")->Angles().Part(1)->SetValue(45);
    ASSERT_TRUE(p.SavePackage(false));
    std::ifstream in(p.FileName(), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    const std::string xml = text.str();
    EXPECT_NE(xml.find("<Actor name=\"Bob\" mainPart=\"Body\" centerPoint=\"Center\">"), std::string::npos)
        << xml;
    EXPECT_NE(xml.find("<Joint name=\"Neck\" fromPoint=\"Neck\" toPart=\"Head\" toPoint=\"Neck\">"),
              std::string::npos);
    EXPECT_NE(xml.find("<Joint name=\"Hat\" defMoveFirst=\"false\""), std::string::npos);
    EXPECT_NE(xml.find("<Y value=\"45.0000\"/>"), std::string::npos);
    // Orphan has no main part and no other set values, so it is saved as a bare self-closed
    // element.
    EXPECT_NE(xml.find("<Actor name=\"Orphan\"/>"), std::string::npos);
    // Ghost was dropped while loading, so no trace of it may reach the file.
    EXPECT_EQ(xml.find("Ghost"), std::string::npos);
    EXPECT_NE(xml.find("<Wire totWindings=\"10\" color=\"0\""), std::string::npos);
}

TEST_F(ActorBench, DeletingTheMainPartClearsTheActorWhichThenStaysThroughSaveAndLoad) {
    TQVXPackage& p = LoadFixture();
    TActor& bob = *ActorsOf(p)->FindActor("Bob");
    TParts& parts = PartsOf(p);
    parts.DeleteChild(parts.FindByName("Body", false, false));
    EXPECT_TRUE(bob.Incomplete());
    EXPECT_EQ(bob.JointCount(), 0);
    ASSERT_TRUE(p.SavePackage(false));
    // The saved package is reloaded from a copy under a new name, so the second load reads a
    // separate file from the one already open.
    const std::string copy = (tmp / "prj" / "again.qpk").string();
    std::filesystem::copy_file(p.FileName(), copy);
    TQVXPackage* again = manager.LoadPackageFile(copy, false, true);
    ASSERT_NE(again, nullptr);
    ASSERT_NE(ActorsOf(*again)->FindActor("Bob"), nullptr);
    // The actor is kept through save and load even without a main part; it only stays incomplete.
    EXPECT_TRUE(ActorsOf(*again)->FindActor("Bob")->Incomplete());
}

TEST_F(ActorBench, JointOperationsAppendInsertDuplicateAndDelete) {
    TQVXPackage& p = LoadFixture();
    TActor& bob = *ActorsOf(p)->FindActor("Bob");
    TPart& head = *PartsOf(p).FindByName("Head", false, false);
    TJoint& neck = *bob.FindJoint("Neck");
    // The duplicate of Hat is named "Hat1" by appending a number with no space, unlike the "Hat 1"
    // form that renaming on load produces.
    TJoint& dup = neck.FindChildOfClass<TJoint>()->Duplicate();
    EXPECT_EQ(dup.Name(), "Hat1");
    // Collar is inserted between Neck and its former parent. Both the joint tree and the element
    // ownership must point Neck at Collar, and Collar becomes the first listed joint.
    TJoint* inserted = neck.InsertJointBefore(&head, head.Points().FindPoint("Neck"),
                                              head.Points().FindPoint("Top"), "Collar");
    ASSERT_NE(inserted, nullptr);
    EXPECT_EQ(neck.ParentJoint(), inserted);
    EXPECT_EQ(neck.Element()->Owner(), inserted->Element());
    EXPECT_EQ(bob.ListJoints().front().first, "Collar");
    EXPECT_TRUE(bob.Joints().DeleteJoint(&neck));
    // Before the delete, Bob held Collar, Neck, Hat and Hat1. A count of 1 after deleting Neck
    // shows its whole subtree went with it.
    EXPECT_EQ(bob.JointCount(), 1);
    EXPECT_FALSE(bob.Springs().At(0)->Complete()); // its To end was on the neck
    // The number keeps its zero padding: "09" becomes "10". A name with no number gets a 1.
    EXPECT_EQ(NextNumberedName("Link09"), "Link10");
    EXPECT_EQ(NextNumberedName("Link9"), "Link10");
    EXPECT_EQ(NextNumberedName("Arm"), "Arm1");
}

TEST_F(ActorBench, SpringWindingsAreClamped) {
    TActor& bob = *ActorsOf(LoadFixture())->FindActor("Bob");
    TSpring& s = bob.Springs().AddSpring();
    s.totWindings = 14;
    s.SetStaticWindings(false, 2);
    // With 14 windings in all and 2 set on the other end, the From end's request of 20 is cut to
    // 11, so 11 + 2 stays under 14.
    s.SetStaticWindings(true, 20);
    EXPECT_EQ(s.From().staticWindings, 11);
    EXPECT_EQ(s.Name(), "Spring");
}

TEST_F(ActorBench, NewOnSpringsIsShownDisabledWithWhereSpringsAreMade) {
    TActor& bob = *ActorsOf(LoadFixture())->FindActor("Bob");
    TSprings& springs = bob.Springs();
    const TQVXCommand* create = nullptr;
    // The loop keeps the last command whose caption is the "new" key.
    for (int i = 0; i < springs.CommandCount(); ++i)
        if (springs.CommandAt(i)->captionKey == mkObjActNew) create = springs.CommandAt(i);
    ASSERT_NE(create, nullptr);
    EXPECT_FALSE(create->IsEnabled());
    EXPECT_EQ(create->EffectiveHintKey(), mkSpringsNewInActorWindow);
    // The hint's text is checked as well as its key, so the user-facing message must say where
    // springs are made.
    EXPECT_NE(KeyText(create->EffectiveHintKey()).find("actor's window"), std::string::npos);
}

TEST(SpringMesh, AShapeIsFittedToWhatABudgetHasLeft) {
    const TSpringShape coil{.resolution = 16, .totWindings = 999, .wireResolution = 8};
    struct Case {
        int64_t quads;
        int resolution, totWindings, wireResolution, fromStatic;
    };
    // 127872 is exactly 999 * 16 * 8, so only budgets below it cap. At 999 * 8 * 4 both
    // resolutions halve. At 999 * 9 they reach 3 and 3. At 900 the windings drop to 100 (100 * 3 *
    // 3) and fromStatic to 0. Even a zero budget keeps 4 windings at 3 by 3.
    for (const Case& c : {Case{127872, 16, 999, 8, 2}, Case{999 * 8 * 4, 8, 999, 4, 2},
                          Case{999 * 9, 3, 999, 3, 2}, Case{900, 3, 100, 3, 0}, Case{0, 3, 4, 3, 0}}) {
        bool capped = false;
        const TSpringShape s = SpringShapeWithin(coil, c.quads, &capped);
        EXPECT_EQ(capped, c.quads < 127872) << c.quads;
        EXPECT_EQ(std::tuple(s.resolution, s.totWindings, s.wireResolution, s.fromStatic),
                  std::tuple(c.resolution, c.totWindings, c.wireResolution, c.fromStatic))
            << c.quads;
    }
}

TEST_F(ActorBench, AThousandLongSpringsShareOneBoundedBudgetAndWarnOnce) {
    std::string springs;
    // Every spring asks for 999 * 16 * 8 quads, far more than a scene budget can give a thousand
    // of them.
    for (int i = 0; i < 1000; ++i)
        springs += "<Spring name=\"S" + std::to_string(i) +
                   "\" resolution=\"16\"><Wire totWindings=\"999\" resolution=\"8\"/>"
                   "<From point=\"Side\"/><To joint=\"Neck\" point=\"Top\"/></Spring>";
    TActor& bob = *ActorsOf(LoadFixture(springs))->FindActor("Bob");
    ASSERT_EQ(bob.Springs().Count(), 1000);
    // Two views of one scene: the second one's springs come out of what the first left.
    auto budget = std::make_shared<TSpringBudget>();
    TActorRenderHelper first(bob);
    auto second = std::make_unique<TActorRenderHelper>(bob);
    first.SetSpringBudget(budget);
    second->SetSpringBudget(budget);
    first.Pose();
    second->Pose();
    int64_t quads = 0;
    for (const TActorRenderHelper* h : {&first, second.get()})
        for (const TSpringInfo& s : h->Springs()) {
            EXPECT_TRUE(s.visible);
            quads += s.mesh.QuadCount();
        }
    EXPECT_EQ(budget->Used(), quads);
    // Beyond the scene limit, each of the 2000 springs, 1000 per view, may still take a floor of
    // kMinBudgetWindings windings at 3 by 3 quads, which is 9 quads per winding.
    EXPECT_LE(quads, kMaxSceneSpringQuads + 2000 * 9 * kMinBudgetWindings);
    EXPECT_EQ(first.Springs().front().mesh.shape.totWindings, 999) << "the first springs are drawn in full";
    EXPECT_EQ(second->Springs().back().mesh.shape.totWindings, kMinBudgetWindings);
    // The warning is counted across both views and must have been logged only once.
    EXPECT_EQ(logScope.Count("The springs of this scene ask for more than"), 1);
    // A view that goes gives its share back; posing again builds nothing new.
    second.reset();
    EXPECT_LT(budget->Used(), quads);
    // Posing the first view again neither logs the warning again nor builds anything new that
    // would raise the count.
    first.Pose();
    EXPECT_EQ(logScope.Count("The springs of this scene ask for more than"), 1);
}

TEST(QvxActorPose, PrintsMatricesAsJsonAndWritesLDraw) {
    const std::string pkg = Data("packages/actor.qpk"), lib = Data("ldraw/mini/");
    // Each --set gives a joint name and its values: the three angles first, then the three moves,
    // as the clipped keys in a later test show.
    qvtest::TQvxResult r = qvtest::RunQvx(
        {"--json", "actor", "pose", pkg, "--actor", "Bob", "--set", "Neck=0,90,0", "--library", lib});
    ASSERT_EQ(r.code, 0) << r.err;
    // The golden JSON is compared through a mask for data paths, so the test does not depend on
    // where the data folder lies.
    EXPECT_TRUE(qvtest::MatchesGolden("qvx/actor_pose_bob.json", r.out, {qvtest::DataMask()}));
    const std::string out = (std::filesystem::temp_directory_path() / "qvx_actor_pose_test.ldr").string();
    r = qvtest::RunQvx({"actor", "pose", pkg, "--actor", "Bob", "--set", "Neck=0,90,0,0,-5,0", "--ldr", out,
                        "--library", lib});
    ASSERT_EQ(r.code, 0) << r.err;
    std::ifstream in(out, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_TRUE(qvtest::MatchesGolden("qvx/actor_pose_bob.ldr", text.str()));
    std::filesystem::remove(out);
    // Each bad call — an unknown actor, an unknown joint, a broken package — must end with exit
    // code 1 and exactly one line on the error stream.
    for (const auto& bad : std::vector<std::vector<std::string>>{
             {"actor", "pose", pkg, "--actor", "Nobody"},
             {"actor", "pose", pkg, "--actor", "Bob", "--set", "Nope=1,2,3"},
             {"actor", "pose", Data("packages/broken.qpk"), "--actor", "Bob"}}) {
        r = qvtest::RunQvx(bad);
        EXPECT_EQ(r.code, 1);
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    }
}

namespace {

// The shipped demo package and its LDraw files in a folder of their own, so a writer that went wrong
// could not harm the originals.
struct TDemoCopy {
    qvtest::TTempDir dir;
    // The three files are copied into a new temporary folder, one for each TDemoCopy.
    TDemoCopy() {
        for (const char* name : {"demo.qpk", "minifig.mpd", "crate.ldr"})
            std::filesystem::copy_file(qvtest::SourceDir() / "data/demo" / name, dir / name);
    }
    // Joins a file name to the copy's folder and returns it as a string, so test lines can read
    // `demo / "demo.qpk"`.
    std::string operator/(const std::string& name) const { return (dir / name).string(); }
};

std::string Starter() {
    return (qvtest::SourceDir() / "data/ldraw-starter").string();
}

} // namespace

TEST(QvxActorPose, RefusesToWriteOverItsOwnInput) {
    const TDemoCopy demo;
    qvtest::TTempDir home;
    qvtest::TScopedEnv env("QUARVENITH_HOME", home.Path().string().c_str());
    const std::string package = qvtest::ReadFile(demo / "demo.qpk"),
                      mpd = qvtest::ReadFile(demo / "minifig.mpd");
    // The link in the home folder points at the input, so the same-file check has to resolve
    // links.
    std::filesystem::create_symlink(demo / "minifig.mpd", home / "link.mpd");
    const std::string pkg = demo / "demo.qpk";
    for (const auto& args : std::vector<std::vector<std::string>>{
             {"actor", "pose", pkg, "--actor", "minifig", "--ldr", pkg},
             {"actor", "pose", pkg, "--actor", "minifig", "--ldr", demo / "minifig.mpd"},
             {"actor", "pose", pkg, "--actor", "minifig", "--ldr",
              demo / "../" + demo.dir.Path().filename().string() + "/minifig.mpd"},
             {"actor", "pose", pkg, "--actor", "minifig", "--ldr", (home / "link.mpd").string()},
             {"actor", "pose", pkg, "--actor", "crate", "--ldr", demo / "crate.ldr"},
             {"render", pkg, "--actor", "minifig", "--out", pkg},
             {"render", pkg, "--actor", "minifig", "--out", demo / "minifig.mpd"},
             {"render", demo / "minifig.mpd", "--out", demo / "minifig.mpd"}}) {
        std::vector<std::string> withLibrary = args;
        withLibrary.insert(withLibrary.end(), {"--library", Starter()});
        const qvtest::TQvxResult r = qvtest::RunQvx(withLibrary);
        // Exit code 2 together with the message confirms that the refusal comes from the same-file
        // check.
        EXPECT_EQ(r.code, 2) << args[0] << " " << args.back();
        EXPECT_NE(r.err.find("is a file the command reads"), std::string::npos) << r.err;
    }
    // The inputs must be byte for byte unchanged after all eight refusals.
    EXPECT_EQ(qvtest::ReadFile(demo / "demo.qpk"), package);
    EXPECT_EQ(qvtest::ReadFile(demo / "minifig.mpd"), mpd);
}

TEST(QvxActorPose, TheWrittenFileCarriesTheSubModelsItNames) {
    const TDemoCopy demo;
    qvtest::TTempDir home;
    qvtest::TScopedEnv env("QUARVENITH_HOME", home.Path().string().c_str());
    const std::string out = (home / "posed.ldr").string();
    qvtest::TQvxResult r = qvtest::RunQvx({"actor", "pose", demo / "demo.qpk", "--actor", "minifig", "--set",
                                           "rightArm=-45,0,0", "--ldr", out, "--library", Starter()});
    ASSERT_EQ(r.code, 0) << r.err;
    const std::string text = qvtest::ReadFile(out);
    // The output starts with a FILE line named after the output file itself, followed by the
    // actor's name.
    EXPECT_EQ(text.rfind("0 FILE posed.ldr\r\n0 minifig\r\n", 0), 0u) << text;
    for (const char* sub :
         {"torso.ldr", "head.ldr", "leftArm.ldr", "rightArm.ldr", "hand.ldr", "leftLeg.ldr", "rightLeg.ldr"})
        EXPECT_NE(text.find(std::string("\r\n0 FILE ") + sub + "\r\n"), std::string::npos) << sub;
    // The hand is used twice and written once; the demo's own main model is not needed.
    EXPECT_EQ(text.find("0 FILE hand.ldr"), text.rfind("0 FILE hand.ldr"));
    EXPECT_EQ(text.find("main.ldr"), std::string::npos);
    // The program's loader reads it back with every reference resolved.
    r = qvtest::RunQvx({"--json", "ldraw", "info", out, "--library", Starter(), "--no-cache"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find("\"unresolved\": []"), std::string::npos) << r.out;
}

TEST(QvxActorPose, SetValuesAreHeldToTheJointsFreedomUnlessFree) {
    const std::string pkg = (qvtest::SourceDir() / "data/demo/demo.qpk").string();
    qvtest::TTempDir home;
    qvtest::TScopedEnv env("QUARVENITH_HOME", home.Path().string().c_str());
    // The head turns about Y only, within -90..90; the legs swing about X within -90..90.
    const std::vector<std::string> sets{"--set", "head=30,120,0",  "--set", "leftLeg=-100,0,0,0,5,0",
                                        "--set", "rightLeg=45,0,0"};
    std::vector<std::string> args{"--json",  "actor",   "pose",      pkg,
                                  "--actor", "minifig", "--library", Starter()};
    args.insert(args.end(), sets.begin(), sets.end());
    qvtest::TQvxResult r = qvtest::RunQvx(args);
    ASSERT_EQ(r.code, 0) << r.err;
    // Head angle.x is fixed, so 30 becomes 0. Head angle.y is held to 90 and leftLeg angle.x to
    // -90. leftLeg movement.y is fixed, so 5 becomes 0. rightLeg's 45 lies in range and is not
    // listed.
    EXPECT_NE(
        r.out.find("\"clipped\": [{\"joint\": \"head\", \"value\": \"angle.x\", \"given\": 30, \"used\": 0, "
                   "\"fixed\": true}, {\"joint\": \"head\", \"value\": \"angle.y\", \"given\": 120, "
                   "\"used\": 90, \"fixed\": false}, {\"joint\": \"leftLeg\", \"value\": \"angle.x\", "
                   "\"given\": -100, \"used\": -90, \"fixed\": false}, {\"joint\": \"leftLeg\", \"value\": "
                   "\"movement.y\", \"given\": 5, \"used\": 0, \"fixed\": true}]}"),
        std::string::npos)
        << r.out;
    // The pose is the one of the held values.
    const qvtest::TQvxResult held =
        qvtest::RunQvx({"--json", "actor", "pose", pkg, "--actor", "minifig", "--library", Starter(), "--set",
                        "head=0,90,0", "--set", "leftLeg=-90,0,0", "--set", "rightLeg=45,0,0"});
    ASSERT_EQ(held.code, 0) << held.err;
    // Everything before the "clipped" key must match a run given the held values directly, so
    // clipping yields the same pose.
    EXPECT_EQ(r.out.substr(0, r.out.find("\"clipped\"")), held.out.substr(0, held.out.find("\"clipped\"")));
    EXPECT_NE(held.out.find("\"clipped\": []"), std::string::npos);

    // The text output says it in a line each.
    args.erase(args.begin());
    r = qvtest::RunQvx(args);
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find("\nclipped: joint \"head\" angle.y 120 -> 90 (held to its range)\n"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("\nclipped: joint \"head\" angle.x 30 -> 0 (the axis is fixed)\n"),
              std::string::npos);

    // --free takes the values as given.
    args.push_back("--free");
    const qvtest::TQvxResult free = qvtest::RunQvx(args);
    ASSERT_EQ(free.code, 0) << free.err;
    EXPECT_EQ(free.out.find("clipped"), std::string::npos) << free.out;
    // The free pose must differ from the held one, because with --free the out-of-range values are
    // used as given.
    EXPECT_NE(free.out, r.out.substr(0, r.out.find("clipped")));

    // A value that is no finite number is no value to hold.
    for (const char* bad : {"head=nan,0,0", "head=0,inf,0"})
        EXPECT_EQ(qvtest::RunQvx({"actor", "pose", pkg, "--actor", "minifig", "--set", bad}).code, 2) << bad;
}

} // namespace qv::test
