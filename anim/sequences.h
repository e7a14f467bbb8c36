#pragma once
// Sequences and channels. A sequence is a timeline of fixed length made of parallel channels; each
// channel holds a row of actions that do not overlap in time, and default targets that new actions on
// it take. Actions that start at the same time are applied in channel order, so a later channel wins.

#include "anim/ani_actions.h"
#include "model/object_handle.h"

#include <string>
#include <unordered_map>
#include <vector>

namespace qv {

class TChannels;
class TSequence;

// Name, Duration (values up to 0 become 1) and NonStop.
class TSequenceData : public TQVXObjectData {
public:
    TSequenceData(TSequence* sequence, TQVXObjectData* parent);
    void CreateChildren() override;
    void ChildEdited(int index, std::string& text, bool& accept) override;
    void ChildValueSet(int index, bool byUser) override;

private:
    TSequence* sequence_;
};

class TSequence : public TAnimationItem {
    QV_PACKAGE_ITEM_CLASS
public:
    void InitItemClass() override;
    void CreateData() override;
    void PrepareWindowState(TQVXWindowState& state) override;
    std::string GetName() const override { return name_; }
    bool RepairName() override;
    void ExchangeData(bool loading) override;
    int ChildClassCount() const override { return 1; }
    const TPackageItemClass* ChildClass(int index) const override;
    bool ReuseExisting(int) const override { return true; }

    void SetName(const std::string& name) { name_ = name; }
    int32_t Length() const { return length_; }
    bool NonStop() const { return nonStop_; }
    // Values up to 0 become 1; the schedule is rebuilt.
    void SetLength(int32_t length);
    void SetNonStop(bool on);
    TChannels& Channels() const;

    // Action names are unique across all channels of the sequence.
    bool IsActionNameFree(const std::string& name, const TQVXObject* excluded) const;
    std::string UniqueActionName(const std::string& base, const TQVXObject* excluded) const;
    // By offset, then channel position, then position in the channel; only of `cls` when given.
    void ActionsInTimeOrder(std::vector<TAniAction*>& list, const TQVXClassInfo* cls = nullptr) const;
    struct TCounts {
        int channels = 0, actions = 0;
    };
    TCounts Counts() const;
    // The length or non-stop flag changed.
    void StructureChanged();
    // The names gathered while loading go: a large sequence's would outlive the load otherwise.
    void AfterLoad() override;

    std::string& NameField() { return name_; }
    int32_t& LengthField() { return length_; }
    bool& NonStopField() { return nonStop_; }

private:
    std::string name_;
    int32_t length_ = 4000;
    bool nonStop_ = true;
    // While the package loads: the actions' upper-cased names and how many bear each, kept while no
    // action is read, renamed, made or freed (ActionNamesEpoch).
    mutable std::unordered_map<std::string, int> loadNames_;
    mutable uint64_t loadNamesEpoch_ = 0;
};

// Counts reads, repairs, creations and deletions of actions: the names gathered for a loading sequence
// are good while it stays.
uint64_t ActionNamesEpoch();
void ActionNamesChanged();

class TSequences : public TAnimationItems {
    QV_PACKAGE_ITEM_CLASS
public:
    int ChildClassCount() const override { return 1; }
    const TPackageItemClass* ChildClass(int) const override { return &TSequence::kItemClass; }
    TPackageItem* NewItem(IWorkspace* workspace) override;

    // Last child; a length other than 0 replaces the configured one, a given name is made unique.
    TSequence& CreateSequence(IWorkspace* workspace, bool show, int32_t length = 0,
                              const std::string& name = {}, bool withChannels = true);
    void DeleteSequence(TSequence& sequence);
    int Count() const { return ChildCount(); }
    TSequence* At(int i) const { return static_cast<TSequence*>(ChildAt(i)); }
    TSequence* Find(const std::string& name) const;
};

// Name and Enabled; the three default targets as their paths.
class TChannelData : public TQVXObjectData {
public:
    TChannelData(TChannel* channel, TQVXObjectData* parent);
    void CreateChildren() override;
    void ChildEdited(int index, std::string& text, bool& accept) override;
    void ChildValueSet(int index, bool byUser) override;

private:
    TChannel* channel_;
};

class TChannel : public TAnimationItem {
    QV_PACKAGE_ITEM_CLASS
public:
    void InitItemClass() override;
    void CreateData() override;
    std::string GetName() const override { return name_; }
    bool RepairName() override;
    void ExchangeData(bool loading) override;
    void BindReferences() override { ResolveReferences(); }
    int ChildClassCount() const override { return 1; }
    const TPackageItemClass* ChildClass(int) const override { return &TAniActions::kItemClass; }
    bool ReuseExisting(int) const override { return true; }
    void ElementRemovedNotice(TAniElm& element) override;
    void ElementsRenamedNotice() override;
    void Notice(int code, TQVXObject* about, TQVXObject* sender) override;

    void SetName(const std::string& name) { name_ = name; }
    TSequence* GetSequence() const { return FindAncestorOfClass<TSequence>(); }
    TAniActions& Actions() const { return *FindChildOfClass<TAniActions>(); }
    bool Enabled() const { return enabled_; }
    void SetEnabled(bool on);
    void SortActions() { Actions().SortByOffset(); }
    // An analogue element becomes the default analogue target, a binary one the binary target.
    void SetDefaultTarget(TAniElm& element);
    // Picks the default analogue or binary target in the element list dialog (the placeholder unbinds
    // it); true when it changed.
    bool ChooseDefaultTarget(bool binary);
    void SetDefaultObjectTarget(TQVXObject* item, const std::string& path);
    void ResolveReferences();
    // Before `before` (a sibling), or last when none.
    void MoveInto(TChannel* before);

    TAniElm* DefAnaTarget() const { return defAna_; }
    TAniElm* DefBinTarget() const { return defBin_; }
    TQVXObject* DefObjTarget() const { return defObj_.Get(); }
    const std::string& DefAnaTargetPath() const { return defAnaPath_; }
    const std::string& DefBinTargetPath() const { return defBinPath_; }
    const std::string& DefObjTargetPath() const { return defObjPath_; }

private:
    friend class TChannelData;
    void Touched();

    std::string name_;
    bool enabled_ = true;
    std::string defAnaPath_, defBinPath_, defObjPath_;
    TAniElm* defAna_ = nullptr;
    TAniElm* defBin_ = nullptr;
    TObjectHandle defObj_;
};

class TChannels : public TAnimationItems {
    QV_PACKAGE_ITEM_CLASS
public:
    int ChildClassCount() const override { return 1; }
    const TPackageItemClass* ChildClass(int) const override { return &TChannel::kItemClass; }
    TPackageItem* NewItem(IWorkspace* workspace) override;

    // n channels (none when n < 1), named from `names` where given; the last one (or the first).
    TChannel* CreateChannels(IWorkspace* workspace, int n, bool returnFirst, bool show,
                             const std::vector<std::string>& names = {});
    void DeleteChannel(TChannel& channel);
    int Count() const { return ChildCount(); }
    TChannel* At(int i) const { return static_cast<TChannel*>(ChildAt(i)); }
    int ActionCount() const;
};

// Item notices that channels react to: `about` is the item that was deleted or renamed.
enum : int { kNoticeAniItemDeleted = 40, kNoticeAniItemRenamed = 41 };

} // namespace qv
