/*
 * Implements actors and their list: class registration, saving and loading, resolving the stored
 * main-part and centre-point names to handles, reacting to deleted parts and points, joint lookups
 * and observer notification. Part and point names are kept as strings; saving refreshes them from
 * the live handles, and binding turns them back into handles. An actor that names nothing stays
 * but is incomplete. An actor whose names do not resolve is flagged, and TActors::BindAll deletes
 * it once every actor has been bound. While loaded joints are checked, a name index built in
 * CheckLoaded and dropped in AcceptLoaded speeds up IsJointNameFree.
 */
#include "rig/actors.h"

#include "model/project_questions.h"

#include "app/log.h"
#include "app/message_keys.h"
#include "app/platform.h"
#include "app/resource_catalogue.h"
#include "foundation/text_utils.h"
#include "foundation/xml_document.h"
#include "model/deferred_codes.h"
#include "model/object_manager.h"
#include "model/package.h"
#include "model/xml_omit.h"
#include "rig/actor_records.h"
#include "rig/joint_choice.h"
#include "rig/parts.h"

#include <algorithm>

namespace qv {

namespace {

// The names of the list and of one actor, each paired with its message key, referenced by the
// class infos below.
const TNameRecord kActorsName{"actors", mkActors};
const TNameRecord kActorName{"actor", mkActor};

} // namespace

const TQVXClassInfo TActor::kClass{.className = "TActor",
                                   .base = &TPackageItem::kClass,
                                   .nameRecord = &kActorName,
                                   .windowFrameClass = "TfrmeActorWindow"};
const TPackageItemClass TActor::kItemClass{&TActor::kClass, "Actor", &AddPackageItemOf<TActor>};
const TQVXClassInfo TActors::kClass{
    .className = "TActors", .base = &TPackageItems::kClass, .nameRecord = &kActorsName};
const TPackageItemClass TActors::kItemClass{&TActors::kClass, "Actors", &AddPackageItemOf<TActors>};

// Null when the package has no Actors container, or when that container is not a TActors (the
// dynamic_cast fails).
TActors* ActorsOf(const TQVXPackage& package) {
    return dynamic_cast<TActors*>(package.Container(TStdContainer::Actors));
}

// ---- An actor -----------------------------------------------------------------------------------------

TActor::~TActor() {
    // Loops over a copy, so an observer that removes itself inside ActorGone cannot invalidate the
    // iteration.
    for (IActorObserver* o : std::vector<IActorObserver*>(observers_))
        o->ActorGone();
    // Once every observer has been told, the list is emptied so no later notification reaches
    // them.
    observers_.clear();
    // The joints go while the actor is still whole, so they can tell it nothing any more.
    DeleteAllChildren();
}

void TActor::InitItemClass() {
    TPackageItem::InitItemClass();
    deleteCode_ = dcDeleteActor;
}

// Joints are added first and springs second, matching ChildClass where index 0 is the joints and
// any other index the springs.
void TActor::CreateData() {
    AddChild<TJoints>();
    AddChild<TSprings>();
    RootData().AddTyped<TActorData>(this, &name_, &defMoveFirst_);
    defVisible_ = &RootData().AddTyped<TBoolValueObjData>(this, TBoolValueObjData::kFull, mkDefVisible);
    defRecHide_ = &RootData().AddTyped<TBoolValueObjData>(this, TBoolValueObjData::kFull, mkDefRecHide);
    // A change to either default record reaches the views as acChanged with the actor as the
    // object.
    for (TBoolValueObjData* r : {defVisible_, defRecHide_})
        r->SetOnValueChange([this](TBoolValueObjData&) { NotifyObservers(acChanged, this); });
}

const TPackageItemClass* TActor::ChildClass(int index) const {
    return index == 0 ? &TJoints::kItemClass : &TSprings::kItemClass;
}

// A blank name falls back to the actor key text before being made unique; with no parent item this
// returns false and the name stays as it was.
bool TActor::RepairName() {
    const TPackageItem* parent = ParentItem();
    std::string base = Trim(name_);
    if (base.empty()) base = KeyText(mkActor);
    return parent && parent->MakeUniqueName(this, &base, name_, true, true);
}

TJoints& TActor::Joints() const {
    return *FindChildOfClass<TJoints>();
}

TSprings& TActor::Springs() const {
    return *FindChildOfClass<TSprings>();
}

void TActor::ExchangeData(bool loading) {
    TPackageItem::ExchangeData(loading);
    TKQXMLElement* e = Element();
    if (!e) return;
    // Only on saving: the live handles win over the stored names, so a renamed part is written
    // under its new name.
    if (!loading) {
        // Parts and points may have been renamed since: store the names they have now.
        if (const TPart* part = MainPart()) mainPartName_ = part->GetName();
        if (const TPartPoint* centre = CenterPoint()) centerPointName_ = centre->Name();
    }
    e->ExchangeStr("name", "", false, loading, name_);
    e->ExchangeBool("defMoveFirst", true, true, loading, defMoveFirst_);
    e->ExchangeStr("mainPart", "", true, loading, mainPartName_);
    e->ExchangeStr("centerPoint", "", true, loading, centerPointName_);
    if (!loading)
        for (const char* a : {"defMoveFirst", "mainPart", "centerPoint"})
            OmitIfEmpty(*e, a);
    // The two record children are placed before the Joints element when it exists, so they come
    // ahead of the joints in the saved file.
    TKQXMLElement* before = e->FindChild("Joints");
    ExchangeRecordChild(
        *e, "DefVisible", loading, [&](TKQXMLElement& c) { defVisible_->ExchangeBools(c, loading); }, before);
    ExchangeRecordChild(
        *e, "DefRecHide", loading, [&](TKQXMLElement& c) { defRecHide_->ExchangeBools(c, loading); }, before);
}

// Both handles and the removal flag are cleared first, so a rebind never keeps a stale handle or
// an old verdict.
void TActor::BindReferences() {
    removeRequested_ = false;
    mainPart_.Reset();
    centerPoint_.Reset();
    TQVXPackage* package = OwningPackage();
    if (mainPartName_.empty() && centerPointName_.empty()) {
        // Its main part was deleted (or never chosen): the actor waits for a new one instead of vanishing;
        // its state and inspector say so.
        return;
    }
    auto* parts = package ? dynamic_cast<TParts*>(package->Container(TStdContainer::Parts)) : nullptr;
    TPart* part = parts ? parts->FindByName(mainPartName_, false, false) : nullptr;
    TPartPoint* centre = part ? part->Points().FindPoint(centerPointName_) : nullptr;
    // Both the part and its point must resolve. Otherwise an error is logged and the actor is
    // flagged; TActors::BindAll deletes it afterwards.
    if (!part || !centre) {
        AddLoadProblem(package, llError,
                       FormatMsg("Actor \"%1\" is incomplete, it will be removed.", {name_}), liNone);
        removeRequested_ = true;
        return;
    }
    mainPart_ = TObjectHandle(part);
    centerPoint_ = TObjectHandle(centre);
}

void TActor::BindAll() {
    BindReferences();
    // Without a main part nothing below can bind; what is stored stays as it is.
    if (removeRequested_ || Incomplete()) return;
    Joints().BindAll();
    Springs().BindAll();
}

TObjectStatus TActor::GetStatus() const {
    TObjectStatus status = TPackageItem::GetStatus();
    // An incomplete actor overrides the base status with an alert image and the no-main-part
    // message.
    if (Incomplete()) {
        status.ok = false;
        status.stateImage = kStateAlertName;
        status.messageKey = mkActorNoMainPart;
    }
    return status;
}

void TActor::Notice(int code, TQVXObject* about, TQVXObject* /*sender*/) {
    if (!about) return;
    if (code == kNoticePartDeleted) {
        // Losing the main part resets the whole actor. Reset notifies on its own, so the return
        // skips the second notification at the end.
        if (about == mainPart_.Get()) {
            Reset();
            return;
        }
        // Any other part deletion only removes the joints that hang that part.
        Joints().DeleteJointsToPart(static_cast<TPart*>(about));
    } else if (code == kNoticePointDeleted) {
        // Losing the centre point resets the actor. Any other point removes the joints that use it
        // and clears the spring ends at it.
        if (about == centerPoint_.Get()) {
            Reset();
            return;
        }
        Joints().DeleteJointsUsingPoint(static_cast<TPartPoint*>(about));
        Springs().ClearEnds(about);
    } else {
        // Codes other than the two deletions are ignored and notify nothing.
        return;
    }
    NotifyObservers(acChanged, about);
}

void TActor::SetMainPart(TPart* part, TPartPoint* centre) {
    mainPart_ = TObjectHandle(part);
    // The centre is kept only together with a part. The names follow the handles so the next save
    // writes them.
    centerPoint_ = TObjectHandle(part ? centre : nullptr);
    mainPartName_ = part ? part->GetName() : std::string();
    centerPointName_ = part && centre ? centre->Name() : std::string();
    MarkPackageModified();
    Changed();
    NotifyObservers(acChanged, this);
}

TJoint* TActor::InsertMainPart(TPart* part, TPartPoint* centre, TPartPoint* from, TPartPoint* oldPoint) {
    TPart* old = MainPart();
    // Needs all four points and the part, and also an existing main part; if any is missing it
    // returns null before changing anything.
    if (!part || !centre || !from || !old || !oldPoint) return nullptr;
    // The top-level joints are gathered before the new joint is added, so the new joint is never
    // moved beneath itself.
    std::vector<TJoint*> top;
    for (int i = 0; i < Joints().JointCount(); ++i)
        top.push_back(Joints().JointAt(i));
    SetMainPart(part, centre);
    // The new joint carries the old main part's name.
    TJoint& joint = Joints().AddJoint(from, old, oldPoint, old->GetName());
    for (TJoint* j : top)
        TPackageItem::MoveItemTo(*j, joint);
    NotifyObservers(acChanged, this);
    ManagersOf(*this).RequestUpdate(ufRebuildTree);
    return &joint;
}

// Builds the full depth-first list on each call just to count it.
int TActor::JointCount() const {
    return static_cast<int>(AllJoints().size());
}

std::vector<TJoint*> TActor::AllJoints() const {
    std::vector<TJoint*> list;
    Joints().CollectJoints(list);
    return list;
}

TJoint* TActor::FindJoint(const std::string& name) const {
    for (TJoint* j : AllJoints())
        if (SameText(j->Name(), name)) return j;
    return nullptr;
}

std::vector<std::pair<std::string, TJoint*>> TActor::ListJoints(bool upperCase) const {
    std::vector<std::pair<std::string, TJoint*>> list;
    for (TJoint* j : AllJoints())
        list.emplace_back(upperCase ? UpperCase(j->Name()) : j->Name(), j);
    return list;
}

// Starts with the main part. Parts without loaded content are skipped, and a content shared by
// several parts appears once.
std::vector<TLDContent*> TActor::CollectContents() const {
    std::vector<TLDContent*> list;
    auto add = [&](const TPart* part) {
        if (part && part->Content() && std::find(list.begin(), list.end(), part->Content()) == list.end())
            list.push_back(part->Content());
    };
    add(MainPart());
    for (const TJoint* j : AllJoints())
        add(j->ToPart());
    return list;
}

namespace {

// Whether a joint below `holder` other than `except` bears `name`. Walked in place and left at the first
// match: every joint of a loading actor asks, so collecting all joints each time made loading a large
// actor quadratic in allocations too.
bool JointNameTaken(const TJointAware& holder, const std::string& name, const TQVXObject* except) {
    // Checks each child's own name, then descends into it. `except` only excludes that joint's
    // name, not its sub-joints.
    for (int i = 0; i < holder.JointCount(); ++i)
        if (const TJoint* j = holder.JointAt(i);
            j && ((j != except && SameText(j->Name(), name)) || JointNameTaken(*j, name, except)))
            return true;
    return false;
}

} // namespace

bool TActor::IsJointNameFree(const std::string& name, const TQVXObject* except) const {
    // Without the index, the joint tree is walked for every query.
    if (!jointNames_) return !JointNameTaken(Joints(), name, except);
    const auto it = jointNames_->find(UpperCase(name));
    if (it == jointNames_->end()) return true;
    // Joints removed meanwhile are gone from their handles; one renamed away no longer matches.
    for (const TObjectHandle& h : it->second)
        if (const auto* j = h.As<TJoint>(); j && j != except && SameText(j->Name(), name)) return false;
    return true;
}

bool TActor::CheckLoaded(bool& modified) {
    if (!TPackageItem::CheckLoaded(modified)) return false;
    // The index is built only after the base check passes. One key can hold several joints, e.g.
    // two joints named "Arm" and "ARM" both go under "ARM".
    jointNames_ = std::make_unique<std::unordered_map<std::string, std::vector<TObjectHandle>>>();
    for (TJoint* j : AllJoints())
        (*jointNames_)[UpperCase(j->Name())].push_back(j->Handle());
    return true;
}

bool TActor::AcceptLoaded(bool& modified) {
    // The index is dropped before the base accept runs, so it never outlives the check phase.
    ForgetJointNames();
    return TPackageItem::AcceptLoaded(modified);
}

void TActor::Reset() {
    TJoints& joints = Joints();
    // Deletes the first top-level joint until none is left. The springs are not touched here.
    while (joints.JointCount() > 0)
        joints.DeleteJoint(joints.JointAt(0));
    mainPart_.Reset();
    centerPoint_.Reset();
    mainPartName_.clear();
    centerPointName_.clear();
    MarkPackageModified();
    Changed();
    NotifyObservers(acChanged, this);
}

void TActor::AddObserver(IActorObserver* observer) {
    // Adding the same observer twice keeps a single entry.
    if (std::find(observers_.begin(), observers_.end(), observer) == observers_.end())
        observers_.push_back(observer);
}

void TActor::RemoveObserver(IActorObserver* observer) {
    observers_.erase(std::remove(observers_.begin(), observers_.end(), observer), observers_.end());
}

void TActor::NotifyObservers(int change, const TQVXObject* object) {
    // Iterates a copy, so observers may add or remove observers while being notified.
    for (IActorObserver* o : std::vector<IActorObserver*>(observers_))
        o->ActorChanged(change, object);
}

// ---- The actor list -----------------------------------------------------------------------------------

void TActors::BindAll() {
    BindReferences();
    // Handles are collected first because deleting children shifts the indices, and a deleted
    // actor's handle reads as null.
    std::vector<TObjectHandle> actors;
    for (int i = 0; i < Count(); ++i)
        actors.push_back(At(i)->Handle());
    for (const TObjectHandle& h : actors)
        if (auto* actor = h.As<TActor>()) actor->BindAll();
    // Removal happens only after every actor has been bound. The managers forget the actor before
    // it is deleted.
    for (const TObjectHandle& h : actors)
        if (auto* actor = h.As<TActor>(); actor && actor->RemovalRequested()) {
            ManagersOf(*this).ForgetObject(*actor);
            DeleteChild(actor);
            MarkPackageModified();
        }
}

void TActors::AfterCreate2() {
    TPackageItems::AfterCreate2();
    // The commands capture a handle rather than `this`, so a command run after the list is gone
    // does nothing.
    TObjectHandle self = Handle();
    AddCommand({.captionKey = mkGenMiniFigActor,
                .handler =
                    [self](IWorkspace*) {
                        auto* actors = self.As<TActors>();
                        TQVXPackage* package = actors ? actors->OwningPackage() : nullptr;
                        if (package && RigDialogs() && RigDialogs()->GenerateMiniFig(*package))
                            ManagersOf(*package).RequestUpdate(ufRebuildTree);
                    },
                .image = "ACTORGENMINIFIG"});
    AddCommand({.captionKey = mkGenSinglePartProp,
                .handler =
                    [self](IWorkspace*) {
                        auto* actors = self.As<TActors>();
                        TQVXPackage* package = actors ? actors->OwningPackage() : nullptr;
                        if (package && RigDialogs() && RigDialogs()->GenerateSinglePartActor(*package))
                            ManagersOf(*package).RequestUpdate(ufRebuildTree);
                    },
                .image = "ACTORGENPROP"});
}

TActor* TActors::AddActor(TPart* mainPart, TPartPoint* centre, const std::string& name) {
    const TQVXPackage* package = OwningPackage();
    const TParts* parts = package ? dynamic_cast<TParts*>(package->Container(TStdContainer::Parts)) : nullptr;
    // Refuses when no part in the package has any point, whatever `mainPart` was passed.
    bool anyPoint = false;
    for (int i = 0; parts && i < parts->Count() && !anyPoint; ++i)
        anyPoint = parts->At(i)->Points().Count() > 0;
    if (!anyPoint) {
        ShowNotice(KeyText(mkMessage), KeyText(mkCantAddActorNoPoints));
        return nullptr;
    }
    TActor& actor = AddChild<TActor>();
    // The name is trimmed, e.g. " Arm " becomes "Arm"; a blank name takes the actor key text.
    // MakeUniqueName then makes it unique among the siblings.
    const std::string base = Trim(name).empty() ? KeyText(mkActor) : Trim(name);
    std::string unique;
    MakeUniqueName(&actor, &base, unique, true, true);
    actor.SetName(unique);
    actor.SetMainPart(mainPart, centre);
    MarkPackageModified();
    return &actor;
}

TPackageItem* TActors::NewItem(IWorkspace* workspace) {
    const TQVXPackage* package = OwningPackage();
    const TParts* parts = package ? dynamic_cast<TParts*>(package->Container(TStdContainer::Parts)) : nullptr;
    TPart* first = nullptr;
    // The default is the first part that has a point, centred on its first point.
    for (int i = 0; parts && i < parts->Count() && !first; ++i)
        if (parts->At(i)->Points().Count() > 0) first = parts->At(i);
    TPart* mainPart = first;
    TPartPoint* centre = first ? first->Points().At(0) : nullptr;
    // The user chooses the main part and its centre where the studio offers the joint dialog; without
    // it a new actor starts on the first part that has a point, centred on that point.
    if (IRigDialogs* dialogs = RigDialogs(); dialogs && first) {
        TJointRequest request{
            .mode = TJointDialogMode::SelectMainPart, .package = package, .mainPart = first};
        PreselectAll(request);
        // Cancelling the dialog returns null without adding an actor.
        if (!dialogs->ChooseJoint(request)) return nullptr;
        mainPart = request.mainPart;
        centre = request.centre;
    }
    TActor* actor = AddActor(mainPart, centre);
    if (actor) {
        ManagersOf(*this).RequestUpdate(ufRebuildTree);
        ManagersOf(*this).RequestUpdate(ufSelectObject, actor, workspace);
    }
    // Chosen by the user: offer to go on in the actor's window.
    if (actor && RigDialogs() && AskYesNo(KeyText(mkActorEditAskOpen))) actor->ShowWindow(workspace);
    return actor;
}

TActor* TActors::FindActor(const std::string& name) const {
    // Searches only the list's direct children and returns the first match, ignoring case.
    for (int i = 0; i < Count(); ++i)
        if (SameText(At(i)->Name(), name)) return At(i);
    return nullptr;
}

} // namespace qv
