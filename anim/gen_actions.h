#pragma once
// The generic family of actions: one main data record whose optional fields (target, two sources, an
// operation, a constant, a duration, an interval, a relative flag) each kind switches on, and the
// behaviour those fields share: reading and writing them, resolving the element paths, writing the
// result into the target, and dropping elements that leave the animation.

#include "anim/ani_actions.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace qv {

enum TAniOperation : uint8_t {
    aoNone,
    aoSet,
    aoPlus,
    aoMin,
    aoMul,
    aoDiv,
    aoAbs,
    aoNot,
    aoOr,
    aoAnd,
    aoXor,
    aoEqual,
    aoUnequal,
    aoAbove,
    aoAboveEqual,
    aoBelow,
    aoBelowEqual,
    aoInside,
    aoOutside,
};
inline constexpr int kAniOperationCount = 19;

// The XML name of an operation and its caption key; -1 / empty out of range.
std::string_view AniOperationName(int op);
int AniOperationCaptionKey(int op);
// The operation of that name (exact), or -1.
int AniOperationByName(std::string_view name);

// Which optional fields a kind uses, and their class defaults.
struct TGenImpFields {
    bool target = false, sourceA = false, sourceB = false, operation = false, value = false;
    bool duration = false, interval = false, relative = false;
    bool targetBinary = false, valueBinary = false, takeValueFromTarget = true,
         reorderOnDurationChange = false;
    int32_t minDuration = -1;
    // Class defaults of the fields; also what a missing attribute reads as.
    double defaultValue = 0.0;
    bool defaultValueBool = false, defaultRelative = false;
    int32_t defaultDuration = -1, defaultInterval = 0;
    // An interval below this is raised to it when edited or read (0: no bound).
    int32_t minInterval = 0;
    uint8_t defaultOperation = aoPlus;
    uint32_t allowedOperations = 1u << aoPlus; // bit per operation
    // The main record's children are only built when an inspector asks for them (see
    // TQVXObjectData::SetChildrenOnDemand); for kinds none of whose child records holds data.
    bool childrenOnDemand = false;

    bool operator==(const TGenImpFields&) const = default;
};

class TGenImpAniActionMainData : public TAniActionMainData {
public:
    // Whether a kind's children may wait for an inspector; no for a kind with a child record of its own
    // that holds values (those records read and write the element).
    static constexpr bool kChildrenOnDemand = false;
    TGenImpAniActionMainData(TQVXObject* owner, const TGenImpFields& fields, TQVXObjectData* parent);
    void CreateChildren() override;
    void ChildEdited(int index, std::string& text, bool& accept) override;
    void ChildValueSet(int index, bool byUser) override;
    // Reading repairs an operation the kind does not allow and a duration or interval below the minimum;
    // the package is then marked modified.
    void Exchange(TKQXMLElement& element, bool loading) override;

    const TGenImpFields& Fields() const { return *fields_; }
    // Below -1 or the minimum: raised; longer than the gap to the next action: shortened to it.
    void SetDurationChecked(int32_t duration);
    // "div" with a zero constant: the constant becomes 1.
    void SetOperation(uint8_t op);
    void SetValue(double v);
    // Marks the owner's package modified after a stored value had to be repaired.
    void MarkRepaired();

    std::string targetPath, sourceAPath, sourceBPath;
    TAniElm *target = nullptr, *sourceA = nullptr, *sourceB = nullptr;
    uint8_t operation = aoPlus;
    double value = 0.0;
    bool valueBool = false;
    int32_t duration = -1, interval = 0;
    bool relative = false;

private:
    // One shared copy per distinct set of fields: a kind's actions all have the same.
    const TGenImpFields* fields_;
    // The rows of the fields (-1: not shown or not built yet); a record has a few dozen at most.
    int8_t targetIndex_ = -1, sourceAIndex_ = -1, sourceBIndex_ = -1;
    int8_t operationIndex_ = -1, valueIndex_ = -1, durationIndex_ = -1, intervalIndex_ = -1;
    std::string operationText_;
};

// Adds the information lines shared by every kind.
class TCustomGenImpAniAction : public TAniAction {
public:
    static const TQVXClassInfo kClass;
    const TQVXClassInfo& ClassInfo() const override { return kClass; }
    struct TInfoLine {
        std::string caption, value;
    };
    virtual void GetInfoLines(std::vector<TInfoLine>& lines) const;
};

class TGenImpAniAction : public TCustomGenImpAniAction {
public:
    static const TQVXClassInfo kClass;
    const TQVXClassInfo& ClassInfo() const override { return kClass; }

    TGenImpAniActionMainData& Gen() const { return static_cast<TGenImpAniActionMainData&>(Main()); }
    int32_t Duration() const override { return Gen().Fields().duration ? Gen().duration : 0; }
    bool HasDuration() const override { return Gen().Fields().duration; }
    void Place(int32_t offset, int32_t maxDuration) override;
    void AttachToChannel() override;
    bool IsActive() const override;
    void WriteOutput() override;
    void CollectElements(std::vector<TAniElm*>& list) const override;
    // A target of the other value class (an analogue kind on a binary element, or the reverse) stays
    // unbound: the action writes nothing, and its stored path is kept.
    void ResolveReferences() override;
    // Resolves, and tells the load report about a target of the wrong class.
    void BindReferences() override;
    TAniResult Result() const override { return result_; }
    void SetResult(const TAniResult& r) override { result_ = r; }
    TObjectStatus GetStatus() const override;
    void ElementRemovedNotice(TAniElm& element) override;
    void ElementsRenamedNotice() override;
    void GetInfoLines(std::vector<TInfoLine>& lines) const override;

    // Picks the target (0), source A (1) or source B (2) in the element list dialog; true when it
    // changed.
    bool ChooseElement(int which);

    // The value commands.
    bool OffersValueCommands() const { return offersValueCommands_; }
    void CopyValueFromCurrent();
    void CopyValueFromRest();
    void ApplyValue();

protected:
    // Kinds switch their fields on here; runs before the main data exists.
    virtual void ConfigureFlags(TGenImpFields& /*fields*/) { offersValueCommands_ = false; }
    TAniActionMainData& CreateMainData() override;
    // PlainAccess for kinds whose formula reads only the target and the sources.
    bool TargetAndSourcesAccess(TAniElm*& written, TAniElm* (&read)[3]) const;

    TAniResult result_;
    bool offersValueCommands_ = false;
};

} // namespace qv
