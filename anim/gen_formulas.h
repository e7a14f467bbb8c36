#pragma once
// The pure arithmetic of the generated action kinds: the operation tables, the elapsed-time cap, the
// wave and bit-pattern generators and the scaled comparison. Kept apart from the actions so that every
// formula can be checked on its own.

#include <cstdint>
#include <string>
#include <string_view>

namespace qv {

// Analogue operations with the left operand X and the right operand Y: none Y, set X, plus X + Y,
// min Y - X, mul X * Y, div Y / X (0 when X is 0), abs |Y|.
double AniAnalogueOperation(uint8_t op, double x, double y);
// Binary operations: not !X, or, and, xor, set Y.
bool AniBinaryOperation(uint8_t op, bool x, bool y);
// Comparisons of A and B after scaling both to `precision` decimals (truncated toward zero).
bool AniCompare(uint8_t op, double a, double b, int32_t precision);
// A value times 10^precision, rounded to 9 decimals and truncated toward zero. The rounding keeps
// 0.29 at two decimals at 29 (0.29 * 100 is 28.999999999999996 in binary).
double AniScaledTrunc(double value, int32_t precision);
// Range tests: inside from <= v <= to; outside the rest.
bool AniRangeTest(uint8_t op, double v, double from, double to);

// The elapsed time e held to the action's span: its own duration when it has one, else the span of its
// schedule entry. A duration of 0 holds the time at 0: the action applies its start state only.
double AniCappedElapsed(double elapsed, int32_t duration, int32_t entryDuration);

enum TWaveKind : uint8_t { wkSin, wkLSaw, wkRSaw, wkBlock, wkTri };
inline constexpr int kWaveKindCount = 5;
std::string_view WaveKindName(int kind);
int WaveKindCaptionKey(int kind);
int WaveKindByName(std::string_view name); // -1 when unknown

struct TWaveParams {
    uint8_t kind = wkSin;
    double freq = 1.0; // Hz
    double amp = 180.0;
    double ampOfs = 0.0;
    bool ofsInDeg = false;
    double ofs = 0.0; // ms, or degrees when ofsInDeg
};
// The phase at T ms, within [0, 1): whole periods and negative phases wrap, so the wave keeps both its
// period and its amplitude whatever the offset.
double WavePhase(const TWaveParams& p, double t);
double WaveValue(const TWaveParams& p, double t);
// The offset conversions made when the degrees flag switches.
double WaveOffsetToDegrees(double ms, double freq);
double WaveOffsetToMs(double degrees, double freq);

enum TPatternMode : uint8_t { pmBits, pmRel, pmTrue, pmFalse, pmWave };
inline constexpr int kPatternModeCount = 5;
std::string_view PatternModeName(int mode);
int PatternModeCaptionKey(int mode);
int PatternModeByName(std::string_view name); // -1 when unknown
// The pattern's value at the held elapsed time s; `current` is the target's value (mode "rel").
bool PatternValue(std::string_view pattern, uint8_t mode, double s, int32_t interval, bool current);
// Every character other than '0' and '1' becomes '0'; true when something changed.
bool SanitizePattern(std::string& pattern);

} // namespace qv
