// The monitor window in the studio: opened for a monitor of a loaded package, showing the output camera
// and a second camera side by side while the animation plays (a character's head turning), the layout
// and selection switched with the keys, and the selected camera flown with the keyboard.
#include "anim/animation.h"
#include "model/package.h"
#include "model/package_manager.h"
#include "tests/support/test_env.h"
#include "ui/monitor_window.h"
#include "ui/studio.h"
#include "ui/window_manager.h"
#include "ui/workspace_window.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QKeyEvent>

#include <filesystem>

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
    void SetUp() override {
        fs::create_directories(home.Path() / "data");
        qvtest::WriteFile(home / "data/config.xml",
                          "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"
                          "<QuarvenithConfigFile strucVer=\"1.2\">\r\n <online asked=\"true\" "
                          "enabled=\"false\"/>\r\n</QuarvenithConfigFile>\r\n");
        ASSERT_TRUE(studio.Start({}));
        main = studio.MainWindow();
        main->resize(1280, 1000);
        WaitFor([this] { return main->WorkspaceInitialized(); });
        fs::create_directories(files / "ldraw");
        fs::copy(qvtest::DataDir() / "ldraw/mini", files / "ldraw/mini", fs::copy_options::recursive);
        fs::create_directories(files / "packages");
        fs::copy_file(qvtest::DataDir() / "packages/scene.qpk", files / "packages/scene.qpk");
        TQVXPackage* package =
            PackageManager->LoadPackageFile((files / "packages/scene.qpk").string(), false, true);
        ASSERT_NE(package, nullptr);
        animation = dynamic_cast<TAnimations*>(package->Container(TStdContainer::Animations))->At(0);
        ASSERT_EQ(animation->Monitors().Count(), 1);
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
    qvtest::TScopedEnv ldrawEnv{"LDRAWDIR", (qvtest::DataDir() / "ldraw/mini").c_str()};
    TStudio studio;
    TFrmWorkSpace* main = nullptr;
    TAnimation* animation = nullptr;
};

TEST_F(MonitorWindow, PlaysTheAnimationInTwoCamerasAndFliesTheSelectedOne) {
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
    played.save(QString::fromStdString((qvtest::BinDir() / "monitor-two-cameras.png").string()));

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

} // namespace
