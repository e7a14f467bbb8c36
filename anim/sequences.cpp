/*
 * Implements sequences, their channel lists and channels: creating them, naming them, exchanging
 * them with XML, deleting them and linking a channel to its default targets. Changes that affect
 * timing end in ScheduleChanged, which marks the owning animation's schedule dirty and asks it to
 * update. Action names are checked and made unique across all channels of a sequence. While an
 * auto-attaching package loads, IsActionNameFree counts each sequence's names once per value of
 * the global epoch instead of scanning for every check. Analogue and binary defaults resolve
 * through the animation's elements, object targets through the package manager.
 */
#include "anim/sequences.h"

#include "anim/animation.h"
#include "anim/element_chooser.h"
#include "anim/element_registry.h"
#include "anim/sequence_window_state.h"
#include "app/language.h"
#include "app/message_keys.h"
#include "foundation/numconv.h"
#include "foundation/text_utils.h"
#include "foundation/xml_document.h"
#include "model/deferred_codes.h"
#include "model/package.h"
#include "model/package_manager.h"
#include "model/project_questions.h"
#include "model/xml_omit.h"

#include <algorithm>

namespace qv {

namespace {

const TNameRecord kSequencesName{"sequences", mkSeqs};
const TNameRecord kSequenceName{"sequence", mkSeq};
const TNameRecord kChannelsName{"channels", mkChannels};
const TNameRecord kChannelName{"channel", mkChannel};

// An object outside any animation gets no notice.
void ScheduleChanged(const TQVXObject& object) {
    if (IAniElmHost* host = AnimationOf(object)) {
        host->MarkScheduleDirty();
        host->RequestUpdate();
    }
}

// The typed name is trimmed in place, and the owner's ValidateName (with no error receiver) may
// lower `accept`; the result is `accept` as it ends up.
bool RefuseTakenName(TQVXObject* owner, std::string& text, bool& accept) {
    text = Trim(text);
    if (owner && !owner->ValidateName(text, nullptr)) accept = false;
    return accept;
}

} // namespace

const TQVXClassInfo TSequences::kClass{
    .className = "TSequences", .base = &TAnimationItems::kClass, .nameRecord = &kSequencesName};
const TPackageItemClass TSequences::kItemClass{&TSequences::kClass, "sequences",
                                               &AddPackageItemOf<TSequences>};
const TQVXClassInfo TSequence::kClass{.className = "TSequence",
                                      .base = &TAnimationItem::kClass,
                                      .nameRecord = &kSequenceName,
                                      .windowFrameClass = "TFrmeSequenceWindow",
                                      .windowState = &MakeSequenceWindowState};
const TPackageItemClass TSequence::kItemClass{&TSequence::kClass, "sequence", &AddPackageItemOf<TSequence>};
const TQVXClassInfo TChannels::kClass{
    .className = "TChannels", .base = &TAnimationItems::kClass, .nameRecord = &kChannelsName};
const TPackageItemClass TChannels::kItemClass{&TChannels::kClass, "channels", &AddPackageItemOf<TChannels>};
const TQVXClassInfo TChannel::kClass{
    .className = "TChannel", .base = &TAnimationItem::kClass, .nameRecord = &kChannelName};
const TPackageItemClass TChannel::kItemClass{&TChannel::kClass, "channel", &AddPackageItemOf<TChannel>};

// ---- Sequence -------------------------------------------------------------------------------------------

TSequenceData::TSequenceData(TSequence* sequence, TQVXObjectData* parent)
    : TQVXObjectData(sequence, dkCategory, {}, 0, mkMain, parent), sequence_(sequence) {}

// The row order is relied on: ChildEdited and ChildValueSet treat index 0 as the name.
void TSequenceData::CreateChildren() {
    AddValue(mkName, &sequence_->NameField());
    AddValue(mkDuration, &sequence_->LengthField());
    AddValue(mkNonStop, &sequence_->NonStopField());
}

void TSequenceData::ChildEdited(int index, std::string& text, bool& accept) {
    if (index == 0) RefuseTakenName(Owner(), text, accept);
}

// Any other row (length or non-stop) re-applies the length through SetLength, which raises values
// below 1 to 1 and reports a structure change so the schedule is rebuilt.
void TSequenceData::ChildValueSet(int index, bool) {
    if (index == 0) {
        sequence_->TQVXObject::Changed();
        return;
    }
    sequence_->SetLength(sequence_->Length());
}

void TSequence::InitItemClass() {
    TAnimationItem::InitItemClass();
    deleteCode_ = dcDeleteSequence;
}

// Only a sequence window state takes the package settings; they supply the default step used by
// InitState and Exchange.
void TSequence::PrepareWindowState(TQVXWindowState& state) {
    if (auto* sequence = dynamic_cast<TSequenceWindowState*>(&state)) sequence->settings = SettingsOf(*this);
}

// The channel list exists before the data rows; the length starts at the settings' default and the
// name is then made unique.
void TSequence::CreateData() {
    AddChild<TChannels>();
    RootData().AddTyped<TSequenceData>(this);
    length_ = SettingsOf(*this).SeqDefLength();
    RepairName();
}

// A blank name falls back to the localized key text for a sequence. Without a parent the trimmed
// base is kept as is; with one, the parent's MakeUniqueName writes the result into name_.
bool TSequence::RepairName() {
    const TPackageItem* parent = ParentItem();
    std::string base = Trim(name_);
    if (base.empty()) base = KeyText(mkSeq);
    if (!parent) {
        name_ = base;
        return true;
    }
    return parent->MakeUniqueName(this, &base, name_, true, !Trim(name_).empty());
}

const TPackageItemClass* TSequence::ChildClass(int) const {
    return &TChannels::kItemClass;
}

// The length defaults to 4000, and a loaded length of zero or less becomes 1, the same floor
// SetLength keeps.
void TSequence::ExchangeData(bool loading) {
    TAnimationItem::ExchangeData(loading);
    TKQXMLElement* e = Element();
    if (!e) return;
    e->ExchangeStr("name", "", false, loading, name_);
    e->ExchangeInt("duration", 4000, false, loading, length_);
    e->ExchangeBool("nonStop", true, false, loading, nonStop_);
    if (loading && length_ <= 0) length_ = 1;
}

void TSequence::SetLength(int32_t length) {
    length_ = length <= 0 ? 1 : length;
    StructureChanged();
}

void TSequence::SetNonStop(bool on) {
    nonStop_ = on;
    StructureChanged();
}

void TSequence::StructureChanged() {
    MarkPackageModified();
    TQVXObject::Changed();
    ScheduleChanged(*this);
}

// Dereferences the first channel list child without a check; CreateData adds one to every new
// sequence.
TChannels& TSequence::Channels() const {
    return *FindChildOfClass<TChannels>();
}

namespace {
// Starts at 1 so that 0, stored by AfterLoad and by the release of another sequence's names, never
// equals it and always forces a fresh gather.
uint64_t actionNamesEpoch = 1;
} // namespace

uint64_t ActionNamesEpoch() {
    return actionNamesEpoch;
}

// Every increment invalidates the gathered name counts of every sequence at once.
void ActionNamesChanged() {
    ++actionNamesEpoch;
}

bool TSequence::IsActionNameFree(const std::string& name, const TQVXObject* excluded) const {
    const TChannels& channels = Channels();
    // While an auto-attaching package loads, loadNames_ maps each upper-cased action name to how
    // many actions bear it. `excluded` is subtracted only when it is an action of this sequence
    // whose present name matches, because it was counted itself. Example: two actions named "Walk"
    // with one of them excluded gives 2 - 1 = 1 bearer, so the name is not free.
    if (const TQVXPackage* package = OwningPackage();
        package && package->Loading() && package->AutoAttach()) {
        // Every loaded action's name is checked: the names are gathered once, not scanned per action.
        if (loadNamesEpoch_ != ActionNamesEpoch()) {
            // Only the sequence being checked keeps its names: a package's items are checked sequence
            // by sequence, and all of a large package's names at once would cost as much as its actions.
            static TObjectHandle lastGathered;
            // The static handle lets only one sequence hold gathered names; moving on to another
            // sequence empties the previous map and zeroes its epoch so it gathers again if asked.
            if (auto* last = lastGathered.As<TSequence>(); last && last != this) {
                last->loadNames_ = {};
                last->loadNamesEpoch_ = 0;
            }
            lastGathered = TObjectHandle(this);
            loadNames_.clear();
            for (int c = 0; c < channels.Count(); ++c) {
                const TAniActions& actions = channels.At(c)->Actions();
                for (int i = 0; i < actions.Count(); ++i)
                    ++loadNames_[UpperCase(actions.At(i)->Main().name)];
            }
            loadNamesEpoch_ = ActionNamesEpoch();
        }
        const auto it = loadNames_.find(UpperCase(name));
        int bearers = it == loadNames_.end() ? 0 : it->second;
        const auto* own = dynamic_cast<const TAniAction*>(excluded);
        if (own && bearers > 0 && own->GetSequence() == this && SameText(own->Main().name, name)) --bearers;
        return bearers == 0;
    }
    // The ordinary path compares case-insensitively with SameText and skips `excluded`.
    for (int c = 0; c < channels.Count(); ++c) {
        const TAniActions& actions = channels.At(c)->Actions();
        for (int i = 0; i < actions.Count(); ++i)
            if (actions.At(i) != excluded && SameText(actions.At(i)->Main().name, name)) return false;
    }
    return true;
}

// The gathered names are freed, and epoch 0 forces a fresh gather should this sequence be checked
// during another load.
void TSequence::AfterLoad() {
    TAnimationItem::AfterLoad();
    loadNames_ = {};
    loadNamesEpoch_ = 0;
}

std::string TSequence::UniqueActionName(const std::string& base, const TQVXObject* excluded) const {
    // The first of base, "base 1", "base 2", ... that is free, found in one pass over the actions: a
    // number beyond the count of actions plus one is never needed.
    const TChannels& channels = Channels();
    // With A actions at most A names can occupy "base 1" to "base A", so one of 1 to A + 1 is
    // always free; `taken` has room for indexes 0 to A + 1 and index 0 is never set.
    const size_t limit = static_cast<size_t>(channels.ActionCount()) + 1;
    std::vector<char> taken(limit + 1, 0); // taken[n]: "base n" is in use
    bool baseTaken = false;
    const size_t prefix = base.size() + 1;
    for (int c = 0; c < channels.Count(); ++c) {
        const TAniActions& actions = channels.At(c)->Actions();
        for (int i = 0; i < actions.Count(); ++i) {
            if (actions.At(i) == excluded) continue;
            const std::string_view name = actions.At(i)->Main().name;
            // A name as long as the base can only be the base itself. Example: base "Move" with
            // actions "Move", "Move 1" and "move 3" sets baseTaken, taken[1] and taken[3], and the
            // result is "Move 2".
            if (name.size() == base.size()) {
                baseTaken = baseTaken || SameText(name, base);
                continue;
            }
            // "base n" as IntToStr writes n >= 1: digits without a leading zero.
            if (name.size() <= prefix || name[base.size()] != ' ' || name[prefix] == '0' ||
                !SameText(name.substr(0, base.size()), base))
                continue;
            size_t n = 0;
            // More than nine digits are skipped so `n` cannot overflow; a non-digit ends the loop
            // with `number` false, and values above `limit` are ignored because they cannot block
            // the search.
            bool number = name.size() - prefix <= 9;
            for (size_t k = prefix; number && k < name.size(); ++k) {
                number = name[k] >= '0' && name[k] <= '9';
                n = n * 10 + static_cast<size_t>(name[k] - '0');
            }
            if (number && n <= limit) taken[n] = 1;
        }
    }
    // The caller gives the name to `excluded`.
    ActionNamesChanged();
    if (!baseTaken) return base;
    size_t n = 1;
    // Stops at or before `limit` by the counting rule above, so `taken` is never read past its
    // end.
    while (taken[n])
        ++n;
    return base + " " + IntToStr(static_cast<int>(n));
}

// Gathers the actions of every channel, or only those of class `cls` when given, then sorts them
// by offset; the stable sort keeps actions with equal offsets in channel order, then in their
// order within the channel. `list` is cleared before it is filled.
void TSequence::ActionsInTimeOrder(std::vector<TAniAction*>& list, const TQVXClassInfo* cls) const {
    struct TKeyed {
        TAniAction* action;
        int channel, index;
    };
    std::vector<TKeyed> keyed;
    const TChannels& channels = Channels();
    for (int c = 0; c < channels.Count(); ++c) {
        const TAniActions& actions = channels.At(c)->Actions();
        for (int i = 0; i < actions.Count(); ++i)
            if (!cls || actions.At(i)->IsA(*cls)) keyed.push_back({actions.At(i), c, i});
    }
    std::stable_sort(keyed.begin(), keyed.end(), [](const TKeyed& a, const TKeyed& b) {
        return a.action->Offset() < b.action->Offset();
    });
    list.clear();
    for (const TKeyed& k : keyed)
        list.push_back(k.action);
}

TSequence::TCounts TSequence::Counts() const {
    return {.channels = Channels().Count(), .actions = Channels().ActionCount()};
}

// ---- Sequences ------------------------------------------------------------------------------------------

TPackageItem* TSequences::NewItem(IWorkspace* workspace) {
    // The question is asked only when the owning animation has no main sequence; a yes makes the
    // new sequence its main one.
    TSequence& sequence = CreateSequence(workspace, true);
    auto* animation = FindAncestorOfClass<TAnimation>();
    if (animation && !animation->MainSequence() &&
        AskYesNo(KeyText(mkThisAnimationHasNoMainSequenceUseThisNewOne)))
        animation->SetMainSequence(&sequence);
    return &sequence;
}

// A length of 0 keeps the default set by CreateData. A given name is made unique and applied only
// when MakeUniqueName succeeds, otherwise the default name stays. With channels, the settings'
// default number is created.
TSequence& TSequences::CreateSequence(IWorkspace* workspace, bool /*show*/, int32_t length,
                                      const std::string& name, bool withChannels) {
    auto& sequence = AddChild<TSequence>();
    if (length != 0) sequence.SetLength(length);
    if (!name.empty()) {
        std::string unique;
        if (MakeUniqueName(&sequence, &name, unique, true, true)) sequence.SetName(unique);
    }
    if (withChannels)
        sequence.Channels().CreateChannels(workspace, SettingsOf(*this).SeqDefNrOfChannels(), false, false);
    MarkPackageModified();
    TQVXObject::Changed();
    ScheduleChanged(*this);
    return sequence;
}

void TSequences::DeleteSequence(TSequence& sequence) {
    // A sequence with another parent is ignored. Channels are deleted from the last one backwards,
    // each through DeleteChannel, which deletes its actions first.
    if (sequence.Parent() != this) return;
    TChannels& channels = sequence.Channels();
    while (channels.Count() > 0)
        channels.DeleteChannel(*channels.At(channels.Count() - 1));
    DeleteChild(&sequence);
    MarkPackageModified();
    TQVXObject::Changed();
    ScheduleChanged(*this);
}

TSequence* TSequences::Find(const std::string& name) const {
    // An empty name returns none without a search.
    return name.empty() ? nullptr : static_cast<TSequence*>(FindChildByName(name, nullptr, true));
}

// ---- Channel --------------------------------------------------------------------------------------------

TChannelData::TChannelData(TChannel* channel, TQVXObjectData* parent)
    : TQVXObjectData(channel, dkCategory, {}, 0, mkMain, parent), channel_(channel) {}

// Rows: 0 name, 1 enabled, 2 analogue default, 3 binary default, 4 object default. The loop runs
// false then true, which places the analogue row at 2 and the binary row at 3, as ChildEdited
// expects. The edit lambda captures the channel, not this data object.
void TChannelData::CreateChildren() {
    AddValue(mkName, &channel_->name_);
    AddValue(mkEnabled, &channel_->enabled_);
    // The default targets are picked in the element list dialog (the row's edit button), never typed.
    for (bool binary : {false, true}) {
        TQVXObjectData& row =
            AddValue(binary ? mkDefBinTarget : mkDefAnaTarget,
                     binary ? &channel_->defBinPath_ : &channel_->defAnaPath_, dfEditButton);
        TChannel* channel = channel_;
        row.SetEditAction([channel, binary](TQVXObjectData&) { channel->ChooseDefaultTarget(binary); });
    }
    AddValue(mkDefObjTarget, &channel_->defObjPath_).SetReadOnly(true);
}

void TChannelData::ChildEdited(int index, std::string& text, bool& accept) {
    if (index == 0) RefuseTakenName(Owner(), text, accept);
    // Text typed into either target row is always refused; those targets change only through the
    // edit button.
    if (index == 2 || index == 3) accept = false;
}

// The enabled row goes through SetEnabled, which re-sorts the actions and reschedules; the other
// rows only report a change.
void TChannelData::ChildValueSet(int index, bool) {
    if (index == 1)
        channel_->SetEnabled(channel_->enabled_);
    else
        channel_->TQVXObject::Changed();
}

void TChannel::InitItemClass() {
    TAnimationItem::InitItemClass();
    deleteCode_ = dcDeleteChannel;
}

void TChannel::CreateData() {
    AddChild<TAniActions>();
    RootData().AddTyped<TChannelData>(this);
    RepairName();
}

bool TChannel::RepairName() {
    const TPackageItem* parent = ParentItem();
    std::string base = Trim(name_);
    if (base.empty()) base = KeyText(mkChannel);
    if (!parent) {
        name_ = base;
        return true;
    }
    return parent->MakeUniqueName(this, &base, name_, true, !Trim(name_).empty());
}

void TChannel::ExchangeData(bool loading) {
    TAnimationItem::ExchangeData(loading);
    TKQXMLElement* e = Element();
    if (!e) return;
    // Paths are refreshed from the bound elements only on save, and after the exchange the
    // optional attributes are passed to OmitIfEmpty.
    if (!loading) {
        // Renames since the last resolution reach the stored paths.
        if (defAna_) defAnaPath_ = defAna_->GetPath();
        if (defBin_) defBinPath_ = defBin_->GetPath();
    }
    e->ExchangeStr("name", "", false, loading, name_);
    e->ExchangeBool("enabled", true, true, loading, enabled_);
    e->ExchangeStr("defAnaTarget", "", true, loading, defAnaPath_);
    e->ExchangeStr("defBinTarget", "", true, loading, defBinPath_);
    e->ExchangeStr("defObjTarget", "", true, loading, defObjPath_);
    if (!loading)
        for (const char* a : {"enabled", "defAnaTarget", "defBinTarget", "defObjTarget"})
            OmitIfEmpty(*e, a);
}

void TChannel::SetEnabled(bool on) {
    enabled_ = on;
    SortActions();
    MarkPackageModified();
    TQVXObject::Changed();
    ScheduleChanged(*this);
}

// The element's value class picks the slot, and its path is stored with it so the next save writes
// it.
void TChannel::SetDefaultTarget(TAniElm& element) {
    if (element.IsAnalogue()) {
        defAna_ = &element;
        defAnaPath_ = element.GetPath();
    } else {
        defBin_ = &element;
        defBinPath_ = element.GetPath();
    }
    Touched();
}

// Returns true only when the default changed. The chooser starts at the present element and may
// return none, which clears the slot and its path. An element of the wrong class is refused:
// analogue for the binary slot, non-analogue for the analogue slot.
bool TChannel::ChooseDefaultTarget(bool binary) {
    IAniElmChooser* chooser = AniElmChooser();
    IAniElmHost* host = GetAnimation();
    if (!chooser || !host) return false;
    TAniElm*& ref = binary ? defBin_ : defAna_;
    TAniElm* element = ref;
    if (!chooser->ChooseElement(*host, element, true,
                                binary ? TAniElmFilterUse::BinElms : TAniElmFilterUse::AnaElms))
        return false;
    // The filter of the other class may have been widened by hand in the configuration.
    if (element && element->IsAnalogue() == binary) return false;
    if (element == ref) return false;
    if (element)
        SetDefaultTarget(*element);
    else {
        ref = nullptr;
        (binary ? defBinPath_ : defAnaPath_).clear();
        Touched();
    }
    return true;
}

// The object target is held by handle; the path is stored as given, without checking that it names
// the item.
void TChannel::SetDefaultObjectTarget(TQVXObject* item, const std::string& path) {
    defObj_ = item ? item->Handle() : TObjectHandle();
    defObjPath_ = path;
    Touched();
}

// Both element defaults are resolved from their paths, and a result of the wrong value class is
// dropped.
void TChannel::ResolveReferences() {
    if (IAniElmHost* host = GetAnimation()) {
        host->Elements().ResolveElementRef(defAna_, defAnaPath_);
        host->Elements().ResolveElementRef(defBin_, defBinPath_);
        // A default of the other value class would hand new actions a target they cannot drive.
        if (defAna_ && !defAna_->IsAnalogue()) defAna_ = nullptr;
        if (defBin_ && defBin_->IsAnalogue()) defBin_ = nullptr;
    }
    // Object targets are items of this or another package, found by their reference text through the
    // package manager. A run without one keeps the text (a resave loses nothing) and says so.
    TPackageManager* packages = ManagersOf(*this).packages;
    // A bound item gets its path replaced by its present reference text; an empty text keeps the
    // old one, and so does a run without a package manager, which returns early.
    if (auto* item = defObj_.As<TPackageItem>()) {
        if (!packages) return;
        const std::string text = packages->AnimationElementReferenceText(*item, OwningPackage(),
                                                                         TPackageManager::AnimationOf(*this));
        if (!text.empty()) defObjPath_ = text;
    } else if (!defObjPath_.empty()) {
        TQVXPackage* package = OwningPackage();
        // Told in the load report while the package loads, in the log otherwise.
        TQVXPackage* report = package && package->Loading() ? package : nullptr;
        if (!packages) {
            AddLoadProblem(
                report, llWarning,
                FormatMsg("Channel \"%1\": the object target \"%2\" is not resolved, this run has no "
                          "package manager.",
                          {name_, defObjPath_}),
                liNone);
            return;
        }
        // A path that finds nothing clears both the handle and the path after the warning.
        TPackageItem* found = packages->FindAnimationElement(defObjPath_, *this);
        defObj_ = found ? found->Handle() : TObjectHandle();
        if (found) return;
        AddLoadProblem(report, llWarning,
                       FormatMsg("Channel \"%1\": the object target \"%2\" was not found and is cleared.",
                                 {name_, defObjPath_}),
                       liNone);
        defObjPath_.clear();
    }
}

// Only the analogue and binary defaults are matched here; the object target follows deletions
// through Notice. The pairs hold pointers to the members, so the writes reach the channel.
void TChannel::ElementRemovedNotice(TAniElm& element) {
    bool hit = false;
    for (auto [ref, path] : {std::pair{&defAna_, &defAnaPath_}, std::pair{&defBin_, &defBinPath_}})
        if (*ref == &element) {
            *ref = nullptr;
            path->clear();
            hit = true;
        }
    if (hit) Touched();
}

// Without element defaults there is nothing to re-resolve; renames of the object target arrive
// through Notice.
void TChannel::ElementsRenamedNotice() {
    if (!defAna_ && !defBin_) return;
    ResolveReferences();
    TQVXObject::Changed();
}

void TChannel::Notice(int code, TQVXObject* about, TQVXObject*) {
    // Only notices about the present object target are handled.
    if (!about || about != defObj_.Get()) return;
    if (code == kNoticeAniItemDeleted) {
        defObj_.Reset();
        defObjPath_.clear();
        Touched();
    } else if (code == kNoticeAniItemRenamed) {
        ResolveReferences();
        TQVXObject::Changed();
    }
}

// With `before` a sibling, this channel moves in front of it. With none, moving it before the last
// sibling and then the last before it puts it at the end; an already-last channel stays. In every
// case the package is marked modified and the schedule rebuilt.
void TChannel::MoveInto(TChannel* before) {
    TQVXObject* parent = Parent();
    if (!parent) return;
    if (before && before != this && before->Parent() == parent) {
        MoveItemBefore(*this, *before);
    } else if (!before && NextSibling()) {
        auto* last = static_cast<TPackageItem*>(parent->ChildAt(parent->ChildCount() - 1));
        MoveItemBefore(*this, *last);
        MoveItemBefore(*last, *this);
    }
    Touched();
    ScheduleChanged(*this);
}

void TChannel::Touched() {
    MarkPackageModified();
    TQVXObject::Changed();
}

// ---- Channels -------------------------------------------------------------------------------------------

TPackageItem* TChannels::NewItem(IWorkspace* workspace) {
    return CreateChannels(workspace, 1, false, true);
}

// Appends `n` channels; a non-blank name at the same index is trimmed, applied and made unique. An
// `n` below 1 creates nothing, reports nothing and returns none.
TChannel* TChannels::CreateChannels(IWorkspace*, int n, bool returnFirst, bool,
                                    const std::vector<std::string>& names) {
    TChannel *first = nullptr, *last = nullptr;
    for (int i = 0; i < n; ++i) {
        auto& channel = AddChild<TChannel>();
        if (static_cast<size_t>(i) < names.size() && !Trim(names[static_cast<size_t>(i)]).empty()) {
            channel.SetName(Trim(names[static_cast<size_t>(i)]));
            channel.RepairName();
        }
        if (!first) first = &channel;
        last = &channel;
    }
    if (n < 1) return nullptr;
    MarkPackageModified();
    TQVXObject::Changed();
    ScheduleChanged(*this);
    return returnFirst ? first : last;
}

void TChannels::DeleteChannel(TChannel& channel) {
    if (channel.Parent() != this) return;
    // The actions go before the channel itself.
    channel.Actions().DeleteAll();
    DeleteChild(&channel);
    MarkPackageModified();
    TQVXObject::Changed();
    ScheduleChanged(*this);
}

// Sums the actions of all channels; UniqueActionName bounds its search with this count.
int TChannels::ActionCount() const {
    int n = 0;
    for (int i = 0; i < Count(); ++i)
        n += At(i)->Actions().Count();
    return n;
}

} // namespace qv
