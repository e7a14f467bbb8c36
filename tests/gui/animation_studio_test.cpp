// An animation made in the studio as a user makes it: a new animation in a package (it comes with its
// main sequence), two variables, one given a value in the inspector; its window opened from the
// workspace; play, pause, scrub, and a looped interval, with the frame, the time display and the tracking
// bar following, and the variable holding its value through playback. Then saved, and qvx evaluates the
// saved package.
#include "anim/animation.h"
#include "anim/variables.h"
#include "app/message_keys.h"
#include "model/package.h"
#include "model/package_manager.h"
#include "tests/support/test_env.h"
#include "ui/animation_window.h"
#include "ui/animation_window_bars.h"
#include "ui/studio.h"
#include "ui/window_manager.h"
#include "ui/workspace_window.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTest>

#include <filesystem>
#include <optional>

namespace {

namespace fs = std::filesystem;
using namespace qv;

bool WaitFor(const std::function<bool()>& done, int timeoutMs = 10000) {
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < timeoutMs)
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    return done();
}

class AnimationStudio : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(home.Path() / "data");
        qvtest::WriteFile(home / "data/config.xml",
                          "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"
                          "<QuarvenithConfigFile strucVer=\"1.2\">\r\n <online asked=\"true\" "
                          "enabled=\"false\"/>\r\n</QuarvenithConfigFile>\r\n");
    }
    TFrmWorkSpace* Start() {
        // An LDraw folder of its own, so start-up does not ask for one (animations of variables need no
        // parts).
        const fs::path library = files.Path() / "ldraw";
        fs::create_directories(library / "parts");
        fs::create_directories(library / "p");
        ldrawEnv.emplace("LDRAWDIR", library.c_str());
        if (!studio.Start({})) return nullptr;
        TFrmWorkSpace* main = studio.MainWindow();
        main->resize(1280, 1000);
        WaitFor([main] { return main->WorkspaceInitialized(); });
        return main;
    }
    static void Press(TFrmeAnimationWindow& w, int button) {
        TButtonArrayBar& bar = w.PlaybackButtons();
        QTest::mouseClick(&bar, Qt::LeftButton, {}, bar.ButtonRect(button).center());
    }
    static void Drag(TPlayBackTrackingBar& bar, int fromX, int toX) {
        QTest::mousePress(&bar, Qt::LeftButton, {}, QPoint(fromX, 6));
        QTest::mouseMove(&bar, QPoint((fromX + toX) / 2, 6));
        QTest::mouseMove(&bar, QPoint(toX, 6));
        QTest::mouseRelease(&bar, Qt::LeftButton, {}, QPoint(toX, 6));
    }

    qvtest::TTempDir home, files;
    qvtest::TScopedEnv homeEnv{"QUARVENITH_HOME", home.Path().c_str()};
    std::optional<qvtest::TScopedEnv> ldrawEnv;
    TStudio studio;
};

TEST_F(AnimationStudio, ANewAnimationPlaysPausesScrubsAndLoopsItsIntervalInItsWindow) {
    TFrmWorkSpace* main = Start();
    ASSERT_NE(main, nullptr);
    IWorkspace* ws = WindowManager->CurrentWorkspace();
    TQVXPackage& package = PackageManager->NewPackageIn(false);
    auto* animations = dynamic_cast<TAnimations*>(package.Container(TStdContainer::Animations));
    ASSERT_NE(animations, nullptr);
    auto* animation = dynamic_cast<TAnimation*>(animations->NewItem(ws));
    ASSERT_NE(animation, nullptr);
    ASSERT_NE(animation->MainSequence(), nullptr) << "a new animation comes with a sequence to play";
    EXPECT_EQ(animation->MainSequence()->Channels().Count(), 4);
    auto& speed = *dynamic_cast<TAnaVariable*>(animation->Variables().Analogue().NewItem(ws));
    auto& lamp = *dynamic_cast<TBinVariable*>(animation->Variables().Binary().NewItem(ws));
    EXPECT_EQ(speed.GetName(), "Variable 1");
    EXPECT_EQ(lamp.GetName(), "Variable 2");
    // The inspector's Value row of the first variable.
    ASSERT_TRUE(speed.Value().ChildAt(4)->Edit("42.5"));
    EXPECT_DOUBLE_EQ(speed.AnaElement().Value(), 42.5);

    animation->ShowWindow(ws);
    TFrmeAnimationWindow* window = nullptr;
    ASSERT_TRUE(WaitFor([&] {
        window = main->findChild<TFrmeAnimationWindow*>();
        return window && window->isVisible();
    }));
    TAnimationPlayback& playback = animation->Playback();
    EXPECT_EQ(playback.FrameCount(), 100); // 4000 ms at 25 frames/s
    EXPECT_EQ(window->TrackingBar().Frames(), 100);

    Press(*window, 7); // play
    ASSERT_TRUE(WaitFor([&] { return playback.CurrentFrame() >= 10; }));
    EXPECT_TRUE(animation->IsRunning());
    Press(*window, 4); // pause
    EXPECT_EQ(playback.Mode(), pmPause);
    const int32_t paused = playback.CurrentFrame();
    QTest::qWait(120);
    EXPECT_EQ(playback.CurrentFrame(), paused);
    QApplication::processEvents();
    EXPECT_EQ(window->TrackingBar().Frame(), paused);
    EXPECT_EQ(window->TimeDisplay().Text(),
              QString("000:%1.%2").arg(paused / 25, 2, 10, QChar('0')).arg(paused % 25, 2, 10, QChar('0')));
    EXPECT_DOUBLE_EQ(speed.AnaElement().Value(), 42.5) << "nothing drives it: it keeps the user's value";

    // Scrub: the cursor follows the mouse to about three quarters of the bar.
    TPlayBackTrackingBar& bar = window->TrackingBar();
    const int cursorX = bar.FrameX(paused);
    Drag(bar, cursorX, bar.width() * 3 / 4);
    EXPECT_NEAR(playback.CurrentFrame(), 75, 1);
    QApplication::processEvents();
    EXPECT_EQ(bar.Frame(), playback.CurrentFrame());

    // A looped interval 20..29 set from the bar with the interval buttons.
    playback.SetCurrentFrame(20);
    QTest::mouseClick(&window->IntervalButtons(), Qt::LeftButton, {},
                      window->IntervalButtons().ButtonRect(0).center());
    playback.SetCurrentFrame(29);
    QTest::mouseClick(&window->IntervalButtons(), Qt::LeftButton, {},
                      window->IntervalButtons().ButtonRect(1).center());
    EXPECT_EQ(playback.IntervalStart(), 20);
    EXPECT_EQ(playback.IntervalEnd(), 29);
    if (!playback.IntervalEnabled()) QTest::mouseClick(&window->IntervalEnabledLabel(), Qt::LeftButton);
    QTest::mouseClick(&window->LoopLabel(), Qt::LeftButton);
    EXPECT_TRUE(playback.Loop());
    EXPECT_TRUE(playback.IntervalEnabled());
    EXPECT_EQ(window->IntervalStartText().text(), "000:00.20");
    Press(*window, 0); // to the interval's start
    Press(*window, 7);
    std::vector<int32_t> seen;
    bool wrapped = false;
    ASSERT_TRUE(WaitFor([&] {
        seen.push_back(playback.CurrentFrame());
        wrapped = wrapped || (seen.size() > 2 && seen.back() < seen[seen.size() - 2]);
        return wrapped;
    })) << "it wrapped back to the start";
    for (int32_t f : seen)
        EXPECT_TRUE(f >= 20 && f <= 29) << f;
    Press(*window, 5); // stop
    EXPECT_FALSE(animation->IsRunning());
    EXPECT_DOUBLE_EQ(speed.AnaElement().Value(), 42.5);

    if (const char* shot = std::getenv("QV_ANIMATION_SHOT")) {
        QApplication::processEvents();
        main->grab().save(QString::fromUtf8(shot));
    }

    // Saved, the package evaluates the same headless (the new animation's light and camera left out).
    const std::string file = (files.Path() / "anim.qpk").string();
    ASSERT_TRUE(package.SavePackageTo(file));
    QProcess qvx;
    qvx.start(QString::fromStdString((qvtest::BinDir() / "qvx").string()),
              {"--json", "anim", "eval", QString::fromStdString(file), "--animation",
               QString::fromStdString(animation->GetName()), "--frames", "0:0", "--element",
               "Variable 1.value", "--element", "Variable 2.value"});
    ASSERT_TRUE(qvx.waitForFinished(60000));
    const std::string out = qvx.readAllStandardOutput().toStdString();
    EXPECT_EQ(qvx.exitCode(), 0) << qvx.readAllStandardError().toStdString();
    EXPECT_NE(out.find("\"frame_count\": 100"), std::string::npos) << out;
    EXPECT_NE(out.find("\"values\": [42.5, true]"), std::string::npos) << out;
}

} // namespace
