// The camera switch: the output camera of every time follows the last switch due then (rewinding brings
// the earlier camera back), playing leaves the package unmodified, the action in package files, a
// missing camera, and the output camera as qvx anim eval prints it.

#include "anim/camera_action.h"
#include "anim_bench.h"
#include "app/config.h"
#include "app/message_keys.h"
#include "export/povray_frames.h"
#include "model/package.h"
#include "model/package_manager.h"
#include "tests/anim/package_files_fixture.h"
#include "tests/support/qvx_run.h"
#include "tests/support/test_env.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace qv::test {
namespace {

std::string NameOf(const TCamera* camera) {
    return camera ? camera->GetName() : std::string("(none)");
}

class CameraSwitch : public AnimBench {
protected:
    CameraSwitch() {
        RegisterCameraAction();
        main = &NewSequence(2, 4000);
        animation->SetMainSequence(main);
        one = &animation->Cameras().NewCamera(ckThirdPerson);
        one->SetItemName("One");
        two = &animation->Cameras().NewCamera(ckAdvanced);
        two->SetItemName("Two");
        animation->SetOutputCamera(one);
    }
    TCameraAniAction& Switch(int channel, int32_t offset, TCamera* camera) {
        auto& a = Add<TCameraAniAction>(*main, channel, offset);
        a.SetCamera(camera);
        return a;
    }

    TSequence* main = nullptr;
    TCamera *one = nullptr, *two = nullptr;
};

TEST_F(CameraSwitch, TheOutputCameraOfATimeIsTheLastSwitchDueThen) {
    Switch(0, 2000, two);
    struct Row {
        double ms;
        const char* camera;
    };
    // Played forward, then scrubbed back before the switch and forward again.
    for (const Row& r : {Row{0, "One"}, Row{1999, "One"}, Row{2000, "Two"}, Row{3500, "Two"},
                         Row{1000, "One"}, Row{0, "One"}, Row{2500, "Two"}}) {
        animation->EvaluateFrameBody(r.ms);
        EXPECT_EQ(NameOf(animation->CurrentOutputCamera()), r.camera) << "at " << r.ms << " ms";
        EXPECT_EQ(animation->OutputCamera(), one) << "the stored output camera stays";
        EXPECT_EQ(animation->OutputCameraName(), "One");
    }
    // A monitor's output slot shows the camera of the time evaluated.
    TMonitorCamera& slot = animation->Monitors().NewMonitor().Cameras().AddCamera(nullptr);
    animation->EvaluateFrameBody(3000);
    EXPECT_EQ(slot.GetCamera(), two);
    animation->EvaluateFrameBody(500);
    EXPECT_EQ(slot.GetCamera(), one);
}

// A POV-Ray export of a monitor showing its output slot picks, frame by frame, the camera of that frame's
// time; one showing a bound camera keeps it.
TEST_F(CameraSwitch, APovrayExportOfTheOutputSlotFollowsTheSwitchFrameByFrame) {
    Switch(0, 2000, two);
    animation->EvaluateFrameBody(3000); // the monitor stands after the switch when the export starts
    for (bool output : {true, false}) {
        exporter::TPovSampleInput input{
            .animation = animation.get(), .currentCamera = one, .currentIsOutput = output};
        input.window = std::pair{48, 51}; // 1920 to 2040 ms at 25 frames/s
        exporter::TPovFrameData data;
        std::string error;
        ASSERT_TRUE(data.Sample(input, error)) << error;
        ASSERT_EQ(data.cameras.size(), 2u);
        ASSERT_EQ(data.cameras[0].camera, one);
        EXPECT_EQ(data.currentCamera,
                  output ? std::vector<int>({0, 0, 1, 1}) : std::vector<int>({0, 0, 0, 0}))
            << (output ? "the output slot" : "a bound camera");
    }
}

TEST_F(CameraSwitch, LaterSwitchesWinAndAMissingCameraSwitchesNothing) {
    Switch(0, 1000, two);
    Switch(1, 3000, one);
    TCameraAniAction& none = Switch(0, 2000, nullptr);
    EXPECT_FALSE(none.IsActive());
    EXPECT_FALSE(none.GetStatus().ok);
    EXPECT_EQ(none.GetStatus().messageKey, mkObjErrCameraNotFound);
    struct Row {
        double ms;
        const char* camera;
    };
    for (const Row& r :
         {Row{999, "One"}, Row{1000, "Two"}, Row{2500, "Two"}, Row{3000, "One"}, Row{1500, "Two"}}) {
        animation->EvaluateFrameBody(r.ms);
        EXPECT_EQ(NameOf(animation->CurrentOutputCamera()), r.camera) << "at " << r.ms << " ms";
    }
    // Without a stored output camera the time before the first switch has none.
    animation->SetOutputCamera(nullptr);
    animation->EvaluateFrameBody(500);
    EXPECT_EQ(animation->CurrentOutputCamera(), nullptr);
    animation->EvaluateFrameBody(1500);
    EXPECT_EQ(animation->CurrentOutputCamera(), two);
}

TEST_F(CameraSwitch, InformationLinesAndADeletedCamera) {
    TCameraAniAction& a = Switch(0, 2000, two);
    EXPECT_TRUE(a.GetStatus().ok);
    std::vector<TCustomGenImpAniAction::TInfoLine> lines;
    a.GetInfoLines(lines);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].caption, KeyText(mkEnabled));
    EXPECT_EQ(lines[1].value, "2000ms");
    EXPECT_EQ(lines[2].caption, KeyText(mkCamera));
    EXPECT_EQ(lines[2].value, "Two");
    // A rename is followed; a deleted camera leaves the action without one.
    two->SetItemName("Top");
    EXPECT_EQ(a.CameraName(), "Top");
    a.Data().PrepareValues();
    EXPECT_EQ(a.Data().camera, "Top") << "the property row shows the new name";
    // The camera row takes the name of a camera of the animation only.
    TQVXObjectData& row = *a.Data().ChildAt(3);
    EXPECT_FALSE(row.Edit("Nowhere"));
    EXPECT_EQ(a.Camera(), two);
    EXPECT_TRUE(row.Edit("One"));
    EXPECT_EQ(a.Camera(), one);
    EXPECT_TRUE(row.Edit("Top"));
    EXPECT_EQ(a.Camera(), two);
    animation->Cameras().DeleteItem(*two);
    EXPECT_EQ(a.Camera(), nullptr);
    EXPECT_EQ(a.CameraName(), "");
    EXPECT_EQ(a.GetStatus().messageKey, mkObjErrCameraNotFound);
    a.Data().PrepareValues();
    EXPECT_EQ(a.Data().camera, "");
    animation->EvaluateFrameBody(3000);
    EXPECT_EQ(animation->CurrentOutputCamera(), one);
}

// ---- Package files ---------------------------------------------------------------------------------------

// A package whose animation "A" has cameras One and Two (One its output camera) and the given actions on
// the one channel of its main sequence "S" (4 s).
std::string PackageText(const std::string& actions) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n<QuarvenithPackage "
           "strucVer=\"1.2\">\r\n<Animations><animation name=\"A\"><Cameras><ThirdPersonCameras>"
           "<Camera name=\"One\"/><Camera name=\"Two\"/></ThirdPersonCameras></Cameras><sequences>"
           "<sequence name=\"S\" duration=\"4000\"><channels><channel name=\"C\"><aniActions>" +
           actions +
           "</aniActions></channel></channels></sequence></sequences><Playback sequence=\"S\" "
           "outputCam=\"One\" fps=\"2\"/></animation></Animations></QuarvenithPackage>\r\n";
}

class CameraSwitchFiles : public PackageFilesTest {
protected:
    std::filesystem::path Write(const std::string& actions) {
        const std::filesystem::path file = tmp.Path() / "prj" / "switch.qpk";
        std::ofstream(file, std::ios::binary) << PackageText(actions);
        return file;
    }
    TAnimation* Load(const std::filesystem::path& file) {
        package = manager.LoadPackageFile(file.string(), false, true);
        if (!package) return nullptr;
        auto& animations = *dynamic_cast<TAnimations*>(package->Container(TStdContainer::Animations));
        return animations.At(0);
    }
    static TCameraAniAction* Action(TAnimation& a) {
        TAniActions& actions = a.Sequences().At(0)->Channels().At(0)->Actions();
        return actions.Count() == 1 ? dynamic_cast<TCameraAniAction*>(actions.At(0)) : nullptr;
    }

    TQVXPackage* package = nullptr;
};

TEST_F(CameraSwitchFiles, TheActionIsReadAndWrittenBackAndPlayingChangesNothingStored) {
    const std::filesystem::path file =
        Write("<aniActionCamera name=\"Cut\" offset=\"2000\" camera=\"Two\"/>");
    TAnimation* animation = Load(file);
    ASSERT_NE(animation, nullptr);
    TCameraAniAction* a = Action(*animation);
    ASSERT_NE(a, nullptr);
    EXPECT_FALSE(package->IsModified());
    EXPECT_TRUE(a->GetStatus().ok);
    EXPECT_EQ(NameOf(a->Camera()), "Two");
    EXPECT_EQ(a->Offset(), 2000);

    // Played through the switch and rewound: the package stays unmodified and the stored camera is One.
    animation->Playback().SetMode(pmPlay);
    for (int32_t frame : {0, 3, 4, 7, 1}) {
        animation->Playback().SetCurrentFrame(frame);
        animation->Evaluate();
        EXPECT_EQ(NameOf(animation->CurrentOutputCamera()), frame >= 4 ? "Two" : "One") << "frame " << frame;
    }
    animation->Playback().SetMode(pmStop);
    EXPECT_FALSE(package->IsModified());
    EXPECT_EQ(animation->OutputCameraName(), "One");

    // Saved: the camera's present name is written.
    animation->Cameras().FindCamera("Two")->SetItemName("Wide");
    package->SetModified();
    ASSERT_TRUE(package->SavePackage(false));
    const std::string saved = qvtest::ReadFile(file);
    EXPECT_NE(saved.find("<aniActionCamera name=\"Cut\" offset=\"2000\" camera=\"Wide\"/>"),
              std::string::npos)
        << saved;
    EXPECT_NE(saved.find("outputCam=\"One\""), std::string::npos) << saved;
    manager.CloseAll(true, true, false, nullptr);
    animation = Load(file);
    ASSERT_NE(animation, nullptr);
    ASSERT_NE(Action(*animation), nullptr);
    EXPECT_EQ(NameOf(Action(*animation)->Camera()), "Wide");
}

TEST_F(CameraSwitchFiles, AMissingCameraIsReportedAndCleared) {
    const std::filesystem::path file =
        Write("<aniActionCamera name=\"Cut\" offset=\"1000\" camera=\"Gone\"/>");
    TAnimation* animation = Load(file);
    ASSERT_NE(animation, nullptr);
    TCameraAniAction* a = Action(*animation);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->Camera(), nullptr);
    EXPECT_EQ(a->Data().camera, "");
    EXPECT_FALSE(a->IsActive());
    const TObjectStatus status = a->GetStatus();
    EXPECT_FALSE(status.ok);
    EXPECT_EQ(status.messageKey, mkObjErrCameraNotFound);
    bool reported = false;
    for (const auto& problem : package->LoadReport().problems)
        reported =
            reported || problem.text == "Camera \"Gone\" not found in animation \"A\", reference cleared.";
    EXPECT_TRUE(reported);
    animation->EvaluateFrameBody(3000);
    EXPECT_EQ(NameOf(animation->CurrentOutputCamera()), "One");
}

// ---- qvx -------------------------------------------------------------------------------------------------

TEST(CameraSwitchEvalCommand, QvxPrintsTheOutputCameraOfEachFrame) {
    qvtest::TTempDir dir;
    const std::filesystem::path file = dir.Path() / "switch.qpk";
    std::ofstream(file, std::ios::binary)
        << PackageText("<aniActionCamera name=\"Cut\" offset=\"2000\" camera=\"Two\"/>");
    const qvtest::TQvxResult r = qvtest::RunQvx({"--json", "anim", "eval", file.string(), "--animation", "A",
                                                 "--element", "outputCamera", "--frames", "2:5"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out,
              "{\"animation\": \"A\", \"fps\": 2, \"frame_count\": 8, \"elements\": [\"outputCamera\"], "
              "\"frames\": [{\"frame\": 2, \"time\": 1000, \"values\": [\"One\"]}, "
              "{\"frame\": 3, \"time\": 1500, \"values\": [\"One\"]}, "
              "{\"frame\": 4, \"time\": 2000, \"values\": [\"Two\"]}, "
              "{\"frame\": 5, \"time\": 2500, \"values\": [\"Two\"]}]}\n");
    // Frames evaluated after the switch and then before it: each has its own camera.
    const qvtest::TQvxResult table = qvtest::RunQvx(
        {"anim", "eval", file.string(), "--animation", "A", "--element", "outputCamera", "--frames", "3:4"});
    ASSERT_EQ(table.code, 0) << table.err;
    EXPECT_EQ(table.out, "animation \"A\": 2 fps, 8 frames\nframe\ttime\toutputCamera\n"
                         "3\t1500\t\"One\"\n4\t2000\t\"Two\"\n");
    // Never among the default columns.
    const qvtest::TQvxResult all =
        qvtest::RunQvx({"--json", "anim", "eval", file.string(), "--animation", "A", "--frames", "0:0"});
    ASSERT_EQ(all.code, 0) << all.err;
    EXPECT_EQ(all.out.find("outputCamera"), std::string::npos) << all.out;

    // No output camera at all: null.
    qvtest::TTempDir bare;
    const std::filesystem::path none = bare.Path() / "none.qpk";
    std::string text = PackageText("");
    text.replace(text.find(" outputCam=\"One\""), 16, "");
    std::ofstream(none, std::ios::binary) << text;
    const qvtest::TQvxResult empty = qvtest::RunQvx({"--json", "anim", "eval", none.string(), "--animation",
                                                     "A", "--element", "outputCamera", "--frames", "0:0"});
    ASSERT_EQ(empty.code, 0) << empty.err;
    EXPECT_NE(empty.out.find("\"values\": [null]"), std::string::npos) << empty.out;
}

} // namespace
} // namespace qv::test
