#include "app/playback_clock.h"

#include "app/platform_headless.h"

#include <gtest/gtest.h>
#include <thread>

namespace qv {
namespace {

void WaitForPosts(TManualDispatcher& loop, size_t n) {
    // Bounded: the clock posts every 2 ms, so this takes a few ms; the bound only guards a broken clock.
    for (int i = 0; i < 2000 && loop.Pending() < n; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

TEST(PlaybackClockTest, EveryPeriodArrivesAsATickOfItsOwn) {
    TManualDispatcher loop;
    TPlaybackClock clock(loop);
    std::vector<TClockTick> ticks;
    clock.Start(2, 0, [&](const TClockTick& t) { ticks.push_back(t); });
    EXPECT_EQ(clock.PeriodMs(), 2);
    // The main loop is "busy" until several periods have passed: none of them is merged.
    WaitForPosts(loop, 5);
    loop.Pump();
    ASSERT_GE(ticks.size(), 5u);
    for (size_t i = 0; i < ticks.size(); ++i) {
        EXPECT_EQ(ticks[i].number, i + 1);
        if (i) EXPECT_EQ(ticks[i].deadline - ticks[i - 1].deadline, std::chrono::milliseconds(2));
    }
    clock.Stop();
}

TEST(PlaybackClockTest, TicksOfAStoppedClockOrAnotherGenerationAreDropped) {
    TManualDispatcher loop;
    int generation = 7;
    TPlaybackClock clock(loop, [&] { return generation; });
    int ticks = 0;
    clock.Start(2, 7, [&](const TClockTick&) { ++ticks; });
    WaitForPosts(loop, 2);
    generation = 8; // the project was closed
    loop.Pump();
    EXPECT_EQ(ticks, 0);

    clock.Start(2, 8, [&](const TClockTick&) { ++ticks; });
    WaitForPosts(loop, 2);
    clock.Stop(); // posted but not yet run
    EXPECT_FALSE(clock.Active());
    loop.Pump();
    EXPECT_EQ(ticks, 0);
}

TEST(PlaybackClockTest, TicksPostedBeforeTheClockWentAreHarmless) {
    TManualDispatcher loop;
    int ticks = 0;
    {
        TPlaybackClock clock(loop);
        clock.Start(2, 0, [&](const TClockTick&) { ++ticks; });
        WaitForPosts(loop, 2);
    }
    loop.Pump();
    EXPECT_EQ(ticks, 0);
}

} // namespace
} // namespace qv
