/*
 * Tests the manually driven dispatcher and timer service, the scripted message dialog, the silent
 * progress runner, the choice of default and escape buttons, and the multimedia timer thread. The
 * manual services do nothing by themselves: work runs only when the test pumps, and timers fire
 * only when it advances time, so order and timing are exact. Only the multimedia timer uses real
 * time and threads.
 */
#include "app/mm_timer.h"
#include "app/platform_headless.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

using namespace qv;

// Four threads post 100 items each, and joining them before pumping leaves all 400 waiting. Pump
// returns 402: the 400, the checking item, and the item that one posts, which runs in the same
// call. Each value is thread times 1000 plus index, so the order within each thread can be
// checked.
TEST(ManualDispatcher, RunsWorkFromAnyThreadInOrderOnThePumpingThread) {
    TManualDispatcher d;
    std::vector<int> order;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&d, &order, t] {
            for (int i = 0; i < 100; ++i)
                d.Post([&order, t, i] { order.push_back(t * 1000 + i); });
        });
    for (auto& th : threads)
        th.join();
    const auto main = std::this_thread::get_id();
    d.Post([&] {
        EXPECT_EQ(std::this_thread::get_id(), main);
        d.Post([&] { order.push_back(-1); }); // work posted by work runs in the same pump
    });
    EXPECT_EQ(d.Pump(), 402);
    ASSERT_EQ(order.size(), 401u);
    EXPECT_EQ(order.back(), -1);
    for (int t = 0; t < 4; ++t) { // each thread's items keep their order
        int last = -1;
        for (int v : order)
            if (v >= 0 && v / 1000 == t) {
                EXPECT_GT(v, last);
                last = v;
            }
    }
    // The outer item posts another, and a pump limited to one item runs only the outer one.
    d.Post([&] { d.Post([] {}); });
    EXPECT_EQ(d.Pump(1), 1); // a bounded pump leaves the rest queued
    EXPECT_EQ(d.Pending(), 1u);
}

// Advance fires due timers in time order, and Now() reports each firing time: the 50 ms timer at
// 50, 100 and 150, the 120 ms timer at 120, where it stops itself, which leaves one active timer
// at 160.
TEST(ManualTimers, FireInTimeOrderAndMayStopThemselves) {
    TManualTimerService timers;
    std::vector<std::string> fired;
    ITimerService::TTimerId slow = 0;
    timers.Start(50, [&] { fired.push_back("50@" + std::to_string(timers.Now())); });
    slow = timers.Start(120, [&] {
        fired.push_back("120@" + std::to_string(timers.Now()));
        timers.Stop(slow);
    });
    timers.Advance(160);
    EXPECT_EQ(fired, (std::vector<std::string>{"50@50", "50@100", "120@120", "50@150"}));
    EXPECT_EQ(timers.ActiveCount(), 1u);
}

// A notice with a single Ok returns it without a script. A question takes the next scripted
// answer, which may be any offered button rather than the default. A question with no answer left
// throws TUnscriptedQuestion and is not recorded, so only two shows are listed.
TEST(ScriptedDialog, NoticesNeedNoScriptQuestionsDoAndUnscriptedOnesFailLoudly) {
    TScriptedMessageDialog dialog;
    EXPECT_EQ(dialog.Show("Message", "hello", Buttons({TMsgButton::Ok}), TMsgButton::Ok), TMsgButton::Ok);
    dialog.Answer(TMsgButton::All);
    EXPECT_EQ(dialog.Show("Confirm", "Delete?", Buttons({TMsgButton::Yes, TMsgButton::No, TMsgButton::All}),
                          TMsgButton::Yes),
              TMsgButton::All);
    EXPECT_THROW(
        dialog.Show("Confirm", "Save changes?", Buttons({TMsgButton::Yes, TMsgButton::No}), TMsgButton::Yes),
        TUnscriptedQuestion);
    ASSERT_EQ(dialog.Shown().size(), 2u);
    EXPECT_EQ(dialog.Shown()[1].text, "Delete?");
}

// CancelAt(3) makes ShouldContinue turn false after three progress steps, and RunWithProgress
// returns true when cancelled. CancelAt(-1) switches cancelling off.
TEST(SilentProgress, RunsTheTaskAndReportsACancelAtAPosition) {
    TSilentProgress p;
    p.CancelAt(3);
    int steps = 0;
    const bool cancelled = p.RunWithProgress("Export", [&](IProgressWindow& w) {
        w.SetMax(10);
        for (int i = 1; i <= 10 && w.ShouldContinue(); ++i, ++steps) w.SetProgress("frame", i);
    });
    EXPECT_TRUE(cancelled);
    EXPECT_EQ(steps, 3);
    p.CancelAt(-1);
    EXPECT_FALSE(p.RunWithProgress("Again", [](IProgressWindow& w) { w.SetMax(-5); }));
    EXPECT_EQ(p.Maximum(), 0); // a negative maximum counts as 0
}

// In these cases Enter is Yes or Ok, and Escape is Cancel when present, otherwise No, otherwise
// the single Ok.
TEST(DialogButtons, DefaultAndEscape) {
    using B = TMsgButton;
    struct Case {
        TMsgButtons buttons;
        B enter, escape;
    } cases[] = {
        {Buttons({B::Ok}), B::Ok, B::Ok},
        {Buttons({B::Yes, B::No}), B::Yes, B::No},
        {Buttons({B::Yes, B::No, B::Cancel}), B::Yes, B::Cancel},
        {Buttons({B::Yes, B::No, B::All, B::Cancel}), B::Yes, B::Cancel},
        {Buttons({B::Ok, B::Cancel}), B::Ok, B::Cancel},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DefaultButton(c.buttons), c.enter);
        EXPECT_EQ(EscapeButton(c.buttons), c.escape);
    }
}

// Each tick posts an empty item and nothing pumps, so the queue length equals the tick count.
// Ticks are numbered from 1 with a 5 ms period, so 200 ms gives about 40, and the bounds leave
// room for scheduling. Once stopped and out of scope, the callback never runs again.
TEST(MultimediaTimer, ReportsEveryPeriodEvenWhenTheConsumerIsSlow) {
    // The main loop is busy for a while: the ticks pile up as separate posts instead of merging.
    TManualDispatcher loop;
    std::atomic<uint64_t> lastTick{0};
    {
        TMultimediaTimer timer(5, [&](uint64_t tick) {
            lastTick = tick;
            loop.Post([] {});
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        timer.Stop();
        EXPECT_EQ(loop.Pending(), lastTick.load());
        // Absolute deadlines: about 40 ticks in 200 ms however the thread was scheduled.
        EXPECT_GE(lastTick.load(), 30u);
        EXPECT_LE(lastTick.load(), 41u);
    }
    const uint64_t after = lastTick;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(lastTick.load(), after); // stopped means stopped
}

} // namespace
