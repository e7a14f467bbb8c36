/*
 * Implements the two kinds of animation element, analogue and binary, and the state they share.
 * The base class builds names and identifiers, runs the rest and change operations, and keeps a
 * stack of links that sends rest and value work on to another element. Each subclass reaches its
 * value, rest, enabled flag and range through pointers. ResetReferences points them at the
 * element's own fields, and BindToData points them at a value record's fields. CheckChange is the
 * one place where a write is accepted or undone. It compares against the previous value that
 * StorePrevious or an earlier check left, and asks the host for an update only on a real change.
 */
#include "anim/ani_elements.h"

#include "anim/element_kinds.h"
#include "anim/element_registry.h"
#include "foundation/numconv.h"
#include "foundation/text_utils.h"
#include "model/value_records.h"

#include <cmath>

namespace qv {

// ---- Common element state -----------------------------------------------------------------------------

TAniElm::TAniElm(IAniElmHost& host, IAniElmOwner& owner, const TAniElmSetup& setup)
    : host_(host), owner_(owner), groupObject_(setup.groupObject ? setup.groupObject : owner.OwnerObject()),
      namedObject_(setup.namedObject ? setup.namedObject : owner.OwnerObject()), category_(setup.category),
      kind_(setup.kind), component_(setup.component) {}

// A driven element is locked only while the host runs. Once playback stops, the same driven
// element can be edited again.
bool TAniElm::IsLocked() const {
    return !Enabled() || (driven_ && host_.IsRunning());
}

// The rest operations work on the element at the end of the active links, but the change is
// reported for this element. With no rest storage on the target, nothing is copied and nothing is
// notified.
void TAniElm::StoreRest() {
    TAniElm& target = Resolved();
    if (!target.hasRest_) return;
    target.CopyValueToRest();
    NotifyChanged();
}

// After copying, the target is checked as not written by the user. An enabled target is therefore
// clamped and counts as driven, and a disabled one gets its previous value back.
void TAniElm::ApplyRest() {
    TAniElm& target = Resolved();
    if (!target.hasRest_) return;
    target.CopyRestToValue();
    target.CheckChange(false);
}

std::string TAniElm::GetElementName() const {
    std::string name(AniElmKind(kind_).name);
    if (!component_.empty()) name += "." + component_;
    return name;
}

std::string TAniElm::GetPath() const {
    return owner_.GetElementPrefix() + "." + GetElementName();
}

// Dots and spaces are dropped and start a new word. A word's first character is upper-cased and
// the rest lower-cased, so "Bob.joint.Neck.angle.x" gives "BobJointNeckAngleX" and "Camera
// 1.active" gives "Camera1Active".
std::string TAniElm::GetIdentifier() const {
    std::string out;
    bool wordStart = true;
    for (char c : GetPath()) {
        if (c == '.' || c == ' ') {
            wordStart = true;
            continue;
        }
        // Every character after the first of a word is lowered, so "myVar.value" gives
        // "MyvarValue", not "MyVarValue".
        out += wordStart ? UpperChar(c) : LowerChar(c);
        wordStart = false;
    }
    return out;
}

void TAniElm::SetByUser() {
    // The check comes first, so the owner and host are notified only after a disabled write has
    // been undone and an enabled one clamped.
    CheckChange(true);
    NotifyChanged();
}

// While a link is active, the linked end is checked whatever animation wrote it. Without a link, a
// write from another host is left unchecked.
void TAniElm::SetByAnimation(const IAniElmHost* animation) {
    if (linkTop_ != -1)
        Resolved().CheckChange(false);
    else if (animation == &host_)
        CheckChange(false);
}

void TAniElm::LoadRestAndCheck(bool byUser) {
    LoadRest();
    if (byUser) CheckChange(true);
}

void TAniElm::SnapAndCheck(double step) {
    Snap(step);
    CheckChange(true);
}

void TAniElm::NotifyChanged() {
    owner_.ElementChanged(*this);
    // The host hears of an enabled change only once per flip, because previousEnabled_ follows
    // Enabled() here.
    if (Enabled() != previousEnabled_) {
        previousEnabled_ = Enabled();
        host_.ElementEnabledChanged(*this);
    }
}

void TAniElm::PushLink(TAniElm& other) {
    // The resize drops any entries above the current top before the new link goes on, so
    // links_[linkTop_] is always the newest link.
    links_.resize(static_cast<size_t>(linkTop_ + 1));
    links_.push_back(&other);
    ++linkTop_;
}

void TAniElm::PopLink() {
    if (linkTop_ < 0) return;
    links_.pop_back();
    --linkTop_;
}

TAniElm& TAniElm::Resolved() {
    TAniElm* e = this;
    // A chain that comes back to an element already passed would never end: stop there.
    for (int guard = 0; e->linkTop_ != -1 && guard < 1000; ++guard)
        e = e->links_[static_cast<size_t>(e->linkTop_)];
    return *e;
}

// ---- Ranges -------------------------------------------------------------------------------------------

double AniClampToRange(uint8_t mode, double min, double max, double value) {
    switch (mode) {
    case rmMinMax:
        return value < min ? min : (value > max ? max : value);
    case rmMin:
        return value < min ? min : value;
    case rmMax:
        return value > max ? max : value;
    // Values inside [min, max] are kept. Others wrap by the distance from min: 725 in 0..360 gives
    // fmod 5, so 5, and -370 gives fmod -10, so d is 10 and the result is 350.
    case rmMod: {
        if (value >= min && value <= max) return value;
        const double range = max - min;
        if (range == 0.0) return min; // one value only, and no division by zero
        // range * frac((value - min) / range) with frac truncating, computed exactly: fmod truncates too.
        const double d = std::fabs(std::fmod(value - min, range));
        return value >= min ? min + d : max - d;
    }
    default:
        return value;
    }
}

// ---- Analogue -----------------------------------------------------------------------------------------

TAniElmAna::TAniElmAna(IAniElmHost& host, IAniElmOwner& owner, const TAniElmSetup& setup)
    : TAniElm(host, owner, setup) {
    ResetReferences();
}

std::string TAniElmAna::GetValueText(char decimalSeparator) const {
    std::string text = FloatToStrF(*value_, 4);
    for (char& c : text)
        if (c == '.') c = decimalSeparator;
    return text;
}

// A record of the wrong class leaves every pointer as it was. The rest value counts as present
// only when the record supplies one.
bool TAniElmAna::BindToData(TQVXObjectData& record) {
    auto* r = dynamic_cast<TDoubleValueObjData*>(&record);
    if (!r) return false;
    enabled_ = r->EnabledRef();
    rangeMode_ = r->RangeModeRef();
    min_ = r->MinRef();
    max_ = r->MaxRef();
    value_ = r->ValueRef();
    rest_ = r->RestRef();
    hasRest_ = rest_ != nullptr;
    return true;
}

void TAniElmAna::StorePrevious() {
    previousEnabled_ = Enabled();
    previousValue_ = *value_;
}

void TAniElmAna::ResetReferences() {
    enabled_ = &ownEnabled_;
    rangeMode_ = &ownRangeMode_;
    min_ = &ownMin_;
    max_ = &ownMax_;
    value_ = &ownValue_;
    rest_ = nullptr;
    hasRest_ = false;
}

void TAniElmAna::LoadRest() {
    if (hasRest_) *value_ = *rest_;
}

// RoundHalfEven sends ties to the even multiple: with step 0.5, 1.25 gives 2.5, which rounds to 2,
// so the value becomes 1.0.
void TAniElmAna::Snap(double step) {
    if (step == 0.0) return;
    *value_ = step * static_cast<double>(RoundHalfEven(*value_ / step));
}

// The previous value is the baseline in both branches. A disabled element is put back to it, and
// an enabled one moves it forward only when the clamped value differs.
void TAniElmAna::CheckChange(bool byUser) {
    if (!Enabled()) {
        *value_ = previousValue_;
        return;
    }
    ClampToRange();
    if (*value_ != previousValue_) {
        host_.RequestUpdate();
        previousValue_ = *value_;
    }
    driven_ = !byUser;
}

void TAniElmAna::ClampToRange() {
    *value_ = AniClampToRange(*rangeMode_, *min_, *max_, *value_);
}

double* TAniElmAna::ResolvedValueRef() {
    // Links join items of one class, so the end is of this class; anything else keeps its own value.
    auto* end = dynamic_cast<TAniElmAna*>(&Resolved());
    return end ? end->value_ : value_;
}

void TAniElmAna::SetOwnRange(uint8_t mode, double min, double max) {
    ownRangeMode_ = mode;
    ownMin_ = min;
    ownMax_ = max;
}

void TAniElmAna::CopyRestToValue() {
    *value_ = *rest_;
}

void TAniElmAna::CopyValueToRest() {
    *rest_ = *value_;
}

// ---- Binary -------------------------------------------------------------------------------------------

TAniElmBin::TAniElmBin(IAniElmHost& host, IAniElmOwner& owner, const TAniElmSetup& setup)
    : TAniElm(host, owner, setup) {
    ResetReferences();
}

std::string TAniElmBin::GetValueText(char) const {
    return *value_ ? "true" : "false";
}

// Unlike the analogue binding, a bound binary element counts as having a rest value whatever
// RestRef returns.
bool TAniElmBin::BindToData(TQVXObjectData& record) {
    auto* r = dynamic_cast<TBoolValueObjData*>(&record);
    if (!r) return false;
    enabled_ = r->EnabledRef();
    value_ = r->ValueRef();
    rest_ = r->RestRef();
    hasRest_ = true;
    return true;
}

void TAniElmBin::StorePrevious() {
    previousEnabled_ = Enabled();
    previousValue_ = *value_;
}

void TAniElmBin::ResetReferences() {
    enabled_ = &ownEnabled_;
    value_ = &ownValue_;
    rest_ = nullptr;
    hasRest_ = false;
}

void TAniElmBin::LoadRest() {
    if (hasRest_) *value_ = *rest_;
}

// Same flow as the analogue check without the range step. A disabled element reverts, and an
// enabled one asks for an update only when the flag flipped.
void TAniElmBin::CheckChange(bool byUser) {
    if (!Enabled()) {
        *value_ = previousValue_;
        return;
    }
    if (*value_ != previousValue_) {
        host_.RequestUpdate();
        previousValue_ = *value_;
    }
    driven_ = !byUser;
}

bool* TAniElmBin::ResolvedValueRef() {
    // Links join items of one class, so the end is of this class; anything else keeps its own value.
    auto* end = dynamic_cast<TAniElmBin*>(&Resolved());
    return end ? end->value_ : value_;
}

void TAniElmBin::CopyRestToValue() {
    *value_ = *rest_;
}

void TAniElmBin::CopyValueToRest() {
    *rest_ = *value_;
}

} // namespace qv
