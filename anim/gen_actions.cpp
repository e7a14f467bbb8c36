/*
 * Holds the table of animation operations, the main data of the generic actions, and the action
 * class that binds them to elements. In CreateMainData a kind's ConfigureFlags fills a
 * TGenImpFields set; the main data keeps a shared copy, and that set decides which rows
 * CreateChildren adds, which attributes Exchange handles, which info lines appear and which of the
 * three references (target, source A, source B) exist. References are held as element pointers and
 * as paths; ResolveReferences rebinds the pointers from the paths through the animation's element
 * registry and drops a target of the wrong value class. Loading repairs out-of-range values and
 * marks the package modified.
 */
#include "anim/gen_actions.h"

#include "anim/element_chooser.h"
#include "anim/element_registry.h"
#include "anim/sequences.h"
#include "app/language.h"
#include "app/message_keys.h"
#include "app/resource_catalogue.h"
#include "foundation/numconv.h"
#include "foundation/xml_document.h"
#include "model/package.h"
#include "model/xml_omit.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <vector>

namespace qv {

namespace {

// One operation: the name stored in files and the message key of its caption.
struct TOperationName {
    std::string_view name;
    int captionKey;
};

// An entry's position is its operation number: the bit tested in allowedOperations, the choice
// value of the operation row and the value kept in operation.
const std::array<TOperationName, kAniOperationCount> kOperations{{
    {"none", mkNone},
    {"set", mkOppSet},
    {"plus", mkOppPlus},
    {"min", mkOppMin},
    {"mul", mkOppMul},
    {"div", mkOppDiv},
    {"abs", mkOppAbs},
    {"not", mkOppNot},
    {"or", mkOppOr},
    {"and", mkOppAnd},
    {"xor", mkOppXor},
    {"equal", mkOppEqual},
    {"unequal", mkOppUnequal},
    {"above", mkOppAbove},
    {"aboveEqual", mkOppAboveOrEqual},
    {"below", mkOppBelow},
    {"belowEqual", mkOppBelowOrEqual},
    {"inside", mkOppInside},
    {"outside", mkOppOutside},
}};

bool Allowed(const TGenImpFields& f, int op) {
    // Numbers out of range, including the -1 of an unknown name, are never allowed. Example: a
    // mask of 0b110 allows 1 (set) and 2 (plus).
    return op >= 0 && op < kAniOperationCount && (f.allowedOperations >> op & 1u) != 0;
}

} // namespace

std::string_view AniOperationName(int op) {
    // An empty name for a number outside the table.
    return op >= 0 && op < kAniOperationCount ? kOperations[static_cast<size_t>(op)].name
                                              : std::string_view();
}

int AniOperationCaptionKey(int op) {
    // -1 for a number outside the table.
    return op >= 0 && op < kAniOperationCount ? kOperations[static_cast<size_t>(op)].captionKey : -1;
}

int AniOperationByName(std::string_view name) {
    // An exact, case-sensitive match found by linear search.
    for (int i = 0; i < kAniOperationCount; ++i)
        if (kOperations[static_cast<size_t>(i)].name == name) return i;
    return -1;
}

// Each class info names its base.
const TQVXClassInfo TCustomGenImpAniAction::kClass{.className = "TCustomGenImpAniAction",
                                                   .base = &TAniAction::kClass};
const TQVXClassInfo TGenImpAniAction::kClass{.className = "TGenImpAniAction",
                                             .base = &TCustomGenImpAniAction::kClass};

// ---- Generic main data ----------------------------------------------------------------------------------

namespace {

// The distinct field sets in use (a handful: one or two per kind), never freed.
const TGenImpFields* SharedFields(const TGenImpFields& fields) {
    // Entries are compared by value and never removed, and each is owned through unique_ptr, so a
    // returned pointer stays valid as the vector grows; the mutex serialises lookup and insert.
    static std::mutex mutex;
    static std::vector<std::unique_ptr<const TGenImpFields>> shared;
    const std::lock_guard<std::mutex> lock(mutex);
    for (const auto& f : shared)
        if (*f == fields) return f.get();
    return shared.emplace_back(std::make_unique<const TGenImpFields>(fields)).get();
}

} // namespace

// Starts every value at the field set's default and keeps the shared copy, so the caller's field
// set may be a temporary, as it is in CreateMainData.
TGenImpAniActionMainData::TGenImpAniActionMainData(TQVXObject* owner, const TGenImpFields& fields,
                                                   TQVXObjectData* parent)
    : TAniActionMainData(owner, parent), operation(fields.defaultOperation), value(fields.defaultValue),
      valueBool(fields.defaultValueBool), duration(fields.defaultDuration), interval(fields.defaultInterval),
      relative(fields.defaultRelative), fields_(SharedFields(fields)) {
    SetChildrenOnDemand(fields.childrenOnDemand);
}

void TGenImpAniActionMainData::MarkRepaired() {
    // Only an owner that is a package item is marked.
    if (auto* item = dynamic_cast<TPackageItem*>(Owner())) item->MarkPackageModified();
}

void TGenImpAniActionMainData::CreateChildren() {
    TAniActionMainData::CreateChildren();
    const TGenImpFields& f = *fields_;
    // The elements are picked in the element list dialog (the row's edit button), never typed.
    auto elementRow = [&](int caption, std::string* path, int which, int8_t& index) {
        // Each row's child index is taken just before the row is added, so the stored index names
        // that row for ChildEdited and ChildValueSet.
        index = static_cast<int8_t>(ChildCount());
        // The edit action finds the action through the record's owner when the button is pressed,
        // and does nothing when the owner is not a TGenImpAniAction.
        AddValue(caption, path, dfEditButton).SetEditAction([which](TQVXObjectData& record) {
            if (auto* action = dynamic_cast<TGenImpAniAction*>(record.Owner())) action->ChooseElement(which);
        });
    };
    // Rows come in a fixed order: target, source A, operation, source B, value, interval,
    // duration, relative; rows the field set lacks are skipped.
    if (f.target) elementRow(mkTarget, &targetPath, 0, targetIndex_);
    // The first source is captioned as plain source when the kind has no second source.
    if (f.sourceA) elementRow(f.sourceB ? mkSourceA : mkSource, &sourceAPath, 1, sourceAIndex_);
    if (f.operation) {
        operationIndex_ = static_cast<int8_t>(ChildCount());
        TQVXObjectData& op = AddValue(mkOperation, &operationText_);
        // Only allowed operations become choices, each with its operation number as the choice
        // value.
        for (int i = 0; i < kAniOperationCount; ++i)
            if (Allowed(f, i)) op.AddChoice(AniOperationCaptionKey(i), i);
    }
    if (f.sourceB) elementRow(mkSourceB, &sourceBPath, 2, sourceBIndex_);
    if (f.value) {
        valueIndex_ = static_cast<int8_t>(ChildCount());
        // A binary value row edits valueBool, any other edits value.
        if (f.valueBinary)
            AddValue(mkValue, &valueBool);
        else
            AddValue(mkValue, &value);
    }
    if (f.interval) {
        intervalIndex_ = static_cast<int8_t>(ChildCount());
        AddValue(mkInterval, &interval);
    }
    if (f.duration) {
        durationIndex_ = static_cast<int8_t>(ChildCount());
        AddValue(mkDuration, &duration);
    }
    if (f.relative) AddValue(mkRelative, &relative);
}

void TGenImpAniActionMainData::ChildEdited(int index, std::string& text, bool& accept) {
    // Text typed into an element row is refused; these rows change only through the chooser.
    if (index == targetIndex_ || index == sourceAIndex_ || index == sourceBIndex_) {
        accept = false;
        return;
    }
    TAniActionMainData::ChildEdited(index, text, accept);
}

void TGenImpAniActionMainData::ChildValueSet(int index, bool byUser) {
    // Duration goes through SetDurationChecked, interval is raised to the kind's minimum, and
    // value goes through SetValue, all before the base handles the change.
    if (index == durationIndex_) SetDurationChecked(duration);
    if (index == intervalIndex_) interval = std::max(interval, fields_->minInterval);
    if (index == valueIndex_ && !fields_->valueBinary) SetValue(value);
    if (index == operationIndex_) {
        // The text is read as an operation name; an unknown or disallowed name leaves operation as
        // it is, and the text is then reset to the current name, so a rejected entry reverts.
        const int op = AniOperationByName(operationText_);
        if (Allowed(*fields_, op)) SetOperation(static_cast<uint8_t>(op));
        operationText_ = std::string(AniOperationName(operation));
    }
    TAniActionMainData::ChildValueSet(index, byUser);
}

void TGenImpAniActionMainData::SetDurationChecked(int32_t d) {
    // Example with minDuration 50: 20 becomes 50, and -1 also becomes 50; -1 survives only when
    // minDuration is at most -1.
    d = std::max({d, int32_t{-1}, fields_->minDuration});
    // A non-stop duration is longer than any gap: it too stops at the next action.
    if (const int32_t gap = static_cast<const TAniAction*>(Owner())->GapToNext();
        gap != -1 && (d == -1 || gap < d))
        d = gap;
    // Example with a gap of 300: 500 and -1 both become 300, and 200 stays; a gap of -1 leaves d
    // as it is.
    duration = d;
}

void TGenImpAniActionMainData::SetOperation(uint8_t op) {
    operation = op;
    // Switching to division with a value of 0 sets the value to 1.
    if (op == aoDiv && value == 0.0) value = 1.0;
}

void TGenImpAniActionMainData::SetValue(double v) {
    // 0 becomes 1 only while the kind has an operation and it is division.
    value = v == 0.0 && fields_->operation && operation == aoDiv ? 1.0 : v;
}

void TGenImpAniActionMainData::Exchange(TKQXMLElement& e, bool loading) {
    TAniActionMainData::Exchange(e, loading);
    const TGenImpFields& f = *fields_;
    // Set when loading had to replace a stored value.
    bool repaired = false;
    if (f.target) e.ExchangeStr("target", "", true, loading, targetPath);
    if (f.sourceA) e.ExchangeStr("sourceA", "", true, loading, sourceAPath);
    if (f.sourceB) e.ExchangeStr("sourceB", "", true, loading, sourceBPath);
    if (f.operation) {
        // The operation is stored by its name, not its number.
        std::string name(AniOperationName(operation));
        e.ExchangeStr("Operation", AniOperationName(f.defaultOperation), false, loading, name);
        if (loading) {
            const int op = AniOperationByName(name);
            // A name not in the table or not allowed for this kind falls back to the kind's
            // default and counts as a repair.
            repaired = !Allowed(f, op);
            operation = repaired ? f.defaultOperation : static_cast<uint8_t>(op);
        }
        // Kept in step with operation after both reading and writing, so the row shows the current
        // name.
        operationText_ = std::string(AniOperationName(operation));
    }
    if (f.value) {
        // Analogue values are stored with 4 decimals.
        if (f.valueBinary)
            e.ExchangeBool("value", f.defaultValueBool, true, loading, valueBool);
        else
            e.ExchangeFloat("value", f.defaultValue, true, loading, value, 4);
    }
    if (f.relative) e.ExchangeBool("relative", f.defaultRelative, true, loading, relative);
    if (f.interval) {
        e.ExchangeInt("interval", f.defaultInterval, true, loading, interval);
        // A stored interval below the kind's minimum is raised to it and counts as a repair.
        if (loading && interval < f.minInterval) {
            interval = f.minInterval;
            repaired = true;
        }
    }
    if (f.duration) {
        e.ExchangeInt("duration", f.defaultDuration, false, loading, duration);
        // The lowest duration kept is minDuration, or -1 (non-stop) when minDuration is below -1;
        // with minDuration 0 a stored -1 becomes 0.
        if (loading && duration < std::max(f.minDuration, int32_t{-1})) {
            duration = std::max(f.minDuration, int32_t{-1});
            repaired = true;
        }
    }
    // Only when writing are these attributes passed to OmitIfEmpty; Operation and duration are not
    // among them.
    if (!loading)
        for (const char* a : {"target", "sourceA", "sourceB", "value", "relative", "interval"})
            OmitIfEmpty(e, a);
    // A repair marks the package of an owning package item as modified.
    if (repaired) MarkRepaired();
}

// ---- Information lines ----------------------------------------------------------------------------------

void TCustomGenImpAniAction::GetInfoLines(std::vector<TInfoLine>& lines) const {
    lines.push_back({KeyText(mkEnabled), Enabled() ? "true" : "false"});
    // The offset is shown in milliseconds.
    lines.push_back({KeyText(mkOffset), IntToStr(Offset()) + "ms"});
}

void TGenImpAniAction::GetInfoLines(std::vector<TInfoLine>& lines) const {
    TCustomGenImpAniAction::GetInfoLines(lines);
    const TGenImpAniActionMainData& g = Gen();
    const TGenImpFields& f = g.Fields();
    // A source with no path shows the caption for none; the target line shows its path as it is,
    // even when empty.
    auto path = [](const std::string& p) { return p.empty() ? KeyText(mkNone) : p; };
    if (f.target) lines.push_back({KeyText(mkTarget), g.targetPath});
    if (f.sourceA) lines.push_back({KeyText(f.sourceB ? mkSourceA : mkSource), path(g.sourceAPath)});
    if (f.operation) lines.push_back({KeyText(mkOperation), KeyText(AniOperationCaptionKey(g.operation))});
    if (f.sourceB) lines.push_back({KeyText(mkSourceB), path(g.sourceBPath)});
    if (f.value)
        lines.push_back(
            {KeyText(mkValue), f.valueBinary ? (g.valueBool ? "true" : "false") : FloatToStrF(g.value, 4)});
    if (f.interval) lines.push_back({KeyText(mkInterval), IntToStr(g.interval) + "ms"});
    if (f.duration)
        lines.push_back(
            {KeyText(mkDuration), g.duration == -1 ? KeyText(mkNonStop) : IntToStr(g.duration) + "ms"});
    if (f.relative) lines.push_back({KeyText(mkRelative), g.relative ? "true" : "false"});
}

// ---- Generic action -------------------------------------------------------------------------------------

TAniActionMainData& TGenImpAniAction::CreateMainData() {
    TGenImpFields fields;
    // The kind's ConfigureFlags fills the field set before the main data copies it into the shared
    // store.
    ConfigureFlags(fields);
    return RootData().AddTyped<TGenImpAniActionMainData>(this, fields);
}

void TGenImpAniAction::Place(int32_t offset, int32_t maxDuration) {
    TAniAction::Place(offset, maxDuration);
    TGenImpAniActionMainData& g = Gen();
    // Example with maxDuration 400: 600 and -1 (non-stop) become 400, and 300 stays; a maxDuration
    // of 0 or less leaves the duration as it is.
    if (g.Fields().duration && maxDuration > 0 && (g.duration == -1 || g.duration > maxDuration))
        g.duration = maxDuration;
}

void TGenImpAniAction::AttachToChannel() {
    TGenImpAniActionMainData& g = Gen();
    const TChannel* channel = GetChannel();
    if (g.Fields().target && channel) {
        // The channel's default target of the kind's value class is bound by pointer and by path.
        TAniElm* def = g.Fields().targetBinary ? channel->DefBinTarget() : channel->DefAnaTarget();
        if (def) {
            g.target = def;
            g.targetPath = def->GetPath();
            if (g.Fields().takeValueFromTarget && g.Fields().value) {
                // With takeValueFromTarget, the action's value starts from the current value of
                // the element the target resolves to.
                TAniElm& r = def->Resolved();
                if (r.IsAnalogue())
                    g.value = static_cast<TAniElmAna&>(r).Value();
                else
                    g.valueBool = static_cast<TAniElmBin&>(r).Value();
            }
        }
    }
    // Runs with or without a channel, rebinding every reference from its path; a default target of
    // the wrong class is dropped here.
    ResolveReferences();
}

bool TGenImpAniAction::IsActive() const {
    // A kind with a target is active only while that target is bound.
    return TAniAction::IsActive() && (!Gen().Fields().target || Gen().target);
}

void TGenImpAniAction::WriteOutput() {
    TAniElm* target = Gen().target;
    if (!target) return;
    TAniElm& r = target->Resolved();
    // IsAnalogue equal to targetBinary means the classes differ, so nothing is written.
    if (r.IsAnalogue() == Gen().Fields().targetBinary) return;
    if (r.IsAnalogue())
        static_cast<TAniElmAna&>(r).SetValue(result_.analogue);
    else
        static_cast<TAniElmBin&>(r).SetValue(result_.binary);
    // The mark goes on the target itself, not on the element it resolves to.
    target->SetByAnimation(EvaluationHost());
}

bool TGenImpAniAction::TargetAndSourcesAccess(TAniElm*& written, TAniElm* (&read)[3]) const {
    const TGenImpAniActionMainData& g = Gen();
    TAniElm* const refs[3] = {g.target, g.sourceA, g.sourceB};
    for (size_t i = 0; i < 3; ++i)
        read[i] = refs[i] ? &refs[i]->Resolved() : nullptr;
    // As WriteOutput: nothing is written to a target of the other value class.
    written = read[0] && read[0]->IsAnalogue() != g.Fields().targetBinary ? read[0] : nullptr;
    // Always succeeds.
    return true;
}

void TGenImpAniAction::CollectElements(std::vector<TAniElm*>& list) const {
    // Appends the bound references as held, without resolving them.
    for (TAniElm* e : {Gen().target, Gen().sourceA, Gen().sourceB})
        if (e) list.push_back(e);
}

bool TGenImpAniAction::ChooseElement(int which) {
    IAniElmChooser* chooser = AniElmChooser();
    IAniElmHost* host = GetAnimation();
    TGenImpAniActionMainData& g = Gen();
    const bool used[3] = {g.Fields().target, g.Fields().sourceA, g.Fields().sourceB};
    // which is 0 for the target, 1 for source A and 2 for source B; false without a chooser or
    // animation, for a number out of range, or when the kind lacks that reference.
    if (!chooser || !host || which < 0 || which > 2 || !used[which]) return false;
    TAniElm** refs[3] = {&g.target, &g.sourceA, &g.sourceB};
    std::string* paths[3] = {&g.targetPath, &g.sourceAPath, &g.sourceBPath};
    // The target must be of the kind's value class and is needed; a source may be of either class and
    // may be unbound again.
    const TAniElmFilterUse use = which != 0                ? TAniElmFilterUse::AllElms
                                 : g.Fields().targetBinary ? TAniElmFilterUse::BinElms
                                                           : TAniElmFilterUse::AnaElms;
    TAniElm* element = *refs[which];
    // The chooser starts from the current element, and only a source may be set to none; a
    // cancelled choice or the same element changes nothing and returns false.
    if (!chooser->ChooseElement(*host, element, which != 0, use)) return false;
    if (element == *refs[which]) return false;
    *refs[which] = element;
    *paths[which] = element ? element->GetPath() : std::string();
    Changed(true, true);
    return true;
}

void TGenImpAniAction::ResolveReferences() {
    IAniElmHost* host = GetAnimation();
    if (!host) return;
    TGenImpAniActionMainData& g = Gen();
    TElementRegistry& r = host->Elements();
    if (g.Fields().target) {
        r.ResolveElementRef(g.target, g.targetPath);
        // The target is dropped again when its class differs from the kind's, so GetStatus reports
        // it as not found.
        if (g.target && g.target->IsAnalogue() == g.Fields().targetBinary) g.target = nullptr;
    }
    if (g.Fields().sourceA) r.ResolveElementRef(g.sourceA, g.sourceAPath);
    if (g.Fields().sourceB) r.ResolveElementRef(g.sourceB, g.sourceBPath);
}

void TGenImpAniAction::BindReferences() {
    ResolveReferences();
    TGenImpAniActionMainData& g = Gen();
    IAniElmHost* host = GetAnimation();
    TQVXPackage* package = OwningPackage();
    // Told once, by the load that found it (later bindings of the group find the same).
    if (!g.Fields().target || g.target || !host || !package || !package->Loading()) return;
    const TAniElm* found = host->Elements().FindElement(g.targetPath);
    // A path that names an element here means ResolveReferences dropped it for its value class; a
    // path naming nothing gives no warning.
    if (!found) return;
    const TSequence* sequence = GetSequence();
    AddLoadProblem(
        package, llWarning,
        FormatMsg(g.Fields().targetBinary
                      ? "Action \"%1\" of sequence \"%2\" drives a binary value, but its target "
                        "\"%3\" is analogue; the action is unbound."
                      : "Action \"%1\" of sequence \"%2\" drives an analogue value, but its target "
                        "\"%3\" is binary; the action is unbound.",
                  {GetName(), sequence ? sequence->GetName() : std::string(), g.targetPath}),
        liNone);
}

TObjectStatus TGenImpAniAction::GetStatus() const {
    TObjectStatus status = TAniAction::GetStatus();
    // An unbound target, whether missing or of the wrong class, gives the alert image and the
    // target-not-found message.
    if (Gen().Fields().target && !Gen().target) {
        status.ok = false;
        status.stateImage = kStateAlertName;
        status.messageKey = mkObjErrTargetNotFound;
    }
    return status;
}

void TGenImpAniAction::ElementRemovedNotice(TAniElm& element) {
    TGenImpAniActionMainData& g = Gen();
    // Only the first slot holding the element is cleared, in the order target, source A, source B;
    // its path is emptied and the change is signalled.
    for (auto [ref, path] : {std::pair{&g.target, &g.targetPath}, std::pair{&g.sourceA, &g.sourceAPath},
                             std::pair{&g.sourceB, &g.sourceBPath}})
        if (*ref == &element) {
            *ref = nullptr;
            path->clear();
            Changed(true, true);
            return;
        }
}

void TGenImpAniAction::ElementsRenamedNotice() {
    const TGenImpFields& f = Gen().Fields();
    // Kinds without references have nothing to rebind.
    if (!f.target && !f.sourceA && !f.sourceB) return;
    // Pointers are rebound from the stored paths before the change is reported.
    ResolveReferences();
    TQVXObject::Changed();
}

void TGenImpAniAction::CopyValueFromCurrent() {
    TAniElm* t = Gen().target;
    // The value commands need a bound target and a kind that offers them.
    if (!t || !offersValueCommands_) return;
    TAniElm& r = t->Resolved();
    // The current value is read from the element the target resolves to; its value class decides
    // which field it fills.
    if (r.IsAnalogue())
        Gen().value = static_cast<TAniElmAna&>(r).Value();
    else
        Gen().valueBool = static_cast<TAniElmBin&>(r).Value();
    Changed(false, false);
}

void TGenImpAniAction::CopyValueFromRest() {
    TAniElm* t = Gen().target;
    if (!t || !offersValueCommands_) return;
    // The rest value is read from the target itself, not from the element it resolves to.
    if (t->IsAnalogue())
        Gen().value = static_cast<TAniElmAna*>(t)->Rest();
    else
        Gen().valueBool = static_cast<TAniElmBin*>(t)->Rest();
    Changed(false, false);
}

void TGenImpAniAction::ApplyValue() {
    TAniElm* t = Gen().target;
    if (!t || !offersValueCommands_) return;
    TAniElm& r = t->Resolved();
    // Writes the action's value into the resolved element, then marks the target as set by the
    // animation.
    if (r.IsAnalogue())
        static_cast<TAniElmAna&>(r).SetValue(Gen().value);
    else
        static_cast<TAniElmBin&>(r).SetValue(Gen().valueBool);
    t->SetByAnimation(GetAnimation());
}

} // namespace qv
