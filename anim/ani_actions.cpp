/*
 * Implements the action base class, a channel's action container and the registry of action
 * classes. The main data record holds an action's name, enabled flag and offset; it checks edits
 * against the channel's placement rules and exchanges them with XML. Actions derive timing helpers
 * from offset and duration. The container validates placement, creates actions, keeps them sorted
 * by offset and deletes them. Changes run through TAniAction::Changed or the container's own
 * steps, which re-sort, mark the package modified and have the animation host rebuild its schedule
 * or update. The class manager keeps registered classes ordered by rank and feeds the container's
 * child classes and its "New" commands.
 */
#include "anim/ani_actions.h"

#include "anim/sequences.h"
#include "app/language.h"
#include "app/message_keys.h"
#include "foundation/numconv.h"
#include "foundation/text_utils.h"
#include "foundation/xml_document.h"
#include "model/deferred_codes.h"
#include "model/object_manager.h"
#include "model/package.h"
#include "model/project_questions.h"
#include "model/xml_omit.h"

#include <algorithm>

namespace qv {

namespace {

const TNameRecord kAniActionsName{"aniActions", mkAniActions};

IAniElmHost* HostOf(const TQVXObject& object) {
    return AnimationOf(object);
}

} // namespace

const TQVXClassInfo TAniAction::kClass{.className = "TAniAction", .base = &TAnimationItem::kClass};
const TQVXClassInfo TAniActions::kClass{
    .className = "TAniActions", .base = &TAnimationItems::kClass, .nameRecord = &kAniActionsName};
const TPackageItemClass TAniActions::kItemClass{&TAniActions::kClass, "aniActions",
                                                &AddPackageItemOf<TAniActions>};

// ---- Main data ----------------------------------------------------------------------------------------

TAniActionMainData::TAniActionMainData(TQVXObject* owner, TQVXObjectData* parent)
    : TQVXObjectData(owner, dkCategory, {}, 0, mkMain, parent) {}

// The order here sets the indexes that ChildEdited and ChildValueSet rely on: 0 is the name and 2
// is the offset.
void TAniActionMainData::CreateChildren() {
    AddValue(mkName, &name);
    AddValue(mkEnabled, &enabled);
    AddValue(mkOffset, &offset);
}

void TAniActionMainData::ChildEdited(int index, std::string& text, bool& accept) {
    if (index == 0) {
        text = Trim(text);
        if (Owner() && !Owner()->ValidateName(text, nullptr)) accept = false;
    } else if (index == 2) {
        auto* action = static_cast<TAniAction*>(Owner());
        TAniActions* actions = action->Container();
        // Unreadable or negative text becomes offset 0. For example, "abc" parses as -1 and clamps
        // to 0.
        const int32_t wanted = std::max<int32_t>(0, StrToIntDef(Trim(text), -1));
        if (!actions) return;
        // An instant action needs no room after its offset; any other action needs its effective
        // duration before the next one.
        const int32_t required = action->IsInstant() ? -1 : action->EffectiveDuration();
        const TAniPlacement p =
            actions->ValidatePlacement(wanted, required, action, actions->FindAtOffset(wanted, action));
        if (!p.ok) {
            const std::string error = FormatMsg(KeyText(mkObjErrAAOfsConflicts), {KeyText(p.messageKey)});
            if (IObjectManager* objects = ModelServices().objects) objects->ReportError(nullptr, error);
            accept = false;
        }
    }
}

void TAniActionMainData::ChildValueSet(int index, bool) {
    auto* action = static_cast<TAniAction*>(Owner());
    // A name change only notifies the object itself. Other values go through Changed with
    // reordering, so a new offset re-sorts the channel.
    if (index == 0) {
        action->TQVXObject::Changed();
        return;
    }
    if (index == 2) offset = std::max<int32_t>(0, offset);
    action->Changed(false, true);
}

void TAniActionMainData::Exchange(TKQXMLElement& e, bool loading) {
    e.ExchangeStr("name", "", false, loading, name);
    e.ExchangeBool("enabled", true, true, loading, enabled);
    e.ExchangeInt("offset", 0, true, loading, offset);
    // Negative stored offsets load as 0.
    if (loading) offset = std::max<int32_t>(0, offset);
    if (!loading)
        for (const char* a : {"enabled", "offset"})
            OmitIfEmpty(e, a);
}

// ---- An action ----------------------------------------------------------------------------------------

TAniActionMainData& TAniAction::CreateMainData() {
    return RootData().AddTyped<TAniActionMainData>(this);
}

TAniAction::~TAniAction() {
    ActionNamesChanged();
    if (IAniElmHost* host = HostOf(*this)) host->MarkScheduleDirty();
}

void TAniAction::InitItemClass() {
    TAnimationItem::InitItemClass();
    // Deleting an action uses the animation-action delete code.
    deleteCode_ = dcDeleteAnimationAction;
}

void TAniAction::CreateData() {
    main_ = &CreateMainData();
    ActionNamesChanged();
    // An action made for a stored element while its package loads reads its name right after (a
    // missing one is repaired once all are loaded): it need not search for a free one first.
    if (const TQVXPackage* package = OwningPackage(); package && !package->AutoAttach()) {
        const std::string base = Trim(main_->name);
        main_->name = base.empty() ? TypeText() : base;
        return;
    }
    // Otherwise the name is made unique across the sequence.
    RepairName();
}

void TAniAction::ExchangeData(bool loading) {
    if (loading) ActionNamesChanged();
    TAnimationItem::ExchangeData(loading);
    if (TKQXMLElement* e = Element()) main_->Exchange(*e, loading);
}

bool TAniAction::ValidateName(const std::string& text, IErrorReceiver* receiver) {
    return TAnimationItem::ValidateName(text, receiver);
}

// Outside a sequence, the trimmed name (or the type text when empty) is kept as it is. Inside one,
// the sequence picks a name unique among all its actions, excluding this one. The result is always
// true.
bool TAniAction::RepairName() {
    const TSequence* sequence = GetSequence();
    std::string base = Trim(main_->name);
    if (base.empty()) base = TypeText();
    if (!sequence) {
        main_->name = base;
        return true;
    }
    main_->name = sequence->UniqueActionName(base, this);
    return true;
}

TSequence* TAniAction::GetSequence() const {
    return FindAncestorOfClass<TSequence>();
}

TChannel* TAniAction::GetChannel() const {
    return FindAncestorOfClass<TChannel>();
}

TAniActions* TAniAction::Container() const {
    return dynamic_cast<TAniActions*>(Parent());
}

void TAniAction::SetEnabled(bool on) {
    main_->enabled = on;
    Changed(false, true);
}

void TAniAction::SetOffset(int32_t offset) {
    main_->offset = std::max<int32_t>(0, offset);
    Changed(false, true);
}

// The base placement ignores maxDuration; kinds can override this to use it.
void TAniAction::Place(int32_t offset, int32_t /*maxDuration*/) {
    main_->offset = std::max<int32_t>(0, offset);
}

bool TAniAction::IsActive() const {
    const TChannel* channel = GetChannel();
    // An action with no channel counts as active whenever it is enabled.
    return Enabled() && (!channel || channel->Enabled());
}

double TAniAction::ClipTime(double t) const {
    // Only calculating actions with a finite duration are clipped. For example, offset 200 and
    // duration 300 turn t = 650 into 500.
    if (evalKind_ != aekCalculating || !HasDuration() || Duration() == -1) return t;
    return std::min(t, static_cast<double>(Offset()) + Duration());
}

// A non-stop action runs to the end of the sequence. For example, length 1000 and offset 250 give
// 750.
int32_t TAniAction::EffectiveDuration() const {
    if (!HasDuration()) return 0;
    const int32_t d = Duration();
    if (d != -1) return d;
    const TSequence* sequence = GetSequence();
    return sequence ? sequence->Length() - Offset() : 0;
}

int32_t TAniAction::GapToNext() const {
    const TQVXObject* next = NextSibling();
    // The casts assume every sibling is an action. Because the siblings are kept sorted by offset,
    // the gap is never negative.
    return next ? static_cast<const TAniAction*>(next)->Offset() - Offset() : -1;
}

bool TAniAction::CanMoveUp() const {
    const auto* previous = static_cast<const TAniAction*>(PreviousSibling());
    // Only instant actions may swap, and only with a neighbour at the same offset, so the offset
    // order is kept.
    return IsInstant() && previous && previous->Offset() == Offset();
}

bool TAniAction::CanMoveDown() const {
    const auto* next = static_cast<const TAniAction*>(NextSibling());
    return IsInstant() && next && next->Offset() == Offset();
}

bool TAniAction::MoveUp() {
    if (!CanMoveUp()) return false;
    MoveItemBefore(*this, *static_cast<TPackageItem*>(PreviousSibling()));
    Changed(false, true);
    return true;
}

bool TAniAction::MoveDown() {
    if (!CanMoveDown()) return false;
    // Moving down is done by putting the next action in front of this one.
    MoveItemBefore(*static_cast<TPackageItem*>(NextSibling()), *this);
    Changed(false, true);
    return true;
}

// The offset is set first so the sorts below place the action correctly. `before` applies only if
// it ends up in the same container. Because the sort is stable, it then decides the order among
// equal offsets, and Changed skips a second sort.
void TAniAction::MoveTo(TChannel* channel, int32_t offset, TAniAction* before) {
    main_->offset = std::max<int32_t>(0, offset);
    TAniActions* old = Container();
    TAniActions* target = channel ? &channel->Actions() : old;
    if (target && target != old) {
        MoveItemTo(*this, *target);
        if (old) old->SortByOffset();
    }
    if (before && before != this && before->Parent() == Parent()) MoveItemBefore(*this, *before);
    if (target) target->SortByOffset();
    Changed(false, false);
}

void TAniAction::Changed(bool resolve, bool reorder) {
    if (resolve) ResolveReferences();
    if (reorder)
        if (TAniActions* actions = Container()) actions->SortByOffset();
    TQVXObject::Changed();
    MarkPackageModified();
    // The host marks its schedule dirty and asks for an update only when the action sits under an
    // animation.
    if (IAniElmHost* host = HostOf(*this)) {
        host->MarkScheduleDirty();
        host->RequestUpdate();
    }
}

// ---- The actions of a channel ---------------------------------------------------------------------------

void TAniActions::InitItemClass() {
    TAnimationItems::InitItemClass();
    canCreateNew_ = false; // the kinds have a "New" of their own
}

void TAniActions::AfterCreate2() {
    TAnimationItems::AfterCreate2();
    const int parent = AddCommand({.captionKey = mkObjActNew, .image = "RC_24_GENNEW"});
    // The handler captures the container's handle rather than a pointer, so a container deleted
    // meanwhile yields null and nothing is created.
    TObjectHandle self = Handle();
    const TAniActionClassManager& classes = AniActionClasses();
    for (int i = 0; i < classes.Count(); ++i) {
        const TPackageItemClass* cls = classes.At(i);
        const TNameRecord* name = cls->info ? cls->info->nameRecord : nullptr;
        // Classes without a name record get no "New" entry.
        if (!name) continue;
        AddCommand({.captionKey = name->nameKey,
                    .handler =
                        [self, cls](IWorkspace* workspace) {
                            auto* actions = self.As<TAniActions>();
                            TAniAction* added = actions ? actions->NewActionAtEnd(workspace, *cls) : nullptr;
                            if (added) ManagersOf(*added).ItemAdded(*added, workspace);
                        },
                    .parentCommand = parent});
    }
}

TAniAction* TAniActions::NewActionAtEnd(IWorkspace* workspace, const TPackageItemClass& cls) {
    int32_t at = 0;
    // The end is that of the last action, not the furthest end. After a non-stop last action it
    // equals the sequence length. For example, length 1000 and a non-stop action at 400 give 1000,
    // which the check refuses.
    if (Count() > 0) at = At(Count() - 1)->Offset() + At(Count() - 1)->EffectiveDuration();
    if (const TAniPlacement p = ValidatePlacement(at, -1, nullptr, nullptr); !p.ok) {
        ShowMessage(FormatMsg(KeyText(mkObjErrAAOfsConflicts), {KeyText(p.messageKey)}));
        return nullptr;
    }
    return &CreateAction(workspace, cls, 0, nullptr, at);
}

int TAniActions::ChildClassCount() const {
    return AniActionClasses().Count();
}

const TPackageItemClass* TAniActions::ChildClass(int index) const {
    return AniActionClasses().At(index);
}

bool TAniActions::IsNameFree(const TQVXObject* excluded, const std::string& name) const {
    const TSequence* sequence = FindAncestorOfClass<TSequence>();
    // Outside a sequence, the container's own name rule applies.
    return sequence ? sequence->IsActionNameFree(name, excluded)
                    : TAnimationItems::IsNameFree(excluded, name);
}

TChannel* TAniActions::GetChannel() const {
    return dynamic_cast<TChannel*>(Parent());
}

int32_t TAniActions::SequenceLength() const {
    const TSequence* sequence = FindAncestorOfClass<TSequence>();
    return sequence ? sequence->Length() : 0;
}

TAniPlacement TAniActions::ValidatePlacement(int32_t offset, int32_t requiredDuration,
                                             const TAniAction* moving, const TAniAction* before) const {
    const int32_t length = SequenceLength();
    const TAniAction* last = Count() > 0 ? At(Count() - 1) : nullptr;
    // Checked before the plain range test, so an offset past the end after a non-stop last action
    // reports that reason instead of out-of-range.
    if (offset >= length && last && last->HasDuration() && last->Duration() == -1)
        return {.messageKey = mkLastActionIsNonStop};
    if (offset < 0 || offset >= length) return {.messageKey = mkOutOfRange};
    // `before` counts only at the offset itself; elsewhere it is ignored.
    if (before && before->Offset() != offset) before = nullptr;
    int32_t occupied = 0;
    int i = 0;
    // The first pass scans actions starting at or before the offset and stops at `before`. It
    // tracks the furthest end, skipping the action being moved.
    for (; i < Count(); ++i) {
        const TAniAction* a = At(i);
        if (a->Offset() > offset || a == before) break;
        if (a == moving) continue;
        occupied = std::max(occupied, a->Offset() + a->EffectiveDuration());
    }
    // For example, an action at 100 lasting 200 gives occupied 300, so offset 250 overlaps. An
    // instant action ends at its own offset, so another one may share that offset.
    if (offset < occupied) return {.messageKey = mkOverlaps};
    int32_t gap = -1;
    // The gap runs to the next remaining action other than the one being moved; it is -1 when
    // there is none.
    for (; i < Count(); ++i)
        if (At(i) != moving) {
            gap = At(i)->Offset() - offset;
            break;
        }
    // A required duration of 0 or -1 skips the room check. For example, a gap of 150 with 200
    // required is refused and reports gap 150.
    if (requiredDuration > 0 && gap != -1 && gap < requiredDuration)
        return {.gap = gap, .messageKey = mkOverlaps};
    return {.ok = true, .gap = gap, .messageKey = mkOk};
}

TAniAction& TAniActions::CreateAction(IWorkspace* workspace, const TPackageItemClass& cls,
                                      int32_t maxDuration, TAniAction* before,
                                      std::optional<int32_t> offset) {
    int32_t at = 0;
    if (offset) {
        at = *offset;
    } else if (Count() > 0) {
        const TAniAction* last = At(Count() - 1);
        at = last->Offset() + last->EffectiveDuration();
    }
    // The offset is not validated here; callers run ValidatePlacement first. The cast assumes
    // `cls` is an action class.
    auto& action = static_cast<TAniAction&>(cls.add(*this));
    action.RepairName();
    action.Place(at, maxDuration);
    action.AttachToChannel();
    // Honouring `before` and then sorting stably orders the new action ahead of equal-offset
    // actions only.
    if (before && before->Parent() == this) MoveItemBefore(action, *before);
    SortByOffset();
    TQVXObject::Changed();
    MarkPackageModified();
    action.AfterUserCreate(workspace);
    if (IAniElmHost* host = HostOf(*this)) host->RequestUpdate();
    return action;
}

void TAniActions::SortByOffset() {
    // Selection of the earliest remaining action, the first of equals: stable.
    for (int i = 0; i < Count(); ++i) {
        // A later action replaces the best only when strictly earlier, so the first of equal
        // offsets is picked and their order is kept. The sort is quadratic in the action count.
        int best = i;
        for (int k = i + 1; k < Count(); ++k)
            if (At(k)->Offset() < At(best)->Offset()) best = k;
        if (best != i) MoveItemBefore(*At(best), *At(i));
    }
    if (IAniElmHost* host = HostOf(*this)) host->MarkScheduleDirty();
}

TAniAction* TAniActions::FindAtOffset(int32_t offset, const TAniAction* except) const {
    for (int i = 0; i < Count(); ++i)
        if (At(i) != except && At(i)->Offset() == offset) return At(i);
    return nullptr;
}

void TAniActions::DeleteAction(TAniAction& action) {
    // Actions of another container are ignored.
    if (action.Parent() != this) return;
    DeleteChild(&action);
    SortByOffset();
    TQVXObject::Changed();
    MarkPackageModified();
    if (IAniElmHost* host = HostOf(*this)) host->RequestUpdate();
}

void TAniActions::DeleteAll() {
    // Deleting from the end avoids index shifts during the loop.
    while (Count() > 0)
        DeleteAction(*At(Count() - 1));
}

// ---- Class manager --------------------------------------------------------------------------------------

void TAniActionClassManager::Register(const TPackageItemClass& cls, int rank) {
    // A class registered twice keeps its first rank.
    if (std::find(classes_.begin(), classes_.end(), &cls) != classes_.end()) return;
    // upper_bound places a rank after existing equal ranks, so those keep registration order.
    // ranks_ stays parallel to classes_. For example, ranks 10, 20, 1000 plus a new 20 insert at
    // index 2.
    const auto at = std::upper_bound(ranks_.begin(), ranks_.end(), rank);
    classes_.insert(classes_.begin() + (at - ranks_.begin()), &cls);
    ranks_.insert(at, rank);
}

void TAniActionClassManager::Unregister(const TPackageItemClass& cls) {
    const auto it = std::find(classes_.begin(), classes_.end(), &cls);
    if (it == classes_.end()) return;
    // The rank at the same index is erased to keep both vectors parallel.
    ranks_.erase(ranks_.begin() + (it - classes_.begin()));
    classes_.erase(it);
}

const TPackageItemClass* TAniActionClassManager::Find(const std::string& xmlName) const {
    for (const TPackageItemClass* c : classes_)
        if (xmlName == c->xmlElementName) return c;
    return nullptr;
}

TAniActionClassManager& AniActionClasses() {
    // One manager serves the whole process.
    static TAniActionClassManager manager;
    return manager;
}

} // namespace qv
