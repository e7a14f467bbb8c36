/*
 * Drives TAnimationPlayback through a fake host that records timer periods, evaluation requests
 * and change notices. The playback reads and writes TAnimationPlaybackData and
 * TAnimationIntervalData, which the tests also edit directly. The frame count comes from the
 * host's main-sequence length, and each timer tick moves the frame by the mode's step or divisor,
 * wrapping or stopping at the ends of the whole range or of the enabled interval. The records' XML
 * exchange and inspector rows are tested at the end.
 */
#include "anim/playback.h"

#include "foundation/xml_document.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

// Host.period is 0 while no timer runs, so the tests read it as both "running" and "ticking every
// period ms".
class FakePlaybackHost : public IPlaybackHost {
public:
    int64_t MainSequenceLength() const override { return length; }
    void StartTimer(int periodMs) override {
        ++timerStarts;
        period = periodMs;
    }
    void StopTimer() override { period = 0; }
    void QueueEvaluation() override { ++updates; }
    void PlaybackChanged() override { ++changes; }

    // The main-sequence length in ms; -1 stands for no main sequence in the tests below.
    int64_t length = 4000;
    int period = 0, timerStarts = 0, updates = 0, changes = 0;
};

// Playback is declared after host, data and interval, so all three are built before it takes them
// by reference.
class PlaybackTest : public ::testing::Test {
protected:
    void Ticks(int n) {
        for (int i = 0; i < n; ++i)
            playback.Tick();
    }
    void Interval(int start, int end, bool loop) {
        playback.SetInterval(start, end);
        playback.SetIntervalEnabled(true);
        playback.SetLoop(loop);
    }

    FakePlaybackHost host;
    // 25 fps gives a timer period of 1000 / 25 = 40 ms.
    TAnimationPlaybackData data{nullptr, 25, nullptr};
    TAnimationIntervalData interval{nullptr, nullptr};
    TAnimationPlayback playback{host, data, interval};
};

// Only whole seconds count: 2500 ms gives 2 s × 25 = 50 frames, and 999 ms gives none.
TEST_F(PlaybackTest, FrameCountUsesWholeSecondsOfTheMainSequence) {
    struct Row {
        int64_t length;
        int fps, frames;
    } rows[] = {{4000, 25, 100}, {2500, 25, 50}, {999, 25, 0}, {-1, 25, 0}, {1000, 99, 99}};
    for (const Row& r : rows) {
        host.length = r.length;
        data.fps = r.fps;
        EXPECT_EQ(playback.FrameCount(), r.frames) << r.length;
    }
    host.length = 4000;
    data.fps = 25;
    // Frame 99 starts at 99 × 40 = 3960 ms.
    EXPECT_DOUBLE_EQ(playback.FrameTimeMs(99), 3960.0);
    EXPECT_EQ(playback.FrameRange(false).last, 99);
    // A range over the interval is empty while no interval is set, and 10–19 gives 10 frames.
    EXPECT_EQ(playback.FrameRange(true).count, 0);
    playback.SetInterval(10, 19);
    EXPECT_EQ(playback.FrameRange(true).count, 10);
    EXPECT_EQ(playback.TimerPeriodMs(), 40);
}

// Under one second of main sequence there are no frames, so the interval is disabled and its start
// is cleared to -1.
TEST_F(PlaybackTest, WithoutFramesNothingMovesAndTheIntervalIsDisabled) {
    host.length = 999;
    interval.enabled = true;
    interval.startFrame = 3;
    playback.NormaliseInterval();
    EXPECT_FALSE(interval.enabled);
    EXPECT_EQ(interval.startFrame, -1);
    playback.SetCurrentFrame(5);
    // The frame stays at 0 however it is set, ticked or stepped.
    EXPECT_EQ(playback.CurrentFrame(), 0); // never −1
    playback.SetMode(pmPlay);
    Ticks(3);
    EXPECT_EQ(playback.CurrentFrame(), 0);
    playback.StepFrames(4);
    EXPECT_EQ(playback.CurrentFrame(), 0);
}

// (start frame, mode, presses, loop, interval) -> frame after the ticks, mode afterwards.
TEST_F(PlaybackTest, TicksWrapOrStopAtTheEnds) {
    // Wrapping keeps the offset past the end: 18 + 4 = 22 is 3 past 19, so it lands on 12. A step
    // of 64 overshoots the ten-frame interval entirely and lands on its first frame instead.
    // Without loop, passing either end of the whole range lands on the other end and stops.
    struct Row {
        int from, mode, presses, ticks;
        bool loop, interval;
        int frame, modeAfter;
    } rows[] = {
        {19, pmPlay, 1, 1, true, true, 10, pmPlay},               // after 19 comes 10
        {18, pmFastForward, 2, 1, true, true, 12, pmFastForward}, // 18 + 4 = 22 -> 12
        {10, pmPlayBackwards, 1, 1, true, true, 19, pmPlayBackwards},
        {11, pmFastBackwards, 2, 1, true, true, 17, pmFastBackwards},
        {99, pmPlay, 1, 1, false, false, 0, pmStop},
        {0, pmPlayBackwards, 1, 1, false, false, 99, pmStop},
        {98, pmPlay, 1, 1, false, false, 99, pmPlay},
        {15, pmFastForward, 6, 1, true, true, 10, pmFastForward}, // step 64 still beyond -> first
        {15, pmFastBackwards, 6, 1, true, true, 19, pmFastBackwards},
        {5, pmSlowForward, 2, 4, false, false, 6, pmSlowForward}, // divisor 4: one frame in 4 ticks
        {5, pmSlowForward, 2, 3, false, false, 5, pmSlowForward},
    };
    // Each row starts stopped with the interval off; repeating SetMode stands for repeated presses
    // of the same button.
    for (const Row& r : rows) {
        playback.SetMode(pmStop);
        interval.enabled = false;
        if (r.interval) Interval(10, 19, r.loop);
        playback.SetLoop(r.loop);
        playback.SetCurrentFrame(r.from);
        for (int i = 0; i < r.presses; ++i)
            playback.SetMode(r.mode);
        Ticks(r.ticks);
        EXPECT_EQ(playback.CurrentFrame(), r.frame) << "from " << r.from << " mode " << r.mode;
        EXPECT_EQ(playback.Mode(), r.modeAfter) << "from " << r.from << " mode " << r.mode;
    }
}

// Fast presses double the step from 2, and presses with the second argument set halve it, never
// below 2. Slow presses double the divisor the same way.
TEST_F(PlaybackTest, FastAndSlowPressesDoubleAndHalveWithinLimits) {
    std::vector<int> steps;
    for (int i = 0; i < 3; ++i) {
        playback.SetMode(pmFastForward);
        steps.push_back(playback.Step());
    }
    for (int i = 0; i < 3; ++i) {
        playback.SetMode(pmFastForward, true);
        steps.push_back(playback.Step());
    }
    EXPECT_EQ(steps, (std::vector<int>{2, 4, 8, 4, 2, 2}));
    playback.SetMode(pmFastBackwards);
    playback.SetMode(pmFastBackwards);
    EXPECT_EQ(playback.Step(), -4);
    playback.SetMode(pmFastBackwards, true);
    playback.SetMode(pmFastBackwards, true);
    EXPECT_EQ(playback.Step(), -2);
    playback.SetMode(pmSlowForward);
    playback.SetMode(pmSlowForward);
    EXPECT_EQ(playback.Divisor(), 4);
    EXPECT_EQ(playback.SpeedText(), "1/4");
    // Many presses stop at the limits instead of overflowing.
    for (int i = 0; i < 64; ++i) {
        playback.SetMode(pmSlowBackwards);
    }
    // 64 slow-backward presses stop at kMaxDivisor, and the text shows the direction as a minus
    // sign.
    EXPECT_EQ(playback.Divisor(), TAnimationPlayback::kMaxDivisor);
    EXPECT_EQ(playback.SpeedText(), "-1/" + std::to_string(TAnimationPlayback::kMaxDivisor));
    for (int i = 0; i < 64; ++i) {
        playback.SetMode(pmFastForward);
        playback.SetMode(pmFastBackwards);
    }
    for (int i = 0; i < 64; ++i)
        playback.SetMode(pmFastBackwards);
    // Backward presses stop at -kMaxStep instead of growing further.
    EXPECT_EQ(playback.Step(), -TAnimationPlayback::kMaxStep);
    playback.SetCurrentFrame(0);
    playback.Tick();
    // A backward step of kMaxStep from frame 0 does not leave the frame negative.
    EXPECT_GE(playback.CurrentFrame(), 0);
}

// A negative speed plays backwards, slow turns the speed into a divisor, 1 is plain play and 0
// stops.
TEST_F(PlaybackTest, SpeedTextAndSetSpeed) {
    struct Row {
        int speed;
        bool slow;
        const char* text;
        int mode;
    } rows[] = {{4, false, "4", pmFastForward},  {-2, false, "-2", pmFastBackwards},
                {4, true, "1/4", pmSlowForward}, {-2, true, "-1/2", pmSlowBackwards},
                {1, false, "1", pmPlay},         {0, true, "0", pmStop}};
    for (const Row& r : rows) {
        playback.SetSpeed(r.speed, r.slow);
        EXPECT_EQ(playback.SpeedText(), r.text);
        EXPECT_EQ(playback.Mode(), r.mode);
    }
}

// Pause stops the timer but keeps the mode and step, so a second pause resumes fast forward at
// step 4 with the 40 ms timer.
TEST_F(PlaybackTest, PauseTogglesBackToTheModeBefore) {
    playback.SetMode(pmFastForward);
    playback.SetMode(pmFastForward);
    playback.SetMode(pmPause);
    EXPECT_FALSE(playback.Running());
    EXPECT_EQ(host.period, 0);
    playback.SetMode(pmPause);
    EXPECT_EQ(playback.Mode(), pmFastForward);
    EXPECT_EQ(playback.Step(), 4);
    EXPECT_TRUE(playback.Running());
    EXPECT_EQ(host.period, 40);

    // Pausing from stop and pausing again ends in stop, with no timer.
    playback.SetMode(pmStop);
    playback.SetMode(pmPause);
    playback.SetMode(pmPause);
    EXPECT_EQ(playback.Mode(), pmStop);
    EXPECT_FALSE(playback.Running());
    EXPECT_EQ(host.period, 0);
}

// A mode set after the main sequence has gone stops instead.
TEST_F(PlaybackTest, WithoutMainSequenceEveryModeStops) {
    playback.SetMode(pmPlay);
    host.length = -1;
    playback.SetMode(pmFastForward);
    EXPECT_EQ(playback.Mode(), pmStop);
    EXPECT_EQ(host.period, 0);
    EXPECT_FALSE(playback.Running());
}

// First and last frame jump to the ends of the enabled interval, or of the whole range, and leave
// playback stopped.
TEST_F(PlaybackTest, FirstAndLastFrameFollowTheEnabledInterval) {
    struct Row {
        bool enabled;
        int from, mode, frame;
    } rows[] = {{false, 50, pmFirstFrame, 0}, {false, 50, pmLastFrame, 99}, {true, 50, pmFirstFrame, 10},
                {true, 10, pmFirstFrame, 10}, {true, 15, pmLastFrame, 19},  {true, 19, pmLastFrame, 19}};
    for (const Row& r : rows) {
        playback.SetInterval(10, 19);
        playback.SetIntervalEnabled(r.enabled);
        playback.SetCurrentFrame(r.from);
        playback.SetMode(pmPlay);
        playback.SetMode(r.mode);
        EXPECT_EQ(playback.CurrentFrame(), r.frame) << r.from << " " << r.mode;
        EXPECT_EQ(playback.Mode(), pmStop);
        EXPECT_FALSE(playback.Running());
    }
}

// With loop, 18 + 4 wraps to 12 and 15 ± 100 lands on 10 or 19, as ticks do. Without loop the step
// stops at 19 or 10.
TEST_F(PlaybackTest, StepFramesWrapsLikeTicks) {
    struct Row {
        int from, n;
        bool loop;
        int frame;
    } rows[] = {{18, 4, true, 12},   {11, -4, true, 17},  {18, 4, false, 19},
                {11, -4, false, 10}, {15, 100, true, 10}, {15, -100, true, 19}};
    for (const Row& r : rows) {
        Interval(10, 19, r.loop);
        playback.SetCurrentFrame(r.from);
        playback.StepFrames(r.n);
        EXPECT_EQ(playback.CurrentFrame(), r.frame) << r.from << " " << r.n;
    }
    // The last row left loop on, so with the interval off frame 99 + 1 wraps to 0.
    interval.enabled = false;
    playback.SetCurrentFrame(99);
    playback.StepFrames(1);
    EXPECT_EQ(playback.CurrentFrame(), 0);
}

// An enabled interval without frames plays the whole range 0–99, so 99 wraps to 0.
TEST_F(PlaybackTest, AnEnabledIntervalThatIsNotSetPlaysEverything) {
    interval.enabled = true; // as a file may have it: enabled, no frames chosen
    playback.SetLoop(true);
    playback.SetCurrentFrame(99);
    playback.SetMode(pmPlay);
    playback.Tick();
    EXPECT_EQ(playback.CurrentFrame(), 0);
    EXPECT_EQ(playback.PlayRange().last, 99);
}

// A negative start becomes 0 once an end is set, an unset end becomes the last frame, a reversed
// pair is swapped, an end past the range is clamped to 99, and -1/-1 stays unset.
TEST_F(PlaybackTest, IntervalNormalisation) {
    struct Row {
        int start, end;
        int wantStart, wantEnd;
    } rows[] = {{-5, 20, 0, 20},  {-1, -1, -1, -1},  {30, -1, 30, 99},
                {40, 20, 20, 40}, {50, 500, 50, 99}, {-1, 7, 0, 7}};
    for (const Row& r : rows) {
        interval.startFrame = r.start;
        interval.endFrame = r.end;
        playback.NormaliseInterval();
        EXPECT_EQ(interval.startFrame, r.wantStart) << r.start << ".." << r.end;
        EXPECT_EQ(interval.endFrame, r.wantEnd) << r.start << ".." << r.end;
    }
    interval.startFrame = interval.endFrame = -1;
    // Setting only the start fills the end with the last frame, and setting only the end fills the
    // start with 0.
    playback.SetIntervalStart(30);
    EXPECT_EQ(interval.endFrame, 99);
    interval.startFrame = interval.endFrame = -1;
    playback.SetIntervalEnd(30);
    EXPECT_EQ(interval.startFrame, 0);
    // An enabled interval holds the frame inside it.
    Interval(10, 19, false);
    // With the interval 10–19 enabled, 50 is held at 19.
    playback.SetCurrentFrame(50);
    EXPECT_EQ(playback.CurrentFrame(), 19);
    playback.SetCurrentFrame(-3);
    EXPECT_EQ(playback.CurrentFrame(), 0);
}

// A new frame rate restarts a running timer at 1000 / fps ms, and 0 is raised to 1 fps, which
// gives 1000 ms.
TEST_F(PlaybackTest, ANewFrameRateRecreatesARunningClock) {
    playback.SetMode(pmPlay);
    EXPECT_EQ(host.period, 40);
    playback.SetFps(50);
    EXPECT_EQ(host.period, 20);
    playback.SetFps(0);
    EXPECT_EQ(playback.Fps(), 1);
    EXPECT_EQ(host.period, 1000);
}

// ChangeMainSequence runs the callback and keeps the mode, step and loop; it starts the timer
// again and puts the frame back at 0.
TEST_F(PlaybackTest, ChangingTheMainSequenceKeepsPlaying) {
    playback.SetMode(pmFastBackwards);
    playback.SetMode(pmFastBackwards);
    playback.SetLoop(true);
    const int starts = host.timerStarts;
    playback.ChangeMainSequence([&] { host.length = 8000; });
    EXPECT_EQ(playback.Mode(), pmFastBackwards);
    EXPECT_EQ(playback.Step(), -4);
    EXPECT_TRUE(playback.Running());
    EXPECT_EQ(host.period, 40);
    EXPECT_GT(host.timerStarts, starts);
    EXPECT_TRUE(playback.Loop());
    EXPECT_EQ(playback.CurrentFrame(), 0);

    playback.SetMode(pmPause);
    // A paused playback stays paused across the change and then resumes its earlier mode.
    playback.ChangeMainSequence([&] { host.length = 2000; });
    EXPECT_EQ(playback.Mode(), pmPause);
    playback.SetMode(pmPause);
    EXPECT_EQ(playback.Mode(), pmFastBackwards);
    EXPECT_TRUE(playback.Running());

    // Without a main sequence after the change, playback stops.
    playback.ChangeMainSequence([&] { host.length = -1; });
    EXPECT_EQ(playback.Mode(), pmStop);
    EXPECT_FALSE(playback.Running());
}

// While running, SetLoop queues no evaluation; the next tick queues one.
TEST_F(PlaybackTest, UpdatesAreRequestedByTicksWhileRunning) {
    playback.SetMode(pmPlay);
    const int before = host.updates;
    playback.SetLoop(true); // running: the next tick evaluates
    EXPECT_EQ(host.updates, before);
    playback.Tick();
    EXPECT_EQ(host.updates, before + 1);
    playback.SetMode(pmStop);
    const int changes = host.changes;
    // While stopped, setting the frame sends exactly one change notice.
    playback.SetCurrentFrame(7);
    EXPECT_EQ(host.changes, changes + 1);
}

// A missing Playback element keeps the constructor's 30 fps, no loop and an unset interval; fps
// read from the file is clamped to 1–99.
TEST(PlaybackRecordsTest, ReadDefaultsAndClampTheFrameRate) {
    struct Row {
        const char* xml;
        int fps;
        bool loop;
        int start;
    } rows[] = {{"<animation/>", 30, false, -1},
                {"<animation><Playback fps=\"0\" loop=\"true\"/></animation>", 1, true, -1},
                {"<animation><Playback fps=\"150\"/><Interval startFrame=\"4\"/></animation>", 99, false, 4}};
    for (const Row& r : rows) {
        TKQXMLDoc doc;
        ASSERT_EQ(doc.Parse(r.xml), 0);
        TKQXMLElement& root = *doc.FindChild("animation");
        TAnimationPlaybackData playbackData(nullptr, 30, nullptr);
        TAnimationIntervalData intervalData(nullptr, nullptr);
        playbackData.Exchange(root, true);
        intervalData.Exchange(root, true);
        EXPECT_EQ(playbackData.fps, r.fps) << r.xml;
        EXPECT_EQ(playbackData.loop, r.loop) << r.xml;
        EXPECT_EQ(intervalData.startFrame, r.start) << r.xml;
        EXPECT_EQ(intervalData.endFrame, -1) << r.xml;
    }
}

// Both records write their fields under the same root, and reading them back restores each field.
TEST(PlaybackRecordsTest, WriteAndReadBack) {
    TKQXMLDoc doc;
    ASSERT_EQ(doc.Parse("<animation/>"), 0);
    TKQXMLElement& root = *doc.FindChild("animation");
    TAnimationPlaybackData out(nullptr, 25, nullptr);
    TAnimationIntervalData outInterval(nullptr, nullptr);
    out.sequence = "Main";
    out.outputCam = "Cam 1";
    out.simulate = true;
    out.fps = 50;
    out.currentFrame = 12;
    outInterval.enabled = true;
    outInterval.startFrame = 3;
    outInterval.endFrame = 9;
    out.Exchange(root, false);
    outInterval.Exchange(root, false);
    TAnimationPlaybackData in(nullptr, 25, nullptr);
    TAnimationIntervalData inInterval(nullptr, nullptr);
    in.Exchange(root, true);
    inInterval.Exchange(root, true);
    EXPECT_EQ(in.sequence, "Main");
    EXPECT_EQ(in.outputCam, "Cam 1");
    EXPECT_TRUE(in.simulate);
    EXPECT_FALSE(in.loop);
    EXPECT_EQ(in.fps, 50);
    EXPECT_EQ(in.currentFrame, 12);
    EXPECT_TRUE(inInterval.enabled);
    EXPECT_EQ(inInterval.startFrame, 3);
    EXPECT_EQ(inInterval.endFrame, 9);
    ASSERT_NE(root.FindChild("Playback"), nullptr);
    // The Playback element holds six attributes.
    EXPECT_EQ(root.FindChild("Playback")->AttributeCount(), 6);
}

} // namespace
} // namespace qv

namespace qv {
namespace {

// Initialize builds the inspector rows; the playback rows come first and the interval rows after
// them, in field order.
TEST(PlaybackRecordsTest, InspectorShowsEveryField) {
    TAnimationPlaybackData playbackData(nullptr, 25, nullptr);
    TAnimationIntervalData intervalData(nullptr, nullptr);
    playbackData.Initialize();
    intervalData.Initialize();
    std::vector<std::string> captions;
    for (TQVXObjectData* record :
         {static_cast<TQVXObjectData*>(&playbackData), static_cast<TQVXObjectData*>(&intervalData)})
        for (int i = 0; i < record->ChildCount(); ++i)
            captions.push_back(record->ChildAt(i)->Caption());
    EXPECT_EQ(captions, (std::vector<std::string>{"Sequence", "OutCam", "Simulate", "Loop", "FPS", "CurFrame",
                                                  "Enabled", "StartFrame", "EndFrame"}));
    // Edits reach the fields.
    ASSERT_TRUE(playbackData.ChildAt(4)->SetValueText("50"));
    EXPECT_EQ(playbackData.fps, 50);
    ASSERT_TRUE(intervalData.ChildAt(1)->SetValueText("12"));
    EXPECT_EQ(intervalData.startFrame, 12);
}

} // namespace
} // namespace qv
