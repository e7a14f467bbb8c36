#pragma once
// The inspector records of actors, joints and springs (their value records are added beside them).

#include "rig/part_records.h"

namespace qv {

class TActor;
class TJoint;
class TSpring;

// Name, DefMoveFirst, MainPart and CenterPoint (the two references read-only; an actor without a main
// part says so in MainPart).
class TActorData : public TNamedItemData {
public:
    TActorData(TActor* actor, std::string* name, bool* moveFirst, TQVXObjectData* parent);
    void CreateChildren() override;
    void PrepareValues() override;
    void ChildValueSet(int index, bool byUser) override;

private:
    TActor* actor_;
    std::string* name_;
    bool* moveFirst_;
};

// Name, DefMoveFirst, FromPoint, ToPart and ToPoint (the references read-only).
class TJointData : public TNamedItemData {
public:
    TJointData(TJoint* joint, std::string* name, bool* moveFirst, TQVXObjectData* parent);
    void CreateChildren() override;
    void PrepareValues() override;
    void ChildValueSet(int index, bool byUser) override;

private:
    TJoint* joint_;
    std::string* name_;
    bool* moveFirst_;
};

// Name, InnerDiameter, Resolution and Roll; Wire (TotalWindings, Color, Thickness, Resolution); From and
// To (Joint, Point, StaticWindings). Every edit is held to the ranges and rebuilds the coil.
class TSpringData : public TNamedItemData {
public:
    TSpringData(TSpring* spring, std::string* name, TQVXObjectData* parent);
    void CreateChildren() override;
    void PrepareValues() override;
    void ChildValueSet(int index, bool byUser) override;

private:
    TSpring* spring_;
    std::string* name_;
    int32_t fromStatic_ = 0, toStatic_ = 0;
};

} // namespace qv
