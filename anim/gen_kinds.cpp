// The generated kinds' descriptors, field switches and registration.

#include "anim/gen_kinds.h"

#include "app/message_keys.h"

#include <array>

namespace qv {

namespace {

// Builds an allowed-operation mask at compile time with one bit per enum value. For example,
// {aoNot, aoOr} gives bits 7 and 8, which is 0x180.
constexpr uint32_t Ops(std::initializer_list<TAniOperation> ops) {
    uint32_t bits = 0;
    for (TAniOperation op : ops)
        bits |= 1u << op;
    return bits;
}

} // namespace

// A null element reads as 0. The element returned by Resolved() is read, and a binary value maps
// to 1 or 0.
double AniValueOf(TAniElm* e) {
    if (!e) return 0.0;
    TAniElm& r = e->Resolved();
    if (r.IsAnalogue()) return static_cast<TAniElmAna&>(r).Value();
    return static_cast<TAniElmBin&>(r).Value() ? 1.0 : 0.0;
}

// A null element is false; an analogue value is true when it is nonzero.
bool AniBoolOf(TAniElm* e) {
    if (!e) return false;
    TAniElm& r = e->Resolved();
    if (r.IsAnalogue()) return static_cast<TAniElmAna&>(r).Value() != 0.0;
    return static_cast<TAniElmBin&>(r).Value();
}

// ---- Descriptors -------------------------------------------------------------------------------------

#define QV_GEN_KIND_CLASS(Name, Xml, Caption)                                                                \
    const TNameRecord k##Name##Record{Xml, Caption};                                                         \
    const TQVXClassInfo Name::kClass{                                                                        \
        .className = #Name, .base = &TGenImpAniAction::kClass, .nameRecord = &k##Name##Record};              \
    const TPackageItemClass Name::kItemClass{&Name::kClass, Xml, &AddPackageItemOf<Name>};
// Each kind gets a name record pairing its XML tag with its caption. It also gets class info
// chained to TGenImpAniAction::kClass, and an item class whose factory is AddPackageItemOf of that
// kind.
QV_GEN_KIND_CLASS(TMutateAniAction, "aniActionMutate", mkAAMutateCap)
QV_GEN_KIND_CLASS(TMoveToAniAction, "aniActionMoveTo", mkAAMoveToCap)
QV_GEN_KIND_CLASS(TIncAniAction, "aniActionInc", mkAAIncCap)
QV_GEN_KIND_CLASS(TAccelAniAction, "aniActionAccel", mkAAAccelCap)
QV_GEN_KIND_CLASS(TCalcAniAction, "aniActionCalc", mkAACalcCap)
QV_GEN_KIND_CLASS(TCalcIncAniAction, "aniActionCalcInc", mkAACalcIncCap)
QV_GEN_KIND_CLASS(TFreqGenAniAction, "aniActionFreqGen", mkAAFreqGenCap)
QV_GEN_KIND_CLASS(TBinMutateAniAction, "aniActionBinMutate", mkAABinMutateCap)
QV_GEN_KIND_CLASS(TBinCalcAniAction, "aniActionBinCalc", mkAABinCalcCap)
QV_GEN_KIND_CLASS(TBinFreqGenAniAction, "aniActionBinFreqGen", mkAABinFreqGenCap)
QV_GEN_KIND_CLASS(TCompareAniAction, "aniActionCompare", mkAACompareCap)
QV_GEN_KIND_CLASS(TRegionAniAction, "aniActionRegion", mkAARegionCap)
#undef QV_GEN_KIND_CLASS

namespace {

// Ties a kind's item class to its rank in the action class list and to its caption and hint keys.
struct TKindEntry {
    const TPackageItemClass* cls;
    TAniActionRank rank;
    TAniKindKeys keys;
};

const std::array<TKindEntry, 12> kKinds{{
    {&TMutateAniAction::kItemClass, arMutate, {mkAAMutateCap, mkAAMutateHint}},
    {&TMoveToAniAction::kItemClass, arMoveTo, {mkAAMoveToCap, mkAAMoveToHint}},
    {&TIncAniAction::kItemClass, arInc, {mkAAIncCap, mkAAIncHint}},
    {&TAccelAniAction::kItemClass, arAccel, {mkAAAccelCap, mkAAAccelHint}},
    {&TCalcAniAction::kItemClass, arCalc, {mkAACalcCap, mkAACalcHint}},
    {&TCalcIncAniAction::kItemClass, arCalcInc, {mkAACalcIncCap, mkAACalcIncHint}},
    {&TFreqGenAniAction::kItemClass, arFreqGen, {mkAAFreqGenCap, mkAAFreqGenHint}},
    {&TBinMutateAniAction::kItemClass, arBinMutate, {mkAABinMutateCap, mkAABinMutateHint}},
    {&TBinCalcAniAction::kItemClass, arBinCalc, {mkAABinCalcCap, mkAABinCalcHint}},
    {&TBinFreqGenAniAction::kItemClass, arBinFreqGen, {mkAABinFreqGenCap, mkAABinFreqGenHint}},
    {&TCompareAniAction::kItemClass, arCompare, {mkAACompareCap, mkAACompareHint}},
    {&TRegionAniAction::kItemClass, arRegion, {mkAARegionCap, mkAARegionHint}},
}};

} // namespace

// Matches by item class identity; an unknown class yields default-constructed keys.
TAniKindKeys GenActionKindKeys(const TPackageItemClass& cls) {
    for (const TKindEntry& k : kKinds)
        if (k.cls == &cls) return k.keys;
    return {};
}

// Registers the kinds in table order, each with the rank from its row.
void RegisterGenActionKinds() {
    for (const TKindEntry& k : kKinds)
        AniActionClasses().Register(*k.cls, k.rank);
}

// ---- Construction and field switches -------------------------------------------------------------------

TMutateAniAction::TMutateAniAction() = default;
TMoveToAniAction::TMoveToAniAction() = default;
TIncAniAction::TIncAniAction() = default;
TAccelAniAction::TAccelAniAction() = default;
// The calculating kinds (Calc, CalcInc, BinCalc, Compare and Region) set aekCalculating; the
// others keep the default evaluation kind.
TCalcAniAction::TCalcAniAction() {
    evalKind_ = aekCalculating;
}
TCalcIncAniAction::TCalcIncAniAction() {
    evalKind_ = aekCalculating;
}
TFreqGenAniAction::TFreqGenAniAction() = default;
TBinMutateAniAction::TBinMutateAniAction() = default;
TBinCalcAniAction::TBinCalcAniAction() {
    evalKind_ = aekCalculating;
}
TBinFreqGenAniAction::TBinFreqGenAniAction() = default;
TCompareAniAction::TCompareAniAction() {
    evalKind_ = aekCalculating;
}
TRegionAniAction::TRegionAniAction() {
    evalKind_ = aekCalculating;
}

// The operation may be set, plus, min, mul or div, and defaults to set; the value commands are
// offered.
void TMutateAniAction::ConfigureFlags(TGenImpFields& f) {
    f.target = f.operation = f.value = true;
    f.allowedOperations = Ops({aoSet, aoPlus, aoMin, aoMul, aoDiv});
    f.defaultOperation = aoSet;
    offersValueCommands_ = true;
}

// A minimum duration of 1 rejects a zero duration, which SetDurationChecked raises to 1.
void TMoveToAniAction::ConfigureFlags(TGenImpFields& f) {
    f.target = f.value = f.duration = true;
    f.defaultDuration = 500;
    f.minDuration = 1;
    offersValueCommands_ = true;
}

// Starts from the class default constant instead of the target's value. The interval is kept at 1
// or more, and the relative flag starts on.
void TIncAniAction::ConfigureFlags(TGenImpFields& f) {
    f.target = f.value = f.duration = f.interval = f.relative = true;
    f.takeValueFromTarget = false;
    f.defaultInterval = 1000;
    f.minInterval = 1;
    f.defaultRelative = true;
    offersValueCommands_ = false;
}

// Has no constant or operation. A minimum duration of 0 allows a zero duration, which
// AniCappedElapsed holds at time 0.
void TAccelAniAction::ConfigureFlags(TGenImpFields& f) {
    f.target = f.duration = true;
    f.defaultDuration = 500;
    f.minDuration = 0;
    offersValueCommands_ = false;
}

// Uses both sources. The default operation mul pairs with a default constant of 1.
void TCalcAniAction::ConfigureFlags(TGenImpFields& f) {
    f.target = f.sourceA = f.sourceB = f.operation = f.value = f.duration = true;
    f.takeValueFromTarget = false;
    f.allowedOperations = Ops({aoPlus, aoMin, aoMul, aoDiv, aoAbs});
    f.defaultOperation = aoMul;
    f.defaultValue = 1.0;
    offersValueCommands_ = false;
}

// The only kind that allows aoNone, which AniAnalogueOperation returns as Y unchanged. Its
// interval is kept at 1 or more.
void TCalcIncAniAction::ConfigureFlags(TGenImpFields& f) {
    f.target = f.sourceA = f.operation = f.value = f.duration = f.interval = f.relative = true;
    f.takeValueFromTarget = false;
    f.allowedOperations = Ops({aoNone, aoPlus, aoMin, aoMul, aoDiv});
    f.defaultOperation = aoMul;
    f.defaultValue = 1.0;
    f.defaultInterval = 1000;
    f.minInterval = 1;
    f.defaultRelative = true;
    offersValueCommands_ = false;
}

// The operation field is off, so the default plus mask stays unused.
void TFreqGenAniAction::ConfigureFlags(TGenImpFields& f) {
    f.target = f.duration = f.relative = true;
    offersValueCommands_ = false;
}

// Both the target and the constant are binary, and the constant defaults to true.
void TBinMutateAniAction::ConfigureFlags(TGenImpFields& f) {
    f.target = f.operation = f.value = true;
    f.targetBinary = f.valueBinary = true;
    f.allowedOperations = Ops({aoSet, aoNot, aoOr, aoAnd, aoXor});
    f.defaultOperation = aoSet;
    f.defaultValueBool = true;
    offersValueCommands_ = true;
}

// Uses both sources; the default operation is and.
void TBinCalcAniAction::ConfigureFlags(TGenImpFields& f) {
    f.target = f.sourceA = f.sourceB = f.operation = f.value = f.duration = true;
    f.targetBinary = f.valueBinary = true;
    f.takeValueFromTarget = false;
    f.allowedOperations = Ops({aoNot, aoOr, aoAnd, aoXor});
    f.defaultOperation = aoAnd;
    f.defaultValueBool = true;
    offersValueCommands_ = false;
}

// The interval defaults to 1000, but minInterval stays 0, so no lower bound applies to it.
void TBinFreqGenAniAction::ConfigureFlags(TGenImpFields& f) {
    f.target = f.duration = f.interval = true;
    f.targetBinary = true;
    f.defaultInterval = 1000;
    offersValueCommands_ = false;
}

// The target is binary while the constant stays analogue. The six comparison codes are allowed,
// defaulting to equal.
void TCompareAniAction::ConfigureFlags(TGenImpFields& f) {
    f.target = f.sourceA = f.sourceB = f.operation = f.value = f.duration = true;
    f.targetBinary = true;
    f.takeValueFromTarget = false;
    f.allowedOperations = Ops({aoEqual, aoUnequal, aoAbove, aoAboveEqual, aoBelow, aoBelowEqual});
    f.defaultOperation = aoEqual;
    offersValueCommands_ = false;
}

// Has one source and no constant field; only inside and outside are allowed.
void TRegionAniAction::ConfigureFlags(TGenImpFields& f) {
    f.target = f.sourceA = f.operation = f.duration = true;
    f.targetBinary = true;
    f.allowedOperations = Ops({aoInside, aoOutside});
    f.defaultOperation = aoInside;
    offersValueCommands_ = false;
}

} // namespace qv
