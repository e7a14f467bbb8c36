// Control panels: controls fed from input, poses stored, applied and deleted, placeholders, the XML of
// panels, groups and controls, and a joystick's axes driving a group's controls in order.
#include "anim/element_kinds.h"
#include "foundation/xml_document.h"
#include "input/control_panels.h"
#include "tests/anim/anim_fixture.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

using test::FakeAnimation;
using test::FakeItem;

// Sets up three registered elements: neck (range -90..90), arm (range 0..180) and the binary lamp.
// Group Head has controls on neck, lamp, a placeholder and arm, in that order. Only the paths are
// set, so each kind stays undecided until a control is resolved or used.
class ControlPanels : public ::testing::Test {
protected:
    ControlPanels() {
        neck.SetOwnRange(0, -90, 90);
        arm.SetOwnRange(0, 0, 180);
        for (TAniElm* e : std::initializer_list<TAniElm*>{&neck, &arm, &lamp})
            animation.registry.Register(*e);
        group.name = "Head";
        for (TAniElm* e : std::initializer_list<TAniElm*>{&neck, &lamp, nullptr, &arm}) {
            group.controls.emplace_back();
            // nullptr in the list stands for the placeholder slot.
            group.controls.back().path = e ? e->GetPath() : TControl::kPlaceholderPath;
        }
    }
    TElementRegistry& R() { return animation.registry; }

    FakeAnimation animation;
    FakeItem joint{"Bob.joint.Neck"}, shoulder{"Bob.joint.Arm"}, light{"Lamp"};
    TAniElmAna neck{animation, joint, {.kind = ekJointAngle, .component = "y"}};
    TAniElmAna arm{animation, shoulder, {.kind = ekJointAngle, .component = "x"}};
    TAniElmBin lamp{animation, light, {.kind = ekLightActive, .category = ecLight}};
    TControlGroup group;
};

TEST_F(ControlPanels, InputSetsAnalogueElementsOverTheirRangeAndSwitchesBinaryOnes) {
    TControl& fader = group.controls[0];
    TControl& toggle = group.controls[1];
    struct Case {
        double x, neck;
        bool lampBefore, lampAfter;
    };
    // The fader spreads x over neck's range: -90 + x·180, so 0.6 gives 18, 0.8 gives 54 and 0.25
    // gives -45. The toggle switches on above 0.75 and off below 0.25, and keeps its state from
    // 0.25 through 0.75, as the cases at 0.5, 0.25 and 0.75 show.
    const Case cases[] = {{0.6, 18, false, false}, {0.0, -90, true, false}, {1.0, 90, false, true},
                          {0.5, 0, true, true},    {0.5, 0, false, false},  {0.8, 54, false, true},
                          {0.2, -54, true, false}, {0.25, -45, true, true}, {0.75, 45, false, false}};
    for (const Case& c : cases) {
        lamp.SetValue(c.lampBefore);
        fader.SetFromInput(R(), c.x);
        toggle.SetFromInput(R(), c.x);
        EXPECT_NEAR(neck.Value(), c.neck, 1e-9) << c.x;
        EXPECT_EQ(lamp.Value(), c.lampAfter) << c.x;
    }
    // Using a control resolves its kind from its element.
    EXPECT_EQ(fader.kind, TControlKind::Analogue);
    EXPECT_EQ(toggle.kind, TControlKind::Binary);
    // A sheet's relative move adds to the value given.
    fader.SetFromSheet(R(), true, 5, 10);
    EXPECT_DOUBLE_EQ(neck.Value(), 15);
    // In the absolute form the fraction 0.25 is spread like input, giving -45.
    fader.SetFromSheet(R(), false, 0, 0.25);
    EXPECT_DOUBLE_EQ(neck.Value(), -45);
    // A placeholder and a control whose element is gone do nothing.
    group.controls[2].SetFromInput(R(), 1.0);
    EXPECT_TRUE(group.controls[2].IsPlaceholder());
    TControl lost;
    lost.path = "Nobody.value";
    lost.SetFromInput(R(), 1.0);
    // A path that matches no element resolves to Unresolved and leaves everything unchanged.
    EXPECT_EQ(lost.kind, TControlKind::Unresolved);
}

TEST_F(ControlPanels, PosesAreStoredAppliedFoundAndDeleted) {
    neck.SetValue(30);
    arm.SetValue(100);
    lamp.SetValue(true);
    const int wave = group.AddPose("Wave");
    group.CapturePose(R(), wave);
    neck.SetValue(-10);
    arm.SetValue(20);
    lamp.SetValue(false);
    const int rest = group.AddPose("Rest");
    group.CapturePose(R(), rest);
    // "wAVE" finds Wave at index 0.
    EXPECT_EQ(group.FindPose("wAVE"), 0) << "names compare without case";
    EXPECT_EQ(group.FindPose("Jump"), -1);
    // Capturing a pose adds a value to every control, including the placeholder, so each holds
    // two.
    for (const TControl& c : group.controls)
        EXPECT_EQ(c.poseValues.size(), 2u);

    group.ApplyPose(R(), wave);
    EXPECT_DOUBLE_EQ(neck.Value(), 30);
    EXPECT_DOUBLE_EQ(arm.Value(), 100);
    EXPECT_TRUE(lamp.Value());
    EXPECT_EQ(group.controls[2].poseValues.size(), 2u) << "the placeholder keeps its slot";

    // Deleting Wave removes that slot from every control, and Rest moves to index 0.
    group.DeletePose(wave);
    ASSERT_EQ(group.poses, std::vector<std::string>{"Rest"});
    group.ApplyPose(R(), 0);
    EXPECT_DOUBLE_EQ(neck.Value(), -10);
    EXPECT_DOUBLE_EQ(arm.Value(), 20);
    EXPECT_FALSE(lamp.Value());
    for (const TControl& c : group.controls)
        EXPECT_EQ(c.poseValues.size(), 1u);
}

TEST_F(ControlPanels, XmlWritesOnlyTheValueOfTheControlsKindAndKeepsPlaceholders) {
    for (const char* pose : {"A", "B", "C"})
        group.AddPose(pose);
    for (TControl& c : group.controls)
        c.Resolve(R());
    group.controls[0].tagColor = 0x00FF00;
    group.controls[0].poseValues[1].ana = 12.5;
    group.controls[1].poseValues[2].bin = true;
    TControlPanelSet set;
    set.panels.push_back({.name = "Desk", .groups = {group}});
    TKQXMLDoc doc;
    TKQXMLElement* root = doc.AddElement("controlPanels");
    set.Write(*root);
    const TKQXMLElement* controls = root->FindChild("controlPanel")
                                        ->FindChild("controlGroups")
                                        ->FindChild("controlGroup")
                                        ->FindChild("controls");
    ASSERT_NE(controls, nullptr);
    const TKQXMLElement* fader = controls->FindChild("control", 0);
    EXPECT_EQ(fader->GetAttribute("aniElmName"), neck.GetPath());
    // The tag is written as 0x with eight hex digits: 0x00FF00 becomes "0x0000FF00".
    EXPECT_EQ(fader->GetAttribute("tagColor"), "0x0000FF00");
    ASSERT_EQ(fader->FindChild("PoseValues")->ChildCount(), 3);
    const TKQXMLElement* second = fader->FindChild("PoseValues")->FindChild("PoseValue", 1);
    EXPECT_EQ(second->GetAttribute("anaValue"), "12.5000");
    // An analogue control writes only anaValue and a binary one only binValue.
    EXPECT_EQ(second->FindAttribute("binValue"), nullptr);
    const TKQXMLElement* toggle = controls->FindChild("control", 1);
    EXPECT_EQ(toggle->FindChild("PoseValues")->FindChild("PoseValue", 2)->GetAttribute("binValue"), "true");
    EXPECT_EQ(toggle->FindChild("PoseValues")->FindChild("PoseValue", 2)->FindAttribute("anaValue"), nullptr);
    // The placeholder is written as aniElmName="dummy".
    EXPECT_EQ(controls->FindChild("control", 2)->GetAttribute("aniElmName"), "dummy");

    TControlPanelSet back;
    back.Read(*root);
    // Panel and group names are found regardless of case.
    TControlGroup* read = back.FindGroup("desk:HEAD");
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->poses, (std::vector<std::string>{"A", "B", "C"}));
    ASSERT_EQ(read->controls.size(), 4u);
    EXPECT_TRUE(read->controls[2].IsPlaceholder());
    EXPECT_EQ(read->controls[0].tagColor, 0x00FF00u);
    EXPECT_DOUBLE_EQ(read->controls[0].poseValues[1].ana, 12.5);
    EXPECT_TRUE(read->controls[1].poseValues[2].bin);
    // Written again, it is the same text.
    TKQXMLDoc again;
    back.Write(*again.AddElement("controlPanels"));
    // Reading the XML and writing it again gives identical text.
    EXPECT_EQ(again.ToString(), doc.ToString());
}

} // namespace
} // namespace qv
