// An animation's control panels in the object tree: nodes for panels, groups and controls that follow the
// shared panel set, and their inspector records editing names, a control's element and tag colour and the
// element's range, rest and value.
#include "anim/ani_elements.h"
#include "anim/animation.h"
#include "anim/element_registry.h"
#include "foundation/xml_document.h"
#include "input/control_panel_nodes.h"
#include "input/control_panels.h"
#include "model/inspector_items.h"
#include "tests/rig/rig_fixture.h"

#include <fstream>

namespace qv::test {
namespace {

// Writes a package whose animation A has the analogue variable N (range -90..90, value and rest 7)
// and the binary variable F, plus a panel Desk with two groups: G, which has the poses Up and Down
// and controls on N.value (tag colour 0x000000FF), on "dummy" and on F.value, and Arms, which has
// no controls. Every test starts from the node tree built over one shared set loaded from that
// package.
class ControlPanelNodes : public RigBench {
protected:
    ControlPanelNodes() {
        // The animation classes are registered before the package is read, and the package is
        // written to the project's temp folder under the name Panels.qpk.
        RegisterAnimClasses();
        const std::string path = (tmp / "prj" / "Panels.qpk").string();
        std::ofstream(path, std::ios::binary)
            << "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
               "<QuarvenithPackage strucVer=\"1.2\"><Animations><animation name=\"A\">"
               "<variables><anaVarialbes><variable name=\"N\" rangeMode=\"unRes\" min=\"-90.0000\" "
               "max=\"90.0000\" value=\"7.0000\" rest=\"7.0000\"/></anaVarialbes>"
               "<binVarialbes><variable name=\"F\" value=\"true\" rest=\"true\"/></binVarialbes></variables>"
               "<controlPanels><controlPanel name=\"Desk\"><controlGroups><controlGroup name=\"G\">"
               "<Poses><Pose name=\"Up\"/><Pose name=\"Down\"/></Poses><controls>"
               "<control aniElmName=\"N.value\" tagColor=\"0x000000FF\"/><control aniElmName=\"dummy\"/>"
               "<control aniElmName=\"F.value\"/></controls></controlGroup>"
               "<controlGroup name=\"Arms\"/></controlGroups></controlPanel></controlPanels>"
               "</animation></Animations></QuarvenithPackage>\n";
        TQVXPackage* package = manager.LoadPackageFile(path, false, true);
        EXPECT_NE(package, nullptr);
        animation = dynamic_cast<TAnimations*>(package->Container(TStdContainer::Animations))->At(0);
        set = std::make_shared<TControlPanelSet>();
        // The set reads the panels stored in the animation. ShowControlPanelNodes then builds the
        // nodes under the animation's ControlPanels container from this shared set, and later Save
        // calls on the same set show up in that tree.
        set->Load(*animation);
        ShowControlPanelNodes(animation->ControlPanels(), set, nullptr);
    }

    // The tree is container, then panel, then a groups node (child 0 of the panel), then group,
    // then a controls node (child 0 of the group), then control. These helpers walk it by index,
    // with p for the panel, g for the group and c for the control.
    TQVXObject& PanelNode(int p) { return *animation->ControlPanels().ChildAt(p); }
    TQVXObject& GroupNode(int p, int g) { return *PanelNode(p).ChildAt(0)->ChildAt(g); }
    TControlNode& ControlNode(int p, int g, int c) {
        // The reference dynamic_cast throws std::bad_cast if the node at that place is not a
        // TControlNode.
        return dynamic_cast<TControlNode&>(*GroupNode(p, g).ChildAt(0)->ChildAt(c));
    }
    // The captions the inspector shows below the record's "Main" category, with their value texts.
    static std::vector<std::pair<std::string, std::string>> Shown(TQVXObject& node) {
        // Items at depth 1 are the records directly under the record's top category, in the order
        // the inspector lists them.
        std::vector<std::pair<std::string, std::string>> shown;
        for (const TInspectorItem& item : BuildInspectorItems(node.RootData()))
            if (item.depth == 1) shown.emplace_back(item.caption, item.valueText);
        return shown;
    }
    // Edits the record captioned `caption` as the inspector does; false when refused.
    static bool Edit(TQVXObject& node, const std::string& caption, const std::string& text) {
        // Only the first depth-1 item with that caption is edited, and the record's own Edit
        // result is returned unchanged.
        for (const TInspectorItem& item : BuildInspectorItems(node.RootData()))
            if (item.depth == 1 && item.caption == caption) return item.record->Edit(text);
        ADD_FAILURE() << "no record " << caption;
        return false;
    }
    std::string StoredXml() {
        std::string text;
        // This is the XML element the container keeps in the animation. When there is none, the
        // empty string is returned, so a find on it reports npos.
        TKQXMLElement* e = animation->ControlPanels().Element();
        return e ? e->ToString() : text;
    }
    // Looks up N's analogue element by its path in the animation's element registry.
    TAniElmAna& N() { return static_cast<TAniElmAna&>(*animation->Elements().FindElement("N.value")); }

    TAnimation* animation = nullptr;
    std::shared_ptr<TControlPanelSet> set;
};

// Node classes and captions: each caption is "<kind>: <name>", the control on "dummy" is captioned
// "Placeholder", and the groups and controls nodes carry a fixed caption.
TEST_F(ControlPanelNodes, TheTreeShowsPanelsGroupsAndControlsInOrder) {
    TControlPanels& container = animation->ControlPanels();
    ASSERT_EQ(container.ChildCount(), 1);
    struct Row {
        TQVXObject* node;
        const char* className;
        std::string caption;
    };
    const std::vector<Row> rows = {
        {&PanelNode(0), "TControlPanel", "Control Panel: Desk"},
        {PanelNode(0).ChildAt(0), "TControlGroups", "Control Groups"},
        {&GroupNode(0, 0), "TControlGroup", "Control Group: G"},
        {&GroupNode(0, 1), "TControlGroup", "Control Group: Arms"},
        {GroupNode(0, 0).ChildAt(0), "TControls", "Controls"},
        {&ControlNode(0, 0, 0), "TControl", "Control: N.value"},
        {&ControlNode(0, 0, 1), "TControl", "Control: Placeholder"},
        {&ControlNode(0, 0, 2), "TControl", "Control: F.value"},
    };
    for (const Row& row : rows) {
        EXPECT_STREQ(row.node->ClassInfo().className, row.className);
        EXPECT_EQ(row.node->GetCaption(), row.caption);
    }
    // Arms still gets a controls node; it simply has no children.
    EXPECT_EQ(GroupNode(0, 1).ChildAt(0)->ChildCount(), 0);
    // The animation's counts see the panel.
    EXPECT_EQ(animation->Counts().controlPanels, 1);
}

TEST_F(ControlPanelNodes, StoredChangesOfTheSetReachTheTree) {
    // A new group (as the board or the editor makes it): the nodes are built again.
    set->panels[0].groups.emplace_back().name = "Legs";
    set->panels[0].groups[2].AddControl(animation->Elements(), &N(), 0);
    // Save writes the set back into the animation, and the tree picks that up: three groups, with
    // Legs holding one control.
    set->Save(*animation);
    ASSERT_EQ(PanelNode(0).ChildAt(0)->ChildCount(), 3);
    EXPECT_EQ(GroupNode(0, 2).GetName(), "Legs");
    EXPECT_EQ(GroupNode(0, 2).ChildAt(0)->ChildCount(), 1);

    // A rename keeps the nodes and shows the new name.
    TQVXObject* kept = &PanelNode(0);
    set->panels[0].name = "Mixer";
    set->Save(*animation);
    EXPECT_EQ(&PanelNode(0), kept);
    EXPECT_EQ(kept->GetName(), "Mixer");

    // Another set shown on the container: the first set's changes no longer reach it.
    auto other = std::make_shared<TControlPanelSet>();
    other->panels.emplace_back().name = "Other";
    // Showing another set on the same container replaces the tree with that set's single panel,
    // Other.
    ShowControlPanelNodes(animation->ControlPanels(), other, nullptr);
    set->panels.emplace_back().name = "Second";
    // The first set now has two panels and saves them, yet the tree stays on Other with one child,
    // because the container follows only the set shown last.
    set->Save(*animation);
    ASSERT_EQ(animation->ControlPanels().ChildCount(), 1);
    EXPECT_EQ(PanelNode(0).GetName(), "Other");
}

// Which records a control shows depends on its element's kind: analogue gives six, binary has no
// Minimum or Maximum and gives four, and a placeholder gives only Element and Tag Color.
TEST_F(ControlPanelNodes, TheControlRecordFollowsTheKindOfItsElement) {
    using Shown_t = std::vector<std::pair<std::string, std::string>>;
    const auto captions = [](const Shown_t& shown) {
        std::vector<std::string> list;
        for (const auto& [caption, value] : shown)
            list.push_back(caption);
        return list;
    };
    using Names = std::vector<std::string>;
    EXPECT_EQ(captions(Shown(ControlNode(0, 0, 0))),
              (Names{"Element", "Tag Color", "Minimum", "Maximum", "Rest Value", "Value"}));
    EXPECT_EQ(captions(Shown(ControlNode(0, 0, 1))), (Names{"Element", "Tag Color"}));
    EXPECT_EQ(captions(Shown(ControlNode(0, 0, 2))), (Names{"Element", "Tag Color", "Rest Value", "Value"}));
    const Shown_t analogue = Shown(ControlNode(0, 0, 0));
    EXPECT_EQ(analogue[0].second, "N.value");
    // The stored tag 0x000000FF keeps red in the low byte, so it reads as #FF0000.
    EXPECT_EQ(analogue[1].second, "#FF0000");
    // Numbers are shown with three decimals: -90 becomes "-90.000" and the value 7 becomes
    // "7.000".
    EXPECT_EQ(analogue[2].second, "-90.000");
    EXPECT_EQ(analogue[5].second, "7.000");
    EXPECT_EQ(Shown(ControlNode(0, 0, 1))[0].second, "Placeholder");
}

TEST_F(ControlPanelNodes, EditsReachTheElementAndTheStoredPanels) {
    TControlNode& fader = ControlNode(0, 0, 0);
    // The element's value is a user edit; its range and rest are the element's item data.
    ASSERT_TRUE(Edit(fader, "Value", "45"));
    EXPECT_DOUBLE_EQ(N().Value(), 45.0);
    ASSERT_TRUE(Edit(fader, "Maximum", "30"));
    EXPECT_DOUBLE_EQ(N().Max(), 30.0);
    ASSERT_TRUE(Edit(fader, "Rest Value", "-5"));
    EXPECT_DOUBLE_EQ(N().Rest(), -5.0);

    // The tag colour as #RRGGBB, stored as red + 256 green + 65536 blue.
    ASSERT_TRUE(Edit(fader, "Tag Color", "#00FF80"));
    EXPECT_EQ(set->panels[0].groups[0].controls[0].tagColor, 0x0080FF00u);
    EXPECT_NE(StoredXml().find("tagColor=\"0x0080FF00\""), std::string::npos);
    // Text that is neither #RRGGBB nor a number is refused.
    EXPECT_FALSE(Edit(fader, "Tag Color", "green"));

    // Another element: a path of the animation, or the placeholder; anything else is refused.
    EXPECT_FALSE(Edit(fader, "Element", "Nothing.value"));
    // Once the control is moved to F.value its kind becomes Binary. It still holds one value per
    // group pose, so two for Up and Down.
    ASSERT_TRUE(Edit(fader, "Element", "F.value"));
    TControl& control = set->panels[0].groups[0].controls[0];
    EXPECT_EQ(control.path, "F.value");
    EXPECT_EQ(control.kind, TControlKind::Binary);
    EXPECT_EQ(control.poseValues.size(), 2u);
    EXPECT_NE(StoredXml().find("aniElmName=\"F.value\""), std::string::npos);
    // The node is fetched from the tree again. Its Value record now takes binary text, and "false"
    // switches F off.
    ASSERT_TRUE(Edit(ControlNode(0, 0, 0), "Value", "false"));
    EXPECT_FALSE(static_cast<TAniElmBin&>(*animation->Elements().FindElement("F.value")).Value());
    // The caption "Placeholder" is accepted as an element. It turns the control into a
    // placeholder, which is stored as aniElmName="dummy".
    ASSERT_TRUE(Edit(ControlNode(0, 0, 0), "Element", "Placeholder"));
    EXPECT_TRUE(set->panels[0].groups[0].controls[0].IsPlaceholder());
    EXPECT_NE(StoredXml().find("aniElmName=\"dummy\""), std::string::npos);
}

TEST_F(ControlPanelNodes, NamesAreEditedAndCheckedInTheInspector) {
    // Arms is group 1, so its only sibling is G.
    TQVXObject& group = GroupNode(0, 1);
    // Unique among the panel's groups, not empty, and without ":" (a group is named "panel:group").
    EXPECT_FALSE(Edit(group, "Name", "g"));
    // A name of nothing but spaces counts as empty.
    EXPECT_FALSE(Edit(group, "Name", "  "));
    EXPECT_FALSE(Edit(group, "Name", "A:B"));
    ASSERT_TRUE(Edit(group, "Name", "Legs"));
    EXPECT_EQ(set->panels[0].groups[1].name, "Legs");
    // A group is found by "panel:group", so Desk:Legs now resolves.
    EXPECT_NE(set->FindGroup("Desk:Legs"), nullptr);
    ASSERT_TRUE(Edit(PanelNode(0), "Name", "Mixer"));
    EXPECT_NE(StoredXml().find("controlPanel name=\"Mixer\""), std::string::npos);
    // The group's poses are shown, not edited here.
    EXPECT_EQ(Shown(GroupNode(0, 0)).back(), (std::pair<std::string, std::string>{"Poses", "Up, Down"}));
}

TEST_F(ControlPanelNodes, DeletingANodeTakesItsPartOfTheSetAway) {
    // Deleting the placeholder, which is control 1, leaves the N and F controls. The node at index
    // 1 is then the one for F.value.
    ControlNode(0, 0, 1).DeleteFromSet();
    ASSERT_EQ(set->panels[0].groups[0].controls.size(), 2u);
    EXPECT_EQ(set->panels[0].groups[0].controls[1].path, "F.value");
    ASSERT_EQ(GroupNode(0, 0).ChildAt(0)->ChildCount(), 2);
    EXPECT_EQ(ControlNode(0, 0, 1).GetName(), "F.value");

    // Deleting G leaves Arms as group 0.
    dynamic_cast<TControlGroupNode&>(GroupNode(0, 0)).DeleteFromSet();
    ASSERT_EQ(PanelNode(0).ChildAt(0)->ChildCount(), 1);
    EXPECT_EQ(GroupNode(0, 0).GetName(), "Arms");

    dynamic_cast<TControlPanelNode&>(PanelNode(0)).DeleteFromSet();
    EXPECT_EQ(animation->ControlPanels().ChildCount(), 0);
    // The search text includes the trailing space so it matches an opening controlPanel tag but
    // not the controlPanels container.
    EXPECT_EQ(StoredXml().find("controlPanel "), std::string::npos);
}

// Text forms accepted for tag colours. #RRGGBB is stored as blue-green-red from the high byte
// down, 0x… hex and plain decimal are taken as the number itself, and a three-digit # form or a
// negative number is refused.
TEST(TagColours, TextsAndStoredNumbers) {
    const struct {
        const char* text;
        bool ok;
        uint32_t colour;
    } cases[] = {
        {"#FF0000", true, 0x000000FFu},
        {"#00FF80", true, 0x0080FF00u},
        {"0x00FFC000", true, 0x00FFC000u},
        {"255", true, 255u},
        {"#FFF", false, 0},
        {"red", false, 0},
        {"-1", false, 0},
    };
    for (const auto& c : cases) {
        // colour is reset for each case and compared only when the parse succeeds.
        uint32_t colour = 0;
        EXPECT_EQ(ParseTagColour(c.text, colour), c.ok) << c.text;
        if (c.ok) EXPECT_EQ(colour, c.colour) << c.text;
    }
    // TagColourText reverses the storage order: 0x0080FF00 has red 0x00, green 0xFF and blue 0x80,
    // so it reads as #00FF80.
    EXPECT_EQ(TagColourText(0x0080FF00u), "#00FF80");
}

} // namespace
} // namespace qv::test
