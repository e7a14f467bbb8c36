/*
 * Four small action kinds for the animation tests, each with its class info and package item
 * class, plus one call that registers them all with AniActionClasses(). Set, Ramp and Copy build
 * on TGenImpAniAction. ConfigureFlags picks the generic fields each one uses, and Compute writes
 * the result into result_.analogue while raising the shared ComputeCount. TSeqRefTestAction builds
 * on TAniAction and writes nothing. It looks up its sequence by name in the enclosing animation
 * and only counts LinkMaps and UnlinkMaps calls.
 */
#pragma once
// Small action kinds for the tests: set a constant, ramp to a constant over the duration, copy a source
// plus a constant into the target (calculating), and play another sequence (a sequence reference).

#include "anim/animation.h"
#include "anim/gen_actions.h"
#include "app/message_keys.h"

#include <string>

namespace qv::test {

// One counter for all test action kinds, returned by reference so a test can reset it and count
// evaluations.
inline int& ComputeCount() {
    static int n = 0;
    return n;
}

class TSetTestAction : public TGenImpAniAction {
    QV_PACKAGE_ITEM_CLASS
public:
    bool IsInstant() const override { return true; }
    void Compute(int32_t, double) override {
        ++ComputeCount();
        // The constant value, whatever the time.
        result_.analogue = Gen().value;
    }

protected:
    void ConfigureFlags(TGenImpFields& f) override {
        f.target = f.value = true;
        offersValueCommands_ = true;
    }
};

class TRampTestAction : public TGenImpAniAction {
    QV_PACKAGE_ITEM_CLASS
public:
    void Compute(int32_t duration, double t) override {
        ++ComputeCount();
        // k is the share of the duration passed since the action's offset, held to 0..1. A
        // duration of 0 or less, such as -1, gives the full value at once. Example: offset 0,
        // duration 500, value 10 and t 250 give k 0.5, so the result is 5.
        const double k = duration > 0 ? (t - Offset()) / duration : 1.0;
        result_.analogue = Gen().value * (k < 0 ? 0 : k > 1 ? 1 : k);
    }

protected:
    void ConfigureFlags(TGenImpFields& f) override {
        f.target = f.value = f.duration = f.operation = true;
        // Bit mask of the operations offered: set, plus and div.
        f.allowedOperations = 1u << aoSet | 1u << aoPlus | 1u << aoDiv;
    }
};

class TCopyTestAction : public TGenImpAniAction {
    QV_PACKAGE_ITEM_CLASS
public:
    TCopyTestAction() { evalKind_ = aekCalculating; }
    void Compute(int32_t, double) override {
        ++ComputeCount();
        // sourceA is taken as an analogue element, and a missing source counts as 0. For example,
        // source 3 and value 2 give 5.
        auto* source = static_cast<TAniElmAna*>(Gen().sourceA);
        result_.analogue = (source ? source->Value() : 0) + Gen().value;
    }

protected:
    void ConfigureFlags(TGenImpFields& f) override { f.target = f.sourceA = f.value = f.duration = true; }
};

class TSeqRefTestAction : public TAniAction {
    QV_PACKAGE_ITEM_CLASS
public:
    // Marked as a sequence reference for evaluation; its Compute and WriteOutput do nothing.
    TSeqRefTestAction() { evalKind_ = aekSequenceRef; }
    void Compute(int32_t, double) override {}
    void WriteOutput() override {}
    int32_t Duration() const override { return duration; }
    bool HasDuration() const override { return true; }
    // The sequence is found by name in the nearest animation ancestor, or is null if either is
    // missing. Duration and repeat are passed on as set, and the call always returns true.
    bool GetSequenceReference(TAniSeqRefInfo& info) const override {
        auto* animation = FindAncestorOfClass<TAnimation>();
        info.sequence = animation ? animation->Sequences().Find(sequenceName) : nullptr;
        info.duration = duration;
        info.repeat = repeat;
        return true;
    }
    // Only counted, so tests can see how often maps were linked and unlinked.
    void LinkMaps() override { ++links; }
    void UnlinkMaps() override { ++unlinks; }

    std::string sequenceName;
    int32_t duration = -1;
    bool repeat = false;
    int links = 0, unlinks = 0;
};

// Each record pairs the stored element name with the mkAniAction caption key.
inline const TNameRecord kSetName{"aniActionTestSet", mkAniAction};
inline const TNameRecord kRampName{"aniActionTestRamp", mkAniAction};
inline const TNameRecord kCopyName{"aniActionTestCopy", mkAniAction};
inline const TNameRecord kSeqRefName{"aniActionTestSeqRef", mkAniAction};

inline const TQVXClassInfo TSetTestAction::kClass{
    .className = "TSetTestAction", .base = &TGenImpAniAction::kClass, .nameRecord = &kSetName};
inline const TPackageItemClass TSetTestAction::kItemClass{&TSetTestAction::kClass, "aniActionTestSet",
                                                          &AddPackageItemOf<TSetTestAction>};
inline const TQVXClassInfo TRampTestAction::kClass{
    .className = "TRampTestAction", .base = &TGenImpAniAction::kClass, .nameRecord = &kRampName};
inline const TPackageItemClass TRampTestAction::kItemClass{&TRampTestAction::kClass, "aniActionTestRamp",
                                                           &AddPackageItemOf<TRampTestAction>};
inline const TQVXClassInfo TCopyTestAction::kClass{
    .className = "TCopyTestAction", .base = &TGenImpAniAction::kClass, .nameRecord = &kCopyName};
inline const TPackageItemClass TCopyTestAction::kItemClass{&TCopyTestAction::kClass, "aniActionTestCopy",
                                                           &AddPackageItemOf<TCopyTestAction>};
inline const TQVXClassInfo TSeqRefTestAction::kClass{
    .className = "TSeqRefTestAction", .base = &TAniAction::kClass, .nameRecord = &kSeqRefName};
inline const TPackageItemClass TSeqRefTestAction::kItemClass{
    &TSeqRefTestAction::kClass, "aniActionTestSeqRef", &AddPackageItemOf<TSeqRefTestAction>};

// Adds all four item classes to the action class manager.
inline void RegisterTestActions() {
    for (const TPackageItemClass* c : {&TSetTestAction::kItemClass, &TRampTestAction::kItemClass,
                                       &TCopyTestAction::kItemClass, &TSeqRefTestAction::kItemClass})
        AniActionClasses().Register(*c);
}

} // namespace qv::test
