// The main data records of the generated kinds: their own fields, how edits are checked, and their
// attributes.

#include "anim/gen_kinds.h"

#include "app/message_keys.h"
#include "foundation/xml_document.h"
#include "model/package.h"
#include "model/xml_omit.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace qv {

namespace {

// Called only when saving, after the attributes have been written.
void OmitDefaults(TKQXMLElement& e, std::initializer_list<const char*> attributes) {
    for (const char* a : attributes)
        OmitIfEmpty(e, a);
}

// Packages written before structure version 1.1.
bool FromOldPackage(const TQVXObject* owner) {
    const auto* item = dynamic_cast<const TPackageItem*>(owner);
    const TQVXPackage* package = item ? item->OwningPackage() : nullptr;
    // Rounding the version times 100 keeps floating error out of the comparison: 1.0 gives 100 and
    // counts as old, 1.1 gives 110 and does not. Without an owning package the record never counts
    // as old.
    return package && std::lround(package->StrucVer() * 100) < 110;
}

} // namespace

// ---- Inc ---------------------------------------------------------------------------------------------

void TIncAniActionMainData::CreateChildren() {
    TGenImpAniActionMainData::CreateChildren();
    // Computed before the read-only child is added, so it shows the right speed from the start.
    UpdateSpeed();
    AddValue(mkSpeed, &speed_).SetReadOnly(true);
}

void TIncAniActionMainData::ChildValueSet(int index, bool byUser) {
    TGenImpAniActionMainData::ChildValueSet(index, byUser);
    // Any edit may have changed the value or the interval, so the speed is recomputed after each
    // one.
    UpdateSpeed();
}

double TIncAniActionMainData::Speed() const {
    // Interval 250, value 2 gives 1000 / 250 * 2 = 8 units per second; the interval is taken as at
    // least 1.
    return 1000.0 / std::max(interval, int32_t{1}) * value;
}

// ---- Accel -------------------------------------------------------------------------------------------

void TAccelAniActionMainData::CreateChildren() {
    TGenImpAniActionMainData::CreateChildren();
    AddValue(mkStartSpeed, &startSpeed);
    AddValue(mkEndSpeed, &endSpeed);
}

void TAccelAniActionMainData::Exchange(TKQXMLElement& e, bool loading) {
    TGenImpAniActionMainData::Exchange(e, loading);
    e.ExchangeFloat("startSpeed", 0.0, true, loading, startSpeed, 4);
    e.ExchangeFloat("endSpeed", 0.0, true, loading, endSpeed, 4);
    if (!loading) OmitDefaults(e, {"startSpeed", "endSpeed"});
}

// ---- Compare -----------------------------------------------------------------------------------------

void TCompareAniActionMainData::CreateChildren() {
    TGenImpAniActionMainData::CreateChildren();
    // Taken before the add, so it is the index the precision child receives.
    precisionIndex_ = ChildCount();
    AddValue(mkPrecision, &precision);
}

void TCompareAniActionMainData::ChildValueSet(int index, bool byUser) {
    // Corrected before the base handles the edit, so the base only sees a precision of 0 or more.
    if (index == precisionIndex_) precision = std::max(precision, int32_t{0});
    TGenImpAniActionMainData::ChildValueSet(index, byUser);
}

void TCompareAniActionMainData::Exchange(TKQXMLElement& e, bool loading) {
    TGenImpAniActionMainData::Exchange(e, loading);
    e.ExchangeInt("precision", 4, true, loading, precision);
    // A negative stored precision loads as 0 and the record is marked repaired.
    if (loading && precision < 0) {
        precision = 0;
        MarkRepaired();
    }
    if (!loading) OmitDefaults(e, {"precision"});
}

// ---- Region ------------------------------------------------------------------------------------------

void TRegionAniActionMainData::CreateChildren() {
    TGenImpAniActionMainData::CreateChildren();
    AddValue(mkFrom, &from);
    toIndex_ = ChildCount();
    AddValue(mkTo, &to);
}

void TRegionAniActionMainData::ChildValueSet(int index, bool byUser) {
    // Only an edit of to swaps: from 5 with to set to 2 becomes from 2, to 5. Editing from above
    // to is not swapped here.
    if (index == toIndex_ && to < from) std::swap(from, to);
    TGenImpAniActionMainData::ChildValueSet(index, byUser);
}

void TRegionAniActionMainData::Exchange(TKQXMLElement& e, bool loading) {
    TGenImpAniActionMainData::Exchange(e, loading);
    e.ExchangeFloat("from", -9999.0, true, loading, from, 4);
    e.ExchangeFloat("to", 9999.0, true, loading, to, 4);
    if (!loading) OmitDefaults(e, {"from", "to"});
}

// ---- BinFreqGen --------------------------------------------------------------------------------------

void TBinFreqGenAniActionMainData::CreateChildren() {
    TGenImpAniActionMainData::CreateChildren();
    TQVXObjectData& mode = AddValue(mkStartMode, &startMode);
    for (int i = 0; i < kPatternModeCount; ++i)
        mode.AddChoice(PatternModeCaptionKey(i), i);
    patternIndex_ = ChildCount();
    AddValue(mkPattern, &pattern);
}

void TBinFreqGenAniActionMainData::ChildValueSet(int index, bool byUser) {
    // The pattern is sanitized only when it was edited, but the mode is clamped into its range on
    // every edit.
    if (index == patternIndex_) SanitizePattern(pattern);
    startMode = std::clamp(startMode, int32_t{0}, int32_t{kPatternModeCount - 1});
    TGenImpAniActionMainData::ChildValueSet(index, byUser);
}

void TBinFreqGenAniActionMainData::Exchange(TKQXMLElement& e, bool loading) {
    TGenImpAniActionMainData::Exchange(e, loading);
    if (loading && FromOldPackage(Owner())) {
        // The old start mode held the first state; a pattern of two bits now says the same.
        const std::string_view old = e.FindAttribute("startMode") ? e.GetAttribute("startMode") : "rel";
        startMode = old == "true" || old == "false" ? pmBits : pmRel;
        pattern = old == "true" ? "10" : "01";
        MarkRepaired();
        return;
    }
    // The mode travels as a name; on loading an unknown name falls back to bits and marks the
    // record repaired, as does a true result from SanitizePattern.
    std::string mode(PatternModeName(startMode));
    e.ExchangeStr("startMode", "bits", true, loading, mode);
    e.ExchangeStr("pattern", "01", true, loading, pattern);
    if (loading) {
        const int m = PatternModeByName(mode);
        startMode = m < 0 ? pmBits : m;
        if (m < 0 || SanitizePattern(pattern)) MarkRepaired();
    } else {
        OmitDefaults(e, {"startMode", "pattern"});
    }
}

// ---- FreqGen -----------------------------------------------------------------------------------------

TFreqGenAniActionParamData::TFreqGenAniActionParamData(TQVXObject* owner, TQVXObjectData* parent)
    : TQVXObjectData(owner, dkCategory, {}, 0, mkWaveParams, parent) {}

void TFreqGenAniActionParamData::CreateChildren() {
    // ChildValueSet finds the kind at index 0 and the degrees flag at index 4, so this order must
    // not change.
    TQVXObjectData& kind = AddValue(mkFreqKind, &kindIndex);
    for (int i = 0; i < kWaveKindCount; ++i)
        kind.AddChoice(WaveKindCaptionKey(i), i);
    AddValue(mkFreq, &wave.freq);
    AddValue(mkAmp, &wave.amp);
    AddValue(mkAmpOfs, &wave.ampOfs);
    AddValue(mkWaveOfsInDeg, &wave.ofsInDeg);
    AddValue(mkWaveOfs, &wave.ofs);
}

void TFreqGenAniActionParamData::ChildValueSet(int index, bool) {
    enum { kKind = 0, kInDegrees = 4 };
    if (index == kKind) {
        kindIndex = std::clamp(kindIndex, int32_t{0}, int32_t{kWaveKindCount - 1});
        wave.kind = static_cast<uint8_t>(kindIndex);
    }
    // The edit has already stored the new flag; the old one is put back from degreesShown_ so
    // SetOffsetInDegrees sees a change and converts the offset.
    if (index == kInDegrees && wave.ofsInDeg != degreesShown_) {
        const bool on = wave.ofsInDeg;
        wave.ofsInDeg = degreesShown_;
        SetOffsetInDegrees(on);
    }
    Validate();
    // Every edit of a wave field is validated and then reported to the owning action.
    if (auto* action = dynamic_cast<TAniAction*>(Owner())) action->Changed(false, false);
}

bool TFreqGenAniActionParamData::Validate() {
    const TWaveParams before = wave;
    // Amplitude 0 becomes 0.0001; the offset is clamped only while it is in degrees. The result
    // compares amplitude, frequency and offset only.
    wave.amp = std::max(wave.amp, 0.0001);
    wave.freq = std::max(wave.freq, 0.0001);
    if (wave.ofsInDeg) wave.ofs = std::clamp(wave.ofs, -360.0, 360.0);
    return wave.amp != before.amp || wave.freq != before.freq || wave.ofs != before.ofs;
}

void TFreqGenAniActionParamData::SetOffsetInDegrees(bool on) {
    // The offset is converted with the frequency, and only when the flag really changes.
    if (on != wave.ofsInDeg)
        wave.ofs = on ? WaveOffsetToDegrees(wave.ofs, wave.freq) : WaveOffsetToMs(wave.ofs, wave.freq);
    // degreesShown_ stays in step so the next edit of the flag is detected.
    wave.ofsInDeg = degreesShown_ = on;
}

bool TFreqGenAniActionParamData::Exchange(TKQXMLElement& e, bool loading) {
    bool repaired = false;
    std::string kind(WaveKindName(wave.kind));
    e.ExchangeStr("freqKind", "sin", true, loading, kind);
    e.ExchangeFloat("freq", 1.0, true, loading, wave.freq, 4);
    e.ExchangeFloat("amp", 180.0, true, loading, wave.amp, 4);
    e.ExchangeFloat("ampOfs", 0.0, true, loading, wave.ampOfs, 4);
    e.ExchangeBool("wavOfsInDeg", false, true, loading, wave.ofsInDeg);
    e.ExchangeFloat("wavOfs", 0.0, true, loading, wave.ofs, 4);
    if (loading) {
        const int k = WaveKindByName(kind);
        repaired = k < 0;
        // An unknown kind name loads as a sine and counts as repaired.
        wave.kind = static_cast<uint8_t>(k < 0 ? wkSin : k);
        kindIndex = wave.kind;
        // Synced with the loaded flag so the first edit of the flag converts from the right unit.
        degreesShown_ = wave.ofsInDeg;
        repaired = Validate() || repaired;
    } else {
        OmitDefaults(e, {"freqKind", "freq", "amp", "ampOfs", "wavOfsInDeg", "wavOfs"});
    }
    return repaired;
}

void TFreqGenAniActionMainData::CreateChildren() {
    TGenImpAniActionMainData::CreateChildren();
    // The parameters are a child record; they write onto the same element as the main record.
    params_ = &AddTyped<TFreqGenAniActionParamData>(Owner());
}

void TFreqGenAniActionMainData::Exchange(TKQXMLElement& e, bool loading) {
    TGenImpAniActionMainData::Exchange(e, loading);
    // Corrections made while loading the wave mark the whole record repaired.
    if (params_->Exchange(e, loading)) MarkRepaired();
}

} // namespace qv
