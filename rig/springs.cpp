/*
 * Implements the spring items of a package. TSpring keeps a coil's values and its two ends, each
 * stored as a joint name and a point name plus handles resolved from those names. TSprings is the
 * list that creates springs and clears ends that point at deleted objects. Loading runs
 * ExchangeData, which reads and clamps the values; BindReferences then turns the names into
 * handles, and saving first copies the names back from any resolved point. Edits to values or ends
 * call Invalidate, which only raises the generation counter, and Shape returns the values capped
 * by CappedSpringShape for meshing.
 */
#include "rig/springs.h"

#include "app/log.h"
#include "app/message_keys.h"
#include "foundation/text_utils.h"
#include "foundation/xml_document.h"
#include "model/deferred_codes.h"
#include "model/package.h"
#include "rig/actor_records.h"
#include "rig/actors.h"
#include "rig/parts.h"

#include <algorithm>

namespace qv {

namespace {

const TNameRecord kSpringsName{"springs", mkSprings};
const TNameRecord kSpringName{"spring", mkSpring};

} // namespace

const TQVXClassInfo TSpring::kClass{.className = "TSpring",
                                    .base = &TPackageItem::kClass,
                                    .nameRecord = &kSpringName,
                                    .openAncestorWindow = true};
const TPackageItemClass TSpring::kItemClass{&TSpring::kClass, "Spring", &AddPackageItemOf<TSpring>};
const TQVXClassInfo TSprings::kClass{
    .className = "TSprings", .base = &TPackageItems::kClass, .nameRecord = &kSpringsName};
const TPackageItemClass TSprings::kItemClass{&TSprings::kClass, "Springs", &AddPackageItemOf<TSprings>};

TJoint* TSpringEnd::Joint() const {
    return joint.As<TJoint>();
}

TPartPoint* TSpringEnd::Point() const {
    return point.As<TPartPoint>();
}

// Reaches the actor through the handle taken in AfterCreate rather than by searching ancestors,
// and notifies only when that handle yields an actor.
TSpring::~TSpring() {
    if (auto* actor = actor_.As<TActor>()) actor->NotifyObservers(acSpringDeleted, this);
}

void TSpring::InitItemClass() {
    TPackageItem::InitItemClass();
    deleteCode_ = dcDeleteSpring;
}

void TSpring::AfterCreate() {
    TPackageItem::AfterCreate();
    // Kept so the destructor can notify the actor through this handle instead of calling Actor().
    actor_ = TObjectHandle(Actor());
}

void TSpring::CreateData() {
    RootData().AddTyped<TSpringData>(this, &name_);
}

TActor* TSpring::Actor() const {
    return FindAncestorOfClass<TActor>();
}

// A blank or all-space name falls back to the mkSpring text. MakeUniqueName writes the unique
// result into name_; without a parent nothing is renamed and false is returned.
bool TSpring::RepairName() {
    const TPackageItem* parent = ParentItem();
    std::string base = Trim(name_);
    if (base.empty()) base = KeyText(mkSpring);
    return parent && parent->MakeUniqueName(this, &base, name_, true, true);
}

// When the settings hold no spring defaults, every value stays as it is. Otherwise the values are
// copied over, and Clamp holds them to range and invalidates the geometry.
void TSpring::ApplyDefaults() {
    const std::optional<TSpringDefaults> defaults = SettingsOf(*this).SpringDefaults();
    if (!defaults) return;
    resolution = defaults->resolution;
    innerDiameter = defaults->innerDiameter;
    totWindings = defaults->totalWindings;
    from_.staticWindings = defaults->startWindings;
    to_.staticWindings = defaults->endWindings;
    rollAngle = defaults->rollAngle;
    wireResolution = defaults->wireRes;
    thickness = defaults->wireThickness;
    color = defaults->wireColor;
    Clamp();
}

void TSpring::Clamp() {
    innerDiameter = std::clamp(innerDiameter, 1.0, 999.0);
    resolution = std::clamp(resolution, 3, 512);
    rollAngle = std::clamp(rollAngle, -180.0, 180.0);
    color = std::clamp<int32_t>(color, 0, 0x1FFFFFF);
    // The values 16 and 24 are not kept as a wire colour; after the range clamp either becomes 0.
    if (color == 16 || color == 24) color = 0;
    thickness = std::clamp(thickness, 0.5, 5.0);
    wireResolution = std::clamp(wireResolution, 3, 512);
    from_.staticWindings = std::clamp(from_.staticWindings, 0, 999);
    to_.staticWindings = std::clamp(to_.staticWindings, 0, 999);
    // Total windings come last because they depend on both static counts: first 1 to 999, then
    // raised so that at least one winding belongs to neither end. For example, From 3 and To 2
    // with 4 total gives 6, and 999 + 999 static gives 1999, above the first range.
    totWindings = std::clamp(totWindings, 1, 999);
    totWindings = std::max(totWindings, from_.staticWindings + to_.staticWindings + 1);
    Invalidate();
}

void TSpring::SetStaticWindings(bool from, int windings) {
    TSpringEnd& end = from ? from_ : to_;
    const TSpringEnd& other = from ? to_ : from_;
    // The bound leaves one free winding, so with 14 total and the other end at 2 this end takes at
    // most 11. The max with 0 keeps the bound from going negative.
    end.staticWindings = std::clamp(windings, 0, std::max(0, totWindings - 1 - other.staticWindings));
    Clamp();
}

// On save the names are refreshed from the resolved point and joint, so a renamed point is written
// under its new name. An end whose point does not resolve keeps the names it already had.
void TSpring::ExchangeEnd(TKQXMLElement& e, const char* child, TSpringEnd& end, bool loading) {
    if (!loading) {
        if (const TPartPoint* p = end.Point()) {
            end.pointName = p->Name();
            const TJoint* j = end.Joint();
            end.jointName = j ? j->Name() : std::string();
        }
    }
    // When loading finds no child, the same exchange calls run against a detached element that
    // holds no values.
    TKQXMLElement* c = loading ? e.FindChild(child) : e.FindOrAddChild(child);
    TKQXMLElement none(child);
    TKQXMLElement& x = c ? *c : none;
    x.ExchangeStr("joint", "", false, loading, end.jointName);
    x.ExchangeStr("point", "", false, loading, end.pointName);
    x.ExchangeInt("staticWindings", 2, false, loading, end.staticWindings);
}

void TSpring::ExchangeData(bool loading) {
    TPackageItem::ExchangeData(loading);
    TKQXMLElement* e = Element();
    if (!e) return;
    e->ExchangeStr("name", "", false, loading, name_);
    e->ExchangeFloat("innerDiameter", 12, false, loading, innerDiameter, 4);
    e->ExchangeInt("resolution", 16, false, loading, resolution);
    e->ExchangeFloat("rollAngle", 0, false, loading, rollAngle, 4);
    // The wire values sit in a Wire child. A load without one reads from a detached empty element,
    // as in ExchangeEnd.
    TKQXMLElement* wire = loading ? e->FindChild("Wire") : e->FindOrAddChild("Wire");
    TKQXMLElement none("Wire");
    TKQXMLElement& w = wire ? *wire : none;
    w.ExchangeInt("totWindings", 14, false, loading, totWindings);
    w.ExchangeInt("color", 150, false, loading, color);
    w.ExchangeFloat("thickness", 2, false, loading, thickness, 4);
    w.ExchangeInt("resolution", 8, false, loading, wireResolution);
    ExchangeEnd(*e, "From", from_, loading);
    ExchangeEnd(*e, "To", to_, loading);
    // Clamp runs only after loading: it holds the read values to range and raises the generation
    // so the mesh is rebuilt.
    if (loading) Clamp();
}

// Handles are reset first, so a failure leaves the end empty. A non-empty joint name must name a
// joint of the actor, and the point is then looked up by name on that joint's to part. An empty
// joint name means the actor's main part, and without an actor nothing resolves.
bool TSpring::ResolveEnd(TSpringEnd& end) {
    const TActor* actor = Actor();
    end.joint.Reset();
    end.point.Reset();
    if (!actor) return false;
    TJoint* joint = end.jointName.empty() ? nullptr : actor->FindJoint(end.jointName);
    if (!end.jointName.empty() && !joint) return false;
    TPart* part = joint ? joint->ToPart() : actor->MainPart();
    TPartPoint* point = part ? part->Points().FindPoint(end.pointName) : nullptr;
    if (!point) return false;
    end.joint = TObjectHandle(joint);
    end.point = TObjectHandle(point);
    return true;
}

void TSpring::BindReferences() {
    // An end that does not resolve stays empty (the spring is not drawn) but keeps its stored names.
    const bool a = ResolveEnd(from_), b = ResolveEnd(to_);
    // Both ends have been resolved by this point, so a failing From end does not leave To
    // unresolved. One load warning covers either failure.
    if (!a || !b)
        AddLoadProblem(OwningPackage(), llWarning,
                       FormatMsg("Spring \"%1\" has an end that does not resolve, it is not drawn.", {name_}),
                       liNone);
    Invalidate();
}

// Names are taken from the objects at once, so a save is right without BindReferences. A null
// joint gives an empty joint name, which means the main part.
void TSpring::SetEnds(TJoint* fromJoint, TPartPoint* fromPoint, TJoint* toJoint, TPartPoint* toPoint) {
    from_.joint = TObjectHandle(fromJoint);
    from_.point = TObjectHandle(fromPoint);
    to_.joint = TObjectHandle(toJoint);
    to_.point = TObjectHandle(toPoint);
    from_.jointName = fromJoint ? fromJoint->Name() : std::string();
    from_.pointName = fromPoint ? fromPoint->Name() : std::string();
    to_.jointName = toJoint ? toJoint->Name() : std::string();
    to_.pointName = toPoint ? toPoint->Name() : std::string();
    Invalidate();
    MarkPackageModified();
    if (TActor* actor = Actor()) actor->NotifyObservers(acChanged, this);
}

// A null object matches nothing. Both ends are checked, so an object used by both clears both. A
// cleared end keeps only its static windings.
void TSpring::ClearEnd(const TQVXObject* object) {
    for (TSpringEnd* end : {&from_, &to_})
        if (object && (end->joint.Get() == object || end->point.Get() == object)) {
            *end = TSpringEnd{.staticWindings = end->staticWindings};
            Invalidate();
            MarkPackageModified();
        }
}

// An end without a resolved joint handle gives the actor's main part, or null when the spring has
// no actor ancestor.
TPart* TSpring::EndPart(const TSpringEnd& end) const {
    if (const TJoint* j = end.Joint()) return j->ToPart();
    const TActor* actor = Actor();
    return actor ? actor->MainPart() : nullptr;
}

// Not const because the warning flag is set here. Nothing in this file clears that flag, so each
// spring logs its cap warning at most once.
TSpringShape TSpring::Shape() {
    const TSpringShape stored{.innerDiameter = innerDiameter,
                              .resolution = resolution,
                              .totWindings = totWindings,
                              .thickness = thickness,
                              .wireResolution = wireResolution,
                              .fromStatic = from_.staticWindings,
                              .toStatic = to_.staticWindings};
    bool capped = false;
    TSpringShape shape = CappedSpringShape(stored, &capped);
    if (capped && !capWarned_) {
        capWarned_ = true;
        Logger().AddFmt(
            llWarning,
            "Spring \"%1\" asks for %2 x %3 x %4 wire segments; it is drawn with %5 x %6 per winding.",
            liNone,
            {name_, std::to_string(totWindings), std::to_string(resolution), std::to_string(wireResolution),
             std::to_string(shape.resolution), std::to_string(shape.wireResolution)});
    }
    return shape;
}

// ---- The spring list ----------------------------------------------------------------------------------

void TSprings::InitItemClass() {
    TPackageItems::InitItemClass();
    hasNote_ = false;
    // A spring needs its two ends, which the actor's window asks for.
    newUnavailableKey_ = mkSpringsNewInActorWindow;
}

// Defaults are applied before naming. The unique name is made from the mkSpring text among the
// list's children and set directly, then the package is marked modified.
TSpring& TSprings::AddSpring() {
    TSpring& spring = AddChild<TSpring>();
    spring.ApplyDefaults();
    const std::string base = KeyText(mkSpring);
    std::string unique;
    MakeUniqueName(&spring, &base, unique, true, true);
    spring.SetName(unique);
    MarkPackageModified();
    return spring;
}

// Each spring checks both of its ends; springs that do not refer to object are left as they are.
void TSprings::ClearEnds(const TQVXObject* object) {
    for (int i = 0; i < Count(); ++i)
        At(i)->ClearEnd(object);
}

} // namespace qv
