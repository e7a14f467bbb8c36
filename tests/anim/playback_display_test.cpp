/*
 * Tests the playback display helpers: frame times as text, which mode each button sets and how it
 * is shown, tick spacing on the track, and the track's hit zones and interval drags.
 */
#include "anim/playback_display.h"

#include "anim/playback.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

// 1530 frames at 25 fps are 61 s plus 5 frames, which reads 001:01.05.
TEST(PlaybackDisplayTest, FramesReadAsMinutesSecondsAndFrames) {
    struct Row {
        int frame, fps;
        const char* text;
    } rows[] = {{1530, 25, "001:01.05"},
                {0, 25, "000:00.00"},
                {24, 25, "000:00.24"},
                {99 * 60 * 10, 99, "010:00.00"},
                {59, 1, "000:59.00"}};
    for (const Row& r : rows)
        EXPECT_EQ(FrameTimeText(r.frame, r.fps), r.text) << r.frame;
}

// Modes 0, 8 and 9 never light their button and are not sticky; every other mode lights the one
// button that sets it.
TEST(PlaybackDisplayTest, ButtonsAndModes) {
    const int modes[] = {8, 5, 3, 7, 1, 0, 6, 2, 4, 9};
    for (int b = 0; b < kPlaybackButtonCount; ++b) {
        EXPECT_EQ(PlaybackButtonMode(b), modes[b]);
        const bool shownActive = modes[b] != 0 && modes[b] != 8 && modes[b] != 9;
        EXPECT_EQ(ActivePlaybackButton(modes[b]), shownActive ? b : -1);
        EXPECT_EQ(PlaybackButtonSticky(b), shownActive);
        EXPECT_EQ(PlaybackButtonAllowsRight(b), b == 1 || b == 3 || b == 6 || b == 8);
    }
}

// Each step is a whole number of frames with step × pixels per frame above 5, and an empty track
// still steps 25 frames.
TEST(PlaybackDisplayTest, TickStepGrowsUntilTicksStandApart) {
    struct Row {
        int width, frames, fps, step;
    } rows[] = {{600, 250, 25, 25},           // 2.4 px per frame: a tick every second, 60 px apart
                {600, 25 * 200, 25, 125},     // 0.12 px: 1 s = 3 px, 5 s = 15 px
                {600, 25 * 3000, 25, 750},    // 0.008 px: 30 s = 6 px
                {600, 25 * 36000, 25, 12000}, // 10 hours: beyond 30 s the step doubles (60, 120, 240, 480 s)
                {600, 0, 25, 25}};
    for (const Row& r : rows) {
        const double p = PixelsPerFrame(r.width, r.frames);
        const int step = TrackTickStep(p, r.fps);
        EXPECT_EQ(step, r.step) << r.frames;
        EXPECT_GT(step * p, 5.0);
    }
}

// The cursor at frame 100 sits at 240 px, so 242 is on it. The interval 20–60 spans 48 to 144 px,
// which puts 49 on its start and 145 on its end.
TEST(PlaybackDisplayTest, HitZonesAndDrags) {
    const double p = 2.4; // 600 px, 250 frames
    EXPECT_EQ(HitTrack(242, p, 100, -1, -1), TTrackHit::Cursor);
    EXPECT_EQ(HitTrack(120, p, 100, -1, -1), TTrackHit::None);
    EXPECT_EQ(HitTrack(49, p, 100, 20, 60), TTrackHit::IntervalStart);
    EXPECT_EQ(HitTrack(145, p, 100, 20, 60), TTrackHit::IntervalEnd);
    EXPECT_EQ(HitTrack(100, p, 100, 20, 60), TTrackHit::IntervalBody);
    EXPECT_EQ(HitTrack(200, p, 100, 20, 60), TTrackHit::None);

    EXPECT_EQ(FrameAtX(1000, p, 250), 249);
    EXPECT_EQ(FrameAtX(-5, p, 250), 0);
    EXPECT_EQ(FrameAtX(30, p, 0), 0);

    // A start dragged past the end pushes the end along, and an end dragged below the start pulls
    // the start with it.
    const TFrameInterval pushed = DragIntervalStart({20, 60}, 80);
    EXPECT_EQ(pushed.start, 80);
    EXPECT_EQ(pushed.end, 80);
    const TFrameInterval back = DragIntervalEnd({20, 60}, 5);
    EXPECT_EQ(back.start, 5);
    EXPECT_EQ(back.end, 5);
    // A move keeps the length of 40 and clamps at the ends: 20 + 500 is held at 209–249.
    const TFrameInterval moved = MoveInterval({20, 60}, 500, 250);
    EXPECT_EQ(moved.start, 209);
    EXPECT_EQ(moved.end, 249);
    const TFrameInterval left = MoveInterval({20, 60}, -500, 250);
    EXPECT_EQ(left.start, 0);
    EXPECT_EQ(left.end, 40);
    const TFrameInterval tooLong = MoveInterval({0, 300}, 10, 250);
    EXPECT_EQ(tooLong.start, 0);
}

} // namespace
} // namespace qv
