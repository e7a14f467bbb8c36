/*
 * Implements the range modes and the value records that items carry. The range-mode helpers map a
 * mode to its stored name and caption key, and clamp or wrap a value by mode. A double record
 * keeps its own fields but reads and writes them through pointers, which ShareStorage can point at
 * another record's fields. ExchangeValue reads and writes those pointers as attributes and leaves
 * out defaults. AddFields builds the inspector children, PrepareValues binds them to the pointers
 * in use, and ChildChanged maps edits back and notifies. The multi record builds one double record
 * per axis or channel in CreateChildren, each stored in its own child element, and the boolean
 * record follows the same pattern.
 */
#include "model/value_records.h"

#include "app/message_keys.h"
#include "foundation/xml_document.h"
#include "model/current_state.h"
#include "model/xml_omit.h"

#include <cmath>
#include <cstring>
#include <utility>

namespace qv {

// ---- Range modes --------------------------------------------------------------------------------------

namespace {

// Both tables are indexed by the mode's value, so their order must stay that of TRangeMode. Stored
// names and captions are looked up by position.
constexpr std::string_view kRangeModeNames[kRangeModeCount] = {"unRes", "minMax", "min", "max", "mod"};
constexpr int kRangeModeKeys[kRangeModeCount] = {mkRangeModeUnres, mkRangeModeMinMax, mkRangeModeMin,
                                                 mkRangeModeMax, mkRangeModeMod};

// Bit for bit the same: then the text is the default's too.
bool Identical(double a, double b) {
    // Compares bit patterns, not values. So -0.0 differs from 0.0, and a NaN equals a NaN with the
    // same bits, which == would never report.
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// Saving `d` would write no attribute: each field it writes holds its default bit for bit. (A field that
// only reads like its default is left to the exchange to find out.)
bool WritesNothing(const TDoubleValueObjData& d) {
    // Range fields count only for kinds that write them; a value-only record writes none. The mode
    // is compared by name, so a mode out of range counts as "unRes", as ExchangeValue does.
    const TDoubleValueDefaults& def = d.Defaults();
    if (d.ValueKind() != TDoubleValueObjData::kValueOnly &&
        (d.Enabled() != def.enabled || RangeModeName(d.RangeMode()) != RangeModeName(def.rangeMode) ||
         !Identical(d.Min(), def.min) || !Identical(d.Max(), def.max)))
        return false;
    // Same condition ExchangeValue uses when saving: a value is written only when the kind has one
    // and the current state is not being kept.
    const bool current = d.ValueKind() != TDoubleValueObjData::kNoValue && !KeepingCurrentState();
    // The rest's default comes from the current min and max through DefaultRest, so it must be
    // taken after they are settled.
    return (!current || Identical(d.Value(), d.DefaultValue())) && Identical(d.Rest(), d.DefaultRest());
}

// Bounds given the wrong way round are swapped first. ClampBetween(12, 10, 2) clamps to 2..10 and
// gives 10. A NaN value fails both comparisons and comes back unchanged.
double ClampBetween(double value, double a, double b) {
    if (a > b) std::swap(a, b);
    return value < a ? a : value > b ? b : value;
}

} // namespace

// Any mode past the table falls back to index 0; mode 7 reads "unRes".
std::string_view RangeModeName(uint8_t mode) {
    return kRangeModeNames[mode < kRangeModeCount ? mode : 0];
}

// Same fallback as RangeModeName: an out-of-range mode gets the caption of mode 0.
int RangeModeCaptionKey(uint8_t mode) {
    return kRangeModeKeys[mode < kRangeModeCount ? mode : 0];
}

// Linear search over the five names. An empty or unknown name returns false and leaves `mode` as
// the caller set it.
bool RangeModeFromName(std::string_view name, uint8_t& mode) {
    for (int i = 0; i < kRangeModeCount; ++i)
        if (kRangeModeNames[i] == name) {
            mode = static_cast<uint8_t>(i);
            return true;
        }
    return false;
}

// rmUnrestricted and any unknown mode reach the default branch and return the value unchanged.
double RestrictToRange(uint8_t mode, double min, double max, double value) {
    switch (mode) {
    case rmMinMax:
        return ClampBetween(value, min, max);
    case rmMin:
        // rmMin and rmMax each test one bound only; the other bound is ignored.
        return value < min ? min : value;
    case rmMax:
        return value > max ? max : value;
    // Wraps into [lo, lo + span). With min 0, max 360 and value -30, fmod gives -30, r becomes
    // 330, and the result is 330. A value of 720 gives 0. A NaN span fails the width test and
    // yields lo.
    case rmMod: {
        const double lo = std::fmin(min, max);
        const double span = std::fabs(max - min);
        if (!(span > 0.0)) return lo; // no width: a single value, and no division by zero
        double r = std::fmod(value - lo, span);
        if (r < 0.0) r += span;
        const double wrapped = lo + r;
        // A tiny negative r plus span can round up to span itself, giving exactly max; that case
        // is mapped to lo so the result stays in the half-open range.
        return wrapped < lo + span ? wrapped : lo; // rounding can land exactly on max
    }
    default:
        return value;
    }
}

// ---- TDoubleValueObjData ------------------------------------------------------------------------------

TDoubleValueObjData::TDoubleValueObjData(TQVXObject* owner, uint8_t kind, bool restFollowsValue,
                                         const TDoubleValueDefaults& defaults, TCaption caption,
                                         TQVXObjectData* parent)
    : TQVXObjectData(owner, dkCategory, {}, 0, std::move(caption), parent), kind_(kind),
      restFollowsValue_(restFollowsValue), defaults_(defaults), ownEnabled_(defaults.enabled),
      ownRangeMode_(defaults.rangeMode), ownMin_(defaults.min), ownMax_(defaults.max), ownValue_(0.0),
      ownRest_(0.0), enabled_(&ownEnabled_), rangeMode_(&ownRangeMode_), min_(&ownMin_), max_(&ownMax_),
      value_(&ownValue_), rest_(&ownRest_) {
    // The defaults are applied in the body because DefaultRest reads *min_ and *max_. Those
    // pointers must already point at the own min and max, taken from the defaults.
    ownValue_ = DefaultValue();
    ownRest_ = DefaultRest();
}

// Clamped to the default range whatever the range mode. Defaults min 0, max 100 and value 150 give
// 100.
double TDoubleValueObjData::DefaultValue() const {
    return ClampBetween(defaults_.value, defaults_.min, defaults_.max);
}

double TDoubleValueObjData::DefaultRest() const {
    if (restFollowsValue_) return DefaultValue();
    // Reads the current range, not the default one. Min -10 and max 10 give 0; min 5 and max 20
    // give 5.
    return *min_ <= 0.0 && *max_ >= 0.0 ? 0.0 : *min_;
}

void TDoubleValueObjData::ExchangeValue(TKQXMLElement& e, bool loading) {
    if (kind_ != kValueOnly) {
        e.ExchangeBool("enabled", defaults_.enabled, true, loading, *enabled_);
        // The mode is reset to its default before the lookup because RangeModeFromName leaves it
        // unchanged on a missing or unknown name. So a missing attribute reads as the default.
        if (loading) {
            *rangeMode_ = defaults_.rangeMode;
            RangeModeFromName(e.GetAttribute("rangeMode"), *rangeMode_);
        } else if (RangeModeName(*rangeMode_) != RangeModeName(defaults_.rangeMode)) {
            e.SetAttribute("rangeMode", RangeModeName(*rangeMode_));
        } else {
            // An attribute at its default is taken out, so a value left from an earlier save does
            // not stay in the element.
            e.RemoveAttribute("rangeMode");
        }
        e.ExchangeFloat("min", defaults_.min, true, loading, *min_, 4);
        e.ExchangeFloat("max", defaults_.max, true, loading, *max_, 4);
    }
    // The current value is left as it is while a package only compares itself with its file.
    const bool current = kind_ != kNoValue && (loading || !KeepingCurrentState());
    // When the value is not exchanged on saving, the element's value attribute stays as it was,
    // and the loop below skips it too.
    if (current) e.ExchangeFloat("value", DefaultValue(), true, loading, *value_, 4);
    e.ExchangeFloat("rest", DefaultRest(), true, loading, *rest_, 4);
    if (!loading)
        for (std::string_view a : {"enabled", "min", "max", "value", "rest"})
            if (current || a != "value") OmitIfEmpty(e, a);
}

// With `other` null, `from` is this record and every pointer returns to the own fields. Otherwise
// the pointers are copied from `other`, so they reach whatever storage `other` itself uses.
void TDoubleValueObjData::ShareStorage(TDoubleValueObjData* other) {
    const TDoubleValueObjData& from = other ? *other : *this;
    enabled_ = other ? other->enabled_ : &ownEnabled_;
    rangeMode_ = other ? other->rangeMode_ : &ownRangeMode_;
    min_ = other ? other->min_ : &ownMin_;
    max_ = other ? other->max_ : &ownMax_;
    // A value-only record keeps its own value and rest even when sharing; it takes over only the
    // range fields.
    const bool keepOwn = kind_ == kValueOnly || !other;
    value_ = keepOwn ? &ownValue_ : from.value_;
    rest_ = keepOwn ? &ownRest_ : from.rest_;
}

void TDoubleValueObjData::CreateChildren() {
    // With fields on demand, no children exist until the first PrepareValues.
    if (!fieldsOnDemand_) AddFields();
}

// Children are added in the order of ciEnabled..RestIndex. A kNoValue record skips the value
// child, so its rest lands at index 4. The children start on the own fields; PrepareValues rebinds
// them to the pointers in use.
void TDoubleValueObjData::AddFields() {
    fieldsAdded_ = true;
    AddValue(mkEnabled, &ownEnabled_);
    // The range-mode child edits a text, not the mode. Its choices are the mode captions, tagged
    // with their index.
    TQVXObjectData& mode = AddValue(mkRangeMode, &rangeModeText_);
    for (int i = 0; i < kRangeModeCount; ++i)
        mode.AddChoice(kRangeModeKeys[i], i);
    AddValue(mkMin, &ownMin_);
    AddValue(mkMax, &ownMax_);
    if (kind_ != kNoValue) AddValue(mkValue, &ownValue_);
    AddValue(mkRestValue, &ownRest_);
}

void TDoubleValueObjData::PrepareValues() {
    if (!fieldsAdded_) AddFields();
    ChildAt(ciEnabled)->SetValueRef(enabled_);
    // The text is refreshed from the mode in use each time, since a shared or programmatically set
    // mode may have changed it.
    rangeModeText_ = KeyText(RangeModeCaptionKey(*rangeMode_));
    ChildAt(ciMin)->SetValueRef(min_);
    ChildAt(ciMax)->SetValueRef(max_);
    // ValueIndex is -1 for kNoValue, which has no value child.
    if (ValueIndex() >= 0) ChildAt(ValueIndex())->SetValueRef(value_);
    ChildAt(RestIndex())->SetValueRef(rest_);
}

bool TDoubleValueObjData::IsChildReadOnly(int index) const {
    // For a value-only record, children 0 to 3 (enabled, range mode, min and max) are read-only;
    // the value and rest stay editable.
    return kind_ == kValueOnly && index <= ciMax;
}

void TDoubleValueObjData::ChildChanged(int index) {
    if (index == ciRangeMode) {
        // The mode is matched by caption text; when several captions match, the last one wins.
        // When none matches, the mode is kept and the next line puts back its caption, undoing the
        // edit.
        for (int i = 0; i < kRangeModeCount; ++i)
            if (KeyText(kRangeModeKeys[i]) == rangeModeText_) *rangeMode_ = static_cast<uint8_t>(i);
        rangeModeText_ = KeyText(RangeModeCaptionKey(*rangeMode_));
    } else if (clampEdits_) {
        // Edits are clamped to the default range, not the current one. With defaults 0..100, a max
        // edited to 150 becomes 100. The enabled child maps to nullptr and is left alone.
        double* edited = index == ciMin          ? min_
                         : index == ciMax        ? max_
                         : index == ValueIndex() ? value_
                         : index == RestIndex()  ? rest_
                                                 : nullptr;
        if (edited) *edited = ClampBetween(*edited, defaults_.min, defaults_.max);
    }
    // Runs after every child edit, range mode and enabled included.
    if (onValueChange_) onValueChange_(*this);
}

// ---- TMultiDoubleValueObjData -------------------------------------------------------------------------

TMultiDoubleValueObjData::TMultiDoubleValueObjData(TQVXObject* owner, int count,
                                                   const std::array<TDoubleValueDefaults, 3>& defaults,
                                                   const TDoubleValueSettings& settings,
                                                   const std::array<int, 3>& captionKeys,
                                                   const std::array<const char*, 3>& elementNames,
                                                   TCaption caption, TQVXObjectData* parent)
    : TQVXObjectData(owner, dkCategory, {}, 0, std::move(caption), parent), count_(count),
      defaults_(defaults), settings_(settings), captionKeys_(captionKeys), elementNames_(elementNames) {}

void TMultiDoubleValueObjData::CreateChildren() {
    // count_ is 2 or 3 from the derived constructors, within the three-slot arrays.
    for (int i = 0; i < count_; ++i) {
        auto record = std::make_unique<TDoubleValueObjData>(
            Owner(), settings_.kind, settings_.restFollowsValue, defaults_[static_cast<size_t>(i)],
            captionKeys_[static_cast<size_t>(i)], this);
        // Set before AddRecord, since the record's children may be built when it is added.
        record->SetFieldsOnDemand(settings_.fieldsOnDemand);
        auto& part = static_cast<TDoubleValueObjData&>(AddRecord(std::move(record)));
        part.SetClampEdits(settings_.clampEdits);
        // The part's index is captured, and onPartChange_ is checked only when called. So a
        // callback set after CreateChildren still receives every part's changes.
        part.SetOnValueChange([this, i](TDoubleValueObjData&) {
            if (onPartChange_) onPartChange_(*this, i);
        });
    }
}

TDoubleValueObjData* TMultiDoubleValueObjData::Part(int index) const {
    // Indexes outside 0..count_ give nullptr. Inside, the cast relies on the first children being
    // the parts added by CreateChildren.
    return index >= 0 && index < count_ ? static_cast<TDoubleValueObjData*>(ChildAt(index)) : nullptr;
}

void TMultiDoubleValueObjData::ExchangeParts(TKQXMLElement& element, bool loading) {
    for (int i = 0; i < count_; ++i) {
        const char* name = elementNames_[static_cast<size_t>(i)];
        if (loading) {
            if (TKQXMLElement* stored = element.FindChild(name)) {
                Part(i)->ExchangeValue(*stored, true);
                continue;
            }
            // A missing element is read from an empty temporary one, so the part falls back to its
            // defaults rather than keeping earlier values.
            TKQXMLElement none(name);
            Part(i)->ExchangeValue(none, true);
            continue;
        }
        TKQXMLElement* child = element.FindChild(name);
        // A part at its defaults would add its element only to take it out again (many do: joints).
        if (!child && WritesNothing(*Part(i))) continue;
        if (!child) child = element.AddElement(name);
        Part(i)->ExchangeValue(*child, false);
        // A part whose attributes were all left out leaves an empty element, which is dropped.
        if (child->IsEmpty()) element.Remove(child);
    }
}

// Only the first count_ values are used; a two-dimensional XYZ record ignores `c`.
void TMultiDoubleValueObjData::SetValues(double a, double b, double c) {
    const double values[3] = {a, b, c};
    for (int i = 0; i < count_; ++i)
        Part(i)->SetValue(values[i]);
}

// Slots beyond count_ stay nullptr.
std::array<double*, 3> TMultiDoubleValueObjData::ValueRefs() const {
    std::array<double*, 3> refs{};
    for (int i = 0; i < count_; ++i)
        refs[static_cast<size_t>(i)] = Part(i)->ValueRef();
    return refs;
}

// Parts are paired by index.
void TMultiDoubleValueObjData::ShareStorage(TMultiDoubleValueObjData* other) {
    for (int i = 0; i < count_; ++i)
        Part(i)->ShareStorage(other ? other->Part(i) : nullptr);
}

// Two-dimensional records use X and Y only; the Z caption and name are never reached.
TXYZDoubleValueObjData::TXYZDoubleValueObjData(TQVXObject* owner, bool threeDimensional,
                                               const std::array<TDoubleValueDefaults, 3>& defaults,
                                               const TDoubleValueSettings& settings, TCaption caption,
                                               TQVXObjectData* parent)
    : TMultiDoubleValueObjData(owner, threeDimensional ? 3 : 2, defaults, settings,
                               {mkXAxis, mkYAxis, mkZAxis}, {"X", "Y", "Z"}, std::move(caption), parent) {}

TRGBDoubleValueObjData::TRGBDoubleValueObjData(TQVXObject* owner, const std::array<double, 3>& defaultValues,
                                               bool defaultEnabled, const TDoubleValueSettings& settings,
                                               TCaption caption, TQVXObjectData* parent)
    : TMultiDoubleValueObjData(owner, 3, ChannelDefaults(defaultValues, defaultEnabled), settings,
                               {mkRed, mkGreen, mkBlue}, {"R", "G", "B"}, std::move(caption), parent) {}

// Every channel gets rmMinMax over 0..100, so DefaultValue clamps the given values. A default
// value of 120 becomes 100.
std::array<TDoubleValueDefaults, 3>
TRGBDoubleValueObjData::ChannelDefaults(const std::array<double, 3>& values, bool enabled) {
    std::array<TDoubleValueDefaults, 3> d;
    for (size_t i = 0; i < 3; ++i)
        d[i] = {enabled, rmMinMax, 0.0, 100.0, values[i]};
    return d;
}

// ---- TBoolValueObjData --------------------------------------------------------------------------------

TBoolValueObjData::TBoolValueObjData(TQVXObject* owner, uint8_t mode, TCaption caption,
                                     TQVXObjectData* parent)
    : TQVXObjectData(owner, dkCategory, {}, 0, std::move(caption), parent), mode_(mode) {}

void TBoolValueObjData::CreateChildren() {
    if (!fieldsOnDemand_) AddFields();
}

void TBoolValueObjData::PrepareValues() {
    // Unlike the double record, the children bind straight to the own fields, so nothing needs
    // rebinding here.
    if (!fieldsAdded_) AddFields();
}

void TBoolValueObjData::AddFields() {
    fieldsAdded_ = true;
    AddValue(mkEnabled, &enabled_);
    if (mode_ != kNoValue) AddValue(mkValue, &value_);
    AddValue(mkRestValue, &rest_);
}

// Each attribute defaults to true. The value follows the same load and keep-current-state rule as
// the double record.
void TBoolValueObjData::ExchangeBools(TKQXMLElement& e, bool loading) {
    e.ExchangeBool("enabled", true, true, loading, enabled_);
    const bool current = mode_ != kNoValue && (loading || !KeepingCurrentState());
    if (current) e.ExchangeBool("value", true, true, loading, value_);
    e.ExchangeBool("rest", true, true, loading, rest_);
    if (!loading)
        for (std::string_view a : {"enabled", "value", "rest"})
            if (current || a != "value") OmitIfEmpty(e, a);
}

// Copies the three values; later changes to `other` do not reach this record.
void TBoolValueObjData::CopyBools(const TBoolValueObjData& other) {
    enabled_ = other.enabled_;
    value_ = other.value_;
    rest_ = other.rest_;
}

void TBoolValueObjData::ChildChanged(int /*index*/) {
    if (onValueChange_) onValueChange_(*this);
}

} // namespace qv
