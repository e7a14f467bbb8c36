#pragma once
// Actors: parts turned into an articulated model. An actor has a main part, placed so that its centre
// point sits at the actor's origin, and a tree of joints hanging further parts on points of their parent
// parts; springs run between two points of the actor. Posing and drawing live in actor_pose.h.

#include "model/object_handle.h"
#include "model/package_item.h"
#include "model/value_records.h"
#include "rig/joints.h"
#include "rig/springs.h"

#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace qv {

class IWorkspace;
class TLDContent;
class TPart;
class TPartPoint;

// What an actor tells the views showing it (their render helpers).
enum TActorChange : int {
    acChanged = 0,        // anything else: rebuild at the next use
    acJointDeleted = 18,  // the object is the joint
    acSpringDeleted = 21, // the object is the spring
};

class IActorObserver {
public:
    virtual ~IActorObserver() = default;
    virtual void ActorChanged(int change, const TQVXObject* object) = 0;
    // The actor goes away; the observer must not use it any more.
    virtual void ActorGone() = 0;
};

class TActor : public TPackageItem {
    QV_PACKAGE_ITEM_CLASS
public:
    ~TActor() override;
    void InitItemClass() override;
    void CreateData() override;
    std::string GetName() const override { return name_; }
    bool RepairName() override;
    void ExchangeData(bool loading) override;
    int ChildClassCount() const override { return 2; }
    const TPackageItemClass* ChildClass(int index) const override;
    bool ReuseExisting(int) const override { return true; }
    // Finds the main part and the centre point. An actor that names a missing part or point is marked
    // for removal; an actor that names none (its main part was deleted) stays, incomplete.
    void BindReferences() override;
    // Binds the joints and springs only when the actor itself stays.
    void BindAll() override;
    TObjectStatus GetStatus() const override;
    // Parts and points of the package going away.
    void Notice(int code, TQVXObject* about, TQVXObject* sender) override;

    const std::string& Name() const { return name_; }
    void SetName(const std::string& name) { name_ = name; }
    bool DefMoveFirst() const { return defMoveFirst_; }
    TPart* MainPart() const { return mainPart_.As<TPart>(); }
    TPartPoint* CenterPoint() const { return centerPoint_.As<TPartPoint>(); }
    const std::string& MainPartName() const { return mainPartName_; }
    const std::string& CenterPointName() const { return centerPointName_; }
    // Sets the main part and its centre point (a point of it) and notifies.
    void SetMainPart(TPart* part, TPartPoint* centre);
    // A new main part `part` (centred on `centre`) in front of the old one: the old main part hangs on
    // the new one by a joint from `from` (a point of `part`) to `oldPoint` (a point of the old main
    // part), and the joints that hung on the old main part move below that joint. Returns the joint.
    TJoint* InsertMainPart(TPart* part, TPartPoint* centre, TPartPoint* from, TPartPoint* oldPoint);
    // Without a main part (none chosen yet, or it was deleted): kept, but not drawn.
    bool Incomplete() const { return !MainPart() || !CenterPoint(); }
    // Set by the bind step: the actor named a part or point that does not exist.
    bool RemovalRequested() const { return removeRequested_; }

    TJoints& Joints() const;
    TSprings& Springs() const;
    TBoolValueObjData& DefVisible() const { return *defVisible_; }
    TBoolValueObjData& DefRecHide() const { return *defRecHide_; }

    int JointCount() const;
    // Depth first, ignoring case.
    TJoint* FindJoint(const std::string& name) const;
    // Names and joints, depth first (names upper-cased on request).
    std::vector<std::pair<std::string, TJoint*>> ListJoints(bool upperCase = false) const;
    std::vector<TJoint*> AllJoints() const;
    // The LDraw contents of the main part and of every joint's part (those that are loaded).
    std::vector<TLDContent*> CollectContents() const;
    bool IsJointNameFree(const std::string& name, const TQVXObject* except) const;
    // While the loaded joints are checked (from CheckLoaded to AcceptLoaded) their names are indexed, so
    // each joint's check does not scan all the others. A joint renamed meanwhile drops the index.
    bool CheckLoaded(bool& modified) override;
    bool AcceptLoaded(bool& modified) override;
    void ForgetJointNames() { jointNames_.reset(); }
    // Deletes every joint and clears the main part and centre point.
    void Reset();

    // ---- Views ----
    void AddObserver(IActorObserver* observer);
    void RemoveObserver(IActorObserver* observer);
    // Tells every view; also marks the package modified for changes of the model.
    void NotifyObservers(int change, const TQVXObject* object);

    // Inspector texts of the references.
    std::string mainPartText, centerPointText;

private:
    std::string name_, mainPartName_, centerPointName_;
    bool defMoveFirst_ = true, removeRequested_ = false;
    TObjectHandle mainPart_, centerPoint_;
    TBoolValueObjData *defVisible_ = nullptr, *defRecHide_ = nullptr;
    std::vector<IActorObserver*> observers_;
    // Upper-cased joint name to the joints bearing it.
    std::unique_ptr<std::unordered_map<std::string, std::vector<TObjectHandle>>> jointNames_;
};

class TActors : public TPackageItems {
    QV_PACKAGE_ITEM_CLASS
public:
    // Adds the minifig generator's command.
    void AfterCreate2() override;
    int ChildClassCount() const override { return 1; }
    const TPackageItemClass* ChildClass(int) const override { return &TActor::kItemClass; }
    // Binds every actor, then removes those that named a missing part or point.
    void BindAll() override;
    // Interactive creation (refused with CantAddActorNoPoints when no part of the package has a point).
    TPackageItem* NewItem(IWorkspace* workspace) override;

    // A new actor on `mainPart` centred on `centre`; none (and the notice CantAddActorNoPoints) when no
    // part of the package has a point.
    TActor* AddActor(TPart* mainPart, TPartPoint* centre, const std::string& name = {});
    // Ignoring case.
    TActor* FindActor(const std::string& name) const;
    int Count() const { return ChildCount(); }
    TActor* At(int i) const { return static_cast<TActor*>(ChildAt(i)); }
};

// The package's actors (none while the Actors container is not registered).
TActors* ActorsOf(const TQVXPackage& package);

} // namespace qv
