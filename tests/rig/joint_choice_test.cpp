// The joint dialog's choices on the actor fixture (parts Body and Head): the parts a point's name leads
// to, the points named after the part they connect to, passive points only in the centre list, and the
// fields each mode needs before it may be accepted.
#include "rig/actors.h"
#include "rig/joint_choice.h"
#include "tests/rig/rig_fixture.h"

#include <fstream>
#include <sstream>

namespace {

using namespace qv;
using namespace qv::test;
using F = TJointField;
using M = TJointDialogMode;

// Each test starts from a fresh copy of the actor fixture, so renames and passive flags set by one
// test do not reach the next; body, head and actor are found once here and used directly by every
// test.
class JointChoice : public RigBench {
protected:
    void SetUp() override {
        // The copy goes under tmp/prj, away from the fixture's folder, which is why the brick
        // reference is rewritten below before loading.
        const std::string copy = (tmp / "prj" / "actor.qpk").string();
        std::ifstream in(qvtest::DataDir() / "packages/actor.qpk", std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        std::string xml = text.str();
        const std::string rel = "../ldraw/mini/parts/brick.dat";
        // Every occurrence of the relative brick path is swapped for the mini library's path, so
        // the copied package still finds its brick from its new place.
        for (size_t at; (at = xml.find(rel)) != std::string::npos;)
            xml.replace(at, rel.size(), Mini("parts/brick.dat"));
        std::ofstream(copy, std::ios::binary) << xml;
        package = manager.LoadPackageFile(copy, false, true);
        // A fatal failure in SetUp stops the test body from running, so no test dereferences a
        // null package.
        ASSERT_NE(package, nullptr);
        body = PartsOf(*package).FindByName("Body", false, false);
        head = PartsOf(*package).FindByName("Head", false, false);
        actor = ActorsOf(*package)->FindActor("Bob");
        // All three are needed by the tests, which dereference them without checking again.
        ASSERT_TRUE(body && head && actor);
    }
    // Builds an append request from Body at the given point and lets PreselectAll fill in the to
    // part and to point that the tests then inspect.
    TJointRequest Append(TPartPoint* from) {
        TJointRequest r{.mode = M::AppendJoint, .actor = actor, .fromPart = body, .fromPoint = from};
        PreselectAll(r);
        return r;
    }
    // Keeps the order JointChoicePoints returns, so the comparisons below check order as well as
    // membership.
    static std::vector<std::string> Names(const std::vector<TPartPoint*>& points) {
        std::vector<std::string> list;
        for (const TPartPoint* p : points)
            list.push_back(p->Name());
        return list;
    }

    TQVXPackage* package = nullptr;
    TPart *body = nullptr, *head = nullptr;
    TActor* actor = nullptr;
};

// The lower-case "head" still leads to part Head and the upper-case "BODY" is taken as the point
// named after Body, so both name matches ignore case.
TEST_F(JointChoice, APointLeadsToThePartOfItsNameAndToThatPartsPointNamedAfterTheFromPart) {
    TPartPoint* side = body->Points().FindPoint("Side");
    side->SetName("head");
    head->Points().FindPoint("Top")->SetName("BODY");
    const TJointRequest r = Append(side);
    EXPECT_EQ(r.toPart, head);
    EXPECT_EQ(r.toPoint->Name(), "BODY");
    EXPECT_TRUE(JointRequestComplete(r));
}

// "Left Arm Upper" contains the point's name "Left Arm", so a part is found by containment as well
// as by equal names.
TEST_F(JointChoice, APartWhoseNameContainsThePointsNameIsFoundAndTheToPointFallsBack) {
    head->SetName("Left Arm Upper");
    TPartPoint* side = body->Points().FindPoint("Side");
    side->SetName("Left Arm");
    TJointRequest r = Append(side);
    EXPECT_EQ(r.toPart, head);
    // Head has no point named Body or Left Arm, so the first point in its list, Neck, is chosen.
    EXPECT_EQ(r.toPoint->Name(), "Neck") << "no point named after Body or Left Arm: the first";
    // The from point Neck names no part: the first part of the package, and its point Neck.
    r = Append(body->Points().FindPoint("Neck"));
    EXPECT_EQ(r.toPart, body);
    EXPECT_EQ(r.toPoint->Name(), "Neck");
}

TEST_F(JointChoice, PassivePointsAreOnlyOfferedAsTheCentre) {
    // Center is passive: it is left out unless the second argument asks for the centre list.
    EXPECT_EQ(Names(JointChoicePoints(body, false)), (std::vector<std::string>{"Neck", "Side"}));
    EXPECT_EQ(Names(JointChoicePoints(body, true)), (std::vector<std::string>{"Center", "Neck", "Side"}));
    // Only the package is given; PreselectAll picks the first part as main part and its passive
    // Center as the centre.
    TJointRequest r{.mode = M::SelectMainPart, .package = package};
    PreselectAll(r);
    EXPECT_EQ(r.mainPart, body);
    EXPECT_EQ(r.centre->Name(), "Center");
    EXPECT_TRUE(JointRequestComplete(r));
}

TEST_F(JointChoice, WithoutAToPointTheRequestIsIncomplete) {
    // With every point of Head passive, the part is still found by name but no to point can be
    // offered.
    for (int i = 0; i < head->Points().Count(); ++i)
        head->Points().At(i)->SetPassive(true);
    TPartPoint* neck = body->Points().FindPoint("Neck");
    neck->SetName("Head");
    const TJointRequest r = Append(neck);
    EXPECT_EQ(r.toPart, head);
    EXPECT_EQ(r.toPoint, nullptr);
    EXPECT_FALSE(JointRequestComplete(r));
}

// Side is renamed Head so Body's point leads to the part being inserted; the request starts with
// Body's Neck as the to point.
TEST_F(JointChoice, InsertingPicksThePartBetweenAndItsTwoPoints) {
    // Body.Side -> Head exists; Head goes between, hanging on its Neck, the old joint moving to Top.
    body->Points().FindPoint("Side")->SetName("Head");
    TJointRequest r{.mode = M::InsertJoint,
                    .actor = actor,
                    .fromPart = body,
                    .fromPoint = body->Points().FindPoint("Head"),
                    .toPart = body,
                    .toPoint = body->Points().FindPoint("Neck")};
    PreselectAll(r);
    EXPECT_EQ(r.insertPart, head);
    EXPECT_EQ(r.insertFrom->Name(), "Neck") << "named like neither Body nor Head: the first";
    // PreselectAll replaces the given to point with the to part's point named after the inserted
    // part.
    EXPECT_EQ(r.toPoint->Name(), "Head") << "the to part's point named after the inserted part";
    EXPECT_TRUE(JointRequestComplete(r));
    // Clearing only insertTo is enough to make the request incomplete, so each insert field is
    // required.
    r.insertTo = nullptr;
    EXPECT_FALSE(JointRequestComplete(r));
    // What each mode shows and fixes.
    EXPECT_TRUE(JointFieldShown(M::InsertJoint, F::InsertPart));
    EXPECT_FALSE(JointFieldShown(M::AppendJoint, F::InsertPart));
    EXPECT_FALSE(JointFieldShown(M::SelectMainPart, F::ToPart));
    EXPECT_TRUE(JointFieldFixed(M::EditMainPart, F::MainPart));
    EXPECT_FALSE(JointFieldFixed(M::SelectMainPart, F::MainPart));
}

TEST_F(JointChoice, ANewMainPartGoesInFrontOfTheOldOneWhichHangsOnItWithItsJoints) {
    // The old main part Body becomes the to part; the new main part is set before PreselectAfter
    // fills only the fields that follow MainPart.
    TJointRequest r{.mode = M::InsertMainPart, .actor = actor, .toPart = body};
    r.mainPart = head;
    PreselectAfter(r, F::MainPart);
    EXPECT_EQ(r.fromPart, head);
    EXPECT_EQ(r.centre->Name(), "Neck") << "no point named Center on the head: the first";
    EXPECT_TRUE(JointRequestComplete(r));
    const size_t before = actor->AllJoints().size();
    TJoint* neck = actor->FindJoint("Neck");
    // Head's Top serves as both centre and from point, and Body hangs on it at its Neck.
    TJoint* joint = actor->InsertMainPart(head, head->Points().FindPoint("Top"),
                                          head->Points().FindPoint("Top"), body->Points().FindPoint("Neck"));
    ASSERT_NE(joint, nullptr);
    EXPECT_EQ(actor->MainPart(), head);
    // Only the new joint sits directly under the new main part; the old joints move under it, as
    // Neck's parent shows next.
    EXPECT_EQ(actor->Joints().JointCount(), 1);
    EXPECT_EQ(joint->ToPart(), body);
    // The new joint takes the name of the part it leads to.
    EXPECT_EQ(joint->Name(), "Body");
    EXPECT_EQ(neck->ParentJoint(), joint);
    EXPECT_EQ(neck->ParentPart(), body);
    EXPECT_EQ(actor->AllJoints().size(), before + 1);
    // Saved and loaded again, the new order holds.
    const std::string copy = (tmp / "prj" / "again.qpk").string();
    // Saving and reloading checks that the new root and the Neck joint's new parent are written
    // and read back, not just held in memory.
    ASSERT_TRUE(package->SavePackageTo(copy));
    TQVXPackage* again = manager.LoadPackageFile(copy, false, true);
    ASSERT_NE(again, nullptr);
    TActor* bob = ActorsOf(*again)->FindActor("Bob");
    ASSERT_NE(bob, nullptr);
    EXPECT_EQ(bob->MainPart()->GetName(), "Head");
    ASSERT_NE(bob->FindJoint("Neck"), nullptr);
    EXPECT_EQ(bob->FindJoint("Neck")->ParentJoint(), bob->FindJoint("Body"));
}

} // namespace
