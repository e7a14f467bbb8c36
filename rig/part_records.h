#pragma once
// The inspector records of parts, points and bones (all under the category Main).

#include "model/object_data.h"

namespace qv {

class TPart;
class TPartItem;
class TPartPoint;
class TPartBone;

// Validates and applies a new name of a part, point or bone edited in the inspector.
class TNamedItemData : public TQVXObjectData {
public:
    TNamedItemData(TQVXObject* owner, TQVXObjectData* parent);
    void ChildEdited(int index, std::string& text, bool& accept) override;
    void ChildValueSet(int index, bool byUser) override;
};

// Name and FileName (read-only).
class TPartData : public TNamedItemData {
public:
    TPartData(TPart* part, std::string* name, TQVXObjectData* parent);
    void CreateChildren() override;
    void PrepareValues() override;

private:
    TPart* part_;
    std::string* name_;
};

// Name, Passive, Position (X, Y, Z) and Rotation (angles and matrix; read-only for a passive point).
// Position and rotation are shown from copies taken before each showing; an edit of either goes to the
// point through TPartPoint::Set, so its bones follow and the package sees the change.
class TPartPointData : public TNamedItemData {
public:
    enum : int { ciName = 0, ciPassive = 1, ciPosition = 2, ciRotation = 3 };

    TPartPointData(TPartPoint* point, std::string* name, bool* passive, TQVXObjectData* parent);
    void CreateChildren() override;
    void PrepareValues() override;
    void ChildValueSet(int index, bool byUser) override;
    void ChildChanged(int index) override;

private:
    TPartPoint* point_;
    std::string* name_;
    bool* passive_;
    float position_[3] = {0, 0, 0};
    double orientation_[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    TQVXObjectData* rotation_ = nullptr;
};

// Name, From and To; the two points are changed with the bone-points dialog (the edit button).
class TPartBoneData : public TNamedItemData {
public:
    TPartBoneData(TPartBone* bone, std::string* name, TQVXObjectData* parent);
    void CreateChildren() override;
    void ChildEdited(int index, std::string& text, bool& accept) override;
    void PrepareValues() override;

private:
    TPartBone* bone_;
    std::string* name_;
};

} // namespace qv
