// The monitor window in the studio: opened for a monitor of a loaded package, showing the output camera
// and a second camera side by side while the animation plays (a character's head turning), the layout
// and selection switched with the keys, and the selected camera flown with the keyboard.
#include "anim/animation.h"
#include "app/message_keys.h"
#include "model/package.h"
#include "model/package_manager.h"
#include "tests/gui/modal_script.h"
#include "tests/support/test_env.h"
#include "ui/light_overview_dialog.h"
#include "ui/monitor_dialogs.h"
#include "ui/monitor_window.h"
#include "ui/property_inspector.h"
#include "ui/studio.h"
#include "ui/window_manager.h"
#include "ui/workspace_window.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QTableWidget>

#include <filesystem>
#include <optional>

namespace {

namespace fs = std::filesystem;
using namespace qv;

bool WaitFor(const std::function<bool()>& done, int timeoutMs = 10000) {
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < timeoutMs)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

class MonitorWindow : public ::testing::Test {
protected:
    // Starts the studio over `ldraw` and loads `package` (its monitor is opened by Open).
    void Start(const fs::path& ldraw, const fs::path& package) {
        fs::create_directories(home.Path() / "data");
        qvtest::WriteFile(home / "data/config.xml",
                          "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"
                          "<QuarvenithConfigFile strucVer=\"1.2\">\r\n <online asked=\"true\" "
                          "enabled=\"false\"/>\r\n</QuarvenithConfigFile>\r\n");
        ldrawEnv.emplace("LDRAWDIR", ldraw.c_str());
        ASSERT_TRUE(studio.Start({}));
        main = studio.MainWindow();
        main->resize(1280, 1000);
        WaitFor([this] { return main->WorkspaceInitialized(); });
        TQVXPackage* loaded = PackageManager->LoadPackageFile(package.string(), false, true);
        ASSERT_NE(loaded, nullptr);
        animation = dynamic_cast<TAnimations*>(loaded->Container(TStdContainer::Animations))->At(0);
        ASSERT_EQ(animation->Monitors().Count(), 1);
    }
    // The hand-made parts without their models folder (no library-age question at start) and the small
    // scene beside them.
    void StartWithHandMadeParts() {
        fs::create_directories(files / "ldraw");
        for (const char* folder : {"parts", "p"})
            fs::copy(qvtest::DataDir() / "ldraw/mini" / folder, files / "ldraw" / folder,
                     fs::copy_options::recursive);
        fs::copy(qvtest::DataDir() / "ldraw/mini", files / "ldraw/mini", fs::copy_options::recursive);
        fs::create_directories(files / "packages");
        fs::copy_file(qvtest::DataDir() / "packages/scene.qpk", files / "packages/scene.qpk");
        Start(files / "ldraw", files / "packages/scene.qpk");
    }
    TFrmeMonitorWindow* Open() {
        animation->Monitors().At(0)->ShowWindow(WindowManager->CurrentWorkspace());
        TFrmeMonitorWindow* frame = nullptr;
        WaitFor([&] {
            frame = main->findChild<TFrmeMonitorWindow*>();
            return frame && frame->Panel() && frame->Panel()->GLReady();
        });
        return frame;
    }
    static void Key(QWidget* w, int key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QKeyEvent e(QEvent::KeyPress, key, mods);
        QApplication::sendEvent(w, &e);
        QApplication::processEvents();
    }
    static QImage Grab(TFrmeMonitorWindow* frame) {
        frame->Panel()->update();
        QApplication::processEvents();
        return frame->Panel()->RenderedImage();
    }

    qvtest::TTempDir home, files;
    qvtest::TScopedEnv homeEnv{"QUARVENITH_HOME", home.Path().c_str()};
    std::optional<qvtest::TScopedEnv> ldrawEnv;
    TStudio studio;
    TFrmWorkSpace* main = nullptr;
    TAnimation* animation = nullptr;
};

// A minifigure of library parts: torso, head, arms, hips and legs on six joints; its head and right arm
// turn over four seconds. Seen by a third-person output camera and an advanced camera from the front.
std::string MinifigPackage(const fs::path& ldraw) {
    const auto part = [&](const char* name, const char* file, const std::string& points) {
        return std::string("  <Part name=\"") + name + "\" fileName=\"" + (ldraw / "parts" / file).string() +
               "\">\n   <Points>\n" + points + "   </Points>\n  </Part>\n";
    };
    const auto point = [](const char* name, const char* at) {
        return std::string("    <Point name=\"") + name + "\" position=\"" + at + "\"/>\n";
    };
    return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<QuarvenithPackage "
           "strucVer=\"1.2\">\n"
           " <Parts>\n" +
           part("Torso", "973.dat",
                point("Center", "0, 16, 0") + point("Neck", "0, 0, 0") + point("Hip", "0, 32, 0") +
                    point("LeftShoulder", "15.552, 9, 0") + point("RightShoulder", "-15.552, 9, 0")) +
           part("Head", "3626bp01.dat", point("Neck", "0, 24, 0")) +
           part("Hips", "3815.dat", point("Top", "0, 0, 0") + point("Legs", "0, 12, 0")) +
           part("LeftLeg", "3817.dat", point("Top", "0, 0, 0")) +
           part("RightLeg", "3816.dat", point("Top", "0, 0, 0")) +
           part("LeftArm", "3819.dat", point("Shoulder", "0, 0, 0")) +
           part("RightArm", "3818.dat", point("Shoulder", "0, 0, 0")) +
           " </Parts>\n <Actors>\n  <Actor name=\"Minifig\" mainPart=\"Torso\" centerPoint=\"Center\">\n   "
           "<Joints>\n"
           "    <Joint name=\"Neck\" fromPoint=\"Neck\" toPart=\"Head\" toPoint=\"Neck\"/>\n"
           "    <Joint name=\"LeftArm\" fromPoint=\"LeftShoulder\" toPart=\"LeftArm\" "
           "toPoint=\"Shoulder\"/>\n"
           "    <Joint name=\"RightArm\" fromPoint=\"RightShoulder\" toPart=\"RightArm\" "
           "toPoint=\"Shoulder\"/>\n"
           "    <Joint name=\"Hip\" fromPoint=\"Hip\" toPart=\"Hips\" toPoint=\"Top\">\n"
           "     <Joint name=\"LeftLeg\" fromPoint=\"Legs\" toPart=\"LeftLeg\" toPoint=\"Top\"/>\n"
           "     <Joint name=\"RightLeg\" fromPoint=\"Legs\" toPart=\"RightLeg\" toPoint=\"Top\"/>\n"
           "    </Joint>\n   </Joints>\n  </Actor>\n </Actors>\n <Animations>\n  <animation name=\"Wave\">\n"
           "   <Characters>\n    <Character name=\"Fig\" actorName=\"Minifig\" renderMode=\"full\"/>\n   "
           "</Characters>\n"
           "   <Lights>\n    <DirectionalLights>\n     <Light name=\"Sun\"/>\n    </DirectionalLights>\n   "
           "</Lights>\n"
           "   <Cameras>\n    <ThirdPersonCameras>\n     <Camera name=\"Orbit\">\n      <LookAt><Y "
           "value=\"10\"/></LookAt>\n"
           "      <Angle><X value=\"-20\"/><Y value=\"-35\"/></Angle>\n      <Distance value=\"130\"/>\n     "
           "</Camera>\n"
           "    </ThirdPersonCameras>\n    <AdvancedCameras>\n     <Camera name=\"Front\">\n"
           "      <Pos><Y value=\"-40\"/><Z value=\"-130\"/></Pos>\n      <LookAt><Y "
           "value=\"10\"/></LookAt>\n"
           "     </Camera>\n    </AdvancedCameras>\n   </Cameras>\n   <Monitors>\n    <Monitor "
           "name=\"Watch\">\n"
           "     <MonitorCameras>\n      <MonitorCamera cameraName=\":output:\"/>\n"
           "      <MonitorCamera cameraName=\"Front\"/>\n     </MonitorCameras>\n    </Monitor>\n   "
           "</Monitors>\n"
           "   <sequences>\n    <sequence name=\"Main\" duration=\"4000\" nonStop=\"false\">\n     "
           "<channels>\n"
           "      <channel name=\"Moves\">\n       <aniActions>\n"
           "        <aniActionInc name=\"Head\" target=\"Fig.joint.Neck.angle.y\" value=\"0.8\" "
           "relative=\"false\" "
           "interval=\"40\" duration=\"4000\"/>\n"
           "        <aniActionInc name=\"Arm\" target=\"Fig.joint.RightArm.angle.x\" value=\"-0.9\" "
           "relative=\"false\" "
           "interval=\"40\" duration=\"4000\"/>\n"
           "       </aniActions>\n      </channel>\n     </channels>\n    </sequence>\n   </sequences>\n"
           "   <Playback sequence=\"Main\" outputCam=\"Orbit\"/>\n  </animation>\n "
           "</Animations>\n</QuarvenithPackage>\n";
}

TEST_F(MonitorWindow, PlaysTheAnimationInTwoCamerasAndFliesTheSelectedOne) {
    StartWithHandMadeParts();
    TFrmeMonitorWindow* frame = Open();
    ASSERT_NE(frame, nullptr);
    TMonitorPanel* panel = frame->Panel();
    panel->setFocus();
    Key(panel, Qt::Key_3);
    EXPECT_EQ(frame->State().Layout(), mlDualVert);
    ASSERT_EQ(frame->State().Settings().size(), 2u);
    const QImage start = Grab(frame);
    // Play until the head has turned a good way.
    animation->Playback().SetMode(pmPlay);
    ASSERT_TRUE(WaitFor([&] { return animation->Playback().CurrentFrame() >= 30; }, 20000));
    animation->Playback().SetMode(pmStop);
    const QImage played = Grab(frame);
    EXPECT_NE(start, played) << "the monitor follows the evaluated frames";

    // Select the second camera and fly it: its look-at point moves, the picture changes.
    EXPECT_EQ(frame->State().SelectedIndex(), 0);
    Key(panel, Qt::Key_Period);
    EXPECT_EQ(frame->State().SelectedIndex(), 1);
    auto* top = dynamic_cast<TAdvancedCamera*>(animation->Cameras().FindCamera("Top"));
    ASSERT_NE(top, nullptr);
    Key(panel, Qt::Key_Left, Qt::ControlModifier);
    EXPECT_DOUBLE_EQ(top->LookAt().Part(0)->Value(), -10);
    EXPECT_NE(frame->StatusText().indexOf("Roll: 0.0000"), -1) << frame->StatusText().toStdString();
    EXPECT_NE(Grab(frame), played);
    Key(panel, Qt::Key_1);
    EXPECT_EQ(frame->State().Layout(), mlSingle);
    EXPECT_EQ(frame->State().FirstShown(), 1) << "the selected camera stays in view";
}

TEST_F(MonitorWindow, ShowsAMinifigureOfLibraryPartsThroughTwoCameras) {
    QV_REQUIRE_LDRAW(ldraw);
    qvtest::WriteFile(files / "minifig.qpk", MinifigPackage(ldraw));
    Start(ldraw, files / "minifig.qpk");
    TFrmeMonitorWindow* frame = Open();
    ASSERT_NE(frame, nullptr);
    frame->Panel()->setFocus();
    Key(frame->Panel(), Qt::Key_3);
    const QImage rest = Grab(frame);
    animation->Playback().SetMode(pmPlay);
    ASSERT_TRUE(WaitFor([&] { return animation->Playback().CurrentFrame() >= 60; }, 20000));
    animation->Playback().SetMode(pmStop);
    const QImage turned = Grab(frame);
    EXPECT_NE(rest, turned);
    turned.save(QString::fromStdString((qvtest::BinDir() / "monitor-two-cameras.png").string()));
}

// The window's keys open its dialogs: R the aspect ratio, End the monitor's edit, Insert the cameras to
// add, Delete the question for the selected camera. The lights' Overview command and a character's actor
// and render-mode buttons work from the workspace.
TEST_F(MonitorWindow, TheKeysAndCommandsOpenTheSceneDialogs) {
    StartWithHandMadeParts();
    TFrmeMonitorWindow* frame = Open();
    ASSERT_NE(frame, nullptr);
    TMonitorPanel* panel = frame->Panel();
    TMonitor& watch = *animation->Monitors().At(0);
    const auto ok = [](QWidget* w) {
        w->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
    };
    qvtest::TModalScript script;
    script.Handle([&](QWidget* w) {
        auto* d = qobject_cast<TfrmAspectRatioSelect*>(w);
        ASSERT_NE(d, nullptr);
        d->List()->setCurrentRow(4); // 2.00
        ok(w);
    });
    Key(panel, Qt::Key_R);
    EXPECT_DOUBLE_EQ(frame->State().aspect, 2.0);
    std::filesystem::create_directories(qvtest::BinDir() / "screenshots");
    EXPECT_TRUE(frame->grab().save(
        QString::fromStdString((qvtest::BinDir() / "screenshots/monitor-2.00.png").string())));

    script.Handle([&](QWidget* w) {
        auto* d = qobject_cast<TfrmEditMonitor*>(w);
        ASSERT_NE(d, nullptr);
        d->Button("AvailAll")->click();
        d->Button("Add")->click();
        ok(w);
    });
    Key(panel, Qt::Key_End);
    ASSERT_EQ(watch.Cameras().Count(), 3);
    EXPECT_EQ(watch.Cameras().At(2)->CameraName(), "Orbit");
    EXPECT_EQ(frame->State().Settings().size(), 3u);

    animation->Cameras().NewCamera(ckFirstPerson).SetItemName("Eye");
    script.Handle([&](QWidget* w) {
        auto* d = qobject_cast<TfrmSelectCameras*>(w);
        ASSERT_NE(d, nullptr);
        ASSERT_EQ(d->List()->count(), 1);
        d->List()->item(0)->setSelected(true);
        ok(w);
    });
    Key(panel, Qt::Key_Insert);
    ASSERT_EQ(watch.Cameras().Count(), 4);
    EXPECT_EQ(watch.Cameras().At(3)->CameraName(), "Eye");

    frame->State().Select(3);
    script.Answer("Eye", TMsgButton::Yes);
    Key(panel, Qt::Key_Delete);
    script.Wait();
    EXPECT_TRUE(WaitFor([&] { return watch.Cameras().Count() == 3; }));

    TLights& lights = animation->Lights();
    script.Handle([&](QWidget* w) {
        auto* d = qobject_cast<TfrmLightOverview*>(w);
        ASSERT_NE(d, nullptr);
        d->Grid()->item(0, TfrmLightOverview::colActive)->setCheckState(Qt::Unchecked);
        ok(w);
    });
    for (int i = 0; i < lights.CommandCount(); ++i)
        if (lights.CommandAt(i)->captionKey == mkOverview) lights.CommandAt(i)->handler(nullptr);
    script.Wait();
    EXPECT_FALSE(lights.CollectLights().at(0)->Active());
    // The containers show their counts.
    for (const auto& [object, label, count] :
         {std::tuple<TQVXObject*, const char*, QString>{&lights, "InfoTotalLightCount", "1"},
          {&watch, "InfoCameraCount", "3"},
          {&animation->Characters(), "InfoCharJointCount", "1"}}) {
        main->SelectObject(object);
        QApplication::processEvents();
        auto* value = main->findChild<QLabel*>(label);
        ASSERT_NE(value, nullptr) << label;
        EXPECT_EQ(value->text(), count) << label;
    }

    TCharacter& bob = *animation->Characters().At(0);
    TActor* actor = bob.Actor();
    bob.SetActor(nullptr, false);
    main->SelectObject(&bob);
    QApplication::processEvents();
    TPropertyInspector* inspector = main->Inspector();
    TQVXObjectData& mainData = *bob.RootData().ChildAt(0);
    script.Answer(KeyText(mkSelectAnActor), TMsgButton::Ok, 0);
    inspector->RunEditButton(inspector->ItemOf(mainData.ChildAt(1)));
    EXPECT_EQ(bob.Actor(), actor);
    script.Answer(KeyText(mkRenderModeHint), TMsgButton::Ok, 3);
    inspector->RunEditButton(inspector->ItemOf(mainData.ChildAt(2)));
    EXPECT_EQ(bob.RenderMode(), TRenderMode::Skeleton);
    EXPECT_EQ(inspector->ItemOf(mainData.ChildAt(2))->text(1).toStdString(), KeyText(mkRMSkel));
}

} // namespace
