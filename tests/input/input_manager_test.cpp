// The input manager on SDL's virtual joysticks: discovery and profiles, links from axes and buttons to
// analogue and binary elements, button commands on the playback, hot-plug while an animation plays, the
// pause for exports, the project's link elements and `qvx input list`.
#include "tests/anim/anim_bench.h"
#include "virtual_joystick.h"

#include "anim/ani_elements.h"
#include "anim/freehand_action.h"
#include "anim/sequences.h"
#include "app/log.h"
#include "app/platform_headless.h"
#include "apps/qvx/qvx_commands.h"
#include "foundation/xml_document.h"
#include "input/input_manager.h"
#include "tests/support/test_env.h"

#include <chrono>
#include <sstream>
#include <thread>

namespace qv::test {
namespace {

// Matches any logged line that contains the text.
bool HasLine(const TLog& log, const std::string& text) {
    for (const TLogLine& line : log.Lines())
        if (line.text.find(text) != std::string::npos) return true;
    return false;
}

class InputManagerTest : public AnimBench {
protected:
    // A is an analogue variable, while B and C are binary ones that get their names after being
    // added. The element names are then marked dirty.
    InputManagerTest() {
        config = doc.AddElement("Joysticks");
        a = &NewVariable("A");
        b = &static_cast<TBinVariable&>(animation->Variables().Binary().AddVariable());
        b->SetItemName("B");
        c = &static_cast<TBinVariable&>(animation->Variables().Binary().AddVariable());
        c->SetItemName("C");
        animation->Elements().MarkNamesDirty();
    }
    void UseConfig(const char* xml) {
        doc.Clear();
        // A parse failure ends only this helper, and config is then left pointing into a cleared
        // document.
        ASSERT_EQ(doc.Parse(xml), kXmlOk);
        config = doc.FirstChild();
    }
    // No package managers are passed, so animation paths that name a package cannot be resolved.
    std::unique_ptr<TInputManager> Make(bool enabled = true) {
        return std::make_unique<TInputManager>(
            TInputServices{.log = &log, .profiles = config, .joysticksEnabled = enabled});
    }
    // Axis 0 drives analogue A, axis 1 drives binary B as a switch, and button 2 holds C.
    void Link(TInputManager& m, TJoystick& j) {
        m.LinkAnimation(j, animation.get());
        m.LinkAxis(j, 0, a->ValueElement().GetPath());
        m.LinkAxis(j, 1, b->ValueElement().GetPath());
        m.LinkButton(j, 2, c->ValueElement().GetPath());
    }

    SdlJoystickSystem sdl;
    TLog log;
    TKQXMLDoc doc;
    TKQXMLElement* config = nullptr;
    TAnaVariable* a = nullptr;
    TBinVariable *b = nullptr, *c = nullptr;
};

TEST_F(InputManagerTest, FindsAJoystickAndMakesItAProfileOfItsOwn) {
    ASSERT_TRUE(sdl.ok);
    // The numbers after the name give the axis, button and hat counts of the device.
    VirtualJoystick stick("Virtual Stick", 3, 5, 1);
    ASSERT_TRUE(stick.Ok());
    auto m = Make();
    m->Start();
    ASSERT_TRUE(m->Live());
    ASSERT_EQ(m->Count(), 1);
    const TJoystickProfile& p = m->At(0).profile;
    EXPECT_EQ(p.name, "Virtual Stick");
    EXPECT_EQ(p.deviceName, "Virtual Stick");
    EXPECT_TRUE(p.active);
    EXPECT_EQ(p.axisCount, 3);
    EXPECT_EQ(p.buttonCount, 5);
    EXPECT_TRUE(HasLine(log, "Detecting joysticks."));
    EXPECT_TRUE(HasLine(log, "Detected 1 joystick(s)."));
    EXPECT_TRUE(HasLine(log, "Initializing joystick with id "));
    EXPECT_TRUE(HasLine(log, "Bound joystick to profile \"Virtual Stick\"."));
    // An unknown device gets a new profile named after it, and that profile is added to the
    // configuration with the device name as its id.
    EXPECT_TRUE(HasLine(log, "Done, created and bounded 1 new joystick profile(s)."));
    // The new profile is in the configuration.
    ASSERT_NE(config->FindChild("Joystick"), nullptr);
    EXPECT_EQ(config->FindChild("Joystick")->GetAttribute("id"), "Virtual Stick");
}

TEST_F(InputManagerTest, TwoDevicesOfOneModelBindInOrderAndAThirdProfileStaysInactive) {
    // Three profiles share the id Twin.
    UseConfig("<Joysticks><Joystick name=\"P1\" id=\"Twin\"/><Joystick name=\"P2\" id=\"Twin\"/>"
              "<Joystick name=\"P3\" id=\"Twin\"/></Joysticks>");
    VirtualJoystick one("Twin"), two("Twin");
    auto m = Make();
    m->Start();
    // With two devices, profiles P1 and P2 bind to the devices in order and P3 stays inactive.
    ASSERT_EQ(m->Count(), 3);
    EXPECT_EQ(m->At(0).profile.deviceId, one.Id());
    EXPECT_EQ(m->At(1).profile.deviceId, two.Id());
    EXPECT_FALSE(m->At(2).profile.active);
    EXPECT_TRUE(HasLine(
        log, "Could not find the suitable hardware for joystick profile \"P3\", it will be inactive."));
    EXPECT_TRUE(HasLine(log, "Done, bound 2 joystick(s) to an existing profile."));
}

TEST_F(InputManagerTest, WithJoysticksSwitchedOffProfilesLoadButNothingIsRead) {
    UseConfig("<Joysticks><Joystick name=\"P1\" id=\"Twin\"/></Joysticks>");
    VirtualJoystick stick("Twin");
    // Profiles load with joysticks switched off, but no device is listed and Poll reports nothing.
    auto m = Make(false);
    m->Start();
    EXPECT_TRUE(HasLine(log, "Joystick support is currently disabled."));
    EXPECT_FALSE(m->Live());
    ASSERT_EQ(m->Count(), 1);
    EXPECT_FALSE(m->At(0).profile.active);
    EXPECT_TRUE(m->Devices().empty());
    EXPECT_FALSE(m->Poll());
}

TEST_F(InputManagerTest, AxesAndButtonsDriveAnalogueAndBinaryElements) {
    VirtualJoystick stick("Virtual Stick");
    auto m = Make();
    m->Start();
    ASSERT_EQ(m->ActiveCount(), 1);
    TJoystick& j = m->At(0);
    Link(*m, j);
    struct Step {
        Sint16 axis0, axis1;
        bool button2;
        double a;
        bool b, c;
    };
    // Axis 0 in 0..1 spreads over A's range -180..180; axis 1 switches B above 3/4 and below 1/4 and keeps
    // it between (B starts true); button 2 holds C.
    const double x06 = (0.6 * 52428 + 13107) - 32768; // the SDL position that maps to 0.6
    const Step steps[] = {
        {0, 0, false, 0, true, false},
        {static_cast<Sint16>(x06 + 0.5), 32767, true, 36, true, true},
        {-32768, 0, false, -180, true, false},
        {32767, -32768, false, 180, false, false},
        {0, static_cast<Sint16>(0.5 * 52428 + 13107 - 32768), false, 0, false, false},
    };
    for (const Step& s : steps) {
        stick.SetAxis(0, s.axis0);
        stick.SetAxis(1, s.axis1);
        stick.SetButton(2, s.button2);
        // Each Evaluate of the animation reads the stick.
        animation->Evaluate();
        EXPECT_NEAR(a->AnaElement().Value(), s.a, 0.01) << s.axis0;
        EXPECT_EQ(b->BinElement().Value(), s.b) << s.axis1;
        EXPECT_EQ(c->BinElement().Value(), s.c) << s.button2;
    }
}

TEST_F(InputManagerTest, AxesDriveTheControlsOfALinkedGroupInOrder) {
    VirtualJoystick stick("Virtual Stick");
    auto m = Make();
    m->Start();
    TJoystick& j = m->At(0);
    m->LinkAnimation(j, animation.get());
    // The panels the board shows are the ones the link drives.
    std::shared_ptr<TControlPanelSet> panels = m->Panels(*animation);
    ASSERT_EQ(m->Panels(*animation), panels) << "one shared copy per animation";
    panels->panels.emplace_back().name = "Desk";
    TControlGroup& group = panels->panels[0].groups.emplace_back();
    group.name = "Head";
    // The group's controls take the axes in order: axis 0 goes to the placeholder, axis 1 to A and
    // axis 2 to B.
    for (const std::string& path : {std::string(TControl::kPlaceholderPath), a->ValueElement().GetPath(),
                                    b->ValueElement().GetPath()}) {
        group.controls.emplace_back();
        group.controls.back().path = path;
    }
    EXPECT_FALSE(m->LinkControlGroup(j, "Desk:Legs")) << "no such group";
    ASSERT_TRUE(m->LinkControlGroup(j, "Desk:Head"));
    // The stored link is the animation's path followed by ":panel:group".
    EXPECT_EQ(j.links.controlGroup, TInputManager::AnimationPath(*animation) + ":Desk:Head");
    // Panels added later move the groups in memory: the link finds its group by name.
    panels->panels.emplace_back().name = "Other";
    panels->panels[0].groups.emplace_back().name = "Arms";
    // The group is looked up by name on each call, so it is found at its current address. The
    // earlier `group` reference is not used after this point.
    EXPECT_EQ(m->LinkedGroup(j), &panels->panels[0].groups[0]);
    // Axis 0 belongs to the placeholder, so it changes nothing.
    stick.SetAxis(0, 32767); // the placeholder's axis: nothing
    stick.SetAxis(1, -32768);
    stick.SetAxis(2, -32768);
    animation->Evaluate();
    EXPECT_DOUBLE_EQ(a->AnaElement().Value(), -180);
    EXPECT_FALSE(b->BinElement().Value());
    stick.SetAxis(1, 32767);
    stick.SetAxis(2, 32767);
    animation->Evaluate();
    EXPECT_DOUBLE_EQ(a->AnaElement().Value(), 180);
    EXPECT_TRUE(b->BinElement().Value());
    // An empty name unlinks the group and still returns true.
    EXPECT_TRUE(m->LinkControlGroup(j, {}));
    EXPECT_TRUE(j.links.controlGroup.empty());
    EXPECT_EQ(m->LinkedGroup(j), nullptr);
}

// A take armed on a joystick records the analogue elements it drives while the animation plays; the
// switches it drives have no drawn curve.
TEST_F(InputManagerTest, ATakeArmedOnAJoystickRecordsWhatItDrives) {
    RegisterFreeHandAction();
    TSequence& sequence = NewSequence(1, 4000);
    animation->SetMainSequence(&sequence);
    VirtualJoystick stick("Virtual Stick");
    auto m = Make();
    m->Start();
    TJoystick& j = m->At(0);
    // A take can only be armed once the joystick drives something.
    EXPECT_FALSE(m->ArmTake(j)) << "it drives nothing yet";
    Link(*m, j);
    ASSERT_TRUE(m->ArmTake(j));
    EXPECT_EQ(m->TakeArmedOn(), &j);
    TAnimationPlayback& p = animation->Playback();
    p.SetMode(pmPlay);
    std::vector<double> driven;
    // The element is read and its value recorded once per frame, with one Tick per position, which
    // gives five samples.
    for (int position : {-32768, 0, 32767, 16384, 0}) {
        stick.SetAxis(0, static_cast<Sint16>(position));
        animation->Evaluate();
        driven.push_back(a->AnaElement().Value());
        p.Tick();
    }
    p.SetMode(pmStop);
    // The take is written at this Evaluate. It holds one curve, for A only, because B and C are
    // switches.
    animation->Evaluate(); // the evaluation the stop asks for
    EXPECT_EQ(m->TakeArmedOn(), nullptr);
    EXPECT_NE(m->TakeMessage().find("Take written: 1 curve(s)"), std::string::npos) << m->TakeMessage();
    ASSERT_EQ(sequence.Channels().Count(), 2);
    ASSERT_EQ(sequence.Channels().At(1)->Actions().Count(), 1);
    auto* take = dynamic_cast<TFreeHandAniAction*>(sequence.Channels().At(1)->Actions().At(0));
    ASSERT_NE(take, nullptr);
    ASSERT_EQ(take->Samples().Samples().size(), driven.size());
    for (size_t i = 0; i < driven.size(); ++i)
        EXPECT_NEAR(take->Samples().Sample(static_cast<int32_t>(i)), driven[i], 0.005) << i;
    EXPECT_DOUBLE_EQ(driven[0], -180);
    EXPECT_DOUBLE_EQ(driven[2], 180);
}

TEST_F(InputManagerTest, LiveValuesWinOverTheActionsAndPauseDuringExports) {
    TSequence& sequence = NewSequence(1, 4000);
    AddOn<TRampTestAction>(sequence, 0, 0, *a, 100, 4000);
    animation->SetMainSequence(&sequence);
    VirtualJoystick stick("Virtual Stick");
    auto m = Make();
    m->Start();
    Link(*m, m->At(0));
    stick.SetAxis(0, -32768);
    animation->Playback().SetSimulate(true);
    animation->Playback().SetCurrentFrame(50);
    // At frame 50 the ramp action would set A, but the stick's -180 wins.
    animation->Evaluate();
    EXPECT_DOUBLE_EQ(a->AnaElement().Value(), -180) << "the stick holds the element";

    m->SetInputEnabled(false);
    stick.SetAxis(0, 32767);
    animation->Evaluate();
    // While input is disabled the stick at 32767 is ignored, so A keeps whatever value it had
    // before and does not become 180.
    EXPECT_NE(a->AnaElement().Value(), 180) << "paused: the stick is not read";
    m->SetInputEnabled(true);
    animation->Evaluate();
    // Once input is re-enabled, the next Evaluate reads the stick's current position.
    EXPECT_DOUBLE_EQ(a->AnaElement().Value(), 180);
}

TEST_F(InputManagerTest, ButtonsRunPlaybackCommandsOncePerPress) {
    TSequence& sequence = NewSequence(1, 4000);
    animation->SetMainSequence(&sequence);
    THeadlessPlatform platform;
    VirtualJoystick stick("Virtual Stick");
    auto m = Make();
    m->Start();
    TJoystick& j = m->At(0);
    // Buttons 0, 1 and 3 get the Play, Stop and Loop commands.
    j.profile.buttons[0].command = jcPlay;
    j.profile.buttons[1].command = jcStop;
    j.profile.buttons[3].command = jcLoop;
    m->LinkAnimation(j, animation.get());
    TAnimationPlayback& p = animation->Playback();

    stick.SetButton(0, true);
    m->Poll();
    EXPECT_EQ(p.Mode(), pmPlay);
    EXPECT_TRUE(p.Running());
    stick.SetButton(1, true);
    m->Poll();
    EXPECT_EQ(p.Mode(), pmStop);
    // Button 0 is still held: it does not play again.
    m->Poll();
    EXPECT_EQ(p.Mode(), pmStop);
    stick.SetButton(0, false);
    m->Poll();
    stick.SetButton(0, true);
    m->Poll();
    EXPECT_EQ(p.Mode(), pmPlay) << "released and pressed again";

    const bool loop = p.Loop();
    stick.SetButton(3, true);
    m->Poll();
    m->Poll();
    // Button 3 is held for two polls but toggles Loop only once.
    EXPECT_EQ(p.Loop(), !loop) << "a held toggle toggles once";
    // Playback is stopped so the test does not leave it running.
    p.SetMode(pmStop);
}

TEST_F(InputManagerTest, JoysticksComeAndGoWhileAnAnimationPlays) {
    TSequence& sequence = NewSequence(1, 4000);
    animation->SetMainSequence(&sequence);
    THeadlessPlatform platform;
    // The stored profile Mine waits for a device with the id Plug Stick, so it is inactive at
    // start, though it can still be linked.
    UseConfig("<Joysticks><Joystick name=\"Mine\" id=\"Plug Stick\"/></Joysticks>");
    auto m = Make();
    m->Start();
    ASSERT_EQ(m->Count(), 1);
    EXPECT_FALSE(m->At(0).profile.active);
    Link(*m, m->At(0));
    animation->Playback().SetFps(99);
    animation->Playback().SetMode(pmPlay);
    // Playback runs at 99 fps. Each millisecond the dispatcher is pumped, which advances playback
    // and the evaluation that reads the stick and handles plug events.
    auto pumpFor = [&](int ms) {
        for (int i = 0; i < ms; ++i) {
            platform.dispatcher.Pump();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    };
    pumpFor(30);
    {
        VirtualJoystick stick("Plug Stick");
        stick.SetAxis(0, 32767);
        pumpFor(60);
        EXPECT_TRUE(m->At(0).profile.active) << "the stored profile took the new device";
        EXPECT_EQ(m->At(0).profile.deviceId, stick.Id());
        EXPECT_DOUBLE_EQ(a->AnaElement().Value(), 180);
        EXPECT_TRUE(HasLine(log, "Joystick \"Plug Stick\" connected."));
    }
    const int32_t frame = animation->Playback().CurrentFrame();
    pumpFor(60);
    EXPECT_FALSE(m->At(0).profile.active);
    EXPECT_TRUE(HasLine(log, "Joystick of profile \"Mine\" disconnected"));
    EXPECT_TRUE(animation->Playback().Running());
    EXPECT_GT(animation->Playback().CurrentFrame(), frame) << "playback went on";
    // After the unplug, playback goes on and A keeps the 180 it last got.
    EXPECT_DOUBLE_EQ(a->AnaElement().Value(), 180) << "the element keeps the last value";
    // Back again: bound again.
    VirtualJoystick again("Plug Stick");
    again.SetAxis(0, -32768);
    // The same id plugs in again and binds to Mine once more, and its axis then sets A to -180.
    pumpFor(60);
    EXPECT_TRUE(m->At(0).profile.active);
    EXPECT_DOUBLE_EQ(a->AnaElement().Value(), -180);
    animation->Playback().SetMode(pmStop);
}

TEST_F(InputManagerTest, LinksAreWrittenToAndReadFromTheProjectElement) {
    VirtualJoystick stick("Virtual Stick");
    auto m = Make();
    m->Start();
    TJoystick& j = m->At(0);
    Link(*m, j);
    TKQXMLDoc project;
    TKQXMLElement* e = project.AddElement("Joystick");
    ASSERT_TRUE(m->TakeJoystickElement("Virtual Stick", *e));
    EXPECT_FALSE(m->TakeJoystickElement("Nobody", *e));
    m->WriteLinks();
    EXPECT_EQ(e->GetAttribute("name"), "Virtual Stick");
    // Without a package the animation path is ":" followed by the animation name.
    EXPECT_EQ(e->GetAttribute("animation"), ":" + animation->GetName()) << "no package here";
    // AxisLink index 1 is axis 1, which is linked to B.
    ASSERT_NE(e->FindChild("AxisLink", 1), nullptr);
    EXPECT_EQ(e->FindChild("AxisLink", 1)->GetAttribute("element"), b->ValueElement().GetPath());
    EXPECT_EQ(e->FindChild("ButtonLink")->GetAttribute("nr"), "2");

    // Read back without a package manager: the element links stay, the animation cannot be found.
    m->ResetLinks();
    ASSERT_TRUE(m->TakeJoystickElement("Virtual Stick", *e));
    m->ReadLinks();
    EXPECT_EQ(j.links.axes.size(), 2u);
    EXPECT_EQ(j.links.buttons.size(), 1u);
    EXPECT_EQ(j.links.buttons[0].element, c->ValueElement().GetPath());
    // Without a package manager the element links survive, but the animation link cannot be
    // resolved, so it is removed and logged.
    EXPECT_FALSE(j.links.animation);
    EXPECT_TRUE(HasLine(log, "Joystick animation link \":" + animation->GetName() +
                                 "\" not found, removing reference."));
}

TEST_F(InputManagerTest, QvxListsTheJoysticksAsJson) {
    std::ostringstream out, err;
    qvtest::TTempDir home;
    // QUARVENITH_HOME points at a fresh temp directory while the command runs.
    qvtest::TScopedEnv env("QUARVENITH_HOME", home.Path().c_str());
    {
        VirtualJoystick stick("Virtual Stick", 2, 3, 1);
        ASSERT_EQ(qvx::Run({"input", "list", "--json"}, out, err), 0) << err.str();
        EXPECT_NE(out.str().find("{\"joysticks\": [{\"name\": \"Virtual Stick\", \"id\": "),
                  std::string::npos)
            << out.str();
        EXPECT_NE(out.str().find("\"axes\": 2, \"buttons\": 3, \"hats\": 1}]"), std::string::npos)
            << out.str();
    }
}

TEST(QvxInputList, WithoutAJoystickTheListIsEmpty) {
    std::ostringstream out, err;
    qvtest::TTempDir home;
    qvtest::TScopedEnv env("QUARVENITH_HOME", home.Path().c_str());
    ASSERT_EQ(qvx::Run({"input", "list", "--json"}, out, err), 0) << err.str();
    // With no device and an empty home, both JSON arrays are empty.
    EXPECT_EQ(out.str(), "{\"joysticks\": [], \"profiles\": []}\n");
    std::ostringstream text;
    // Without --json the output is plain text, and it says that no joysticks are connected.
    ASSERT_EQ(qvx::Run({"input", "list"}, text, err), 0);
    EXPECT_NE(text.str().find("No joysticks connected."), std::string::npos);
}

} // namespace
} // namespace qv::test
