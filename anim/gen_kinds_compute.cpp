// The formulas of the generated kinds, their scheduling conditions and their information lines.

#include "anim/gen_kinds.h"

#include "app/language.h"
#include "app/message_keys.h"
#include "app/resource_catalogue.h"
#include "foundation/numconv.h"

#include <algorithm>

namespace qv {

namespace {

// The constant where a source is not set.
double OperandOr(TAniElm* source, double constant) {
    // A set source always wins over the constant; Calc and Compare pass the action's value as the
    // constant for both operands, so with neither source set both operands equal that value.
    return source ? AniValueOf(source) : constant;
}

// Callers apply this only when the base status is ok, so an earlier fault keeps its own message
// and image.
TObjectStatus SourceMissing(TObjectStatus status) {
    status.ok = false;
    status.stateImage = kStateAlertName;
    status.messageKey = mkObjErrSourceNotFound;
    return status;
}

// One formatting for every floating-point information line, so they all read alike.
std::string Num(double v) {
    return FloatToStrF(v, 4);
}

} // namespace

// ---- Analogue kinds ----------------------------------------------------------------------------------

void TMutateAniAction::Compute(int32_t, double) {
    // Without a target nothing is written and result_ keeps what it held; the other kinds guard
    // the same way.
    if (!Gen().target) return;
    // The kind is instant, so the elapsed time is ignored and the operation joins the value with
    // the target's current value in one step.
    result_.analogue = AniAnalogueOperation(Gen().operation, Gen().value, Current());
}

void TMoveToAniAction::Compute(int32_t, double t) {
    if (!Gen().target) return;
    const double e = Elapsed(t), c = Current();
    const int32_t d = Gen().duration;
    // Linear approach from the current value: current 10, value 50, duration 1000, elapsed 250
    // gives 10 + 0.25 * 40 = 20. Past the duration, or with a duration of 0 or less, it jumps
    // straight to the value.
    result_.analogue = d > 0 && e <= d ? c + e / d * (Gen().value - c) : Gen().value;
}

void TIncAniAction::Compute(int32_t duration, double t) {
    const TGenImpAniActionMainData& g = Gen();
    if (!g.target) return;
    const double s = AniCappedElapsed(Elapsed(t), g.duration, duration);
    const double base = g.relative ? Current() : 0.0;
    // The value is added once per interval: value 5, interval 100, 300 ms elapsed gives 5 * 300 /
    // 100 = 15 over the base. The interval is raised to at least 1 so the division never hits
    // zero.
    result_.analogue = base + g.value * s / std::max(g.interval, int32_t{1});
}

void TAccelAniAction::Compute(int32_t, double t) {
    const TAccelAniActionMainData& g = Data();
    if (!g.target) return;
    const double c = Current();
    const double d = g.duration;
    if (d < 1) {
        // No time to accelerate in: the target keeps its value (never an old result).
        result_.analogue = c;
        return;
    }
    // Before the offset the elapsed time counts as 0 and past the duration as the duration, so the
    // movement stops at its end point.
    const double s = std::clamp(Elapsed(t), 0.0, d);
    // The speeds are stored per second; dividing by 1000 makes them per millisecond, the unit of
    // the elapsed time.
    const double u = g.startSpeed / 1000.0, w = g.endSpeed / 1000.0;
    // Constant acceleration from u to w over d: start 0, end 2000 units per second, duration 1000
    // gives u 0, w 2 and at s 1000 adds 0.5 * 0.002 * 1000000 = 1000 units.
    result_.analogue = c + u * s + 0.5 * ((w - u) / d) * s * s;
}

void TCalcAniAction::Compute(int32_t, double t) {
    const TGenImpAniActionMainData& g = Gen();
    // Before the offset nothing is written.
    if (!g.target || t < Offset()) return;
    const double a = OperandOr(g.sourceA, g.value), b = OperandOr(g.sourceB, g.value);
    // Same argument order as Mutate (operand, then current value), so source B takes the place of
    // Mutate's value and source A that of the target's current value.
    result_.analogue = AniAnalogueOperation(g.operation, b, a);
}

void TCalcIncAniAction::Compute(int32_t duration, double t) {
    const TGenImpAniActionMainData& g = Gen();
    if (!g.target || !g.sourceA || t < Offset()) return;
    // The rate is the operation applied to the value and source A, then added per interval as in
    // Inc: rate 4, interval 200, 600 ms elapsed adds 12.
    const double k = AniAnalogueOperation(g.operation, g.value, AniValueOf(g.sourceA));
    const double s = AniCappedElapsed(Elapsed(t), g.duration, duration);
    const double base = g.relative ? Current() : 0.0;
    result_.analogue = base + k * s / std::max(g.interval, int32_t{1});
}

bool TCalcIncAniAction::IsActive() const {
    // Matches the guard in Compute: without source A the action is not scheduled at all.
    return TGenImpAniAction::IsActive() && Gen().sourceA;
}

TObjectStatus TCalcIncAniAction::GetStatus() const {
    TObjectStatus status = TGenImpAniAction::GetStatus();
    return status.ok && !Gen().sourceA ? SourceMissing(status) : status;
}

void TFreqGenAniAction::Compute(int32_t duration, double t) {
    const TFreqGenAniActionMainData& g = Data();
    if (!g.target) return;
    const double s = AniCappedElapsed(Elapsed(t), g.duration, duration);
    // With relative set the wave oscillates around the target's current value, otherwise around 0.
    result_.analogue = WaveValue(g.Params().wave, s) + (g.relative ? Current() : 0.0);
}

// ---- Binary kinds ------------------------------------------------------------------------------------

void TBinMutateAniAction::Compute(int32_t, double) {
    if (!Gen().target) return;
    result_.binary = AniBinaryOperation(Gen().operation, CurrentBool(), Gen().valueBool);
}

void TBinCalcAniAction::Compute(int32_t, double t) {
    const TGenImpAniActionMainData& g = Gen();
    if (!g.target || t < Offset()) return;
    // With the operation NOT and no source A, x takes y, so NOT applies to source B or the
    // constant.
    const bool y = g.sourceB ? AniBoolOf(g.sourceB) : g.valueBool;
    bool x = g.sourceA ? AniBoolOf(g.sourceA) : g.valueBool;
    if (g.operation == aoNot && !g.sourceA) x = y;
    result_.binary = AniBinaryOperation(g.operation, x, y);
}

void TBinFreqGenAniAction::Compute(int32_t duration, double t) {
    const TBinFreqGenAniActionMainData& g = Data();
    if (!g.target) return;
    const double s = AniCappedElapsed(Elapsed(t), g.duration, duration);
    // startMode is kept within the pattern modes by the data record, so the narrowing cast keeps
    // its value.
    result_.binary = PatternValue(g.pattern, static_cast<uint8_t>(g.startMode), s, g.interval, CurrentBool());
}

bool TBinFreqGenAniAction::IsActive() const {
    // The smallest interval that runs is 10 ms.
    return TGenImpAniAction::IsActive() && Gen().interval > 9;
}

void TCompareAniAction::Compute(int32_t, double t) {
    const TCompareAniActionMainData& g = Data();
    if (!g.target || t < Offset()) return;
    const double a = OperandOr(g.sourceA, g.value), b = OperandOr(g.sourceB, g.value);
    result_.binary = AniCompare(g.operation, a, b, g.precision);
}

void TRegionAniAction::Compute(int32_t, double t) {
    const TRegionAniActionMainData& g = Data();
    if (!g.target || !g.sourceA || t < Offset()) return;
    // The data record swaps from and to when to is edited below from.
    result_.binary = AniRangeTest(g.operation, AniValueOf(g.sourceA), g.from, g.to);
}

bool TRegionAniAction::IsActive() const {
    return TGenImpAniAction::IsActive() && Gen().sourceA;
}

TObjectStatus TRegionAniAction::GetStatus() const {
    TObjectStatus status = TGenImpAniAction::GetStatus();
    return status.ok && !Gen().sourceA ? SourceMissing(status) : status;
}

// ---- Information lines -------------------------------------------------------------------------------

void TIncAniAction::GetInfoLines(std::vector<TInfoLine>& lines) const {
    TGenImpAniAction::GetInfoLines(lines);
    // The speed is computed afresh here rather than taken from the record's stored copy.
    lines.push_back({KeyText(mkSpeed), Num(Data().Speed())});
}

void TAccelAniAction::GetInfoLines(std::vector<TInfoLine>& lines) const {
    TGenImpAniAction::GetInfoLines(lines);
    lines.push_back({KeyText(mkStartSpeed), Num(Data().startSpeed)});
    lines.push_back({KeyText(mkEndSpeed), Num(Data().endSpeed)});
}

void TFreqGenAniAction::GetInfoLines(std::vector<TInfoLine>& lines) const {
    TGenImpAniAction::GetInfoLines(lines);
    const TWaveParams& w = Data().Params().wave;
    lines.push_back({KeyText(mkFreqKind), KeyText(WaveKindCaptionKey(w.kind))});
    lines.push_back({KeyText(mkFreq), Num(w.freq)});
    lines.push_back({KeyText(mkAmp), Num(w.amp)});
    lines.push_back({KeyText(mkAmpOfs), Num(w.ampOfs)});
    // The unit follows the offset's current flag: a degree sign or ms.
    lines.push_back({KeyText(mkWaveOfs), Num(w.ofs) + (w.ofsInDeg ? "\u00b0" : "ms")});
}

void TBinFreqGenAniAction::GetInfoLines(std::vector<TInfoLine>& lines) const {
    TGenImpAniAction::GetInfoLines(lines);
    lines.push_back({KeyText(mkStartMode), KeyText(PatternModeCaptionKey(Data().startMode))});
    lines.push_back({KeyText(mkPattern), Data().pattern});
}

void TCompareAniAction::GetInfoLines(std::vector<TInfoLine>& lines) const {
    TGenImpAniAction::GetInfoLines(lines);
    lines.push_back({KeyText(mkPrecision), IntToStr(Data().precision)});
}

void TRegionAniAction::GetInfoLines(std::vector<TInfoLine>& lines) const {
    TGenImpAniAction::GetInfoLines(lines);
    lines.push_back({KeyText(mkFrom), Num(Data().from)});
    lines.push_back({KeyText(mkTo), Num(Data().to)});
}

} // namespace qv
