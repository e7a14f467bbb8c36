// Drawing and picking a posed actor: its parts through one part renderer over the posed instance list
// (the GPU buffers are shared by every instance of a part), boxes, the skeleton of points and bones,
// the joint marker of the selection and the springs.

#include "foundation/ray_picking.h"
#include "ldraw/ld_library.h"
#include "ldraw/ld_materials.h"
#include "render/gl_api.h"
#include "render/point_markers.h"
#include "rig/actor_pose.h"
#include "rig/parts.h"

namespace qv {

namespace {

// Grey until the geometry is loaded, which hands over the library whose materials give the colour.
TRGBA SpringColour(TLDLibrary* library, int32_t number, bool selected) {
    // The grey stays when no library is given or the colour number is not found.
    TRGBA rgba{0.5f, 0.5f, 0.5f, 1};
    if (library)
        if (const TLDMaterial* m = library->Materials().Lookup(static_cast<uint32_t>(number), true))
            rgba = {m->colRGB.r, m->colRGB.g, m->colRGB.b, 1};
    return selected ? ContrastColour(rgba) : rgba;
}

void DrawSpringMesh(TOpenGLContext& context, const TSpringMesh& mesh, const TMatrix4& m, const TRGBA& rgba) {
    context.SetTwoSided(false);
    // With no buffer bound, the vertex and normal pointers below are read from the mesh's own
    // memory.
    context.UnbindBuffers();
    glMatrixMode(GL_MODELVIEW);
    // The mesh is in spring coordinates, and m already includes the view.
    glLoadMatrixd(m.m.data());
    glColor4f(rgba[0], rgba[1], rgba[2], rgba[3]);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_NORMAL_ARRAY);
    glVertexPointer(3, GL_FLOAT, 0, mesh.vertices.data());
    glNormalPointer(GL_FLOAT, 0, mesh.normals.data());
    // Quads and triangles use separate index lists into the same vertex and normal arrays.
    glDrawElements(GL_QUADS, static_cast<GLsizei>(mesh.quads.size()), GL_UNSIGNED_INT, mesh.quads.data());
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(mesh.triangles.size()), GL_UNSIGNED_INT,
                   mesh.triangles.data());
    glDisableClientState(GL_NORMAL_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
}

// The nearest hit of the ray (actor coordinates) on the coil, or -1.
double PickSpring(const TSpringInfo& s, const TVec3& start, const TVec3& end) {
    TMatrix4 inverse = s.matrix;
    // A matrix that cannot be inverted gives no hit.
    if (!MatrixInvert(inverse)) return -1;
    TVec3 a = start, b = end;
    MatrixTransformPoint(a, inverse);
    MatrixTransformPoint(b, inverse);
    // The coil fits in a box of half width w around the spring's Y axis, running from 0 to the
    // spring's length. A ray that misses this box skips the per-quad tests.
    const auto w = static_cast<float>(s.mesh.shape.innerDiameter / 2 + s.mesh.shape.thickness);
    double t = 0;
    if (!RayHitsBox(Vec3(-w, 0, -w), Vec3(w, static_cast<float>(s.length), w), a, b, t)) return -1;
    const TPluckerLine ray = PluckerFromPoints(a, b);
    const TVec3 dir = Vec3Sub(b, a);
    double best = -1;
    const auto consider = [&](const TVec3& p0, const TVec3& p1, const TVec3& p2) {
        const std::optional<TVec3> hit = LinePlaneIntersection(a, dir, p0, p1, p2);
        if (!hit) return;
        TVec3 world = *hit;
        // The hit is taken back to actor coordinates, so its distance from start compares with the
        // hits on parts and other springs.
        MatrixTransformPoint(world, s.matrix);
        // Plane hits behind the ray start are dropped.
        if (Vec3Dot(Vec3Sub(*hit, a), dir) < 0) return;
        const double d = Vec3Distance(start, world);
        if (best < 0 || d < best) best = d;
    };
    const auto& v = s.mesh.vertices;
    const auto& q = s.mesh.quads;
    for (size_t i = 0; i + 3 < q.size(); i += 4)
        // The quads run around their outline; the ray test takes them in strip order.
        if (RayHitsQuad(ray, v[q[i]], v[q[i + 1]], v[q[i + 3]], v[q[i + 2]]))
            consider(v[q[i]], v[q[i + 1]], v[q[i + 2]]);
    return best;
}

} // namespace

void TActorRenderHelperBase::BuildGPUData(TOpenGLContext& context) {
    // The renderer is built over posed_, so the posed list must be current first; an older
    // renderer frees its GPU data before being replaced.
    EnsureBuilt();
    if (renderer_) renderer_->FreeInfoArray(true);
    renderer_ = std::make_unique<TLDPartRenderer>(context);
    renderer_->BuildInfoArray(posed_, false, false);
}

void TActorRenderHelperBase::FreeGPUData() {
    if (renderer_) renderer_->FreeInfoArray(true);
    renderer_.reset();
}

void TActorRenderHelperBase::Draw(TOpenGLContext& context, const TMatrix4& view, TRenderMode mode,
                                  const TRigColours& colours) {
    Pose();
    // A renderer built for a different number of posed instances is rebuilt, as after a rebuild
    // that changed the parts.
    if (!renderer_ || renderer_->Info().size() != posed_.size()) BuildGPUData(context);
    // Selection kind 1 is the root (info 0) and kind 2 is a joint info; a selected spring
    // highlights no part.
    const int selected = selKind_ == 1 ? 0 : selKind_ == 2 ? selInfo_ : -1;
    LDContentInfoArray& flags = renderer_->Info();
    for (size_t k = 0; k < posed_.size(); ++k) {
        flags[k].visible = posedVisible_[k] != 0;
        // Only instances owned by the selected info are highlighted, and only while showSelected
        // is set.
        flags[k].highlighted = showSelected && selected >= 0 && posedOwner_[k] == selected;
    }
    glMatrixMode(GL_MODELVIEW);
    // Info 0 is the root and has no joint, so the marker needs an index above 0. It is drawn at
    // the joint's rest frame with the to-point's definition.
    if (selKind_ == 2 && showJointOrientation && selInfo_ > 0)
        if (const TJoint* j = Info(selInfo_).Joint(); j && j->ToPoint()) {
            const TMatrix4 m = MatrixMultiply(Info(selInfo_).RestFrame(), view);
            glLoadMatrixd(m.m.data());
            DrawMarker(context, j->ToPoint()->PointDef(), 0, true, colours.markers);
        }
    switch (mode) {
    // Springs are drawn only in this mode.
    case TRenderMode::Full:
        renderer_->Draw(posed_, view, colours.colour16);
        DrawSprings(context, view);
        break;
    case TRenderMode::RecBoxed:
        // RecBoxed leaves the boxes to the renderer, one per posed instance, while Boxed draws one
        // box per joint info from its bounds.
        renderer_->DrawBoxes(posed_, view, colours.colour16);
        break;
    case TRenderMode::Boxed:
        for (const auto& info : infos_)
            if (info->visible_ && info->hasBox_) {
                const TMatrix4 m = MatrixMultiply(info->matrix_, view);
                glLoadMatrixd(m.m.data());
                DrawBox(context, info->lo_, info->hi_, colours.colour16);
            }
        break;
    case TRenderMode::Skeleton:
        for (int i = 0; i < InfoCount(); ++i)
            if (const TJointInfo& info = Info(i); info.visible_ && info.Part()) {
                const TMatrix4 m = MatrixMultiply(info.matrix_, view);
                info.Part()->DrawPoints(context, m, true, nullptr, nullptr, colours.markers);
                // Only the selected info's bones use the selected colour.
                info.Part()->DrawBones(context, m, nullptr, colours.boneNormal,
                                       i == selected ? colours.boneSelected : colours.boneNormal);
            }
        break;
    }
    // Later drawing starts again from the plain view matrix.
    glLoadMatrixd(view.m.data());
}

void TActorRenderHelperBase::DrawSprings(TOpenGLContext& context, const TMatrix4& view) {
    // A spring is drawn in the contrast colour when the selection is kind 3 with its index.
    for (size_t i = 0; i < springs_.size(); ++i)
        if (const TSpringInfo& s = springs_[i]; s.visible)
            if (const TSpring* spring = s.spring.As<TSpring>())
                DrawSpringMesh(
                    context, s.mesh, MatrixMultiply(s.matrix, view),
                    SpringColour(library_, spring->color, selKind_ == 3 && selInfo_ == static_cast<int>(i)));
    // Restores the model-view matrix that DrawSpringMesh replaced.
    glMatrixMode(GL_MODELVIEW);
    glLoadMatrixd(view.m.data());
}

TActorHit TActorRenderHelperBase::Pick(const TVec3& start, const TVec3& end, TRenderMode mode) {
    Pose();
    TActorHit hit;
    // Keeps the nearest non-negative distance. Hit kinds are 1 for the root, 2 for a joint info
    // and 3 for a spring.
    const auto keep = [&](int kind, int info, double d) {
        if (d >= 0 && (hit.distance < 0 || d < hit.distance)) hit = {kind, info, d};
    };
    if (mode == TRenderMode::Skeleton) {
        for (int i = 0; i < InfoCount(); ++i) {
            const TJointInfo& info = Info(i);
            if (!info.visible_ || !info.Part()) continue;
            // The ray is taken into part coordinates, where the points and bones are defined.
            TMatrix4 inverse = info.matrix_;
            if (!MatrixInvert(inverse)) continue;
            TVec3 a = start, b = end;
            MatrixTransformPoint(a, inverse);
            MatrixTransformPoint(b, inverse);
            // Part matrices keep lengths, so distances in part coordinates are distances here.
            keep(i == 0 ? 1 : 2, i, info.Part()->PickPoint(a, b, true).distance);
            keep(i == 0 ? 1 : 2, i, info.Part()->PickBone(a, b).distance);
        }
    } else {
        // Only visibility is set here; the posed instances are tested in actor coordinates.
        LDContentInfoArray flags(posed_.size());
        for (size_t k = 0; k < posed_.size(); ++k)
            flags[k].visible = posedVisible_[k] != 0;
        const TLDPickHit h = qv::Pick(posed_, flags, start, end);
        // The owning info decides the hit kind, with info 0 giving a root hit.
        if (h.index >= 0)
            keep(posedOwner_[static_cast<size_t>(h.index)] == 0 ? 1 : 2,
                 posedOwner_[static_cast<size_t>(h.index)], h.distance);
    }
    // Springs are picked in every mode, Skeleton included.
    for (size_t i = 0; i < springs_.size(); ++i)
        if (springs_[i].visible) keep(3, static_cast<int>(i), PickSpring(springs_[i], start, end));
    return hit;
}

} // namespace qv
