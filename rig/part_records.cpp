#include "rig/part_records.h"

#include "app/message_keys.h"
#include "foundation/text_utils.h"
#include "rig/parts.h"

namespace qv {

TNamedItemData::TNamedItemData(TQVXObject* owner, TQVXObjectData* parent)
    : TQVXObjectData(owner, dkCategory, {}, 0, mkMain, parent) {}

void TNamedItemData::ChildEdited(int index, std::string& text, bool& accept) {
    if (index != 0) return;
    text = Trim(text);
    // The refusal (empty, taken) reaches the user through the object manager.
    if (Owner() && !Owner()->ValidateName(text, nullptr)) accept = false;
}

void TNamedItemData::ChildValueSet(int index, bool /*byUser*/) {
    if (index != 0) return;
    if (auto* item = dynamic_cast<TPartItem*>(Owner()))
        item->NotifyChanged();
    else if (Owner())
        Owner()->Changed();
}

TPartData::TPartData(TPart* part, std::string* name, TQVXObjectData* parent)
    : TNamedItemData(part, parent), part_(part), name_(name) {}

void TPartData::CreateChildren() {
    AddValue(mkName, name_);
    AddValue(mkFileName, &part_->fileText).SetReadOnly(true);
}

void TPartData::PrepareValues() {
    part_->fileText = part_->File();
}

TPartPointData::TPartPointData(TPartPoint* point, std::string* name, bool* passive, TQVXObjectData* parent)
    : TNamedItemData(point, parent), point_(point), name_(name), passive_(passive) {}

void TPartPointData::CreateChildren() {
    AddValue(mkName, name_);
    AddValue(mkPassive, passive_);
}

void TPartPointData::ChildValueSet(int index, bool byUser) {
    TNamedItemData::ChildValueSet(index, byUser);
    // The flag is already stored; a passive point drops its orientation.
    if (index == 1) point_->SetPassive(*passive_);
}

TPartBoneData::TPartBoneData(TPartBone* bone, std::string* name, TQVXObjectData* parent)
    : TNamedItemData(bone, parent), bone_(bone), name_(name) {}

void TPartBoneData::CreateChildren() {
    AddValue(mkName, name_);
    TPartBone* bone = bone_;
    for (std::string* text : {&bone_->fromText, &bone_->toText}) {
        TQVXObjectData& v = AddValue(text == &bone_->fromText ? mkFrom : mkTo, text, dfEditButton);
        v.SetEditAction([bone](TQVXObjectData&) { bone->EditPoints(); });
    }
}

void TPartBoneData::ChildEdited(int index, std::string& text, bool& accept) {
    // The points are chosen in the dialog only, never typed.
    if (index != 0)
        accept = false;
    else
        TNamedItemData::ChildEdited(index, text, accept);
}

void TPartBoneData::PrepareValues() {
    bone_->fromText = bone_->PointA() ? bone_->PointA()->Name() : bone_->PointAName();
    bone_->toText = bone_->PointB() ? bone_->PointB()->Name() : bone_->PointBName();
}

} // namespace qv
