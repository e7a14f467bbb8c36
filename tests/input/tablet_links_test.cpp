// The tablet's links: a control group linked into a sheet slot drives its elements through the sheet's
// controls, the links go into the project's tablet element and come back, links whose sheet is missing
// survive a save, and the input manager starts, pauses and stops the tablet.
#include "anim/ani_elements.h"
#include "anim/animation.h"
#include "app/log.h"
#include "foundation/xml_document.h"
#include "input/input_manager.h"
#include "input/tablet_links.h"
#include "tests/rig/rig_fixture.h"

#include <fstream>

namespace qv::test {
namespace {

// Matches when any log line contains the text anywhere, so a test can check part of a message.
bool HasLine(const TLog& log, const std::string& text) {
    for (const TLogLine& line : log.Lines())
        if (line.text.find(text) != std::string::npos) return true;
    return false;
}

// A 20000 by 15000 unit tablet with pressure from 0 to 1023, plus a device name and id.
struct TFakeSource : ITabletSource {
    TTabletExtents Extents() const override { return {20000, 15000, 0, 1023, "Test Tablet", "7"}; }
};

// The fixture writes a package with one animation. It has an analogue variable N (range -90 to 90,
// value 7, rest 5) and a binary variable F. Its panel Desk holds group G with three controls:
// N.value, a "dummy" placeholder and F.value, in that order.
class TabletLinks : public RigBench {
protected:
    TabletLinks() {
        RegisterAnimClasses();
        const std::string path = (tmp / "prj" / "Puppets.qpk").string();
        std::ofstream(path, std::ios::binary)
            << "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
               "<QuarvenithPackage strucVer=\"1.2\"><Animations><animation name=\"A\">"
               "<variables><anaVarialbes><variable name=\"N\" rangeMode=\"unRes\" min=\"-90.0000\" "
               "max=\"90.0000\" value=\"7.0000\" rest=\"5.0000\"/></anaVarialbes>"
               "<binVarialbes><variable name=\"F\" value=\"false\" "
               "rest=\"false\"/></binVarialbes></variables>"
               "<controlPanels><controlPanel name=\"Desk\"><controlGroups><controlGroup name=\"G\"><controls>"
               "<control aniElmName=\"N.value\"/><control aniElmName=\"dummy\"/>"
               "<control aniElmName=\"F.value\"/></controls></controlGroup></controlGroups></controlPanel>"
               "</controlPanels></animation></Animations></QuarvenithPackage>\n";
        TPackageLoadReport report;
        package = manager.LoadPackageFile(path, false, true, &report);
        // The animation is the first entry of the package's Animations container.
        animation = dynamic_cast<TAnimations*>(package->Container(TStdContainer::Animations))->At(0);
        n = static_cast<TAniElmAna*>(animation->Elements().FindElement("N.value"));
        f = static_cast<TAniElmBin*>(animation->Elements().FindElement("F.value"));
    }
    // A group is named by the animation's path, then the panel and group names, all joined by
    // colons.
    std::string GroupPath() const { return TInputManager::AnimationPath(*animation) + ":Desk:G"; }

    TLog log;
    TKQXMLDoc doc;
    TQVXPackage* package = nullptr;
    TAnimation* animation = nullptr;
    TAniElmAna* n = nullptr;
    TAniElmBin* f = nullptr;
};

TEST_F(TabletLinks, ALinkedGroupsControlsDriveTheirElements) {
    ASSERT_NE(n, nullptr);
    ASSERT_NE(f, nullptr);
    TTabletLinks links(&manager, &log);
    // A path whose group does not exist is refused, and nothing is linked into slot 0.
    EXPECT_FALSE(links.LinkGroup(0, TInputManager::AnimationPath(*animation) + ":Desk:Missing"));
    ASSERT_TRUE(links.LinkGroup(1, GroupPath()));
    TTabletControlGroups& groups = links.Groups();
    // Linking slot 1 alone gives two slots, so the slot count is the highest linked slot plus one,
    // and slot 0 stays empty.
    EXPECT_EQ(groups.SlotCount(), 2);
    EXPECT_EQ(groups.Control(0, 0), nullptr) << "an empty slot";
    EXPECT_EQ(groups.Control(1, 1), nullptr) << "a placeholder";
    EXPECT_EQ(groups.Control(1, 3), nullptr) << "no such control";

    ITabletControl* c = groups.Control(1, 0);
    ASSERT_NE(c, nullptr);
    EXPECT_TRUE(c->Analogue());
    EXPECT_DOUBLE_EQ(c->Min(), -90);
    EXPECT_DOUBLE_EQ(c->Max(), 90);
    EXPECT_DOUBLE_EQ(c->Value(), 7);
    // A fraction maps linearly across the range: -90 + 0.6 * 180 = 18.
    c->SetFraction(0.6);
    EXPECT_DOUBLE_EQ(n->Value(), 18);
    c->SetValue(12.4);
    EXPECT_DOUBLE_EQ(n->Value(), 12.4);
    // Snap rounds to a multiple of the step, so 12.4 becomes 12. Rest restores the variable's rest
    // value, 5.
    c->Snap(1);
    EXPECT_DOUBLE_EQ(n->Value(), 12);
    c->Rest();
    EXPECT_DOUBLE_EQ(n->Value(), 5);

    ITabletControl* s = groups.Control(1, 2);
    ASSERT_NE(s, nullptr);
    EXPECT_FALSE(s->Analogue());
    // The binary control has hysteresis: 0.8 switches it on, 0.5 keeps the current value, and 0.2
    // switches it off.
    s->SetFraction(0.8);
    EXPECT_TRUE(f->Value());
    s->SetFraction(0.5);
    EXPECT_TRUE(f->Value()) << "between the switch points the value stays";
    s->SetFraction(0.2);
    EXPECT_FALSE(f->Value());

    // Unlinking the only linked slot also drops the empty slot before it, leaving no slots.
    groups.Unlink(1);
    EXPECT_EQ(groups.SlotCount(), 0);
}

TEST_F(TabletLinks, LinksRoundTripThroughTheProjectElement) {
    TTabletLinks links(&manager, &log);
    // LinkAnimation supplies the animationName that Write stores on the tablet element.
    links.LinkAnimation(animation);
    ASSERT_TRUE(links.LinkGroup(3, GroupPath()));
    TKQXMLElement* tablet = doc.AddElement("Tablet");
    // Saving reuses the stored ControlGroup elements in order and removes the surplus.
    TKQXMLElement* list = tablet->AddElement("ControlGroups");
    for (int i = 0; i < 3; ++i)
        list->AddElement("ControlGroup")->SetAttribute("controlGroupName", "old");
    // The three old ControlGroup elements become one, rewritten with the linked path and its slot
    // index 3.
    links.Write(*tablet);
    EXPECT_EQ(tablet->GetAttribute("animationName"), TInputManager::AnimationPath(*animation));
    ASSERT_EQ(list->ChildCount(), 1);
    EXPECT_EQ(list->FirstChild()->GetAttribute("controlGroupName"), GroupPath());
    EXPECT_EQ(list->FirstChild()->GetAttribute("index"), "3");

    TTabletLinks read(&manager, &log);
    // The last argument is the sheet's group count. With 4 groups, slot 3 resolves to a control
    // again.
    read.Read(*tablet, true, 4);
    EXPECT_EQ(read.Animation(), animation);
    EXPECT_NE(read.Groups().Control(3, 0), nullptr);
    EXPECT_TRUE(HasLine(log, "Loading tablet settings."));

    // A sheet with fewer groups frees the slots beyond them.
    read.Read(*tablet, true, 2);
    EXPECT_EQ(read.Groups().SlotCount(), 0);
}

TEST_F(TabletLinks, LinksSurviveAMissingSheetAndUnresolvableOnesAreDropped) {
    TKQXMLElement* tablet = doc.AddElement("Tablet");
    // The animation path names nothing in the loaded package.
    tablet->SetAttribute("animationName", "Gone:Away");
    TKQXMLElement* list = tablet->AddElement("ControlGroups");
    struct TItem {
        const char* path;
        const char* index;
    } items[] = {{"Gone:Away:P:G", "0"}, {"x", "2000000000"}, {"y", "-1"}};
    for (const TItem& i : items) {
        TKQXMLElement* e = list->AddElement("ControlGroup");
        e->SetAttribute("controlGroupName", i.path);
        e->SetAttribute("index", i.index);
    }
    list->AddElement("ControlGroup")->SetAttribute("controlGroupName", GroupPath());
    list->LastChild()->SetAttribute("index", "1");

    // No sheet: nothing resolves, and saving writes the links back as they were (bar the unusable slots).
    TTabletLinks links(&manager, &log);
    // With false, nothing is looked up, so no link is reported missing or removed yet.
    links.Read(*tablet, false, 0);
    EXPECT_FALSE(HasLine(log, "not found, removing reference"));
    EXPECT_EQ(links.Groups().Control(1, 0), nullptr) << "not resolved without a sheet";
    TKQXMLElement* saved = doc.AddElement("Saved");
    links.Write(*saved);
    EXPECT_EQ(saved->GetAttribute("animationName"), "Gone:Away");
    std::vector<TKQXMLElement*> kept;
    saved->FindChild("ControlGroups")->ChildrenNamed("ControlGroup", kept);
    // The unresolved "Gone:Away:P:G" link and the valid path both survive the save, in order. The
    // entries with unusable indices x and y are dropped.
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_EQ(kept[0]->GetAttribute("controlGroupName"), "Gone:Away:P:G");
    EXPECT_EQ(kept[1]->GetAttribute("controlGroupName"), GroupPath());

    // With the sheet: the links that name nothing are logged and dropped, the rest resolves.
    links.Resolve(6);
    EXPECT_TRUE(HasLine(log, "Tablet animation link \"Gone:Away\" not found, removing reference."));
    EXPECT_TRUE(HasLine(log, "Tablet control group link \"Gone:Away:P:G\" not found, removing reference."));
    EXPECT_EQ(links.Animation(), nullptr);
    EXPECT_NE(links.Groups().Control(1, 0), nullptr);
    TKQXMLElement* resaved = doc.AddElement("Resaved");
    links.Write(*resaved);
    // After the animation link is removed, Write leaves out the animationName attribute
    // altogether.
    EXPECT_FALSE(resaved->FindAttribute("animationName"));
    kept.clear();
    resaved->FindChild("ControlGroups")->ChildrenNamed("ControlGroup", kept);
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0]->GetAttribute("index"), "1");
}

// With the tablet enabled, the device is opened and its name logged. With it disabled, the library
// counts as absent and only the disabled line appears. Both cases must start from the default
// sheet, raise a threshold of 0 to 1 and follow the input pause.
TEST_F(TabletLinks, TheInputManagerStartsPausesAndStopsTheTablet) {
    struct TCase {
        bool tabletEnabled;
        bool libraryPresent;
        const char* line;
    } cases[] = {{true, true, "Tablet device name: \"Test Tablet\""},
                 {false, false, "Tablet support is currently disabled."}};
    for (const TCase& c : cases) {
        TLog runLog;
        // Each case adds its own Tablet element, so values written by one Stop cannot be read by
        // the next case.
        TKQXMLElement* settings = doc.AddElement("Tablet");
        settings->SetAttribute("tabPressureThreshold", "0");
        TInputManager input(TInputServices{
            .log = &runLog, .joysticksEnabled = false, .makeBackend = {}, .tabletEnabled = c.tabletEnabled});
        input.Start();
        TTablet tablet(TTabletServices{.log = &runLog, .sheetPath = {}});
        TTabletLinks links(&manager, &runLog);
        TFakeSource source;
        // StartTablet receives the tablet, its links, the packet source and the settings element
        // it reads from and later writes back to.
        input.StartTablet({&tablet, &links, &source, settings});
        EXPECT_EQ(tablet.LibraryPresent(), c.libraryPresent);
        EXPECT_TRUE(HasLine(runLog, c.line)) << c.line;
        EXPECT_TRUE(HasLine(runLog, "There is no sheet assigned, will use the default."));
        EXPECT_EQ(tablet.ThresholdPercent(), 1) << "0 becomes 1";
        EXPECT_FALSE(tablet.IgnoreInput());
        // An export pauses live input, the tablet's pen included.
        input.SetInputEnabled(false);
        EXPECT_TRUE(tablet.IgnoreInput());
        input.SetInputEnabled(true);
        EXPECT_FALSE(tablet.IgnoreInput());
        // Stop finalises the tablet, writes its sheet name and corrected threshold into the
        // settings, and releases it, so Tablet() returns null.
        input.Stop();
        EXPECT_TRUE(HasLine(runLog, "Deinitializing tablet."));
        EXPECT_EQ(settings->GetAttribute("sheet"), TTabletSheet::kDefaultName);
        EXPECT_EQ(settings->GetAttribute("tabPressureThreshold"), "1");
        EXPECT_EQ(input.Tablet(), nullptr);
    }
}

} // namespace
} // namespace qv::test
