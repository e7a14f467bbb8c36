#pragma once
// Characters place an actor into an animation. The actor gives the structure (main part, joint tree,
// degrees of freedom, ranges, default pose); the character holds the animated values: the whole figure's
// angles, position, visibility and recursive hide, and through one character joint per actor joint every
// joint's angles, moves and visibility. All are elements, so actions pose a character by writing paths such
// as "Bob.angle.y" or "Bob.joint.Neck.angle.x". A render helper poses the actor from these values.

#include "anim/animation_items.h"
#include "model/object_handle.h"
#include "model/value_records.h"
#include "render/render_mode.h"
#include "rig/actor_pose.h"

#include <memory>
#include <string>
#include <vector>

namespace qv {

class TActor;
class TCharacter;
class TJoint;
class TKQXMLElement;

class TCharacterJoint : public TAnimationElmAwareItem {
    QV_PACKAGE_ITEM_CLASS
public:
    void InitItemClass() override;
    void CreateData() override;
    std::string GetName() const override { return actorJointName_; }
    std::string GetIdSuffix() const override;
    std::string GetElementPrefix() const override;
    std::string GetCategoryWord() const override { return "characters"; }
    bool RepairName() override { return false; }
    // The name is the actor joint's, which binding checks.
    bool NeedsName() const override { return false; }
    bool ValidateName(const std::string&, IErrorReceiver*) override { return true; }
    bool IsInitToRest() const override;
    void ExchangeData(bool loading) override;
    void AfterLoad() override;
    void CreateElements() override;
    void BindElements() override;
    // An unbound joint shows the error image.
    TObjectStatus GetStatus() const override;

    TCharacter* Character() const;
    TJoint* ActorJoint() const { return actorJoint_.As<TJoint>(); }
    const std::string& ActorJointName() const { return actorJointName_; }
    // Binds (none unbinds) and stores the joint's name; bound records share the joint's ranges.
    void SetActorJoint(TJoint* joint);
    void ApplyJointDefaults();
    bool MoveFirst() const { return moveFirst_; }
    TXYZDoubleValueObjData& Angles() const { return *angles_; }
    TXYZDoubleValueObjData& Movement() const { return *movement_; }
    TBoolValueObjData& Visible() const { return *visible_; }
    TBoolValueObjData& RecHide() const { return *recHide_; }
    TJointValues CurrentValues() const;

private:
    std::string actorJointName_;
    bool moveFirst_ = true;
    TObjectHandle actorJoint_;
    TBoolValueObjData *visible_ = nullptr, *recHide_ = nullptr;
    TXYZDoubleValueObjData *angles_ = nullptr, *movement_ = nullptr;
};

class TCharacterJoints : public TAnimationItems {
    QV_PACKAGE_ITEM_CLASS
public:
    void InitItemClass() override;
    int ChildClassCount() const override { return 1; }
    const TPackageItemClass* ChildClass(int) const override { return &TCharacterJoint::kItemClass; }
    bool KeepDocumentOrder() const override { return true; }
    int Count() const { return ChildCount(); }
    TCharacterJoint* At(int i) const { return static_cast<TCharacterJoint*>(ChildAt(i)); }
};

class TCharacter : public TAnimationElmAwareItem {
    QV_PACKAGE_ITEM_CLASS
public:
    TCharacter();
    ~TCharacter() override;
    void InitItemClass() override;
    void CreateData() override;
    std::string GetName() const override { return name_; }
    std::string GetIdSuffix() const override;
    std::string GetElementPrefix() const override { return name_; }
    std::string GetCategoryWord() const override { return "characters"; }
    std::string NameBase() const override;
    void SetItemName(const std::string& name) override;
    bool IsInitToRest() const override { return initToRest_; }
    void SetInitToRest(bool on) { initToRest_ = on; }
    void ExchangeData(bool loading) override;
    void AfterLoad() override;
    void BindReferences() override;
    int ChildClassCount() const override { return 1; }
    const TPackageItemClass* ChildClass(int) const override { return &TCharacterJoints::kItemClass; }
    bool ReuseExisting(int) const override { return true; }
    void GetSubItems(std::vector<TAnimationElmAwareItem*>& list) const override;
    bool IsLinkCompatible(const TAnimationElmAwareItem* other) const override;
    void LinkTo(TAnimationElmAwareItem& other) override;
    void Unlink() override;
    void CreateElements() override;
    void BindElements() override;
    void BeforeEvaluate() override;
    // An unbound character shows the error image.
    TObjectStatus GetStatus() const override;

    TActor* Actor() const;
    // The inspector's buttons: another actor (applied with its defaults) and another render mode.
    bool ChooseActor();
    bool ChooseRenderMode();
    // After the actor's structure changed: the joints are rebuilt (at the latest before the next
    // evaluation or drawing); a deleted actor joint stops sharing its records at once.
    void RefreshFromActor();
    const std::string& ActorName() const { return actorName_; }
    void SetActorName(const std::string& name) { actorName_ = name; }
    // Binds the actor (none unbinds), stores its name and rebuilds the joints.
    void SetActor(TActor* actor, bool applyDefaults);
    // One character joint per actor joint, each bound to it; orphans of a bound actor are removed.
    void RebuildJoints(bool notify, bool applyDefaults);
    void ApplyActorDefaults();
    // The name of the actor (empty without one), made unique in the animation.
    void SetNameFromActor(TActor* actor);
    TCharacterJoint* FindByActorJoint(const TJoint* joint) const;
    TCharacterJoints& Joints() const { return *FindChildOfClass<TCharacterJoints>(); }

    TRenderMode RenderMode() const { return renderMode_; }
    void SetRenderMode(TRenderMode mode) { renderMode_ = mode; }
    bool MoveFirst() const { return moveFirst_; }
    TXYZDoubleValueObjData& Angles() const { return *angles_; }
    TXYZDoubleValueObjData& Position() const { return *position_; }
    TBoolValueObjData& Visible() const { return *visible_; }
    TBoolValueObjData& RecHide() const { return *recHide_; }
    TJointValues CurrentValues() const;
    std::string& NameField() { return name_; }

private:
    // Watches the bound actor for its views' notices.
    class TActorWatch : public IActorObserver {
    public:
        explicit TActorWatch(TCharacter& character) : character_(character) {}
        ~TActorWatch() override { Watch(nullptr); }
        void Watch(TActor* actor);
        void ActorChanged(int change, const TQVXObject* object) override;
        void ActorGone() override;

    private:
        TCharacter& character_;
        TActor* watched_ = nullptr;
    };
    void JointGoing(const TQVXObject* joint);

    TActorWatch watch_{*this};
    bool actorStale_ = false;
    std::string name_, actorName_, actorText_, modeText_;
    TRenderMode renderMode_ = TRenderMode::Full;
    bool moveFirst_ = true, initToRest_ = false;
    TObjectHandle actor_;
    TBoolValueObjData *visible_ = nullptr, *recHide_ = nullptr;
    TXYZDoubleValueObjData *angles_ = nullptr, *position_ = nullptr;
    std::vector<int> linkCounts_;
    std::vector<TCharacterJoint*> linkedJoints_;
};

struct TCharacterCounts {
    int characters = 0, joints = 0;
};

class TCharacters : public TAnimationItems {
    QV_PACKAGE_ITEM_CLASS
public:
    int ChildClassCount() const override { return 1; }
    const TPackageItemClass* ChildClass(int) const override { return &TCharacter::kItemClass; }
    int Count() const { return ChildCount(); }
    TCharacter* At(int i) const { return static_cast<TCharacter*>(ChildAt(i)); }
    TCharacterCounts CountCharacters() const;
    // While the package loads the animation's name index answers (every character names its elements),
    // so checking each loaded name does not scan all the others.
    bool IsNameFree(const TQVXObject* excluded, const std::string& name) const override;
    // The tree's New: a character on an actor of the animation's package, chosen by the user when there
    // are several; none (with a message) when the package has no actor yet.
    TPackageItem* NewItem(IWorkspace* workspace) override;
    // A character on `actor`, named after it, with the actor's defaults.
    TCharacter& NewCharacter(TActor* actor);
    void DeleteCharacter(TCharacter& character);
    void DeleteAllCharacters();
};

// Joint values read from a character: the root takes the character's angles, position and visibility
// (so they move the whole figure), each joint its character joint's values.
class TCharacterJointInfo : public TJointInfo {
public:
    TCharacterJointInfo(TActorRenderHelperBase& helper, TJoint* joint, TCharacter& character);
    bool MoveFirst() const override;
    TJointValues Values() const override;

private:
    TObjectHandle character_;
};

// Poses one character's actor from the character's element values.
class TCharacterRenderHelper : public TActorRenderHelperBase {
public:
    TCharacterRenderHelper(TCharacter& character, TActor& actor);
    TCharacter* Character() const { return character_.As<TCharacter>(); }

protected:
    std::unique_ptr<TJointInfo> NewJointInfo(TJoint* joint) override;

private:
    TObjectHandle character_;
};

// The character's visible part instances in world coordinates for its current values (geometry read
// through `library` once per helper). None without an actor.
std::vector<TLDInstance> PosedCharacterInstances(TCharacterRenderHelper& helper, TLDLibrary& library);

} // namespace qv
