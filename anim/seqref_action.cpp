/*
 * Implements an animation action that plays another sequence by reference, with a duration and a
 * loop flag, plus a child collection of maps that each pair a "from" item with a "to" item.
 * References are kept as text in the data objects and resolved to object handles; the text is
 * refreshed from the resolved object's current name on save, on rename notices and when shown. The
 * main-data and map-data classes connect the property rows, edit validation and XML exchange to
 * the action's and map's setters. While the action runs, LinkMaps links each valid map's "to" item
 * to its "from" item and records it, and UnlinkMaps undoes those links.
 */
#include "anim/seqref_action.h"

#include "anim/animation.h"
#include "anim/gen_kinds.h"
#include "anim/object_refs.h"
#include "anim/sequences.h"
#include "app/language.h"
#include "app/message_keys.h"
#include "app/resource_catalogue.h"
#include "foundation/numconv.h"
#include "foundation/text_utils.h"
#include "foundation/xml_document.h"
#include "model/object_manager.h"
#include "model/package.h"

#include <algorithm>
#include <cmath>

namespace qv {

namespace {

const TNameRecord kSeqRefRecord{"aniActionSeqRef", mkAASeqRefCap};
const TNameRecord kSeqRefMapsRecord{"Mappings", mkInfoMapCount};
const TNameRecord kSeqRefMapRecord{"Mapping", mkMapping};
// Rows after name, enabled and offset.
constexpr int kSequenceRow = 3, kDurationRow = 4, kLoopRow = 5;

// Does nothing when no object manager is available, so the error is then not shown anywhere.
void ReportEditError(int key) {
    if (IObjectManager* objects = ModelServices().objects) objects->ReportError(nullptr, KeyText(key));
}

// Packages older than structure version 1.1 named an item of a map with its animation in front of its
// name: the piece before the last is dropped ("Pack:Anim:Bob" is "Pack:Bob").
bool UpgradeMapText(std::string& text) {
    // The result tells the caller whether the text was rewritten. A reference of a single piece
    // has no animation part and is left alone.
    std::vector<std::string> pieces = ReferencePieces(text);
    if (pieces.size() < 2) return false;
    pieces.erase(pieces.end() - 2);
    std::string joined;
    for (size_t i = 0; i < pieces.size(); ++i)
        joined += (i ? ":" : "") + pieces[i];
    text = joined;
    return true;
}

bool OlderThan11(const TQVXPackage* package) {
    // The version is scaled by 100 and rounded so that 1.1 compares as 110 whatever its floating
    // value; 1.05 gives 105 and is upgraded. A null package or one not being loaded is never
    // treated as old.
    return package && package->Loading() && std::lround(package->StrucVer() * 100) < 110;
}

} // namespace

const TQVXClassInfo TSeqRefAniAction::kClass{.className = "TSeqRefAniAction",
                                             .base = &TCustomGenImpAniAction::kClass,
                                             .nameRecord = &kSeqRefRecord,
                                             .windowFrameClass = kSeqRefMapsFrame};
const TPackageItemClass TSeqRefAniAction::kItemClass{&TSeqRefAniAction::kClass, "aniActionSeqRef",
                                                     &AddPackageItemOf<TSeqRefAniAction>};
const TQVXClassInfo TSeqRefMaps::kClass{.className = "TSeqRefMaps",
                                        .base = &TAnimationItems::kClass,
                                        .nameRecord = &kSeqRefMapsRecord,
                                        .openAncestorWindow = true};
const TPackageItemClass TSeqRefMaps::kItemClass{&TSeqRefMaps::kClass, "Mappings",
                                                &AddPackageItemOf<TSeqRefMaps>};
const TQVXClassInfo TSeqRefMap::kClass{
    .className = "TSeqRefMap", .base = &TAnimationItem::kClass, .nameRecord = &kSeqRefMapRecord};
const TPackageItemClass TSeqRefMap::kItemClass{&TSeqRefMap::kClass, "Mapping", &AddPackageItemOf<TSeqRefMap>};

void RegisterSeqRefAction() {
    AniActionClasses().Register(TSeqRefAniAction::kItemClass, arSeqRef);
}

// ---- Main data -------------------------------------------------------------------------------------------

void TSeqRefAniActionMainData::CreateChildren() {
    // The order of these rows fixes their indices as 3, 4 and 5 after the base's rows, which
    // kSequenceRow, kDurationRow and kLoopRow assume.
    TAniActionMainData::CreateChildren();
    AddValue(mkSequence, &sequence);
    AddValue(mkDuration, &duration);
    AddValue(mkLoop, &loop);
}

void TSeqRefAniActionMainData::PrepareValues() {
    // Reloads the shown text from the action, so a renamed sequence appears under its current
    // name.
    sequence = static_cast<TSeqRefAniAction*>(Owner())->SequenceName();
}

void TSeqRefAniActionMainData::ChildEdited(int index, std::string& text, bool& accept) {
    if (index != kSequenceRow) {
        TAniActionMainData::ChildEdited(index, text, accept);
        return;
    }
    // The text is trimmed in place. Empty text is accepted, and SetSequenceByName then clears the
    // reference.
    text = Trim(text);
    if (text.empty()) return;
    auto* action = static_cast<TSeqRefAniAction*>(Owner());
    const TSequence* found = FindSequenceRef(*action, text);
    if (!found) {
        ReportEditError(mkObjErrSeqNotFound);
        // Refusing the edit keeps ChildValueSet from being called with a name that does not
        // resolve or would form a cycle.
        accept = false;
    } else if (action->WouldBeCircular(found)) {
        if (IObjectManager* objects = ModelServices().objects)
            objects->ReportError(nullptr,
                                 FormatMsg(KeyText(mkCircularSequenceReference), {found->GetName()}));
        accept = false;
    }
}

void TSeqRefAniActionMainData::ChildValueSet(int index, bool byUser) {
    auto* action = static_cast<TSeqRefAniAction*>(Owner());
    switch (index) {
    case kSequenceRow:
        // The setters do the clamping and the change notices; the data fields are only carried
        // over.
        action->SetSequenceByName(sequence);
        return;
    case kDurationRow:
        action->SetDuration(duration);
        return;
    case kLoopRow:
        action->SetLoop(loop);
        return;
    default:
        TAniActionMainData::ChildValueSet(index, byUser);
    }
}

void TSeqRefAniActionMainData::Exchange(TKQXMLElement& e, bool loading) {
    TAniActionMainData::Exchange(e, loading);
    e.ExchangeStr("sequence", "", true, loading, sequence);
    e.ExchangeInt("duration", -1, true, loading, duration);
    e.ExchangeBool("loop", false, true, loading, loop);
    // The stored defaults are an empty name, -1 and false; -1 stands for non-stop, as GetInfoLines
    // shows, and anything lower is raised to -1.
    if (loading && duration < -1) duration = -1;
}

// ---- Maps ------------------------------------------------------------------------------------------------

TSeqRefMapData::TSeqRefMapData(TQVXObject* owner, TQVXObjectData* parent)
    : TQVXObjectData(owner, dkCategory, {}, 0, mkMapping, parent) {}

void TSeqRefMapData::CreateChildren() {
    AddValue(mkFrom, &from);
    AddValue(mkTo, &to);
}

void TSeqRefMapData::PrepareValues() {
    auto* map = static_cast<TSeqRefMap*>(Owner());
    from = map->FromText();
    to = map->ToText();
}

// Any edited row pushes both texts, so both references are looked up again.
void TSeqRefMapData::ChildValueSet(int, bool) {
    auto* map = static_cast<TSeqRefMap*>(Owner());
    map->SetTexts(from, to);
}

void TSeqRefMaps::InitItemClass() {
    TAnimationItems::InitItemClass();
    deletable_ = false;
    // The collection cannot be deleted or created through the generic commands.
    canCreateNew_ = false; // maps are made in the map editor
}

void TSeqRefMap::InitItemClass() {
    TAnimationItem::InitItemClass();
    hasNote_ = false;
}

void TSeqRefMap::CreateData() {
    // data_ refers to the object added to the root data; the map's texts live there.
    data_ = &RootData().AddTyped<TSeqRefMapData>(this);
}

TSeqRefAniAction* TSeqRefMap::Action() const {
    // Null when the map has no action above it; every caller checks for that.
    return FindAncestorOfClass<TSeqRefAniAction>();
}

TAnimationElmAwareItem* TSeqRefMap::From() const {
    return from_.As<TAnimationElmAwareItem>();
}

TAnimationElmAwareItem* TSeqRefMap::To() const {
    return to_.As<TAnimationElmAwareItem>();
}

std::string TSeqRefMap::FromText() const {
    // When the item is resolved, the stored text is adjusted to its current name; when it is
    // unresolved, the stored text is returned unchanged.
    if (const TAnimationElmAwareItem* item = From()) return RenamedRefText(data_->from, item->GetName());
    return data_->from;
}

std::string TSeqRefMap::ToText() const {
    if (const TAnimationElmAwareItem* item = To()) return RenamedRefText(data_->to, item->GetName());
    return data_->to;
}

std::string TSeqRefMap::GetName() const {
    return FromText() + " -> " + ToText();
}

void TSeqRefMap::Bind(TAnimationElmAwareItem* from, TAnimationElmAwareItem* to) {
    // Keeps both a handle and a raw pointer. compatible_ is worked out once here: both items
    // present, distinct, and "to" link-compatible with "from".
    from_ = from ? TObjectHandle(from) : TObjectHandle();
    to_ = to ? TObjectHandle(to) : TObjectHandle();
    fromItem_ = from;
    toItem_ = to;
    compatible_ = from && to && from != to && to->IsLinkCompatible(from);
}

bool TSeqRefMap::LinkItems(TAnimationElmAwareItem*& from, TAnimationElmAwareItem*& to) const {
    // The raw pointers are handed out only while both handles are still alive; on false the out
    // parameters are left as they were.
    if (!compatible_ || !from_.Alive() || !to_.Alive()) return false;
    from = fromItem_;
    to = toItem_;
    return true;
}

void TSeqRefMap::SetFrom(TAnimationElmAwareItem* item) {
    // Rebinds with the current "to", so compatible_ takes in the new pair, then stores a reference
    // text relative to this map.
    Bind(item, To());
    data_->from = item ? ObjectRefText(*item, *this) : std::string();
    if (TSeqRefAniAction* action = Action()) action->Changed(false, false);
}

void TSeqRefMap::SetTo(TAnimationElmAwareItem* item) {
    Bind(From(), item);
    data_->to = item ? ObjectRefText(*item, *this) : std::string();
    if (TSeqRefAniAction* action = Action()) action->Changed(false, false);
}

void TSeqRefMap::SetTexts(const std::string& from, const std::string& to) {
    data_->from = Trim(from);
    data_->to = Trim(to);
    // Clearing the binding first makes FromText and ToText in ResolveReferences return the new
    // texts, rather than rewriting them from the names of the old items.
    Bind(nullptr, nullptr);
    ResolveReferences();
    if (TSeqRefAniAction* action = Action()) action->Changed(false, false);
}

void TSeqRefMap::ResolveReferences() {
    // Brings the texts up to date through the current binding before looking them up. A text that
    // does not resolve is kept and leaves its side unbound.
    data_->from = FromText();
    data_->to = ToText();
    Bind(FindObjectRef(*this, data_->from), FindObjectRef(*this, data_->to));
}

void TSeqRefMap::ExchangeData(bool loading) {
    TAnimationItem::ExchangeData(loading);
    TKQXMLElement* e = Element();
    if (!e) return;
    if (!loading) {
        // On saving, the texts are refreshed so the file holds the current names.
        data_->from = FromText();
        data_->to = ToText();
    }
    e->ExchangeStr("from", "", false, loading, data_->from);
    e->ExchangeStr("to", "", false, loading, data_->to);
    if (loading && OlderThan11(OwningPackage())) {
        // Both calls run because they are separate initialisers, so both texts are upgraded. The
        // package is marked modified if either one changed.
        const bool a = UpgradeMapText(data_->from), b = UpgradeMapText(data_->to);
        if (a || b) MarkPackageModified();
    }
}

void TSeqRefMap::ElementsRenamedNotice() {
    data_->from = FromText();
    data_->to = ToText();
}

bool TSeqRefMap::IsComplete() const {
    // Worked out afresh from the live handles, not from compatible_.
    const TAnimationElmAwareItem *from = From(), *to = To();
    return from && to && to->IsLinkCompatible(from);
}

TObjectStatus TSeqRefMap::GetStatus() const {
    TObjectStatus status = TAnimationItem::GetStatus();
    int key = -1;
    // The first failing check sets the message: a missing "from", then a missing "to", then
    // incompatible items.
    if (!From())
        key = mkObjErrFromNotFound;
    else if (!To())
        key = mkObjErrToNotFound;
    else if (!To()->IsLinkCompatible(From()))
        key = mkObjErrObjsIncompatible;
    if (key >= 0) {
        status.ok = false;
        status.stateImage = kStateAlertName;
        status.messageKey = key;
    }
    return status;
}

// ---- The action ------------------------------------------------------------------------------------------

TSeqRefAniAction::TSeqRefAniAction() {
    evalKind_ = aekSequenceRef;
}

void TSeqRefAniAction::AfterCreate2() {
    TCustomGenImpAniAction::AfterCreate2();
    TObjectHandle self = Handle();
    // The commands capture a handle, not this. Each handler resolves it again and does nothing
    // when As<> yields null.
    AddCommand({.captionKey = mkObjActEdit, .handler = [self](IWorkspace* workspace) {
                    if (auto* a = self.As<TSeqRefAniAction>()) a->ShowWindow(workspace);
                }});
    AddCommand({.captionKey = mkSeqRefOpenRefSeq,
                .argument = self,
                .enabled =
                    [](TQVXObject* o) {
                        // Opening the referenced sequence is enabled only while the reference
                        // resolves.
                        auto* a = dynamic_cast<TSeqRefAniAction*>(o);
                        return a && a->Sequence();
                    },
                .handler =
                    [self](IWorkspace* workspace) {
                        auto* a = self.As<TSeqRefAniAction>();
                        if (TSequence* s = a ? a->Sequence() : nullptr) s->ShowWindow(workspace);
                    }});
}

void TSeqRefMaps::AfterCreate2() {
    TAnimationItems::AfterCreate2();
    TObjectHandle self = Handle();
    AddCommand({.captionKey = mkObjActEdit, .handler = [self](IWorkspace* workspace) {
                    auto* maps = self.As<TSeqRefMaps>();
                    // Editing the maps opens the window of the action they belong to.
                    if (auto* a = maps ? maps->FindAncestorOfClass<TSeqRefAniAction>() : nullptr)
                        a->ShowWindow(workspace);
                }});
}

TAniActionMainData& TSeqRefAniAction::CreateMainData() {
    return RootData().AddTyped<TSeqRefAniActionMainData>(this);
}

void TSeqRefAniAction::CreateData() {
    // The maps collection is created and maps_ set before the base class creates its data.
    maps_ = &AddChild<TSeqRefMaps>();
    TCustomGenImpAniAction::CreateData();
}

TSequence* TSeqRefAniAction::Sequence() const {
    return sequence_.As<TSequence>();
}

std::string TSeqRefAniAction::SequenceName() const {
    // The form stored is kept; the name itself follows renames.
    if (const TSequence* s = Sequence()) return RenamedRefText(Data().sequence, s->GetName());
    // A handle that is set but no longer resolves gives an empty name, so a deleted sequence reads
    // as none. With no handle at all, the stored text is shown unchanged.
    return sequence_.Id() != 0 ? std::string() : Data().sequence;
}

bool TSeqRefAniAction::WouldBeCircular(const TSequence* target) const {
    const TSequence* own = GetSequence();
    // Walks depth-first from target; reaching the own sequence means a cycle. A target equal to
    // the own sequence is circular straight away. Example: own A, target B, and B holds a
    // reference to A, so the result is true.
    if (!target || !own) return false;
    // Every sequence reachable from `target` through enabled or disabled references alike.
    std::vector<const TSequence*> pending{target}, seen;
    while (!pending.empty()) {
        const TSequence* s = pending.back();
        pending.pop_back();
        if (s == own) return true;
        // seen stops a sequence that is referenced from several places from being walked again.
        if (std::find(seen.begin(), seen.end(), s) != seen.end()) continue;
        seen.push_back(s);
        TChannels& channels = s->Channels();
        for (int c = 0; c < channels.Count(); ++c) {
            const TAniActions& actions = channels.At(c)->Actions();
            for (int i = 0; i < actions.Count(); ++i) {
                TAniSeqRefInfo info;
                // This action's own reference is skipped, so re-pointing it is judged without its
                // current target.
                if (actions.At(i) != this && actions.At(i)->GetSequenceReference(info) && info.sequence)
                    pending.push_back(info.sequence);
            }
        }
    }
    return false;
}

bool TSeqRefAniAction::SetSequence(TSequence* sequence) {
    // Clearing is always allowed. A circular target returns false and changes nothing.
    if (sequence && WouldBeCircular(sequence)) return false;
    sequence_ = sequence ? TObjectHandle(sequence) : TObjectHandle();
    Data().sequence = sequence ? SequenceRefText(*sequence, *this) : std::string();
    Changed(false, false);
    return true;
}

bool TSeqRefAniAction::SetSequenceByName(const std::string& text) {
    const std::string name = Trim(text);
    if (name.empty()) return SetSequence(nullptr);
    TSequence* found = FindSequenceRef(*this, name);
    if (!found || WouldBeCircular(found)) return false;
    sequence_ = TObjectHandle(found);
    // The typed name is stored first so that SequenceName derives the stored form from it and the
    // found sequence's current name.
    Data().sequence = name;
    Data().sequence = SequenceName();
    Changed(false, false);
    return true;
}

void TSeqRefAniAction::SetDuration(int32_t duration) {
    int32_t d = std::max<int32_t>(-1, duration);
    // The duration is capped by the gap to the next action when there is one. With a gap of 400:
    // 600 becomes 400, -1 (non-stop) becomes 400, and 300 stays 300.
    if (const int32_t gap = GapToNext(); gap >= 0 && (d == -1 || d > gap)) d = gap;
    Data().duration = d;
    Changed(false, true);
}

void TSeqRefAniAction::SetLoop(bool on) {
    Data().loop = on;
    Changed(false, false);
}

void TSeqRefAniAction::Place(int32_t offset, int32_t maxDuration) {
    TAniAction::Place(offset, maxDuration);
    // Applies the same cap as SetDuration, only for a positive limit. It writes the data directly
    // and sends no change notice.
    if (maxDuration > 0 && (Data().duration == -1 || Data().duration > maxDuration))
        Data().duration = maxDuration;
}

bool TSeqRefAniAction::IsActive() const {
    // An action whose reference does not resolve is never active.
    return TAniAction::IsActive() && Sequence();
}

bool TSeqRefAniAction::GetSequenceReference(TAniSeqRefInfo& info) const {
    // Always reports a reference, even with a null sequence; callers such as WouldBeCircular check
    // info.sequence.
    info.sequence = Sequence();
    info.duration = Data().duration;
    info.repeat = Data().loop;
    return true;
}

void TSeqRefAniAction::LinkMaps() {
    const TSeqRefMaps& maps = Maps();
    for (int i = 0; i < maps.Count(); ++i) {
        TAnimationElmAwareItem *from = nullptr, *to = nullptr;
        if (!maps.At(i)->LinkItems(from, to)) continue;
        // Maps that are incompatible or whose items are gone are skipped. Each linked "to" item is
        // recorded so that UnlinkMaps can undo exactly these links.
        to->LinkTo(*from);
        linked_.push_back(to);
    }
}

void TSeqRefAniAction::UnlinkMaps() {
    while (!linked_.empty()) {
        // Unlinks in reverse order of linking and leaves linked_ empty.
        linked_.back()->Unlink();
        linked_.pop_back();
    }
}

void TSeqRefAniAction::ResolveReferences() {
    // The text is refreshed through the current binding before the lookup and again after a
    // successful one, so it ends up naming the found sequence as it is now.
    Data().sequence = SequenceName();
    TSequence* found = FindSequenceRef(*this, Data().sequence);
    sequence_ = found ? TObjectHandle(found) : TObjectHandle();
    if (found) Data().sequence = SequenceName();
    const TSeqRefMaps& maps = Maps();
    for (int i = 0; i < maps.Count(); ++i)
        maps.At(i)->ResolveReferences();
}

void TSeqRefAniAction::BindReferences() {
    ResolveReferences();
    // An empty name means no reference and is not reported. A name that does not resolve is logged
    // as a load warning and then cleared.
    if (Sequence() || Data().sequence.empty()) return;
    const TAnimation* animation = dynamic_cast<TAnimation*>(GetAnimation());
    AddLoadProblem(OwningPackage(), llWarning,
                   FormatMsg("Sequence \"%1\" not found in animation \"%2\", reference cleared.",
                             {Data().sequence, animation ? animation->GetName() : std::string()}),
                   liNone);
    Data().sequence.clear();
}

void TSeqRefAniAction::ExchangeData(bool loading) {
    // On saving, the current name of the referenced sequence is written.
    if (!loading) Data().sequence = SequenceName();
    TCustomGenImpAniAction::ExchangeData(loading);
}

void TSeqRefAniAction::ElementsRenamedNotice() {
    Data().sequence = SequenceName();
}

TObjectStatus TSeqRefAniAction::GetStatus() const {
    TObjectStatus status = TAniAction::GetStatus();
    if (!Sequence()) {
        status.ok = false;
        status.stateImage = kStateAlertName;
        status.messageKey = mkObjErrSeqNotFound;
    }
    return status;
}

void TSeqRefAniAction::GetInfoLines(std::vector<TInfoLine>& lines) const {
    TCustomGenImpAniAction::GetInfoLines(lines);
    const std::string name = SequenceName();
    lines.push_back({KeyText(mkSequence), name.empty() ? KeyText(mkNone) : name});
    const int32_t d = Data().duration;
    // A duration of -1 is shown as non-stop; any other value is shown in milliseconds.
    lines.push_back({KeyText(mkDuration), d == -1 ? KeyText(mkNonStop) : IntToStr(d) + "ms"});
    lines.push_back({KeyText(mkLoop), Data().loop ? "true" : "false"});
}

int TSeqRefAniAction::CheckMap(const TAnimationElmAwareItem* from, const TAnimationElmAwareItem* to,
                               const TSeqRefMap* except) const {
    // Returns a message key, or -1 when the pair is acceptable.
    if (!from) return mkObjErrFromNotFound;
    if (!to) return mkObjErrToNotFound;
    // An item standing in for itself would link its elements to themselves.
    if (from == to || !to->IsLinkCompatible(from)) return mkObjErrObjsIncompatible;
    const TSeqRefMaps& maps = Maps();
    for (int i = 0; i < maps.Count(); ++i) {
        const TSeqRefMap* m = maps.At(i);
        if (m == except) continue;
        // Any "from" item or any "to" item may appear in only one map. except leaves out the map
        // being edited, so it does not clash with itself.
        if (m->From() == from || m->To() == to) return mkObjErrMappingNotUnique;
    }
    return -1;
}

TSeqRefMap* TSeqRefAniAction::AddMap(TAnimationElmAwareItem* from, TAnimationElmAwareItem* to, int* error) {
    const int key = CheckMap(from, to);
    if (error) *error = key;
    // error is optional. On failure nothing is created.
    if (key >= 0) return nullptr;
    auto& map = Maps().AddChild<TSeqRefMap>();
    // SetFrom binds with no "to" yet, so the map is compatible only after SetTo. Each setter
    // notifies the action in addition to the Changed call below.
    map.SetFrom(from);
    map.SetTo(to);
    Changed(false, false);
    return &map;
}

void TSeqRefAniAction::DeleteMap(TSeqRefMap& map) {
    // A map that belongs to another action is ignored.
    if (map.Parent() != &Maps()) return;
    // All current links are undone first, since the map being deleted may have linked its "to"
    // item.
    UnlinkMaps();
    Maps().DeleteChild(&map);
    Changed(false, false);
}

} // namespace qv
