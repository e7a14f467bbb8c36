/*
 * Implements two animation actions that act on a target object's animation elements. The init
 * action keeps one stored value per enabled target element and writes them out. The follow action
 * pairs each target element with the source element of the same path suffix and copies source
 * values across. TObjAniActionData holds the target, source and duration texts that the property
 * grid and XML exchange use. Setters resolve those texts to object handles and call Rebuild, which
 * regenerates the child value or map lists. Follow values are captured per generation in Compute
 * into a ring, chosen by SetResult and written by WriteOutput.
 */
#include "anim/object_actions.h"

#include "anim/animation.h"
#include "anim/element_registry.h"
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
#include <unordered_map>

namespace qv {

namespace {

// Each record pairs a stored item name with a message key.
const TNameRecord kObjInitRecord{"aniActionObjInit", mkAAObjInitCap};
const TNameRecord kObjFollowRecord{"aniActionObjFollow", mkAAObjFollowCap};
const TNameRecord kInitValuesRecord{"ObjInitValues", mkInfoValueCount};
const TNameRecord kInitValueRecord{"ObjInitValue", mkValue};
const TNameRecord kFollowMapsRecord{"ObjFollowMaps", mkInfoMapCount};
const TNameRecord kFollowMapRecord{"ObjFollowMap", mkMapping};
// Rows after name, enabled and offset.
constexpr int kTargetRow = 3, kSourceRow = 4, kDurationRow = 5;

// With no object manager available, the error text is dropped without any report.
void ReportEditError(int key) {
    if (IObjectManager* objects = ModelServices().objects) objects->ReportError(nullptr, KeyText(key));
}

// Yields nullptr when the item has no animation host or the path is empty, so an unset path never
// matches an element.
TAniElm* FindElementOf(const TQVXObject& item, const std::string& path) {
    IAniElmHost* host = AnimationOf(item);
    return host && !path.empty() ? host->Elements().FindElement(path) : nullptr;
}

// Writes through Resolved(), so a linked element's end receives the value, while the element
// passed in is the one marked as set by animation. A binary end gets value != 0, so 0.5 becomes
// true.
void SetElementValue(TAniElm& element, double value, const IAniElmHost* host) {
    TAniElm& r = element.Resolved();
    if (r.IsAnalogue())
        static_cast<TAniElmAna&>(r).SetValue(value);
    else
        static_cast<TAniElmBin&>(r).SetValue(value != 0.0);
    element.SetByAnimation(host);
}

// Binary elements read as 1 or 0, so both kinds can be stored in one double.
double ElementValue(TAniElm& element) {
    TAniElm& r = element.Resolved();
    return r.IsAnalogue() ? static_cast<TAniElmAna&>(r).Value()
                          : (static_cast<TAniElmBin&>(r).Value() ? 1 : 0);
}

// -1 is the non-stop marker; any other value prints as milliseconds, e.g. 250 gives "250ms".
std::string DurationText(int32_t d) {
    return d == -1 ? KeyText(mkNonStop) : IntToStr(d) + "ms";
}

} // namespace

// The base pointers chain each class to its parent class info; the two actions name the window
// frame used to edit their children.
const TQVXClassInfo TObjAniAction::kClass{.className = "TObjAniAction",
                                          .base = &TCustomGenImpAniAction::kClass};
const TQVXClassInfo TObjInitAniAction::kClass{.className = "TObjInitAniAction",
                                              .base = &TObjAniAction::kClass,
                                              .nameRecord = &kObjInitRecord,
                                              .windowFrameClass = kObjInitValuesFrame};
// Binds the stored name to a factory that creates the item when a package is read.
const TPackageItemClass TObjInitAniAction::kItemClass{&TObjInitAniAction::kClass, "aniActionObjInit",
                                                      &AddPackageItemOf<TObjInitAniAction>};
const TQVXClassInfo TObjFollowAniAction::kClass{.className = "TObjFollowAniAction",
                                                .base = &TObjAniAction::kClass,
                                                .nameRecord = &kObjFollowRecord,
                                                .windowFrameClass = kObjFollowMapsFrame};
const TPackageItemClass TObjFollowAniAction::kItemClass{&TObjFollowAniAction::kClass, "aniActionObjFollow",
                                                        &AddPackageItemOf<TObjFollowAniAction>};
const TQVXClassInfo TObjInitValues::kClass{.className = "TObjInitValues",
                                           .base = &TAnimationItems::kClass,
                                           .nameRecord = &kInitValuesRecord,
                                           .openAncestorWindow = true};
const TPackageItemClass TObjInitValues::kItemClass{&TObjInitValues::kClass, "ObjInitValues",
                                                   &AddPackageItemOf<TObjInitValues>};
const TQVXClassInfo TObjInitValue::kClass{
    .className = "TObjInitValue", .base = &TAnimationItem::kClass, .nameRecord = &kInitValueRecord};
const TPackageItemClass TObjInitValue::kItemClass{&TObjInitValue::kClass, "ObjInitValue",
                                                  &AddPackageItemOf<TObjInitValue>};
const TQVXClassInfo TObjFollowMaps::kClass{.className = "TObjFollowMaps",
                                           .base = &TAnimationItems::kClass,
                                           .nameRecord = &kFollowMapsRecord,
                                           .openAncestorWindow = true};
const TPackageItemClass TObjFollowMaps::kItemClass{&TObjFollowMaps::kClass, "ObjFollowMaps",
                                                   &AddPackageItemOf<TObjFollowMaps>};
const TQVXClassInfo TObjFollowMap::kClass{
    .className = "TObjFollowMap", .base = &TAnimationItem::kClass, .nameRecord = &kFollowMapRecord};
const TPackageItemClass TObjFollowMap::kItemClass{&TObjFollowMap::kClass, "ObjFollowMap",
                                                  &AddPackageItemOf<TObjFollowMap>};

// Each action item class is registered with its own action code.
void RegisterObjectActions() {
    AniActionClasses().Register(TObjInitAniAction::kItemClass, arObjInit);
    AniActionClasses().Register(TObjFollowAniAction::kItemClass, arObjFollow);
}

// Runs `f` on the living object of type T behind `self`.
template <class T, class F> std::function<void(IWorkspace*)> On(TObjectHandle self, F f) {
    // Captures the handle rather than a pointer; when As<T>() finds no living object of type T,
    // the call is skipped.
    return [self, f](IWorkspace* workspace) {
        if (auto* o = self.As<T>()) f(*o, workspace);
    };
}

// Lets a child container open the editing window of the nearest enclosing object action.
static void OpenOwnerWindow(TQVXObject& object, IWorkspace* workspace) {
    if (auto* action = object.FindAncestorOfClass<TObjAniAction>()) action->ShowWindow(workspace);
}

// ---- Main data -------------------------------------------------------------------------------------------

TObjAniActionData::TObjAniActionData(TQVXObject* owner, bool follow, TQVXObjectData* parent)
    : TAniActionMainData(owner, parent), follow_(follow) {}

// Row order is fixed: the base rows come first, then target at kTargetRow, and only for follow
// actions source and duration at kSourceRow and kDurationRow. Reordering these calls would break
// every index check in this class.
void TObjAniActionData::CreateChildren() {
    TAniActionMainData::CreateChildren();
    AddValue(mkTarget, &target);
    if (!follow_) return;
    AddValue(mkSource, &source);
    AddValue(mkDuration, &duration);
}

// Refreshes the texts from the live handles so renamed objects show, and are saved, under their
// current names.
void TObjAniActionData::PrepareValues() {
    auto* action = static_cast<TObjAniAction*>(Owner());
    target = action->TargetName();
    if (auto* follow = dynamic_cast<TObjFollowAniAction*>(action)) source = follow->SourceName();
}

// Only target and source rows are checked here. The trimmed text is written back; empty text is
// accepted and clears the reference, and any other text must resolve through FindObjectRef, or the
// error is reported and the edit rejected.
void TObjAniActionData::ChildEdited(int index, std::string& text, bool& accept) {
    if (index != kTargetRow && index != kSourceRow) {
        TAniActionMainData::ChildEdited(index, text, accept);
        return;
    }
    text = Trim(text);
    if (text.empty() || FindObjectRef(*static_cast<TObjAniAction*>(Owner()), text)) return;
    ReportEditError(index == kTargetRow ? mkObjErrTargetNotFound : mkObjErrSourceNotFound);
    accept = false;
}

// Routes committed rows to the action's setters so the handle and the child lists follow the new
// value. Source and duration rows reach the follow setters only when the owner really is a follow
// action.
void TObjAniActionData::ChildValueSet(int index, bool byUser) {
    auto* action = static_cast<TObjAniAction*>(Owner());
    auto* follow = dynamic_cast<TObjFollowAniAction*>(action);
    if (index == kTargetRow)
        action->SetTargetByName(target);
    else if (index == kSourceRow && follow)
        follow->SetSourceByName(source);
    else if (index == kDurationRow && follow)
        follow->SetDuration(duration);
    else
        TAniActionMainData::ChildValueSet(index, byUser);
}

// Target is stored for both actions; source and duration only for follow actions. A loaded
// duration below -1 is clamped to -1 (non-stop), e.g. -5 becomes -1.
void TObjAniActionData::Exchange(TKQXMLElement& e, bool loading) {
    TAniActionMainData::Exchange(e, loading);
    e.ExchangeStr("target", "", true, loading, target);
    if (!follow_) return;
    e.ExchangeStr("source", "", true, loading, source);
    e.ExchangeInt("duration", -1, true, loading, duration);
    if (loading && duration < -1) duration = -1;
}

// ---- The base --------------------------------------------------------------------------------------------

TObjAniAction::~TObjAniAction() = default;

void TObjAniAction::CreateData() {
    AddContainer();
    TCustomGenImpAniAction::CreateData();
}

TAnimationElmAwareItem* TObjAniAction::Target() const {
    return target_.As<TAnimationElmAwareItem>();
}

// With a live target the stored text is adjusted to its current name. A handle with an id but no
// living object yields an empty name; an unset handle keeps the stored text, so an unresolved name
// survives.
std::string TObjAniAction::TargetName() const {
    if (const TAnimationElmAwareItem* item = Target()) return RenamedRefText(Data().target, item->GetName());
    return target_.Id() != 0 ? std::string() : Data().target;
}

// The stored text is built relative to this action; Rebuild then refreshes the children before the
// change is announced.
void TObjAniAction::SetTarget(TAnimationElmAwareItem* item) {
    target_ = item ? TObjectHandle(item) : TObjectHandle();
    Data().target = item ? ObjectRefText(*item, *this) : std::string();
    Rebuild();
    Changed(false, false);
}

// A non-empty name that resolves to nothing returns false and changes nothing. An empty name
// clears the target. The trimmed text is kept as typed, not rebuilt from the found object.
bool TObjAniAction::SetTargetByName(const std::string& text) {
    const std::string name = Trim(text);
    TAnimationElmAwareItem* found = name.empty() ? nullptr : FindObjectRef(*this, name);
    if (!name.empty() && !found) return false;
    target_ = found ? TObjectHandle(found) : TObjectHandle();
    Data().target = name;
    Rebuild();
    Changed(false, false);
    return true;
}

// An action without a living target is never active.
bool TObjAniAction::IsActive() const {
    return TAniAction::IsActive() && Target();
}

// The stored text is refreshed first, so a renamed live target is found again under its new name.
void TObjAniAction::ResolveItems() {
    Data().target = TargetName();
    TAnimationElmAwareItem* found = FindObjectRef(*this, Data().target);
    target_ = found ? TObjectHandle(found) : TObjectHandle();
}

// Rebuild follows resolution so the child lists match the target just found.
void TObjAniAction::ResolveReferences() {
    ResolveItems();
    Rebuild();
}

// Before saving, the data texts are refreshed from the live handles so the file holds current
// names.
void TObjAniAction::ExchangeData(bool loading) {
    if (!loading) Data().PrepareValues();
    TCustomGenImpAniAction::ExchangeData(loading);
}

void TObjAniAction::ElementsRenamedNotice() {
    Data().PrepareValues();
}

// A missing target overrides whatever the base status said.
TObjectStatus TObjAniAction::GetStatus() const {
    TObjectStatus status = TAniAction::GetStatus();
    if (!Target()) {
        status.ok = false;
        status.stateImage = kStateAlertName;
        status.messageKey = mkObjErrTargetNotFound;
    }
    return status;
}

// Shows the none text when there is no living target or its name is empty.
void TObjAniAction::GetInfoLines(std::vector<TInfoLine>& lines) const {
    TCustomGenImpAniAction::GetInfoLines(lines);
    const std::string name = TargetName();
    lines.push_back({KeyText(mkTarget), Target() && !name.empty() ? name : KeyText(mkNone)});
}

// ---- Object-init values ----------------------------------------------------------------------------------

TObjInitValueData::TObjInitValueData(TQVXObject* owner, TQVXObjectData* parent)
    : TQVXObjectData(owner, dkCategory, {}, 0, mkValue, parent) {}

// Rows are apply (0), numeric value (1) and boolean value (2); IsChildVisible depends on this
// order.
void TObjInitValueData::CreateChildren() {
    AddValue(mkApply, &apply);
    AddValue(mkValue, &value);
    AddValue(mkValue, &valueBool);
}

// Row 0 always shows; the numeric row shows for analogue or missing elements and the boolean row
// for binary ones. For a binary element, index 1 gives true != true, hidden; index 2 gives false
// != true, shown.
bool TObjInitValueData::IsChildVisible(int index) const {
    const TAniElm* element = static_cast<TObjInitValue*>(Owner())->Element();
    const bool binary = element && !element->IsAnalogue();
    return index == 0 || (index == 1) != binary;
}

// Snapshots the flag and text before the edit so ChildValueSet can tell whether anything really
// changed.
void TObjInitValueData::ChildEdited(int, std::string&, bool&) {
    const auto* v = static_cast<TObjInitValue*>(Owner());
    lastApply_ = apply;
    lastText_ = v->ValueText();
}

// SetValueText re-parses the text and brings the other field in line, e.g. a numeric 2.5 makes
// valueBool true; it also notifies the action.
void TObjInitValueData::ChildValueSet(int, bool) {
    auto* v = static_cast<TObjInitValue*>(Owner());
    // Nothing changes when the flag and the text stay as they were.
    if (apply == lastApply_ && v->ValueText() == lastText_) return;
    lastApply_ = apply;
    lastText_ = v->ValueText();
    v->SetValueText(lastText_);
}

// The container's command opens the owning action's window, since the values are edited there.
void TObjInitValues::AfterCreate2() {
    TAnimationItems::AfterCreate2();
    AddCommand({.captionKey = mkEditValues, .handler = On<TObjInitValues>(Handle(), OpenOwnerWindow)});
}

// Each command acts on this single value through its handle.
void TObjInitValue::AfterCreate2() {
    TAnimationItem::AfterCreate2();
    const TObjectHandle self = Handle();
    AddCommand(
        {.captionKey = mkCopyValueFromCur,
         .handler = On<TObjInitValue>(self, [](TObjInitValue& v, IWorkspace*) { v.CopyFromCurrent(); })});
    AddCommand({.captionKey = mkCopyValueFromRest,
                .handler = On<TObjInitValue>(self, [](TObjInitValue& v, IWorkspace*) { v.CopyFromRest(); })});
    AddCommand({.captionKey = mkApplyValue,
                .handler = On<TObjInitValue>(self, [](TObjInitValue& v, IWorkspace*) { v.ApplyNow(); })});
}

// The action-level commands run the per-value operations over every value.
void TObjInitAniAction::AfterCreate2() {
    TObjAniAction::AfterCreate2();
    const TObjectHandle self = Handle();
    AddCommand({.captionKey = mkEditValues,
                .handler = On<TObjInitAniAction>(
                    self, [](TObjInitAniAction& a, IWorkspace* w) { a.ShowWindow(w); })});
    AddCommand({.captionKey = mkCopyValuesFromCur,
                .handler = On<TObjInitAniAction>(
                    self, [](TObjInitAniAction& a, IWorkspace*) { a.CopyValuesFromCurrent(); })});
    AddCommand({.captionKey = mkCopyValuesFromRest,
                .handler = On<TObjInitAniAction>(
                    self, [](TObjInitAniAction& a, IWorkspace*) { a.CopyValuesFromRest(); })});
    AddCommand(
        {.captionKey = mkApplyValues,
         .handler = On<TObjInitAniAction>(self, [](TObjInitAniAction& a, IWorkspace*) { a.ApplyValues(); })});
}

void TObjFollowAniAction::AfterCreate2() {
    TObjAniAction::AfterCreate2();
    AddCommand({.captionKey = mkEditValues,
                .handler = On<TObjFollowAniAction>(
                    Handle(), [](TObjFollowAniAction& a, IWorkspace* w) { a.ShowWindow(w); })});
}

// The list is managed by Rebuild alone, so the user can neither delete entries nor create new
// ones.
void TObjInitValues::InitItemClass() {
    TAnimationItems::InitItemClass();
    deletable_ = false;
    canCreateNew_ = false;
}

// Values come and go with the target's elements, so none can be deleted by hand.
void TObjInitValue::InitItemClass() {
    TAnimationItem::InitItemClass();
    hasNote_ = false;
    deletable_ = false;
}

// All value accessors of this item go through data_.
void TObjInitValue::CreateData() {
    data_ = &RootData().AddTyped<TObjInitValueData>(this);
}

// Named by the element path, or "?" while no element is bound.
std::string TObjInitValue::GetName() const {
    return element_ ? element_->GetPath() : std::string("?");
}

// Keeps the path in step with the pointer so saving and later lookups agree.
void TObjInitValue::SetElement(TAniElm* element) {
    element_ = element;
    path_ = element ? element->GetPath() : std::string();
}

// A bound pointer wins and refreshes the path; otherwise the stored path, e.g. one just loaded, is
// looked up.
void TObjInitValue::Resolve() {
    if (element_)
        path_ = element_->GetPath();
    else
        element_ = FindElementOf(*this, path_);
}

// Binary elements print as "true" or "false"; analogue or missing ones as a number with 4 digits.
std::string TObjInitValue::ValueText() const {
    if (element_ && !element_->IsAnalogue()) return data_->valueBool ? "true" : "false";
    return FloatToStrF(data_->value, 4);
}

// "true" and "false" match without regard to case; anything else parses as a number with 0 as
// fallback. Both fields stay consistent, e.g. " TRUE " gives 1 and true, "abc" gives 0 and false.
void TObjInitValue::SetValueText(const std::string& text) {
    const std::string t = Trim(text);
    if (SameText(t, "true") || SameText(t, "false")) {
        data_->valueBool = SameText(t, "true");
        data_->value = data_->valueBool ? 1 : 0;
    } else {
        data_->value = StrToFloatDef(t, 0.0);
        data_->valueBool = data_->value != 0.0;
    }
    Changed();
}

// Sets both fields without notifying the action; callers decide whether to call Changed.
void TObjInitValue::SetStored(double value) {
    data_->value = value;
    data_->valueBool = value != 0.0;
}

void TObjInitValue::SetApply(bool on) {
    data_->apply = on;
    Changed();
}

// Outside an init action this does nothing.
void TObjInitValue::Changed() {
    if (auto* action = FindAncestorOfClass<TObjInitAniAction>()) action->Changed(false, false);
}

void TObjInitValue::CopyFromCurrent() {
    if (!element_) return;
    SetStored(ElementValue(*element_));
    Changed();
}

// Reads the rest value of element_ itself, whereas CopyFromCurrent reads through Resolved().
void TObjInitValue::CopyFromRest() {
    if (!element_) return;
    if (element_->IsAnalogue())
        SetStored(static_cast<TAniElmAna*>(element_)->Rest());
    else
        SetStored(static_cast<TAniElmBin*>(element_)->Rest() ? 1 : 0);
    Changed();
}

// Nothing is written when no element is bound or apply is off; binary elements take 1 or 0 from
// valueBool.
void TObjInitValue::Write(const IAniElmHost* host) const {
    if (!element_ || !data_->apply) return;
    SetElementValue(*element_, element_->IsAnalogue() ? data_->value : (data_->valueBool ? 1 : 0), host);
}

void TObjInitValue::ApplyNow() {
    Write(AnimationOf(*this));
}

// Before saving, Resolve refreshes the path. The value is stored as text and parsed on load like
// SetValueText, but without announcing a change; a missing value loads as 0 and false.
void TObjInitValue::ExchangeData(bool loading) {
    TAnimationItem::ExchangeData(loading);
    TKQXMLElement* e = TPackageItem::Element();
    if (!e) return;
    if (!loading) Resolve();
    e->ExchangeStr("aniElm", "", false, loading, path_);
    e->ExchangeBool("apply", true, true, loading, data_->apply);
    std::string text = loading ? std::string() : ValueText();
    e->ExchangeStr("value", "", false, loading, text);
    if (loading) {
        const bool binary = SameText(Trim(text), "true") || SameText(Trim(text), "false");
        data_->valueBool = SameText(Trim(text), "true");
        data_->value = binary ? (data_->valueBool ? 1 : 0) : StrToFloatDef(Trim(text), 0.0);
    }
}

// Clearing both pointer and path lets the next Rebuild drop this value.
void TObjInitValue::ElementRemovedNotice(TAniElm& element) {
    if (element_ != &element) return;
    element_ = nullptr;
    path_.clear();
}

void TObjInitValue::ElementsRenamedNotice() {
    if (element_) path_ = element_->GetPath();
}

// ---- Object-init action ----------------------------------------------------------------------------------

TAniActionMainData& TObjInitAniAction::CreateMainData() {
    return RootData().AddTyped<TObjInitAniActionData>(this);
}

// Linear search by element identity; the first match wins.
TObjInitValue* TObjInitAniAction::FindValue(const TAniElm& element) const {
    const TObjInitValues& values = Values();
    for (int i = 0; i < values.Count(); ++i)
        if (values.At(i)->Element() == &element) return values.At(i);
    return nullptr;
}

// Resolves existing values, gathers the target's enabled elements, drops values whose element is
// gone and appends one per newly gathered element, seeded with its current value. E.g. values for
// A and B with gathered B and C: A is deleted, B kept, C appended.
void TObjInitAniAction::Rebuild() {
    TObjInitValues& values = Values();
    for (int i = 0; i < values.Count(); ++i)
        values.At(i)->Resolve();
    std::vector<TAniElm*> gathered;
    if (const TAnimationElmAwareItem* target = Target()) target->CollectElements(gathered, true);
    gathered.erase(std::remove_if(gathered.begin(), gathered.end(), [](TAniElm* e) { return !e->Enabled(); }),
                   gathered.end());
    // Values of elements no longer gathered go; the rest keep their place and order.
    for (int i = values.Count(); i-- > 0;) {
        // Walking downward means deleting entry i never shifts an entry still to be visited.
        TObjInitValue* v = values.At(i);
        if (!v->Element() || std::find(gathered.begin(), gathered.end(), v->Element()) == gathered.end())
            values.DeleteChild(v);
    }
    for (TAniElm* e : gathered) {
        if (FindValue(*e)) continue;
        auto& v = values.AddChild<TObjInitValue>();
        v.SetElement(e);
        v.SetStored(ElementValue(*e));
    }
}

// Each value writes only when bound and applied; the evaluation host is passed on as the setter.
void TObjInitAniAction::WriteOutput() {
    const IAniElmHost* host = EvaluationHost();
    const TObjInitValues& values = Values();
    for (int i = 0; i < values.Count(); ++i)
        values.At(i)->Write(host);
}

void TObjInitAniAction::CopyValuesFromCurrent() {
    const TObjInitValues& values = Values();
    for (int i = 0; i < values.Count(); ++i)
        values.At(i)->CopyFromCurrent();
}

void TObjInitAniAction::CopyValuesFromRest() {
    const TObjInitValues& values = Values();
    for (int i = 0; i < values.Count(); ++i)
        values.At(i)->CopyFromRest();
}

// Applies through the same path as evaluation output.
void TObjInitAniAction::ApplyValues() {
    WriteOutput();
}

// ---- Object-follow maps ----------------------------------------------------------------------------------

TObjFollowMapData::TObjFollowMapData(TQVXObject* owner, TQVXObjectData* parent)
    : TQVXObjectData(owner, dkCategory, {}, 0, mkMapping, parent) {}

void TObjFollowMapData::CreateChildren() {
    AddValue(mkApply, &apply);
}

// Any committed row pushes the flag to the map so the action can refresh its pairs.
void TObjFollowMapData::ChildValueSet(int, bool) {
    static_cast<TObjFollowMap*>(Owner())->SetApply(apply);
}

void TObjFollowMaps::InitItemClass() {
    TAnimationItems::InitItemClass();
    deletable_ = false;
    canCreateNew_ = false;
}

void TObjFollowMap::InitItemClass() {
    TAnimationItem::InitItemClass();
    hasNote_ = false;
    deletable_ = false;
}

void TObjFollowMap::CreateData() {
    data_ = &RootData().AddTyped<TObjFollowMapData>(this);
}

// E.g. "A.x -> B.x", with "?" for an unbound side.
std::string TObjFollowMap::GetName() const {
    return (source_ ? source_->GetPath() : std::string("?")) + " -> " +
           (target_ ? target_->GetPath() : std::string("?"));
}

void TObjFollowMap::Set(TAniElm* source, TAniElm* target) {
    source_ = source;
    target_ = target;
    sourcePath_ = source ? source->GetPath() : std::string();
    targetPath_ = target ? target->GetPath() : std::string();
}

// As for init values, a bound pointer refreshes its path and a missing one is looked up by path.
void TObjFollowMap::Resolve() {
    if (source_)
        sourcePath_ = source_->GetPath();
    else
        source_ = FindElementOf(*this, sourcePath_);
    if (target_)
        targetPath_ = target_->GetPath();
    else
        target_ = FindElementOf(*this, targetPath_);
}

// The action is told its maps changed before it is marked changed.
void TObjFollowMap::SetApply(bool on) {
    data_->apply = on;
    if (auto* action = FindAncestorOfClass<TObjFollowAniAction>()) {
        action->MapsChanged();
        action->Changed(false, false);
    }
}

// Paths are refreshed before saving so the file holds current element paths.
void TObjFollowMap::ExchangeData(bool loading) {
    TAnimationItem::ExchangeData(loading);
    TKQXMLElement* e = TPackageItem::Element();
    if (!e) return;
    if (!loading) Resolve();
    e->ExchangeStr("source", "", false, loading, sourcePath_);
    e->ExchangeStr("target", "", false, loading, targetPath_);
    e->ExchangeBool("apply", true, true, loading, data_->apply);
}

// Only maps touching the removed element react; the action is notified before the pointers and
// paths are cleared.
void TObjFollowMap::ElementRemovedNotice(TAniElm& element) {
    if (source_ != &element && target_ != &element) return;
    if (auto* action = FindAncestorOfClass<TObjFollowAniAction>()) action->MapsChanged();
    if (source_ == &element) {
        source_ = nullptr;
        sourcePath_.clear();
    }
    if (target_ == &element) {
        target_ = nullptr;
        targetPath_.clear();
    }
}

void TObjFollowMap::ElementsRenamedNotice() {
    if (source_) sourcePath_ = source_->GetPath();
    if (target_) targetPath_ = target_->GetPath();
}

// ---- Object-follow action --------------------------------------------------------------------------------

TObjFollowAniAction::TObjFollowAniAction() {
    evalKind_ = aekCalculating;
}

TAniActionMainData& TObjFollowAniAction::CreateMainData() {
    return RootData().AddTyped<TObjFollowAniActionData>(this);
}

TAnimationElmAwareItem* TObjFollowAniAction::Source() const {
    return source_.As<TAnimationElmAwareItem>();
}

std::string TObjFollowAniAction::SourceName() const {
    if (const TAnimationElmAwareItem* item = Source()) return RenamedRefText(Data().source, item->GetName());
    return source_.Id() != 0 ? std::string() : Data().source;
}

void TObjFollowAniAction::SetSource(TAnimationElmAwareItem* item) {
    source_ = item ? TObjectHandle(item) : TObjectHandle();
    Data().source = item ? ObjectRefText(*item, *this) : std::string();
    Rebuild();
    Changed(false, false);
}

bool TObjFollowAniAction::SetSourceByName(const std::string& text) {
    const std::string name = Trim(text);
    TAnimationElmAwareItem* found = name.empty() ? nullptr : FindObjectRef(*this, name);
    if (!name.empty() && !found) return false;
    source_ = found ? TObjectHandle(found) : TObjectHandle();
    Data().source = name;
    Rebuild();
    Changed(false, false);
    return true;
}

// Durations below -1 become -1. A non-negative gap to the next action caps the duration, including
// non-stop: 800 with gap 500 gives 500, -1 with gap 300 gives 300. A negative gap leaves it
// uncapped.
void TObjFollowAniAction::SetDuration(int32_t duration) {
    int32_t d = std::max<int32_t>(-1, duration);
    if (const int32_t gap = GapToNext(); gap >= 0 && (d == -1 || d > gap)) d = gap;
    Data().duration = d;
    Changed(false, true);
}

// A positive maxDuration caps both a longer and a non-stop duration, e.g. -1 with 400 gives 400.
void TObjFollowAniAction::Place(int32_t offset, int32_t maxDuration) {
    TAniAction::Place(offset, maxDuration);
    if (maxDuration > 0 && (Data().duration == -1 || Data().duration > maxDuration))
        Data().duration = maxDuration;
}

// Source is resolved the same way as the target after the base has handled the target.
void TObjFollowAniAction::ResolveItems() {
    TObjAniAction::ResolveItems();
    Data().source = SourceName();
    TAnimationElmAwareItem* found = FindObjectRef(*this, Data().source);
    source_ = found ? TObjectHandle(found) : TObjectHandle();
}

// Existing maps are reused by target element, the first map winning for each. For each enabled
// target element whose path has a dot, the source element is found by source name plus the suffix
// from that dot, e.g. target path "Valve1.Open" with source "Valve2" looks up "Valve2.Open".
// Missing, disabled or self-mapped sources are skipped. Without target, source or host every map
// is deleted. History, the current row and the pair cache are reset.
void TObjFollowAniAction::Rebuild() {
    TObjFollowMaps& maps = Maps();
    for (int i = 0; i < maps.Count(); ++i)
        maps.At(i)->Resolve();
    const TAnimationElmAwareItem* target = Target();
    const TAnimationElmAwareItem* source = Source();
    IAniElmHost* host = GetAnimation();
    std::vector<TObjFollowMap*> kept;
    if (target && source && host) {
        std::unordered_map<const TAniElm*, TObjFollowMap*> byTarget;
        for (int i = 0; i < maps.Count(); ++i)
            if (maps.At(i)->Target()) byTarget.emplace(maps.At(i)->Target(), maps.At(i));
        std::vector<TAniElm*> elements;
        target->CollectElements(elements, true);
        const std::string sourceName = source->GetName();
        for (TAniElm* e : elements) {
            if (!e->Enabled()) continue;
            const std::string path = e->GetPath();
            const size_t dot = path.find('.');
            if (dot == std::string::npos) continue;
            TAniElm* from = host->Elements().FindElement(sourceName + path.substr(dot));
            if (!from || !from->Enabled() || from == e) continue;
            TObjFollowMap* map = nullptr;
            if (auto it = byTarget.find(e); it != byTarget.end()) map = it->second;
            if (!map) map = &maps.AddChild<TObjFollowMap>();
            map->Set(from, e);
            kept.push_back(map);
        }
    }
    for (int i = maps.Count(); i-- > 0;)
        if (std::find(kept.begin(), kept.end(), maps.At(i)) == kept.end()) maps.DeleteChild(maps.At(i));
    history_.clear();
    current_ = -1;
    pairsValid_ = false;
}

// Rebuilt only after invalidation; holds applied maps with both ends bound, with each end's
// analogue flag.
const std::vector<TObjFollowAniAction::TPair>& TObjFollowAniAction::Pairs() {
    if (pairsValid_) return pairs_;
    pairs_.clear();
    const TObjFollowMaps& maps = Maps();
    for (int i = 0; i < maps.Count(); ++i) {
        const TObjFollowMap* m = maps.At(i);
        if (m->Apply() && m->Source() && m->Target())
            pairs_.push_back(
                {m->Source(), m->Target(), m->Source()->IsAnalogue(), m->Target()->IsAnalogue()});
    }
    pairsValid_ = true;
    return pairs_;
}

// history_ is a ring of kHistory rows; each call bumps generation_ and fills row generation_ %
// kHistory with the source values. A source with LinkTop() < 0 is read directly, otherwise through
// Resolved(); the source's analogue flag picks how it is read.
void TObjFollowAniAction::Compute(int32_t, double) {
    if (history_.empty()) history_.resize(kHistory);
    ++generation_;
    current_ = static_cast<int>(generation_ % kHistory);
    std::vector<double>& captured = history_[static_cast<size_t>(current_)];
    const std::vector<TPair>& pairs = Pairs();
    captured.resize(pairs.size());
    for (size_t i = 0; i < pairs.size(); ++i) {
        TAniElm& source = pairs[i].source->LinkTop() < 0 ? *pairs[i].source : pairs[i].source->Resolved();
        captured[i] = pairs[i].analogue ? static_cast<TAniElmAna&>(source).Value()
                                        : (static_cast<TAniElmBin&>(source).Value() ? 1.0 : 0.0);
    }
}

// Publishes the generation so a later SetResult can pick the row captured then.
TAniResult TObjFollowAniAction::Result() const {
    return {.analogue = static_cast<double>(generation_)};
}

// Accepts only generations still in the ring: positive, not ahead of generation_, and fewer than
// kHistory behind it. Otherwise current_ stays as it was.
void TObjFollowAniAction::SetResult(const TAniResult& result) {
    const auto g = static_cast<int64_t>(result.analogue);
    if (g > 0 && g <= generation_ && generation_ - g < kHistory && !history_.empty())
        current_ = static_cast<int>(g % kHistory);
}

// Nothing is written before the first Compute or after Rebuild resets current_ to -1. n guards
// against pairs having changed since the row was captured.
void TObjFollowAniAction::WriteOutput() {
    if (current_ < 0) return;
    const std::vector<double>& captured = history_[static_cast<size_t>(current_)];
    const IAniElmHost* host = EvaluationHost();
    const std::vector<TPair>& pairs = Pairs();
    const size_t n = std::min(pairs.size(), captured.size());
    for (size_t i = 0; i < n; ++i) {
        TAniElm& target = *pairs[i].target;
        TAniElm& r = target.LinkTop() < 0 ? target : target.Resolved();
        // Links join items of one class: the end is of the target's kind.
        if (pairs[i].targetAnalogue)
            static_cast<TAniElmAna&>(r).SetValue(captured[i]);
        else
            static_cast<TAniElmBin&>(r).SetValue(captured[i] != 0.0);
        target.SetByAnimation(host);
    }
}

// Source checks run only when the base status is ok, so Target() is non-null here.
TObjectStatus TObjFollowAniAction::GetStatus() const {
    TObjectStatus status = TObjAniAction::GetStatus();
    if (!status.ok) return status;
    int key = -1;
    if (!Source())
        key = mkObjErrSourceNotFound;
    else if (!Target()->IsLinkCompatible(Source()))
        key = mkObjErrObjsIncompatible;
    if (key >= 0) {
        status.ok = false;
        status.stateImage = kStateAlertName;
        status.messageKey = key;
    }
    return status;
}

// Adds the source name, or none, and the duration with -1 shown as non-stop.
void TObjFollowAniAction::GetInfoLines(std::vector<TInfoLine>& lines) const {
    TObjAniAction::GetInfoLines(lines);
    const std::string name = SourceName();
    lines.push_back({KeyText(mkSource), Source() && !name.empty() ? name : KeyText(mkNone)});
    lines.push_back({KeyText(mkDuration), DurationText(Data().duration)});
}

} // namespace qv
