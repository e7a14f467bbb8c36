// Drawing and picking a part in a view: the model through the part renderer, the point markers and the
// bones. The view owns the instance list and the renderer (their GPU buffers belong to its context).

#include "app/config.h"
#include "ldraw/ld_materials.h"
#include "render/gl_api.h"
#include "render/marker_size.h"
#include "render/part_renderer.h"
#include "rig/part_markers.h"
#include "rig/parts.h"

namespace qv {

namespace {

// Copies the four channels one to one; no scaling or clamping is done.
TRGBA ToRGBA(const TColourF& c) {
    return {c.r, c.g, c.b, c.a};
}

// Markers of kind 0 for normal points and 1 for passive ones; kind 2 for every point while bones are
// edited.
int MarkerKind(const TPartPoint& p, bool boneMode) {
    return boneMode ? 2 : p.Passive() ? 1 : 0;
}

} // namespace

// Builds every marker and bone colour from the configuration's RGB settings. colour16 starts from
// nr16Color, and if a material table is given and has an entry 16, that entry's RGB replaces it
// with alpha 1. A null table or a missing entry keeps the configured colour.
TRigColours RigColoursOf(const TConfig& config, const TLDMaterials* materials) {
    TRigColours c;
    c.markers.xAxis = ToRGBA(ColourFromRGB(config.xAxisColor));
    c.markers.yAxis = ToRGBA(ColourFromRGB(config.yAxisColor));
    c.markers.zAxis = ToRGBA(ColourFromRGB(config.zAxisColor));
    c.markers.pointDef = ToRGBA(ColourFromRGB(config.pointDefColor));
    c.markers.boneNormal = ToRGBA(ColourFromRGB(config.pointDefBoneNormalColor));
    c.markers.bonePassive = ToRGBA(ColourFromRGB(config.pointDefBonePassiveColor));
    c.markers.boneSelected = ToRGBA(ColourFromRGB(config.pointDefBoneSelectedColor));
    c.boneNormal = ToRGBA(ColourFromRGB(config.boneNormalColor));
    c.boneSelected = ToRGBA(ColourFromRGB(config.boneSelectedColor));
    c.colour16 = ToRGBA(ColourFromRGB(config.nr16Color));
    if (materials)
        if (const TLDMaterial* m = materials->Find(16))
            c.colour16 = {m->colRGB.r, m->colRGB.g, m->colRGB.b, 1};
    return c;
}

// Nothing is drawn until the part's content is ready. Boxed draws a single box around all
// instances, RecBoxed lets the renderer draw per-instance boxes, and every other mode draws the
// instances through the renderer.
void TPart::Draw(TLDPartRenderer& renderer, const std::vector<TLDInstance>& list, const TMatrix4& view,
                 TRenderMode mode, const TRGBA& colour16) const {
    if (!contentReady_) return;
    switch (mode) {
    case TRenderMode::Boxed: {
        TVec3 lo, hi;
        // If InstancesBounds yields no bounds (it returns false), nothing is drawn.
        if (!InstancesBounds(list, lo, hi)) return;
        // DrawBox takes no view matrix, so the view is loaded into the fixed-function modelview
        // just before it.
        glMatrixMode(GL_MODELVIEW);
        glLoadMatrixd(view.m.data());
        DrawBox(renderer.Context(), lo, hi, colour16);
        return;
    }
    case TRenderMode::RecBoxed:
        renderer.DrawBoxes(list, view, colour16);
        return;
    default:
        renderer.Draw(list, view, colour16);
        return;
    }
}

void TPart::DrawPoints(TOpenGLContext& context, const TMatrix4& view, bool boneMode,
                       const TPartPoint* selected, const TPartPoint* hovered, const TMarkerColours& colours,
                       const TPartPoint* only) const {
    DrawPartPoints(*this, context, view, boneMode, selected, hovered, colours, only, 1);
}

// The view is loaded once before the loop. A marker is drawn full when its point is the selected
// or the hovered one, comparing by address, and the passive flag chooses both the marker kind and
// the last argument.
void DrawPartPoints(const TPart& part, TOpenGLContext& context, const TMatrix4& view, bool boneMode,
                    const TPartPoint* selected, const TPartPoint* hovered, const TMarkerColours& colours,
                    const TPartPoint* only, double markerScale) {
    if (!part.ContentReady()) return;
    glMatrixMode(GL_MODELVIEW);
    glLoadMatrixd(view.m.data());
    const TPartPoints& points = part.Points();
    for (int i = 0; i < points.Count(); ++i) {
        const TPartPoint& p = *points.At(i);
        // Compared by address, so a non-null `only` that is not in this part's list hides every
        // marker.
        if (only && &p != only) continue;
        const bool full = &p == selected || &p == hovered;
        DrawScaledMarker(context, p.PointDef(), MarkerKind(p, boneMode), full, colours, p.Passive(),
                         markerScale);
    }
}

// Each bone draws itself with the view, and the selected bone is found by pointer comparison. The
// modelview is loaded with the view afterwards, so later fixed-function drawing starts from the
// view whatever the bones left loaded.
void TPart::DrawBones(TOpenGLContext& context, const TMatrix4& view, const TPartBone* selected,
                      const TRGBA& normalColour, const TRGBA& selectedColour) const {
    if (!contentReady_) return;
    const TPartBones& bones = Bones();
    for (int i = 0; i < bones.Count(); ++i) {
        TPartBone* bone = bones.At(i);
        bone->Draw(context, view, bone == selected ? selectedColour : normalColour);
    }
    glMatrixMode(GL_MODELVIEW);
    glLoadMatrixd(view.m.data());
}

// Until the content is ready, a default hit is returned and Pick is not called.
TLDPickHit TPart::PickInstance(const std::vector<TLDInstance>& list, const LDContentInfoArray& info,
                               const TVec3& start, const TVec3& end) const {
    if (!contentReady_) return {};
    return Pick(list, info, start, end);
}

TPartPointHit TPart::PickPoint(const TVec3& start, const TVec3& end, bool boneMode,
                               const TPartPoint* only) const {
    return PickPartPoint(*this, start, end, boneMode, only, 1);
}

// Returns the point whose marker lies nearest along the start–end ray. A negative distance from
// PickScaledMarker is a miss, and a negative hit.distance means nothing found yet. The identity
// matrix means start and end must already be in the part's coordinates.
TPartPointHit PickPartPoint(const TPart& part, const TVec3& start, const TVec3& end, bool boneMode,
                            const TPartPoint* only, double markerScale) {
    TPartPointHit hit;
    if (!part.ContentReady()) return hit;
    const TPartPoints& points = part.Points();
    for (int i = 0; i < points.Count(); ++i) {
        TPartPoint* p = points.At(i);
        if (only && p != only) continue;
        const double d = PickScaledMarker(p->PointDef(), MarkerKind(*p, boneMode), p->Passive(), start, end,
                                          MatrixIdentity(), markerScale);
        // Strict < keeps the earlier point when two distances are equal.
        if (d >= 0 && (hit.distance < 0 || d < hit.distance)) hit = {p, d};
    }
    return hit;
}

// The same nearest-hit rule as for points: a negative distance is a miss, and on equal distances
// the earlier bone wins.
TPartBoneHit TPart::PickBone(const TVec3& start, const TVec3& end) const {
    TPartBoneHit hit;
    if (!contentReady_) return hit;
    const TPartBones& bones = Bones();
    for (int i = 0; i < bones.Count(); ++i) {
        const double d = bones.At(i)->Pick(start, end);
        if (d >= 0 && (hit.distance < 0 || d < hit.distance)) hit = {bones.At(i), d};
    }
    return hit;
}

// Places a suggestion point of instance n in the part's coordinates by applying that instance's
// transform; n is passed on to InstanceTransform without a check here.
TPointDef TPart::SuggestionPoint(const std::vector<TLDInstance>& list, int n,
                                 const TPointDef& suggestion) const {
    TPointDef placed;
    placed.AssignTransformed(suggestion, InstanceTransform(list, n));
    return placed;
}

} // namespace qv
