#pragma once
// Joints: each hangs a further part on a point of its parent part (the actor's main part for a
// top-level joint, the parent joint's part otherwise) through a point of its own, with six degrees of
// freedom (three angles, three moves) and two visibility switches. Joints form a tree inside their
// actor; their names are unique within the actor. Parts and points are stored by name and bound after
// loading; before saving, a joint writes the current names of what it refers to.

#include "model/object_handle.h"
#include "model/package_item.h"
#include "model/value_records.h"
#include "rig/parts.h"

#include <array>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace qv {

class TActor;
class TKQXMLElement;
class TJoint;
class TPart;
class TPartPoint;

// Which degrees of freedom a joint leaves free: angle X, Y, Z, move X, Y, Z.
using TJointFreedom = std::array<bool, 6>;
inline constexpr TJointFreedom kAllFree{true, true, true, true, true, true};

// The common base of the joint list of an actor and of a joint: an item whose children are joints.
class TJointAware : public TPackageItem {
public:
    static const TQVXClassInfo kClass;
    const TQVXClassInfo& ClassInfo() const override { return kClass; }
    int ChildClassCount() const override { return 1; }
    const TPackageItemClass* ChildClass(int index) const override;
    bool KeepDocumentOrder() const override { return true; }
    // Binds itself, then every joint below; joints that stay incomplete leave with their sub-joints.
    void BindAll() override;
    // Joint names are unique within the whole actor.
    bool IsNameFree(const TQVXObject* excluded, const std::string& name) const override;

    TActor* Actor() const;
    // The part the joints below hang from: the actor's main part, or this joint's to part.
    virtual TPart* HostPart() const = 0;

    // A joint from `from` (a point of the host part) to `toPoint` of `toPart`, named `name` (the from
    // point's name when empty) made unique within the actor.
    TJoint& AddJoint(TPartPoint* from, TPart* toPart, TPartPoint* toPoint, const std::string& name,
                     const TJointFreedom& freedom = kAllFree);
    // Deletes a joint below this one (at any depth) with its sub-joints; springs ending on them lose that
    // end.
    bool DeleteJoint(TJoint* joint);
    // Every joint below that uses `point` (as from or to point), or whose to part is `part`.
    void DeleteJointsUsingPoint(const TPartPoint* point);
    void DeleteJointsToPart(const TPart* part);
    // The joints directly below.
    int JointCount() const { return ChildCount(); }
    TJoint* JointAt(int i) const;
    // All joints below, depth first (a joint, then its sub-joints).
    void CollectJoints(std::vector<TJoint*>& list) const;
};

// The joint list of an actor (element "Joints").
class TJoints : public TJointAware {
    QV_PACKAGE_ITEM_CLASS
public:
    void InitItemClass() override;
    TPart* HostPart() const override;
};

class TJoint : public TJointAware {
    QV_PACKAGE_ITEM_CLASS
public:
    // Tells the views of its actor that it is gone.
    ~TJoint() override;
    void InitItemClass() override;
    void AfterCreate() override;
    void CreateData() override;
    std::string GetName() const override { return name_; }
    bool RepairName() override;
    void ExchangeData(bool loading) override;
    void BindReferences() override;
    TPart* HostPart() const override { return ToPart(); }

    const std::string& Name() const { return name_; }
    void SetName(const std::string& name) { name_ = name; }
    bool MoveFirst() const { return moveFirst_; }
    void SetMoveFirst(bool on) { moveFirst_ = on; }
    // The joint (or joint list) it hangs below.
    TJointAware* ParentAware() const { return dynamic_cast<TJointAware*>(Parent()); }
    TJoint* ParentJoint() const { return dynamic_cast<TJoint*>(Parent()); }
    // The part the from point lies on.
    TPart* ParentPart() const;

    TPartPoint* FromPoint() const { return fromPoint_.As<TPartPoint>(); }
    TPart* ToPart() const { return toPart_.As<TPart>(); }
    TPartPoint* ToPoint() const { return toPoint_.As<TPartPoint>(); }
    const std::string& FromPointName() const { return fromPointName_; }
    const std::string& ToPartName() const { return toPartName_; }
    const std::string& ToPointName() const { return toPointName_; }
    // Sets the three references (and their stored names) and notifies.
    void SetLinks(TPartPoint* from, TPart* toPart, TPartPoint* toPoint);
    // True when the bind step could not resolve a reference.
    bool Incomplete() const { return incomplete_; }

    TBoolValueObjData& DefVisible() const { return *defVisible_; }
    TBoolValueObjData& DefRecHide() const { return *defRecHide_; }
    TXYZDoubleValueObjData& Angles() const { return *angles_; }
    TXYZDoubleValueObjData& Movement() const { return *movement_; }
    TJointFreedom Freedom() const;
    void SetFreedom(const TJointFreedom& freedom);

    // A new joint between this one and its parent: it takes this joint's from point and hangs `toPart`
    // there by `toPoint`; this joint (with its element) moves below it, hanging from `newFrom` (a point
    // of `toPart`).
    TJoint* InsertJointBefore(TPart* toPart, TPartPoint* toPoint, TPartPoint* newFrom,
                              const std::string& name = {});
    // A sub-joint with the same parts, points and freedom, named with the trailing number increased.
    TJoint& Duplicate();

    // Inspector texts of the references.
    std::string fromText, toPartText, toPointText;

private:
    std::string name_, fromPointName_, toPartName_, toPointName_;
    bool moveFirst_ = true, incomplete_ = false;
    TObjectHandle fromPoint_, toPart_, toPoint_;
    TObjectHandle actor_; // reached by the destructor, when the joint no longer has a parent
    TBoolValueObjData *defVisible_ = nullptr, *defRecHide_ = nullptr;
    TXYZDoubleValueObjData *angles_ = nullptr, *movement_ = nullptr;
};

// The name after `name` with its trailing number increased, keeping the number of digits ("Link09" ->
// "Link10", "Arm" -> "Arm1", "Link9" -> "Link10").
std::string NextNumberedName(const std::string& name);

// Reads or writes a value record in the child element `name` of `e` (a new child goes before `before`
// when given); a child left empty is not written.
void ExchangeRecordChild(TKQXMLElement& e, const char* name, bool loading,
                         const std::function<void(TKQXMLElement&)>& exchange,
                         TKQXMLElement* before = nullptr);

} // namespace qv
