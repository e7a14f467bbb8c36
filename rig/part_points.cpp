/*
 * Implements a part's points as tree items, with TPartItems and TPartItem linking each item to its
 * part through the parent chain. A point keeps a name, a passive flag and a point definition, and
 * ExchangeData reads and writes them as XML attributes (position, and orientation if any). Changes
 * made through the point's setters notify the object manager for both the point and its part, and
 * Set and Translate also tell the part's bones. When a point is destroyed, the package is
 * notified, bones that use the point are deleted, and the part is told. TPartPoints creates points
 * with unique names, and a query set by SetBoneModeQuery decides whether new tree points are
 * passive.
 */
#include "rig/part_points.h"

#include "app/message_keys.h"
#include "foundation/numconv.h"
#include "foundation/text_utils.h"
#include "foundation/xml_document.h"
#include "model/deferred_codes.h"
#include "model/object_manager.h"
#include "model/package.h"
#include "model/xml_omit.h"
#include "rig/part_records.h"
#include "rig/parts.h"

namespace qv {

namespace {

const TNameRecord kPartPointsName{"partPoints", mkPartPoints};
const TNameRecord kPartPointName{"partPoint", mkPartPoint};

// A function-local static that holds the query set through SetBoneModeQuery. It is null until
// then, and NewItem checks for that.
TBoneModeQuery& BoneModeQuery() {
    static TBoneModeQuery query = nullptr;
    return query;
}

// Joins the values with ", ", formatting each with FloatToStrF and precision argument 4; the
// loader's ReadNumbers splits on the same commas.
std::string NumbersText(const double* values, int count) {
    std::string text;
    for (int i = 0; i < count; ++i)
        text += (i ? ", " : "") + FloatToStrF(values[i], 4);
    return text;
}

// Up to `count` numbers separated by commas; missing ones stay as they are.
void ReadNumbers(std::string_view text, double* values, int count) {
    // Items that do not parse become 0 through StrToFloatDef, and extra items are ignored. Reading
    // "1, 2" into three values leaves values[2] as it was.
    std::vector<std::string> items;
    SplitText(text, ",", items, false);
    for (int i = 0; i < count && i < static_cast<int>(items.size()); ++i)
        values[i] = StrToFloatDef(Trim(items[static_cast<size_t>(i)]), 0);
}

// The nine values are row-major and go to index 4*r+c of the upper-left 3×3; the fourth row and
// column stay as in the identity matrix.
TMatrix4 RotationFromRows(const double* nine) {
    TMatrix4 m = MatrixIdentity();
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            m.m[static_cast<size_t>(4 * r + c)] = nine[3 * r + c];
    return m;
}

} // namespace

void NoticeRigRemoval(TQVXPackage* package, int code, TQVXObject* about) {
    // No notice is sent without a package, while auto-attach is off, or while the package is
    // closing.
    if (!package || !package->AutoAttach() || package->Closing()) return;
    package->SendNotice(code, about, nullptr);
}

void SetBoneModeQuery(TBoneModeQuery query) {
    BoneModeQuery() = query;
}

// ---- Part lists and part items ------------------------------------------------------------------------

const TQVXClassInfo TPartItems::kClass{.className = "TPartItems", .base = &TPackageItems::kClass};
const TQVXClassInfo TPartItem::kClass{.className = "TPartItem", .base = &TPackageItem::kClass};

void TPartItems::InitItemClass() {
    TPackageItems::InitItemClass();
    hasNote_ = false;
}

TPart* TPartItems::Part() const {
    return dynamic_cast<TPart*>(Parent());
}

// Walks item, then list, then part; returns null while the item is not in a part item list.
TPart* TPartItem::Part() const {
    auto* list = dynamic_cast<TPartItems*>(Parent());
    return list ? list->Part() : nullptr;
}

void TPartItem::SetName(const std::string& name) {
    name_ = name;
}

// The trimmed name is the base for a unique name, and an empty base is passed as null. Without a
// parent item nothing changes and the result is false.
bool TPartItem::RepairName() {
    const TPackageItem* parent = ParentItem();
    std::string base = Trim(name_);
    return parent && parent->MakeUniqueName(this, base.empty() ? nullptr : &base, name_, true, true);
}

// Both the item and its part are flagged, so views of either update; without an object manager
// nothing is requested.
void TPartItem::NotifyChanged() {
    if (IObjectManager* objects = ModelServices().objects) {
        objects->RequestUpdate(*this, ufObjectsChanged);
        if (TPart* part = Part()) objects->RequestUpdate(*part, ufObjectsChanged);
    }
}

// ---- Points -------------------------------------------------------------------------------------------

const TQVXClassInfo TPartPoint::kClass{
    .className = "TPartPoint", .base = &TPartItem::kClass, .nameRecord = &kPartPointName};
const TPackageItemClass TPartPoint::kItemClass{&TPartPoint::kClass, "Point", &AddPackageItemOf<TPartPoint>};
const TQVXClassInfo TPartPoints::kClass{
    .className = "TPartPoints", .base = &TPartItems::kClass, .nameRecord = &kPartPointsName};
const TPackageItemClass TPartPoints::kItemClass{&TPartPoints::kClass, "Points",
                                                &AddPackageItemOf<TPartPoints>};

TPartPoint::TPartPoint() = default;

// Goes through the handle stored in AfterCreate rather than the parent chain, so a part that is
// already gone yields null and is skipped.
TPartPoint::~TPartPoint() {
    // Joints and springs of the package's actors let go of it first. (While its part goes, the part
    // has told them already.)
    if (TPart* part = part_.As<TPart>()) NoticeRigRemoval(part->OwningPackage(), kNoticePointDeleted, this);
    // A bone cannot outlive one of its ends. (While the part itself goes, its bones are gone already.)
    if (TPart* part = part_.As<TPart>()) {
        if (TPartBones* bones = part->FindChildOfClass<TPartBones>()) bones->DeleteBonesUsing(this);
        part->ItemRemoved();
    }
}

void TPartPoint::AfterCreate() {
    TPartItem::AfterCreate();
    part_ = TObjectHandle(Part());
}

void TPartPoint::InitItemClass() {
    TPartItem::InitItemClass();
    deleteCode_ = dcDeletePartPoint;
}

// Binds the data record to name_ and passive_ directly, so edits through it change this point's
// fields.
void TPartPoint::CreateData() {
    RootData().AddTyped<TPartPointData>(this, &name_, &passive_);
}

void TPartPoint::ExchangeData(bool loading) {
    TPartItem::ExchangeData(loading);
    TKQXMLElement* e = Element();
    if (!e) return;
    e->ExchangeStr("name", "", false, loading, name_);
    e->ExchangeBool("passive", false, true, loading, passive_);
    // Drops the passive attribute when it would be empty, so most saved points do not carry it.
    if (!loading) OmitIfEmpty(*e, "passive");
    if (loading) {
        // Missing attributes keep these values: position 0,0,0 and the identity orientation. A
        // passive point ignores any stored orientation.
        double xyz[3] = {0, 0, 0}, nine[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
        ReadNumbers(e->GetAttribute("position"), xyz, 3);
        ReadNumbers(e->GetAttribute("orientation"), nine, 9);
        const TMatrix4 orientation = RotationFromRows(nine);
        def_.Set(TVec3{static_cast<float>(xyz[0]), static_cast<float>(xyz[1]), static_cast<float>(xyz[2])},
                 passive_ ? nullptr : &orientation);
        return;
    }
    const TVec3& p = def_.Position();
    const double xyz[3] = {p.x, p.y, p.z};
    e->SetAttribute("position", NumbersText(xyz, 3));
    const TMatrix4& o = def_.Orientation();
    // Passive points and identity orientations write no orientation, which loads back as the
    // identity, so a saved point reads back the same.
    if (passive_ || MatrixIsIdentity(o, 4)) {
        e->RemoveAttribute("orientation");
    } else {
        double nine[9];
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                nine[3 * r + c] = o.m[static_cast<size_t>(4 * r + c)];
        e->SetAttribute("orientation", NumbersText(nine, 9));
    }
}

// Turning passive on drops the orientation by setting the position alone. Turning it off keeps
// that identity orientation.
void TPartPoint::SetPassive(bool on) {
    passive_ = on;
    if (on) def_.Set(def_.Position());
    NotifyChanged();
}

// A passive point keeps no orientation. Bones are told after every position change, but Rotate and
// ResetOrientation do not tell them.
void TPartPoint::Set(const TVec3& position, const TMatrix4* orientation) {
    def_.Set(position, passive_ ? nullptr : orientation);
    if (TPart* part = Part()) part->Bones().PointMoved(this);
    NotifyChanged();
}

void TPartPoint::Translate(float dx, float dy, float dz) {
    def_.Translate(TVec3{dx, dy, dz});
    if (TPart* part = Part()) part->Bones().PointMoved(this);
    NotifyChanged();
}

void TPartPoint::Rotate(double ax, double ay, double az) {
    // A passive point cannot be rotated, so the call does nothing.
    if (passive_) return;
    def_.Rotate(ax, ay, az);
    NotifyChanged();
}

void TPartPoint::ResetOrientation() {
    def_.Set(def_.Position());
    NotifyChanged();
}

// ---- The point list -----------------------------------------------------------------------------------

TPartPoint& TPartPoints::AddPoint(const std::string& name, const TVec3& position, bool passive,
                                  const TMatrix4* orientation) {
    // An empty or blank name falls back to the mkPoint text as the base of the unique name. The
    // passive flag and definition are set on the fields directly, so Set's bone update and
    // NotifyChanged do not run; the package is only marked modified.
    TPartPoint& point = AddChild<TPartPoint>();
    std::string unique = name;
    const std::string base = Trim(name).empty() ? KeyText(mkPoint) : Trim(name);
    MakeUniqueName(&point, &base, unique, true, true);
    point.SetName(unique);
    point.passive_ = passive;
    point.def_.Set(position, passive ? nullptr : orientation);
    MarkPackageModified();
    return point;
}

// The suggestion is moved into the part's coordinates by the instance matrix, and the new point is
// never passive.
TPartPoint& TPartPoints::AddPointFromSuggestion(const TMatrix4& instance, const std::string& name,
                                                const TPointDef& suggestion) {
    TPointDef placed;
    placed.AssignTransformed(suggestion, instance);
    return AddPoint(name, placed.Position(), false, &placed.Orientation());
}

TPackageItem* TPartPoints::NewItem(IWorkspace* workspace) {
    // With no query set, a new point is never passive; otherwise the query decides for this
    // workspace.
    const bool passive = BoneModeQuery() && BoneModeQuery()(*this, workspace);
    TPartPoint& point = AddPoint(KeyText(mkPoint), TVec3{}, passive);
    // The tree is rebuilt first so the new point is in it when the select request names it.
    ManagersOf(*this).RequestUpdate(ufRebuildTree);
    ManagersOf(*this).RequestUpdate(ufSelectObject, &point, workspace);
    return &point;
}

// Pairs each point's name with the point, in list order.
std::vector<std::pair<std::string, TPartPoint*>> TPartPoints::ListPoints() const {
    std::vector<std::pair<std::string, TPartPoint*>> list;
    for (int i = 0; i < Count(); ++i)
        list.emplace_back(At(i)->Name(), At(i));
    return list;
}

TPartPoint* TPartPoints::FindPoint(const std::string& name) const {
    // The first point whose name matches by SameText wins.
    for (int i = 0; i < Count(); ++i)
        if (SameText(At(i)->Name(), name)) return At(i);
    return nullptr;
}

} // namespace qv
