// The animation window driven through its real widgets against a real playback state machine; the
// animation is a stand-in that "evaluates" at once by refreshing the window.
#include "anim/playback.h"
#include "app/key_text.h"
#include "app/language.h"
#include "app/resource_manager.h"
#include "tests/gui/english_texts.h"
#include "tests/gui/picture_checks.h"
#include "tests/support/test_env.h"
#include "ui/anim/animation_window.h"
#include "ui/anim/animation_window_bars.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QTest>

namespace {

using namespace qv;

// Implements both host interfaces that the playback and the window call back into. It records what
// they ask for so tests can read it back: the timer period, how many evaluations were queued and
// how many times the animation was selected in the tree.
class TStandInAnimation : public IPlaybackHost, public IAnimationWindowHost {
public:
    // The tests depend on this length: the last frame is 1999 and the tracking bar counts 2000
    // frames.
    int64_t MainSequenceLength() const override { return 80000; } // 2000 frames at 25 fps
    // StopTimer sets this back to 0, so a nonzero value means the playback timer is running; while
    // playing it holds the 40 ms tick.
    void StartTimer(int periodMs) override { timerPeriod = periodMs; }
    void StopTimer() override { timerPeriod = 0; }
    // Refreshes the window synchronously, so a check made right after a playback change already
    // sees the updated time display, bar and statistics. The null check covers the time before
    // SetUp links the window and after TearDown unlinks it.
    void QueueEvaluation() override {
        ++evaluations;
        if (window) window->RefreshDisplays();
    }
    void PlaybackChanged() override {}
    // Shown rounded to two places, as "1.23 ms", in the statistics panel.
    double LastEvaluationMs() const override { return 1.234; }
    // Becomes the timer period when play starts, and is shown as "40.00 ms" once the running
    // animation has been evaluated.
    double TickIntervalMs() const override { return 40.0; }
    // Counted so a test can tell a click on the window's background, which selects, from a click
    // on a caption, which does not.
    void SelectAnimationInTree() override { ++selections; }

    // Set by the fixture only after the window exists, and cleared before the window is destroyed.
    TFrmeAnimationWindow* window = nullptr;
    int timerPeriod = 0, evaluations = 0, selections = 0;
};

// Members are built in declaration order, so the host, playback data and interval exist before the
// playback that takes them. The window, declared last, is torn down before any of them.
class AnimationWindow : public ::testing::Test {
protected:
    void SetUp() override {
        // Installs the loaded resources as the global manager only when none is set and loading
        // works; TearDown clears the global only if it still points here.
        if (!ResourceManager && resources.LoadResources()) ResourceManager = &resources;
        window = std::make_unique<TFrmeAnimationWindow>(playback, animation);
        // Linked after construction, because the window does not exist until make_unique returns;
        // from here on each queued evaluation repaints it.
        animation.window = window.get();
        window->resize(820, 300);
        window->show();
        // Clicks and key presses sent before the window is exposed may not reach its widgets, so
        // the test waits for it.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }
    void TearDown() override {
        // Unlinked first, so an evaluation queued during destruction does not reach a window that
        // is being deleted.
        animation.window = nullptr;
        window.reset();
        if (ResourceManager == &resources) ResourceManager = nullptr;
    }
    // Clicks the middle of the button at index `button` in the playback row; right clicks are used
    // for the speed buttons' reverse action.
    void Press(int button, Qt::MouseButton mouse = Qt::LeftButton) {
        TButtonArrayBar& bar = window->PlaybackButtons();
        QTest::mouseClick(&bar, mouse, {}, bar.ButtonRect(button).center());
    }
    QString Caption() const { return window->PlaybackGroup().title(); }
    // The midway move gives the bar a drag event between press and release, as a real drag would;
    // y = 6 is a fixed height inside the bar.
    void DragBar(int fromX, int toX) {
        TPlayBackTrackingBar& bar = window->TrackingBar();
        QTest::mousePress(&bar, Qt::LeftButton, {}, QPoint(fromX, 6));
        QTest::mouseMove(&bar, QPoint((fromX + toX) / 2, 6));
        QTest::mouseMove(&bar, QPoint(toX, 6));
        QTest::mouseRelease(&bar, Qt::LeftButton, {}, QPoint(toX, 6));
    }

    qvtest::TEnglishTexts english;
    TResourceManager resources{(qvtest::BinDir() / "resources.qrp").string()};
    TStandInAnimation animation;
    TAnimationPlaybackData data{nullptr, 25, nullptr};
    TAnimationIntervalData interval{nullptr, nullptr};
    TAnimationPlayback playback{animation, data, interval};
    std::unique_ptr<TFrmeAnimationWindow> window;
};

TEST_F(AnimationWindow, ButtonsDriveThePlaybackAndShowItsMode) {
    // Play starts the timer at TickIntervalMs, lights button 7 and puts the speed into the group
    // caption.
    Press(7); // play
    EXPECT_EQ(playback.Mode(), pmPlay);
    EXPECT_EQ(animation.timerPeriod, 40);
    EXPECT_EQ(window->PlaybackButtons().Active(), 7);
    EXPECT_TRUE(Caption().endsWith("(1x)")) << Caption().toStdString();

    // Pause stops the timer; a second press resumes play, and the lit button goes back to play.
    Press(4); // pause
    EXPECT_EQ(playback.Mode(), pmPause);
    EXPECT_EQ(window->PlaybackButtons().Active(), 4);
    EXPECT_EQ(animation.timerPeriod, 0);
    Press(4); // and on again
    EXPECT_EQ(playback.Mode(), pmPlay);
    EXPECT_EQ(window->PlaybackButtons().Active(), 7);

    Press(5); // stop
    EXPECT_EQ(playback.Mode(), pmStop);
    EXPECT_EQ(window->PlaybackButtons().Active(), -1);
    EXPECT_FALSE(playback.Running());

    Press(9); // last frame
    // Frames are counted from 0, so the 2000 frames end at 1999; the tracking bar follows the
    // playback.
    EXPECT_EQ(playback.CurrentFrame(), 1999);
    EXPECT_EQ(window->TrackingBar().Frame(), 1999);
    Press(0); // first frame
    EXPECT_EQ(playback.CurrentFrame(), 0);
    // The first frame reads as zero minutes, zero seconds and zero frames.
    EXPECT_EQ(window->TimeDisplay().Text(), "000:00.00");
}

TEST_F(AnimationWindow, FastAndSlowPressesShowTheSpeed) {
    // Two left presses of fast forward give step 4, shown as "(4x)"; a right press then halves it
    // to 2.
    Press(8);
    Press(8);
    EXPECT_EQ(playback.Step(), 4);
    EXPECT_TRUE(Caption().endsWith(" (4x)")) << Caption().toStdString();
    EXPECT_TRUE(Caption().startsWith("Playback Control")) << Caption().toStdString();
    EXPECT_EQ(window->PlaybackButtons().Active(), 8);
    Press(8, Qt::RightButton); // halves
    EXPECT_EQ(playback.Step(), 2);
    EXPECT_TRUE(Caption().endsWith("(2x)"));
    Press(7, Qt::RightButton); // play does not take the right button
    EXPECT_EQ(playback.Mode(), pmFastForward);

    // Two presses of button 6 give quarter speed; two presses of button 3 give the negative
    // quarter, shown as "(-1/4x)".
    Press(6);
    Press(6);
    EXPECT_TRUE(Caption().endsWith("(1/4x)")) << Caption().toStdString();
    Press(3);
    Press(3);
    EXPECT_TRUE(Caption().endsWith("(-1/4x)")) << Caption().toStdString();
    EXPECT_EQ(window->PlaybackButtons().Active(), 3);
}

TEST_F(AnimationWindow, TheTimeDisplayAndTheTrackingBarFollowTheFrame) {
    // At 25 frames a second, 1530 = 61 × 25 + 5, so the display reads one minute, one second and
    // five frames.
    playback.SetCurrentFrame(1530);
    EXPECT_EQ(window->TimeDisplay().Text(), "001:01.05");
    TPlayBackTrackingBar& bar = window->TrackingBar();
    EXPECT_EQ(bar.Frames(), 2000);

    // Scrubbing: grab the cursor line and drag it.
    const int target = bar.width() / 4;
    // Starting the drag at FrameX(1530) grabs the cursor line. The frame set is the target x
    // divided by PixelsPerFrame, rounded to the nearest frame.
    DragBar(bar.FrameX(1530), target);
    EXPECT_EQ(playback.CurrentFrame(), int(std::nearbyint(target / bar.PixelsPerFrame())));
    EXPECT_EQ(bar.Frame(), playback.CurrentFrame());

    // Arrow keys step by one frame.
    const int before = playback.CurrentFrame();
    // Two steps right and one step left leave the frame one past where it was.
    QTest::keyClick(&bar, Qt::Key_Right);
    QTest::keyClick(&bar, Qt::Key_Right);
    QTest::keyClick(&bar, Qt::Key_Left);
    EXPECT_EQ(playback.CurrentFrame(), before + 1);
}

TEST_F(AnimationWindow, IntervalButtonsTextsAndDrags) {
    TPlayBackTrackingBar& bar = window->TrackingBar();
    TButtonArrayBar& buttons = window->IntervalButtons();
    // With no interval set, both edge texts read "None".
    EXPECT_EQ(window->IntervalStartText().text(), "None");
    EXPECT_EQ(window->IntervalEndText().text(), "None");

    playback.SetCurrentFrame(200);
    // Button 0 starts the interval at the current frame; with no end set yet, the end becomes the
    // last frame, 1999.
    QTest::mouseClick(&buttons, Qt::LeftButton, {}, buttons.ButtonRect(0).center());
    EXPECT_EQ(playback.IntervalStart(), 200);
    EXPECT_EQ(playback.IntervalEnd(), 1999);
    playback.SetCurrentFrame(800);
    QTest::mouseClick(&buttons, Qt::LeftButton, {}, buttons.ButtonRect(1).center());
    EXPECT_EQ(playback.IntervalEnd(), 800);
    // At 25 frames a second, frames 200 and 800 read as 8 and 32 seconds.
    EXPECT_EQ(window->IntervalStartText().text(), "000:08.00");
    EXPECT_EQ(window->IntervalEndText().text(), "000:32.00");
    playback.SetCurrentFrame(1500); // keep the cursor away from the edges

    // The start edge dragged past the end pushes the end along.
    DragBar(bar.FrameX(200), bar.FrameX(1000));
    EXPECT_EQ(playback.IntervalStart(), playback.IntervalEnd());
    // NEAR allows for the rounding between pixels and frames.
    EXPECT_NEAR(playback.IntervalStart(), 1000, 2);
    // Edges on one spot: the start edge is grabbed first; dragged left it leaves the end behind. Then the
    // body moves to the right end keeping its length.
    DragBar(bar.FrameX(playback.IntervalStart()), bar.FrameX(800));
    const int length = playback.IntervalEnd() - playback.IntervalStart();
    // The start moves to about 800 while the end stays at about 1000, leaving a length of about
    // 200.
    EXPECT_NEAR(length, 200, 3);
    // Grabbing at 900, inside the interval, moves the whole interval. Dragged to the last pixel,
    // the end stops at 1999 and the start follows, so the length stays the same.
    DragBar(bar.FrameX(900), bar.width() - 1);
    EXPECT_EQ(playback.IntervalEnd(), 1999);
    EXPECT_EQ(playback.IntervalEnd() - playback.IntervalStart(), length);

    // Enabled by its label; the frame is held inside the interval.
    QTest::mouseClick(&window->IntervalEnabledLabel(), Qt::LeftButton);
    EXPECT_TRUE(playback.IntervalEnabled());
    EXPECT_TRUE(window->IntervalLamp().On());
    // The frame was left at 1500, below the moved interval's start, so enabling the interval pulls
    // it up to at least that start.
    EXPECT_GE(playback.CurrentFrame(), playback.IntervalStart());

    QTest::mouseClick(&buttons, Qt::LeftButton, {}, buttons.ButtonRect(2).center());
    // Button 2 clears the interval: the start reads -1 and the edge texts go back to "None".
    EXPECT_EQ(playback.IntervalStart(), -1);
    EXPECT_EQ(window->IntervalEndText().text(), "None");
}

TEST_F(AnimationWindow, LabelsToggleTheFlagsAndStatisticsShowOnRequest) {
    EXPECT_FALSE(window->LoopLamp().On());
    QTest::mouseClick(&window->LoopLabel(), Qt::LeftButton);
    EXPECT_TRUE(playback.Loop());
    EXPECT_TRUE(window->LoopLamp().On());
    QTest::mouseClick(&window->SimulateLabel(), Qt::LeftButton);
    EXPECT_TRUE(playback.Simulate());
    EXPECT_TRUE(window->SimulateLamp().On());
    EXPECT_EQ(animation.selections, 0); // a caption is not the background

    // Statistics start hidden, and the toggle's caption follows the state.
    EXPECT_FALSE(window->StatisticsPanel().isVisible());
    EXPECT_EQ(window->StatsToggle().text(), "Show Statistics");
    QTest::mouseClick(&window->StatsToggle(), Qt::LeftButton);
    EXPECT_TRUE(window->StatisticsPanel().isVisible());
    EXPECT_EQ(window->StatsToggle().text(), "Hide Statistics");
    EXPECT_EQ(window->CalculationText().text(), "1.23 ms");
    // Nothing has been evaluated while running yet, so no frame interval is known.
    EXPECT_EQ(window->FrameIntervalText().text(), "None");
    Press(7);
    animation.QueueEvaluation(); // the first evaluation of the running animation
    // After play and one evaluation, the interval shown is TickIntervalMs.
    EXPECT_EQ(window->FrameIntervalText().text(), "40.00 ms");

    // A spot five pixels from the bottom-right corner of the window is treated as background;
    // clicking it asks once to select the animation in the tree.
    QTest::mouseClick(window.get(), Qt::LeftButton, {}, QPoint(window->width() - 5, window->height() - 5));
    EXPECT_EQ(animation.selections, 1);
}

TEST_F(AnimationWindow, WindowStateKeepsTheStatistics) {
    TAnimationWindowState state;
    state.statsVisible = true;
    // The attached state sets the statistics visibility at once, and toggling writes the new
    // visibility back into it.
    window->StateAttached(state);
    EXPECT_TRUE(window->StatsVisible());
    QTest::mouseClick(&window->StatsToggle(), Qt::LeftButton);
    EXPECT_FALSE(state.statsVisible);
}

TEST_F(AnimationWindow, Screenshot) {
    // The picture checks need the loaded resources, so the test stops here when none are
    // installed.
    ASSERT_NE(ResourceManager, nullptr);
    playback.SetCurrentFrame(1530);
    playback.SetInterval(900, 1700);
    playback.SetIntervalEnabled(true);
    playback.SetLoop(true);
    window->SetStatsVisible(true);
    Press(8);
    Press(8);
    // Evaluates once so the displays and statistics hold the values set above, then lets pending
    // paints run before grabbing.
    animation.QueueEvaluation();
    QApplication::processEvents();
    const auto out = qvtest::BinDir() / "animation-window.png";
    const QImage shot = window->grab().toImage();
    ASSERT_FALSE(shot.isNull());
    // The picture shows what was set: the time display, both button rows, the tracking bar with its
    // interval, the lit loop and interval lamps and the statistics.
    TFrmeAnimationWindow* w = window.get();
    // Each widget the picture must show, with the least ink it must have against its own
    // background; small widgets such as the lamps get low thresholds.
    const struct {
        const char* what;
        QWidget* widget;
        int ink;
    } parts[] = {
        {"time display", &w->TimeDisplay(), 200},
        {"playback buttons", &w->PlaybackButtons(), 200},
        {"interval buttons", &w->IntervalButtons(), 100},
        {"tracking bar", &w->TrackingBar(), 100},
        {"loop lamp", &w->LoopLamp(), 10},
        {"interval lamp", &w->IntervalLamp(), 10},
        {"statistics", &w->StatisticsPanel(), 100},
        {"interval start", &w->IntervalStartText(), 20},
    };
    for (const auto& part : parts) {
        ASSERT_TRUE(part.widget->isVisible()) << part.what;
        EXPECT_GT(qvtest::InkOnOwnBackground(shot, qvtest::RectIn(w, part.widget, shot)), part.ink)
            << part.what;
    }
    // A lit lamp differs from an unlit one.
    EXPECT_NE(shot.copy(qvtest::RectIn(w, &w->LoopLamp(), shot)),
              shot.copy(qvtest::RectIn(w, &w->SimulateLamp(), shot)));
    // Saved beside the test binary for viewing; a failed save fails the test.
    EXPECT_TRUE(shot.save(QString::fromStdString(out.string())));
}

} // namespace
