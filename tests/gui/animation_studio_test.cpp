// An animation made in the studio as a user makes it: a new animation in a package (it comes with its
// main sequence), two variables, one given a value in the inspector; its window opened from the
// workspace; play, pause, scrub, and a looped interval, with the frame, the time display and the tracking
// bar following, and the variable holding its value through playback. Then saved, and qvx evaluates the
// saved package.
#include "anim/animation.h"
#include "anim/gen_kinds.h"
#include "anim/variables.h"
#include "app/message_keys.h"
#include "model/package.h"
#include "model/package_manager.h"
#include "tests/gui/studio_test.h"
#include "tests/support/test_env.h"
#include "ui/anim/animation_window.h"
#include "ui/anim/animation_window_bars.h"
#include "ui/anim/seq_edit_panel.h"
#include "ui/anim/sequence_window.h"
#include "ui/common/studio_managers.h"
#include "ui/workspace/studio.h"
#include "ui/workspace/window_manager.h"
#include "ui/workspace/workspace_window.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTest>

#include <charconv>
#include <cmath>
#include <filesystem>
#include <optional>
#include <sstream>

namespace {

namespace fs = std::filesystem;
using namespace qv;

using qvtest::WaitFor;

class AnimationStudio : public qvtest::TStudioTest {
protected:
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

    // Runs qvx and returns its standard output (empty on failure, with the error in the test's output).
    static std::string Qvx(const QStringList& args) {
        QProcess qvx;
        qvx.start(QString::fromStdString((qvtest::BinDir() / "qvx").string()), args);
        if (!qvx.waitForFinished(60000)) return {};
        EXPECT_EQ(qvx.exitCode(), 0) << qvx.readAllStandardError().toStdString();
        return qvx.readAllStandardOutput().toStdString();
    }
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

// A value that ramps from 0 to 100 over 2 s and then waves for 4 s around it: played in the animation
// window, the value and the sequence window's cursor follow; the saved package evaluates the same in qvx.
TEST_F(AnimationStudio, ARampThenAWavePlayAndEvaluateTheSameHeadless) {
    TFrmWorkSpace* main = Start();
    ASSERT_NE(main, nullptr);
    IWorkspace* ws = WindowManager->CurrentWorkspace();
    TQVXPackage& package = PackageManager->NewPackageIn(false);
    auto* animations = dynamic_cast<TAnimations*>(package.Container(TStdContainer::Animations));
    auto* animation = dynamic_cast<TAnimation*>(animations->NewItem(ws));
    ASSERT_NE(animation, nullptr);
    TSequence& sequence = *animation->MainSequence();
    sequence.SetLength(6000);
    auto& value = *dynamic_cast<TAnaVariable*>(animation->Variables().Analogue().NewItem(ws));
    value.SetInitToRest(true);
    TChannel& channel = *sequence.Channels().At(0);
    channel.SetDefaultTarget(value.ValueElement());

    // The ramp, then the wave on the same channel: each takes the channel's target.
    auto& ramp = static_cast<TMoveToAniAction&>(
        channel.Actions().CreateAction(ws, TMoveToAniAction::kItemClass, 0, nullptr, 0));
    ramp.Gen().value = 100;
    ramp.Gen().duration = 2000;
    ramp.Changed(true, true);
    auto& wave = static_cast<TFreqGenAniAction&>(
        channel.Actions().CreateAction(ws, TFreqGenAniAction::kItemClass, 0, nullptr, 2000));
    wave.Gen().duration = 4000;
    wave.Gen().relative = true;
    wave.Data().Params().wave.amp = 20;
    wave.Changed(true, true);
    EXPECT_EQ(wave.Gen().targetPath, value.ValueElement().GetPath());
    // Two more kinds on the other channels, for the picture.
    auto& other = *dynamic_cast<TAnaVariable*>(animation->Variables().Analogue().NewItem(ws));
    sequence.Channels().At(1)->SetDefaultTarget(other.ValueElement());
    sequence.Channels().At(1)->Actions().CreateAction(ws, TIncAniAction::kItemClass, 0, nullptr, 500);
    sequence.Channels().At(2)->SetDefaultTarget(other.ValueElement());
    sequence.Channels().At(2)->Actions().CreateAction(ws, TCalcAniAction::kItemClass, 0, nullptr, 1000);
    sequence.Channels().At(3)->Actions().CreateAction(ws, TMutateAniAction::kItemClass, 0, nullptr, 0);

    animation->ShowWindow(ws);
    sequence.ShowWindow(ws);
    TFrmeAnimationWindow* window = nullptr;
    TFrmeSequenceWindow* timeline = nullptr;
    ASSERT_TRUE(WaitFor([&] {
        window = main->findChild<TFrmeAnimationWindow*>();
        timeline = main->findChild<TFrmeSequenceWindow*>();
        return window && timeline;
    }));
    TAnimationPlayback& playback = animation->Playback();
    EXPECT_EQ(playback.FrameCount(), 150);
    playback.SetMode(pmPlay);
    ASSERT_TRUE(WaitFor([&] { return playback.CurrentFrame() >= 30; }));
    playback.SetMode(pmPause); // paused, the frame shown is evaluated again
    QApplication::processEvents();
    WaitFor([&] { return !animation->UpdatePending(); });
    const double t = playback.CurrentTimeMs();
    const double expected = t <= 2000 ? 100 * t / 2000 : 100 + 20 * std::sin(2 * M_PI * (t - 2000) / 1000);
    EXPECT_NEAR(value.AnaElement().Value(), expected, 1e-9) << t;
    EXPECT_DOUBLE_EQ(timeline->Panel()->CursorTime(), t) << "the timeline's cursor stands at the frame";

    // Frame by frame as the studio evaluates them, against qvx on the saved package.
    playback.SetMode(pmStop);
    playback.SetSimulate(true);
    std::string studioValues;
    for (int32_t f = 0; f < playback.FrameCount(); f += 7) {
        playback.SetCurrentFrame(f);
        WaitFor([&] { return !animation->UpdatePending(); });
        char buffer[32];
        studioValues +=
            std::string(buffer,
                        std::to_chars(buffer, buffer + sizeof buffer, value.AnaElement().Value()).ptr) +
            "\n";
    }
    if (const char* shot = std::getenv("QV_SEQUENCE_SHOT")) {
        playback.SetCurrentFrame(33);
        WaitFor([&] { return !animation->UpdatePending(); });
        timeline->Panel()->SetTimeStep(100);
        QApplication::processEvents();
        timeline->grab().save(QString::fromUtf8(shot));
    }
    const std::string file = (files.Path() / "wave.qpk").string();
    ASSERT_TRUE(package.SavePackageTo(file));
    std::string headless;
    const std::string table = Qvx({"anim", "eval", QString::fromStdString(file), "--animation",
                                   QString::fromStdString(animation->GetName()), "--element",
                                   QString::fromStdString(value.ValueElement().GetPath())});
    std::istringstream lines(table);
    std::string line;
    std::getline(lines, line);
    std::getline(lines, line);
    for (int f = 0; std::getline(lines, line); ++f)
        if (f % 7 == 0) headless += line.substr(line.rfind('\t') + 1) + "\n";
    EXPECT_EQ(headless, studioValues);
}

} // namespace
