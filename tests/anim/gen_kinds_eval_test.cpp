// The generated kinds evaluated frame by frame in a real animation, against worked values.

#include "gen_kinds_fixture.h"

#include <cmath>
#include <vector>

namespace qv::test {
namespace {

using GenKinds = GenKindsBench;

// Each frame is 40 ms, so frame 25 is one second. Inc adds 10 per second until its 2000 ms end:
// frame 37 is 1480 ms, giving 14.8, and from frame 50 it holds 20. MoveTo climbs to 90 linearly in
// 1000 ms, so frame 12 (0.48 s) gives 0.48 × 90 = 43.2. Accel starts at speed 0 and reaches 100 at
// 1000 ms, covering 0.5 × 100 × t², so frame 12 gives 50 × 0.48² = 11.52; after its duration it
// stays at 50.
TEST_F(GenKinds, RampMoveToAndAccelerateFollowTheWorkedValues) {
    TAnaVariable& inc = Var("Inc");
    TAnaVariable& move = Var("Move");
    TAnaVariable& accel = Var("Accel");
    Put<TIncAniAction>(0, 0, inc, [](auto& d) {
        d.value = 10;
        d.duration = 2000;
        d.relative = false;
    });
    Put<TMoveToAniAction>(1, 0, move, [](auto& d) {
        d.value = 90;
        d.duration = 1000;
    });
    Put<TAccelAniAction>(2, 0, accel, [](auto& d) {
        d.endSpeed = 100;
        d.duration = 1000;
    });
    struct Case {
        int frame;
        double inc, move, accel;
    };
    for (const Case& c : {Case{0, 0, 0, 0}, Case{1, 0.4, 3.6, 0.08}, Case{5, 2, 18, 2},
                          Case{12, 4.8, 43.2, 11.52}, Case{25, 10, 90, 50}, Case{30, 12, 90, 50},
                          Case{37, 14.8, 90, 50}, Case{50, 20, 90, 50}, Case{60, 20, 90, 50}}) {
        Frame(c.frame);
        EXPECT_NEAR(Value(inc), c.inc, 1e-9) << c.frame;
        EXPECT_NEAR(Value(move), c.move, 1e-9) << c.frame;
        EXPECT_NEAR(Value(accel), c.accel, 1e-9) << c.frame;
    }
}

TEST_F(GenKinds, WavesFollowTheWorkedValuesAndKeepTheirPeriod) {
    TAnaVariable& sine = Var("Sine");
    TAnaVariable& block = Var("Block");
    TAnaVariable& shifted = Var("Shifted");
    Put<TFreqGenAniAction>(0, 0, sine, [](auto&) {});
    Put<TFreqGenAniAction>(1, 0, block, [](auto& d) {
        d.Params().wave.kind = wkBlock;
        d.Params().wave.amp = 5;
    });
    Put<TFreqGenAniAction>(2, 0, shifted,
                           [](auto& d) { d.Params().wave = {.kind = wkBlock, .amp = 5, .ofs = 250}; });
    // The default wave fits 180 · sin(2π · t) with a one-second period: frame 5 (0.2 s) gives
    // 171.1902, frame 10 (0.4 s) gives 105.8013, and frame 30 repeats frame 5.
    ExpectRows(sine, {{0, 0}, {5, 171.1902}, {10, 105.8013}, {30, 171.1902}});
    // A whole period (frame 25, e = 1000) starts the wave again.
    for (int f = 0; f <= 52; ++f) {
        Frame(f);
        // The position in ms within the current period, e.g. frame 27 (1080 ms) gives 80.
        const double phase = std::fmod(f * 40.0, 1000.0);
        // The block wave is +5 for the first half of each period and -5 for the second.
        EXPECT_EQ(Value(block), phase < 500 ? 5 : -5) << f;
        EXPECT_EQ(Value(shifted), std::fmod(phase + 250, 1000.0) < 500 ? 5 : -5) << f;
    }
    Frame(6); // e = 240: before the shifted switch at 250
    EXPECT_EQ(Value(shifted), 5);
    // At e = 280 the shifted phase is 530, which lies in the second half of the period.
    Frame(7);
    EXPECT_EQ(Value(shifted), -5);
}

TEST_F(GenKinds, ARelativeWaveAddsToTheValueLeftByEarlierActions) {
    TAnaVariable& v = Var("V");
    Put<TMutateAniAction>(0, 0, v, [](auto& d) { d.value = 10; });
    Put<TFreqGenAniAction>(1, 0, v, [](auto& d) {
        d.relative = true;
        d.Params().wave.amp = 50; // the variable's range wraps at 180
    });
    // Frame 0 leaves the mutate's 10 unchanged. Frame 5 gives 10 + 50 · sin(0.4π) = 57.5528, and
    // frame 10 gives 10 + 50 · sin(0.8π) = 39.3893.
    ExpectRows(v, {{0, 10}, {5, 57.5528}, {10, 39.3893}});
}

TEST_F(GenKinds, BitPatternsPlayOneBitPerIntervalOrTheWholePatternWithinIt) {
    TBinVariable& bits = BinVar("Bits");
    TBinVariable& wave = BinVar("Wave");
    TBinVariable& rel = BinVar("Rel", true);
    Put<TBinFreqGenAniAction>(0, 0, bits, [](auto& d) { d.pattern = "0110"; });
    Put<TBinFreqGenAniAction>(1, 0, wave, [](auto& d) {
        d.pattern = "0110";
        d.startMode = pmWave;
    });
    Put<TBinFreqGenAniAction>(2, 0, rel, [](auto& d) { d.startMode = pmRel; });
    struct Case {
        int frame;
        bool bits, wave, rel;
    };
    // Bits plays one pattern bit per 1000 ms interval: frames 0–24 show bit 0, frame 25 bit 1, and
    // frame 100 wraps back to bit 0. Wave plays all four bits inside each interval, 250 ms apiece:
    // frame 6 (240 ms) still shows bit 0, frame 7 (280 ms) bit 1 and frame 19 (760 ms) bit 3. Rel
    // rests at true, keeps that value for the first interval and alternates every interval after.
    for (const Case& c :
         {Case{0, false, false, true}, Case{6, false, false, true}, Case{7, false, true, true},
          Case{13, false, true, true}, Case{19, false, false, true}, Case{25, true, false, false},
          Case{50, true, false, true}, Case{75, false, false, false}, Case{100, false, false, true},
          Case{125, true, false, false}}) {
        Frame(c.frame);
        EXPECT_EQ(Bool(bits), c.bits) << c.frame;
        EXPECT_EQ(Bool(wave), c.wave) << c.frame;
        EXPECT_EQ(Bool(rel), c.rel) << c.frame;
    }
}

TEST_F(GenKinds, AnEndedCalculationKeepsTheValueItHadAtItsEnd) {
    TAnaVariable& v = Var("V");
    TAnaVariable& w = Var("W");
    Put<TCalcAniAction>(
        0, 0, w, [](auto& d) { d.duration = 1000; }, &v);
    Put<TIncAniAction>(1, 0, v, [](auto& d) { d.value = 10; });
    struct Case {
        int frame;
        double v, w;
    };
    // Calc copies V into W only during its 1000 ms. At frame 10 (400 ms) both read 4 even though
    // W's channel comes first, so the calculation sees V's value from the same frame. At frame 30
    // (1200 ms) V has risen to 12, while W holds the 10 it had at 1000 ms.
    for (const Case& c : {Case{0, 0, 0}, Case{10, 4, 4}, Case{30, 12, 10}}) {
        Frame(c.frame);
        EXPECT_NEAR(Value(v), c.v, 1e-9) << c.frame;
        EXPECT_NEAR(Value(w), c.w, 1e-9) << c.frame;
        // The literal replay agrees.
        v.AnaElement().SetValue(0);
        w.AnaElement().SetValue(0);
        // Both variables are zeroed first so that W's check depends only on what this replay
        // computes, not on what Frame left behind.
        animation->EvaluateAt(c.frame * 40.0, true);
        EXPECT_NEAR(Value(w), c.w, 1e-9) << c.frame;
    }
}

TEST_F(GenKinds, MutateAppliesOncePerFrameFromRestOrAccumulatesWithout) {
    TAnaVariable& rested = Var("Rested", 5);
    TAnaVariable& free = Var("Free", 5, false);
    Put<TMutateAniAction>(0, 100, rested, [](auto& d) {
        d.SetOperation(aoPlus);
        d.value = 10;
    });
    Put<TMutateAniAction>(1, 100, free, [](auto& d) {
        d.SetOperation(aoPlus);
        d.value = 10;
    });
    Frame(2); // before the offset
    EXPECT_EQ(Value(rested), 5);
    // Both variables start at 5, and the +10 waits for the 100 ms offset, so frame 2 (80 ms) is
    // unchanged. Rested restarts from 5 every frame and so reads 15. Free keeps the previous
    // frame's value and gains 10 per frame: 15, 25, 35.
    for (int f = 3; f < 6; ++f) {
        Frame(f);
        EXPECT_EQ(Value(rested), 15) << f;
        EXPECT_EQ(Value(free), 5 + 10 * (f - 2)) << f;
    }
}

TEST_F(GenKinds, CalculationsCompareAndRangeTestsOnVariables) {
    TAnaVariable& a = Var("A", 1.234);
    TAnaVariable& b = Var("B", 1.239);
    TAnaVariable& zero = Var("Zero", 0);
    TAnaVariable& quotient = Var("Quotient", 7);
    TBinVariable& equal2 = BinVar("Equal2");
    TBinVariable& equal3 = BinVar("Equal3", true);
    TBinVariable& inside = BinVar("Inside");
    // Dividing by Zero gives 0, which replaces Quotient's rest value of 7.
    Put<TCalcAniAction>(
        0, 0, quotient, [](auto& d) { d.SetOperation(aoDiv); }, &a, &zero);
    // A and B differ by 0.005, so they compare equal at precision 2 but not at precision 3.
    Put<TCompareAniAction>(
        1, 0, equal2, [](auto& d) { d.precision = 2; }, &a, &b);
    Put<TCompareAniAction>(
        2, 0, equal3, [](auto& d) { d.precision = 3; }, &a, &b);
    Put<TRegionAniAction>(
        3, 0, inside,
        [](auto& d) {
            d.from = 10;
            d.to = 20;
        },
        &a);
    Frame(1);
    EXPECT_EQ(Value(quotient), 0);
    EXPECT_TRUE(Bool(equal2));
    EXPECT_FALSE(Bool(equal3));
    struct Case {
        double v;
        bool inside;
    };
    // Both bounds count as inside: 10 and 20 pass, while 9.9999 and 20.0001 fail.
    for (const Case& c : {Case{9.9999, false}, Case{10, true}, Case{20, true}, Case{20.0001, false}}) {
        a.AnaElement().SetValue(c.v);
        // A starts every frame from its rest value, so without StoreRest the value just set would
        // be undone before the region test reads it.
        a.AnaElement().StoreRest();
        Frame(2);
        EXPECT_EQ(Bool(inside), c.inside) << c.v;
    }
}

TEST_F(GenKinds, BinaryCalculationsAndSwitchesFollowTheirOperationTables) {
    TBinVariable& x = BinVar("X", true);
    TBinVariable& notX = BinVar("NotX", true);
    TBinVariable& notConst = BinVar("NotConst", true);
    TBinVariable& flipped = BinVar("Flipped", true);
    // X rests at true, so its negation is false.
    Put<TBinCalcAniAction>(
        0, 0, notX, [](auto& d) { d.operation = aoNot; }, &x);
    // "not" without source A negates the constant.
    Put<TBinCalcAniAction>(1, 0, notConst, [](auto& d) { d.operation = aoNot; });
    // A binary mutate with not flips the target's own rest value from true to false.
    Put<TBinMutateAniAction>(2, 0, flipped, [](auto& d) { d.operation = aoNot; });
    Frame(1);
    EXPECT_FALSE(Bool(notX));
    EXPECT_FALSE(Bool(notConst));
    EXPECT_FALSE(Bool(flipped));
    struct Case {
        uint8_t op;
        bool x, y, result;
    };
    // Going by the table, set yields y, and not negates x while ignoring y.
    for (const Case& c :
         {Case{aoOr, false, true, true}, Case{aoAnd, true, false, false}, Case{aoXor, true, true, false},
          Case{aoSet, false, true, true}, Case{aoNot, true, false, false}})
        EXPECT_EQ(AniBinaryOperation(c.op, c.x, c.y), c.result) << int(c.op);
}

TEST_F(GenKinds, KindsWithoutTheirSourceOrAPlayableIntervalAreNotScheduled) {
    TAnaVariable& v = Var("V", 3);
    TBinVariable& r = BinVar("R", true);
    TBinVariable& p = BinVar("P", false);
    auto& inc = Put<TCalcIncAniAction>(0, 0, v, [](auto&) {});
    auto& region = Put<TRegionAniAction>(1, 0, r, [](auto& d) { d.SetOperation(aoOutside); });
    auto& pattern = Put<TBinFreqGenAniAction>(2, 0, p, [](auto& d) {
        d.pattern = "1";
        d.interval = 9;
    });
    // CalcInc and Region lack source A, so V and R stay at rest and both report source not found.
    // The one-bit pattern at interval 9 keeps an ok status but is not scheduled either, which
    // leaves the schedule empty. Raising the interval to 10 and calling Changed makes it play, and
    // P turns true at frame 10.
    Frame(10);
    EXPECT_EQ(Value(v), 3);
    EXPECT_TRUE(Bool(r));
    EXPECT_FALSE(Bool(p));
    EXPECT_EQ(animation->Schedule().Entries().size(), 0u);
    EXPECT_EQ(inc.GetStatus().messageKey, mkObjErrSourceNotFound);
    EXPECT_EQ(region.GetStatus().messageKey, mkObjErrSourceNotFound);
    EXPECT_TRUE(pattern.GetStatus().ok);
    pattern.Gen().interval = 10;
    pattern.Changed(false, true);
    Frame(10);
    EXPECT_TRUE(Bool(p));
}

TEST_F(GenKinds, CalculatedRampsScaleTheirSourceAndCapAtTheirDuration) {
    TAnaVariable& source = Var("Source", 4);
    TAnaVariable& v = Var("V", 1);
    Put<TCalcIncAniAction>(
        0, 0, v,
        [](auto& d) {
            d.value = 2; // mul: 8 per second
            d.duration = 500;
        },
        &source);
    // Multiplying the value 2 by Source's 4 gives a rate of 8 per second. Frame 5 (200 ms)
    // therefore gives 1 + 1.6 = 2.6, and from 500 ms on V stays at 1 + 4 = 5.
    ExpectRows(v, {{0, 1}, {5, 2.6}, {25, 5}});
}

// The child record of `record` with that caption.
TQVXObjectData& Field(TQVXObjectData& record, int captionKey) {
    for (int i = 0; i < record.ChildCount(); ++i)
        if (record.ChildAt(i)->CaptionKey() == captionKey) return *record.ChildAt(i);
    // On a miss the test is marked failed, but the record itself is returned so the caller's Edit
    // still has an object to act on.
    ADD_FAILURE() << "no field " << KeyText(captionKey);
    return record;
}

TEST_F(GenKinds, InspectorEditsConvertAndCheckTheOwnFields) {
    TAnaVariable& v = Var("V");
    TBinVariable& b = BinVar("B");
    auto& wave = Put<TFreqGenAniAction>(0, 0, v, [](auto& d) { d.Params().wave.ofs = 250; });
    TFreqGenAniActionParamData& params = wave.Data().Params();
    // Switching to degrees converts the 250 ms offset within the one-second period to 90°. Setting
    // -90° and switching back gives 750 ms, which is -250 ms wrapped into the period.
    EXPECT_TRUE(Field(params, mkWaveOfsInDeg).Edit("true"));
    EXPECT_DOUBLE_EQ(params.wave.ofs, 90);
    EXPECT_TRUE(Field(params, mkWaveOfs).Edit("-90"));
    EXPECT_TRUE(Field(params, mkWaveOfsInDeg).Edit("false"));
    EXPECT_DOUBLE_EQ(params.wave.ofs, 750);
    // A zero frequency is raised to the minimum of 0.0001.
    EXPECT_TRUE(Field(params, mkFreq).Edit("0"));
    EXPECT_DOUBLE_EQ(params.wave.freq, 0.0001);
    EXPECT_TRUE(Field(params, mkFreqKind).Edit(KeyText(mkFreqKindBlock)));
    EXPECT_EQ(params.wave.kind, wkBlock);

    auto& region = Put<TRegionAniAction>(
        1, 0, b, [](auto&) {}, &v);
    // After To is edited to -10000, From ends at -10000 and To one above it.
    EXPECT_TRUE(Field(region.Data(), mkTo).Edit("-10000"));
    EXPECT_EQ(region.Data().from, -10000);
    EXPECT_EQ(region.Data().to, -9999);
    auto& pattern = Put<TBinFreqGenAniAction>(2, 0, b, [](auto&) {});
    // Characters other than 1 become 0.
    EXPECT_TRUE(Field(pattern.Data(), mkPattern).Edit("1a1"));
    EXPECT_EQ(pattern.Data().pattern, "101");
    auto& compare = Put<TCompareAniAction>(3, 0, b, [](auto&) {});
    // A negative precision is clamped to 0.
    EXPECT_TRUE(Field(compare.Data(), mkPrecision).Edit("-2"));
    EXPECT_EQ(compare.Data().precision, 0);

    std::vector<TCustomGenImpAniAction::TInfoLine> lines;
    pattern.GetInfoLines(lines);
    // The info lines end with the text of the pattern mode, followed by the pattern itself.
    EXPECT_EQ(lines.back().value, "101");
    EXPECT_EQ(lines[lines.size() - 2].value, KeyText(mkPatternBits));
}

TEST_F(GenKinds, EachKindHasItsEvaluationKindInstantFlagAndValueCommands) {
    TAnaVariable& v = Var("V");
    TBinVariable& b = BinVar("B");
    struct Case {
        TGenImpAniAction* action;
        TAniEvalKind kind;
        bool instant, valueCommands;
    };
    auto none = [](auto&) {};
    for (const Case& c : {Case{&Put<TMutateAniAction>(0, 0, v, none), aekOrdinary, true, true},
                          Case{&Put<TMoveToAniAction>(0, 10, v, none), aekOrdinary, false, true},
                          Case{&Put<TIncAniAction>(0, 600, v, none), aekOrdinary, false, false},
                          Case{&Put<TCalcAniAction>(1, 0, v, none), aekCalculating, false, false},
                          Case{&Put<TBinMutateAniAction>(2, 0, b, none), aekOrdinary, true, true},
                          Case{&Put<TBinCalcAniAction>(2, 10, b, none), aekCalculating, false, false},
                          Case{&Put<TCompareAniAction>(3, 0, b, none), aekCalculating, false, false}}) {
        // Only the mutates are instant. MoveTo shares their value commands, while Inc offers none.
        // Calc, BinCalc and Compare are the calculating kinds.
        EXPECT_EQ(c.action->EvalKind(), c.kind) << c.action->GetName();
        EXPECT_EQ(c.action->IsInstant(), c.instant) << c.action->GetName();
        EXPECT_EQ(c.action->OffersValueCommands(), c.valueCommands) << c.action->GetName();
    }
}

// ---- Mended behaviour ----

TEST_F(GenKinds, AZeroIntervalCountsAsOneMillisecond) {
    TAnaVariable& v = Var("V");
    auto& inc = Put<TIncAniAction>(0, 0, v, [](auto& d) {
        d.value = 1;
        d.interval = 0;
    });
    // Interval 0 counts as 1 ms. A step of 1 per interval therefore gives 40 at frame 1 (40 ms)
    // and a speed of 1000 per second.
    Frame(1);
    EXPECT_EQ(Value(v), 40);
    EXPECT_EQ(inc.Data().Speed(), 1000);
    // Edited in the inspector: raised to 1.
    TGenImpAniActionMainData& g = inc.Gen();
    // The interval field is found by its caption key, as in Field. The edit to 0 is accepted but
    // stores 1.
    for (int i = 0; i < g.ChildCount(); ++i)
        if (g.ChildAt(i)->CaptionKey() == mkInterval) EXPECT_TRUE(g.ChildAt(i)->Edit("0"));
    EXPECT_EQ(g.interval, 1);
}

TEST_F(GenKinds, ARampOfNoDurationAppliesItsStartStateOnly) {
    TAnaVariable& inc = Var("Inc", 2);
    TAnaVariable& calcInc = Var("CalcInc", 2);
    TAnaVariable& source = Var("Source", 5);
    Put<TIncAniAction>(0, 0, inc, [](auto& d) {
        d.value = 10;
        d.duration = 0;
    });
    Put<TCalcIncAniAction>(
        1, 0, calcInc, [](auto& d) { d.duration = 0; }, &source);
    // With duration 0 neither ramp moves: both stay at their rest value of 2 on every frame, and
    // CalcInc never applies Source's 5.
    for (int f : {0, 10, 100}) {
        Frame(f);
        EXPECT_EQ(Value(inc), 2) << f;
        EXPECT_EQ(Value(calcInc), 2) << f;
    }
}

TEST_F(GenKinds, AnAccelerationOfNoDurationLeavesItsTargetAlone) {
    TAnaVariable& v = Var("V", 0, false);
    Put<TAccelAniAction>(0, 0, v, [](auto& d) {
        d.duration = 0;
        d.startSpeed = 100;
    });
    for (double set : {7.0, -3.0}) {
        // V doesn't reset to rest, so the value set here is the one the frame sees. Despite its
        // start speed of 100, the zero-length acceleration must leave both a positive and a
        // negative value as they are.
        v.AnaElement().SetValue(set);
        Frame(5);
        EXPECT_EQ(Value(v), set);
    }
}

} // namespace
} // namespace qv::test
