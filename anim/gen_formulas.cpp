/*
 * Implements the pure arithmetic that the generated action kinds share. An operation code picks an
 * analogue or binary result, and both operands are scaled and truncated before a comparison. It
 * also tests ranges, caps the elapsed time at the action's span, and generates wave and
 * bit-pattern values. Two constant tables map the wave kinds and pattern modes to their XML names
 * and caption keys. The only shared state is those tables; every function is a stateless formula
 * of its arguments.
 */
#include "anim/gen_formulas.h"

#include "anim/ani_elements.h"
#include "anim/gen_actions.h"
#include "app/message_keys.h"
#include "foundation/numconv.h"
#include "model/value_records.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace qv {

namespace {

// A table row's position is its enum value, so the rows below must stay in the order of TWaveKind
// and TPatternMode.
struct TNamedChoice {
    std::string_view name;
    int captionKey;
};

const std::array<TNamedChoice, kWaveKindCount> kWaveKinds{{{"sin", mkFreqKindSin},
                                                           {"lSaw", mkFreqKindLeftSaw},
                                                           {"rSaw", mkFreqKindRightSaw},
                                                           {"block", mkFreqKindBlock},
                                                           {"tri", mkFreqKindTriangle}}};

const std::array<TNamedChoice, kPatternModeCount> kPatternModes{{{"bits", mkPatternBits},
                                                                 {"rel", mkRelative},
                                                                 {"true", mkTrue},
                                                                 {"false", mkFalse},
                                                                 {"wave", mkPatternWave}}};

// Linear, case-sensitive exact match that returns the first row whose name equals the given one.
template <size_t N> int ByName(const std::array<TNamedChoice, N>& table, std::string_view name) {
    for (size_t i = 0; i < N; ++i)
        if (table[i].name == name) return static_cast<int>(i);
    return -1;
}

} // namespace

// Any code not listed, including the binary and comparison codes, leaves Y unchanged. For example,
// div with X 2 and Y 10 gives 5.
double AniAnalogueOperation(uint8_t op, double x, double y) {
    switch (op) {
    case aoNone:
        return y;
    case aoSet:
        return x;
    case aoPlus:
        return x + y;
    case aoMin:
        return y - x;
    case aoMul:
        return x * y;
    case aoDiv:
        // A zero divisor yields 0 instead of an infinity or NaN reaching the target.
        return x == 0.0 ? 0.0 : y / x;
    case aoAbs:
        return std::fabs(y);
    default:
        return y;
    }
}

// Set and every non-binary code fall to the default and return Y.
bool AniBinaryOperation(uint8_t op, bool x, bool y) {
    switch (op) {
    case aoNot:
        return !x;
    case aoOr:
        return x || y;
    case aoAnd:
        return x && y;
    case aoXor:
        return x != y;
    default:
        return y;
    }
}

// A negative precision counts as 0. For example, -1.5 at precision 0 rounds to -1.5 and then
// truncates toward zero to -1.
double AniScaledTrunc(double value, int32_t precision) {
    // Beyond 15 decimals a double has nothing left to compare, and 10^p would overflow to infinity.
    const double scaled = value * std::pow(10.0, std::clamp(precision, 0, 15));
    const double rounded = std::nearbyint(scaled * 1e9) / 1e9;
    // Multiplying by 1e9 can overflow for huge values; the unrounded scaled value is then
    // truncated instead.
    return std::trunc(std::isfinite(rounded) ? rounded : scaled);
}

bool AniCompare(uint8_t op, double a, double b, int32_t precision) {
    const double x = AniScaledTrunc(a, precision), y = AniScaledTrunc(b, precision);
    switch (op) {
    case aoUnequal:
        return x != y;
    case aoAbove:
        return x > y;
    case aoAboveEqual:
        return x >= y;
    case aoBelow:
        return x < y;
    case aoBelowEqual:
        return x <= y;
    default:
        return x == y;
    }
}

// Both bounds are inclusive; when from is above to, no value is inside, so outside holds for all
// of them.
bool AniRangeTest(uint8_t op, double v, double from, double to) {
    const bool inside = from <= v && v <= to;
    return op == aoOutside ? !inside : inside;
}

// A negative duration means none, so the entry's span applies. For example, duration -1, entry 300
// and elapsed 450 give 300; when both are negative the time is not capped.
double AniCappedElapsed(double elapsed, int32_t duration, int32_t entryDuration) {
    const int32_t limit = duration >= 0 ? duration : entryDuration;
    return limit >= 0 ? std::min(elapsed, static_cast<double>(limit)) : elapsed;
}

std::string_view WaveKindName(int kind) {
    return kind >= 0 && kind < kWaveKindCount ? kWaveKinds[static_cast<size_t>(kind)].name : "";
}
int WaveKindCaptionKey(int kind) {
    return kind >= 0 && kind < kWaveKindCount ? kWaveKinds[static_cast<size_t>(kind)].captionKey : -1;
}
int WaveKindByName(std::string_view name) {
    return ByName(kWaveKinds, name);
}

// The period is in ms, and the offset is added as a fraction of a period. For example, 2 Hz gives
// a 500 ms period, and t 600 with a 90 degree offset gives 1.2 + 0.25, which wraps to 0.45. A
// phase of -0.25 wraps to 0.75.
double WavePhase(const TWaveParams& p, double t) {
    const double period = 1000.0 / p.freq;
    const double h = t / period + (p.ofsInDeg ? p.ofs / 360.0 : p.ofs / period);
    const double wrapped = h - std::floor(h);
    return wrapped >= 1.0 ? 0.0 : wrapped; // -1e-17 - floor gives 1.0 in doubles
}

// A left saw rises from 0 to m over the first half, then jumps to -m and rises back to 0. A right
// saw is its mirror. A block is m and then -m. A triangle peaks at m at a quarter of the period
// and at -m at three quarters. The amplitude offset shifts every kind.
double WaveValue(const TWaveParams& p, double t) {
    const double h = WavePhase(p, t), m = p.amp;
    double v = 0.0;
    switch (p.kind) {
    case wkLSaw:
        v = h < 0.5 ? m * 2 * h : m * 2 * (h - 0.5) - m;
        break;
    case wkRSaw:
        v = h < 0.5 ? -m * 2 * h : m - m * 2 * (h - 0.5);
        break;
    case wkBlock:
        v = h < 0.5 ? m : -m;
        break;
    case wkTri:
        v = h < 0.25 ? m * 4 * h : h < 0.75 ? m - m * 4 * (h - 0.25) : m * 4 * (h - 0.75) - m;
        break;
    default:
        v = m * std::sin(2 * std::numbers::pi * h);
        break;
    }
    return v + p.ampOfs;
}

// For example, 250 ms at 2 Hz is half a period, which is 180 degrees before the range call.
double WaveOffsetToDegrees(double ms, double freq) {
    return AniClampToRange(rmMod, -360.0, 360.0, ms * freq / 1000.0 * 360.0);
}

// A negative angle is first moved up one turn. For example, -90 degrees at 2 Hz becomes 270, which
// is 0.75 of a 500 ms period, or 375 ms.
double WaveOffsetToMs(double degrees, double freq) {
    if (degrees < 0) degrees += 360.0;
    return static_cast<double>(RoundHalfEven(degrees / 360.0 / freq * 1000.0));
}

std::string_view PatternModeName(int mode) {
    return mode >= 0 && mode < kPatternModeCount ? kPatternModes[static_cast<size_t>(mode)].name : "";
}
int PatternModeCaptionKey(int mode) {
    return mode >= 0 && mode < kPatternModeCount ? kPatternModes[static_cast<size_t>(mode)].captionKey : -1;
}
int PatternModeByName(std::string_view name) {
    return ByName(kPatternModes, name);
}

// Outside wave mode, each character lasts one interval and the pattern repeats every n intervals.
// In wave mode the whole pattern spans one interval. For example, with "1011", interval 1000 and s
// 2500, bits mode takes character 2 (two whole intervals), and wave mode takes (2500 - 2000) / 250
// = 2.
bool PatternValue(std::string_view pattern, uint8_t mode, double s, int32_t interval, bool current) {
    const size_t n = pattern.size();
    if (n == 0 || interval <= 0) return false;
    const double i = interval;
    const double periods = std::trunc(s / i);
    size_t k = 0; // 0-based
    if (mode == pmWave)
        k = static_cast<size_t>(std::trunc((s - periods * i) / (i / static_cast<double>(n))));
    else
        k = static_cast<size_t>(std::fmod(periods, static_cast<double>(n)));
    // Keeps the index inside the pattern when rounding in the wave division reaches n.
    k = std::min(k, n - 1);
    if (mode == pmBits || mode == pmWave) return pattern[k] == '1';
    // In the rel, true and false modes the first character marks the base state. A character equal
    // to it yields the base (the target's value for rel, true for true, false for false), and any
    // other character yields its inverse.
    const bool base = mode == pmRel ? current : mode == pmTrue;
    return pattern[k] != pattern[0] ? !base : base;
}

// Bad characters are replaced rather than removed, so the pattern keeps its length and therefore
// its timing.
bool SanitizePattern(std::string& pattern) {
    bool changed = false;
    for (char& c : pattern)
        if (c != '0' && c != '1') {
            c = '0';
            changed = true;
        }
    return changed;
}

} // namespace qv
