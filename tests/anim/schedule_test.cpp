/*
 * Exercises the animation schedule on AnimBench: each test builds sequences of channels, places
 * actions at start offsets, sets the main sequence, then calls EvaluateAt and reads variable
 * values or the schedule's entries. The cases cover ties between equal starts, disabled channels,
 * referenced sequences placed into the main timeline, circular references, and calculating actions
 * that have already ended. ScheduleChain builds a chain of copy actions whose compute count shows
 * whether ended results are reused or replayed. The last test runs one frame with an init-to-rest
 * variable.
 */
#include "anim_bench.h"

#include <string>
#include <vector>

namespace qv::test {
namespace {

using Schedule = AnimBench;

// Both channels set V at 1000: channel 1 writes 20 and channel 0 writes 10. The expected 20 shows
// that of two equal starts the higher channel is applied last.
TEST_F(Schedule, SameStartOnTwoChannelsTheLaterChannelWins) {
    TSequence& s = NewSequence(2);
    TAnaVariable& v = NewVariable("V");
    animation->SetMainSequence(&s);
    AddOn<TSetTestAction>(s, 1, 1000, v, 20);
    // Added after the channel-1 action, so the tie is not settled by order of addition.
    AddOn<TSetTestAction>(s, 0, 1000, v, 10);
    AddOn<TSetTestAction>(s, 0, 2000, v, 30);
    struct Case {
        double t, value;
    };
    // Traced: at 500 nothing has started and the reset 0 stays. At 1000 and 1999 the tie gives 20.
    // From 2000 channel 0's later start writes 30, still in force at 3999.
    for (const Case& c : {Case{500, 0}, Case{1000, 20}, Case{1999, 20}, Case{2000, 30}, Case{3999, 30}}) {
        // Each case starts from 0 so a value left by the previous evaluation cannot pass for a
        // result.
        v.AnaElement().SetValue(0);
        animation->EvaluateAt(c.t);
        EXPECT_DOUBLE_EQ(Value(v), c.value) << c.t;
    }
    EXPECT_TRUE(v.ValueElement().Driven());
}

TEST_F(Schedule, ADisabledChannelDropsOutAndComesBack) {
    TSequence& s = NewSequence(2);
    TAnaVariable& v = NewVariable("V");
    animation->SetMainSequence(&s);
    AddOn<TSetTestAction>(s, 0, 0, v, 10);
    AddOn<TSetTestAction>(s, 1, 0, v, 20);
    // Snapshot so the check below sees disabling a channel raise the update request count.
    const int before = animation->UpdateRequests();
    s.Channels().At(1)->SetEnabled(false);
    EXPECT_GT(animation->UpdateRequests(), before);
    animation->EvaluateAt(100);
    EXPECT_DOUBLE_EQ(Value(v), 10);
    // The disabled channel's action leaves the schedule, so only channel 0's entry remains;
    // re-enabling restores the tie that channel 1 wins.
    EXPECT_EQ(animation->Schedule().Entries().size(), 1u);
    s.Channels().At(1)->SetEnabled(true);
    animation->EvaluateAt(100);
    EXPECT_DOUBLE_EQ(Value(v), 20);
}

// sub, 1000 long, is referenced from main's channel 0 at 500. Its actions at 100 therefore land at
// 600 in main's time, tying with main's channel-1 action.
TEST_F(Schedule, ReferencedSequencesAreNumberedInPreOrderAndPlaceTheirActions) {
    TSequence& main = NewSequence(2);
    TSequence& sub = NewSequence(2, 1000);
    TAnaVariable& v = NewVariable("V");
    animation->SetMainSequence(&main);
    auto& ref = Add<TSeqRefTestAction>(main, 0, 500);
    ref.sequenceName = sub.GetName();
    AddOn<TSetTestAction>(sub, 0, 100, v, 1);
    AddOn<TSetTestAction>(sub, 1, 100, v, 2);
    AddOn<TSetTestAction>(main, 1, 600, v, 3);
    // Reports the reference's new sequenceName before the first evaluation.
    ref.Changed(false, true);
    animation->EvaluateAt(700);
    // Channel 0 of main, the two channels of sub, then channel 1 of main: the last one wins the tie at 600.
    EXPECT_DOUBLE_EQ(Value(v), 3);
    std::vector<std::pair<int32_t, int>> order;
    for (const TScheduleEntry& e : animation->Schedule().Entries())
        order.emplace_back(e.start, e.channelOrdinal);
    // Entries come sorted by start, then by channel ordinal; sub's channels take ordinals 1 and 2
    // between main's 0 and 3.
    EXPECT_EQ(order, (std::vector<std::pair<int32_t, int>>{{500, 0}, {600, 1}, {600, 2}, {600, 3}}));
    // The sequence's actions ran with its item maps applied, which were removed afterwards.
    EXPECT_EQ(ref.links, 1);
    EXPECT_EQ(ref.unlinks, 1);
    // A repeating reference to a sequence that does not run on plays it once per length.
    sub.SetNonStop(false);
    ref.repeat = true;
    // Repeating for 2500 from 500 covers three plays of the 1000-long sub, at 500, 1500 and 2500.
    // Each play places its action, 100 in, at 600, 1600 and 2600.
    ref.duration = 2500;
    ref.Changed(false, true);
    animation->EvaluateAt(0);
    std::vector<int32_t> starts;
    for (const TScheduleEntry& e : animation->Schedule().Entries())
        if (e.action->Container()->GetChannel() == sub.Channels().At(0)) starts.push_back(e.start);
    EXPECT_EQ(starts, (std::vector<int32_t>{600, 1600, 2600}));
}

// a sets V at 0 and references b at 100, while b references a back, closing a loop through both
// sequences.
TEST_F(Schedule, ACircularReferenceIsReportedOnceAndEvaluatesNothing) {
    TSequence& a = NewSequence(1);
    TSequence& b = NewSequence(1);
    TAnaVariable& v = NewVariable("V");
    animation->SetMainSequence(&a);
    std::vector<std::string> reports;
    // Collects each report's text so the count and the named sequence can be checked.
    animation->onCircularReference = [&](const std::string& text) { reports.push_back(text); };
    AddOn<TSetTestAction>(a, 0, 0, v, 5);
    auto& toB = Add<TSeqRefTestAction>(a, 0, 100);
    toB.sequenceName = b.GetName();
    auto& toA = Add<TSeqRefTestAction>(b, 0, 0);
    toA.sequenceName = a.GetName();
    toA.Changed(false, true);
    // Three evaluations with no change between them must yield a single report.
    for (int i = 0; i < 3; ++i)
        animation->EvaluateAt(200);
    // Even a's own set action at 0 is not applied while the loop stands.
    EXPECT_DOUBLE_EQ(Value(v), 0);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_NE(reports[0].find(a.GetName()), std::string::npos);
    // After the failed builds the schedule is still dirty.
    EXPECT_TRUE(animation->Schedule().Dirty());
    toA.Changed(false, true); // a change: reported again
    animation->EvaluateAt(200);
    EXPECT_EQ(reports.size(), 2u);
    // An empty name breaks the loop; the rebuild then applies a's set action and V becomes 5.
    toA.sequenceName.clear();
    toA.Changed(false, true);
    animation->EvaluateAt(200);
    EXPECT_DOUBLE_EQ(Value(v), 5);
}

TEST_F(Schedule, AnEndedCalculatingActionKeepsItsResultAtItsEnd) {
    TSequence& s = NewSequence(2);
    TAnaVariable& a = NewVariable("A");
    TAnaVariable& b = NewVariable("B");
    animation->SetMainSequence(&s);
    // The ramp takes A from 0 to 100 over 1000 ms; the copy sets B to A plus 0 on channel 1 for
    // 500 ms.
    AddOn<TRampTestAction>(s, 0, 0, a, 100, 1000);
    AddOn<TCopyTestAction>(s, 1, 0, b, 0, 500, &a);
    animation->EvaluateAt(250);
    EXPECT_DOUBLE_EQ(Value(a), 25);
    EXPECT_DOUBLE_EQ(Value(b), 25);
    // At 2000 the copy has ended, so its result is the one at its end, 500, where the ramp stood
    // at 50.
    animation->EvaluateAt(2000);
    // The copy replayed the ramp at 500 and then the values went back: A is the ramp's end value.
    EXPECT_DOUBLE_EQ(Value(a), 100);
    EXPECT_DOUBLE_EQ(Value(b), 50);
}

// A chain: V[k+1] := V[k] + 1, each action ending before the next starts.
class ScheduleChain : public AnimBench {
protected:
    // Copy action i runs from i*100 to i*100+50 on the one channel of a 100000 ms sequence and
    // sets V[i+1] to V[i]+1, so n actions need n+1 variables.
    TSequence& Build(int n) {
        TSequence& s = NewSequence(1, 100000);
        animation->SetMainSequence(&s);
        for (int i = 0; i <= n; ++i)
            vars.push_back(&NewVariable("V" + std::to_string(i)));
        for (int i = 0; i < n; ++i)
            AddOn<TCopyTestAction>(s, 0, i * 100, *vars[i + 1], 1, 50, vars[i]);
        return s;
    }
    std::vector<double> Values() const {
        std::vector<double> out;
        for (TAnaVariable* v : vars)
            out.push_back(Value(*v));
        return out;
    }
    // Zeroes every variable so both runs start from the same state.
    void Reset() {
        for (TAnaVariable* v : vars)
            v->AnaElement().SetValue(0);
    }
    std::vector<TAnaVariable*> vars;
};

TEST_F(ScheduleChain, ReusedEndResultsEqualTheLiteralReplay) {
    Build(6);
    Reset();
    ComputeCount() = 0;
    // The second argument asks for the literal replay; the later call without it reuses ended
    // results.
    animation->EvaluateAt(5000, true);
    const std::vector<double> literal = Values();
    const int literalComputes = ComputeCount();
    Reset();
    ComputeCount() = 0;
    animation->EvaluateAt(5000);
    EXPECT_EQ(Values(), literal);
    EXPECT_EQ(literal, (std::vector<double>{0, 1, 2, 3, 4, 5, 6}));
    // Reuse computes each of the six actions once.
    EXPECT_EQ(ComputeCount(), 6);
    // 63 is 2^6 - 1: if each ended action recomputes every earlier one in the same way, action k
    // costs 2^(k-1) computes, and the six sum to 63.
    EXPECT_GE(literalComputes, 63); // every ended action replays its whole prefix again
}

TEST_F(ScheduleChain, TwentyFiveEndedCalculatingActionsComputeOnceEach) {
    // The 25 actions all end by 2450, well before 50000, and each is computed once to give the
    // last variable 25.
    Build(25);
    ComputeCount() = 0;
    animation->EvaluateAt(50000);
    EXPECT_EQ(ComputeCount(), 25);
    EXPECT_DOUBLE_EQ(Value(*vars.back()), 25);
}

// Still is init-to-rest: the 42 set before the frame is replaced by its rest value, while V
// follows the ramp to 50 at 500 of 1000.
TEST_F(Schedule, EvaluatingAFrameStartsInitToRestItemsFromRest) {
    TSequence& s = NewSequence(1);
    TAnaVariable& v = NewVariable("V");
    TAnaVariable& still = NewVariable("Still");
    still.SetInitToRest(true);
    animation->SetMainSequence(&s);
    AddOn<TRampTestAction>(s, 0, 0, v, 100, 1000);
    still.AnaElement().SetValue(42);
    animation->EvaluateFrameBody(500);
    EXPECT_DOUBLE_EQ(Value(v), 50);
    EXPECT_DOUBLE_EQ(Value(still), still.AnaElement().Rest());
    // The frame's measured evaluation time is at least zero.
    EXPECT_GE(animation->LastEvaluationMs(), 0.0);
}

} // namespace
} // namespace qv::test
