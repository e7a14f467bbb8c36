/*
 * Builds the inspector records of parts, points and bones and sends their edits back to the
 * objects. A shared base trims and checks a typed name at index 0, then reports the change to its
 * owner. Each record's CreateChildren adds its values in the order their indices assume, and
 * PrepareValues refreshes the shown copies before each showing. A point's position and rotation
 * are edited on copies that go back through TPartPoint::Set, while a bone's end points are shown
 * as text and changed only with the edit button.
 */
#include "rig/part_records.h"

#include "app/message_keys.h"
#include "foundation/text_utils.h"
#include "model/vector_records.h"
#include "rig/parts.h"

#include <algorithm>

namespace qv {

TNamedItemData::TNamedItemData(TQVXObject* owner, TQVXObjectData* parent)
    : TQVXObjectData(owner, dkCategory, {}, 0, mkMain, parent) {}

// Index 0 is the name in every record here, since each CreateChildren adds the name first.
void TNamedItemData::ChildEdited(int index, std::string& text, bool& accept) {
    if (index != 0) return;
    text = Trim(text);
    // The refusal (empty, taken) reaches the user through the object manager.
    if (Owner() && !Owner()->ValidateName(text, nullptr)) accept = false;
}

void TNamedItemData::ChildValueSet(int index, bool /*byUser*/) {
    if (index != 0) return;
    // Points and bones go through NotifyChanged so their part hears of it too; any other owner,
    // such as the part, only reports its own change.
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
    // The read-only file name is bound to fileText, so it is refreshed from the part before each
    // showing.
    part_->fileText = part_->File();
}

TPartPointData::TPartPointData(TPartPoint* point, std::string* name, bool* passive, TQVXObjectData* parent)
    : TNamedItemData(point, parent), point_(point), name_(name), passive_(passive) {}

void TPartPointData::CreateChildren() {
    // The order of these four values gives the indices ciName, ciPassive, ciPosition and
    // ciRotation that ChildValueSet and ChildChanged test.
    AddValue(mkName, name_);
    AddValue(mkPassive, passive_);
    AddTyped<TVectorData>(point_, position_, mkPosition);
    rotation_ = &AddTyped<TRotationData>(point_, orientation_, mkRotation);
    // The angles are what one types; the matrix beside them starts folded.
    rotation_->ChildAt(TRotationData::ciMatrix)->SetExpanded(false);
}

void TPartPointData::PrepareValues() {
    const TVec3& p = point_->Position();
    // Refreshed on each showing, so a move or turn made elsewhere appears in the inspector.
    position_[0] = p.x, position_[1] = p.y, position_[2] = p.z;
    const TMatrix4& o = point_->Orientation();
    std::copy(o.m.begin(), o.m.end(), orientation_);
    // A passive point has no orientation of its own to edit.
    if (rotation_) rotation_->SetReadOnly(*passive_);
}

void TPartPointData::ChildValueSet(int index, bool byUser) {
    TNamedItemData::ChildValueSet(index, byUser);
    // The flag is already stored; a passive point drops its orientation.
    if (index == ciPassive) point_->SetPassive(*passive_);
}

void TPartPointData::ChildChanged(int index) {
    if (index != ciPosition && index != ciRotation) return;
    // Either edit rebuilds both parts from the copies, so a position edit also sends the unchanged
    // orientation again.
    TMatrix4 orientation;
    std::copy(orientation_, orientation_ + 16, orientation.m.begin());
    // The orientation keeps no translation of its own.
    orientation.m[12] = orientation.m[13] = orientation.m[14] = 0;
    point_->Set(TVec3{position_[0], position_[1], position_[2]}, &orientation);
}

TPartBoneData::TPartBoneData(TPartBone* bone, std::string* name, TQVXObjectData* parent)
    : TNamedItemData(bone, parent), bone_(bone), name_(name) {}

void TPartBoneData::CreateChildren() {
    AddValue(mkName, name_);
    TPartBone* bone = bone_;
    // One loop makes both From and To; which string is bound picks the key.
    for (std::string* text : {&bone_->fromText, &bone_->toText}) {
        TQVXObjectData& v = AddValue(text == &bone_->fromText ? mkFrom : mkTo, text, dfEditButton);
        // The button opens the dialog for both ends, whichever value it belongs to.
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
    // A resolved end shows its point's current name; an unresolved one shows the name the bone
    // stores.
    bone_->fromText = bone_->PointA() ? bone_->PointA()->Name() : bone_->PointAName();
    bone_->toText = bone_->PointB() ? bone_->PointB()->Name() : bone_->PointBName();
}

} // namespace qv
