// Control panels stored in a package: read and resolved against the animation, written back into the
// package (which then counts as modified) and saved with it.
#include "anim/ani_elements.h"
#include "anim/animation.h"
#include "anim/element_registry.h"
#include "app/log.h"
#include "foundation/xml_document.h"
#include "input/control_panels.h"
#include "input/input_manager.h"
#include "tests/rig/rig_fixture.h"

#include <fstream>
#include <sstream>

namespace qv::test {
namespace {

// Tests in this suite write their package into the project's temp folder and load it through the
// rig's package manager.
class ControlPanelsPackage : public RigBench {
protected:
    ControlPanelsPackage() { RegisterAnimClasses(); }
    // A package "Panels" whose animation "A" has the panel "Desk" with group "G" (a fader on N).
    TAnimation* LoadPanels() {
        const std::string path = (tmp / "prj" / "Panels.qpk").string();
        std::ofstream(path, std::ios::binary)
            << "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
               "<QuarvenithPackage strucVer=\"1.2\"><Animations><animation name=\"A\">"
               "<variables><anaVarialbes><variable name=\"N\" rangeMode=\"unRes\" min=\"-90.0000\" "
               "max=\"90.0000\" value=\"7.0000\" rest=\"7.0000\"/></anaVarialbes></variables>"
               "<controlPanels><controlPanel name=\"Desk\"><controlGroups><controlGroup name=\"G\">"
               "<controls><control aniElmName=\"N.value\" tagColor=\"0x000000FF\"/></controls>"
               "</controlGroup></controlGroups></controlPanel></controlPanels>"
               "</animation></Animations></QuarvenithPackage>\n";
        TQVXPackage* package = manager.LoadPackageFile(path, false, true);
        return package ? dynamic_cast<TAnimations*>(package->Container(TStdContainer::Animations))->At(0)
                       : nullptr;
    }
    // Reads the whole file in binary mode, so the saved text is compared byte for byte.
    std::string ReadText(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
};

// Control N carries the stored pose value 30 for pose Up, while the dummy and F controls carry no
// PoseValues.
TEST_F(ControlPanelsPackage, PanelsLoadWithTheAnimationAndSaveWithThePackage) {
    const std::string path = (tmp / "prj" / "Panels.qpk").string();
    std::ofstream(path, std::ios::binary)
        << "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
           "<QuarvenithPackage strucVer=\"1.2\"><Animations><animation name=\"A\">"
           "<variables><anaVarialbes><variable name=\"N\" rangeMode=\"unRes\" min=\"-90.0000\" "
           "max=\"90.0000\" value=\"7.0000\" rest=\"7.0000\"/></anaVarialbes>"
           "<binVarialbes><variable name=\"F\" value=\"true\" rest=\"true\"/></binVarialbes></variables>"
           "<controlPanels><controlPanel name=\"Desk\"><controlGroups><controlGroup name=\"G\">"
           "<Poses><Pose name=\"Up\"/></Poses><controls>"
           "<control aniElmName=\"N.value\" tagColor=\"0x000000FF\"><PoseValues><PoseValue anaValue=\"30\"/>"
           "</PoseValues></control><control aniElmName=\"dummy\"/><control aniElmName=\"F.value\"/>"
           "</controls></controlGroup></controlGroups></controlPanel></controlPanels>"
           "</animation></Animations></QuarvenithPackage>\n";
    TPackageLoadReport report;
    TQVXPackage* package = manager.LoadPackageFile(path, false, true, &report);
    ASSERT_NE(package, nullptr);
    TAnimation& animation = *dynamic_cast<TAnimations*>(package->Container(TStdContainer::Animations))->At(0);

    TControlPanelSet set;
    ASSERT_TRUE(set.Load(animation));
    TControlGroup* g = set.FindGroup("Desk:G");
    ASSERT_NE(g, nullptr);
    ASSERT_EQ(g->controls.size(), 3u);
    // Kinds are resolved against the animation's elements: N is analogue, dummy is a placeholder
    // and F is binary.
    EXPECT_EQ(g->controls[0].kind, TControlKind::Analogue);
    EXPECT_EQ(g->controls[1].kind, TControlKind::Placeholder);
    EXPECT_EQ(g->controls[2].kind, TControlKind::Binary);
    TElementRegistry& r = animation.Elements();
    // Applying pose 0 sets N from 7 to its stored 30.
    g->ApplyPose(r, 0);
    auto& n = static_cast<TAniElmAna&>(*g->controls[0].Resolve(r));
    EXPECT_DOUBLE_EQ(n.Value(), 30.0);

    // A second pose captured, then saved with the package.
    n.SetValue(-45);
    g->AddPose("Down");
    g->CapturePose(r, 1);

    // A control added later holds a value per pose, its element's current one.
    TControl& added = g->AddControl(r, &n, 0);
    EXPECT_EQ(added.kind, TControlKind::Analogue);
    ASSERT_EQ(added.poseValues.size(), 2u);
    EXPECT_DOUBLE_EQ(added.poseValues[1].ana, -45.0);
    added.SetAnalogue(r, 20);
    EXPECT_DOUBLE_EQ(n.Value(), 20.0);
    // Saving the set into the animation marks the package as modified.
    ASSERT_TRUE(set.Save(animation));
    EXPECT_TRUE(package->IsModified());
    ASSERT_TRUE(package->SavePackageTo((tmp / "prj" / "Resaved.qpk").string()));
    const std::string text = ReadText((tmp / "prj" / "Resaved.qpk").string());
    EXPECT_NE(text.find("<Pose name=\"Down\"/>"), std::string::npos) << text;
    // Pose values are written with four decimals.
    EXPECT_NE(text.find("anaValue=\"-45.0000\""), std::string::npos) << text;
    EXPECT_NE(text.find("aniElmName=\"dummy\""), std::string::npos) << text;
    // find and rfind agree only if Desk appears once, so saving does not duplicate the panel.
    EXPECT_EQ(text.find("<controlPanel name=\"Desk\">"), text.rfind("<controlPanel name=\"Desk\">"));
}

// A project's joystick link to a control group finds the group again in the panels its package brought,
// the very copy the control board edits; a group that is gone is dropped with a warning.
TEST_F(ControlPanelsPackage, AStoredControlGroupLinkIsFoundAgainWhenTheProjectLoads) {
    TAnimation* animation = LoadPanels();
    ASSERT_NE(animation, nullptr);
    TKQXMLDoc config;
    // One stored profile named Stick. With joysticks off it still loads, which gives Count() == 1.
    TKQXMLElement* profiles = config.AddElement("Joysticks");
    profiles->AddElement("Joystick")->SetAttribute("name", "Stick");
    TLog log;
    TInputManager input(TInputServices{
        .log = &log, .profiles = profiles, .managers = &manager.Managers(), .joysticksEnabled = false});
    input.Start();
    ASSERT_EQ(input.Count(), 1);
    struct Case {
        const char* group;
        bool found;
    };
    // A control group link is written as "package:animation:panel:group".
    for (const Case& c : {Case{"Panels:A:Desk:G", true}, Case{"Panels:A:Desk:Gone", false}}) {
        TKQXMLDoc project;
        TKQXMLElement* e = project.AddElement("Joystick");
        e->SetAttribute("name", "Stick");
        e->SetAttribute("animation", "Panels:A");
        e->SetAttribute("controlGroup", c.group);
        // Links are reset before each case so that the found group of the first case cannot carry
        // over into the second.
        input.ResetLinks();
        ASSERT_TRUE(input.TakeJoystickElement("Stick", *e));
        input.ReadLinks();
        TJoystick& j = input.At(0);
        // The animation link resolves in both cases; only the group differs.
        EXPECT_EQ(j.links.animation.Get(), animation) << c.group;
        if (c.found) {
            ASSERT_NE(input.LinkedGroup(j), nullptr);
            // The linked group is the very object in the shared panel set that Panels returns for
            // this animation.
            EXPECT_EQ(input.LinkedGroup(j), input.Panels(*animation)->FindGroup("Desk:G"));
            EXPECT_EQ(input.LinkedGroup(j)->controls.size(), 1u);
        } else {
            // A missing group clears the link and logs a warning that names the full path.
            EXPECT_TRUE(j.links.controlGroup.empty());
            bool warned = false;
            for (const TLogLine& line : log.Lines())
                warned = warned || line.text.find("\"Panels:A:Desk:Gone\" not found") != std::string::npos;
            EXPECT_TRUE(warned);
        }
    }
}

} // namespace
} // namespace qv::test
