// What the scene dialogs decide without their widgets: the aspect-ratio choice and its preview, the
// monitor edit lists, the light overview's rows and information line, adding cameras to a monitor, the
// character's actor and render-mode buttons, the scene containers' counts, the error image of an unbound
// character, and an actor that goes taking its characters along.

#include "anim/anim_deletions.h"
#include "anim/animation.h"
#include "anim/scene_choices.h"
#include "anim/scene_info.h"
#include "app/config.h"
#include "app/message_keys.h"
#include "app/platform_headless.h"
#include "model/deferred_codes.h"
#include "model/object_manager.h"
#include "rig/actors.h"
#include "tests/rig/rig_fixture.h"

namespace qv::test {
namespace {

// Scripted answers for the scene dialogs; records what they were offered.
class FakeSceneDialogs : public ISceneDialogs {
public:
    // Records the offered camera names and the multi-select flag, then appends the offered cameras
    // at the indices in `pick`, in that order, to `choice.chosen`. Each index must lie within
    // `choice.offered`. It returns true only when something was chosen, which is how the callers
    // tell a choice from a cancel.
    bool ChooseCameras(TCameraChoice& choice) override {
        // Cleared on every call, so `offered` shows only the latest offer. The all-shown check
        // further down clears it itself and expects it to stay empty, which proves no dialog was
        // opened.
        offered.clear();
        for (const auto& [name, camera] : choice.offered)
            offered.push_back(name);
        multi = choice.multiSelect;
        for (int i : pick)
            choice.chosen.push_back(choice.offered[static_cast<size_t>(i)].second);
        return !choice.chosen.empty();
    }
    // A ratio of zero or below, the default, acts as a cancel and leaves `r` untouched. A positive
    // ratio is handed back as the choice.
    bool ChooseAspectRatio(double& r) override {
        if (ratio <= 0) return false;
        r = ratio;
        return true;
    }
    // Counts the call and reports that nothing changed, so the monitor is left as it was.
    bool EditMonitor(TMonitor&) override {
        ++edits;
        return false;
    }
    // Counts the call and reports that nothing changed, so the lights are left as they were.
    bool ShowLightOverview(TLights&) override {
        ++overviews;
        return false;
    }
    // Always answers with `mode`. Whether this counts as a change is left to the caller: the
    // character test expects true the first time and false once the mode is already Skeleton.
    bool ChooseRenderMode(TRenderMode& m) override {
        m = mode;
        return true;
    }
    // Indices into the offered list, applied in this order; empty means nothing is chosen.
    std::vector<int> pick;
    std::vector<std::string> offered;
    bool multi = false;
    int edits = 0, overviews = 0;
    // Zero means the aspect dialog is cancelled.
    double ratio = 0;
    TRenderMode mode = TRenderMode::Skeleton;
};

// Loads the scene package, takes its first animation and installs the fake dialogs for the length
// of one test.
class SceneChoices : public RigBench {
protected:
    SceneChoices() {
        // Done before the load that reads the package's animations.
        RegisterAnimClasses();
        package = manager.LoadPackageFile((qvtest::DataDir() / "packages/scene.qpk").string(), false, true);
        // Only expected here; each test asserts `animation` itself before using it.
        EXPECT_NE(package, nullptr);
        if (package)
            animation = dynamic_cast<TAnimations*>(package->Container(TStdContainer::Animations))->At(0);
        SetSceneDialogs(&scene);
    }
    // Uninstalls the fake, because `scene` is destroyed with the fixture and must not be left
    // installed.
    ~SceneChoices() override { SetSceneDialogs(nullptr); }
    // Reduces an edit list to its texts so a whole list can be compared in one expectation.
    static std::vector<std::string> Texts(const std::vector<TMonitorEditEntry>& list) {
        std::vector<std::string> texts;
        for (const auto& e : list)
            texts.push_back(e.text);
        return texts;
    }
    TQVXPackage* package = nullptr;
    TAnimation* animation = nullptr;
    FakeSceneDialogs scene;
};

using Strings = std::vector<std::string>;

TEST_F(SceneChoices, TheAspectChoiceSelectsThePresetOfTheRatioOrHoldsItAsCustom) {
    struct Case {
        double ratio;
        std::string caption, valueText;
    };
    Config->ApplyTexts(); // the descriptions in the language loaded after the configuration
    for (const Case& c : {Case{1.78, "1.78 (16:9)", "1.78"}, Case{1.7777, "1.78 (16:9)", "1.78"},
                          Case{2.0, "2.00", "2.00"}, Case{1.5, "Custom", "1.50"}}) {
        TAspectRatioChoice choice(Config, c.ratio);
        // Eight entries whatever the ratio: the presets plus the custom entry.
        ASSERT_EQ(choice.Entries().size(), 8u);
        EXPECT_EQ(choice.Current().caption, c.caption) << c.ratio;
        EXPECT_EQ(choice.Current().valueText, c.valueText) << c.ratio;
        EXPECT_NEAR(choice.Value(), c.caption == "Custom" ? c.ratio : std::stod(c.valueText), 1e-9);
    }
    TAspectRatioChoice choice(Config, 1.5);
    EXPECT_EQ(choice.Entries().front().caption, "1.33 (4:3)");
    EXPECT_TRUE(choice.Entries().back().custom);
    // Sorted by caption, 1.78 (16:9) is the third preset.
    EXPECT_EQ(choice.Entries()[2].description, KeyText(mkAspectDescr_1_78)) << "sorted by caption";
    // Custom text accepts a comma as the decimal sign and surrounding spaces. A word, a negative
    // number or empty text all give 0.
    for (const auto& [text, value] : std::vector<std::pair<std::string, double>>{
             {"2.5", 2.5}, {"2,25", 2.25}, {" 3 ", 3}, {"wide", 0}, {"-1", 0}, {"", 0}}) {
        choice.SetCustomText(text);
        EXPECT_DOUBLE_EQ(choice.Value(), value) << text;
    }
}

// The rectangle is the largest one of the ratio that fits the box, centred in it. Ratio 2 in
// 200x120 is 200 wide and 100 high, so it sits (120-100)/2 = 10 down. Ratio 1 is 120x120, 40 from
// the left. Ratio 1.78 gives 200/1.78 ≈ 112 high at 4 down. A ratio of zero or below gives the
// default-constructed rectangle.
TEST(AspectPreview, TheRectangleKeepsTheRatioCentredInTheBox) {
    struct Case {
        double ratio;
        int w, h;
        TPreviewRect want;
    };
    for (const Case& c :
         {Case{0, 200, 120, {}}, Case{-1, 200, 120, {}}, Case{2.0, 200, 120, {0, 10, 200, 100, true}},
          Case{1.0, 200, 120, {40, 0, 120, 120, true}}, Case{1.78, 200, 120, {0, 4, 200, 112, true}},
          Case{200.0 / 120, 200, 120, {0, 0, 200, 120, true}}})
        EXPECT_EQ(AspectPreviewRect(c.ratio, c.w, c.h), c.want) << c.ratio;
}

// 1920x1080 is 1.777…, which matches 1.78 at two decimals, so only the ratio is shown. 800x600 is
// 1.33 against 1.78, so the text names both ratios and flags a mismatch. A zero monitor ratio or a
// zero height gives no text and no mismatch.
TEST_F(SceneChoices, APicturesSizeIsComparedWithTheMonitorsRatio) {
    struct Case {
        int w, h;
        double ratio;
        std::string text;
        bool mismatch;
    };
    for (const Case& c : {Case{1920, 1080, 1.78, "Aspect Ratio: 1.78", false},
                          Case{640, 480, 1.33, "Aspect Ratio: 1.33", false},
                          Case{800, 600, 1.78,
                               "The aspect ratio of these dimensions (1.33) differs from the aspect ratio of "
                               "the monitor (1.78).",
                               true},
                          Case{800, 600, 0, "", false}, Case{800, 0, 1.78, "", false}}) {
        const TAspectHint hint = PictureAspectHint(c.w, c.h, c.ratio);
        EXPECT_EQ(hint.text, c.text) << c.w << "x" << c.h;
        EXPECT_EQ(hint.mismatch, c.mismatch);
    }
}

TEST_F(SceneChoices, TheAnimationsAspectButtonTakesTheChosenRatio) {
    ASSERT_NE(animation, nullptr);
    // The aspect entry is the second child of the root data's first child.
    TQVXObjectData& aspect = *animation->RootData().ChildAt(0)->ChildAt(1);
    scene.ratio = 2.35;
    // The edit action asks the fake for a ratio, which answers 2.35; the text then shows it with
    // four decimals.
    EXPECT_TRUE(aspect.RunEditAction());
    EXPECT_DOUBLE_EQ(animation->DefAspectRatio(), 2.35);
    EXPECT_EQ(animation->AspectText(), "2.3500");
}

// At the start the monitor shows the output and Top. Available lists the unshown cameras by name,
// so the newly added Aerial comes before Orbit.
TEST_F(SceneChoices, TheMonitorEditListsMoveCamerasAndApplyTheUsedOrder) {
    ASSERT_NE(animation, nullptr);
    TCameras& cameras = animation->Cameras();
    TCamera& extra = cameras.NewCamera(ckAdvanced);
    extra.SetItemName("Aerial");
    TMonitor& watch = *animation->Monitors().At(0);
    TMonitorCamera* topSlot = watch.Cameras().At(1);
    TMonitorEditLists lists(watch);
    const std::string output = "[" + KeyText(mkOutput) + "]";
    EXPECT_EQ(Texts(lists.Avail()), (Strings{"Aerial", "Orbit"}));
    EXPECT_EQ(Texts(lists.Used()), (Strings{output, "Top"}));
    // The output is already used, and an empty selection adds nothing.
    EXPECT_FALSE(lists.CanAddOutput());
    EXPECT_FALSE(lists.CanAdd({}));
    EXPECT_FALSE(lists.CanMoveUp({0}));
    EXPECT_TRUE(lists.CanMoveUp({1}));
    EXPECT_FALSE(lists.CanMoveDown({1}));

    // The selection {1, 0} still appends in list order: Aerial, then Orbit.
    lists.Add({1, 0});
    EXPECT_EQ(Texts(lists.Used()), (Strings{output, "Top", "Aerial", "Orbit"}));
    EXPECT_TRUE(lists.Avail().empty());
    // Deleting the output and Aerial returns Aerial to Available, but the output never goes there;
    // it can only be added again.
    lists.Delete({0, 2});
    EXPECT_EQ(Texts(lists.Used()), (Strings{"Top", "Orbit"}));
    EXPECT_EQ(Texts(lists.Avail()), (Strings{"Aerial"})) << "a camera goes back, the output does not";
    EXPECT_TRUE(lists.CanAddOutput());
    // AddOutput appends at the end, giving Top, Orbit, output. Each move returns the new indices
    // of the moved rows: the output goes from 2 to 1, then Top goes from 0 to 1.
    lists.AddOutput();
    EXPECT_EQ(lists.MoveUp({2}), (std::vector<int>{1}));
    EXPECT_EQ(lists.MoveDown({0}), (std::vector<int>{1}));
    EXPECT_EQ(Texts(lists.Used()), (Strings{output, "Top", "Orbit"}));

    // Apply rewrites the monitor's slots in the used order, reusing the slot object of any camera
    // that stays.
    lists.Apply(watch);
    ASSERT_EQ(watch.Cameras().Count(), 3);
    EXPECT_TRUE(watch.Cameras().At(0)->IsOutput());
    EXPECT_EQ(watch.Cameras().At(1), topSlot) << "a kept camera keeps its slot";
    EXPECT_EQ(watch.Cameras().At(2)->BoundCamera(), cameras.FindCamera("Orbit"));
}

TEST_F(SceneChoices, TheLightOverviewListsFlagsCountsPreviewLightsAndApplies) {
    ASSERT_NE(animation, nullptr);
    TLights& lights = animation->Lights();
    TLight& spot = lights.NewLight(lkSpot);
    TLight& point = lights.NewLight(lkPoint);
    point.SetRenderInPovray(false);
    // One row per light, ordered by kind, with the loaded Sun first.
    std::vector<TLightOverviewRow> rows = LightOverviewRows(lights);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].name, "Sun");
    EXPECT_EQ(rows[1].light.Get(), &point) << "directional, point, then spot";
    EXPECT_EQ(rows[2].kind, lkSpot);
    EXPECT_FALSE(rows[1].povray);
    EXPECT_EQ(LightKindCaptionKey(rows[2].kind), mkLightKindSpot);

    struct Case {
        int hardware;
        std::string text;
        bool red;
    };
    // The hardware count decides the wording. With -1 only the number needed is given. With a
    // count at or above 3 it reads "3 of N". Below 3 it reads "but only N", and `tooMany` is set
    // so the line can be shown in red.
    for (const Case& c :
         {Case{-1, "3 OpenGL lights are needed for the preview.", false},
          Case{8, "3 of 8 available OpenGL lights are used for the preview.", false},
          Case{3, "3 of 3 available OpenGL lights are used for the preview.", false},
          Case{2, "3 OpenGL lights are needed for the preview, but only 2 are available.", true}}) {
        const TLightInfoLine line = LightOverviewInfo(rows, c.hardware);
        EXPECT_EQ(line.text, c.text);
        EXPECT_EQ(line.tooMany, c.red);
    }
    // Edits are made on the rows only; nothing reaches the lights until ApplyLightOverview.
    rows[0].active = false;
    rows[2].preview = false;
    rows[1].povray = true;
    // The generation must change on apply, because the monitors rebuild their preview lights from
    // it.
    const int before = lights.Generation();
    ApplyLightOverview(rows);
    EXPECT_FALSE(lights.CollectLights()[0]->Active());
    EXPECT_FALSE(spot.RenderInPreview());
    EXPECT_TRUE(point.RenderInPovray());
    EXPECT_NE(lights.Generation(), before) << "the monitors rebuild their preview lights";
    EXPECT_EQ(PreviewLights(lights, 8).size(), 2u);
}

// The monitor starts with the output and Top, so only Eye and Orbit are offered, sorted by name.
TEST_F(SceneChoices, AddingCamerasOffersOnlyThoseTheMonitorDoesNotShow) {
    ASSERT_NE(animation, nullptr);
    animation->Cameras().NewCamera(ckFirstPerson).SetItemName("Eye");
    TMonitorCameras& slots = animation->Monitors().At(0)->Cameras();
    // Picking Orbit then Eye appends them in pick order, and NewItem returns the last slot added.
    scene.pick = {1, 0};
    TPackageItem* last = slots.NewItem(nullptr);
    EXPECT_TRUE(scene.multi);
    EXPECT_EQ(scene.offered, (Strings{"Eye", "Orbit"}));
    ASSERT_EQ(slots.Count(), 4);
    EXPECT_EQ(slots.At(2)->CameraName(), "Orbit");
    EXPECT_EQ(slots.At(3)->CameraName(), "Eye");
    EXPECT_EQ(last, slots.At(3));
    scene.pick = {};
    EXPECT_EQ(slots.NewItem(nullptr), nullptr) << "nothing chosen adds nothing";
    // With these arguments one item comes back while nothing is added.
    EXPECT_EQ(slots.AddCameras(nullptr, false, true).size(), 1u);
    EXPECT_EQ(slots.Count(), 4) << "the output slot exists already";
    // Every camera shown: "New" says so instead of doing nothing.
    const size_t shown = platform.dialog.Shown().size();
    // Cleared so that an empty list afterwards shows that ChooseCameras was never called.
    scene.offered.clear();
    EXPECT_EQ(slots.NewItem(nullptr), nullptr);
    EXPECT_TRUE(scene.offered.empty()) << "no empty choice is offered";
    ASSERT_EQ(platform.dialog.Shown().size(), shown + 1);
    EXPECT_EQ(platform.dialog.Shown().back().text, KeyText(mkMonCamsAllShown));
}

TEST_F(SceneChoices, TheContainersCommandsOpenTheirDialogs) {
    ASSERT_NE(animation, nullptr);
    // Runs the first command whose caption key matches, with a null argument; false when the
    // object has no such command.
    const auto run = [](TQVXObject& object, int key) {
        for (int i = 0; i < object.CommandCount(); ++i)
            if (object.CommandAt(i)->captionKey == key) {
                object.CommandAt(i)->handler(nullptr);
                return true;
            }
        return false;
    };
    EXPECT_TRUE(run(animation->Lights(), mkOverview));
    EXPECT_EQ(scene.overviews, 1);
    EXPECT_TRUE(run(*animation->Monitors().At(0), mkObjActEdit));
    EXPECT_EQ(scene.edits, 1);
    TMonitorCameras& slots = animation->Monitors().At(0)->Cameras();
    // Removing slot 0, the output, makes the NewOutput command meaningful. Its new output lands
    // after Top, at index 1.
    slots.DeleteMonitorCamera(*slots.At(0));
    EXPECT_TRUE(run(slots, mkObjActNewOutput));
    ASSERT_EQ(slots.Count(), 2);
    EXPECT_TRUE(slots.At(1)->IsOutput());
}

TEST_F(SceneChoices, TheCharactersButtonsChooseTheActorAndTheRenderMode) {
    ASSERT_NE(animation, nullptr);
    TCharacter& bob = *animation->Characters().At(0);
    TActor* actor = bob.Actor();
    ASSERT_NE(actor, nullptr);
    // Pairs of name and actor that the character can bind to; the package holds only Bob.
    const auto actors = ReachableActors(bob);
    ASSERT_EQ(actors.size(), 1u);
    EXPECT_EQ(actors[0].first, "Bob");

    // Unbinding puts the character in error and also each of its joints, since they no longer find
    // their actor joints.
    bob.SetActor(nullptr, false);
    EXPECT_FALSE(bob.GetStatus().ok);
    EXPECT_EQ(bob.GetStatus().messageKey, mkObjErrActorNotFound);
    EXPECT_EQ(bob.Joints().At(0)->GetStatus().messageKey, mkObjErrActorJointNotFound);
    // Scripts the next dialog to answer Ok; the picker then rebinds the original actor and both
    // errors clear.
    platform.dialog.Answer(TMsgButton::Ok, {}, 0);
    EXPECT_TRUE(bob.ChooseActor());
    EXPECT_EQ(bob.Actor(), actor);
    EXPECT_TRUE(bob.GetStatus().ok);
    EXPECT_TRUE(bob.Joints().At(0)->GetStatus().ok);
    EXPECT_EQ(platform.dialog.Shown().back().caption, KeyText(mkSelectAnActor));
    // A cancelled picker reports that nothing changed.
    platform.dialog.Answer(TMsgButton::Cancel);
    EXPECT_FALSE(bob.ChooseActor());

    EXPECT_TRUE(bob.ChooseRenderMode());
    EXPECT_EQ(bob.RenderMode(), TRenderMode::Skeleton);
    EXPECT_FALSE(bob.ChooseRenderMode()) << "the same mode changes nothing";
}

TEST_F(SceneChoices, TheSceneContainersCountTheirItems) {
    ASSERT_NE(animation, nullptr);
    animation->Cameras().NewCamera(ckAdvanced);
    animation->Lights().NewLight(lkSpot);
    using Lines = std::vector<std::pair<int, int>>;
    // The characters container reports both its character count and the joints it holds in total.
    EXPECT_EQ(SceneInfoLines(animation->Characters()),
              (Lines{{mkInfoCharCount, 1}, {mkInfoCharJointCount, 1}}));
    EXPECT_EQ(SceneInfoLines(*animation->Characters().At(0)), (Lines{{mkInfoCharJointCount, 1}}));
    const TCameraCounts cams = animation->Cameras().CountCameras();
    // Camera lines come from CountCameras, so the expectation follows whatever cameras the package
    // holds. The total is checked separately to be the sum of the three kinds.
    EXPECT_EQ(SceneInfoLines(animation->Cameras()), (Lines{{mkInfoFPCameraCount, cams.firstPerson},
                                                           {mkInfoTPCameraCount, cams.thirdPerson},
                                                           {mkInfoAdvCameraCount, cams.advanced},
                                                           {mkInfoTotalCameraCount, cams.total}}));
    EXPECT_EQ(SceneInfoLines(animation->Cameras().SubRoot(ckAdvanced)),
              (Lines{{mkInfoCameraCount, cams.advanced}}));
    EXPECT_EQ(cams.total, cams.firstPerson + cams.thirdPerson + cams.advanced);
    // The loaded Sun plus the spot added above: one directional, no point and one spot, two in
    // total.
    EXPECT_EQ(SceneInfoLines(animation->Lights()), (Lines{{mkInfoDirectionalLightsCount, 1},
                                                          {mkInfoPointLightsCount, 0},
                                                          {mkInfoSpotLightsCount, 1},
                                                          {mkInfoTotalLightCount, 2}}));
    EXPECT_EQ(SceneInfoLines(animation->Lights().SubRootOfKind(lkSpot)), (Lines{{mkInfoLightCount, 1}}));
    EXPECT_EQ(SceneInfoLines(animation->Monitors()),
              (Lines{{mkInfoMonitorCount, 1}, {mkInfoCameraCount, 2}}));
    EXPECT_EQ(SceneInfoLines(*animation->Monitors().At(0)), (Lines{{mkInfoCameraCount, 2}}));
    // The animation itself has no info lines.
    EXPECT_TRUE(SceneInfoLines(*animation).empty());
}

TEST_F(SceneChoices, DeletingAnActorDeletesTheCharactersBuiltOnIt) {
    ASSERT_NE(animation, nullptr);
    TManagers& managers = manager.Managers();
    // Deletion codes are handled only once an object manager exists with the animation deletions
    // registered. FreeObjectManager at the end pairs with this call.
    CreateObjectManager(managers);
    RegisterAnimDeletions(*managers.objects);
    TActor* actor = animation->Characters().At(0)->Actor();
    ASSERT_NE(actor, nullptr);
    // A second character on the same actor, named Bob1, whose joint elements exist before the
    // deletion.
    animation->Characters().NewCharacter(actor);
    ASSERT_EQ(animation->Characters().Count(), 2);
    ASSERT_NE(animation->Elements().FindElement("Bob1.joint.Neck.angle.y"), nullptr);
    // Posting only queues the code; the deletion runs when the dispatcher is pumped.
    managers.objects->PostCode(dcDeleteActor, actor);
    platform.dispatcher.Pump();
    // The actor, every character built on it, their joint and own elements all go, and the package
    // is marked modified.
    EXPECT_EQ(ActorsOf(*package)->FindActor("Bob"), nullptr);
    EXPECT_EQ(animation->Characters().Count(), 0);
    EXPECT_EQ(animation->Elements().FindElement("Bob1.joint.Neck.angle.y"), nullptr);
    EXPECT_EQ(animation->Elements().FindElement("Bob1.angle.x"), nullptr);
    EXPECT_TRUE(package->ModifiedFlag());
    // Evaluating and drawing afterwards touches nothing that went.
    animation->EvaluateFrameBody(0);
    FreeObjectManager(managers);
}

TEST_F(SceneChoices, TheCameraLightAndCharacterDeleteCodesGoThroughTheirContainers) {
    ASSERT_NE(animation, nullptr);
    TManagers& managers = manager.Managers();
    CreateObjectManager(managers);
    RegisterAnimDeletions(*managers.objects);
    TCamera* top = animation->Cameras().FindCamera("Top");
    TLight* sun = animation->Lights().CollectLights().at(0);
    // All three codes are queued before a single pump, and each goes through its own container.
    managers.objects->PostCode(dcDeleteCamera, top);
    managers.objects->PostCode(dcDeleteLight, sun);
    managers.objects->PostCode(dcDeleteCharacter, animation->Characters().At(0));
    platform.dispatcher.Pump();
    EXPECT_EQ(animation->Cameras().FindCamera("Top"), nullptr);
    // Deleting Top also drops its monitor slot, leaving only the output.
    EXPECT_EQ(animation->Monitors().At(0)->Cameras().Count(), 1) << "the monitor drops the camera's slot";
    EXPECT_EQ(animation->Elements().FindElement("Top.position.x"), nullptr);
    EXPECT_TRUE(animation->Lights().CollectLights().empty());
    EXPECT_EQ(animation->Elements().FindElement("Sun.active"), nullptr);
    EXPECT_EQ(animation->Characters().Count(), 0);
    // Evaluating after the pump must not reach any camera, light or character that went.
    animation->EvaluateFrameBody(0);
    FreeObjectManager(managers);
}

} // namespace
} // namespace qv::test
