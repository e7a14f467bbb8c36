#pragma once
// The tablet in the object tree: a node below the input devices whose data record shows the tablet's
// settings in the inspector. Edits reach the tablet and the configuration's "Tablet" element.

#include "model/qvx_object.h"

#include <functional>
#include <string>

namespace qv {

class TKQXMLElement;
class TTablet;

class TTabletObj : public TQVXObject {
    QV_OBJECT_CLASS
public:
    // `settings`: the configuration's "Tablet" element (none: edits reach the tablet only).
    TTabletObj(TTablet& tablet, TKQXMLElement* settings) : tablet_(tablet), settings_(settings) {}

    TTablet& Tablet() const { return tablet_; }
    TKQXMLElement* Settings() const { return settings_; }
    // Told after an edit reached the tablet (the tablet window shows it).
    std::function<void()> onEdited;

    // The inspector's copies of the settings.
    bool enabled = false;
    std::string sheet;
    int32_t thresholdPercent = 0;

    // Copies the tablet's settings into the inspector's copies.
    void LoadSettings();
    // Hands the edited copies to the tablet (the threshold limited to 1..100) and writes the configuration.
    void ApplySettings();

protected:
    void CreateData() override;

private:
    TTablet& tablet_;
    TKQXMLElement* settings_;
};

// The tablet's data record: enabled, the sheet (chosen in the tablet window) and the pressure threshold.
class TTabletData : public TQVXObjectData {
public:
    TTabletData(TTabletObj* tablet, TQVXObjectData* parent);
    void CreateChildren() override;
    // The sheet is chosen in the tablet window.
    bool IsChildReadOnly(int index) const override;
    void PrepareValues() override;
    void ChildValueSet(int index, bool byUser) override;

private:
    TTabletObj* tablet_;
};

} // namespace qv
