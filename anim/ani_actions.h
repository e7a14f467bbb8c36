#pragma once
// Animation actions: timed pieces of behaviour on a channel. Each starts at an offset within its
// sequence, lasts a duration (none for instant actions, the rest of the sequence when non-stop), and at
// every evaluation computes a result at its local time and writes it into its output element. The kinds
// of actions register their classes with the action class manager; a channel's action container creates
// its children through it when it loads.

#include "anim/animation_items.h"
#include "model/object_data.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qv {

class TAniActions;
class TChannel;
class TSequence;
class IWorkspace;

// How the schedule treats an action.
enum TAniEvalKind : uint8_t { aekOrdinary = 0, aekCalculating = 1, aekSequenceRef = 2 };

// Name, enabled and offset, stored as attributes of the action's element.
class TAniActionMainData : public TQVXObjectData {
public:
    TAniActionMainData(TQVXObject* owner, TQVXObjectData* parent);
    void CreateChildren() override;
    void ChildEdited(int index, std::string& text, bool& accept) override;
    void ChildValueSet(int index, bool byUser) override;
    virtual void Exchange(TKQXMLElement& element, bool loading);

    std::string name;
    bool enabled = true;
    int32_t offset = 0;
};

// What a sequence-reference action tells the schedule.
struct TAniSeqRefInfo {
    TSequence* sequence = nullptr; // none: the referenced sequence is missing
    int32_t duration = -1;         // the action's own duration; -1: to the end of the referencing span
    bool repeat = false;
};

// A computed result, saved and restored when the schedule reuses it.
struct TAniResult {
    double analogue = 0.0;
    bool binary = false;
};

class TAniAction : public TAnimationItem {
public:
    static const TQVXClassInfo kClass;
    const TQVXClassInfo& ClassInfo() const override { return kClass; }

    // The evaluation order holds the action: it is rebuilt once the action is gone.
    ~TAniAction() override;
    void InitItemClass() override;
    void CreateData() override;
    std::string GetName() const override { return main_->name; }
    void ExchangeData(bool loading) override;
    bool ValidateName(const std::string& text, IErrorReceiver* receiver) override;
    bool RepairName() override;

    TAniActionMainData& Main() const { return *main_; }
    TSequence* GetSequence() const;
    TChannel* GetChannel() const;
    TAniActions* Container() const;
    TAniEvalKind EvalKind() const { return evalKind_; }
    // The animation evaluating the action: set by the schedule while it applies actions (so writing an
    // output does not search the tree every frame), else the animation above the action.
    IAniElmHost* EvaluationHost() const { return evaluationHost_ ? evaluationHost_ : GetAnimation(); }
    void SetEvaluationHost(IAniElmHost* host) { evaluationHost_ = host; }
    int32_t Offset() const { return main_->offset; }
    bool Enabled() const { return main_->enabled; }
    void SetEnabled(bool on);
    void SetOffset(int32_t offset);
    void SetName(const std::string& name) { main_->name = name; }

    // ---- What kinds say ----
    // The stored duration; -1 for non-stop, 0 for kinds without a duration.
    virtual int32_t Duration() const { return 0; }
    virtual bool HasDuration() const { return false; }
    virtual bool IsInstant() const { return false; }
    virtual void Place(int32_t offset, int32_t maxDuration);
    virtual void AttachToChannel() {}
    virtual void AfterUserCreate(IWorkspace*) {}
    // Enabled, on an enabled channel.
    virtual bool IsActive() const;
    // Calculating kinds stop at their end: min(t, offset + duration) unless non-stop.
    virtual double ClipTime(double t) const;
    virtual void Compute(int32_t duration, double t) = 0;
    virtual void WriteOutput() = 0;
    virtual void CollectElements(std::vector<TAniElm*>& /*list*/) const {}
    virtual void ResolveReferences() {}
    virtual TAniResult Result() const { return {}; }
    virtual void SetResult(const TAniResult&) {}
    // The element WriteOutput writes (none when it writes nothing) and the ones Compute reads (the target
    // among them), when the action touches nothing else and its result depends only on those and the
    // time. The schedule then replays an ended calculating action from just the actions it depends on.
    // False: the action may read or write anything.
    virtual bool PlainAccess(TAniElm*& /*written*/, TAniElm* (&/*read*/)[3]) const { return false; }
    // Sequence references: the sequence they play; false for every other kind.
    virtual bool GetSequenceReference(TAniSeqRefInfo&) const { return false; }
    // Sequence references apply and remove their item maps around the actions they play.
    virtual void LinkMaps() {}
    virtual void UnlinkMaps() {}

    // The duration, or for non-stop actions the rest of the sequence.
    int32_t EffectiveDuration() const;
    // The next action's offset minus this one's; -1 for the channel's last action.
    int32_t GapToNext() const;
    bool CanMoveUp() const;
    bool CanMoveDown() const;
    bool MoveUp();
    bool MoveDown();
    // To `channel` (the same when none) at `offset`, before `before` when given.
    void MoveTo(TChannel* channel, int32_t offset, TAniAction* before);
    // Resolves references, re-sorts the channel, and asks for an update.
    void Changed(bool resolve, bool reorder);
    using TQVXObject::Changed;

protected:
    // Kinds create a main data record of their own; the base one by default.
    virtual TAniActionMainData& CreateMainData();
    TAniEvalKind evalKind_ = aekOrdinary;
    IAniElmHost* evaluationHost_ = nullptr;

private:
    TAniActionMainData* main_ = nullptr;
};

// The outcome of a placement check: the caption key of the failure, or -1.
struct TAniPlacement {
    bool ok = false;
    int32_t gap = -1;
    int messageKey = -1;
};

class TAniActions : public TAnimationItems {
    QV_PACKAGE_ITEM_CLASS
public:
    void InitItemClass() override;
    // "New" with one entry per registered kind.
    void AfterCreate2() override;
    int ChildClassCount() const override;
    const TPackageItemClass* ChildClass(int index) const override;
    // Same-offset instant actions keep the user's order across saving and loading.
    bool KeepDocumentOrder() const override { return true; }
    // Action names are unique in the whole sequence.
    bool IsNameFree(const TQVXObject* excluded, const std::string& name) const override;

    int Count() const { return ChildCount(); }
    TAniAction* At(int i) const { return static_cast<TAniAction*>(ChildAt(i)); }
    TChannel* GetChannel() const;
    int32_t SequenceLength() const;

    TAniPlacement ValidatePlacement(int32_t offset, int32_t requiredDuration, const TAniAction* moving,
                                    const TAniAction* before) const;
    // No offset: after the end of the last action (0 in an empty channel).
    TAniAction& CreateAction(IWorkspace* workspace, const TPackageItemClass& cls, int32_t maxDuration,
                             TAniAction* before, std::optional<int32_t> offset = std::nullopt);
    // Earliest first; equal offsets keep their order. Marks the schedule dirty.
    void SortByOffset();
    TAniAction* FindAtOffset(int32_t offset, const TAniAction* except) const;
    void DeleteAction(TAniAction& action);
    void DeleteAll();
    // The tree's "New" entry of a kind: after the channel's last action, with no duration limit. Refused
    // with a message (none: created) where that place is not on the timeline, e.g. after a non-stop action.
    TAniAction* NewActionAtEnd(IWorkspace* workspace, const TPackageItemClass& cls);
};

// The action classes in their fixed menu order, found by their XML element names. Each kind of the
// program registers at its own rank, so the list keeps its order whichever kinds are built in and in
// whatever order they register; classes without a rank follow in registration order.
inline constexpr int kAniUnranked = 1000;
class TAniActionClassManager {
public:
    void Register(const TPackageItemClass& cls, int rank = kAniUnranked);
    void Unregister(const TPackageItemClass& cls);
    int Count() const { return static_cast<int>(classes_.size()); }
    const TPackageItemClass* At(int i) const { return classes_[static_cast<size_t>(i)]; }
    const TPackageItemClass* Find(const std::string& xmlName) const;

private:
    std::vector<const TPackageItemClass*> classes_;
    std::vector<int> ranks_;
};

TAniActionClassManager& AniActionClasses();

} // namespace qv
