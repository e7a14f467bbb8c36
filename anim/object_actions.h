#pragma once
// Actions on whole items. The object-init action holds a stored value for every enabled element of its
// target item and writes them all at each evaluation. The object-follow action copies the elements of a
// source item into the matching elements of its target: an element of the target matches the source's
// element with the same path after the item name ("Ann.joint.Neck.angle.x" follows
// "Bob.joint.Neck.angle.x"); target elements the source lacks are left alone. Following is a calculating
// action: after its end the target holds the values the source had at the end time.

#include "anim/gen_actions.h"
#include "model/object_handle.h"

#include <string>
#include <vector>

namespace qv {

class TAnimationElmAwareItem;
class TObjAniAction;

// The window frames of the values editor and the follow maps editor (registered by the user interface).
inline constexpr const char* kObjInitValuesFrame = "TfrmeObjInitValuesWindow";
inline constexpr const char* kObjFollowMapsFrame = "TfrmeObjFollowMapsWindow";
class TObjFollowAniAction;
class TObjInitAniAction;

// The target (and, following, the source and the duration), stored as attributes.
class TObjAniActionData : public TAniActionMainData {
public:
    TObjAniActionData(TQVXObject* owner, bool follow, TQVXObjectData* parent);
    void CreateChildren() override;
    void PrepareValues() override;
    void ChildEdited(int index, std::string& text, bool& accept) override;
    void ChildValueSet(int index, bool byUser) override;
    void Exchange(TKQXMLElement& element, bool loading) override;

    std::string target, source;
    int32_t duration = -1; // following only; -1: non-stop

private:
    bool follow_;
};

class TObjInitAniActionData : public TObjAniActionData {
public:
    TObjInitAniActionData(TQVXObject* owner, TQVXObjectData* parent)
        : TObjAniActionData(owner, false, parent) {}
};
class TObjFollowAniActionData : public TObjAniActionData {
public:
    TObjFollowAniActionData(TQVXObject* owner, TQVXObjectData* parent)
        : TObjAniActionData(owner, true, parent) {}
};

// The base of both: the target item, resolved by name within the animation.
class TObjAniAction : public TCustomGenImpAniAction {
public:
    static const TQVXClassInfo kClass;
    const TQVXClassInfo& ClassInfo() const override { return kClass; }
    ~TObjAniAction() override;

    void CreateData() override;
    bool ReuseExisting(int) const override { return true; }
    int ChildClassCount() const override { return 1; }
    // Scheduled only while its target exists.
    bool IsActive() const override;
    void Compute(int32_t, double) override {}
    // Resolves the items and rebuilds the entries.
    void ResolveReferences() override;
    void BindReferences() override { ResolveReferences(); }
    void ExchangeData(bool loading) override;
    void ElementsRenamedNotice() override;
    TObjectStatus GetStatus() const override;
    void GetInfoLines(std::vector<TInfoLine>& lines) const override;

    TObjAniActionData& Data() const { return static_cast<TObjAniActionData&>(Main()); }
    TAnimationElmAwareItem* Target() const;
    // The present reference text, or empty once the item was deleted.
    std::string TargetName() const;
    void SetTarget(TAnimationElmAwareItem* item);
    // By reference text; false when it does not resolve (empty clears).
    bool SetTargetByName(const std::string& text);
    // Makes the entries fit the items again.
    virtual void Rebuild() = 0;

protected:
    // The child container of the kind, made with the action.
    virtual void AddContainer() = 0;
    virtual void ResolveItems();
    TObjectHandle target_;
};

// ---- Object-init -----------------------------------------------------------------------------------------

class TObjInitValueData : public TQVXObjectData {
public:
    TObjInitValueData(TQVXObject* owner, TQVXObjectData* parent);
    void CreateChildren() override;
    bool IsChildVisible(int index) const override;
    void ChildEdited(int index, std::string& text, bool& accept) override;
    void ChildValueSet(int index, bool byUser) override;

    bool apply = true;
    double value = 0.0;
    bool valueBool = false;

private:
    bool lastApply_ = true;
    std::string lastText_;
};

// The stored value of one element of the target.
class TObjInitValue : public TAnimationItem {
    QV_PACKAGE_ITEM_CLASS
public:
    void InitItemClass() override;
    // Copy from current, copy from rest, apply.
    void AfterCreate2() override;
    void CreateData() override;
    bool NeedsName() const override { return false; }
    bool RepairName() override { return true; }
    bool ValidateLoaded() override { return true; }
    bool ValidateName(const std::string&, IErrorReceiver*) override { return true; }
    // The element's path, or "?" when unresolved.
    std::string GetName() const override;
    void ExchangeData(bool loading) override;
    void ElementRemovedNotice(TAniElm& element) override;
    void ElementsRenamedNotice() override;

    TObjInitValueData& Data() const { return *data_; }
    TAniElm* Element() const { return element_; }
    const std::string& Path() const { return path_; }
    void SetElement(TAniElm* element);
    void Resolve();
    bool Apply() const { return data_->apply; }
    void SetApply(bool on);
    double Value() const { return data_->value; }
    bool BoolValue() const { return data_->valueBool; }
    // Sets the stored value (analogue, or binary when not 0).
    void SetStored(double value);
    void CopyFromCurrent();
    void CopyFromRest();
    // Writes the stored value into the element now.
    void ApplyNow();
    // The value as written to the file: four decimals, or "true"/"false" for a binary element.
    std::string ValueText() const;
    void SetValueText(const std::string& text);

private:
    friend class TObjInitAniAction;
    void Write(const IAniElmHost* host) const;
    void Changed();
    TObjInitValueData* data_ = nullptr;
    TAniElm* element_ = nullptr;
    std::string path_;
};

class TObjInitValues : public TAnimationItems {
    QV_PACKAGE_ITEM_CLASS
public:
    void InitItemClass() override;
    // Edit values: the values editor.
    void AfterCreate2() override;
    int ChildClassCount() const override { return 1; }
    const TPackageItemClass* ChildClass(int) const override { return &TObjInitValue::kItemClass; }
    int Count() const { return ChildCount(); }
    TObjInitValue* At(int i) const { return static_cast<TObjInitValue*>(ChildAt(i)); }
};

class TObjInitAniAction : public TObjAniAction {
    QV_PACKAGE_ITEM_CLASS
public:
    // Edit values, and the value commands on every value.
    void AfterCreate2() override;
    const TPackageItemClass* ChildClass(int) const override { return &TObjInitValues::kItemClass; }
    void WriteOutput() override;
    // No target: no values. Otherwise one per enabled element of the target (with its sub-items), in
    // element order; existing values are kept, new ones take the element's current value.
    void Rebuild() override;
    TObjInitValues& Values() const { return *values_; }
    TObjInitValue* FindValue(const TAniElm& element) const;

    // The commands on every value.
    void CopyValuesFromCurrent();
    void CopyValuesFromRest();
    void ApplyValues();

protected:
    TAniActionMainData& CreateMainData() override;
    void AddContainer() override { values_ = &AddChild<TObjInitValues>(); }

private:
    TObjInitValues* values_ = nullptr;
};

// ---- Object-follow ---------------------------------------------------------------------------------------

class TObjFollowMapData : public TQVXObjectData {
public:
    TObjFollowMapData(TQVXObject* owner, TQVXObjectData* parent);
    void CreateChildren() override;
    void ChildValueSet(int index, bool byUser) override;
    bool apply = true;
};

// A target element and the source element it follows.
class TObjFollowMap : public TAnimationItem {
    QV_PACKAGE_ITEM_CLASS
public:
    void InitItemClass() override;
    void CreateData() override;
    bool NeedsName() const override { return false; }
    bool RepairName() override { return true; }
    bool ValidateLoaded() override { return true; }
    bool ValidateName(const std::string&, IErrorReceiver*) override { return true; }
    // source path " -> " target path, "?" for a side unresolved.
    std::string GetName() const override;
    void ExchangeData(bool loading) override;
    void ElementRemovedNotice(TAniElm& element) override;
    void ElementsRenamedNotice() override;

    TAniElm* Source() const { return source_; }
    TAniElm* Target() const { return target_; }
    void Set(TAniElm* source, TAniElm* target);
    void Resolve();
    bool Apply() const { return data_->apply; }
    void SetApply(bool on);

private:
    TObjFollowMapData* data_ = nullptr;
    TAniElm *source_ = nullptr, *target_ = nullptr;
    std::string sourcePath_, targetPath_;
};

class TObjFollowMaps : public TAnimationItems {
    QV_PACKAGE_ITEM_CLASS
public:
    void InitItemClass() override;
    int ChildClassCount() const override { return 1; }
    const TPackageItemClass* ChildClass(int) const override { return &TObjFollowMap::kItemClass; }
    int Count() const { return ChildCount(); }
    TObjFollowMap* At(int i) const { return static_cast<TObjFollowMap*>(ChildAt(i)); }
};

class TObjFollowAniAction : public TObjAniAction {
    QV_PACKAGE_ITEM_CLASS
public:
    TObjFollowAniAction();
    // Edit values: the maps editor.
    void AfterCreate2() override;
    const TPackageItemClass* ChildClass(int) const override { return &TObjFollowMaps::kItemClass; }
    int32_t Duration() const override { return Data().duration; }
    bool HasDuration() const override { return true; }
    void Place(int32_t offset, int32_t maxDuration) override;
    // Captures the source values of the time (the end time once the action has ended) ...
    void Compute(int32_t duration, double t) override;
    // ... and writes the captured values, so an ended action holds the source's values at its end.
    void WriteOutput() override;
    TAniResult Result() const override;
    void SetResult(const TAniResult& result) override;
    // No target or no source: no maps. Otherwise a map per enabled target element whose path after the
    // item name names an enabled element of the source.
    void Rebuild() override;
    TObjectStatus GetStatus() const override;
    void GetInfoLines(std::vector<TInfoLine>& lines) const override;

    TObjFollowMaps& Maps() const { return *maps_; }
    // The maps changed (apply flags): the evaluation's list is made again.
    void MapsChanged() { pairsValid_ = false; }
    TAnimationElmAwareItem* Source() const;
    std::string SourceName() const;
    void SetSource(TAnimationElmAwareItem* item);
    bool SetSourceByName(const std::string& text);
    // Below -1: -1; longer than the gap to the next action: shortened to it.
    void SetDuration(int32_t duration);

protected:
    TAniActionMainData& CreateMainData() override;
    void AddContainer() override { maps_ = &AddChild<TObjFollowMaps>(); }
    void ResolveItems() override;

private:
    // What an evaluation copies: the applied maps with both elements.
    struct TPair {
        TAniElm *source, *target;
        bool analogue, targetAnalogue;
    };
    const std::vector<TPair>& Pairs();
    TObjFollowMaps* maps_ = nullptr;
    std::vector<TPair> pairs_;
    bool pairsValid_ = false;
    TObjectHandle source_;
    // The captures of the latest computations: the schedule may hand an earlier one back (SetResult).
    static constexpr int kHistory = 64;
    std::vector<std::vector<double>> history_;
    int64_t generation_ = 0;
    int current_ = -1;
};

// Registers both with the action class manager at their ranks.
void RegisterObjectActions();

} // namespace qv
