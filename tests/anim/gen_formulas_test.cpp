// The arithmetic behind the generated kinds, case by case.

#include "anim/gen_actions.h"
#include "anim/gen_formulas.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace qv {
namespace {

// The first operand is x and the second y: aoMin gives y - x (7 - 2 = 5), aoDiv gives y / x (3.5),
// and a zero divisor gives 0; aoNone keeps y and aoAbs takes |y|.
TEST(GenFormulas, AnalogueOperationsTakeTheirOperandsInTableOrder) {
    struct Case {
        uint8_t op;
        double x, y, result;
    };
    for (const Case& c :
         {Case{aoNone, 2, 7, 7}, Case{aoSet, 2, 7, 2}, Case{aoPlus, 2, 7, 9}, Case{aoMin, 2, 7, 5},
          Case{aoMul, 2, 7, 14}, Case{aoDiv, 2, 7, 3.5}, Case{aoDiv, 0, 7, 0}, Case{aoAbs, 2, -7, 7}})
        EXPECT_EQ(AniAnalogueOperation(c.op, c.x, c.y), c.result) << int(c.op);
}

TEST(GenFormulas, ComparisonsTruncateAfterRoundingAwayBinaryNoise) {
    struct Case {
        uint8_t op;
        double a, b;
        int32_t precision;
        bool result;
    };
    // Both values are scaled by 10^precision and truncated: 1.234 and 1.239 are both 123 at 2
    // places, but 1234 and 1239 at 3.
    for (const Case& c : {Case{aoEqual, 1.234, 1.239, 2, true}, Case{aoEqual, 1.234, 1.239, 3, false},
                          // 0.29 * 100 is 28.999999999999996 in binary; it still counts as 29.
                          Case{aoEqual, 0.29, 0.28, 2, false}, Case{aoAbove, 0.29, 0.28, 2, true},
                          Case{aoEqual, -1.239, -1.231, 2, true}, Case{aoBelow, -1.239, -1.231, 3, true},
                          Case{aoAboveEqual, 5, 5, 0, true}, Case{aoBelowEqual, 5.9, 5.1, 0, true},
                          Case{aoUnequal, 1, 2, 0, true}, Case{aoEqual, 1e300, 1e300, 400, true}})
        EXPECT_EQ(AniCompare(c.op, c.a, c.b, c.precision), c.result)
            << c.a << " " << int(c.op) << " " << c.b << " @" << c.precision;
    // Despite binary noise, 0.29 at two places gives 29 and not 28, and truncation goes toward
    // zero, so -2.345 gives -234.
    EXPECT_EQ(AniScaledTrunc(0.29, 2), 29);
    EXPECT_EQ(AniScaledTrunc(-2.345, 2), -234);
}

TEST(GenFormulas, RangeTestsIncludeTheirBounds) {
    // Both bounds count as inside, and values just past either bound count as outside.
    for (double v : {10.0, 15.0, 20.0})
        EXPECT_TRUE(AniRangeTest(aoInside, v, 10, 20)) << v;
    for (double v : {9.9999, 20.0001})
        EXPECT_TRUE(AniRangeTest(aoOutside, v, 10, 20)) << v;
}

TEST(GenFormulas, TheElapsedTimeIsHeldToTheSpan) {
    struct Case {
        double e;
        int32_t duration, entry;
        double held;
    };
    // With a duration of 0 or more, the elapsed time is held to it; with -1 the entry value 2500
    // is the cap, and with both at -1 the time passes unchanged.
    for (const Case& c : {Case{1500, 2000, 9000, 1500}, Case{3000, 2000, 9000, 2000},
                          Case{3000, -1, 2500, 2500}, Case{3000, 0, 9000, 0}, Case{400, -1, -1, 400}})
        EXPECT_EQ(AniCappedElapsed(c.e, c.duration, c.entry), c.held) << c.e << " " << c.duration;
}

TEST(GenFormulas, WaveShapesAtQuarterPeriods) {
    struct Case {
        uint8_t kind;
        double values[4]; // at h = 0, 0.25, 0.5, 0.75
    };
    for (const Case& c :
         {Case{wkSin, {0, 10, 0, -10}}, Case{wkLSaw, {0, 5, -10, -5}}, Case{wkRSaw, {0, -5, 10, 5}},
          Case{wkBlock, {10, 10, -10, -10}}, Case{wkTri, {0, 10, 0, -10}}}) {
        // At 2 Hz a period is 500 ms, so the times q * 125 are quarter periods; ampOfs 1 shifts
        // every value up by 1.
        const TWaveParams p{.kind = c.kind, .freq = 2, .amp = 10, .ampOfs = 1};
        for (int q = 0; q < 4; ++q)
            EXPECT_NEAR(WaveValue(p, q * 125.0), c.values[q] + 1, 1e-9) << int(c.kind) << " " << q;
    }
}

TEST(GenFormulas, NegativeAndWholePhasesWrapIntoOnePeriod) {
    // A negative offset used to leave the phase below 0: a triangle of amplitude 10 gave -36.
    EXPECT_NEAR(WaveValue({.kind = wkTri, .amp = 10, .ofs = -900}, 0), 4, 1e-9);
    // At 1000 ms the phase reaches 1, which wraps to 0, the start of the block's high half.
    EXPECT_EQ(WaveValue({.kind = wkBlock, .amp = 5}, 1000), 5); // h = 1 starts the next period
    // An offset given in degrees, -90, wraps to the phase 0.75.
    EXPECT_NEAR(WavePhase({.ofsInDeg = true, .ofs = -90}, 0), 0.75, 1e-12);
    // For every kind, offset and time checked, the phase stays in [0, 1) and the value within the
    // amplitude 10.
    for (int kind = 0; kind < kWaveKindCount; ++kind)
        for (double ofs : {-2750.0, -900.0, -1.0, 0.0, 333.0, 1999.0})
            for (double t = 0; t <= 3000; t += 37) {
                const TWaveParams p{.kind = static_cast<uint8_t>(kind), .amp = 10, .ofs = ofs};
                const double h = WavePhase(p, t);
                ASSERT_TRUE(h >= 0 && h < 1) << kind << " " << ofs << " " << t;
                ASSERT_LE(std::fabs(WaveValue(p, t)), 10 + 1e-9) << kind << " " << ofs << " " << t;
            }
}

TEST(GenFormulas, OffsetsConvertBetweenMillisecondsAndDegrees) {
    struct Case {
        double ms, freq, degrees;
    };
    // At 1 Hz, 250 ms is a quarter period, 90 degrees; 1250 ms comes out as -270, not 450.
    for (const Case& c : {Case{250, 1, 90}, Case{-250, 1, -90}, Case{125, 2, 90}, Case{1250, 1, -270}})
        EXPECT_NEAR(WaveOffsetToDegrees(c.ms, c.freq), c.degrees, 1e-9) << c.ms;
    // Degrees turn into milliseconds inside one period, so -90 becomes 750, and 45 degrees at 2 Hz
    // (62.5 ms) gives 62.
    for (const Case& c : {Case{250, 1, 90}, Case{750, 1, -90}, Case{62, 2, 45}, Case{0, 1, 0}})
        EXPECT_EQ(WaveOffsetToMs(c.degrees, c.freq), c.ms) << c.degrees;
}

TEST(GenFormulas, PatternsPickTheirBitByMode) {
    struct Case {
        const char* pattern;
        uint8_t mode;
        double s;
        bool current, result;
    };
    // In pmBits the bit index is s / 1000, wrapping with the pattern length: 3999 ms picks index
    // 3, and 5000 ms picks index 1; an empty pattern gives false.
    for (const Case& c : {Case{"0110", pmBits, 0, false, false}, Case{"0110", pmBits, 1000, false, true},
                          Case{"0110", pmBits, 3999, false, false}, Case{"0110", pmBits, 5000, false, true},
                          Case{"0110", pmWave, 260, false, true}, Case{"0110", pmWave, 1760, false, false},
                          Case{"01", pmRel, 0, true, true}, Case{"01", pmRel, 1000, true, false},
                          Case{"10", pmTrue, 1000, false, false}, Case{"10", pmFalse, 1000, false, true},
                          Case{"", pmBits, 0, true, false}})
        EXPECT_EQ(PatternValue(c.pattern, c.mode, c.s, 1000, c.current), c.result) << c.pattern << " " << c.s;
    std::string p = "01a1 ";
    // Any character other than 0 or 1 becomes 0, and the result tells whether anything changed, so
    // a second call returns false.
    EXPECT_TRUE(SanitizePattern(p));
    EXPECT_EQ(p, "01010");
    EXPECT_FALSE(SanitizePattern(p));
}

} // namespace
} // namespace qv
