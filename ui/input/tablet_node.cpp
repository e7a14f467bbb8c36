/*
 * Ties the tablet's settings to the inspector. TTabletObj keeps editable copies of them;
 * TTabletData shows those copies as three child values, and every edit hands them back to the
 * tablet, writes the configuration element when there is one, reloads the copies and tells
 * `onEdited`.
 */
#include "ui/input/tablet_node.h"

#include "app/message_keys.h"
#include "input/tablet.h"
#include "model/object_data.h"

namespace qv {

namespace {

const TNameRecord kTabletName{"tablet", mkTablet};

} // namespace

const TQVXClassInfo TTabletObj::kClass{
    .className = "TTablet", .base = &TQVXObject::kClass, .nameRecord = &kTabletName};

void TTabletObj::CreateData() {
    RootData().AddTyped<TTabletData>(this);
}

void TTabletObj::LoadSettings() {
    enabled = tablet_.enabled;
    sheet = tablet_.sheetName;
    thresholdPercent = tablet_.ThresholdPercent();
}

void TTabletObj::ApplySettings() {
    tablet_.enabled = enabled;
    tablet_.SetThresholdPercent(thresholdPercent);
    if (settings_) tablet_.ExchangeConfig(*settings_, false);
    // Reloading shows what the tablet kept, such as a threshold it limited.
    LoadSettings();
    if (onEdited) onEdited();
}

TTabletData::TTabletData(TTabletObj* tablet, TQVXObjectData* parent)
    : TQVXObjectData(tablet, dkCategory, {}, 0, mkTablet, parent), tablet_(tablet) {}

void TTabletData::CreateChildren() {
    tablet_->LoadSettings();
    AddValue(mkEnabled, &tablet_->enabled);
    // The sheet is chosen in the tablet window, where it is also printed and calibrated.
    AddValue(mkSheet, &tablet_->sheet);
    AddValue(mkTabPressureThreshold, &tablet_->thresholdPercent);
}

bool TTabletData::IsChildReadOnly(int index) const {
    // Index 1 is the sheet, the second value CreateChildren adds.
    return index == 1;
}

void TTabletData::PrepareValues() {
    tablet_->LoadSettings();
}

void TTabletData::ChildValueSet(int /*index*/, bool /*byUser*/) {
    tablet_->ApplySettings();
}

} // namespace qv
