/*
 * Builds the inspector records of actors, joints and springs. Each record's CreateChildren adds
 * value records bound to the object's fields. PrepareValues refills the read-only reference texts
 * from the resolved objects, or from the stored names when a reference does not resolve.
 * ChildValueSet runs after an edit: it marks the package modified and notifies the actor's
 * observers with acChanged. Spring records group their values under Wire, From and To categories,
 * whose edits are forwarded to the spring record.
 */
#include "rig/actor_records.h"

#include "app/message_keys.h"
#include "rig/actors.h"
#include "rig/parts.h"

namespace qv {

namespace {

// A category of records below `parent` whose value changes reach `parent`'s ChildValueSet as index -1.
class TForwardingCategory : public TQVXObjectData {
public:
    TForwardingCategory(TQVXObject* owner, TCaption caption, TQVXObjectData* parent)
        : TQVXObjectData(owner, dkCategory, {}, 0, std::move(caption), parent) {}
    // An edit of a value inside the category reaches the parent with index -1 instead of its own
    // index; a category without a parent forwards nothing.
    void ChildValueSet(int /*index*/, bool byUser) override {
        if (Parent()) Parent()->ChildValueSet(-1, byUser);
    }
};

} // namespace

TActorData::TActorData(TActor* actor, std::string* name, bool* moveFirst, TQVXObjectData* parent)
    : TNamedItemData(actor, parent), actor_(actor), name_(name), moveFirst_(moveFirst) {}

void TActorData::CreateChildren() {
    AddValue(mkName, name_);
    AddValue(mkDefMoveFirst, moveFirst_);
    // The main part and centre point appear as text that PrepareValues fills, so the references
    // can be seen here but not changed.
    AddValue(mkMainPart, &actor_->mainPartText).SetReadOnly(true);
    AddValue(mkCenterPoint, &actor_->centerPointText).SetReadOnly(true);
}

void TActorData::PrepareValues() {
    const TPart* part = actor_->MainPart();
    const TPartPoint* centre = actor_->CenterPoint();
    // An actor without a main part shows the mkActorNoMainPart text, and its centre point text is
    // empty even when a centre point exists.
    actor_->mainPartText = part ? part->GetName() : KeyText(mkActorNoMainPart);
    actor_->centerPointText = part && centre ? centre->Name() : std::string();
}

// After the base handling, the package is marked modified and observers are told the actor itself
// changed.
void TActorData::ChildValueSet(int index, bool byUser) {
    TNamedItemData::ChildValueSet(index, byUser);
    actor_->MarkPackageModified();
    actor_->NotifyObservers(acChanged, actor_);
}

TJointData::TJointData(TJoint* joint, std::string* name, bool* moveFirst, TQVXObjectData* parent)
    : TNamedItemData(joint, parent), joint_(joint), name_(name), moveFirst_(moveFirst) {}

void TJointData::CreateChildren() {
    AddValue(mkName, name_);
    AddValue(mkDefMoveFirst, moveFirst_);
    AddValue(mkFromPoint, &joint_->fromText).SetReadOnly(true);
    AddValue(mkToPart, &joint_->toPartText).SetReadOnly(true);
    AddValue(mkToPoint, &joint_->toPointText).SetReadOnly(true);
}

void TJointData::PrepareValues() {
    // Each reference that does not resolve to an object shows the name stored in the joint
    // instead.
    joint_->fromText = joint_->FromPoint() ? joint_->FromPoint()->Name() : joint_->FromPointName();
    joint_->toPartText = joint_->ToPart() ? joint_->ToPart()->GetName() : joint_->ToPartName();
    joint_->toPointText = joint_->ToPoint() ? joint_->ToPoint()->Name() : joint_->ToPointName();
}

void TJointData::ChildValueSet(int index, bool byUser) {
    TNamedItemData::ChildValueSet(index, byUser);
    joint_->MarkPackageModified();
    // A joint outside any actor is still marked modified but notifies nobody.
    if (TActor* actor = joint_->Actor()) actor->NotifyObservers(acChanged, joint_);
}

TSpringData::TSpringData(TSpring* spring, std::string* name, TQVXObjectData* parent)
    : TNamedItemData(spring, parent), spring_(spring), name_(name) {}

void TSpringData::CreateChildren() {
    AddValue(mkName, name_);
    AddValue(mkInnerDiameter, &spring_->innerDiameter);
    AddValue(mkResolution, &spring_->resolution);
    AddValue(mkRoll, &spring_->rollAngle);
    auto& wire = AddTyped<TForwardingCategory>(spring_, mkWire);
    wire.AddValue(mkTotalWindings, &spring_->totWindings);
    wire.AddValue(mkColor, &spring_->color);
    wire.AddValue(mkThickness, &spring_->thickness);
    wire.AddValue(mkResolution, &spring_->wireResolution);
    for (bool from : {true, false}) {
        auto& end = AddTyped<TForwardingCategory>(spring_, from ? mkFrom : mkTo);
        end.AddValue(mkJoint, from ? &spring_->fromJointText : &spring_->toJointText).SetReadOnly(true);
        end.AddValue(mkPoint, from ? &spring_->fromPointText : &spring_->toPointText).SetReadOnly(true);
        // Static windings are bound to the record's own copies, not to the spring, so
        // ChildValueSet can apply a change through SetStaticWindings.
        end.AddValue(mkStaticWindings, from ? &fromStatic_ : &toStatic_);
    }
}

void TSpringData::PrepareValues() {
    const auto texts = [](const TSpringEnd& end, std::string& joint, std::string& point) {
        joint = end.Joint() ? end.Joint()->Name() : end.jointName;
        point = end.Point() ? end.Point()->Name() : end.pointName;
    };
    texts(spring_->From(), spring_->fromJointText, spring_->fromPointText);
    texts(spring_->To(), spring_->toJointText, spring_->toPointText);
    fromStatic_ = spring_->From().staticWindings;
    toStatic_ = spring_->To().staticWindings;
}

void TSpringData::ChildValueSet(int index, bool byUser) {
    TNamedItemData::ChildValueSet(index, byUser);
    // Only an end whose copy differs from the spring is set; Clamp then holds every value to its
    // range, and PrepareValues reloads the copies so the inspector shows the clamped values.
    if (fromStatic_ != spring_->From().staticWindings) spring_->SetStaticWindings(true, fromStatic_);
    if (toStatic_ != spring_->To().staticWindings) spring_->SetStaticWindings(false, toStatic_);
    spring_->Clamp();
    PrepareValues();
    spring_->MarkPackageModified();
    if (TActor* actor = spring_->Actor()) actor->NotifyObservers(acChanged, spring_);
}

} // namespace qv
