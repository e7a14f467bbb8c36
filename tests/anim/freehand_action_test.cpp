// The free-hand action: its sample store and every editing operation, the sample text, the curve's
// evaluation (plain and relative), the action in package files, and the action evaluated by qvx.

#include "anim/freehand_action.h"
#include "anim/freehand_window_state.h"
#include "app/config.h"
#include "foundation/numconv.h"
#include "foundation/xml_document.h"
#include "gen_kinds_fixture.h"
#include "model/package.h"
#include "model/package_manager.h"
#include "tests/anim/package_files_fixture.h"
#include "tests/support/qvx_run.h"
#include "tests/support/test_env.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

namespace qv::test {
namespace {

using TValues = std::vector<double>;

// A store of 11 samples 0, 10, .., 100 with round to 1 and limits -200 .. 200.
TFreeHandSamples Ramp() {
    // The limits go in first so each SetSample below is rounded to 1 and held within -200 .. 200;
    // the rest value -1 is what the store uses to fill samples that deletes and growth leave
    // empty.
    TFreeHandSamples s;
    s.SetLimits({.segments = 10, .roundTo = 1.0, .rest = -1.0, .min = -200.0, .max = 200.0});
    for (int i = 0; i <= 10; ++i)
        s.SetSample(i, i * 10.0);
    return s;
}

// Each case runs on a fresh Ramp(), so no case sees another's edits; a selection end of -1 means
// no selection.
TEST(FreeHandSamples, OperationsChangeTheSamplesAndTheSelection) {
    struct Case {
        const char* name;
        std::function<void(TFreeHandSamples&)> run;
        TValues expect;
        int32_t selFirst, selLast;
    };
    const std::vector<Case> cases{
        {"set rounds",
         [](TFreeHandSamples& s) { s.SetSample(3, 33.6); },
         {0, 10, 20, 34, 40, 50, 60, 70, 80, 90, 100},
         -1,
         -1},
        {"set limits",
         [](TFreeHandSamples& s) { s.SetSample(0, 500); },
         {200, 10, 20, 30, 40, 50, 60, 70, 80, 90, 100},
         -1,
         -1},
        {"set outside the store",
         [](TFreeHandSamples& s) { s.SetSample(11, 5); },
         {0, 10, 20, 30, 40, 50, 60, 70, 80, 90, 100},
         -1,
         -1},
        {"select swaps and limits",
         [](TFreeHandSamples& s) { s.Select(40, 8); },
         {0, 10, 20, 30, 40, 50, 60, 70, 80, 90, 100},
         8,
         10},
        {"fill all",
         [](TFreeHandSamples& s) { s.FillRange(7.4); },
         {7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7},
         -1,
         -1},
        {"fill selection",
         [](TFreeHandSamples& s) {
             // With samples 2..4 selected, FillRange writes -5 only there and keeps the selection;
             // without a selection it fills every sample, as the case before shows with 7.4
             // rounded to 7.
             s.Select(2, 4);
             s.FillRange(-5);
         },
         {0, 10, -5, -5, -5, 50, 60, 70, 80, 90, 100},
         2,
         4},
        {"delete selection",
         [](TFreeHandSamples& s) {
             // Deleting 2..4 shifts 50 .. 100 left by three; the count stays 11, the three freed
             // samples at the end take the rest value -1, and the selection is cleared.
             s.Select(2, 4);
             s.DeleteSelection();
         },
         {0, 10, 50, 60, 70, 80, 90, 100, -1, -1, -1},
         -1,
         -1},
        {"delete without selection",
         [](TFreeHandSamples& s) { s.DeleteSelection(); },
         {0, 10, 20, 30, 40, 50, 60, 70, 80, 90, 100},
         -1,
         -1},
        {"move forward",
         [](TFreeHandSamples& s) {
             // The block 10, 20 moves three places to indexes 4..5; 30, 40, 50 slide back into the
             // gap and the selection follows the block.
             s.Select(1, 2);
             s.MoveSelection(3);
         },
         {0, 30, 40, 50, 10, 20, 60, 70, 80, 90, 100},
         4,
         5},
        {"move back",
         [](TFreeHandSamples& s) {
             // Moving 50, 60 back by two lands them at 3..4, with 30, 40 moved up behind them.
             s.Select(5, 6);
             s.MoveSelection(-2);
         },
         {0, 10, 20, 50, 60, 30, 40, 70, 80, 90, 100},
         3,
         4},
        {"move stops at the end",
         [](TFreeHandSamples& s) {
             // A shift of 10 would pass the end, so the block 70, 80 stops with its last sample on
             // index 10.
             s.Select(7, 8);
             s.MoveSelection(10);
         },
         {0, 10, 20, 30, 40, 50, 60, 90, 100, 70, 80},
         9,
         10},
        {"move stops at the start",
         [](TFreeHandSamples& s) {
             // The shift of -10 is cut to -1, so 10 ends at index 0 and swaps with 0.
             s.Select(1, 1);
             s.MoveSelection(-10);
         },
         {10, 0, 20, 30, 40, 50, 60, 70, 80, 90, 100},
         0,
         0},
        {"insert at one end",
         [](TFreeHandSamples& s) {
             // With only the first end set, two copies of 1.2 (rounded to 1) go in at index 3; the
             // count stays 11, so 90 and 100 drop off the end, and the selection covers the
             // inserted samples.
             s.Select(3, -1);
             s.InsertAtSelection(2, 1.2);
         },
         {0, 10, 20, 1, 1, 30, 40, 50, 60, 70, 80},
         3,
         4},
        {"insert limited to the room left",
         [](TFreeHandSamples& s) {
             // Only indexes 9 and 10 are left, so five inserted samples shrink to two, and 90, 100
             // are pushed out.
             s.Select(-1, 9);
             s.InsertAtSelection(5, 3);
         },
         {0, 10, 20, 30, 40, 50, 60, 70, 80, 3, 3},
         9,
         10},
        {"insert needs exactly one end",
         [](TFreeHandSamples& s) {
             // With both ends set the insert does nothing, and the samples and the selection stay
             // as they were.
             s.Select(3, 4);
             s.InsertAtSelection(2, 1);
         },
         {0, 10, 20, 30, 40, 50, 60, 70, 80, 90, 100},
         3,
         4},
        {"rest value is rounded and limited",
         [](TFreeHandSamples& s) { s.SetRest(-300); },
         {0, 10, 20, 30, 40, 50, 60, 70, 80, 90, 100},
         -1,
         -1},
    };
    // Each case checks the whole sample vector as well as both selection ends, so a stray write or
    // a moved end fails the case.
    for (const Case& c : cases) {
        TFreeHandSamples s = Ramp();
        c.run(s);
        EXPECT_EQ(s.Samples(), c.expect) << c.name;
        EXPECT_EQ(s.SelFirst(), c.selFirst) << c.name;
        EXPECT_EQ(s.SelLast(), c.selLast) << c.name;
    }
    // The rest value passes the same rules as a sample: -300 is held at the minimum -200.
    TFreeHandSamples s = Ramp();
    s.SetRest(-300);
    EXPECT_EQ(s.Rest(), -200);
}

TEST(FreeHandSamples, RoundingLimitsAndCountChanges) {
    // A store built without limits starts with 100 segments, that is 101 samples, since a store of
    // n segments has n + 1 samples.
    TFreeHandSamples s;
    EXPECT_EQ(s.SegmentCount(), 100);
    EXPECT_EQ(s.Samples().size(), 101u);
    s.SetLimits({.segments = 100, .roundTo = 0.5, .rest = 0, .min = -180, .max = 180});
    // With a step of 0.5, 1.3 rounds to 1.5 and 0.3 to 0.5, while 200 is held at the maximum 180.
    s.SetSample(1, 1.3);
    s.SetSample(2, 200);
    s.SetSample(3, 0.3);
    EXPECT_EQ(s.Sample(1), 1.5);
    EXPECT_EQ(s.Sample(2), 180);
    EXPECT_EQ(s.Sample(3), 0.5);

    // The settings' own rules, in their order.
    TFreeHandLimits l{.segments = 0, .roundTo = 0.001, .rest = -50, .min = 20, .max = 10};
    // Apply returns true when it had to change something: 0 segments become 1, a step of 0.001
    // becomes 0.01, a maximum not above the minimum becomes minimum + 10 (30), and then the rest
    // value -50, outside 20 .. 30, becomes the minimum 20.
    EXPECT_TRUE(l.Apply());
    EXPECT_EQ(l.segments, 1);
    EXPECT_EQ(l.roundTo, 0.01);
    EXPECT_EQ(l.max, 30);
    EXPECT_EQ(l.rest, 20);
    TFreeHandLimits fine{.segments = 10, .roundTo = 1, .rest = 0, .min = -10, .max = 10};
    // Settings that already keep every rule leave Apply with nothing to change, so it returns
    // false.
    EXPECT_FALSE(fine.Apply());

    // Rounding first, then limiting: a minimum off the step still holds.
    s.SetLimits({.segments = 10, .roundTo = 1, .rest = 0, .min = -2.5, .max = 2.5});
    // -2.4 rounds to -2, which is inside -2.5 .. 2.5 and is kept as it is.
    s.SetSample(0, -2.4);
    EXPECT_EQ(s.Sample(0), -2);
    // -2.6 rounds to -3 first and is then held at -2.5, so the limit still holds although it is
    // not a multiple of the step.
    s.SetSample(0, -2.6);
    EXPECT_EQ(s.Sample(0), -2.5);
    // Changing the limits re-applies them to the samples already stored: sample 2 held 180 and
    // drops to the new maximum 2.5.
    EXPECT_EQ(s.Sample(2), 2.5) << "a narrower range re-limits the samples";
    EXPECT_EQ(s.Sample(3), 0) << "a coarser step re-rounds them, half to even";

    // Raising the count fills the new samples with the rest value; the old ones keep theirs.
    TFreeHandSamples g = Ramp();
    // Selection 4..10 is set before the count changes, so the shrink below shows how an end beyond
    // the new range is moved.
    g.Select(4, 10);
    // Growing from 10 to 20 segments keeps samples 0..10 and fills 11..20 with the rest value -1.
    g.SetSegmentCount(20);
    ASSERT_EQ(g.Samples().size(), 21u);
    for (int i = 0; i <= 10; ++i)
        EXPECT_EQ(g.Sample(i), i * 10.0);
    for (int i = 11; i <= 20; ++i)
        EXPECT_EQ(g.Sample(i), -1);
    // Shrinking to 6 segments keeps the first seven samples; the selection end 10 moves onto the
    // new last index 6.
    g.SetSegmentCount(6);
    EXPECT_EQ(g.Samples(), (TValues{0, 10, 20, 30, 40, 50, 60}));
    EXPECT_EQ(g.SelFirst(), 4);
    EXPECT_EQ(g.SelLast(), 6) << "a selection end beyond the new last index moves onto it";
}

TEST(FreeHandSamples, ChangesAreToldOnceAfterAnUpdateBracket) {
    TFreeHandSamples s = Ramp();
    std::vector<unsigned> told;
    // Each call of onChange is recorded with its flags, so the test can count the calls and
    // compare their flag sets.
    s.onChange = [&](unsigned flags) { told.push_back(flags); };
    // Outside an update bracket a change is told right away, here with fhcSamples alone.
    s.SetSample(1, 3);
    // Inside the bracket changes are only collected, so the three calls that follow do not call
    // onChange.
    s.BeginUpdate();
    s.Select(1, 2);
    s.FillRange(4);
    s.SetRest(2);
    EXPECT_TRUE(told.size() == 1);
    // EndUpdate sends one call carrying every kind of change made inside the bracket: selection,
    // samples and rest.
    s.EndUpdate();
    EXPECT_EQ(told, (std::vector<unsigned>{fhcSamples, fhcSelection | fhcSamples | fhcRest}));
}

TEST(FreeHandSamples, RandomWalkStepsBetweenDrawnTargets) {
    TFreeHandSamples s;
    s.SetLimits({.segments = 20, .roundTo = 0.01, .rest = 0, .min = -100, .max = 100});
    s.FillRange(50);
    s.Select(5, 14);
    // The fixed seed keeps the drawn targets the same on every run, so the failure messages can be
    // reproduced.
    std::mt19937 random(7);
    // The walk starts from sample 4, just before the selection, puts a drawn target on every
    // fourth sample (8 and 12) between -30 and 30, and ends at sample 15, just after it; samples
    // in between lie on the straight lines.
    s.RandomWalk(4, 30, -30, random);
    // From sample 4 (50) targets at 8 and 12, then towards sample 15 (50).
    EXPECT_EQ(s.Sample(4), 50);
    EXPECT_EQ(s.Sample(15), 50);
    for (int knot : {8, 12}) {
        EXPECT_GE(s.Sample(knot), -30);
        EXPECT_LE(s.Sample(knot), 30);
    }
    // Sample 6 is halfway along 4 → 8, sample 10 halfway along 8 → 12, and sample 13 a third of
    // the way along 12 → 15; the tolerance covers the rounding step 0.01.
    EXPECT_NEAR(s.Sample(6), 50 + (s.Sample(8) - 50) / 2, 0.011);
    EXPECT_NEAR(s.Sample(10), (s.Sample(8) + s.Sample(12)) / 2, 0.011);
    EXPECT_NEAR(s.Sample(13), s.Sample(12) + (50 - s.Sample(12)) / 3, 0.011);
    // Samples outside the selection and its two anchors keep the value 50 from FillRange.
    EXPECT_EQ(s.Sample(16), 50);

    // Over every sample: from and towards the rest value; the targets held within the limits.
    TFreeHandSamples all;
    // Without a selection the walk covers every sample and runs from and towards the rest value
    // 10, as if at indexes -1 and 11; targets every third sample sit at 2, 5 and 8.
    all.SetLimits({.segments = 10, .roundTo = 0.01, .rest = 10, .min = 0, .max = 20});
    // The bounds ±500 go far past the limits 0 .. 20, so the targets must be held within the
    // store's limits.
    all.RandomWalk(3, 500, -500, random);
    for (double v : all.Samples()) {
        EXPECT_GE(v, 0);
        EXPECT_LE(v, 20);
    }
    // Sample 0 is a third of the way from the rest value at index -1 to the target at 2; sample 10
    // is two thirds of the way from 8 to the rest value at 11.
    EXPECT_NEAR(all.Sample(0), 10 + (all.Sample(2) - 10) / 3, 0.011);
    EXPECT_NEAR(all.Sample(10), all.Sample(8) + (10 - all.Sample(8)) * 2 / 3, 0.011);
}

TEST(FreeHandSamples, FillWaveRunsTheWaveFromTheRangesFirstSample) {
    TFreeHandSamples s;
    s.SetLimits({.segments = 10, .roundTo = 0.01, .rest = 0, .min = -100, .max = 100});
    // The wave goes only into samples 2..6; the others keep the rest value 0.
    s.Select(2, 6);
    // The expected values show the shape: sample 2 is on the peak 25 and each next sample is a
    // quarter period later (5, -15, 5, 25), so this is a triangle of height 20 around 5.
    s.FillWave(wkTri, 250, 90, 5, 20, 1);
    // A triangle of 1 Hz sampled every quarter second, starting a quarter period in.
    EXPECT_EQ(s.Samples(), (TValues{0, 0, 25, 5, -15, 5, 25, 0, 0, 0, 0}));
}

TEST(FreeHandSamples, TextKeepsValuesOfTwoLinesApart) {
    TFreeHandSamples s;
    s.SetLimits({.segments = 4, .roundTo = 0.01, .rest = 0, .min = -1000, .max = 1000});
    for (int i = 0; i <= 4; ++i)
        s.SetSample(i, i == 2 ? -123.45 : i * 1.5);
    // Every value is padded to the width of the widest one, "-123.4500", nine characters, and
    // values are joined by ", ".
    EXPECT_EQ(s.ToText(0, false, 120), "   0.0000,    1.5000, -123.4500,    4.5000,    6.0000");
    // 9 characters and ", " per value: two on a line of 25; every line but the last ends with ",".
    EXPECT_EQ(s.ToText(2, false, 25), "     0.0000,    1.5000,\r\n  -123.4500,    4.5000,\r\n     6.0000");
    // A width too small for even one value still puts one value on each line rather than failing.
    EXPECT_EQ(s.ToText(0, false, 1), "   0.0000,\r\n   1.5000,\r\n-123.4500,\r\n   4.5000,\r\n   6.0000");
    s.Select(1, 2);
    // With selectionOnly set, only samples 1..2 are written.
    EXPECT_EQ(s.ToText(0, true, 120), "   1.5000, -123.4500");

    struct Case {
        const char* text;
        bool selectionOnly;
        int read;
        TValues expect;
    };
    // The int is the number of values FromText read; it can be more than the samples it stores, as
    // the case of seven values shows.
    const std::vector<Case> cases{
        {"1, 2,\r\n3, 4,\n5", false, 5, {1, 2, 3, 4, 5}},
        // Lines without a closing comma never merge: the line break separates them.
        {"1, 2\n3, 4\r5", false, 5, {1, 2, 3, 4, 5}},
        {"1,2,3,4,5,6,7", false, 7, {1, 2, 3, 4, 5}},
        // Fewer values than samples: the rest take the rest value.
        {"9", false, 1, {9, 0, 0, 0, 0}},
        {"", false, 0, {0, 0, 0, 0, 0}},
        // Rounded, then limited.
        {"1.005, -2000, 999.999, 0.004,", false, 4, {1.0, -1000, 1000, 0, 0}},
        {"7, 8, 9", true, 3, {0, 7, 8, 4.5, 6}},
        {"7", true, 1, {0, 7, 0, 4.5, 6}},
    };
    for (const Case& c : cases) {
        // Each case works on a copy of s, so all of them start from the same samples and the
        // selection 1..2.
        TFreeHandSamples t = s;
        EXPECT_EQ(t.FromText(c.text, c.selectionOnly), c.read) << c.text;
        EXPECT_EQ(t.Samples(), c.expect) << c.text;
    }
    TFreeHandSamples bad = s;
    // A word that is not a number makes FromText return -1 and change no sample at all.
    EXPECT_EQ(bad.FromText("1, two, 3", false), -1);
    EXPECT_EQ(bad.Samples(), s.Samples()) << "nothing read from a text that is not all numbers";

    // The round trip uses the same limits, so values written and read back pass the same rounding
    // and come out equal.
    TFreeHandSamples back;
    back.SetLimits(s.Limits());
    ASSERT_EQ(back.FromText(s.ToText(0, false, 25), false), 5);
    EXPECT_EQ(back.Samples(), s.Samples());
}

TEST(FreeHandSamples, FilesHoldTheSelectionOrEverySample) {
    qvtest::TTempDir dir;
    const std::string file = (dir.Path() / "curve.txt").string();
    TFreeHandSamples s = Ramp();
    // With no selection the file holds every sample on one line ending in CRLF, each padded to the
    // width of "100.0000".
    ASSERT_TRUE(s.SaveToFile(file));
    EXPECT_EQ(qvtest::ReadFile(file), "  0.0000,  10.0000,  20.0000,  30.0000,  40.0000,  50.0000,  60.0000,"
                                      "  70.0000,  80.0000,  90.0000, 100.0000\r\n");
    s.Select(3, 4);
    // Once a selection is set, the file holds only the selected samples.
    ASSERT_TRUE(s.SaveToFile(file));
    EXPECT_EQ(qvtest::ReadFile(file), "30.0000, 40.0000\r\n");
    TFreeHandSamples t = Ramp();
    t.Select(8, 10);
    // Loading into the selection 8..10 writes 30, 40 at 8 and 9; index 10, left without a value,
    // takes the rest value -1.
    ASSERT_TRUE(t.LoadFromFile(file));
    EXPECT_EQ(t.Samples(), (TValues{0, 10, 20, 30, 40, 50, 60, 70, 30, 40, -1}));
    std::string error;
    // A file that cannot be read returns false and puts a message into error.
    EXPECT_FALSE(t.LoadFromFile((dir.Path() / "missing.txt").string(), &error));
    EXPECT_FALSE(error.empty());
}

// ---- Evaluation ----------------------------------------------------------------------------------------

class FreeHandEval : public GenKindsBench {
protected:
    // The action kind is registered before any test adds a free-hand action.
    FreeHandEval() { RegisterFreeHandAction(); }
    // Sample i holds i * i * scale; the variables wrap at +-180, so the curves stay inside.
    TFreeHandAniAction& Curve(TVariable& target, int32_t offset, int32_t duration, int32_t segments,
                              bool relative, double scale) {
        // The sample limits are set before the samples, so each i * i * scale is rounded to 0.01
        // and held within ±1000.
        return Put<TFreeHandAniAction>(0, offset, target, [&](TFreeHandAniActionMainData& d) {
            d.duration = duration;
            d.relative = relative;
            d.Samples().SetLimits(
                {.segments = segments, .roundTo = 0.01, .rest = 0, .min = -1000, .max = 1000});
            for (int i = 0; i <= segments; ++i)
                d.Samples().SetSample(i, i * i * scale);
        });
    }
};

TEST_F(FreeHandEval, TheCurveIsLinearBetweenSamplesAndHoldsItsEnd) {
    TAnaVariable& v = Var("V");
    // 100 segments over 1000 ms give 10 ms per segment, starting at 1000 ms.
    Curve(v, 1000, 1000, 100, false, 0.01);
    // At 1505 ms the curve is 505 ms in, halfway between sample 50 (2500 * 0.01 = 25) and sample
    // 51 (26.01).
    animation->EvaluateFrameBody(1505);
    EXPECT_DOUBLE_EQ(Value(v), (25 + 26.01) / 2) << "the midpoint of samples 50 and 51";
    animation->EvaluateFrameBody(1000);
    EXPECT_EQ(Value(v), 0);
    animation->EvaluateFrameBody(1250);
    EXPECT_DOUBLE_EQ(Value(v), 6.25);
    // At 999 ms in, the value is 90% of the way from sample 99 (98.01) to sample 100 (100).
    animation->EvaluateFrameBody(1999);
    EXPECT_NEAR(Value(v), 98.01 + 1.99 * 0.9, 1e-9);
    // At the end of the span the value is the last sample, 100.
    animation->EvaluateFrameBody(2000);
    EXPECT_EQ(Value(v), 100);
}

TEST_F(FreeHandEval, RelativeCurvesAddTheTargetsValue) {
    TAnaVariable& v = Var("V", 10.0);
    Curve(v, 0, 400, 4, true, 0.5);
    // The target starts at 10 and the curve's samples are 0, 0.5, 2, 4.5, 8: the rows at 10.2 and
    // 10.4 lie between samples 0 and 1, while 12 and 18 are 10 plus samples 2 and 4.
    ExpectRows(v, {{0, 10}, {1, 10.2}, {2, 10.4}, {5, 12}, {10, 18}});
}

// A new action runs half a second over a curve at rest; editing its sample settings applies their rules.
TEST_F(FreeHandEval, ANewActionAndItsSampleSettings) {
    TAnaVariable& v = Var("V");
    auto& a = Add<TFreeHandAniAction>(*main, 1, 0);
    a.Gen().targetPath = v.ValueElement().GetPath();
    // Calling Changed after the target is set is what gives the action its default duration and
    // samples and an ok status.
    a.Changed(true, true);
    EXPECT_EQ(a.Gen().duration, 500);
    EXPECT_FALSE(a.Gen().relative);
    EXPECT_EQ(a.Samples().Samples(), TValues(101, 0.0));
    EXPECT_TRUE(a.GetStatus().ok);
    TQVXObjectData& settings = a.Data().SampleData();
    // The five child rows edit the sample settings; row 0 sets the segment count and row 4 the
    // maximum.
    ASSERT_EQ(settings.ChildCount(), 5);
    ASSERT_TRUE(settings.ChildAt(0)->Edit("4"));
    EXPECT_EQ(a.Samples().SegmentCount(), 4);
    // The default minimum is -180, so -500 is below it: the maximum becomes -170, the rest value 0
    // then lies outside -180 .. -170 and becomes -180, and the samples at 0 are held at -170.
    ASSERT_TRUE(settings.ChildAt(4)->Edit("-500"));
    EXPECT_EQ(a.Samples().Max(), -170) << "a maximum below the minimum becomes the minimum + 10";
    EXPECT_EQ(a.Samples().Rest(), -180) << "a rest value outside the range becomes the minimum";
    EXPECT_EQ(a.Samples().Samples(), TValues(5, -170.0));
    EXPECT_EQ(StrToFloatDef(settings.ChildAt(4)->ValueText()), -170) << "the row shows the corrected value";
    // At any time inside the 500 ms span the flat curve gives -170.
    animation->EvaluateFrameBody(100);
    EXPECT_EQ(Value(v), -170);
}

// ---- Package files ---------------------------------------------------------------------------------------

class FreeHandFiles : public PackageFilesTest {
protected:
    // A package with one animation whose only channel holds `actions`.
    std::filesystem::path Write(const std::string& actions) {
        const std::filesystem::path file = tmp.Path() / "prj" / "curve.qpk";
        std::ofstream(file, std::ios::binary)
            << "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n<QuarvenithPackage "
               "strucVer=\"1.2\">\r\n<Animations><animation name=\"A\"><variables><anaVarialbes><variable "
               "name=\"V\"/></anaVarialbes></variables><sequences><sequence name=\"S\"><channels><channel "
               "name=\"C\"><aniActions>"
            << actions
            << "</aniActions></channel></channels></sequence></sequences></animation></Animations>"
               "</QuarvenithPackage>\r\n";
        return file;
    }
    TFreeHandAniAction* Load(const std::filesystem::path& file) {
        package = manager.LoadPackageFile(file.string(), false, true);
        if (!package) return nullptr;
        // Each file from Write holds one animation with one sequence and one channel, so index 0
        // reaches it at every level.
        auto& animations = *dynamic_cast<TAnimations*>(package->Container(TStdContainer::Animations));
        TAniActions& actions = animations.At(0)->Sequences().At(0)->Channels().At(0)->Actions();
        // The result is null unless the channel holds exactly one action and that action is a
        // free-hand one.
        return actions.Count() == 1 ? dynamic_cast<TFreeHandAniAction*>(actions.At(0)) : nullptr;
    }

    TQVXPackage* package = nullptr;
};

TEST_F(FreeHandFiles, TheSamplesElementIsReadAndWrittenBack) {
    const std::string action =
        "<aniActionFreeHand name=\"F\" target=\"V.value\" relative=\"true\" duration=\"800\">"
        "<Samples xml:space=\"preserve\" segCnt=\"4\" roundTo=\"0.5000\" rest=\"1.0000\" min=\"-10.0000\" "
        "max=\"90.0000\">  0.0000,  1.5000,\r\n 80.0000, -2.5000,\r\n  1.0000</Samples></aniActionFreeHand>";
    const std::filesystem::path file = Write(action);
    TFreeHandAniAction* a = Load(file);
    // The Samples element spreads its values over three lines, and all five are read.
    ASSERT_NE(a, nullptr);
    // A stored curve that keeps every rule loads without marking the package as modified.
    EXPECT_FALSE(package->IsModified());
    EXPECT_TRUE(a->GetStatus().ok);
    EXPECT_EQ(a->Gen().duration, 800);
    EXPECT_TRUE(a->Gen().relative);
    const TFreeHandSamples& s = a->Samples();
    EXPECT_EQ(s.Samples(), (TValues{0, 1.5, 80, -2.5, 1}));
    EXPECT_EQ(s.RoundTo(), 0.5);
    EXPECT_EQ(s.Rest(), 1);
    EXPECT_EQ(s.Min(), -10);
    EXPECT_EQ(s.Max(), 90);
    // SetSample alone does not mark the package as changed, so SetModified is called before the
    // save.
    a->Samples().SetSample(1, 2);
    package->SetModified();
    ASSERT_TRUE(package->SavePackage(false));
    const std::string saved = qvtest::ReadFile(file);
    // The saved text pads every value to the width of "-2.5000" and puts them all on one line; the
    // settings are written with four decimals.
    EXPECT_NE(
        saved.find("<Samples xml:space=\"preserve\" segCnt=\"4\" roundTo=\"0.5000\" rest=\"1.0000\" "
                   "min=\"-10.0000\" max=\"90.0000\"> 0.0000,  2.0000, 80.0000, -2.5000,  1.0000</Samples>"),
        std::string::npos)
        << saved;
    EXPECT_NE(saved.find("<aniActionFreeHand name=\"F\""), std::string::npos) << saved;
}

TEST_F(FreeHandFiles, StoredSettingsOutsideTheirRulesAreRepaired) {
    struct Case {
        const char* samples;
        TValues expect;
        bool modified;
        const char* attributes = "";
        int32_t duration = 500;
    };
    // modified tells whether loading had to repair a stored setting: filling missing values,
    // rounding and limiting sample values do not mark the package as changed.
    const std::vector<Case> cases{
        // Maximum not above the minimum, then a rest value outside the range.
        {"<Samples segCnt=\"2\" rest=\"-50\" min=\"20\" max=\"10\">25, 40, 21</Samples>", {25, 30, 21}, true},
        // Fewer values than samples: the rest value; values rounded, then limited.
        {"<Samples segCnt=\"3\" roundTo=\"1\" rest=\"4\" min=\"-2.5\" max=\"100\">-2.4, -7</Samples>",
         {-2, -2.5, 4, 4},
         false},
        // No samples at all: the default curve at rest.
        {"", TValues(101, 0.0), false},
        {"<Samples segCnt=\"0\">3, 4</Samples>", {3, 4}, true},
        {"<Samples segCnt=\"2\">3, x</Samples>", {0, 0, 0}, true},
        // Never non-stop, never shorter than a millisecond.
        {"<Samples segCnt=\"1\">3, 4</Samples>", {3, 4}, true, " duration=\"-1\"", 1},
        {"<Samples segCnt=\"1\">3, 4</Samples>", {3, 4}, false, " duration=\"250\"", 250},
    };
    // Each case writes and loads its own file, and CloseAll at the end of the loop closes the
    // package before the next case loads.
    for (const Case& c : cases) {
        const std::filesystem::path file =
            Write(std::string("<aniActionFreeHand name=\"F\" target=\"V.value\"") + c.attributes + ">" +
                  c.samples + "</aniActionFreeHand>");
        TFreeHandAniAction* a = Load(file);
        ASSERT_NE(a, nullptr) << c.samples;
        EXPECT_EQ(a->Samples().Samples(), c.expect) << c.samples;
        EXPECT_EQ(package->IsModified(), c.modified) << c.samples;
        EXPECT_EQ(a->Gen().duration, c.duration) << c.attributes;
        manager.CloseAll(true, true, false, nullptr);
    }
}

// ---- qvx
// ---------------------------------------------------------------------------------------------------

// A drawn curve and a relative copy of it, evaluated by qvx as the studio plays them.
TEST(FreeHandEvalCommand, QvxEvaluatesFreeHandActions) {
    qvtest::TTempDir dir;
    const std::filesystem::path file = dir.Path() / "curve.qpk";
    // Angle has 4 segments over 1000 ms, 250 ms each; Copy starts at 500 ms and adds its curve to
    // Lift's value 5.
    std::ofstream(file, std::ios::binary)
        << "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"
           "<QuarvenithPackage strucVer=\"1.2\">\r\n<Animations><animation name=\"Arm\">"
           "<Playback sequence=\"Main\" fps=\"10\"/><variables><anaVarialbes>"
           "<variable name=\"Angle\" init2Rest=\"true\"/>"
           "<variable name=\"Lift\" init2Rest=\"true\" value=\"5.0000\" rest=\"5.0000\"/>"
           "</anaVarialbes></variables><sequences><sequence name=\"Main\" duration=\"2000\"><channels>"
           "<channel name=\"A\"><aniActions><aniActionFreeHand name=\"Draw\" target=\"Angle.value\" "
           "duration=\"1000\"><Samples segCnt=\"4\">0, 10,\r\n 20, 40,\r\n 80</Samples></aniActionFreeHand>"
           "</aniActions></channel><channel name=\"B\"><aniActions><aniActionFreeHand name=\"Copy\" "
           "target=\"Lift.value\" relative=\"true\" offset=\"500\" duration=\"1000\"><Samples segCnt=\"4\">"
           "0, 10, 20, 40, 80</Samples></aniActionFreeHand></aniActions></channel></channels></sequence>"
           "</sequences></animation></Animations></QuarvenithPackage>\r\n";
    const qvtest::TQvxResult r =
        qvtest::RunQvx({"anim", "eval", file.string(), "--animation", "Arm", "--element", "Angle.value",
                        "--element", "Lift.value", "--frames", "0:10"});
    ASSERT_EQ(r.code, 0) << r.err;
    // At 10 fps the 2000 ms sequence has 20 frames; frame 1 (100 ms) is 40% from 0 to 10, giving
    // 4, and Lift stays 5 until 500 ms, then reaches 5 + 20 = 25 at 1000 ms, 500 ms into its
    // curve.
    EXPECT_EQ(r.out, "animation \"Arm\": 10 fps, 20 frames\nframe\ttime\tAngle.value\tLift.value\n"
                     "0\t0\t0\t5\n1\t100\t4\t5\n2\t200\t8\t5\n3\t300\t12\t5\n4\t400\t16\t5\n5\t500\t20\t5\n"
                     "6\t600\t28\t9\n7\t700\t36\t13\n8\t800\t48\t17\n9\t900\t64\t21\n10\t1000\t80\t25\n");
}

// The drawing window keeps whether the mouse draws, the zooms with four decimals, the scroll positions
// (1 at the start) and the selection; defaults are left out.
TEST(FreeHandWindowState, KeepsZoomScrollAndSelectionAndLeavesDefaultsOut) {
    TKQXMLDoc doc;
    TKQXMLElement* e = doc.AddElement("window");
    TFreeHandWindowState state;
    state.SetElement(e);
    state.InitState();
    // Exchange(false) writes the state into the element; with every value at its default it writes
    // no attribute.
    state.Exchange(false);
    for (const char* attr : {"mouseSampling", "zoomW", "zoomH", "ofsX", "ofsY", "selStart", "selEnd"})
        EXPECT_FALSE(e->FindAttribute(attr)) << attr;
    state.mouseSampling = true;
    state.zoomW = 1.23456;
    state.zoomH = 2;
    state.ofsX = 31;
    state.selStart = 4;
    state.selEnd = 9;
    // ofsY is left at its default, so it is the one attribute that stays out.
    state.Exchange(false);
    EXPECT_EQ(e->GetAttribute("mouseSampling"), "true");
    EXPECT_EQ(e->GetAttribute("zoomW"), "1.2346");
    EXPECT_EQ(e->GetAttribute("zoomH"), "2.0000");
    EXPECT_EQ(e->GetAttribute("ofsX"), "31");
    EXPECT_FALSE(e->FindAttribute("ofsY"));
    TFreeHandWindowState back;
    back.SetElement(e);
    // Exchange(true) reads the element back; the missing ofsY gives its default 1, and zoomW comes
    // back as the rounded 1.2346.
    back.Exchange(true);
    EXPECT_TRUE(back.mouseSampling);
    EXPECT_DOUBLE_EQ(back.zoomW, 1.2346);
    EXPECT_DOUBLE_EQ(back.zoomH, 2.0);
    EXPECT_EQ(back.ofsX, 31);
    EXPECT_EQ(back.ofsY, 1);
    EXPECT_EQ(back.selStart, 4);
    EXPECT_EQ(back.selEnd, 9);
}

} // namespace
} // namespace qv::test
