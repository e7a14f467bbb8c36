// The monitor window in the studio: opened for a monitor of a loaded package, showing the output camera
// and a second camera side by side while the animation plays (a character's head turning), the layout
// and selection switched with the keys, and the selected camera flown with the keyboard.
#include "anim/animation.h"
#include "app/config.h"
#include "app/message_keys.h"
#include "model/package.h"
#include "model/package_manager.h"
#include "tests/gui/modal_script.h"
#include "tests/support/test_env.h"
#include "ui/common/property_inspector.h"
#include "ui/common/studio_managers.h"
#include "ui/export/frame_export_dialogs.h"
#include "ui/scene/light_overview_dialog.h"
#include "ui/scene/monitor_dialogs.h"
#include "ui/scene/monitor_window.h"
#include "ui/workspace/studio.h"
#include "ui/workspace/window_manager.h"
#include "ui/workspace/workspace_window.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QTableWidget>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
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

// A package of one minifigure whose animation plays for a few seconds (defined below).
std::string MinifigPackage(const fs::path& ldraw);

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
    // The minifigure package's monitor with its panel focused, showing one view (key 1); null when it
    // did not open.
    TFrmeMonitorWindow* OpenMinifigMonitor(const fs::path& ldraw) {
        qvtest::WriteFile(files / "minifig.qpk", MinifigPackage(ldraw));
        Start(ldraw, files / "minifig.qpk");
        TFrmeMonitorWindow* frame = Open();
        if (frame) {
            frame->Panel()->setFocus();
            Key(frame->Panel(), Qt::Key_1);
        }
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

// A configured background (stored as red + 256 * green + 65536 * blue, as every colour of the
// configuration) shows in its own colour, as `qvx anim render` draws it: the most common colour of the
// picture is the configured one, not its red and blue swapped.
TEST_F(MonitorWindow, TheConfiguredBackgroundShowsInItsOwnColour) {
    StartWithHandMadeParts();
    ASSERT_NE(Config, nullptr);
    Config->camMonBackgroundColor = 200u + 256u * 40u + 65536u * 10u;
    TFrmeMonitorWindow* frame = Open();
    ASSERT_NE(frame, nullptr);
    const QImage shot = Grab(frame);
    std::map<QRgb, int> counts;
    for (int y = 0; y < shot.height(); y += 2)
        for (int x = 0; x < shot.width(); x += 2)
            ++counts[shot.pixel(x, y) & 0xFFFFFF];
    const auto most = std::max_element(counts.begin(), counts.end(),
                                       [](const auto& a, const auto& b) { return a.second < b.second; });
    EXPECT_EQ(qRed(most->first), 200);
    EXPECT_EQ(qGreen(most->first), 40);
    EXPECT_EQ(qBlue(most->first), 10);
}

// The wheel over a cell that is not the current one zooms that cell's camera at once: a tenth of its
// distance per notch, forwards away and backwards nearer; the selection stays.
TEST_F(MonitorWindow, TheWheelZoomsTheCellUnderTheMouseByAShareOfItsDistance) {
    StartWithHandMadeParts();
    TFrmeMonitorWindow* frame = Open();
    ASSERT_NE(frame, nullptr);
    TMonitorPanel* panel = frame->Panel();
    Key(panel, Qt::Key_3); // two cells side by side: the output, current, and the camera "Top"
    ASSERT_EQ(frame->State().SelectedIndex(), 0);
    auto* top = dynamic_cast<TAdvancedCamera*>(animation->Cameras().FindCamera("Top"));
    ASSERT_NE(top, nullptr);
    const auto distance = [top] {
        const TCameraView& v = top->View();
        return std::hypot(v.eye.x - v.target.x, v.eye.y - v.target.y, v.eye.z - v.target.z);
    };
    const TVec3D target = top->View().target;
    const TPixelRect area = panel->AreaOfCell(1);
    const QPointF over(area.x + area.w / 2.0, panel->height() - (area.y + area.h / 2.0));
    ASSERT_EQ(panel->CellAt(static_cast<int>(over.x()), static_cast<int>(over.y())), 1);
    const auto wheel = [&](int delta) {
        QWheelEvent e(over, panel->mapToGlobal(over), QPoint(), QPoint(0, delta), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(panel, &e);
    };
    const QImage before = Grab(frame);
    const struct {
        int delta;
        double factor;
    } steps[] = {{-120, 1 / 1.1}, {-240, 1 / 1.21}, {120, 1.1}, {60, std::sqrt(1.1)}};
    for (const auto& step : steps) {
        const double was = distance();
        wheel(step.delta);
        EXPECT_NEAR(distance(), was * step.factor, was * 1e-4) << step.delta;
        const TVec3D now = top->View().target;
        EXPECT_NEAR(now.x - target.x + now.y - target.y + now.z - target.z, 0, 1e-3)
            << "it looks where it did";
    }
    EXPECT_EQ(frame->State().SelectedIndex(), 0);
    EXPECT_NE(Grab(frame), before);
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

// The pixels of `image` inside the active area `a` (origin bottom left) of a panel `panelHeight` high,
// less a margin that the overlay may draw on (outline, title, axis indicator, selection frame).
QImage AreaInside(const QImage& image, const TPixelRect& a, int panelHeight) {
    return image.copy(a.x + 10, panelHeight - (a.y + a.h) + 40, a.w - 20, a.h - 110);
}

TEST_F(MonitorWindow, PlaysInMovingDetailAndAPausedFrameIsTheFullDetailPicture) {
    QV_REQUIRE_LDRAW(ldraw);
    TFrmeMonitorWindow* frame = OpenMinifigMonitor(ldraw);
    ASSERT_NE(frame, nullptr);
    TMonitorPanel* panel = frame->Panel();
    animation->Playback().SetMode(pmPlay);
    ASSERT_TRUE(WaitFor(
        [&] {
            return animation->Playback().CurrentFrame() >= 20 && panel->LastDetail() == TLDDetail::Moving;
        },
        20000));
    const int64_t movingTriangles = panel->DrawnTriangles();
    animation->Playback().SetMode(pmPause);
    // The still picture comes by itself, without anything else asking for a paint.
    ASSERT_TRUE(WaitFor([&] { return panel->LastDetail() == TLDDetail::Full; }, 5000));
    EXPECT_GT(panel->DrawnTriangles(), movingTriangles);
    const QImage paused = panel->RenderedImage();
    const TPixelRect area = panel->AreaOfCell(0);
    const QImage full = panel->RenderFrameImage(area.w, area.h);
    ASSERT_EQ(full.size(), QSize(area.w, area.h));
    const TPixelRect whole{0, 0, area.w, area.h};
    const QImage expected = AreaInside(full, whole, area.h);
    EXPECT_EQ(AreaInside(paused, area, paused.height()), expected);
    QImage background(expected.size(), expected.format());
    background.fill(expected.pixel(0, 0));
    EXPECT_NE(expected, background) << "the figure is in the picture";
}

// A playing monitor draws each next frame into its framebuffer right after the window was composed and
// the paint shows it as it is: what reaches the screen is the figure, not a cleared or stale buffer.
TEST_F(MonitorWindow, APlayingMonitorShowsTheFramesItDrewAhead) {
    QV_REQUIRE_LDRAW(ldraw);
    TFrmeMonitorWindow* frame = OpenMinifigMonitor(ldraw);
    ASSERT_NE(frame, nullptr);
    TMonitorPanel* panel = frame->Panel();
    animation->Playback().SetLoop(true);
    animation->Playback().SetMode(pmPlay);
    ASSERT_TRUE(WaitFor([&] { return panel->FramesShownAhead() >= 10; }, 20000))
        << "paints while playing show the frames drawn ahead";
    const TPixelRect area = panel->AreaOfCell(0);
    const QPoint topLeft = panel->mapTo(panel->window(), QPoint(0, 0));
    std::vector<QImage> shots;
    for (int i = 0; i < 3; ++i) {
        const int before = panel->FramesShownAhead();
        ASSERT_TRUE(WaitFor([&] { return panel->FramesShownAhead() > before; }, 5000));
        // What the X server shows: the window as composed, the panel's framebuffer in it.
        const QImage screen = panel->window()->screen()->grabWindow(panel->window()->winId()).toImage();
        const QImage view = screen.copy(topLeft.x(), topLeft.y(), panel->width(), panel->height())
                                .convertToFormat(QImage::Format_RGB888);
        shots.push_back(AreaInside(view, area, view.height()));
    }
    animation->Playback().SetMode(pmPause);
    for (const QImage& shot : shots) {
        QImage background(shot.size(), shot.format());
        background.fill(shot.pixel(0, 0));
        EXPECT_NE(shot, background) << "the figure is in the picture on the screen";
    }
    EXPECT_TRUE(shots[0] != shots[1] || shots[1] != shots[2]) << "the pictures move while playing";
}

TEST_F(MonitorWindow, ShowsTheCamerasAxesAndItsLookAtPointOnRequest) {
    QV_REQUIRE_LDRAW(ldraw);
    TFrmeMonitorWindow* frame = OpenMinifigMonitor(ldraw);
    ASSERT_NE(frame, nullptr);
    TMonitorPanel* panel = frame->Panel();
    // The axis indicator: the view's three axes in the bottom left corner, in the axis colours.
    const auto colourIn = [](const QImage& image, const QRect& box, QRgb rgb) {
        for (int y = box.top(); y <= box.bottom(); ++y)
            for (int x = box.left(); x <= box.right(); ++x)
                if (image.pixel(x, y) == rgb) return true;
        return false;
    };
    const QImage output = Grab(frame);
    const QRect corner(10, output.height() - 60, 50, 50);
    EXPECT_TRUE(colourIn(output, corner, qRgb(255, 0, 0)));
    EXPECT_TRUE(colourIn(output, corner, qRgb(0, 255, 0)));
    // The front camera looks at the figure's chest; its look-at point is moved beside the figure.
    Key(panel, Qt::Key_Period);
    Key(panel, Qt::Key_L);
    Key(panel, Qt::Key_Left, Qt::AltModifier);
    QAction* lookAt = frame->Command("actShowLookAt");
    ASSERT_NE(lookAt, nullptr);
    EXPECT_FALSE(lookAt->isChecked());
    const QImage plain = Grab(frame);
    lookAt->trigger();
    EXPECT_TRUE(lookAt->isChecked());
    EXPECT_TRUE(frame->State().SelectedSettings()->lookAtVisible);
    const QImage marked = Grab(frame);
    // The marker sits where the camera looks: the middle of the picture.
    const QPoint middle(marked.width() / 2, marked.height() / 2);
    EXPECT_NE(plain.copy(QRect(middle - QPoint(8, 8), QSize(16, 16))),
              marked.copy(QRect(middle - QPoint(8, 8), QSize(16, 16))));
    const QRgb centre = marked.pixel(middle);
    EXPECT_GT(qBlue(centre), 2 * std::max(qRed(centre), qGreen(centre))) << "a blue marker";
    marked.save(QString::fromStdString((qvtest::BinDir() / "monitor-overlays.png").string()));
    // The output slot has its own switch.
    Key(panel, Qt::Key_Comma);
    EXPECT_FALSE(lookAt->isChecked());
    Key(panel, Qt::Key_Period);
    EXPECT_TRUE(lookAt->isChecked());
}

void Mouse(QWidget* w, QEvent::Type type, QPoint pos, Qt::MouseButtons held) {
    QMouseEvent e(type, QPointF(pos), w->mapToGlobal(QPointF(pos)),
                  type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, held, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
    QApplication::processEvents();
}

// The frame-buffer export mode: offered in the single layout only, it holds the layout, adding and
// editing while it is on; the view shows the export rectangle, whose right edge is dragged wider, the
// status line tells its size and the largest, and a grab is the rectangle's picture without its outline.
TEST_F(MonitorWindow, TheExportModeShowsAnExportRectangleThatTheMouseSizes) {
    StartWithHandMadeParts();
    TFrmeMonitorWindow* frame = Open();
    ASSERT_NE(frame, nullptr);
    TMonitorPanel* panel = frame->Panel();
    panel->setFocus();
    QAction* mode = frame->Command("actFrameBufferExport");
    QAction* largest = frame->Command("actMaxExportSize");
    ASSERT_TRUE(mode && largest);
    const char* held[] = {"actSingle", "actDualHor", "actDualVert", "actQuad", "actAddCameras", "actEdit"};
    Key(panel, Qt::Key_4);
    EXPECT_FALSE(mode->isEnabled()) << "the quad layout has no export rectangle";
    Key(panel, Qt::Key_1);
    EXPECT_TRUE(mode->isEnabled());
    EXPECT_FALSE(largest->isEnabled());
    mode->trigger();
    ASSERT_TRUE(frame->State().exportFrame.Active());
    EXPECT_TRUE(mode->isChecked());
    EXPECT_TRUE(largest->isEnabled());
    for (const char* name : held)
        EXPECT_FALSE(frame->Command(name)->isEnabled()) << name;
    Key(panel, Qt::Key_4);
    EXPECT_EQ(frame->State().Layout(), mlSingle);

    const QSize pixels = panel->PixelSize();
    const double r = frame->State().aspect;
    const TExportSize max = MaxExportSize(pixels.width(), pixels.height(), r);
    TPixelRect rect = panel->ExportRect();
    EXPECT_NEAR(rect.w, 0.9 * max.w, 2.0) << "a new rectangle is 90 % of the largest";
    const auto status = [](const TPixelRect& a, const TExportSize& m) {
        return "Current Camera: Output [Orbit]; Current export size: " + std::to_string(a.w) + "x" +
               std::to_string(a.h) + "; Maximum export size: " + std::to_string(m.w) + "x" +
               std::to_string(m.h);
    };
    panel->update();
    QApplication::processEvents();
    EXPECT_EQ(frame->StatusText().toStdString(), status(rect, max));

    // The right edge, grabbed from two pixels inside, is dragged 40 pixels out (Qt's y runs down).
    const int midY = pixels.height() - (rect.y + rect.h / 2);
    const QPoint edge(rect.x + rect.w - 2, midY);
    Mouse(panel, QEvent::MouseMove, edge, Qt::NoButton);
    EXPECT_EQ(panel->cursor().shape(), Qt::SizeHorCursor);
    Mouse(panel, QEvent::MouseMove, QPoint(rect.x + rect.w / 2, pixels.height() - (rect.y + rect.h)),
          Qt::NoButton);
    EXPECT_EQ(panel->cursor().shape(), Qt::SizeVerCursor);
    Mouse(panel, QEvent::MouseButtonPress, edge, Qt::LeftButton);
    Mouse(panel, QEvent::MouseMove, edge + QPoint(40, 5), Qt::LeftButton);
    Mouse(panel, QEvent::MouseButtonRelease, edge + QPoint(40, 5), Qt::NoButton);
    const TExportSize dragged = ExportSizeForWidth(std::abs(pixels.width() - 2 * (edge.x() + 40)),
                                                   pixels.width(), pixels.height(), r);
    rect = panel->ExportRect();
    EXPECT_EQ((TExportSize{rect.w, rect.h}), dragged);
    EXPECT_GT(rect.w, 0.9 * max.w + 60);
    EXPECT_EQ(frame->StatusText().toStdString(), status(rect, max));

    // The grab is the rectangle's pixels: the figure, and the outline only around it.
    const QImage panelImage = Grab(frame);
    const QImage shot = panel->GrabExportFrame();
    ASSERT_EQ(shot.size(), QSize(rect.w, rect.h));
    const QRgb outline = panelImage.pixel(rect.x - 1, pixels.height() - rect.y - 1);
    EXPECT_EQ(outline, qRgb(255, 255, 255));
    EXPECT_NE(shot.pixel(0, shot.height() - 1), outline);
    QImage background(shot.size(), shot.format());
    background.fill(shot.pixel(0, 0));
    EXPECT_NE(shot, background) << "the figure is in the picture";
    EXPECT_TRUE(
        frame->grab().save(QString::fromStdString((qvtest::BinDir() / "monitor-export-frame.png").string())));

    largest->trigger();
    rect = panel->ExportRect();
    EXPECT_EQ((TExportSize{rect.w, rect.h}), max);
    mode->trigger();
    EXPECT_FALSE(frame->State().exportFrame.Active());
    EXPECT_TRUE(panel->GrabExportFrame().isNull());
    for (const char* name : held)
        EXPECT_TRUE(frame->Command(name)->isEnabled()) << name;
    Key(panel, Qt::Key_4);
    EXPECT_EQ(frame->State().Layout(), mlQuad);
    EXPECT_EQ(frame->State().exportFrame.StoredWidth(), max.w) << "the width is kept for next time";

    // Without cameras there is nothing to export: the mode ends with its last camera.
    Key(panel, Qt::Key_1);
    mode->trigger();
    ASSERT_TRUE(frame->State().exportFrame.Active());
    EXPECT_EQ(panel->ExportRect().w, max.w) << "turned on again with the kept width";
    TMonitorCameras& monitorCameras = animation->Monitors().At(0)->Cameras();
    while (monitorCameras.Count() > 0)
        monitorCameras.DeleteMonitorCamera(*monitorCameras.At(0));
    frame->RefreshContent();
    EXPECT_FALSE(frame->State().exportFrame.Active());
    EXPECT_FALSE(mode->isEnabled());
    EXPECT_TRUE(frame->Command("actAddCameras")->isEnabled());
}

// In the export mode the rectangle shows exactly the picture an export of the frame renders: the view
// through the camera at the rectangle's size, with nothing drawn over it.
TEST_F(MonitorWindow, TheExportRectangleShowsThePictureAnExportTakes) {
    QV_REQUIRE_LDRAW(ldraw);
    TFrmeMonitorWindow* frame = OpenMinifigMonitor(ldraw);
    ASSERT_NE(frame, nullptr);
    TMonitorPanel* panel = frame->Panel();
    frame->Command("actFrameBufferExport")->trigger();
    ASSERT_TRUE(frame->State().exportFrame.Active());
    Grab(frame);
    const QImage shot = panel->GrabExportFrame();
    const TPixelRect rect = panel->ExportRect();
    ASSERT_EQ(shot.size(), QSize(rect.w, rect.h));
    const QImage rendered = panel->RenderFrameImage(rect.w, rect.h);
    // The panel's frame buffer and an off-screen one may settle a depth tie differently in a pixel or two.
    ASSERT_EQ(rendered.size(), shot.size());
    int differing = 0;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x)
            differing += shot.pixel(x, y) != rendered.pixel(x, y);
    EXPECT_LE(differing, shot.width() * shot.height() / 10000);
    QImage background(shot.size(), shot.format());
    background.fill(shot.pixel(0, 0));
    EXPECT_NE(shot, background) << "the figure is in the picture";
    EXPECT_TRUE(
        frame->grab().save(QString::fromStdString((qvtest::BinDir() / "monitor-export-frame.png").string())));
}

// The monitor's GIF and LDraw commands: their dialogs, the run, the notice, and the settings the
// monitor keeps for the next time.
TEST_F(MonitorWindow, TheExportCommandsWriteAGifAndLDrawFrames) {
    QV_REQUIRE_LDRAW(ldraw);
    qvtest::WriteFile(files / "minifig.qpk", MinifigPackage(ldraw));
    Start(ldraw, files / "minifig.qpk");
    TFrmeMonitorWindow* frame = Open();
    ASSERT_NE(frame, nullptr);
    IProgress* progress = Platform().progress;
    Platform().progress = nullptr; // the run without its progress window, so the script meets only dialogs
    EXPECT_FALSE(frame->Command("actExpGIF")->isEnabled()) << "pictures come from the export rectangle";
    ASSERT_TRUE(frame->Command("actExpLDR")->isEnabled());
    const fs::path ldr = files / "ldr";
    qvtest::TModalScript script;
    script.Handle([&](QWidget* w) {
        auto* d = qobject_cast<TfrmExportLDR*>(w);
        ASSERT_NE(d, nullptr);
        d->range->setCurrentIndex(2); // environment
        d->dir->setText(QString::fromStdString(ldr.string() + "/"));
        d->createMpd->setChecked(true);
        d->mpdName->setText("wave.mpd");
        d->filter->setCurrentIndex(0); // every file: the parts here are all official ones
        d->findChild<QPushButton*>("Ok")->click();
    });
    script.Answer("completed successfully", TMsgButton::Ok);
    frame->Command("actExpLDR")->trigger();
    script.Wait();
    const std::string mpd = qvtest::ReadFile(ldr / "wave.mpd");
    EXPECT_NE(mpd.find("0 //Animation export MPD, 1 frame(s).\r\n"), std::string::npos) << mpd;
    EXPECT_NE(mpd.find(" 3626bp01.dat\r\n"), std::string::npos) << mpd;

    frame->Command("actFrameBufferExport")->trigger();
    ASSERT_TRUE(frame->Command("actExpGIF")->isEnabled());
    EXPECT_FALSE(frame->Command("actExpLDR")->isEnabled());
    const fs::path gif = files / "out" / "wave.gif";
    script.Handle([&](QWidget* w) {
        auto* d = qobject_cast<TfrmFrameBufferExport*>(w);
        ASSERT_NE(d, nullptr);
        d->range->setCurrentIndex(2); // environment: the picture on show (a drawn panel a frame)
        d->file->setText(QString::fromStdString(gif.string()));
        d->findChild<QPushButton*>("Ok")->click();
    });
    script.Answer("completed successfully", TMsgButton::Ok);
    frame->Command("actExpGIF")->trigger();
    script.Wait(60000);
    const std::string bytes = qvtest::ReadFile(gif);
    ASSERT_GT(bytes.size(), 100u);
    EXPECT_EQ(bytes.substr(0, 6), "GIF89a");
    EXPECT_NE(bytes.find("NETSCAPE2.0"), std::string::npos);
    // The second time the dialog shows what was entered; the existing file is asked about, and No
    // stops the run without replacing it.
    script.Handle([&](QWidget* w) {
        auto* d = qobject_cast<TfrmFrameBufferExport*>(w);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->file->text().toStdString(), gif.string());
        EXPECT_EQ(d->range->currentIndex(), 2);
        d->findChild<QPushButton*>("Ok")->click();
        // The run was cancelled: the dialog stays open until the user closes it.
        EXPECT_TRUE(d->isVisible());
        d->findChild<QPushButton*>("Cancel")->click();
    });
    script.Answer("exists", TMsgButton::No);
    script.Answer("ancel", TMsgButton::Ok);
    frame->Command("actExpGIF")->trigger();
    script.Wait();
    EXPECT_EQ(qvtest::ReadFile(gif), bytes);
    Platform().progress = progress;
}

} // namespace
