#pragma once
// Records for analog and on/off values that many items carry: a double value with its range, rest value
// and enabled state (alone, per axis or per colour channel), and a triple of booleans. Each record
// shows in the inspector and reads and writes itself to an element its owner chooses, so every item
// stores such values the same way. Attributes that hold their default are left out.

#include "model/object_data.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string_view>

namespace qv {

class TKQXMLElement;

// How a value is held to its range; stored by name.
enum TRangeMode : uint8_t {
    rmUnrestricted = 0, // "unRes"
    rmMinMax = 1,       // "minMax": between min and max
    rmMin = 2,          // "min": at least min
    rmMax = 3,          // "max": at most max
    rmMod = 4,          // "mod": wrapped into min..max
};
constexpr int kRangeModeCount = 5;

// The stored name of a mode ("unRes" for a mode out of range).
std::string_view RangeModeName(uint8_t mode);
// The message key of a mode's caption.
int RangeModeCaptionKey(uint8_t mode);
// Exact, case-sensitive match of a stored name; false leaves `mode` unchanged.
bool RangeModeFromName(std::string_view name, uint8_t& mode);
// `value` held to the range by the mode. Min and max given the wrong way round are taken as the range
// between them. A modulo range wraps into [min, max), and a modulo range of no width (min == max) has one
// value only: min.
double RestrictToRange(uint8_t mode, double min, double max, double value);

struct TDoubleValueDefaults {
    bool enabled = true;
    uint8_t rangeMode = rmUnrestricted;
    double min = 0.0;
    double max = 0.0;
    double value = 0.0;
};

class TDoubleValueObjData : public TQVXObjectData {
public:
    enum TKind : uint8_t {
        kFull = 0,      // enabled, range mode, min, max, value, rest
        kNoValue = 1,   // without the value
        kValueOnly = 2, // value and rest; the range fields are shown read-only and not stored
    };
    // Told after any child changed.
    using TValueChange = std::function<void(TDoubleValueObjData& record)>;

    TDoubleValueObjData(TQVXObject* owner, uint8_t kind, bool restFollowsValue,
                        const TDoubleValueDefaults& defaults, TCaption caption, TQVXObjectData* parent);

    // Order: enabled, rangeMode, min, max, value, rest (the rest's default depends on min and max).
    void ExchangeValue(TKQXMLElement& element, bool loading);
    // Uses the enabled flag, range mode, min, max, value and rest of `other` (none: this record's own);
    // a value-only record keeps its own value and rest.
    void ShareStorage(TDoubleValueObjData* other);

    bool Enabled() const { return *enabled_; }
    uint8_t RangeMode() const { return *rangeMode_; }
    double Min() const { return *min_; }
    double Max() const { return *max_; }
    double Value() const { return *value_; }
    double Rest() const { return *rest_; }
    void SetEnabled(bool on) { *enabled_ = on; }
    void SetRangeMode(uint8_t mode) { *rangeMode_ = mode; }
    void SetMin(double v) { *min_ = v; }
    void SetMax(double v) { *max_ = v; }
    void SetValue(double v) { *value_ = v; }
    void SetRest(double v) { *rest_ = v; }
    double* ValueRef() const { return value_; }
    // The storage in use (after ShareStorage, the other record's); animation elements bind to it.
    bool* EnabledRef() const { return enabled_; }
    uint8_t* RangeModeRef() const { return rangeMode_; }
    double* MinRef() const { return min_; }
    double* MaxRef() const { return max_; }
    double* RestRef() const { return rest_; }
    // `value` held to the current range by the current mode.
    double Restrict(double value) const { return RestrictToRange(*rangeMode_, *min_, *max_, value); }

    uint8_t ValueKind() const { return kind_; }
    const TDoubleValueDefaults& Defaults() const { return defaults_; }
    // The default value held to the default range.
    double DefaultValue() const;
    // The clamped default value when the rest follows the value; else 0 when the current range holds
    // 0, otherwise the current min.
    double DefaultRest() const;
    bool ClampEdits() const { return clampEdits_; }
    void SetClampEdits(bool on) { clampEdits_ = on; }
    void SetOnValueChange(TValueChange callback) { onValueChange_ = std::move(callback); }
    // Set before the record is added: its field records (the children below) are built by the first
    // PrepareValues rather than with the record. The values live in the record either way; items that
    // come by the thousand (a character's joints) so skip most of their records until one is shown.
    void SetFieldsOnDemand(bool on) { fieldsOnDemand_ = on; }

    // Child indexes.
    enum : int { ciEnabled = 0, ciRangeMode = 1, ciMin = 2, ciMax = 3 };
    int ValueIndex() const { return kind_ == kNoValue ? -1 : 4; }
    int RestIndex() const { return kind_ == kNoValue ? 4 : 5; }

    // Record behaviour.
    void CreateChildren() override;
    void PrepareValues() override;
    bool IsChildReadOnly(int index) const override;
    void ChildChanged(int index) override;

private:
    void AddFields();

    uint8_t kind_;
    bool restFollowsValue_;
    bool clampEdits_ = false;
    bool fieldsOnDemand_ = false, fieldsAdded_ = false;
    TDoubleValueDefaults defaults_;
    bool ownEnabled_;
    uint8_t ownRangeMode_;
    double ownMin_, ownMax_, ownValue_, ownRest_;
    bool* enabled_;
    uint8_t* rangeMode_;
    double *min_, *max_, *value_, *rest_;
    std::string rangeModeText_; // what the inspector shows and edits
    TValueChange onValueChange_;
};

// What the axes or channels of a record have in common.
struct TDoubleValueSettings {
    uint8_t kind = TDoubleValueObjData::kFull;
    bool restFollowsValue = false;
    bool clampEdits = false;
    // The parts' fields are built when an inspector first shows them (SetFieldsOnDemand).
    bool fieldsOnDemand = false;
};

// Two or three double values stored in child elements, one per axis or channel.
class TMultiDoubleValueObjData : public TQVXObjectData {
public:
    // Told after a value of one part changed, with the part's index.
    using TPartChange = std::function<void(TMultiDoubleValueObjData& record, int part)>;

    int PartCount() const { return count_; }
    TDoubleValueObjData* Part(int index) const;
    // Each part in its child element; a missing element reads as the part's defaults, and a part that
    // holds only defaults writes no element.
    void ExchangeParts(TKQXMLElement& element, bool loading);
    void SetValues(double a, double b, double c);
    // The parts' value references; none for a missing part.
    std::array<double*, 3> ValueRefs() const;
    // Part by part (none: back to their own storage).
    void ShareStorage(TMultiDoubleValueObjData* other);
    void SetOnPartChange(TPartChange callback) { onPartChange_ = std::move(callback); }

protected:
    TMultiDoubleValueObjData(TQVXObject* owner, int count,
                             const std::array<TDoubleValueDefaults, 3>& defaults,
                             const TDoubleValueSettings& settings, const std::array<int, 3>& captionKeys,
                             const std::array<const char*, 3>& elementNames, TCaption caption,
                             TQVXObjectData* parent);

public:
    void CreateChildren() override;

private:
    int count_;
    std::array<TDoubleValueDefaults, 3> defaults_;
    TDoubleValueSettings settings_;
    std::array<int, 3> captionKeys_;
    std::array<const char*, 3> elementNames_;
    TPartChange onPartChange_;
};

// Axes X, Y and (three-dimensional) Z in elements "X", "Y", "Z".
class TXYZDoubleValueObjData : public TMultiDoubleValueObjData {
public:
    TXYZDoubleValueObjData(TQVXObject* owner, bool threeDimensional,
                           const std::array<TDoubleValueDefaults, 3>& defaults,
                           const TDoubleValueSettings& settings, TCaption caption, TQVXObjectData* parent);
    void ExchangeXYZ(TKQXMLElement& element, bool loading) { ExchangeParts(element, loading); }
};

// Channels red, green and blue in elements "R", "G", "B", each held to 0..100.
class TRGBDoubleValueObjData : public TMultiDoubleValueObjData {
public:
    TRGBDoubleValueObjData(TQVXObject* owner, const std::array<double, 3>& defaultValues, bool defaultEnabled,
                           const TDoubleValueSettings& settings, TCaption caption, TQVXObjectData* parent);
    void ExchangeRGB(TKQXMLElement& element, bool loading) { ExchangeParts(element, loading); }

private:
    static std::array<TDoubleValueDefaults, 3> ChannelDefaults(const std::array<double, 3>& values,
                                                               bool enabled);
};

// Enabled, value (not in mode 1) and rest, each true by default.
class TBoolValueObjData : public TQVXObjectData {
public:
    enum TMode : uint8_t { kFull = 0, kNoValue = 1 };
    using TValueChange = std::function<void(TBoolValueObjData& record)>;

    TBoolValueObjData(TQVXObject* owner, uint8_t mode, TCaption caption, TQVXObjectData* parent);
    void ExchangeBools(TKQXMLElement& element, bool loading);
    void CopyBools(const TBoolValueObjData& other);

    bool Enabled() const { return enabled_; }
    bool Value() const { return value_; }
    bool Rest() const { return rest_; }
    void SetEnabled(bool on) { enabled_ = on; }
    void SetValue(bool on) { value_ = on; }
    void SetRest(bool on) { rest_ = on; }
    uint8_t Mode() const { return mode_; }
    void SetOnValueChange(TValueChange callback) { onValueChange_ = std::move(callback); }
    // As TDoubleValueObjData::SetFieldsOnDemand.
    void SetFieldsOnDemand(bool on) { fieldsOnDemand_ = on; }
    // The fields themselves, for animation elements bound to the record.
    bool* EnabledRef() { return &enabled_; }
    bool* ValueRef() { return &value_; }
    bool* RestRef() { return &rest_; }

    // Record behaviour.
    void CreateChildren() override;
    void PrepareValues() override;
    void ChildChanged(int index) override;

private:
    void AddFields();

    uint8_t mode_;
    bool fieldsOnDemand_ = false, fieldsAdded_ = false;
    bool enabled_ = true, value_ = true, rest_ = true;
    TValueChange onValueChange_;
};

} // namespace qv
