#pragma once
// The sequence reference: plays another sequence within the action's own time span (to its end, for a
// set duration, or repeated), optionally standing items in for others. Each item map names a receiving
// item ("from") and an item written by the referenced sequence ("to"): while the actions of the
// referenced sequence run, "to" is linked onto "from", so a walk cycle written once for one character
// plays for another. The schedule expands the reference and applies the maps around its actions.

#include "anim/gen_actions.h"
#include "model/object_handle.h"

#include <string>
#include <vector>

namespace qv {

class TAnimationElmAwareItem;
class TSeqRefAniAction;

// The window frame of the map editor (registered by the user interface).
inline constexpr const char* kSeqRefMapsFrame = "TfrmeSeqRefMapsWindow";

// The referenced sequence (stored by name as "sequence"), the duration and the loop flag.
class TSeqRefAniActionMainData : public TAniActionMainData {
public:
    using TAniActionMainData::TAniActionMainData;
    void CreateChildren() override;
    // The row shows the sequence's present name (renamed, or none once deleted).
    void PrepareValues() override;
    void ChildEdited(int index, std::string& text, bool& accept) override;
    void ChildValueSet(int index, bool byUser) override;
    void Exchange(TKQXMLElement& element, bool loading) override;

    std::string sequence;
    int32_t duration = -1; // -1: to the end of the referencing span
    bool loop = false;
};

// "from" and "to" as the map's property rows.
class TSeqRefMapData : public TQVXObjectData {
public:
    TSeqRefMapData(TQVXObject* owner, TQVXObjectData* parent);
    void CreateChildren() override;
    void PrepareValues() override;
    void ChildValueSet(int index, bool byUser) override;
    std::string from, to;
};

// One item map of a sequence reference.
class TSeqRefMap : public TAnimationItem {
    QV_PACKAGE_ITEM_CLASS
public:
    void InitItemClass() override;
    void CreateData() override;
    bool NeedsName() const override { return false; }
    bool RepairName() override { return true; }
    // The display text is made of the references, which may hold ":".
    bool ValidateLoaded() override { return true; }
    bool ValidateName(const std::string&, IErrorReceiver*) override { return true; }
    // from " -> " to.
    std::string GetName() const override;
    void ExchangeData(bool loading) override;
    void BindReferences() override { ResolveReferences(); }
    void ElementsRenamedNotice() override;
    TObjectStatus GetStatus() const override;

    TSeqRefAniAction* Action() const;
    TAnimationElmAwareItem* From() const;
    TAnimationElmAwareItem* To() const;
    // The texts as stored (refreshed from the bound items).
    std::string FromText() const;
    std::string ToText() const;
    void SetFrom(TAnimationElmAwareItem* item);
    void SetTo(TAnimationElmAwareItem* item);
    // Sets the texts and resolves them.
    void SetTexts(const std::string& from, const std::string& to);
    void ResolveReferences();
    // Both items, "to" link-compatible with "from".
    bool IsComplete() const;

    // The items to link, while both live; none otherwise (no type checks, for every evaluation).
    bool LinkItems(TAnimationElmAwareItem*& from, TAnimationElmAwareItem*& to) const;

private:
    void Bind(TAnimationElmAwareItem* from, TAnimationElmAwareItem* to);
    TSeqRefMapData* data_ = nullptr;
    TObjectHandle from_, to_;
    TAnimationElmAwareItem *fromItem_ = nullptr, *toItem_ = nullptr;
    bool compatible_ = false;
};

class TSeqRefMaps : public TAnimationItems {
    QV_PACKAGE_ITEM_CLASS
public:
    void InitItemClass() override;
    // Edit: the map editor.
    void AfterCreate2() override;
    bool NeedsName() const override { return false; }
    int ChildClassCount() const override { return 1; }
    const TPackageItemClass* ChildClass(int) const override { return &TSeqRefMap::kItemClass; }
    int Count() const { return ChildCount(); }
    TSeqRefMap* At(int i) const { return static_cast<TSeqRefMap*>(ChildAt(i)); }
};

class TSeqRefAniAction : public TCustomGenImpAniAction {
    QV_PACKAGE_ITEM_CLASS
public:
    TSeqRefAniAction();
    // Edit (the map editor) and open the referenced sequence's window.
    void AfterCreate2() override;
    void CreateData() override;
    int ChildClassCount() const override { return 1; }
    const TPackageItemClass* ChildClass(int) const override { return &TSeqRefMaps::kItemClass; }
    bool ReuseExisting(int) const override { return true; }

    int32_t Duration() const override { return Data().duration; }
    bool HasDuration() const override { return true; }
    void Place(int32_t offset, int32_t maxDuration) override;
    // Scheduled only while its sequence exists.
    bool IsActive() const override;
    void Compute(int32_t, double) override {}
    void WriteOutput() override {}
    bool GetSequenceReference(TAniSeqRefInfo& info) const override;
    void LinkMaps() override;
    void UnlinkMaps() override;
    void ResolveReferences() override;
    // Resolves the stored name; one that does not resolve is reported and cleared.
    void BindReferences() override;
    void ExchangeData(bool loading) override;
    void ElementsRenamedNotice() override;
    TObjectStatus GetStatus() const override;
    void GetInfoLines(std::vector<TInfoLine>& lines) const override;

    TSeqRefAniActionMainData& Data() const { return static_cast<TSeqRefAniActionMainData&>(Main()); }
    TSeqRefMaps& Maps() const { return *maps_; }

    // ---- The referenced sequence ----
    // None when unset or gone.
    TSequence* Sequence() const;
    // Its present reference text ("sequence", "animation:sequence" or "package:animation:sequence"),
    // or empty once the sequence was deleted.
    std::string SequenceName() const;
    // Refused (false, nothing changed) when `sequence` would make the action's sequence play itself.
    // None clears the reference.
    bool SetSequence(TSequence* sequence);
    // By reference text; false when it does not resolve or would be circular. Empty clears.
    bool SetSequenceByName(const std::string& text);
    // True when playing `sequence` here would reach the action's own sequence again.
    bool WouldBeCircular(const TSequence* sequence) const;

    // ---- Duration (-1: to the end of the referencing span) and loop ----
    // Below -1: -1; longer than the gap to the next action: shortened to it.
    void SetDuration(int32_t duration);
    void SetLoop(bool on);
    bool Loop() const { return Data().loop; }

    // ---- Maps ----
    // A new map of the two items; refused (none, `error` set to the message key) when an item is missing,
    // "to" cannot be linked onto "from", or another map uses either item already.
    TSeqRefMap* AddMap(TAnimationElmAwareItem* from, TAnimationElmAwareItem* to, int* error = nullptr);
    // The message key that refuses a map of these items (ignoring `except`); -1 when it is fine.
    int CheckMap(const TAnimationElmAwareItem* from, const TAnimationElmAwareItem* to,
                 const TSeqRefMap* except = nullptr) const;
    void DeleteMap(TSeqRefMap& map);

protected:
    TAniActionMainData& CreateMainData() override;

private:
    friend class TSeqRefAniActionMainData;
    TSeqRefMaps* maps_ = nullptr;
    TObjectHandle sequence_;
    std::vector<TAnimationElmAwareItem*> linked_;
};

// Registers the sequence reference with the action class manager at its rank.
void RegisterSeqRefAction();

} // namespace qv
