/*
 * Tests TPartEditState, which holds a part editor's mode, instance visibility, selection and step
 * settings. A fixture builds a five-instance state and three objects whose handles stand in for
 * points and bones. Each test drives the state through SetMode, ApplyPick and the selection
 * setters, then checks visibility, selection, enabled commands and key mapping. TPartEditFacts
 * carries outside facts, such as a passive selected point or available suggestions, into Enabled
 * and CommandForKey, so tests change its fields instead of the state. Exchange is checked as a
 * round trip through an XML element, including what happens to values it cannot read.
 */
#include "rig/part_edit_state.h"

#include "foundation/xml_document.h"
#include "model/qvx_object.h"

#include <gtest/gtest.h>

#include <memory>

namespace qv {
namespace {

using C = TPartEditCommand;

// Three objects standing in for points and bones: the state only holds handles to them.
struct PartEditStateTest : ::testing::Test {
    // Held by unique_ptr so a test can destroy one of them and check that handles to it stop being
    // Alive.
    std::unique_ptr<TQVXObject> a = std::make_unique<TQVXObject>(), b = std::make_unique<TQVXObject>(),
                                bone = std::make_unique<TQVXObject>();
    // Five instances, so the valid indexes into Instances() are 0 to 4.
    TPartEditState s{5};
    // Starts with default values; tests set selectedPointPassive or suggestionsAvailable on it to
    // change what Enabled and CommandForKey report.
    TPartEditFacts facts;

    // Builds a pick that hit only point p at distance d, leaving the instance fields at their
    // defaults.
    TPartPickResult PointAt(const TQVXObject& p, double d = 10) {
        TPartPickResult r;
        r.point = TObjectHandle(&p);
        r.pointDistance = d;
        return r;
    }
    // Builds a pick that hit only instance i at distance d, leaving the point fields at their
    // defaults.
    TPartPickResult InstanceAt(int i, double d = 10) {
        TPartPickResult r;
        r.instance = i;
        r.instanceDistance = d;
        return r;
    }
};

// Instances 1, 3 and 4 are hidden in click order, so DigUndo brings back 4 first while 3 stays
// hidden. ShowAllInstances then leaves nothing to undo.
TEST_F(PartEditStateTest, DiggingHidesInClickOrderAndUndoesLastFirst) {
    s.SetMode(TPartEditMode::Dig);
    for (int i : {1, 3, 4})
        EXPECT_TRUE(s.ApplyPick(InstanceAt(i)));
    EXPECT_EQ(s.Hidden(), (std::vector<int>{1, 3, 4}));
    ASSERT_TRUE(s.Enabled(C::DigUndo, facts));
    s.DigUndo();
    EXPECT_TRUE(s.Instances()[4].visible);
    EXPECT_FALSE(s.Instances()[3].visible);
    s.ShowAllInstances();
    for (const auto& inst : s.Instances())
        EXPECT_TRUE(inst.visible);
    EXPECT_FALSE(s.Enabled(C::DigUndo, facts));
    // A click on nothing hides nothing.
    EXPECT_FALSE(s.ApplyPick({}));
}

// Instance 0 is dug first. Showing instance 2 alone makes index 2 the only visible one, and
// toggling back restores the dug state (0 hidden, 1 visible) instead of showing everything.
TEST_F(PartEditStateTest, ShowingTheSelectedInstanceAloneRestoresTheDugState) {
    s.SetMode(TPartEditMode::Dig);
    s.ApplyPick(InstanceAt(0));
    s.SelectInstance(2);
    s.ToggleShowSelectedInstanceOnly();
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(s.Instances()[static_cast<size_t>(i)].visible, i == 2) << i;
    EXPECT_FALSE(s.Enabled(C::DigUndo, facts)) << "no undo while one instance is shown alone";
    s.ToggleShowSelectedInstanceOnly();
    EXPECT_FALSE(s.Instances()[0].visible);
    EXPECT_TRUE(s.Instances()[1].visible);
}

TEST_F(PartEditStateTest, APointBeatsAnInstanceOnlyWhenNearer) {
    s.SetMode(TPartEditMode::Point);
    TPartPickResult both = PointAt(*a, 20);
    both.instance = 1;
    both.instanceDistance = 5; // in front of the point: the instance is the hit
    s.ApplyPick(both);
    EXPECT_TRUE(s.SelectedPoint() == TObjectHandle(a.get()));
    EXPECT_EQ(s.SelectedInstance(), -1) << "a picked point clears the instance selection";

    // A fresh state in None mode, so the point in the same pick is ignored and only the instance
    // can be chosen.
    TPartEditState t(5);
    t.SetMode(TPartEditMode::None);
    t.ApplyPick(both);
    EXPECT_EQ(t.SelectedInstance(), 1) << "points are not picked outside point and bone modes";
    EXPECT_TRUE(t.Instances()[1].highlighted);
    // An empty pick clears both the instance selection and its highlight.
    t.ApplyPick({});
    EXPECT_EQ(t.SelectedInstance(), -1);
    EXPECT_FALSE(t.Instances()[1].highlighted);
}

// In bone mode, picking a and then b makes a the bone start, which enables BoneAdd and maps Insert
// to it. Picking b again clears the start, and Insert falls back to PointAdd.
TEST_F(PartEditStateTest, BoneModeTakesTheStartFromThePreviousPointAndPicksBones) {
    s.SetMode(TPartEditMode::Bone);
    s.ApplyPick(PointAt(*a));
    EXPECT_FALSE(s.Enabled(C::BoneAdd, facts));
    s.ApplyPick(PointAt(*b));
    EXPECT_TRUE(s.BoneStart() == TObjectHandle(a.get()));
    EXPECT_TRUE(s.Enabled(C::BoneAdd, facts));
    EXPECT_EQ(s.CommandForKey({.key = kPartKeyInsert}, facts), C::BoneAdd);
    // Picking the same point twice leaves no start.
    s.ApplyPick(PointAt(*b));
    EXPECT_FALSE(s.BoneStart().Alive());
    EXPECT_EQ(s.CommandForKey({.key = kPartKeyInsert}, facts), C::PointAdd);

    // A pick with only a bone set selects that bone, so Delete maps to BoneDelete.
    TPartPickResult hit;
    hit.bone = TObjectHandle(bone.get());
    s.ApplyPick(hit);
    EXPECT_TRUE(s.SelectedBone() == TObjectHandle(bone.get()));
    EXPECT_EQ(s.CommandForKey({.key = kPartKeyDelete}, facts), C::BoneDelete);
    // Picking a point after a bone makes Delete act on the point again, so the last pick decides
    // the target.
    s.ApplyPick(PointAt(*a));
    EXPECT_EQ(s.CommandForKey({.key = kPartKeyDelete}, facts), C::PointDelete);
}

// No point is pickable in mode None. Passive points (second argument true) are pickable in Bone
// mode but not in Point mode.
TEST_F(PartEditStateTest, PickablePointsFollowModeAndShowSelectedOnly) {
    const TObjectHandle ha(a.get()), hb(b.get());
    EXPECT_FALSE(s.PointPickable(ha, false)) << "mode none";
    s.SetMode(TPartEditMode::Point);
    EXPECT_TRUE(s.PointPickable(ha, false));
    EXPECT_FALSE(s.PointPickable(ha, true)) << "passive points are picked in bone mode only";
    s.SetMode(TPartEditMode::Bone);
    EXPECT_TRUE(s.PointPickable(ha, true));
    s.SelectPoint(ha);
    // With show-selected-only on, only the selected point ha remains pickable and hb is not.
    s.SetShowSelectedPointOnly(true);
    EXPECT_TRUE(s.PointPickable(ha, false));
    EXPECT_FALSE(s.PointPickable(hb, false));
}

// Each config table has five x, y, z triples. SetMoveStep(2) uses the third triple {10, 12, 10}: y
// 12 times NudgeFactor(false, true) gives 1200, a factor of 100. z with no factor gives -10. x 10
// times NudgeFactor(true, true) gives 1, a factor of 0.1.
TEST_F(PartEditStateTest, StepsAndNudges) {
    TConfig config;
    config.moveSteps = {{{1, 1, 1}, {5, 8, 5}, {10, 12, 10}, {20, 24, 20}, {40, 48, 40}}};
    config.angleSteps = {{{1, 1, 1}, {5, 5, 5}, {15, 15, 15}, {30, 30, 30}, {45, 45, 45}}};
    s.SetMode(TPartEditMode::Point);
    // F1+2 with control maps to MoveStep3. F1+4 with alt, or with shift and control, maps to
    // AngleStep5.
    EXPECT_EQ(s.CommandForKey({.key = kPartKeyF1 + 2, .control = true}, facts), C::MoveStep3);
    EXPECT_EQ(s.CommandForKey({.key = kPartKeyF1 + 4, .alt = true}, facts), C::AngleStep5);
    EXPECT_EQ(s.CommandForKey({.key = kPartKeyF1 + 4, .shift = true, .control = true}, facts), C::AngleStep5);
    s.SetMoveStep(2);
    const TVec3D d = s.MoveDelta(C::MoveYPos, config, TPartEditState::NudgeFactor(false, true));
    EXPECT_EQ(d.y, 1200);
    EXPECT_EQ(d.x, 0);
    EXPECT_EQ(s.MoveDelta(C::MoveZNeg, config).z, -10);
    EXPECT_DOUBLE_EQ(s.MoveDelta(C::MoveXPos, config, TPartEditState::NudgeFactor(true, true)).x, 1);
    s.SetAngleStep(3);
    // SetAngleStep(3) uses the fourth triple {30, 30, 30}, negated for TurnXNeg.
    EXPECT_EQ(s.TurnAngles(C::TurnXNeg, config).x, -30);

    s.SelectPoint(TObjectHandle(a.get()));
    EXPECT_TRUE(s.Enabled(C::TurnXPos, facts));
    // A passive selected point disables the turn and reset-rotation commands but can still be
    // moved.
    facts.selectedPointPassive = true;
    EXPECT_FALSE(s.Enabled(C::TurnXPos, facts));
    EXPECT_FALSE(s.Enabled(C::ResetRotation, facts));
    EXPECT_TRUE(s.Enabled(C::MoveXPos, facts));
}

TEST_F(PartEditStateTest, SuggestionModeStaysOffUntilItsDatabaseExists) {
    EXPECT_FALSE(s.Enabled(C::ModeSuggestion, facts));
    facts.suggestionsAvailable = true;
    EXPECT_TRUE(s.Enabled(C::ModeSuggestion, facts));
    // Once suggestions are available, both S and C map to ModeSuggestion.
    EXPECT_EQ(s.CommandForKey({.key = 'S'}, facts), C::ModeSuggestion);
    EXPECT_EQ(s.CommandForKey({.key = 'C'}, facts), C::ModeSuggestion);
}

// Bone mode leaves a as the bone start and b as the selected point. After b is destroyed, Forget
// with an empty handle drops the dead selection but keeps the live start, and PointDelete is
// disabled.
TEST_F(PartEditStateTest, DeletedPointsLeaveTheSelection) {
    s.SetMode(TPartEditMode::Bone);
    s.ApplyPick(PointAt(*a));
    s.ApplyPick(PointAt(*b));
    b.reset();
    s.Forget(TObjectHandle());
    EXPECT_FALSE(s.SelectedPoint().Alive());
    EXPECT_TRUE(s.BoneStart().Alive());
    EXPECT_FALSE(s.Enabled(C::PointDelete, facts));
}

TEST_F(PartEditStateTest, WindowStateRoundTrip) {
    TKQXMLDoc doc;
    TKQXMLElement& e = *doc.AddElement("PartWindow");
    s.SetMode(TPartEditMode::Bone);
    s.SetShowSelectedPointOnly(true);
    s.SetMoveStep(4);
    s.SetAngleStep(0);
    // false writes the state into the element; true, below, reads it back.
    s.Exchange(e, false);
    EXPECT_EQ(e.GetAttribute("partEditMode"), "bone");
    EXPECT_EQ(e.GetAttribute("selHideMode"), "true");
    // A default-constructed state, so the checked values can come only from the element.
    TPartEditState r;
    r.Exchange(e, true);
    EXPECT_EQ(r.Mode(), TPartEditMode::Bone);
    EXPECT_TRUE(r.ShowSelectedPointOnly());
    EXPECT_EQ(r.MoveStep(), 4);
    EXPECT_EQ(r.AngleStep(), 0);
    // r already holds the loaded values. Reading an unknown mode name and step 9 leaves them
    // unchanged instead of resetting them to defaults.
    e.SetAttribute("partEditMode", "sideways");
    e.SetAttribute("curMoveStep", "9");
    r.Exchange(e, true);
    EXPECT_EQ(r.Mode(), TPartEditMode::Bone) << "unknown names keep the mode";
    EXPECT_EQ(r.MoveStep(), 4) << "steps outside 1..5 keep the step";
}

} // namespace
} // namespace qv
