/*
 * Characters are stored in a package tree: a TCharacters container holds TCharacter items, and
 * each of these holds one TCharacterJoints child with a TCharacterJoint per actor joint.
 * RebuildJoints pairs them by joint name, and bound joints share the actor joint's records for
 * ranges and degrees of freedom. Each character and each joint creates eight elements in a fixed
 * order (x, y, z of angles, then x, y, z of position or moves, then visible, then recHide), and
 * the edit forwarding and binding use those same indexes. A TActorWatch marks the character stale
 * when the actor changes, so the joints are rebuilt before the next evaluation.
 * TCharacterJointInfo reads these values when the render helper poses the actor.
 */
#include "anim/characters.h"

#include "anim/element_kinds.h"
#include "anim/element_registry.h"
#include "anim/scene_choices.h"
#include "app/language.h"
#include "app/log.h"
#include "app/message_keys.h"
#include "app/platform.h"
#include "foundation/text_utils.h"
#include "foundation/xml_document.h"
#include "ldraw/ld_library.h"
#include "model/deferred_codes.h"
#include "model/object_manager.h"
#include "model/package.h"
#include "model/package_manager.h"
#include "rig/actors.h"
#include "rig/joints.h"

#include <algorithm>
#include <map>
#include <unordered_map>

namespace qv {

namespace {

const TNameRecord kCharactersName{"characters", mkCharacters};
const TNameRecord kCharacterName{"character", mkCharacter};
const TNameRecord kJointsName{"characterJoints", mkJoints};
const TNameRecord kJointName{"characterJoint", mkJoint};

// The character's own angles and position use full records with restFollowsValue set, unlike the
// joint records below.
constexpr TDoubleValueSettings kRestFollows{.kind = TDoubleValueObjData::kFull, .restFollowsValue = true};
// A joint's angles and moves; their field records wait for the inspector, as there are many joints.
constexpr TDoubleValueSettings kJointValues{.kind = TDoubleValueObjData::kValueOnly, .fieldsOnDemand = true};

// An on/off record of a joint, its field records built when the inspector shows it.
TBoolValueObjData& AddJointBools(TQVXObject* owner, TQVXObjectData& root, int caption) {
    // The record is parented to `root` and then handed to it; the cast back is to the type that
    // was just created.
    auto record = std::make_unique<TBoolValueObjData>(owner, TBoolValueObjData::kFull, caption, &root);
    record->SetFieldsOnDemand(true);
    return static_cast<TBoolValueObjData&>(root.AddRecord(std::move(record)));
}

// The same defaults are used for x, y and z: Axes(false, rmMod, -180, 180) gives three disabled
// entries wrapping in -180..180.
std::array<TDoubleValueDefaults, 3> Axes(bool enabled, uint8_t mode, double min, double max) {
    const TDoubleValueDefaults d{.enabled = enabled, .rangeMode = mode, .min = min, .max = max};
    return {d, d, d};
}

// The elements are added in x, y, z order, and BindAxes binds parts 0, 1, 2 in the same order, so
// both must change together.
void AddAxisElements(TAnimationElmAwareItem& item, TQVXObject* owner, uint8_t kind) {
    for (const char* c : {"x", "y", "z"})
        item.AddElement(true, {.kind = kind,
                               .category = ecCharacter,
                               .component = c,
                               .groupObject = owner,
                               .namedObject = owner});
}

// `counter` advances with each bind, so calls in CreateElements order bind each record part to the
// element created for it.
void BindAxes(TAnimationElmAwareItem& item, int& counter, TXYZDoubleValueObjData& r) {
    for (int i = 0; i < 3; ++i)
        item.BindNextElement(counter, *r.Part(i));
}

// Editing part p marks element first + p as set by the user. For example, with movement at first =
// 3, a change to z (part 2) marks element 5.
void ForwardEdits(TAnimationElmAwareItem& item, TXYZDoubleValueObjData& r, int first) {
    r.SetOnPartChange(
        [&item, first](TMultiDoubleValueObjData&, int part) { item.ElementAt(first + part).SetByUser(); });
}

// The lambda holds `item` by reference; the record it is stored in belongs to that item.
void ForwardEdit(TAnimationElmAwareItem& item, TBoolValueObjData& r, int index) {
    r.SetOnValueChange([&item, index](TBoolValueObjData&) { item.ElementAt(index).SetByUser(); });
}

// `m` is the character's position or a joint's movement; the three parts of each are copied in
// axis order.
TJointValues ValuesOf(const TXYZDoubleValueObjData& a, const TXYZDoubleValueObjData& m,
                      const TBoolValueObjData& v, const TBoolValueObjData& h) {
    TJointValues values;
    for (int i = 0; i < 3; ++i) {
        values.angles[static_cast<size_t>(i)] = a.Part(i)->Value();
        values.moves[static_cast<size_t>(i)] = m.Part(i)->Value();
    }
    values.visible = v.Value();
    values.recHide = h.Value();
    return values;
}

// The caption of a render mode, as the inspector shows it.
std::string RenderModeCaption(TRenderMode mode) {
    // The table is indexed by the mode's numeric value, and any value past its end falls back to
    // the Full caption.
    static constexpr int kKeys[] = {mkRMFull, mkRMBox, mkRMBoxes, mkRMSkel};
    const auto i = static_cast<size_t>(mode);
    return KeyText(i < std::size(kKeys) ? kKeys[i] : mkRMFull);
}

// The actor a stored name refers to: "package:actor" in that package, else in the character's own.
TActor* FindActorByName(const std::string& stored, const TPackageItem& from) {
    // For example, "Props:Bob" looks up "Bob" in package "Props", while "Bob" is looked up in the
    // character's own package. An empty name finds nothing.
    if (stored.empty()) return nullptr;
    const size_t colon = stored.find(':');
    TQVXPackage* package = from.OwningPackage();
    std::string name = stored;
    if (colon != std::string::npos) {
        name = stored.substr(colon + 1);
        // Other packages are known to the package manager only.
        TPackageManager* packages = ManagersOf(from).packages;
        if (!packages) {
            ReportMissingManager("package manager", "Finding actor \"" + stored + "\" in another package");
            return nullptr;
        }
        package = packages->FindPackage(stored.substr(0, colon), true);
        if (!package) package = packages->FindPackage(stored.substr(0, colon), false);
    }
    // A missing package or actor list gives null, just like an unknown actor name.
    TActors* actors = package ? ActorsOf(*package) : nullptr;
    return actors ? actors->FindActor(name) : nullptr;
}

} // namespace

// Each class info names its base class and its XML name record; the item class adds a display name
// and the factory that creates the item.
const TQVXClassInfo TCharacters::kClass{
    .className = "TCharacters", .base = &TAnimationItems::kClass, .nameRecord = &kCharactersName};
const TPackageItemClass TCharacters::kItemClass{&TCharacters::kClass, "Characters",
                                                &AddPackageItemOf<TCharacters>};
const TQVXClassInfo TCharacter::kClass{
    .className = "TCharacter", .base = &TAnimationElmAwareItem::kClass, .nameRecord = &kCharacterName};
const TPackageItemClass TCharacter::kItemClass{&TCharacter::kClass, "Character",
                                               &AddPackageItemOf<TCharacter>};
const TQVXClassInfo TCharacterJoints::kClass{
    .className = "TCharacterJoints", .base = &TAnimationItems::kClass, .nameRecord = &kJointsName};
const TPackageItemClass TCharacterJoints::kItemClass{&TCharacterJoints::kClass, "CharacterJoints",
                                                     &AddPackageItemOf<TCharacterJoints>};
const TQVXClassInfo TCharacterJoint::kClass{
    .className = "TCharacterJoint", .base = &TAnimationElmAwareItem::kClass, .nameRecord = &kJointName};
const TPackageItemClass TCharacterJoint::kItemClass{&TCharacterJoint::kClass, "CharacterJoint",
                                                    &AddPackageItemOf<TCharacterJoint>};

// ---- Character joint ------------------------------------------------------------------------------------

void TCharacterJoint::InitItemClass() {
    TAnimationElmAwareItem::InitItemClass();
    // Joints cannot be deleted by the user: RebuildJoints and TCharacters::DeleteCharacter are
    // what add and remove them.
    deletable_ = false;
}

// A joint's parent is the TCharacterJoints container, and the container's parent is the character;
// the result is null if either link is missing or of another type.
TCharacter* TCharacterJoint::Character() const {
    TQVXObject* joints = Parent();
    return joints ? dynamic_cast<TCharacter*>(joints->Parent()) : nullptr;
}

void TCharacterJoint::CreateData() {
    // In Main, index 0 is the actor joint name and index 1 is moveFirst; any change to either only
    // asks the animation for an update.
    auto& main = RootData().AddCategory(mkMain);
    main.AddValue(mkActorJoint, &actorJointName_);
    main.AddValue(mkMoveFirst, &moveFirst_);
    main.SetOnChange([this](TQVXObjectData&, int) {
        if (IAniElmHost* host = GetAnimation()) host->RequestUpdate();
    });
    visible_ = &AddJointBools(this, RootData(), mkVisible);
    recHide_ = &AddJointBools(this, RootData(), mkRecHide);
    // The defaults are disabled, with rmMod -180..180 for angles and unrestricted -9999..9999 for
    // movement; while the joint is bound, AfterLoad makes these records share the actor joint's
    // storage.
    angles_ = &RootData().AddTyped<TXYZDoubleValueObjData>(this, true, Axes(false, rmMod, -180, 180),
                                                           kJointValues, mkAngles);
    movement_ = &RootData().AddTyped<TXYZDoubleValueObjData>(
        this, true, Axes(false, rmUnrestricted, -9999, 9999), kJointValues, mkMovement);
    // The indexes 0, 3, 6 and 7 are the first elements of each group as CreateElements adds them.
    ForwardEdits(*this, *angles_, 0);
    ForwardEdits(*this, *movement_, 3);
    ForwardEdit(*this, *visible_, 6);
    ForwardEdit(*this, *recHide_, 7);
    // Elements are created, then bound to the records, and then the current values are stored as
    // the previous ones.
    CreateElements();
    BindElements();
    StoreAllPrevious();
}

void TCharacterJoint::CreateElements() {
    // Joint elements are grouped and named under the character, not the joint; the owner is null
    // before the joint sits in a character.
    TQVXObject* owner = Character();
    AddAxisElements(*this, owner, ekJointAngle);
    AddAxisElements(*this, owner, ekJointMovement);
    AddElement(false,
               {.kind = ekJointVisible, .category = ecCharacter, .groupObject = owner, .namedObject = owner});
    AddElement(false,
               {.kind = ekJointRecHide, .category = ecCharacter, .groupObject = owner, .namedObject = owner});
}

void TCharacterJoint::BindElements() {
    int counter = 0;
    BindAxes(*this, counter, *angles_);
    BindAxes(*this, counter, *movement_);
    BindNextElement(counter, *visible_);
    BindNextElement(counter, *recHide_);
}

// For example, if the character's suffix is "S:Bob" and the joint is "Neck", the result is
// "S:Bob:Neck".
std::string TCharacterJoint::GetIdSuffix() const {
    const TCharacter* c = Character();
    return (c ? c->GetIdSuffix() : std::string()) + ":" + actorJointName_;
}

// This gives paths such as "Bob.joint.Neck"; with no character the prefix starts with ".joint.".
std::string TCharacterJoint::GetElementPrefix() const {
    const TCharacter* c = Character();
    return (c ? c->GetName() : std::string()) + ".joint." + actorJointName_;
}

// The joint follows its character's init-to-rest setting and is false when it has no character.
bool TCharacterJoint::IsInitToRest() const {
    const TCharacter* c = Character();
    return c && c->IsInitToRest();
}

// Unbinding keeps the old name, so RebuildJoints can still match the joint or report it by name
// later.
void TCharacterJoint::SetActorJoint(TJoint* joint) {
    const std::string before = actorJointName_;
    actorJoint_ = joint ? joint->Handle() : TObjectHandle();
    if (joint) actorJointName_ = joint->Name();
    // AfterLoad must run before BindElements so the elements are bound to records already sharing
    // (or no longer sharing) the joint's storage.
    AfterLoad();
    BindElements();
    // The element paths hold the joint's name: unbinding (an actor going) leaves them as they are.
    if (actorJointName_ != before) MarkNamesDirty();
}

void TCharacterJoint::AfterLoad() {
    // The degrees of freedom and limits are the actor's, shared by every character of it.
    TJoint* joint = ActorJoint();
    angles_->ShareStorage(joint ? &joint->Angles() : nullptr);
    movement_->ShareStorage(joint ? &joint->Movement() : nullptr);
    // Taking the name again picks up a rename of the actor joint.
    if (joint) actorJointName_ = joint->Name();
}

// An unbound joint is left unchanged. When bound, each axis gets the actor joint's rest value as
// both its rest and its current value, and the rest is set first.
void TCharacterJoint::ApplyJointDefaults() {
    TJoint* joint = ActorJoint();
    if (!joint) return;
    moveFirst_ = joint->MoveFirst();
    for (int i = 0; i < 3; ++i) {
        angles_->Part(i)->SetRest(joint->Angles().Part(i)->Rest());
        movement_->Part(i)->SetRest(joint->Movement().Part(i)->Rest());
        angles_->Part(i)->SetValue(joint->Angles().Part(i)->Rest());
        movement_->Part(i)->SetValue(joint->Movement().Part(i)->Rest());
    }
    visible_->CopyBools(joint->DefVisible());
    recHide_->CopyBools(joint->DefRecHide());
}

// The same code saves and loads: "actorJointName" defaults to empty and "moveFirst" to true, and
// the records are saved under the child elements Angle, Movement, Visible and RecHide.
void TCharacterJoint::ExchangeData(bool loading) {
    TAnimationElmAwareItem::ExchangeData(loading);
    TKQXMLElement* e = Element();
    if (!e) return;
    e->ExchangeStr("actorJointName", "", true, loading, actorJointName_);
    e->ExchangeBool("moveFirst", true, true, loading, moveFirst_);
    ExchangeRecordChild(*e, "Angle", loading, [&](TKQXMLElement& c) { angles_->ExchangeXYZ(c, loading); });
    ExchangeRecordChild(*e, "Movement", loading,
                        [&](TKQXMLElement& c) { movement_->ExchangeXYZ(c, loading); });
    ExchangeRecordChild(*e, "Visible", loading,
                        [&](TKQXMLElement& c) { visible_->ExchangeBools(c, loading); });
    ExchangeRecordChild(*e, "RecHide", loading,
                        [&](TKQXMLElement& c) { recHide_->ExchangeBools(c, loading); });
    // After a load, the element paths are rebuilt and the loaded values become the previous ones,
    // so they do not count as changes.
    if (loading) {
        MarkNamesDirty();
        StoreAllPrevious();
    }
}

TJointValues TCharacterJoint::CurrentValues() const {
    return ValuesOf(*angles_, *movement_, *visible_, *recHide_);
}

void TCharacterJoints::InitItemClass() {
    // The container cannot be deleted and offers no New, because its joints come only from
    // RebuildJoints.
    TAnimationItems::InitItemClass();
    deletable_ = false;
    canCreateNew_ = false;
}

// ---- Character ------------------------------------------------------------------------------------------

TCharacter::TCharacter() = default;

TCharacter::~TCharacter() {
    // Stopping the watch here unregisters the character before its members go away; the watch's
    // own destructor then finds nothing left to remove.
    watch_.Watch(nullptr);
}

void TCharacter::TActorWatch::Watch(TActor* actor) {
    // Watching the same actor again does nothing, so the observer is never registered twice.
    if (actor == watched_) return;
    if (watched_) watched_->RemoveObserver(this);
    watched_ = actor;
    if (watched_) watched_->AddObserver(this);
}

void TCharacter::TActorWatch::ActorChanged(int change, const TQVXObject* object) {
    // A deleted joint is unbound at once, because its records go with it; any change also marks
    // the character stale for a later rebuild.
    if (change == acJointDeleted) character_.JointGoing(object);
    character_.actorStale_ = true;
}

void TCharacter::TActorWatch::ActorGone() {
    // The actor is going away, so there is nothing to unregister from. A null argument to
    // JointGoing unbinds every joint.
    watched_ = nullptr;
    character_.JointGoing(nullptr);
    character_.actorStale_ = true;
}

void TCharacter::JointGoing(const TQVXObject* joint) {
    // The joint's records go with it: the character joint must not keep using them.
    for (int i = 0; i < Joints().Count(); ++i)
        if (TCharacterJoint* cj = Joints().At(i); !joint || cj->ActorJoint() == joint)
            cj->SetActorJoint(nullptr);
}

void TCharacter::RefreshFromActor() {
    // Repeated notices cost one rebuild: the flag is cleared before rebuilding and set again only
    // by a new notice.
    if (!actorStale_) return;
    actorStale_ = false;
    // If the actor handle no longer resolves, the watch is dropped before RebuildJoints tries the
    // stored name.
    if (!Actor()) watch_.Watch(nullptr);
    RebuildJoints(true, false);
}

void TCharacter::BeforeEvaluate() {
    // The joints are brought up to date with the actor before the base class evaluates the
    // elements.
    RefreshFromActor();
    TAnimationElmAwareItem::BeforeEvaluate();
}

void TCharacter::InitItemClass() {
    TAnimationElmAwareItem::InitItemClass();
    // Deleting a character uses the character delete code, names must be unique in the animation,
    // and sub-items (the joints) are included.
    deleteCode_ = dcDeleteCharacter;
    duplicateNameKey_ = mkObjectNameMustBeUniqueInAnimation;
    includeSubItems_ = true;
}

void TCharacter::CreateData() {
    // The init-to-rest default comes from the settings and is taken before any record is built.
    initToRest_ = SettingsOf(*this).CharacterDefInitToRest();
    auto& main = RootData().AddCategory(mkMain);
    main.AddValue(mkName, &name_);
    // The actor and the render mode are chosen with their buttons; typed text is put back.
    main.AddValue(mkActor, &actorText_, dfEditButton).SetEditAction([this](TQVXObjectData&) {
        ChooseActor();
    });
    main.AddValue(mkRenderMode, &modeText_, dfEditButton).SetEditAction([this](TQVXObjectData&) {
        ChooseRenderMode();
    });
    main.AddValue(mkMoveFirst, &moveFirst_);
    main.AddValue(mkInitToRestValues, &initToRest_);
    // The Main indexes are 0 name, 1 actor, 2 render mode, 3 moveFirst and 4 initToRest. The actor
    // and mode texts are rewritten by AfterLoad, which puts back any typed text, and only indexes
    // 3 and up request an update.
    main.SetOnChange([this](TQVXObjectData&, int index) {
        if (index == 0) SetItemName(name_);
        if (index == 1 || index == 2) AfterLoad();
        if (IAniElmHost* host = index >= 3 ? GetAnimation() : nullptr) host->RequestUpdate();
    });
    // Unlike the joint records, the character's angles and position are enabled by default.
    angles_ = &RootData().AddTyped<TXYZDoubleValueObjData>(this, true, Axes(true, rmMod, -180, 180),
                                                           kRestFollows, mkAngles);
    position_ = &RootData().AddTyped<TXYZDoubleValueObjData>(
        this, true, Axes(true, rmUnrestricted, -9999, 9999), kRestFollows, mkPosition);
    visible_ = &RootData().AddTyped<TBoolValueObjData>(this, TBoolValueObjData::kFull, mkVisible);
    recHide_ = &RootData().AddTyped<TBoolValueObjData>(this, TBoolValueObjData::kFull, mkRecHide);
    ForwardEdits(*this, *angles_, 0);
    ForwardEdits(*this, *position_, 3);
    ForwardEdit(*this, *visible_, 6);
    ForwardEdit(*this, *recHide_, 7);
    // The joints container has to exist before Joints() is called anywhere, including in
    // SetItemName below, because Joints() dereferences it.
    AddChild<TCharacterJoints>();
    CreateElements();
    BindElements();
    StoreAllPrevious();
    // At this point name_ is still empty, so SetItemName treats this as a first naming and does
    // not report a rename.
    SetItemName(NewItemName());
}

std::string TCharacter::NameBase() const {
    return KeyText(mkCharacter);
}

void TCharacter::CreateElements() {
    // Character elements use this character as their group and named object, while visible and
    // recHide set neither.
    AddAxisElements(*this, this, ekCharacterAngle);
    AddAxisElements(*this, this, ekCharacterPosition);
    AddElement(false, {.kind = ekCharacterVisible, .category = ecCharacter});
    AddElement(false, {.kind = ekCharacterRecHide, .category = ecCharacter});
}

void TCharacter::BindElements() {
    int counter = 0;
    BindAxes(*this, counter, *angles_);
    BindAxes(*this, counter, *position_);
    BindNextElement(counter, *visible_);
    BindNextElement(counter, *recHide_);
}

// The suffix is the parent item's suffix followed by ":" and the character name, for example "S" +
// ":" + "Bob".
std::string TCharacter::GetIdSuffix() const {
    const TPackageItem* parent = ParentItem();
    return (parent ? parent->GetIdSuffix() : std::string()) + ":" + name_;
}

void TCharacter::SetItemName(const std::string& name) {
    // Only a change from a non-empty name counts as a rename, so the first naming sends no
    // ElementsRenamed.
    const bool renamed = !name_.empty() && name_ != name;
    name_ = name;
    MarkNamesDirty();
    // Joint element prefixes start with the character name, so their names must be rebuilt as
    // well.
    for (int i = 0; i < Joints().Count(); ++i)
        Joints().At(i)->MarkNamesDirty();
    if (IAniElmHost* host = renamed ? GetAnimation() : nullptr) host->ElementsRenamed();
}

// The sub-items are the character joints, in container order.
void TCharacter::GetSubItems(std::vector<TAnimationElmAwareItem*>& list) const {
    for (int i = 0; i < Joints().Count(); ++i)
        list.push_back(Joints().At(i));
}

TActor* TCharacter::Actor() const {
    return actor_.As<TActor>();
}

void TCharacter::ExchangeData(bool loading) {
    TAnimationElmAwareItem::ExchangeData(loading);
    TKQXMLElement* e = Element();
    if (!e) return;
    // Before saving, AfterLoad refreshes actorName_ from the bound actor so that the
    // package-qualified name is written.
    if (!loading) AfterLoad();
    e->ExchangeStr("name", "", true, loading, name_);
    e->ExchangeStr("actorName", "", true, loading, actorName_);
    // The current mode's word is what gets written when saving; when loading, the word read is
    // applied only if RenderModeFromWord recognizes it, so an unknown word keeps the current mode.
    std::string mode = RenderModeWord(renderMode_);
    e->ExchangeStr("renderMode", "", false, loading, mode);
    if (const auto m = RenderModeFromWord(mode); loading && m) renderMode_ = *m;
    e->ExchangeBool("moveFirst", true, true, loading, moveFirst_);
    // "init2Rest" defaults to false, while "moveFirst" defaults to true.
    e->ExchangeBool("init2Rest", false, true, loading, initToRest_);
    ExchangeRecordChild(*e, "Angles", loading, [&](TKQXMLElement& c) { angles_->ExchangeXYZ(c, loading); });
    ExchangeRecordChild(*e, "Position", loading,
                        [&](TKQXMLElement& c) { position_->ExchangeXYZ(c, loading); });
    ExchangeRecordChild(*e, "Visible", loading,
                        [&](TKQXMLElement& c) { visible_->ExchangeBools(c, loading); });
    ExchangeRecordChild(*e, "RecHide", loading,
                        [&](TKQXMLElement& c) { recHide_->ExchangeBools(c, loading); });
    if (loading) {
        MarkNamesDirty();
        StoreAllPrevious();
    }
}

void TCharacter::AfterLoad() {
    // With no bound actor, actorName_ keeps its stored text, so an unresolved name stays in place.
    if (TActor* actor = Actor()) {
        const TQVXPackage* own = OwningPackage();
        const TQVXPackage* theirs = actor->OwningPackage();
        // An actor in the same package or in no package is stored by its bare name; otherwise the
        // name is qualified, for example "Props:Bob".
        actorName_ = own == theirs || !theirs ? actor->Name() : theirs->GetName() + ":" + actor->Name();
    }
    actorText_ = actorName_;
    modeText_ = RenderModeCaption(renderMode_);
}

void TCharacter::BindReferences() {
    // References are bound after loading, and notify is true so that an actor resolved here
    // requests an update.
    RebuildJoints(true, false);
}

void TCharacter::SetActor(TActor* actor, bool applyDefaults) {
    actor_ = actor ? actor->Handle() : TObjectHandle();
    // The bare name set here is qualified with its package by AfterLoad when the actor lives in
    // another package.
    actorName_ = actor ? actor->Name() : std::string();
    AfterLoad();
    RebuildJoints(false, applyDefaults);
}

void TCharacter::ApplyActorDefaults() {
    // Only moveFirst and the visibility flags are taken from the actor; the angles and position
    // stay unchanged.
    TActor* actor = Actor();
    if (!actor) return;
    moveFirst_ = actor->DefMoveFirst();
    visible_->CopyBools(actor->DefVisible());
    recHide_->CopyBools(actor->DefRecHide());
}

void TCharacter::RebuildJoints(bool notify, bool applyDefaults) {
    bool resolved = false;
    // `resolved` becomes true only when the handle was empty and the stored name found an actor.
    if (!Actor() && !actorName_.empty()) {
        if (TActor* found = FindActorByName(actorName_, *this)) {
            actor_ = found->Handle();
            resolved = true;
        } else {
            Logger().AddFmt(llWarning, "Could not locate actor \"%1\", character \"%2\" will be unbound.",
                            liNone, {actorName_, name_});
        }
    }
    if (applyDefaults) ApplyActorDefaults();
    TActor* actor = Actor();
    const std::vector<TJoint*> all = actor ? actor->AllJoints() : std::vector<TJoint*>();
    // Each character joint takes the first actor joint of its name (case-insensitive) not yet taken; the
    // names are looked up, as scanning all joints for each made a large actor's characters quadratic.
    std::unordered_map<std::string, std::pair<std::vector<size_t>, size_t>> byName; // joints, next untaken
    // For example, actor joints "Arm", "arm" and "Leg" give "ARM" → [0, 1] and "LEG" → [2], each
    // list with a next-untaken index of 0.
    for (size_t k = 0; k < all.size(); ++k)
        byName[UpperCase(all[k]->Name())].first.push_back(k);
    std::vector<bool> taken(all.size(), false);
    std::vector<TCharacterJoint*> orphans;
    TCharacterJoints& joints = Joints();
    for (int i = 0; i < joints.Count(); ++i) {
        TCharacterJoint* cj = joints.At(i);
        const auto it =
            cj->ActorJointName().empty() ? byName.end() : byName.find(UpperCase(cj->ActorJointName()));
        // When the index reaches the list size, every actor joint of that name is taken. For
        // example, a third "Arm" character joint after [0, 1] are used becomes an orphan.
        if (it == byName.end() || it->second.second == it->second.first.size()) {
            cj->SetActorJoint(nullptr);
            orphans.push_back(cj);
        } else {
            const size_t k = it->second.first[it->second.second++];
            cj->SetActorJoint(all[k]);
            taken[k] = true;
        }
    }
    // Actor joints left untaken get new character joints, appended after the existing ones.
    std::vector<TJoint*> free;
    for (size_t k = 0; k < all.size(); ++k)
        if (!taken[k]) free.push_back(all[k]);
    for (TJoint* j : free) {
        auto& cj = joints.AddChild<TCharacterJoint>();
        cj.SetActorJoint(j);
        if (applyDefaults) cj.ApplyJointDefaults();
        // The values of a new joint are stored as the previous ones, so they do not count as user
        // changes.
        cj.StoreAllPrevious();
    }
    if (!free.empty()) ManagersOf(*this).RequestUpdate(1);
    IAniElmHost* host = GetAnimation();
    // Orphans are removed only while an actor is bound; without one, every joint stays, unbound,
    // with its name kept for a later match.
    if (actor)
        for (TCharacterJoint* orphan : orphans) {
            Logger().AddFmt(llWarning,
                            "Removing characterJoint \"%1\" from character \"%2\", actor \"%3\" has no joint "
                            "named \"%4\".",
                            liNone,
                            {orphan->ActorJointName(), name_, actor->Name(), orphan->ActorJointName()});
            // The joint is forgotten and its elements are reported to the host while it still
            // exists, and only then is it deleted.
            ManagersOf(*this).ForgetObject(*orphan);
            for (int i = 0; host && i < orphan->ElementCount(); ++i)
                host->ElementRemoved(orphan->ElementAt(i));
            joints.DeleteChild(orphan);
        }
    // AfterLoad and BindElements run after the joints settle; the watch moves to the current
    // actor, and a null actor stops it.
    AfterLoad();
    BindElements();
    watch_.Watch(actor);
    if (resolved && notify && host) host->RequestUpdate();
}

void TCharacter::SetNameFromActor(TActor* actor) {
    // An actor-less character gets a unique name made from an empty base.
    SetItemName(MakeUniqueAnimationName(actor ? actor->Name() : std::string(), true));
}

TCharacterJoint* TCharacter::FindByActorJoint(const TJoint* joint) const {
    // This is a linear scan in container order, and a null joint matches nothing.
    for (int i = 0; joint && i < Joints().Count(); ++i)
        if (Joints().At(i)->ActorJoint() == joint) return Joints().At(i);
    return nullptr;
}

TJointValues TCharacter::CurrentValues() const {
    return ValuesOf(*angles_, *position_, *visible_, *recHide_);
}

bool TCharacter::IsLinkCompatible(const TAnimationElmAwareItem* other) const {
    // Any character can link with any other, whatever its actor.
    return dynamic_cast<const TCharacter*>(other) != nullptr;
}

void TCharacter::LinkTo(TAnimationElmAwareItem& other) {
    TAnimationElmAwareItem::LinkTo(other);
    auto& target = static_cast<TCharacter&>(other);
    int count = 0;
    const auto link = [&](TCharacterJoint& mine, TCharacterJoint& theirs) {
        mine.LinkTo(theirs);
        linkedJoints_.push_back(&mine);
        ++count;
    };
    // With the same actor, joints are paired by position up to the shorter list; otherwise they
    // are paired by lower-cased name, where emplace keeps the first target joint of each name.
    if (Actor() && Actor() == target.Actor()) {
        for (int i = 0; i < std::min(Joints().Count(), target.Joints().Count()); ++i)
            link(*Joints().At(i), *target.Joints().At(i));
    } else {
        std::map<std::string, TCharacterJoint*> byName;
        for (int i = 0; i < target.Joints().Count(); ++i)
            byName.emplace(LowerCase(target.Joints().At(i)->GetName()), target.Joints().At(i));
        for (int i = 0; i < Joints().Count(); ++i)
            if (auto it = byName.find(LowerCase(Joints().At(i)->GetName())); it != byName.end())
                link(*Joints().At(i), *it->second);
    }
    // Each link pushes its joint count, so Unlink undoes the most recent link first, like a stack.
    linkCounts_.push_back(count);
}

void TCharacter::Unlink() {
    TAnimationElmAwareItem::Unlink();
    // Without a recorded link, only the base unlink runs.
    if (linkCounts_.empty()) return;
    for (int n = linkCounts_.back(); n > 0 && !linkedJoints_.empty(); --n) {
        linkedJoints_.back()->Unlink();
        linkedJoints_.pop_back();
    }
    linkCounts_.pop_back();
}

// ---- Container ------------------------------------------------------------------------------------------

TCharacterCounts TCharacters::CountCharacters() const {
    // The result holds the number of characters and the total number of their joints.
    TCharacterCounts c{.characters = Count()};
    for (int i = 0; i < Count(); ++i)
        c.joints += At(i)->Joints().Count();
    return c;
}

bool TCharacters::IsNameFree(const TQVXObject* excluded, const std::string& name) const {
    const TQVXPackage* package = OwningPackage();
    // While the package loads, a "free" answer from the animation's name index is accepted at
    // once; a "taken" answer, or no host, falls back to the full base check.
    if (IAniElmHost* host = package && package->Loading() ? GetAnimation() : nullptr;
        host && !host->Elements().NameTaken(name, excluded))
        return true;
    return TAnimationItems::IsNameFree(excluded, name);
}

TPackageItem* TCharacters::NewItem(IWorkspace*) {
    // The package's own actors first, then those of the packages a reference may reach ("package:actor").
    const std::vector<std::pair<std::string, TActor*>> list = ReachableActors(*this);
    IMessageDialog* dialog = Platform().dialog;
    // With no reachable actor, a message is shown when a dialog exists and no character is made.
    if (list.empty()) {
        if (dialog)
            dialog->Show(KeyText(mkMessage), KeyText(mkCharacterNeedsAnActor), Buttons({TMsgButton::Ok}));
        return nullptr;
    }
    TActor* chosen = list.front().second;
    // A single actor, or having no dialog, picks the first actor without asking; a cancel or an
    // out-of-range choice makes no character.
    if (list.size() > 1 && dialog) {
        TDialogRequest request{.caption = KeyText(mkSelectAnActor),
                               .text = KeyText(mkSelectAnActor),
                               .buttons = Buttons({TMsgButton::Ok, TMsgButton::Cancel})};
        for (const auto& [name, actor] : list)
            request.choices.push_back(name);
        if (dialog->Run(request) != TMsgButton::Ok || request.choice < 0 ||
            request.choice >= static_cast<int>(list.size()))
            return nullptr;
        chosen = list[static_cast<size_t>(request.choice)].second;
    }
    return &NewCharacter(chosen);
}

TCharacter& TCharacters::NewCharacter(TActor* actor) {
    auto& character = AddChild<TCharacter>();
    // The name is set before the actor, and the actor is then applied with its defaults, which
    // builds one joint per actor joint.
    character.SetNameFromActor(actor);
    character.SetActor(actor, true);
    MarkPackageModified();
    ManagersOf(*this).RequestUpdate(1);
    if (IAniElmHost* host = GetAnimation()) host->RequestUpdate();
    return character;
}

void TCharacters::DeleteCharacter(TCharacter& character) {
    // The host is taken before anything is deleted. Joints are removed from the front, each
    // forgotten and its elements reported before deletion, and then the character itself goes the
    // same way.
    IAniElmHost* host = character.GetAnimation();
    TCharacterJoints& joints = character.Joints();
    while (joints.Count() > 0) {
        TCharacterJoint* j = joints.At(0);
        ManagersOf(*this).ForgetObject(*j);
        for (int i = 0; host && i < j->ElementCount(); ++i)
            host->ElementRemoved(j->ElementAt(i));
        joints.DeleteChild(j);
    }
    ManagersOf(*this).ForgetObject(character);
    for (int i = 0; host && i < character.ElementCount(); ++i)
        host->ElementRemoved(character.ElementAt(i));
    DeleteChild(&character);
    MarkPackageModified();
    ManagersOf(*this).RequestUpdate(1);
}

void TCharacters::DeleteAllCharacters() {
    // Each pass deletes the first character until none remain.
    while (Count() > 0)
        DeleteCharacter(*At(0));
}

// ---- Posing ---------------------------------------------------------------------------------------------

TCharacterJointInfo::TCharacterJointInfo(TActorRenderHelperBase& helper, TJoint* joint, TCharacter& character)
    : TJointInfo(helper, joint), character_(character.Handle()) {
    // Joint infos made for characters always set rootMotion.
    rootMotion = true;
}

bool TCharacterJointInfo::MoveFirst() const {
    const auto* c = character_.As<TCharacter>();
    // A character that is gone gives true, the root uses the character's own flag, and a joint
    // with no character joint also gives true.
    if (!c) return true;
    if (IsRoot()) return c->MoveFirst();
    const TCharacterJoint* cj = c->FindByActorJoint(Joint());
    return cj ? cj->MoveFirst() : true;
}

TJointValues TCharacterJointInfo::Values() const {
    const auto* c = character_.As<TCharacter>();
    // A character that is gone, or a joint with no character joint, gives default-constructed
    // values.
    if (!c) return {};
    if (IsRoot()) return c->CurrentValues();
    const TCharacterJoint* cj = c->FindByActorJoint(Joint());
    return cj ? cj->CurrentValues() : TJointValues{};
}

TCharacterRenderHelper::TCharacterRenderHelper(TCharacter& character, TActor& actor)
    : TActorRenderHelperBase(actor), character_(character.Handle()) {}

std::unique_ptr<TJointInfo> TCharacterRenderHelper::NewJointInfo(TJoint* joint) {
    auto* c = character_.As<TCharacter>();
    // Each joint info gets this helper and the character the helper was made for, looked up
    // through its handle.
    return std::make_unique<TCharacterJointInfo>(*this, joint, *c);
}

std::vector<TLDInstance> PosedCharacterInstances(TCharacterRenderHelper& helper, TLDLibrary& library) {
    // Geometry is loaded before posing, and only the posed instances the helper reports as visible
    // are kept, in posed order.
    helper.LoadGeometry(library);
    helper.Pose();
    std::vector<TLDInstance> list;
    const auto& posed = helper.PosedInstances();
    for (size_t i = 0; i < posed.size(); ++i)
        if (helper.InstanceVisible(i)) list.push_back(posed[i]);
    return list;
}

} // namespace qv
