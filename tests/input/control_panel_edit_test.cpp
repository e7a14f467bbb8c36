// The control panel editor's working copy: the lists it shows, adding, moving, colouring and deleting
// records, group names, and the copy applied position by position (pose values stay with the place).
#include "anim/element_kinds.h"
#include "app/message_keys.h"
#include "input/control_panel_edit.h"
#include "input/control_panels.h"
#include "model/object_data.h"
#include "tests/anim/anim_fixture.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

using test::FakeAnimation;
using test::FakeItem;

// The fixture builds a panel with group "A", whose three analogue controls hold one pose each, and
// group "B", which holds only a placeholder; the registry resolves the three element paths.
class ControlPanelEdit : public ::testing::Test {
protected:
    ControlPanelEdit() {
        // Each element gets the range set by SetOwnRange(0, -90, 90) and is registered, so its
        // path resolves as a bound line.
        for (TAniElmAna* e : {&x, &y, &z}) {
            e->SetOwnRange(0, -90, 90);
            animation.registry.Register(*e);
        }
        // Group A: x, y, z with one pose (10, 20, 30); group B: a placeholder.
        TControlGroup& a = panel.groups.emplace_back();
        a.name = "A";
        a.poses = {"Rest"};
        // The pose values rise by 10 per control: x holds 10, y 20 and z 30.
        double v = 10;
        for (TAniElmAna* e : {&x, &y, &z}) {
            TControl& c = a.controls.emplace_back();
            c.path = e->GetPath();
            c.tagColor = 0x0000FF;
            c.poseValues = {{v, false}};
            v += 10;
        }
        TControlGroup& b = panel.groups.emplace_back();
        b.name = "B";
        // B's only control is a placeholder with kPlaceholderPath, listed as "Dummy".
        b.controls.emplace_back().path = TControl::kPlaceholderPath;
        b.controls.back().kind = TControlKind::Placeholder;
    }
    TElementRegistry& R() { return animation.registry; }
    // Gives the line text of each used record of the model's current group, in row order.
    std::vector<std::string> Lines(const TControlPanelEditModel& m) const {
        std::vector<std::string> lines;
        for (size_t i = 0; i < m.Used().size(); ++i)
            lines.push_back(m.LineText(static_cast<int>(i)));
        return lines;
    }
    static std::vector<std::string> Paths(const TControlGroup& g) {
        std::vector<std::string> paths;
        for (const TControl& c : g.controls)
            paths.push_back(c.path);
        return paths;
    }

    FakeAnimation animation;
    FakeItem item{"Bob.joint.Neck"};
    // All three elements are components of one joint item and differ only by component.
    TAniElmAna x{animation, item, {.kind = ekJointAngle, .component = "x"}};
    TAniElmAna y{animation, item, {.kind = ekJointAngle, .component = "y"}};
    TAniElmAna z{animation, item, {.kind = ekJointAngle, .component = "z"}};
    TControlPanel panel;
};

TEST_F(ControlPanelEdit, OpensOnTheGivenGroupAndListsWhatItDoesNotUse) {
    // The third argument opens the model on group 1, "B"; the fourth is the default tag colour.
    TControlPanelEditModel m(panel, R(), 1, 0);
    EXPECT_EQ(m.CurrentGroup(), 1);
    EXPECT_EQ(Lines(m), (std::vector<std::string>{"Dummy"}));
    const std::vector<TAniElm*> listed{&x, &y, &z};
    // Group B uses none of x, y and z, so all three are offered.
    EXPECT_EQ(m.Available(listed).size(), 3u);
    m.SelectGroup(0);
    EXPECT_EQ(Lines(m), (std::vector<std::string>{x.GetPath(), y.GetPath(), z.GetPath()}));
    EXPECT_TRUE(m.Available(listed).empty());
    // A deleted control's element comes back only when the filter lists it.
    m.Delete({2});
    EXPECT_TRUE(m.Available({&x, &y}).empty());
    EXPECT_EQ(m.Available(listed), (std::vector<TAniElm*>{&z}));
}

TEST_F(ControlPanelEdit, EditingXYZDownToYZKeepsThePoseValuesWithTheirPlace) {
    TControlPanelEditModel m(panel, R(), 0, 0);
    // Pose values go with the position, not the element: after x at row 0 is deleted, y takes row
    // 0 and the value 10, and z takes 20.
    m.Delete({0});
    m.Apply(panel);
    ASSERT_EQ(panel.groups.size(), 2u);
    const TControlGroup& a = panel.groups[0];
    EXPECT_EQ(Paths(a), (std::vector<std::string>{y.GetPath(), z.GetPath()}));
    ASSERT_EQ(a.controls[0].poseValues.size(), 1u);
    EXPECT_EQ(a.controls[0].poseValues[0].ana, 10) << "the first position's pose value stays";
    EXPECT_EQ(a.controls[1].poseValues[0].ana, 20);
    EXPECT_EQ(a.controls[0].kind, TControlKind::Analogue);
}

TEST_F(ControlPanelEdit, ThreeAddedTheLastMovedUpTwiceComesFirst) {
    // The default colour 0x123456 goes to lines added while none is current.
    TControlPanelEditModel m(panel, R(), 0, 0x123456);
    // The new group is appended at index 2 and becomes current.
    ASSERT_TRUE(m.NewGroup("Arms"));
    EXPECT_EQ(m.CurrentGroup(), 2);
    m.Add({&x, &y, &z}, -1);
    EXPECT_EQ(m.LineColour(0), 0x123456u) << "no current line: the default colour";
    // Up returns the new selection: z moves from row 2 to 1, then to 0, and a third call returns
    // {0} unchanged.
    std::vector<int> selected = m.Up({2});
    EXPECT_EQ(selected, (std::vector<int>{1}));
    selected = m.Up(selected);
    EXPECT_EQ(selected, (std::vector<int>{0}));
    EXPECT_EQ(m.Up(selected), selected) << "the first line does not move";
    EXPECT_EQ(Lines(m), (std::vector<std::string>{z.GetPath(), x.GetPath(), y.GetPath()}));
    // The dummy ends at row 3, after z, x and y, and SetColour colours that row red.
    m.AddDummy(0);
    m.SetColour({3}, 0xFF0000);
    m.Apply(panel);
    ASSERT_EQ(panel.groups.size(), 3u);
    const TControlGroup& arms = panel.groups[2];
    EXPECT_EQ(arms.name, "Arms");
    // The placeholder's applied path is "dummy", while its line text reads "Dummy".
    EXPECT_EQ(Paths(arms), (std::vector<std::string>{z.GetPath(), x.GetPath(), y.GetPath(), "dummy"}));
    EXPECT_EQ(arms.controls[3].kind, TControlKind::Placeholder);
    EXPECT_EQ(arms.controls[3].tagColor, 0xFF0000u);
    EXPECT_EQ(arms.controls[0].tagColor, 0x123456u);
}

TEST_F(ControlPanelEdit, GappedMovesKeepTheListInRecordOrder) {
    TControlPanelEditModel m(panel, R(), 0, 0);
    m.SelectGroup(0);
    m.AddDummy(-1);
    // x y z Dummy, rows 1 and 3 selected: each moves past its unselected neighbour.
    EXPECT_EQ(m.Up({1, 3}), (std::vector<int>{0, 2}));
    EXPECT_EQ(Lines(m), (std::vector<std::string>{y.GetPath(), x.GetPath(), "Dummy", z.GetPath()}));
    EXPECT_EQ(m.Down({0, 2}), (std::vector<int>{1, 3}));
    EXPECT_EQ(Lines(m), (std::vector<std::string>{x.GetPath(), y.GetPath(), z.GetPath(), "Dummy"}));
    EXPECT_EQ(m.Down({3}), (std::vector<int>{3})) << "the last line does not move";
}

TEST_F(ControlPanelEdit, GroupNamesAreCheckedAndAskedAgain) {
    TControlPanelEditModel m(panel, R(), 0, 0);
    const std::string colon = KeyText(mkObjErrDoubleDotReserved), unique = "Group name must be unique";
    struct Case {
        std::string name;
        int renaming;
        std::string error;
    };
    // Empty and colon names get the reserved text; "b" clashes with "B" regardless of case;
    // renaming group 0 to "A" keeps its own name; "a" while renaming group 1 clashes with "A".
    const Case cases[] = {{"", -1, colon},  {"a:b", -1, colon}, {"b", -1, unique},
                          {"A", 0, ""},     {"a", 1, unique},   {"Legs", -1, ""}};
    for (const Case& c : cases)
        EXPECT_EQ(m.CheckGroupName(c.name, c.renaming), c.error) << c.name << " " << c.renaming;
    EXPECT_EQ(m.ProposedGroupName(), KeyText(mkCtrlGrp) + " 1");
    // A clashing name is refused, and the group count stays at 2.
    EXPECT_FALSE(m.NewGroup("B"));
    EXPECT_EQ(m.Groups().size(), 2u);
    // The rename applies to the current group 0, and Apply keeps its three controls under the new
    // name.
    ASSERT_TRUE(m.RenameGroup("Head"));
    m.Apply(panel);
    EXPECT_EQ(panel.groups[0].name, "Head");
    EXPECT_EQ(panel.groups[0].controls.size(), 3u);
}

TEST_F(ControlPanelEdit, DeleteUnboundLeavesPlaceholdersAndEnablesFollow) {
    // The path resolves to no registered element, so it lists as "Not bound".
    panel.groups[1].controls.emplace_back().path = "Gone.joint.Hip.angle.x";
    TControlPanelEditModel m(panel, R(), 1, 0);
    EXPECT_EQ(Lines(m), (std::vector<std::string>{"Dummy", "Not bound"}));
    // With no selection, the unbound command is on and remove is off; with row 0 selected, up is
    // off because the first line is selected and down is on.
    TControlPanelEditModel::TEnables e = m.Enables(3, 0, {});
    EXPECT_TRUE(e.unbound);
    EXPECT_FALSE(e.add);
    EXPECT_TRUE(e.availAll);
    EXPECT_FALSE(e.remove);
    e = m.Enables(3, 3, {0});
    EXPECT_TRUE(e.add);
    EXPECT_FALSE(e.availAll);
    EXPECT_FALSE(e.up) << "the first line is selected";
    EXPECT_TRUE(e.down);
    EXPECT_TRUE(e.remove && e.colour && e.usedNone && e.usedAll);
    // DeleteUnbound removes only the unresolved record; the placeholder stays and does not count
    // as unbound.
    m.DeleteUnbound();
    EXPECT_EQ(Lines(m), (std::vector<std::string>{"Dummy"}));
    EXPECT_FALSE(m.Enables(3, 0, {}).unbound) << "a placeholder alone does not enable it";
    // With no group at all, only the group box acts.
    TControlPanel empty;
    // A panel without groups leaves the model with nothing to edit, so the ok, edit, list and add
    // commands are all off.
    TControlPanelEditModel none(empty, R(), 0, 0);
    e = none.Enables(3, 1, {});
    EXPECT_FALSE(e.ok || e.edit || e.lists || e.add);
}

TEST_F(ControlPanelEdit, NothingReachesThePanelBeforeApply) {
    const std::vector<std::string> before = Paths(panel.groups[0]);
    {
        TControlPanelEditModel m(panel, R(), 0, 0);
        m.Delete({0, 1, 2});
        m.NewGroup("C");
        m.Add({&x}, -1);
        m.RenameGroup("D");
    }
    EXPECT_EQ(panel.groups.size(), 2u);
    EXPECT_EQ(Paths(panel.groups[0]), before);
    EXPECT_EQ(panel.groups[0].name, "A");
}

} // namespace
} // namespace qv
