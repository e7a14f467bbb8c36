// Characters posing their actors from element values, monitors with their slots, layouts, paging and
// camera control, and `qvx anim render` writing frames, on a small scene over the hand-made LDraw parts.

#include "anim/animation.h"
#include "anim/monitor_zoom.h"
#include "app/message_keys.h"
#include "app/platform_headless.h"
#include "foundation/xml_document.h"
#include "ldraw/ld_library.h"
#include "render/offscreen_gl.h"
#include "rig/actors.h"
#include "tests/rig/rig_fixture.h"
#include "tests/support/qvx_run.h"

#include <cmath>
#include <fstream>
#include <sstream>

namespace qv::test {
namespace {

// Path of the scene package in the test data folder, used by both the bench and the qvx command
// tests.
std::string ScenePackage() {
    return (qvtest::DataDir() / "packages/scene.qpk").string();
}

// Loads the scene package for each test and takes its first animation and that animation's first
// character. When loading fails the members stay null, which is why every test checks them before
// use.
class SceneBench : public RigBench {
protected:
    SceneBench() {
        // The animation classes are registered before the package is loaded.
        RegisterAnimClasses();
        package = manager.LoadPackageFile(ScenePackage(), false, true);
        EXPECT_NE(package, nullptr);
        // Stops before package is dereferenced. The tests then fail at their own null checks
        // instead of crashing.
        if (!package) return;
        animation = dynamic_cast<TAnimations*>(package->Container(TStdContainer::Animations))->At(0);
        character = animation->Characters().At(0);
    }
    TQVXPackage* package = nullptr;
    TAnimation* animation = nullptr;
    TCharacter* character = nullptr;
};

TEST_F(SceneBench, AJointAngleElementTurnsThePartAsTheActorPoseDoes) {
    ASSERT_NE(character, nullptr);
    ASSERT_NE(character->Actor(), nullptr);
    ASSERT_EQ(character->Joints().Count(), 1);
    auto* angle = dynamic_cast<TAniElmAna*>(animation->Elements().FindElement("Bob1.joint.Neck.angle.y"));
    ASSERT_NE(angle, nullptr);
    // The value is written to the element and committed with CheckChange before any posing.
    angle->SetValue(45);
    angle->CheckChange(true);

    // The character's posed helper is compared with a bare actor helper posed by hand. Element
    // "angle.y" matches value index 1 on the Neck info, so both should give the same matrices.
    TCharacterRenderHelper posed(*character, *character->Actor());
    PosedCharacterInstances(posed, *library);
    TActorRenderHelper reference(*character->Actor());
    reference.LoadGeometry(*library);
    reference.FindInfo("Neck")->SetValue(1, 45);
    reference.Pose();
    ASSERT_EQ(posed.InfoCount(), reference.InfoCount());
    for (int i = 0; i < posed.InfoCount(); ++i)
        EXPECT_TRUE(MatrixSameWithin(posed.Info(i).Matrix(), reference.Info(i).Matrix(), 6)) << i;
    // Two different infos must not match, which shows that the comparison above is not trivially
    // true.
    EXPECT_FALSE(MatrixSameWithin(posed.Info(1).Matrix(), reference.Info(0).Matrix(), 3));
    // The character's own angles and position move the whole figure.
    character->Position().Part(0)->SetValue(30);
    posed.Pose();
    EXPECT_NEAR(MatrixGetTranslation(posed.Info(0).Matrix()).x, 30, 1e-4);
}

// New on Characters offers the actors a reference may reach: the package's own, then those of the other
// project packages; a library package sees none of the project's.
TEST_F(SceneBench, TheTreesNewPutsAReachableActorIntoTheAnimationOrSaysThereIsNone) {
    ASSERT_NE(package, nullptr);
    THeadlessPlatform platform;
    // The package has exactly one reachable actor, so NewItem picks it without a dialog and gives
    // the new character a name of its own.
    auto* added = dynamic_cast<TCharacter*>(animation->Characters().NewItem(nullptr));
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->Actor(), character->Actor()) << "the package's one actor, without asking";
    EXPECT_NE(added->GetName(), character->GetName());
    EXPECT_EQ(added->Joints().Count(), 1);
    EXPECT_TRUE(platform.dialog.Shown().empty());

    const auto animationIn = [](TQVXPackage& p) -> TAnimation& {
        return dynamic_cast<TAnimations*>(p.Container(TStdContainer::Animations))->AddAnimation();
    };
    // A character in another project package borrows this package's actor.
    TAnimation& other = animationIn(NewPackage("Other"));
    auto* borrowed = dynamic_cast<TCharacter*>(other.Characters().NewItem(nullptr));
    ASSERT_NE(borrowed, nullptr);
    EXPECT_EQ(borrowed->Actor(), character->Actor()) << "the other project package's actor";
    EXPECT_TRUE(platform.dialog.Shown().empty());

    // NewPackageIn(true) makes a library package, which reaches no project actor: NewItem returns
    // null and shows one dialog with the needs-an-actor text.
    TAnimation& library = animationIn(manager.NewPackageIn(true));
    EXPECT_EQ(library.Characters().NewItem(nullptr), nullptr);
    ASSERT_EQ(platform.dialog.Shown().size(), 1u);
    EXPECT_EQ(platform.dialog.Shown()[0].text, KeyText(mkCharacterNeedsAnActor));
}

TEST_F(SceneBench, CharacterJointsShareTheActorsFreedomAndLimits) {
    ASSERT_NE(character, nullptr);
    TJoint* neck = character->Actor()->FindJoint("Neck");
    TCharacterJoint* cj = character->FindByActorJoint(neck);
    ASSERT_NE(cj, nullptr);
    EXPECT_EQ(cj->GetName(), "Neck");
    EXPECT_TRUE(cj->Angles().Part(0)->Enabled());
    // The character joint reads its enabled flag from the actor's joint, so disabling the actor's
    // part disables it here too.
    neck->Angles().Part(0)->SetEnabled(false);
    EXPECT_FALSE(cj->Angles().Part(0)->Enabled());
    std::vector<TAniElm*> elements;
    character->CollectElements(elements, true);
    EXPECT_EQ(elements.size(), 16u) << "a character with one joint publishes eight and eight";
}

TEST_F(SceneBench, CharacterJointsFollowJointsAddedToAndDeletedFromTheActor) {
    ASSERT_NE(character, nullptr);
    TActor& bob = *character->Actor();
    auto* body = dynamic_cast<TPart*>(PartsOf(*package).FindChildByName("Body", nullptr, true));
    auto* head = dynamic_cast<TPart*>(PartsOf(*package).FindChildByName("Head", nullptr, true));
    ASSERT_TRUE(body && head);
    auto* from = dynamic_cast<TPartPoint*>(body->Points().FindChildByName("Neck", nullptr, true));
    auto* to = dynamic_cast<TPartPoint*>(head->Points().FindChildByName("Neck", nullptr, true));
    // Adds a second actor joint "Hat" from the body's Neck point to the head's Neck point.
    // RefreshFromActor then creates the matching character joint and its elements.
    bob.Joints().AddJoint(from, head, to, "Hat");
    character->RefreshFromActor();
    ASSERT_EQ(character->Joints().Count(), 2);
    EXPECT_NE(animation->Elements().FindElement("Bob1.joint.Hat.movement.z"), nullptr);
    // The deleted joint's records go at once; the character joint goes at the next refresh.
    bob.Joints().DeleteJoint(bob.FindJoint("Neck"));
    auto* angle = dynamic_cast<TAniElmAna*>(animation->Elements().FindElement("Bob1.joint.Neck.angle.y"));
    ASSERT_NE(angle, nullptr);
    angle->SetValue(10);
    angle->CheckChange(true);
    // Right after the deletion the old angle element is still found and takes a value. Evaluating
    // frame 0 performs the refresh that removes the joint and its element, and the removal is
    // logged exactly once.
    animation->EvaluateFrameBody(0);
    EXPECT_EQ(character->Joints().Count(), 1);
    EXPECT_EQ(animation->Elements().FindElement("Bob1.joint.Neck.angle.y"), nullptr);
    EXPECT_EQ(logScope.Count("Removing characterJoint \"Neck\" from character \"Bob1\", actor \"Bob\""), 1);
}

TEST_F(SceneBench, ACharacterIsSavedWithItsJointsAndReadBack) {
    ASSERT_NE(character, nullptr);
    character->Angles().Part(1)->SetValue(20);
    character->Joints().At(0)->Angles().Part(1)->SetValue(15);
    const std::string file = (tmp / "prj" / "copy.qpk").string();
    // Changing the character's and its joint's angles makes sure the Angle and Angles elements are
    // present in the saved XML.
    ASSERT_TRUE(package->SavePackageTo(file));
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    const std::string xml = text.str();
    EXPECT_NE(xml.find("<Character name=\"Bob1\" actorName=\"Bob\" renderMode=\"full\">"), std::string::npos)
        << xml;
    EXPECT_NE(xml.find("<CharacterJoint actorJointName=\"Neck\">"), std::string::npos) << xml;
    EXPECT_NE(xml.find("<Angle>"), std::string::npos);
    EXPECT_NE(xml.find("<Angles>"), std::string::npos);
    // The output slot is saved under the camera name ":output:" and not under the camera it
    // currently shows.
    EXPECT_NE(xml.find("<MonitorCamera cameraName=\":output:\"/>"), std::string::npos);
}

TEST_F(SceneBench, MonitorSlotsFollowTheirCamerasAndTheOutputCamera) {
    ASSERT_NE(animation, nullptr);
    TMonitor& watch = *animation->Monitors().At(0);
    ASSERT_EQ(watch.Cameras().Count(), 2);
    TMonitorCamera& output = *watch.Cameras().At(0);
    EXPECT_TRUE(output.IsOutput());
    EXPECT_EQ(output.GetCamera(), animation->Cameras().FindCamera("Orbit"));
    // AddCamera(nullptr) hands back the existing output slot instead of adding a second one.
    EXPECT_EQ(&watch.Cameras().AddCamera(nullptr), &output) << "one output slot per monitor";
    TCamera* top = animation->Cameras().FindCamera("Top");
    top->SetItemName("Above");
    EXPECT_EQ(watch.Cameras().At(1)->CameraName(), "Above") << "a renamed camera is saved under its new name";
    // Deleting the output camera moves the output on; deleting a shown camera drops its slot.
    animation->Cameras().DeleteCamera(*animation->Cameras().FindCamera("Orbit"));
    // Once "Orbit" is deleted, the output moves to the remaining camera, "Top".
    EXPECT_EQ(animation->OutputCamera(), top);
    animation->Cameras().DeleteCamera(*top);
    // Deleting "Top" drops its shown slot. Only the output slot is left, and it now has no camera.
    EXPECT_EQ(watch.Cameras().Count(), 1);
    EXPECT_EQ(output.GetCamera(), nullptr);
}

TEST_F(SceneBench, TheWindowStateControlsTheSelectedCameraAndRoundTrips) {
    ASSERT_NE(animation, nullptr);
    TMonitor& watch = *animation->Monitors().At(0);
    // The state is built for aspect 1.78 and, at first, has slot 0 (the output) selected.
    TMonitorWindowState state(watch, 1.78);
    ASSERT_EQ(state.Settings().size(), 2u);
    EXPECT_EQ(state.Settings()[0].kbMode, kcNone) << "the output slot is not flown";
    EXPECT_EQ(state.Settings()[1].kbMode, kcLookAt);
    EXPECT_EQ(state.Settings()[1].mouseMode, mcNone);
    // While the output slot is selected, keyboard control does nothing. SelectNext moves the
    // selection to slot 1, the advanced camera "Top".
    EXPECT_FALSE(state.KeyboardControl(0, 1));
    state.SelectNext();
    auto* top = dynamic_cast<TAdvancedCamera*>(animation->Cameras().FindCamera("Top"));
    // Control 0 drives the first look-at part and control 6 the roll of the selected advanced
    // camera.
    EXPECT_TRUE(state.KeyboardControl(0, -ControlStep(true, false)));
    EXPECT_DOUBLE_EQ(top->LookAt().Part(0)->Value(), -10);
    EXPECT_TRUE(state.KeyboardControl(6, ControlStep(false, true)));
    EXPECT_DOUBLE_EQ(top->Roll().Value(), 100);
    // The export rectangle holds the single layout while it is shown; its width is kept with the state.
    ASSERT_TRUE(state.CanExportFrames());
    // While the export rectangle is active on an 806 by 606 panel, a layout change is refused and
    // the layout stays single.
    state.exportFrame.SetActive(true, 806, 606, state.aspect);
    state.SetLayout(mlDualVert);
    EXPECT_EQ(state.Layout(), mlSingle);
    state.exportFrame.SetActive(false, 806, 606, state.aspect);
    state.SetLayout(mlDualVert);
    EXPECT_FALSE(state.CanExportFrames());
    TKQXMLDoc doc;
    TKQXMLElement& e = *doc.AddElement("Window");
    // Writing (false) puts layout, selection, aspect and export width into the element. Reading
    // them back (true) into a state built with aspect 1 restores 1.78.
    state.ExchangeXml(e, false);
    ASSERT_NE(e.FindChild("Exports"), nullptr);
    EXPECT_EQ(e.FindChild("Exports")->FindChild("FrameBufferExport")->GetAttribute("width"), "720");
    TMonitorWindowState read(watch, 1);
    read.ExchangeXml(e, true);
    EXPECT_EQ(read.Layout(), mlDualVert);
    EXPECT_EQ(read.SelectedIndex(), 1);
    EXPECT_DOUBLE_EQ(read.aspect, 1.78);
    EXPECT_EQ(read.exportFrame.StoredWidth(), 720);
    TKQXMLDoc bare;
    TMonitorWindowState none(watch, 1);
    none.ExchangeXml(*bare.AddElement("Window"), true);
    EXPECT_EQ(none.exportFrame.StoredWidth(), 0) << "no export element: width 0";
}

// The wheel zooms the camera of the cell it is over, selected or not, by a tenth of the camera's distance
// per notch: a third-person camera's distance, an advanced camera's eye towards its look-at point, a
// first-person camera along its line of sight. The output slot is left to the playback.
TEST_F(SceneBench, TheWheelZoomsTheCameraOfAnyCellByATenthOfItsDistancePerNotch) {
    ASSERT_NE(animation, nullptr);
    TMonitor& watch = *animation->Monitors().At(0);
    TCamera& eye = animation->Cameras().NewCamera(ckFirstPerson);
    TCamera& orbit = *animation->Cameras().FindCamera("Orbit");
    TCamera& top = *animation->Cameras().FindCamera("Top");
    watch.Cameras().AddCamera(&eye);
    watch.Cameras().AddCamera(&orbit);
    TMonitorWindowState state(watch, 1.78);
    state.SetLayout(mlQuad);
    ASSERT_EQ(state.Settings().size(), 4u);
    ASSERT_EQ(state.SelectedIndex(), 0);
    // Cell 0 holds the output slot, and -1 is outside every cell; both refuse the zoom.
    EXPECT_FALSE(WheelZoom(state, 0, 1)) << "the output slot";
    EXPECT_FALSE(WheelZoom(state, -1, 1)) << "outside every cell";
    const auto distance = [](TCamera& c) {
        const TCameraView v = c.View();
        return std::hypot(v.eye.x - v.target.x, v.eye.y - v.target.y, v.eye.z - v.target.z);
    };
    const struct {
        int cell;
        TCamera* camera;
    } cells[] = {{1, &top}, {2, &eye}, {3, &orbit}};
    for (const auto& c : cells) {
        SCOPED_TRACE(c.cell);
        ASSERT_EQ(state.SlotInCell(c.cell)->BoundCamera(), c.camera);
        const TCameraView before = c.camera->View();
        const double d = distance(*c.camera);
        ASSERT_GT(d, 0);
        // One notch in divides the distance by 1.1, so the eye moves d(1 - 1/1.1), about 0.091 of
        // d.
        ASSERT_TRUE(WheelZoom(state, c.cell, -1));
        const TCameraView nearer = c.camera->View();
        // Straight towards what it looked at, by a tenth of the distance.
        const TVec3D moved{nearer.eye.x - before.eye.x, nearer.eye.y - before.eye.y,
                           nearer.eye.z - before.eye.z};
        EXPECT_NEAR(std::hypot(moved.x, moved.y, moved.z), d * (1 - 1 / 1.1), d * 1e-4);
        // The dot product with the eye-to-target vector, divided by d, is the movement along the
        // line of sight. It equals the movement's full length only if the eye moved straight at
        // the target.
        const double towards =
            (moved.x * (before.target.x - before.eye.x) + moved.y * (before.target.y - before.eye.y) +
             moved.z * (before.target.z - before.eye.z)) /
            d;
        EXPECT_NEAR(towards, d * (1 - 1 / 1.1), d * 1e-4);
        // Two notches out multiply by 1.1 squared, 1.21. From d/1.1 that gives 1.1d for the
        // cameras whose target stays put.
        ASSERT_TRUE(WheelZoom(state, c.cell, 2));
        if (c.camera == &eye) {
            // Its target goes along: the same distance, the eye 1.21 - 1 of it further back.
            const TCameraView back = c.camera->View();
            EXPECT_NEAR(distance(*c.camera), d, d * 1e-4);
            EXPECT_NEAR(
                std::hypot(back.eye.x - nearer.eye.x, back.eye.y - nearer.eye.y, back.eye.z - nearer.eye.z),
                d * 0.21, d * 1e-4);
        } else {
            EXPECT_NEAR(distance(*c.camera), d * 1.1, d * 1e-4);
        }
    }
    EXPECT_EQ(state.SelectedIndex(), 0) << "the wheel selects nothing";
}

TEST_F(SceneBench, TheStoredWindowStateWritesTheCamerasCurrentNames) {
    ASSERT_NE(animation, nullptr);
    // The stored state follows a live window state through a shared pointer and reads names when
    // Exchange runs. So the rename after attaching is what gets written.
    auto live = std::make_shared<TMonitorWindowState>(*animation->Monitors().At(0), 1.5);
    live->SelectNext();
    TMonitorStoredState stored;
    TKQXMLDoc doc;
    stored.SetElement(doc.AddElement("Window"));
    stored.live = live;
    animation->Cameras().FindCamera("Top")->SetItemName("Above");
    stored.Exchange(false);
    const TKQXMLElement& e = *stored.Element();
    EXPECT_EQ(e.GetAttribute("curMonitor"), "Above");
    // The aspect is written with four decimals: 1.5 becomes "1.5000".
    EXPECT_EQ(e.GetAttribute("aspectRatio"), "1.5000");
    ASSERT_NE(e.FindChild("MonitorCameras"), nullptr);
    // The second MonitorCamera child is slot 1, the renamed "Top".
    EXPECT_EQ(e.FindChild("MonitorCameras")->FindChild("MonitorCamera", 1)->GetAttribute("name"), "Above");
    live.reset();
    stored.Exchange(false); // the window went: nothing more to write, nothing to follow
}

// Each case gives the layout, the selected slot index, the slot count and the page expected. Quad
// with four slots fits on page 0, while with five slots and slot 4 selected it needs page 1.
TEST(MonitorLayout, PagingShowsTheSelectedSlot) {
    struct Case {
        uint8_t layout;
        int index, count, page;
    } cases[] = {{mlQuad, 4, 5, 1},   {mlDualVert, 2, 3, 1}, {mlDualHor, 2, 3, 1},
                 {mlSingle, 3, 5, 3}, {mlQuad, 3, 4, 0},     {mlDualVert, 1, 3, 1}};
    for (const Case& c : cases)
        EXPECT_EQ(MonitorPage(c.layout, c.index, c.count), c.page) << int(c.layout) << " " << c.index;
    // Quad with five slots, the fifth selected: slots three to five and an empty fourth cell.
    EXPECT_EQ(MonitorPage(mlQuad, 4, 5) * MonitorLayoutInfo(mlQuad).step, 2);
}

TEST(MonitorLayout, CellsAndActiveAreas) {
    // A 1000 by 500 area at 1.78 gives a width of 890, centred at x (1000 - 890) / 2 = 55. A 500
    // by 1000 area at 1.0 gives 500 by 500, centred at y 250.
    EXPECT_EQ(ActiveArea({0, 0, 1000, 500}, 1.78), (TPixelRect{55, 0, 890, 500}));
    EXPECT_EQ(ActiveArea({0, 0, 500, 1000}, 1.0), (TPixelRect{0, 250, 500, 500}));
    const std::vector<TPixelRect> quad = MonitorCells(mlQuad, 101, 51);
    ASSERT_EQ(quad.size(), 4u);
    // In a 101 by 51 window, cell 0 is 50 wide and 26 high, and cell 3 is 51 wide and 25 high.
    EXPECT_EQ(quad[0], (TPixelRect{0, 25, 50, 26}));
    EXPECT_EQ(quad[3], (TPixelRect{50, 0, 51, 25}));
    EXPECT_EQ(MonitorLayoutFromName("tripleLeft"), mlSingle);
}

// The panel keeps a margin of 6 pixels, 3 on each side, and sizes come out even. A width of 333
// becomes 332 with height 186, and a height of 100 gives width 178.
TEST(MonitorLayout, TheExportRectangleKeepsTheRatioEvenSizesAndThePanel) {
    struct TCase {
        const char* what;
        TExportSize got, expected;
    };
    const TCase cases[] = {
        {"tall panel: full width", MaxExportSize(806, 606, 1.78), {800, 448}}, // 449.4 -> 449 -> 448
        {"wide panel: full height", MaxExportSize(1006, 506, 1.78), {890, 500}},
        {"no room", MaxExportSize(6, 100, 1.78), {0, 0}},
        {"a width: odd ones lose a pixel", ExportSizeForWidth(333, 806, 606, 1.78), {332, 186}},
        {"a width beyond the largest", ExportSizeForWidth(2000, 806, 606, 1.78), {800, 448}},
        {"a negative width", ExportSizeForWidth(-5, 806, 606, 1.78), {0, 0}},
        {"a height", ExportSizeForHeight(100, 806, 606, 1.78), {178, 100}},
        {"a height beyond the largest", ExportSizeForHeight(900, 1006, 506, 1.78), {890, 500}},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(c.got, c.expected) << c.what << ": " << c.got.w << "x" << c.got.h;
    // The rectangle is centred: x (806 - 800) / 2 = 3, y (606 - 448) / 2 = 79.
    EXPECT_EQ(ExportRectInPanel({800, 448}, 806, 606), (TPixelRect{3, 79, 800, 448}));
}

TEST(MonitorLayout, KeyboardModesMapToTheCamerasElements) {
    // Elements are counted position first, then angles: first-person angle part 2 is element 5,
    // and advanced look-at part 1 is element 4. A mode the camera lacks gives -1.
    EXPECT_EQ(KeyboardElement(ckFirstPerson, kcPos, 0), 0);
    EXPECT_EQ(KeyboardElement(ckFirstPerson, kcAngles, 2), 5);
    EXPECT_EQ(KeyboardElement(ckThirdPerson, kcPos, 0), -1);
    EXPECT_EQ(KeyboardElement(ckAdvanced, kcLookAt, 1), 4);
    EXPECT_EQ(KeyboardElement(0, kcNone, 6), -1);
    EXPECT_FALSE(KeyboardModeAllowed(ckThirdPerson, kcPos));
    EXPECT_FALSE(MouseModeAllowed(ckAdvanced, mcAngles));
    EXPECT_DOUBLE_EQ(ControlStep(true, true), 0.1);
}

// Compares the two files byte for byte, not decoded pixels.
bool SamePixels(const std::string& a, const std::string& b) {
    std::ifstream fa(a, std::ios::binary), fb(b, std::ios::binary);
    std::stringstream sa, sb;
    sa << fa.rdbuf();
    sb << fb.rdbuf();
    return sa.str() == sb.str();
}

// "0:49" includes both ends, so 50 files numbered with four digits are written and no frame_0050.
TEST(AnimRenderCommand, WritesOneFrameFileEachWithTheHeadTurning) {
    qvtest::TTempDir tmp;
    const std::string out = (tmp / "frames").string();
    const qvtest::TQvxResult r =
        qvtest::RunQvx({"anim", "render", ScenePackage(), "--animation", "Turn", "--out", out, "--frames",
                        "0:49", "--size", "160x90", "--library", qvtest::MiniDir()});
    ASSERT_EQ(r.code, 0) << r.err;
    // Frames 0 and 8 must differ, so the head really turned.
    EXPECT_NE(r.out.find("frames: 50\n"), std::string::npos) << r.out;
    EXPECT_TRUE(std::filesystem::exists(tmp / "frames/frame_0000.png"));
    EXPECT_TRUE(std::filesystem::exists(tmp / "frames/frame_0049.png"));
    EXPECT_FALSE(std::filesystem::exists(tmp / "frames/frame_0050.png"));
    EXPECT_FALSE(
        SamePixels((tmp / "frames/frame_0000.png").string(), (tmp / "frames/frame_0008.png").string()));
    // The square head looks alike after a quarter turn, so a frame on the way is compared; the same frame
    // rendered again is the same picture.
    const qvtest::TQvxResult again = qvtest::RunQvx({"anim", "render", ScenePackage(), "--animation", "Turn",
                                                     "--out", (tmp / "again").string(), "--frames", "0:8",
                                                     "--size", "160x90", "--library", qvtest::MiniDir()});
    ASSERT_EQ(again.code, 0) << again.err;
    EXPECT_TRUE(
        SamePixels((tmp / "frames/frame_0008.png").string(), (tmp / "again/frame_0008.png").string()));
}

TEST(AnimRenderCommand, DrawsInTheMovingDetailOnRequestAndRefusesAnUnknownDetail) {
    qvtest::TTempDir tmp;
    const auto render = [&](const std::string& detail, const std::string& folder) {
        return qvtest::RunQvx({"anim", "render", ScenePackage(), "--animation", "Turn", "--out",
                               (tmp / folder).string(), "--frames", "8:8", "--size", "160x90", "--detail",
                               detail, "--library", qvtest::MiniDir()});
    };
    const qvtest::TQvxResult full = render("full", "full"), moving = render("moving", "moving");
    ASSERT_EQ(full.code, 0) << full.err;
    ASSERT_EQ(moving.code, 0) << moving.err;
    // Full detail reports part_meshes and moving detail reports drawn_triangles.
    EXPECT_NE(full.out.find("part_meshes: "), std::string::npos) << full.out;
    EXPECT_NE(moving.out.find("drawn_triangles: "), std::string::npos) << moving.out;
    EXPECT_TRUE(std::filesystem::exists(tmp / "moving/frame_0008.png"));
    const qvtest::TQvxResult bad = render("sideways", "bad");
    // An unknown detail exits with code 2 and creates no output folder.
    EXPECT_EQ(bad.code, 2);
    EXPECT_NE(bad.err.find("--detail takes full or moving"), std::string::npos) << bad.err;
    EXPECT_FALSE(std::filesystem::exists(tmp / "bad"));
}

TEST(AnimRenderCommand, RefusesAMissingAnimationOrCameraWithOneLine) {
    qvtest::TTempDir tmp;
    const std::vector<std::vector<std::string>> cases = {
        {"--animation", "Nope", "--out", (tmp / "a").string()},
        {"--animation", "Turn", "--camera", "Nope", "--out", (tmp / "b").string()},
    };
    for (const auto& extra : cases) {
        std::vector<std::string> args = {"anim", "render", ScenePackage()};
        args.insert(args.end(), extra.begin(), extra.end());
        const qvtest::TQvxResult r = qvtest::RunQvx(args);
        EXPECT_EQ(r.code, 1);
        // Counting newlines checks that the error is exactly one line, and exit code 1 separates
        // it from a bad argument's code 2.
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    }
}

} // namespace
} // namespace qv::test
