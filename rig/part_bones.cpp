/*
 * Implements the bone items of a part and the list that holds them. A bone stores its two end
 * points twice: as names, which are saved and loaded, and as object handles, which BindReferences
 * resolves from those names among the part's points. The list's BindAll runs the bind step first
 * and then deletes every bone that failed to find a point. Bone geometry is cached and rebuilt
 * lazily, so anything that moves a point must invalidate it, which PointMoved does for the list.
 * Drawing and picking both work in part coordinates, anchored at the first point.
 */
#include "rig/part_bones.h"

#include "app/log.h"
#include "app/message_keys.h"
#include "foundation/text_utils.h"
#include "foundation/xml_document.h"
#include "model/deferred_codes.h"
#include "model/object_manager.h"
#include "model/package.h"
#include "render/gl_api.h"
#include "render/gl_context.h"
#include "rig/part_records.h"
#include "rig/parts.h"
#include "rig/rig_dialogs.h"

namespace qv {

namespace {

const TNameRecord kPartBonesName{"partBones", mkPartBones};
const TNameRecord kPartBoneName{"partBone", mkPartBone};

} // namespace

const TQVXClassInfo TPartBone::kClass{
    .className = "TPartBone", .base = &TPartItem::kClass, .nameRecord = &kPartBoneName};
const TPackageItemClass TPartBone::kItemClass{&TPartBone::kClass, "Bone", &AddPackageItemOf<TPartBone>};
const TQVXClassInfo TPartBones::kClass{
    .className = "TPartBones", .base = &TPartItems::kClass, .nameRecord = &kPartBonesName};
const TPackageItemClass TPartBones::kItemClass{&TPartBones::kClass, "Bones", &AddPackageItemOf<TPartBones>};

// ---- A bone -------------------------------------------------------------------------------------------

TPartBone::~TPartBone() {
    // The part is told after the bone is gone from it, so its windows can refresh.
    if (TPart* part = Part()) part->ItemRemoved();
}

void TPartBone::InitItemClass() {
    TPartItem::InitItemClass();
    deleteCode_ = dcDeletePartBone;
}

void TPartBone::AfterCreate2() {
    TPartItem::AfterCreate2();
}

void TPartBone::CreateData() {
    RootData().AddTyped<TPartBoneData>(this, &name_);
}

void TPartBone::ExchangeData(bool loading) {
    TPartItem::ExchangeData(loading);
    TKQXMLElement* e = Element();
    if (!e) return;
    // On load the stored names are kept, because BindReferences needs them to find the points. A
    // point that no longer exists leaves its last saved name in place.
    if (!loading) {
        // The points may have been renamed since: store their names as they are now.
        if (const TPartPoint* a = PointA()) pointAName_ = a->Name();
        if (const TPartPoint* b = PointB()) pointBName_ = b->Name();
    }
    e->ExchangeStr("name", "", false, loading, name_);
    e->ExchangeStr("pointA", "", false, loading, pointAName_);
    e->ExchangeStr("pointB", "", false, loading, pointBName_);
}

void TPartBone::BindReferences() {
    TPart* part = Part();
    TPartPoint* a = part ? part->Points().FindPoint(pointAName_) : nullptr;
    TPartPoint* b = part ? part->Points().FindPoint(pointBName_) : nullptr;
    pointA_ = TObjectHandle(a);
    pointB_ = TObjectHandle(b);
    geometryValid_ = false;
    // This only flags the bone. Deleting it here would change the list while its BindAll is still
    // iterating; TPartBones::BindAll removes flagged bones afterwards.
    incomplete_ = !a || !b;
    if (incomplete_) {
        const std::string text = FormatMsg("Bone \"%1\" in part \"%2\" is incomplete, it will be removed.",
                                           {name_, part ? part->GetName() : std::string()});
        AddLoadProblem(OwningPackage(), llError, text, liNone);
    }
}

void TPartBone::SetPoints(TPartPoint* a, TPartPoint* b) {
    pointA_ = TObjectHandle(a);
    pointB_ = TObjectHandle(b);
    // A null end keeps its previous name, so a later save or bind can still refer to it.
    if (a) pointAName_ = a->Name();
    if (b) pointBName_ = b->Name();
    geometryValid_ = false;
    incomplete_ = !a || !b;
    NotifyChanged();
}

bool TPartBone::Uses(const TPartPoint* point) const {
    return point && (PointA() == point || PointB() == point);
}

bool TPartBone::EditPoints() {
    IRigDialogs* dialogs = RigDialogs();
    TPart* part = Part();
    if (!dialogs || !part) return false;
    TBonePointsRequest request{.part = part, .bone = this, .from = PointA(), .to = PointB()};
    if (!dialogs->ChooseBonePoints(request)) return false;
    // Unchanged ends count as no edit, so nothing is marked as modified.
    if (request.from == PointA() && request.to == PointB()) return false;
    // The bone itself is passed, so its own current pair does not count as a bcExists clash with
    // another bone.
    if (part->Bones().CheckPoints(this, request.from, request.to) != bcValid) return false;
    SetPoints(request.from, request.to);
    return true;
}

const TBoneGeometry& TPartBone::Geometry() {
    if (!geometryValid_) {
        const TPartPoint* a = PointA();
        const TPartPoint* b = PointB();
        // If either end is missing, the cache holds an empty geometry, and Draw then returns
        // early.
        geometry_ = a && b ? ComputeBoneGeometry(a->Position(), b->Position()) : TBoneGeometry{};
        geometryValid_ = true;
    }
    return geometry_;
}

void TPartBone::Draw(TOpenGLContext& context, const TMatrix4& view, const std::array<float, 4>& rgba) {
    const TPartPoint* a = PointA();
    const TBoneGeometry& g = Geometry();
    if (!a || g.vertices.empty()) return;
    context.SetTwoSided(false);
    context.UnbindBuffers();
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    // The geometry's frame at point A is applied before the view, mapping bone space to part space
    // and then to eye space. The matrix is pushed and popped, so the caller's model-view matrix is
    // restored afterwards.
    const TMatrix4 m = MatrixMultiply(g.Frame(a->Position()), view);
    glLoadMatrixd(m.m.data());
    glColor4f(rgba[0], rgba[1], rgba[2], rgba[3]);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_NORMAL_ARRAY);
    glVertexPointer(3, GL_FLOAT, 0, g.vertices.data());
    glNormalPointer(GL_FLOAT, 0, g.normals.data());
    glDrawArrays(GL_QUADS, 0, static_cast<GLsizei>(g.vertices.size()));
    glPopMatrix();
}

double TPartBone::Pick(const TVec3& start, const TVec3& end) {
    const TPartPoint* a = PointA();
    // Without point A there is no anchor to place the geometry at, so nothing can be hit.
    return a ? PickBoneGeometry(Geometry(), a->Position(), start, end) : -1;
}

// ---- The bone list ------------------------------------------------------------------------------------

TPartBone* TPartBones::AddBone(TPartPoint* a, TPartPoint* b) {
    TPart* part = Part();
    if (!part) return nullptr;
    if (!a || !b) {
        IRigDialogs* dialogs = RigDialogs();
        // A missing end is left null in the request, so the dialog can ask for it. Any end that
        // was given is offered as the preset.
        TBonePointsRequest request{.part = part, .from = a, .to = b};
        if (!dialogs || !dialogs->ChooseBonePoints(request)) return nullptr;
        a = request.from;
        b = request.to;
    }
    // Passing null for the bone means any existing bone joining the same pair counts, so a
    // duplicate is refused.
    if (CheckPoints(nullptr, a, b) != bcValid) return nullptr;
    TPartBone& bone = AddChild<TPartBone>();
    const std::string base = KeyText(mkBone);
    std::string name = base;
    // The bone is already a child here, so the unique name is checked against its siblings while
    // the bone itself is excluded.
    MakeUniqueName(&bone, &base, name, true, false);
    bone.SetName(name);
    bone.SetPoints(a, b);
    MarkPackageModified();
    return &bone;
}

TPackageItem* TPartBones::NewItem(IWorkspace* workspace) {
    TPartBone* bone = AddBone(nullptr, nullptr);
    if (bone) {
        // Only a bone that was really created triggers the tree rebuild and the selection of it.
        ManagersOf(*this).RequestUpdate(ufRebuildTree);
        ManagersOf(*this).RequestUpdate(ufSelectObject, bone, workspace);
    }
    return bone;
}

void TPartBones::BindAll() {
    TPartItems::BindAll();
    // The loop runs backwards, so deleting a child does not shift the indexes of the bones still
    // to be visited.
    for (int i = Count() - 1; i >= 0; --i)
        if (At(i)->Incomplete()) DeleteChild(At(i));
}

TPartBone* TPartBones::FindBone(const TPartPoint* a, const TPartPoint* b) const {
    for (int i = 0; i < Count(); ++i) {
        const TPartBone* bone = At(i);
        if ((bone->PointA() == a && bone->PointB() == b) || (bone->PointA() == b && bone->PointB() == a))
            return At(i);
    }
    return nullptr;
}

TBoneCheck TPartBones::CheckPoints(const TPartBone* bone, const TPartPoint* a, const TPartPoint* b) const {
    // A missing point is tested before sameness, so two nulls give bcMissingPoint rather than
    // bcSamePoint.
    if (!a || !b) return bcMissingPoint;
    if (a == b) return bcSamePoint;
    const TPartBone* other = FindBone(a, b);
    if (other && other != bone) return bcExists;
    return bcValid;
}

void TPartBones::DeleteBonesUsing(const TPartPoint* point) {
    for (int i = Count() - 1; i >= 0; --i) {
        TPartBone* bone = At(i);
        if (!bone->Uses(point)) continue;
        // The object managers forget the bone before it is deleted, so no selection or view keeps
        // a pointer to it.
        ManagersOf(*this).ForgetObject(*bone);
        DeleteChild(bone);
    }
}

void TPartBones::PointMoved(const TPartPoint* point) {
    for (int i = 0; i < Count(); ++i)
        if (At(i)->Uses(point)) At(i)->InvalidateGeometry();
}

} // namespace qv
