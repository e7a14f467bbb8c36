/*
 * Tests single animation elements. The range clamp is checked for each range mode. Paths,
 * identifiers and value texts are derived from the item name and the kind. The tests cover
 * snapping, change checks that clamp and ask the fake animation for an update, binding to a value
 * record and reading its range and rest, refusal of writes while the record is disabled, and
 * locking while the animation runs. Link chains send value, rest and animation writes to the
 * element at the end of the chain.
 */
#include "anim/ani_elements.h"
#include "anim/element_kinds.h"
#include "anim_fixture.h"
#include "model/value_records.h"

#include <gtest/gtest.h>

#include <cmath>

namespace qv {
namespace {

using test::FakeAnimation;
using test::FakeItem;

struct ClampCase {
    uint8_t mode;
    double min, max, value, expected;
};

class ClampTest : public ::testing::TestWithParam<ClampCase> {};

TEST_P(ClampTest, HoldsTheValueToTheRange) {
    const ClampCase& c = GetParam();
    EXPECT_DOUBLE_EQ(AniClampToRange(c.mode, c.min, c.max, c.value), c.expected);
}

// rmMin only raises and rmMax only lowers. rmMod wraps into the range with the max included: 370
// in 0..360 gives 10, -10 gives 350, 360 stays 360, and 725 gives 5. In -180..180, 200 gives -160.
// A zero-width range of 5..5 yields 5 for any value.
INSTANTIATE_TEST_SUITE_P(
    Modes, ClampTest,
    ::testing::Values(ClampCase{rmUnrestricted, 0, 1, 5, 5}, ClampCase{rmMinMax, -90, 90, 120, 90},
                      ClampCase{rmMinMax, -90, 90, -100, -90}, ClampCase{rmMinMax, -90, 90, 45, 45},
                      ClampCase{rmMin, 0, 10, -1, 0}, ClampCase{rmMin, 0, 10, 20, 20},
                      ClampCase{rmMax, 0, 10, 20, 10}, ClampCase{rmMax, 0, 10, -20, -20},
                      ClampCase{rmMod, 0, 360, 370, 10}, ClampCase{rmMod, 0, 360, -10, 350},
                      ClampCase{rmMod, 0, 360, 360, 360}, ClampCase{rmMod, 0, 360, 725, 5},
                      ClampCase{rmMod, -180, 180, 200, -160}, ClampCase{rmMod, -180, 180, 190, -170},
                      ClampCase{rmMod, 5, 5, 12, 5}, ClampCase{rmMod, 5, 5, -3, 5}));

struct Elements : ::testing::Test {
    FakeAnimation animation;
    FakeItem item{"Speed"};
    TAniElmSetup valueSetup{.kind = ekVariableValue, .category = ecVariable};
};

// The path joins the item name and the element name with a dot. The identifier drops the dots and
// spaces and capitalises each word, so "Bob.joint.Neck" with "angle.x" gives "BobJointNeckAngleX",
// and "my var" gives "MyVarValue".
TEST_F(Elements, NamesPathsAndIdentifiers) {
    FakeItem joint("Bob.joint.Neck");
    TAniElmAna angle(animation, joint, {.kind = ekJointAngle, .component = "x"});
    TAniElmBin active(animation, joint, {.kind = ekLightActive, .category = ecLight});
    TAniElmAna value(animation, item, valueSetup);
    EXPECT_EQ(angle.GetElementName(), "angle.x");
    EXPECT_EQ(angle.GetPath(), "Bob.joint.Neck.angle.x");
    EXPECT_EQ(angle.GetIdentifier(), "BobJointNeckAngleX");
    EXPECT_EQ(active.GetElementName(), "active");
    EXPECT_EQ(value.GetPath(), "Speed.value");
    EXPECT_EQ(value.GetIdentifier(), "SpeedValue");
    item.name = "my var";
    EXPECT_EQ(value.GetIdentifier(), "MyVarValue");
}

// The text is rounded to four decimals, so -1.23456 gives -1.2346. The separator argument replaces
// the dot.
TEST_F(Elements, ValueTextsUseFourDecimalsAndTheGivenSeparator) {
    TAniElmAna a(animation, item, valueSetup);
    a.SetValue(-1.23456);
    EXPECT_EQ(a.GetValueText(), "-1.2346");
    EXPECT_EQ(a.GetValueText(','), "-1,2346");
    TAniElmBin b(animation, item, valueSetup);
    EXPECT_EQ(b.GetValueText(), "false");
    b.SetValue(true);
    EXPECT_EQ(b.GetValueText(), "true");
}

// The value is rounded to the nearest multiple of the step. 22.4/15 is 1.49, which gives 15.
// 22.6/15 is 1.51, which gives 30. -7/5 is -1.4, which gives -5. A step of 0 keeps the value, with
// no NaN from the division.
TEST_F(Elements, SnapRoundsToTheStepAndAZeroStepKeepsTheValue) {
    TAniElmAna a(animation, item, valueSetup);
    for (auto [value, step, expected] :
         {std::tuple{22.4, 15.0, 15.0}, {22.6, 15.0, 30.0}, {-7.0, 5.0, -5.0}, {22.4, 0.0, 22.4}}) {
        a.SetValue(value);
        a.Snap(step);
        EXPECT_DOUBLE_EQ(a.Value(), expected) << value << " by " << step;
        EXPECT_FALSE(std::isnan(a.Value()));
    }
}

// 120 is clamped to 90 and stored as the previous value, and one update is requested. Later, 150
// clamps back to the same 90, so no update follows. The flag passed here decides Driven: false
// sets it and true clears it.
TEST_F(Elements, CheckChangeClampsAndAsksForAnUpdateOnlyWhenTheValueMoved) {
    TAniElmAna a(animation, item, valueSetup);
    a.SetOwnRange(rmMinMax, -90, 90);
    a.SetValue(120);
    a.CheckChange(false);
    EXPECT_EQ(a.Value(), 90);
    EXPECT_EQ(a.PreviousValue(), 90);
    EXPECT_EQ(animation.updates, 1);
    EXPECT_TRUE(a.Driven());
    a.SetValue(150);
    a.CheckChange(true);
    EXPECT_EQ(a.Value(), 90);
    EXPECT_EQ(animation.updates, 1);
    EXPECT_FALSE(a.Driven());
}

// Once the record is disabled, neither an animation write nor a binary change check reaches the
// record. The record keeps 3, the flags keep their value, and the element reports itself as
// locked.
TEST_F(Elements, ADisabledElementRefusesEveryWrite) {
    TDoubleValueObjData record(nullptr, TDoubleValueObjData::kFull, false, {.value = 3}, "", nullptr);
    TAniElmAna a(animation, item, valueSetup);
    ASSERT_TRUE(a.BindToData(record));
    a.SetValue(3);
    a.StorePrevious();
    record.SetEnabled(false);
    a.SetValue(50);
    a.SetByAnimation(&animation);
    EXPECT_EQ(record.Value(), 3);
    EXPECT_TRUE(a.IsLocked());
    TBoolValueObjData flags(nullptr, TBoolValueObjData::kFull, "", nullptr);
    TAniElmBin b(animation, item, valueSetup);
    ASSERT_TRUE(b.BindToData(flags));
    b.StorePrevious();
    flags.SetEnabled(false);
    b.SetValue(false);
    b.CheckChange(false);
    EXPECT_TRUE(flags.Value());
}

// A double element will not bind to a bool record. Once bound, the record's rmMod range turns 370
// into 10 on a user write, which notifies the item once. ResetReferences unbinds the element, so
// 99 no longer reaches the record.
TEST_F(Elements, BoundElementsUseTheRecordFields) {
    TDoubleValueObjData record(nullptr, TDoubleValueObjData::kFull, false,
                               {.rangeMode = rmMod, .min = 0, .max = 360}, "", nullptr);
    TAniElmAna a(animation, item, valueSetup);
    EXPECT_FALSE(a.HasRest());
    TBoolValueObjData wrong(nullptr, TBoolValueObjData::kFull, "", nullptr);
    EXPECT_FALSE(a.BindToData(wrong));
    ASSERT_TRUE(a.BindToData(record));
    record.SetRest(45);
    a.SetValue(370);
    a.SetByUser();
    EXPECT_EQ(record.Value(), 10);
    EXPECT_EQ(item.changes, 1);
    a.LoadRestAndCheck(true);
    EXPECT_EQ(record.Value(), 45);
    a.SetValue(20);
    a.StoreRest();
    EXPECT_EQ(record.Rest(), 20);
    a.ResetReferences();
    a.SetValue(99);
    EXPECT_EQ(record.Value(), 20);
}

// Two notifications after the same enable change report it to the animation only once, while the
// item hears of both.
TEST_F(Elements, AnEnableChangeIsReportedOnce) {
    TBoolValueObjData flags(nullptr, TBoolValueObjData::kFull, "", nullptr);
    TAniElmBin b(animation, item, valueSetup);
    b.BindToData(flags);
    b.StorePrevious();
    flags.SetEnabled(false);
    b.NotifyChanged();
    b.NotifyChanged();
    EXPECT_EQ(animation.enableNotices, 1);
    EXPECT_EQ(item.changes, 2);
}

// A driven element is locked only while the animation runs, and CheckChange(true) clears the lock
// again.
TEST_F(Elements, DrivenElementsLockOnlyWhileTheAnimationRuns) {
    TAniElmAna a(animation, item, valueSetup);
    a.SetValue(1);
    a.CheckChange(false);
    EXPECT_FALSE(a.IsLocked());
    animation.running = true;
    EXPECT_TRUE(a.IsLocked());
    a.CheckChange(true);
    EXPECT_FALSE(a.IsLocked());
}

// With a linked to b and b linked to c, writes through a land in c's record. StoreRest on a stores
// into r3 and leaves r1 at 0. After b pops its link, a's chain ends at b, so ApplyRest writes r2.
// Popping an empty stack leaves LinkTop at -1.
TEST_F(Elements, LinksRedirectRestAndAnimationWritesAndPopInOrder) {
    FakeItem other("Other"), third("Third");
    TDoubleValueObjData r1(nullptr, TDoubleValueObjData::kFull, false, {}, "", nullptr);
    TDoubleValueObjData r2(nullptr, TDoubleValueObjData::kFull, false, {}, "", nullptr);
    TDoubleValueObjData r3(nullptr, TDoubleValueObjData::kFull, false, {}, "", nullptr);
    TAniElmAna a(animation, item, valueSetup), b(animation, other, valueSetup),
        c(animation, third, valueSetup);
    a.BindToData(r1);
    b.BindToData(r2);
    c.BindToData(r3);
    a.PopLink(); // nothing to pop
    EXPECT_EQ(a.LinkTop(), -1);
    a.PushLink(b);
    b.PushLink(c);
    EXPECT_EQ(a.ResolvedValueRef(), r3.ValueRef());
    *a.ResolvedValueRef() = 7;
    a.SetByAnimation(nullptr);
    EXPECT_EQ(c.PreviousValue(), 7);
    a.StoreRest();
    EXPECT_EQ(r3.Rest(), 7);
    EXPECT_EQ(r1.Rest(), 0);
    r3.SetRest(2);
    a.ApplyRest();
    EXPECT_EQ(r3.Value(), 2);
    b.PopLink();
    a.ApplyRest();
    EXPECT_EQ(r2.Value(), r2.Rest());
    a.PopLink();
    EXPECT_EQ(&a.Resolved(), &a);
}

// kAniElmKindCount is one past the last kind, and looking it up gives an empty name.
TEST(ElementKinds, TableMatchesThePathWordsAndClasses) {
    EXPECT_EQ(AniElmKind(ekCharacterRecHide).name, "recHide");
    EXPECT_EQ(AniElmKind(ekCameraLookAt).category, ecCamera);
    EXPECT_EQ(AniElmKind(ekLightActive).valueClass, TAniValueClass::Binary);
    EXPECT_EQ(AniElmKind(ekVariableValue).name, "value");
    EXPECT_EQ(AniElmKind(kAniElmKindCount).name, "");
}

} // namespace
} // namespace qv
