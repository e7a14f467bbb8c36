#pragma once
// The generated action kinds: seven that drive analogue targets (Mutate, MoveTo, Inc, Accel, Calc,
// CalcInc, FreqGen) and five that drive binary ones (BinMutate, BinCalc, BinFreqGen, Compare, Region).
// Each switches on its subset of the generic fields, has a main data record of its own with its own
// attributes, and supplies one formula (anim/gen_formulas.h).

#include "anim/gen_actions.h"
#include "anim/gen_formulas.h"

#include <string>

namespace qv {

// ---- Main data records -----------------------------------------------------------------------------------

#define QV_PLAIN_GEN_MAIN_DATA(Name)                                                                         \
    class Name : public TGenImpAniActionMainData {                                                           \
    public:                                                                                                  \
        using TGenImpAniActionMainData::TGenImpAniActionMainData;                                            \
        static constexpr bool kChildrenOnDemand = true;                                                      \
    };
QV_PLAIN_GEN_MAIN_DATA(TMutateAniActionMainData)
QV_PLAIN_GEN_MAIN_DATA(TMoveToAniActionMainData)
QV_PLAIN_GEN_MAIN_DATA(TCalcAniActionMainData)
QV_PLAIN_GEN_MAIN_DATA(TCalcIncAniActionMainData)
QV_PLAIN_GEN_MAIN_DATA(TBinMutateAniActionMainData)
QV_PLAIN_GEN_MAIN_DATA(TBinCalcAniActionMainData)
#undef QV_PLAIN_GEN_MAIN_DATA

// Shows the speed, 1000 / interval * value units per second (not stored).
class TIncAniActionMainData : public TGenImpAniActionMainData {
public:
    using TGenImpAniActionMainData::TGenImpAniActionMainData;
    static constexpr bool kChildrenOnDemand = true;
    void CreateChildren() override;
    void PrepareValues() override { UpdateSpeed(); }
    void ChildValueSet(int index, bool byUser) override;
    double Speed() const;

private:
    void UpdateSpeed() { speed_ = Speed(); }
    double speed_ = 0.0;
};

class TAccelAniActionMainData : public TGenImpAniActionMainData {
public:
    using TGenImpAniActionMainData::TGenImpAniActionMainData;
    static constexpr bool kChildrenOnDemand = true;
    void CreateChildren() override;
    void Exchange(TKQXMLElement& element, bool loading) override;
    double startSpeed = 0.0, endSpeed = 0.0; // units per second
};

class TCompareAniActionMainData : public TGenImpAniActionMainData {
public:
    using TGenImpAniActionMainData::TGenImpAniActionMainData;
    static constexpr bool kChildrenOnDemand = true;
    void CreateChildren() override;
    void ChildValueSet(int index, bool byUser) override;
    void Exchange(TKQXMLElement& element, bool loading) override;
    int32_t precision = 4; // decimals, never below 0

private:
    int precisionIndex_ = -1;
};

class TRegionAniActionMainData : public TGenImpAniActionMainData {
public:
    using TGenImpAniActionMainData::TGenImpAniActionMainData;
    static constexpr bool kChildrenOnDemand = true;
    void CreateChildren() override;
    void ChildValueSet(int index, bool byUser) override;
    void Exchange(TKQXMLElement& element, bool loading) override;
    double from = -9999.0, to = 9999.0;

private:
    int toIndex_ = -1;
};

class TBinFreqGenAniActionMainData : public TGenImpAniActionMainData {
public:
    using TGenImpAniActionMainData::TGenImpAniActionMainData;
    static constexpr bool kChildrenOnDemand = true;
    void CreateChildren() override;
    void ChildValueSet(int index, bool byUser) override;
    // Packages older than 1.1 stored only a start mode; it is turned into a mode and a pattern.
    void Exchange(TKQXMLElement& element, bool loading) override;
    int32_t startMode = pmBits;
    std::string pattern = "01";

private:
    int patternIndex_ = -1;
};

// The wave of a FreqGen action; its attributes stand on the action's element.
class TFreqGenAniActionParamData : public TQVXObjectData {
public:
    TFreqGenAniActionParamData(TQVXObject* owner, TQVXObjectData* parent);
    void CreateChildren() override;
    void ChildValueSet(int index, bool byUser) override;
    // Returns true when a stored value had to be corrected.
    bool Exchange(TKQXMLElement& element, bool loading);
    // Amplitude and frequency at least 0.0001; an offset in degrees within -360 .. 360.
    bool Validate();
    // Switches the offset between milliseconds and degrees, converting it.
    void SetOffsetInDegrees(bool on);

    TWaveParams wave;
    int32_t kindIndex = wkSin;

private:
    bool degreesShown_ = false; // the flag as it was before an edit
};

class TFreqGenAniActionMainData : public TGenImpAniActionMainData {
public:
    using TGenImpAniActionMainData::TGenImpAniActionMainData;
    void CreateChildren() override;
    void Exchange(TKQXMLElement& element, bool loading) override;
    TFreqGenAniActionParamData& Params() const { return *params_; }

private:
    TFreqGenAniActionParamData* params_ = nullptr;
};

// ---- Kinds
// -------------------------------------------------------------------------------------------------

// The resolved current value of an element, read as the other kind where needed (binary: 1 or 0).
double AniValueOf(TAniElm* e);
bool AniBoolOf(TAniElm* e);

// A generated kind with its own main data record `D`.
template <class D> class TGenKind : public TGenImpAniAction {
public:
    D& Data() const { return static_cast<D&>(Main()); }

protected:
    TAniActionMainData& CreateMainData() override {
        TGenImpFields fields;
        ConfigureFlags(fields);
        fields.childrenOnDemand = D::kChildrenOnDemand;
        return RootData().template AddTyped<D>(this, fields);
    }
    double Current() const { return AniValueOf(Gen().target); }
    bool CurrentBool() const { return AniBoolOf(Gen().target); }
    double Elapsed(double t) const { return t - Offset(); }
};

// What every kind declares: its class descriptors, its set-up and its formula.
#define QV_GEN_KIND_MEMBERS(Name)                                                                            \
    QV_PACKAGE_ITEM_CLASS                                                                                    \
public:                                                                                                      \
    Name();                                                                                                  \
    void Compute(int32_t duration, double t) override;                                                       \
    bool PlainAccess(TAniElm*& written, TAniElm*(&read)[3]) const override {                                 \
        return TargetAndSourcesAccess(written, read);                                                        \
    }                                                                                                        \
                                                                                                             \
protected:                                                                                                   \
    void ConfigureFlags(TGenImpFields& fields) override;                                                     \
                                                                                                             \
public:

class TMutateAniAction : public TGenKind<TMutateAniActionMainData> {
    QV_GEN_KIND_MEMBERS(TMutateAniAction)
    bool IsInstant() const override { return true; }
};

class TMoveToAniAction : public TGenKind<TMoveToAniActionMainData> {
    QV_GEN_KIND_MEMBERS(TMoveToAniAction)
};

class TIncAniAction : public TGenKind<TIncAniActionMainData> {
    QV_GEN_KIND_MEMBERS(TIncAniAction)
    void GetInfoLines(std::vector<TInfoLine>& lines) const override;
};

class TAccelAniAction : public TGenKind<TAccelAniActionMainData> {
    QV_GEN_KIND_MEMBERS(TAccelAniAction)
    void GetInfoLines(std::vector<TInfoLine>& lines) const override;
};

class TCalcAniAction : public TGenKind<TCalcAniActionMainData> {
    QV_GEN_KIND_MEMBERS(TCalcAniAction)
};

// Scheduled only when its source resolves.
class TCalcIncAniAction : public TGenKind<TCalcIncAniActionMainData> {
    QV_GEN_KIND_MEMBERS(TCalcIncAniAction)
    bool IsActive() const override;
    TObjectStatus GetStatus() const override;
};

class TFreqGenAniAction : public TGenKind<TFreqGenAniActionMainData> {
    QV_GEN_KIND_MEMBERS(TFreqGenAniAction)
    void GetInfoLines(std::vector<TInfoLine>& lines) const override;
};

class TBinMutateAniAction : public TGenKind<TBinMutateAniActionMainData> {
    QV_GEN_KIND_MEMBERS(TBinMutateAniAction)
    bool IsInstant() const override { return true; }
};

class TBinCalcAniAction : public TGenKind<TBinCalcAniActionMainData> {
    QV_GEN_KIND_MEMBERS(TBinCalcAniAction)
};

// Runs only with an interval above 9 ms.
class TBinFreqGenAniAction : public TGenKind<TBinFreqGenAniActionMainData> {
    QV_GEN_KIND_MEMBERS(TBinFreqGenAniAction)
    bool IsActive() const override;
    void GetInfoLines(std::vector<TInfoLine>& lines) const override;
};

class TCompareAniAction : public TGenKind<TCompareAniActionMainData> {
    QV_GEN_KIND_MEMBERS(TCompareAniAction)
    void GetInfoLines(std::vector<TInfoLine>& lines) const override;
};

// Scheduled only when its source resolves.
class TRegionAniAction : public TGenKind<TRegionAniActionMainData> {
    QV_GEN_KIND_MEMBERS(TRegionAniAction)
    bool IsActive() const override;
    TObjectStatus GetStatus() const override;
    void GetInfoLines(std::vector<TInfoLine>& lines) const override;
};

#undef QV_GEN_KIND_MEMBERS

// The menu ranks of every action kind of the program; kinds built elsewhere register at theirs.
enum TAniActionRank : int {
    arMutate,
    arMoveTo,
    arInc,
    arAccel,
    arCalc,
    arCalcInc,
    arFreqGen,
    arFreeHand,
    arSeqRef,
    arBinMutate,
    arBinCalc,
    arBinFreqGen,
    arCompare,
    arRegion,
    arObjInit,
    arObjFollow,
    arScript,
    arCamera,
};

// Caption and hint keys of a kind, by its class; -1 when it is not one of these kinds.
struct TAniKindKeys {
    int captionKey = -1, hintKey = -1;
};
TAniKindKeys GenActionKindKeys(const TPackageItemClass& cls);
// Registers the twelve kinds with the action class manager at their ranks.
void RegisterGenActionKinds();

} // namespace qv
