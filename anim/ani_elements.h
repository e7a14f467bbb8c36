#pragma once
// Animation elements: one animatable scalar of an item, analogue (a double) or binary (a bool), with a
// current value that the animation drives and a rest value that the item holds when nothing drives it.
// Bound to a value record, an element reads and writes the record's fields directly, so what the record
// stores is what the element shows. Actions, live input and scripts reach items only through elements.

#include "anim/element_host.h"

#include <cstdint>
#include <string>
#include <vector>

namespace qv {

class TBoolValueObjData;
class TDoubleValueObjData;
class TQVXObjectData;

struct TAniElmSetup {
    uint8_t kind = 0;
    uint8_t category = 0;
    std::string component = {};        // "x", "r", ... or empty
    TQVXObject* groupObject = nullptr; // none: the owner's object
    TQVXObject* namedObject = nullptr; // none: the owner's object
};

class TAniElm {
public:
    TAniElm(IAniElmHost& host, IAniElmOwner& owner, const TAniElmSetup& setup);
    virtual ~TAniElm() = default;
    TAniElm(const TAniElm&) = delete;
    TAniElm& operator=(const TAniElm&) = delete;

    virtual bool IsAnalogue() const = 0;
    // Analogue: fixed-point with 4 decimals and the given separator; binary: "true" or "false".
    virtual std::string GetValueText(char decimalSeparator = '.') const = 0;
    // Not enabled, or driven while the animation runs.
    bool IsLocked() const;
    // Binds to a record of the element's class; false (and nothing bound) for a record of the other class.
    virtual bool BindToData(TQVXObjectData& record) = 0;
    virtual void StorePrevious() = 0;
    // Back to the element's own storage.
    virtual void ResetReferences() = 0;
    // The own current value takes the rest value; links are not followed.
    virtual void LoadRest() = 0;
    virtual void Snap(double step) = 0;
    // The rest value takes the current value (of the linked element while a link is active).
    void StoreRest();
    // Enabled: the value is held to its range and becomes the previous value (asking for an update when it
    // changed), and the element counts as driven unless the user wrote it. Disabled: the write is undone.
    virtual void CheckChange(bool byUser) = 0;
    // The current value takes the rest value (of the linked element while a link is active).
    void ApplyRest();

    // "angle.x", "active".
    std::string GetElementName() const;
    // "Bob.joint.Neck.angle.x", "Speed.value".
    std::string GetPath() const;
    // The path as one identifier: "Speed.value" gives "SpeedValue".
    std::string GetIdentifier() const;
    void SetByUser();
    // After an action wrote the value: checks the linked element, or this one when `animation` is its own.
    void SetByAnimation(const IAniElmHost* animation);
    void LoadRestAndCheck(bool byUser);
    void SnapAndCheck(double step);
    void NotifyChanged();

    // ---- Links: while one is active, rest and value operations work on the linked element ----
    void PushLink(TAniElm& other);
    // Removes the active link; nothing when there is none.
    void PopLink();
    int LinkTop() const { return linkTop_; }
    // The element at the end of the active links (this one when none is active).
    TAniElm& Resolved();

    bool Enabled() const { return *enabled_; }
    bool Driven() const { return driven_; }
    void ClearDriven() { driven_ = false; }
    bool HasRest() const { return hasRest_; }
    uint8_t Kind() const { return kind_; }
    uint8_t Category() const { return category_; }
    const std::string& Component() const { return component_; }
    IAniElmOwner& Owner() const { return owner_; }
    IAniElmHost& Host() const { return host_; }
    TQVXObject* GroupObject() const { return groupObject_; }
    TQVXObject* NamedObject() const { return namedObject_; }

protected:
    virtual void CopyRestToValue() = 0;
    virtual void CopyValueToRest() = 0;

    IAniElmHost& host_;
    IAniElmOwner& owner_;
    TQVXObject* groupObject_;
    TQVXObject* namedObject_;
    uint8_t category_, kind_;
    std::string component_;
    bool ownEnabled_ = true, previousEnabled_ = true, driven_ = false, hasRest_ = false;
    bool* enabled_ = &ownEnabled_;
    std::vector<TAniElm*> links_;
    int linkTop_ = -1;
};

// `value` held to a range by a range mode. "mod" wraps values outside [min, max] by the truncating
// fractional part (so -10 in 0..360 gives 350 and 370 gives 10); a range of no width gives min.
double AniClampToRange(uint8_t mode, double min, double max, double value);

class TAniElmAna : public TAniElm {
public:
    TAniElmAna(IAniElmHost& host, IAniElmOwner& owner, const TAniElmSetup& setup);

    bool IsAnalogue() const override { return true; }
    std::string GetValueText(char decimalSeparator = '.') const override;
    bool BindToData(TQVXObjectData& record) override;
    void StorePrevious() override;
    void ResetReferences() override;
    void LoadRest() override;
    // value := step * round(value / step); a zero step leaves the value as it is.
    void Snap(double step) override;
    void CheckChange(bool byUser) override;
    void ClampToRange();

    double Value() const { return *value_; }
    void SetValue(double v) { *value_ = v; }
    double PreviousValue() const { return previousValue_; }
    double Rest() const { return hasRest_ ? *rest_ : *value_; }
    // The current-value storage at the end of the active links.
    double* ResolvedValueRef();
    uint8_t RangeMode() const { return *rangeMode_; }
    double Min() const { return *min_; }
    double Max() const { return *max_; }
    // Editors of the element's item data (an inspector bound to the element): the range in the storage
    // the element uses, and the rest value when it has one.
    void SetRange(double min, double max) {
        *min_ = min;
        *max_ = max;
    }
    void SetRest(double v) {
        if (rest_) *rest_ = v;
    }
    // Own storage, for elements that no record holds.
    void SetOwnRange(uint8_t mode, double min, double max);

protected:
    void CopyRestToValue() override;
    void CopyValueToRest() override;

private:
    double previousValue_ = 0.0;
    uint8_t ownRangeMode_ = 0;
    double ownMin_ = 0.0, ownMax_ = 0.0, ownValue_ = 0.0;
    uint8_t* rangeMode_ = &ownRangeMode_;
    double *min_ = &ownMin_, *max_ = &ownMax_, *value_ = &ownValue_;
    double* rest_ = nullptr;
};

class TAniElmBin : public TAniElm {
public:
    TAniElmBin(IAniElmHost& host, IAniElmOwner& owner, const TAniElmSetup& setup);

    bool IsAnalogue() const override { return false; }
    std::string GetValueText(char decimalSeparator = '.') const override;
    bool BindToData(TQVXObjectData& record) override;
    void StorePrevious() override;
    void ResetReferences() override;
    void LoadRest() override;
    void Snap(double) override {}
    void CheckChange(bool byUser) override;

    bool Value() const { return *value_; }
    void SetValue(bool v) { *value_ = v; }
    bool PreviousValue() const { return previousValue_; }
    bool Rest() const { return hasRest_ ? *rest_ : *value_; }
    void SetRest(bool v) {
        if (rest_) *rest_ = v;
    }
    bool* ResolvedValueRef();

protected:
    void CopyRestToValue() override;
    void CopyValueToRest() override;

private:
    bool previousValue_ = false, ownValue_ = false;
    bool* value_ = &ownValue_;
    bool* rest_ = nullptr;
};

} // namespace qv
