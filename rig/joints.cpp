/*
 * Implements an actor's joint tree: a joint list that cannot be deleted, and nested joints that
 * each link a point on their parent's host part to a point on another part. Joints keep both
 * handles and stored names. Saving copies the names from the live links, and BindReferences turns
 * the names read on load back into handles. BindAll binds one level, recurses into the children
 * and then deletes joints whose links could not be resolved. Adding, inserting and duplicating
 * joints gives unique names and marks the package modified, and value changes are reported to the
 * actor's observers.
 */
#include "rig/joints.h"

#include "app/log.h"
#include "app/message_keys.h"
#include "foundation/text_utils.h"
#include "foundation/xml_document.h"
#include "model/deferred_codes.h"
#include "model/object_manager.h"
#include "model/package.h"
#include "model/xml_omit.h"
#include "rig/actor_records.h"
#include "rig/actors.h"
#include "rig/parts.h"

#include <cctype>

namespace qv {

namespace {

const TNameRecord kJointsName{"joints", mkJoints};
const TNameRecord kJointName{"joint", mkJoint};

constexpr TDoubleValueSettings kClampedEdits{.kind = TDoubleValueObjData::kFull, .clampEdits = true};

std::array<TDoubleValueDefaults, 3> AxisDefaults(uint8_t mode, double min, double max) {
    // All three axes share one default: enabled, value 0, with the given range mode and limits.
    const TDoubleValueDefaults d{.enabled = true, .rangeMode = mode, .min = min, .max = max, .value = 0};
    return {d, d, d};
}

void ForgetAndDelete(TQVXObject& parent, TQVXObject& child) {
    ManagersOf(child).ForgetObject(child);
    parent.DeleteChild(&child);
}

} // namespace

void ExchangeRecordChild(TKQXMLElement& e, const char* name, bool loading,
                         const std::function<void(TKQXMLElement&)>& exchange, TKQXMLElement* before) {
    if (loading) {
        if (TKQXMLElement* stored = e.FindChild(name)) {
            exchange(*stored);
            return;
        }
        // Loading with no stored child still runs the exchange, on an empty element of that name
        // that is not added to e.
        TKQXMLElement none(name);
        exchange(none);
        return;
    }
    // Saving reuses an existing child, or adds one placed before `before` when given; a child that
    // the exchange leaves empty is removed again.
    TKQXMLElement* child = e.FindChild(name);
    if (!child) {
        child = e.AddElement(name);
        if (before) e.InsertBefore(child, before);
    }
    exchange(*child);
    if (child->IsEmpty()) e.Remove(child);
}

std::string NextNumberedName(const std::string& name) {
    // Example: "Arm" gives "Arm1", "Arm9" gives "Arm10", "Leg199" gives "Leg200"; only trailing
    // digits count.
    size_t start = name.size();
    while (start > 0 && std::isdigit(static_cast<unsigned char>(name[start - 1])))
        --start;
    const std::string digits = name.substr(start);
    if (digits.empty()) return name + "1";
    // Carry through the digits; a carry out of the first one adds a digit.
    std::string next = digits;
    int i = static_cast<int>(next.size()) - 1;
    for (; i >= 0; --i) {
        if (next[static_cast<size_t>(i)] != '9') {
            ++next[static_cast<size_t>(i)];
            break;
        }
        next[static_cast<size_t>(i)] = '0';
    }
    if (i < 0) next.insert(next.begin(), '1');
    return name.substr(0, start) + next;
}

// ---- Joint lists and joints ---------------------------------------------------------------------------

const TQVXClassInfo TJointAware::kClass{.className = "TJointAware", .base = &TPackageItem::kClass};
const TQVXClassInfo TJoints::kClass{
    .className = "TJoints", .base = &TJointAware::kClass, .nameRecord = &kJointsName, .sortChildren = false};
const TPackageItemClass TJoints::kItemClass{&TJoints::kClass, "Joints", &AddPackageItemOf<TJoints>};
const TQVXClassInfo TJoint::kClass{.className = "TJoint",
                                   .base = &TJointAware::kClass,
                                   .nameRecord = &kJointName,
                                   .sortChildren = false,
                                   .openAncestorWindow = true};
const TPackageItemClass TJoint::kItemClass{&TJoint::kClass, "Joint", &AddPackageItemOf<TJoint>};

const TPackageItemClass* TJointAware::ChildClass(int) const {
    return &TJoint::kItemClass;
}

TActor* TJointAware::Actor() const {
    return FindAncestorOfClass<TActor>();
}

TJoint* TJointAware::JointAt(int i) const {
    return dynamic_cast<TJoint*>(ChildAt(i));
}

void TJointAware::CollectJoints(std::vector<TJoint*>& list) const {
    // Depth-first: each joint is followed by its own descendants, so the list is in preorder.
    for (int i = 0; i < ChildCount(); ++i)
        if (TJoint* j = JointAt(i)) {
            list.push_back(j);
            j->CollectJoints(list);
        }
}

bool TJointAware::IsNameFree(const TQVXObject* excluded, const std::string& name) const {
    const TActor* actor = Actor();
    // Inside an actor the actor decides whether a joint name is free; outside one the package
    // item's rule applies.
    return actor ? actor->IsJointNameFree(name, excluded) : TPackageItem::IsNameFree(excluded, name);
}

void TJointAware::BindAll() {
    BindReferences();
    // An incomplete joint stops here: its own children are neither bound nor removed.
    if (const auto* self = dynamic_cast<const TJoint*>(this); self && self->Incomplete()) return;
    // Children are held as handles rather than indices, because deleting them below shifts the
    // indices.
    std::vector<TObjectHandle> joints;
    for (int i = 0; i < JointCount(); ++i)
        joints.push_back(JointAt(i)->Handle());
    for (const TObjectHandle& h : joints)
        if (auto* j = h.As<TJoint>()) j->BindAll();
    // Removal starts only after every child has been bound, and each removal marks the package
    // modified.
    for (const TObjectHandle& h : joints)
        if (auto* j = h.As<TJoint>(); j && j->Incomplete()) {
            ForgetAndDelete(*this, *j);
            MarkPackageModified();
        }
}

TJoint& TJointAware::AddJoint(TPartPoint* from, TPart* toPart, TPartPoint* toPoint, const std::string& name,
                              const TJointFreedom& freedom) {
    TJoint& joint = AddChild<TJoint>();
    // The name falls back from the trimmed given name to the from point's name and then to the
    // word for joint, and is then made unique.
    std::string base = Trim(name);
    if (base.empty() && from) base = from->Name();
    if (base.empty()) base = KeyText(mkJoint);
    std::string unique;
    MakeUniqueName(&joint, &base, unique, true, true);
    joint.SetName(unique);
    joint.SetFreedom(freedom);
    joint.SetLinks(from, toPart, toPoint);
    MarkPackageModified();
    return joint;
}

bool TJointAware::DeleteJoint(TJoint* joint) {
    if (!joint || !joint->IsDescendantOf(this)) return false;
    TActor* actor = Actor();
    // The joint and all its descendants are collected first, so the actor's springs can drop any
    // end at them before the subtree goes.
    std::vector<TJoint*> gone{joint};
    joint->CollectJoints(gone);
    if (actor)
        for (TJoint* j : gone)
            actor->Springs().ClearEnds(j);
    MarkPackageModified();
    // The joint is deleted from its actual parent, which may be a joint deeper than this one.
    ForgetAndDelete(*joint->Parent(), *joint);
    return true;
}

void TJointAware::DeleteJointsUsingPoint(const TPartPoint* point) {
    // Walks backwards because DeleteJoint removes the child at i. A matching joint goes with its
    // subtree; otherwise its children are searched.
    for (int i = JointCount() - 1; i >= 0; --i) {
        TJoint* j = JointAt(i);
        if (j->FromPoint() == point || j->ToPoint() == point)
            DeleteJoint(j);
        else
            j->DeleteJointsUsingPoint(point);
    }
}

void TJointAware::DeleteJointsToPart(const TPart* part) {
    for (int i = JointCount() - 1; i >= 0; --i) {
        TJoint* j = JointAt(i);
        if (j->ToPart() == part)
            DeleteJoint(j);
        else
            j->DeleteJointsToPart(part);
    }
}

void TJoints::InitItemClass() {
    TJointAware::InitItemClass();
    // The joint list itself can't be deleted and carries no note.
    deletable_ = false;
    hasNote_ = false;
}

TPart* TJoints::HostPart() const {
    const TActor* actor = Actor();
    return actor ? actor->MainPart() : nullptr;
}

// ---- A joint ------------------------------------------------------------------------------------------

TJoint::~TJoint() {
    // Observers hear of the deletion through the actor handle taken in AfterCreate, when that
    // actor still exists.
    if (auto* actor = actor_.As<TActor>()) actor->NotifyObservers(acJointDeleted, this);
}

void TJoint::InitItemClass() {
    TJointAware::InitItemClass();
    deleteCode_ = dcDeleteJoint;
}

void TJoint::AfterCreate() {
    TJointAware::AfterCreate();
    actor_ = TObjectHandle(Actor());
}

void TJoint::CreateData() {
    // The name and the move-first flag share one record; the visibility flags, angles and movement
    // each get a record of their own.
    RootData().AddTyped<TJointData>(this, &name_, &moveFirst_);
    defVisible_ = &RootData().AddTyped<TBoolValueObjData>(this, TBoolValueObjData::kFull, mkDefVisible);
    defRecHide_ = &RootData().AddTyped<TBoolValueObjData>(this, TBoolValueObjData::kFull, mkDefRecHide);
    angles_ = &RootData().AddTyped<TXYZDoubleValueObjData>(this, true, AxisDefaults(rmMod, -180, 180),
                                                           kClampedEdits, mkAngles);
    movement_ = &RootData().AddTyped<TXYZDoubleValueObjData>(
        this, true, AxisDefaults(rmUnrestricted, -9999, 9999), kClampedEdits, mkMovement);
    // Any change to these four records notifies the actor's observers with acChanged, looking up
    // the actor at each change.
    const auto changed = [this] {
        if (TActor* actor = Actor()) actor->NotifyObservers(acChanged, this);
    };
    for (TBoolValueObjData* r : {defVisible_, defRecHide_})
        r->SetOnValueChange([changed](TBoolValueObjData&) { changed(); });
    for (TXYZDoubleValueObjData* r : {angles_, movement_})
        r->SetOnPartChange([changed](TMultiDoubleValueObjData&, int) { changed(); });
}

bool TJoint::RepairName() {
    const TPackageItem* parent = ParentItem();
    std::string base = Trim(name_);
    if (base.empty()) base = KeyText(mkJoint);
    // Only a joint with a parent can be repaired, and the unique name is written straight into
    // name_.
    const bool repaired = parent && parent->MakeUniqueName(this, &base, name_, true, true);
    // The actor's index of loaded joint names no longer holds this one.
    if (TActor* actor = repaired ? Actor() : nullptr) actor->ForgetJointNames();
    return repaired;
}

TPart* TJoint::ParentPart() const {
    const TJointAware* parent = ParentAware();
    return parent ? parent->HostPart() : nullptr;
}

void TJoint::ExchangeData(bool loading) {
    TJointAware::ExchangeData(loading);
    TKQXMLElement* e = Element();
    if (!e) return;
    // On save, the stored names are first refreshed from the live links; a link that is gone keeps
    // its last stored name.
    if (!loading) {
        if (const TPartPoint* p = FromPoint()) fromPointName_ = p->Name();
        if (const TPart* p = ToPart()) toPartName_ = p->GetName();
        if (const TPartPoint* p = ToPoint()) toPointName_ = p->Name();
    }
    e->ExchangeStr("name", "", false, loading, name_);
    e->ExchangeBool("defMoveFirst", true, true, loading, moveFirst_);
    if (!loading) OmitIfEmpty(*e, "defMoveFirst");
    e->ExchangeStr("fromPoint", "", true, loading, fromPointName_);
    e->ExchangeStr("toPart", "", true, loading, toPartName_);
    e->ExchangeStr("toPoint", "", true, loading, toPointName_);
    if (!loading)
        for (const char* a : {"fromPoint", "toPart", "toPoint"})
            OmitIfEmpty(*e, a);
    // The four records are placed before the first child joint element, so they come ahead of
    // nested joints in the saved element.
    TKQXMLElement* before = e->FindChild("Joint");
    ExchangeRecordChild(
        *e, "DefVisible", loading, [&](TKQXMLElement& c) { defVisible_->ExchangeBools(c, loading); }, before);
    ExchangeRecordChild(
        *e, "DefRecHide", loading, [&](TKQXMLElement& c) { defRecHide_->ExchangeBools(c, loading); }, before);
    ExchangeRecordChild(
        *e, "Angles", loading, [&](TKQXMLElement& c) { angles_->ExchangeXYZ(c, loading); }, before);
    ExchangeRecordChild(
        *e, "Movement", loading, [&](TKQXMLElement& c) { movement_->ExchangeXYZ(c, loading); }, before);
}

void TJoint::BindReferences() {
    TPart* parent = ParentPart();
    TParts* parts = nullptr;
    if (const TQVXPackage* package = OwningPackage())
        parts = dynamic_cast<TParts*>(package->Container(TStdContainer::Parts));
    // The lookup chain goes from the from point on the parent's host part, to the to part by name
    // in the package's parts, to the to point on that part; a missing step leaves the later ones
    // null.
    TPartPoint* from = parent ? parent->Points().FindPoint(fromPointName_) : nullptr;
    TPart* to = parts ? parts->FindByName(toPartName_, false, false) : nullptr;
    TPartPoint* toPoint = to ? to->Points().FindPoint(toPointName_) : nullptr;
    fromPoint_ = TObjectHandle(from);
    toPart_ = TObjectHandle(to);
    toPoint_ = TObjectHandle(toPoint);
    // An incomplete joint is reported as a load error; its parent's BindAll then deletes it.
    incomplete_ = !from || !to || !toPoint;
    if (incomplete_) {
        const TActor* actor = Actor();
        AddLoadProblem(OwningPackage(), llError,
                       FormatMsg("Joint \"%1\" for actor \"%2\" is incomplete, it will be removed.",
                                 {name_, actor ? actor->Name() : std::string()}),
                       liNone);
    }
}

void TJoint::SetLinks(TPartPoint* from, TPart* toPart, TPartPoint* toPoint) {
    fromPoint_ = TObjectHandle(from);
    toPart_ = TObjectHandle(toPart);
    toPoint_ = TObjectHandle(toPoint);
    // The names are kept in step with the handles, so the next save writes these links.
    fromPointName_ = from ? from->Name() : std::string();
    toPartName_ = toPart ? toPart->GetName() : std::string();
    toPointName_ = toPoint ? toPoint->Name() : std::string();
    incomplete_ = !from || !toPart || !toPoint;
    MarkPackageModified();
    Changed();
    if (TActor* actor = Actor()) actor->NotifyObservers(acChanged, this);
}

TJointFreedom TJoint::Freedom() const {
    // Indices 0..2 hold whether each angle axis is enabled, and 3..5 the same for the movement
    // axes.
    TJointFreedom f{};
    for (int i = 0; i < 3; ++i) {
        f[static_cast<size_t>(i)] = angles_->Part(i)->Enabled();
        f[static_cast<size_t>(i + 3)] = movement_->Part(i)->Enabled();
    }
    return f;
}

void TJoint::SetFreedom(const TJointFreedom& freedom) {
    for (int i = 0; i < 3; ++i) {
        angles_->Part(i)->SetEnabled(freedom[static_cast<size_t>(i)]);
        movement_->Part(i)->SetEnabled(freedom[static_cast<size_t>(i + 3)]);
    }
}

TJoint* TJoint::InsertJointBefore(TPart* toPart, TPartPoint* toPoint, TPartPoint* newFrom,
                                  const std::string& name) {
    TJointAware* parent = ParentAware();
    if (!parent || !toPart || !toPoint || !newFrom) return nullptr;
    // Example: for a joint J from point F to part T, the new joint takes F with the given toPart
    // and toPoint and is moved before J. J then moves under it and is relinked from newFrom, so
    // the chain runs F, inserted part, J, T.
    TJoint& inserted =
        parent->AddJoint(FromPoint(), toPart, toPoint, name.empty() ? toPart->GetName() : name);
    TPackageItem::MoveItemBefore(inserted, *this);
    TPackageItem::MoveItemTo(*this, inserted);
    SetLinks(newFrom, ToPart(), ToPoint());
    ManagersOf(*this).RequestUpdate(ufRebuildTree);
    return &inserted;
}

TJoint& TJoint::Duplicate() {
    // The copy takes the same links, freedom and move-first flag, and a name with its trailing
    // number stepped (Knee1 gives Knee2), which AddJoint still makes unique.
    TJoint& copy = AddJoint(FromPoint(), ToPart(), ToPoint(), NextNumberedName(name_), Freedom());
    copy.SetMoveFirst(moveFirst_);
    ManagersOf(*this).RequestUpdate(ufRebuildTree);
    return copy;
}

} // namespace qv
