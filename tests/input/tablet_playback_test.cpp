// The tablet driving a real animation's playback: the sheet's play and stop buttons, its playback bar and
// its speed control.

#include "tests/anim/anim_bench.h"

#include "anim/playback.h"
#include "app/log.h"
#include "app/platform_headless.h"
#include "input/tablet_playback.h"
#include "tests/support/test_env.h"

#include <cmath>

namespace qv::test {
namespace {

// The same tablet extents as the links test, with pressure from 0 to 1023.
struct TSource : ITabletSource {
    TTabletExtents Extents() const override { return {20000, 15000, 0, 1023, "Test Tablet", "1"}; }
};

class TabletPlaybackTest : public AnimBench {
protected:
    // The playback adapter is linked to the animation before the tablet loads the sheet. The two
    // calibration taps match the default sheet's marks, giving 50 tablet units per millimetre both
    // ways.
    TabletPlaybackTest() : tablet(TTabletServices{.log = &log, .playback = &playback}) {
        TSequence& sequence = NewSequence(1, 4000);
        animation->SetMainSequence(&sequence);
        playback.Link(animation.get());
        tablet.enabled = true;
        tablet.sheetName = (qvtest::SourceDir() / "data/tabletSheets/genericA5_Nr1.xml").string();
        tablet.Initialise(true, &source);
        tablet.LoadSheet();
        tablet.StartCalibration();
        Tap(1000, 14000);
        Tap(11000, 7100);
    }
    // Pressure is raw here because the source's minimum is 0. Cursor 1 is used throughout.
    void Packet(int32_t x, int32_t y, int32_t pressure) { tablet.Packet({x, y, pressure, 1, true}); }
    // A press at 800 followed by a release at 0 at the same point gives one complete stroke.
    void Tap(int32_t x, int32_t y) {
        Packet(x, y, 800);
        Packet(x, y, 0);
    }
    // Sheet millimetres to tablet units at 50 units per millimetre.
    static int32_t TX(double sx) { return static_cast<int32_t>(std::lround(750 + (sx + 10) * 50)); }
    // Tablet y falls as sheet y grows. For example, TY(9) = 14250 - 19 * 50 = 13300.
    static int32_t TY(double sy) { return static_cast<int32_t>(std::lround(14250 - (sy + 10) * 50)); }
    void TapSheet(double sx, double sy) { Tap(TX(sx), TY(sy)); }

    THeadlessPlatform platform;
    TLog log;
    TSource source;
    TAnimationTabletPlayback playback;
    TTablet tablet;
};

// The sheet's play, stop and loop buttons act on the animation's own playback object.
TEST_F(TabletPlaybackTest, PlayButtonStartsPlaybackAndStopStopsIt) {
    ASSERT_EQ(tablet.State(), tsCalibrated);
    TAnimationPlayback& p = animation->Playback();
    TapSheet(100, 9); // play
    EXPECT_EQ(p.Mode(), pmPlay);
    EXPECT_TRUE(p.Running());
    TapSheet(64, 9); // stop
    EXPECT_EQ(p.Mode(), pmStop);
    TapSheet(154, 9); // loop
    EXPECT_TRUE(p.Loop());
}

TEST_F(TabletPlaybackTest, PlaybackBarAndSpeedControl) {
    TAnimationPlayback& p = animation->Playback();
    const int32_t count = p.FrameCount();
    ASSERT_GT(count, 0);
    // The pen is held down without a release, so the bar sets the frame while it is pressed.
    Packet(TX(94), TY(26), 800); // the middle of the playback bar
    EXPECT_EQ(p.CurrentFrame(), count / 2);
    Packet(TX(94), TY(26), 0);
    Packet(TX(121), TY(40), 800); // the far right of the speed control
    EXPECT_EQ(p.Step(), 16);
    Packet(TX(121), TY(40), 0);
    // Once the adapter is unlinked, bar strokes no longer reach the animation, and the frame set
    // earlier stays.
    playback.Link(nullptr);
    Packet(TX(3), TY(26), 800);
    EXPECT_EQ(p.CurrentFrame(), count / 2) << "unlinked: nothing moves";
}

} // namespace
} // namespace qv::test
