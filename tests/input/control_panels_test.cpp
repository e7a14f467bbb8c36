// Control panels: controls driving analogue and binary elements, placeholders, poses (store, apply,
// delete), the stored form and its round trip, joystick axes feeding a group's controls.
#include "tests/anim/anim_bench.h"

#include "anim/ani_elements.h"
#include "foundation/xml_document.h"
#include "input/control_panels.h"
#include "input/joystick_profile.h"

namespace qv::test {
namespace {

class ControlPanelsTest : public AnimBench {
protected:
    ControlPanelsTest() {
        a = &NewVariable("A");
        a->Value().SetMin(-90);
        a->Value().SetMax(90);
        a->Value().SetValue(0);
        b = &static_cast<TBinVariable&>(animation->Variables().Binary().AddVariable());
        b->SetItemName("B");
        c = &NewVariable("C");
        c->Value().SetMin(0);
        c->Value().SetMax(10);
        animation->Elements().MarkNamesDirty();
    }
    TAniElmAna& A() { return a->AnaElement(); }
    TAniElmBin& B() { return b->BinElement(); }
    TAniElmAna& C() { return c->AnaElement(); }
    TElementRegistry& R() { return animation->Elements(); }
    // Panel "Desk", group "Arms": A, a placeholder, B, C.
    TControlGroup& MakeGroup(TControlPanelSet& set) {
        TControlGroup& g = set.AddPanel("Desk").AddGroup("Arms");
        g.AddControl(R(), &A(), 0x00FF0000);
        g.AddControl(R(), nullptr, 0);
        g.AddControl(R(), &B(), 0x0000FF00);
        g.AddControl(R(), &C(), 0);
        return g;
    }

    TAnaVariable *a = nullptr, *c = nullptr;
    TBinVariable* b = nullptr;
};

TEST_F(ControlPanelsTest, InputDrivesAnalogueAndBinaryElements) {
    TControlPanelSet set;
    TControlGroup& g = MakeGroup(set);
    EXPECT_EQ(g.At(0).Kind(), ckAnalogue);
    EXPECT_EQ(g.At(1).Kind(), ckPlaceholder);
    EXPECT_EQ(g.At(2).Kind(), ckBinary);

    g.At(0).SetFromInput(0.6);
    EXPECT_DOUBLE_EQ(A().Value(), 18.0);
    g.At(0).SetFromInput(0.0);
    EXPECT_DOUBLE_EQ(A().Value(), -90.0);

    struct Step {
        bool before;
        double x;
        bool after;
    };
    for (const Step& s : {Step{false, 0.5, false}, Step{true, 0.5, true}, Step{false, 0.8, true},
                          Step{true, 0.2, false}, Step{true, 0.25, true}, Step{false, 0.75, false}}) {
        B().SetValue(s.before);
        g.At(2).SetFromInput(s.x);
        EXPECT_EQ(B().Value(), s.after) << "fed " << s.x;
    }

    // Sheets: relative adds the delta to x; otherwise as the input.
    g.At(3).SetFromSheet(true, 2.0, 3.0);
    EXPECT_DOUBLE_EQ(C().Value(), 5.0);
    g.At(3).SetFromSheet(false, 2.0, 0.5);
    EXPECT_DOUBLE_EQ(C().Value(), 5.0);
    g.At(3).SetFromSheet(false, 0.0, 0.1);
    EXPECT_DOUBLE_EQ(C().Value(), 1.0);

    // A placeholder ignores everything.
    g.At(1).SetFromInput(1.0);
    g.At(1).PoseValue(0, true);
    EXPECT_EQ(g.At(1).Element(), nullptr);

    // The board's edits are held to the element's range.
    g.At(0).SetAnalogue(200);
    EXPECT_DOUBLE_EQ(A().Value(), AniClampToRange(A().RangeMode(), -90, 90, 200));
    g.At(0).SetAnalogue(45);
    EXPECT_DOUBLE_EQ(A().Value(), 45.0);
    g.At(2).SetBinary(true);
    EXPECT_TRUE(B().Value());
}

TEST_F(ControlPanelsTest, JoystickAxesFeedTheControlsInOrder) {
    TControlPanelSet set;
    TControlGroup& g = MakeGroup(set);
    TJoystickProfile p;
    p.active = true;
    p.axisCount = 4;
    p.axes[0].value = 1.0;
    p.axes[1].value = 0.9; // the placeholder's axis goes nowhere
    p.axes[2].value = 0.9;
    p.axes[3].value = 0.5;
    g.DriveFrom(p);
    EXPECT_DOUBLE_EQ(A().Value(), 90.0);
    EXPECT_TRUE(B().Value());
    EXPECT_DOUBLE_EQ(C().Value(), 5.0);

    p.active = false;
    p.axes[0].value = 0.0;
    g.DriveFrom(p);
    EXPECT_DOUBLE_EQ(A().Value(), 90.0);

    EXPECT_EQ(set.FindGroup("desk:ARMS"), &g);
    EXPECT_EQ(set.FindGroup("pkg:anim:Desk:Arms"), &g);
    EXPECT_EQ(set.FindGroup("Desk:Legs"), nullptr);
    EXPECT_EQ(set.FindGroup("Arms"), nullptr);
}

TEST_F(ControlPanelsTest, PosesAreStoredAppliedAndDeleted) {
    TControlPanelSet set;
    TControlGroup& g = MakeGroup(set);
    A().SetValue(10);
    B().SetValue(true);
    C().SetValue(1);
    g.AddPose("Rest");
    g.CapturePose(0);
    A().SetValue(-20);
    B().SetValue(false);
    C().SetValue(2);
    g.AddPose("Wave");
    g.CapturePose(1);
    g.AddPose("Bow");
    EXPECT_EQ(g.At(0).Poses().size(), 3u);
    EXPECT_EQ(g.At(1).Poses().size(), 3u);

    EXPECT_EQ(g.FindPose("wave"), 1);
    EXPECT_EQ(g.FindPose("WAVE"), 1);
    EXPECT_EQ(g.FindPose("Jump"), -1);

    g.ApplyPose(0);
    EXPECT_DOUBLE_EQ(A().Value(), 10.0);
    EXPECT_TRUE(B().Value());
    EXPECT_DOUBLE_EQ(C().Value(), 1.0);
    g.ApplyPose(1);
    EXPECT_DOUBLE_EQ(A().Value(), -20.0);
    EXPECT_FALSE(B().Value());
    EXPECT_DOUBLE_EQ(C().Value(), 2.0);

    // Deleting the first pose moves "Wave" to index 0 in the names and in every control.
    g.DeletePose(0);
    ASSERT_EQ(g.PoseCount(), 2);
    EXPECT_EQ(g.PoseNames()[0], "Wave");
    EXPECT_EQ(g.At(0).Poses().size(), 2u);
    A().SetValue(0);
    g.ApplyPose(0);
    EXPECT_DOUBLE_EQ(A().Value(), -20.0);
    g.DeletePose(7); // nothing
    EXPECT_EQ(g.PoseCount(), 2);

    // A control added later holds a value per pose, its element's current one.
    TControl& extra = g.AddControl(R(), &C(), 0);
    EXPECT_EQ(extra.Poses().size(), 2u);
    EXPECT_DOUBLE_EQ(extra.Poses()[1].ana, C().Value());

    // Reset: every element back to its rest value.
    a->Value().SetRest(5);
    g.Reset();
    EXPECT_DOUBLE_EQ(A().Value(), 5.0);
}

TEST_F(ControlPanelsTest, StoredFormRoundTrips) {
    TControlPanelSet set;
    TControlGroup& g = MakeGroup(set);
    for (const char* pose : {"One", "Two", "Three"})
        g.AddPose(pose);
    A().SetValue(12.5);
    B().SetValue(true);
    g.CapturePose(2);
    set.At(0).AddGroup("Empty");

    TKQXMLDoc doc;
    TKQXMLElement* root = doc.AddElement("controlPanels");
    root->AddElement("keepMe");
    set.Write(*root);
    EXPECT_NE(root->FindChild("keepMe"), nullptr);

    const TKQXMLElement* panel = root->FindChild("controlPanel");
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->GetAttribute("name"), "Desk");
    const TKQXMLElement* group = panel->FindChild("controlGroups")->FindChild("controlGroup");
    EXPECT_EQ(group->GetAttribute("name"), "Arms");
    std::vector<TKQXMLElement*> poses, controls;
    group->FindChild("Poses")->ChildrenNamed("Pose", poses);
    ASSERT_EQ(poses.size(), 3u);
    EXPECT_EQ(poses[2]->GetAttribute("name"), "Three");
    group->FindChild("controls")->ChildrenNamed("control", controls);
    ASSERT_EQ(controls.size(), 4u);

    EXPECT_EQ(controls[0]->GetAttribute("aniElmName"), "A.value");
    EXPECT_EQ(controls[0]->GetAttribute("tagColor"), "0x00FF0000");
    std::vector<TKQXMLElement*> values;
    controls[0]->FindChild("PoseValues")->ChildrenNamed("PoseValue", values);
    ASSERT_EQ(values.size(), 3u);
    for (const TKQXMLElement* v : values) {
        EXPECT_NE(v->FindAttribute("anaValue"), nullptr);
        EXPECT_EQ(v->FindAttribute("binValue"), nullptr);
    }
    EXPECT_EQ(values[2]->GetAttribute("anaValue"), "12.5000");

    EXPECT_EQ(controls[1]->GetAttribute("aniElmName"), "dummy");
    EXPECT_EQ(controls[1]->FindAttribute("tagColor"), nullptr);

    values.clear();
    controls[2]->FindChild("PoseValues")->ChildrenNamed("PoseValue", values);
    ASSERT_EQ(values.size(), 3u);
    EXPECT_EQ(values[0]->FindAttribute("anaValue"), nullptr);
    EXPECT_EQ(values[0]->GetAttribute("binValue"), "false");
    EXPECT_EQ(values[2]->GetAttribute("binValue"), "true");

    // Read back and resolved: the same controls, the same stored text.
    TControlPanelSet back;
    back.Read(*root);
    back.ResolveReferences(R());
    ASSERT_EQ(back.Count(), 1);
    ASSERT_EQ(back.At(0).Count(), 2);
    TControlGroup& g2 = back.At(0).At(0);
    ASSERT_EQ(g2.Count(), 4);
    EXPECT_EQ(g2.At(0).Element(), &A());
    EXPECT_EQ(g2.At(1).Kind(), ckPlaceholder);
    EXPECT_EQ(g2.At(2).Element(), &B());
    EXPECT_EQ(g2.At(0).TagColor(), 0x00FF0000u);
    EXPECT_DOUBLE_EQ(g2.At(0).Poses()[2].ana, 12.5);
    EXPECT_TRUE(g2.At(2).Poses()[2].bin);
    TKQXMLDoc doc2;
    TKQXMLElement* root2 = doc2.AddElement("controlPanels");
    root2->AddElement("keepMe");
    back.Write(*root2);
    EXPECT_EQ(root2->ToString(), root->ToString());
}

TEST_F(ControlPanelsTest, ReadingFitsPoseValuesAndMakesPlaceholders) {
    TKQXMLDoc doc;
    ASSERT_EQ(doc.Parse(R"(<controlPanels><controlPanel name="P"><controlGroups>
        <controlGroup name="G"><Poses><Pose name="x"/><Pose name="y"/></Poses><controls>
          <control aniElmName="a.VALUE"><PoseValues><PoseValue anaValue="1"/><PoseValue anaValue="2"/>
            <PoseValue anaValue="3"/></PoseValues></control>
          <control aniElmName="Nobody.value"/>
          <control/>
          <control aniElmName="dummy" tagColor="0x000000FF"/>
        </controls></controlGroup></controlGroups></controlPanel></controlPanels>)"),
              kXmlOk);
    TControlPanelSet set;
    set.Read(*doc.FirstChild());
    TControlGroup& g = set.At(0).At(0);
    ASSERT_EQ(g.Count(), 4);
    EXPECT_EQ(g.At(3).Kind(), ckPlaceholder); // at once
    EXPECT_EQ(g.At(0).Kind(), ckUnresolved);
    set.ResolveReferences(R());
    EXPECT_EQ(g.At(0).Kind(), ckAnalogue);
    EXPECT_EQ(g.At(0).Path(), "A.value"); // refreshed from the element
    EXPECT_EQ(g.At(1).Kind(), ckPlaceholder);
    EXPECT_EQ(g.At(2).Kind(), ckPlaceholder);
    for (int i = 0; i < g.Count(); ++i)
        EXPECT_EQ(g.At(i).Poses().size(), 2u) << i;
    g.ApplyPose(1);
    EXPECT_DOUBLE_EQ(A().Value(), 2.0);
}

TEST_F(ControlPanelsTest, ControlsFollowRenamesAndForgetRemovedElements) {
    TControlPanelSet set;
    TControlGroup& g = MakeGroup(set);
    a->SetItemName("Arm");
    animation->Elements().MarkNamesDirty();
    EXPECT_EQ(g.At(0).Element(), &A());
    EXPECT_EQ(g.At(0).Path(), "Arm.value");

    animation->Elements().UnregisterItemElements(*c);
    EXPECT_EQ(g.At(3).Element(), nullptr);
    EXPECT_EQ(g.At(3).Path(), "");
    EXPECT_EQ(g.At(3).TagColor(), 0u);
    g.At(3).SetFromInput(1.0); // ignored
}

} // namespace
} // namespace qv::test
