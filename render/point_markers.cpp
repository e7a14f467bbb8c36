/*
 * Builds one shared mesh for every point marker (three axis crosses cut into convex quads and
 * triangles, plus a bone handle) and draws or ray-picks sub-ranges of it. BuildMarkerMeshes fills
 * flat arrays of positions, normals and 16-bit indices, and records per kind and sub-mesh which
 * run of quads and triangles belongs to it. Drawing and picking both build the marker transform in
 * the same order (orientation, then position, with any scale applied first), so a pick hits
 * exactly what was drawn. WalkContents is the one traversal behind drawing, picking and locating
 * points below a content; its visitor decides per content whether to descend or stop.
 */
#include "render/point_markers.h"

#include "foundation/ray_picking.h"
#include "render/gl_api.h"
#include "render/marker_size.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <unordered_set>

namespace qv {

namespace {

using T2D = std::array<float, 2>;

// Adds points, sharing those equal within 0.00001 in position and normal.
struct TMeshBuilder {
    TMarkerMeshes& m;
    // A linear search over all points so far. Faces of different planes or facing get different
    // normals, so they only share points with faces lying the same way. Indices are 16-bit and
    // drawn as GL_UNSIGNED_SHORT, so the mesh must stay below 65536 distinct points.
    uint16_t Point(const TVec3& p, const TVec3& n) {
        for (size_t i = 0; i < m.positions.size(); ++i)
            if (Vec3SameWithin(m.positions[i], p, 0.00001) && Vec3SameWithin(m.normals[i], n, 0.00001))
                return static_cast<uint16_t>(i);
        m.positions.push_back(p);
        m.normals.push_back(n);
        return static_cast<uint16_t>(m.positions.size() - 1);
    }
    void Quad(const std::array<TVec3, 4>& p) {
        // One flat normal per face, taken from its first three corners.
        const TVec3 n = TriangleNormal(p[0], p[1], p[2]);
        for (const TVec3& v : p)
            m.quadIndices.push_back(Point(v, n));
    }
    void Triangle(const std::array<TVec3, 3>& p) {
        const TVec3 n = TriangleNormal(p[0], p[1], p[2]);
        for (const TVec3& v : p)
            m.triIndices.push_back(Point(v, n));
    }
    // Counts in faces, not indices: the ranges store face numbers and multiply by 4 or 3 when
    // indexing.
    int Quads() const { return static_cast<int>(m.quadIndices.size() / 4); }
    int Triangles() const { return static_cast<int>(m.triIndices.size() / 3); }
};

// The cross is drawn from one outline, 120 units across: positive arms end in arrow heads, negative
// arms in notched tails, around a 6 x 6 centre. Here it is cut into convex pieces along the u axis;
// the v arms are the same pieces with u and v swapped.
const std::array<T2D, 4> kPositiveShaft{{{3, -3}, {40, -3}, {40, 3}, {3, 3}}};
const std::array<T2D, 3> kHead{{{40, -10}, {60, 0}, {40, 10}}};
const std::array<std::array<T2D, 4>, 2> kNegativeQuads{{
    {{{-40, -3}, {-3, -3}, {-3, 3}, {-40, 3}}},     // shaft
    {{{-50, -10}, {-40, -3}, {-40, 3}, {-50, 10}}}, // tail
}};
const std::array<std::array<T2D, 3>, 2> kFins{{
    {{{-50, -10}, {-60, -10}, {-50, 0}}},
    {{{-50, 0}, {-60, 10}, {-50, 10}}},
}};
const std::array<T2D, 4> kCentre{{{-3, -3}, {3, -3}, {3, 3}, {-3, 3}}};

// The three planes of the crosses as (u axis, v axis).
const std::array<std::array<int, 2>, 3> kPlanes{{{0, 1}, {0, 2}, {1, 2}}};

// The coordinate on the axis outside the plane stays 0, so every piece lies flat in its plane
// through the origin.
TVec3 InPlane(const T2D& p, int plane, bool swap) {
    float c[3] = {0, 0, 0};
    c[kPlanes[static_cast<size_t>(plane)][0]] = swap ? p[1] : p[0];
    c[kPlanes[static_cast<size_t>(plane)][1]] = swap ? p[0] : p[1];
    return {c[0], c[1], c[2]};
}

template <size_t N> std::array<TVec3, N> Piece(const std::array<T2D, N>& p, int plane, bool swap) {
    std::array<TVec3, N> out;
    for (size_t i = 0; i < N; ++i)
        out[i] = InPlane(p[i], plane, swap);
    // Swapping u and v mirrors the piece; keep the outline's turning sense.
    if (swap) std::reverse(out.begin(), out.end());
    return out;
}

// One axis: its arms in the two planes that contain it.
void AddAxis(TMeshBuilder& b, int axis, TMarkerMeshes::TRange& full, TMarkerMeshes::TRange& positive) {
    // Each axis occurs in exactly two of the three planes: axis 0 as u in planes 0 and 1, axis 1
    // as v in plane 0 and u in plane 2, axis 2 as v in planes 1 and 2.
    std::vector<std::pair<int, bool>> uses; // (plane, axis is the plane's v axis)
    for (int p = 0; p < 3; ++p)
        for (int k = 0; k < 2; ++k)
            if (kPlanes[static_cast<size_t>(p)][static_cast<size_t>(k)] == axis) uses.push_back({p, k == 1});
    full.quadStart = b.Quads();
    full.triStart = b.Triangles();
    for (auto [plane, swap] : uses) {
        b.Quad(Piece(kPositiveShaft, plane, swap));
        b.Triangle(Piece(kHead, plane, swap));
    }
    // The positive arms are added first so that they form a prefix of the axis's full range: kind
    // 1 uses this prefix. Per axis that is 2 quads and 2 triangles, and the full range ends with 2
    // + 2 x 2 = 6 quads and 6 triangles.
    positive = {full.quadStart, b.Quads() - full.quadStart, full.triStart, b.Triangles() - full.triStart};
    for (auto [plane, swap] : uses) {
        for (const auto& q : kNegativeQuads)
            b.Quad(Piece(q, plane, swap));
        for (const auto& t : kFins)
            b.Triangle(Piece(t, plane, swap));
    }
    full.quadCount = b.Quads() - full.quadStart;
    full.triCount = b.Triangles() - full.triStart;
}

TRGBA Half(const TRGBA& c) {
    return {c[0] * 0.5f, c[1] * 0.5f, c[2] * 0.5f, c[3]};
}

// Walks `top` and the contents below it with their accumulated transforms, skipping a reference to a
// content on the current path. `visit` answers 0 to skip the content's references, 1 to walk them and
// 2 to end the walk.
template <class F> void WalkContents(TLDContent& top, const TMatrix4& matrix, F&& visit) {
    struct TFrame {
        TLDContent* content;
        TMatrix4 matrix;
        size_t next = 0;
    };
    // A first answer of 0 or 2 ends the walk before any reference is looked at.
    const int first = visit(top, matrix);
    if (first != 1) return;
    // Only the current path is tracked, so a content referenced along two different paths is
    // visited once per path, while a reference back to an ancestor is skipped.
    std::unordered_set<TLDContent*> onPath{&top};
    std::vector<TFrame> stack{{&top, matrix}};
    while (!stack.empty()) {
        TFrame& f = stack.back();
        // All references of this frame done: leave the content so that it may be visited again by
        // another path.
        if (f.next >= f.content->References().size()) {
            onPath.erase(f.content);
            stack.pop_back();
            continue;
        }
        const LDRefRec& r = f.content->References()[f.next++];
        if (!r.content || onPath.count(r.content)) continue;
        // The reference's own matrix is applied first, then the accumulated one of the content
        // holding it.
        const TMatrix4 m = MatrixMultiply(r.matrix, f.matrix);
        const int answer = visit(*r.content, m);
        if (answer == 2) return;
        if (answer == 1) {
            onPath.insert(r.content);
            stack.push_back({r.content, m}); // invalidates f
        }
    }
}

// Tests one face (outline order, marker coordinates) and keeps it when it is the nearest so far.
bool FaceHit(const TPluckerLine& ray, const TVec3* p, int n, const TVec3& ls, const TVec3& dir, TVec3& at) {
    // Both the ray test and the plane intersection work in marker coordinates; callers map `at`
    // back themselves.
    const bool hit =
        n == 3 ? RayHitsTriangle(ray, p[0], p[1], p[2]) : RayHitsQuad(ray, p[0], p[1], p[3], p[2]);
    if (!hit) return false;
    std::optional<TVec3> where = LinePlaneIntersection(ls, dir, p[0], p[1], p[2]);
    // When the first three corners give no plane intersection, the quad's other triangle is tried.
    if (!where && n == 4) where = LinePlaneIntersection(ls, dir, p[0], p[2], p[3]);
    // `dir` need not be unit length: only the sign of the dot product matters here.
    if (!where || Vec3Dot(Vec3Sub(*where, ls), dir) < 0) return false; // parallel, or behind the start
    at = *where;
    return true;
}

} // namespace

TMarkerMeshes BuildMarkerMeshes() {
    TMarkerMeshes m;
    TMeshBuilder b{m};
    for (int axis = 0; axis < 3; ++axis)
        AddAxis(b, axis, m.ranges[0][static_cast<size_t>(axis)], m.ranges[1][static_cast<size_t>(axis)]);
    // Three centre squares, one per plane, shared by kinds 0 and 1 as sub-mesh 3, so both draw the
    // centre in the point colour.
    TMarkerMeshes::TRange centre{b.Quads(), 0, b.Triangles(), 0};
    for (int plane = 0; plane < 3; ++plane)
        b.Quad(Piece(kCentre, plane, false));
    centre.quadCount = b.Quads() - centre.quadStart;
    m.ranges[0][3] = m.ranges[1][3] = centre;

    // The bone handle: a square prism of quads closed by a pyramid of triangles at each end.
    TMarkerMeshes::TRange bone{b.Quads(), 0, b.Triangles(), 0};
    // The prism runs along z from -h to h with half-width r, and the pyramids reach to ±tip.
    const float r = 4, h = 4, tip = 10;
    const T2D ring[4] = {{-r, -r}, {r, -r}, {r, r}, {-r, r}};
    for (int i = 0; i < 4; ++i) {
        const T2D& a = ring[i];
        const T2D& c = ring[(i + 1) % 4];
        b.Quad({TVec3{a[0], a[1], -h}, TVec3{c[0], c[1], -h}, TVec3{c[0], c[1], h}, TVec3{a[0], a[1], h}});
    }
    for (int i = 0; i < 4; ++i) {
        const T2D& a = ring[i];
        const T2D& c = ring[(i + 1) % 4];
        b.Triangle({TVec3{a[0], a[1], h}, TVec3{c[0], c[1], h}, TVec3{0, 0, tip}});
        // The bottom triangle takes its base corners in reverse order, so its normal points away
        // from the prism as the top one's does.
        b.Triangle({TVec3{c[0], c[1], -h}, TVec3{a[0], a[1], -h}, TVec3{0, 0, -tip}});
    }
    bone.quadCount = b.Quads() - bone.quadStart;
    bone.triCount = b.Triangles() - bone.triStart;
    m.ranges[2][0] = bone;
    return m;
}

const TMarkerMeshes& MarkerMeshes() {
    // A function-local static: built on the first call and shared by every later draw and pick.
    static const TMarkerMeshes meshes = BuildMarkerMeshes();
    return meshes;
}

TMatrix4 MarkerMatrix(const TPointDef& point, int kind, bool passive) {
    return ScaledMarkerMatrix(point, kind, passive, 1);
}

TMatrix4 ScaledMarkerMatrix(const TPointDef& point, int kind, bool passive, double scale) {
    const TVec3& p = point.Position();
    TMatrix4 m = MatrixTranslation(p.x, p.y, p.z);
    // Scale is applied before orientation and position, so the marker grows about its own origin;
    // DrawScaledMarker issues glTranslated, glMultMatrixd and glScaled in the same order for the
    // same result.
    if (kind != 2 && !passive) m = MatrixMultiply(point.Orientation(), m);
    if (scale != 1) {
        TMatrix4 s = MatrixIdentity();
        s.m[0] = s.m[5] = s.m[10] = scale;
        m = MatrixMultiply(s, m);
    }
    return m;
}

double WorldPerPixel(const TMatrix4& projection, const TMatrix4& modelView, int width, const TVec3D& at) {
    // One unit along the world direction that runs to the right on the screen.
    const TVec3D right{modelView.m[0], modelView.m[4], modelView.m[8]};
    const double length = std::sqrt(right.x * right.x + right.y * right.y + right.z * right.z);
    if (length <= 0 || width <= 0) return 0;
    const TMatrix4 all = MatrixMultiply(modelView, projection);
    TVec3D a = at, b{at.x + right.x / length, at.y + right.y / length, at.z + right.z / length};
    if (!MatrixTransformPoint(a, all) || !MatrixTransformPoint(b, all)) return 0;
    // Normalized device x spans 2 across `width` pixels. Example: a unit step moving x by 0.01 on
    // an 800-pixel view covers 4 pixels, giving 0.25 world units per pixel.
    const double pixels = std::abs(b.x - a.x) / 2 * width;
    // Zero (unknown) also comes back for a degenerate model-view, a zero width or a point the
    // transform cannot project; MarkerScaleFor then keeps the scale at 1.
    return pixels > 0 ? 1 / pixels : 0;
}

double MarkerScaleFor(double worldPerPixel, double pixels) {
    // The cross's outline reaches 60 units either way.
    return worldPerPixel > 0 ? worldPerPixel * pixels / 120 : 1;
}

void DrawMarker(TOpenGLContext& context, const TPointDef& point, int kind, bool selected,
                const TMarkerColours& colours, bool passive) {
    DrawScaledMarker(context, point, kind, selected, colours, passive, 1);
}

void DrawScaledMarker(TOpenGLContext& context, const TPointDef& point, int kind, bool selected,
                      const TMarkerColours& colours, bool passive, double scale) {
    // An unknown kind is drawn as the full cross rather than indexing past the ranges.
    if (kind < 0 || kind >= kMarkerKinds) kind = 0;
    const TMarkerMeshes& mm = MarkerMeshes();
    // The marker pieces are single flat faces, so both sides must be drawn and lit.
    context.SetTwoSided(true);
    // The pointers below are addresses in system memory, which GL only reads that way with no
    // buffer bound.
    context.UnbindBuffers();
    glMatrixMode(GL_MODELVIEW);
    // The pushed matrix restores the caller's model-view, so DrawPointDefs can draw several
    // markers under one loaded matrix.
    glPushMatrix();
    const TVec3& p = point.Position();
    glTranslated(p.x, p.y, p.z);
    if (kind != 2 && !passive) glMultMatrixd(point.Orientation().m.data());
    const bool scaled = scale != 1;
    if (scaled) {
        glScaled(scale, scale, scale);
        glEnable(GL_RESCALE_NORMAL); // the lighting keeps unit normals
    }
    glVertexPointer(3, GL_FLOAT, 0, mm.positions.data());
    glNormalPointer(GL_FLOAT, 0, mm.normals.data());
    const std::array<TRGBA, 4> axes{colours.xAxis, colours.yAxis, colours.zAxis, colours.pointDef};
    for (int s = 0; s < TMarkerMeshes::SubMeshes(kind); ++s) {
        TRGBA c;
        if (kind == 2)
            c = selected ? colours.boneSelected : passive ? colours.bonePassive : colours.boneNormal;
        else
            c = selected ? axes[static_cast<size_t>(s)] : Half(axes[static_cast<size_t>(s)]);
        glColor4f(c[0], c[1], c[2], c[3]);
        const TMarkerMeshes::TRange& r = mm.ranges[static_cast<size_t>(kind)][static_cast<size_t>(s)];
        if (r.quadCount > 0)
            glDrawElements(GL_QUADS, r.quadCount * 4, GL_UNSIGNED_SHORT,
                           mm.quadIndices.data() + static_cast<size_t>(r.quadStart) * 4);
        if (r.triCount > 0)
            glDrawElements(GL_TRIANGLES, r.triCount * 3, GL_UNSIGNED_SHORT,
                           mm.triIndices.data() + static_cast<size_t>(r.triStart) * 3);
    }
    if (scaled) glDisable(GL_RESCALE_NORMAL);
    glPopMatrix();
}

void DrawPointDefs(TOpenGLContext& context, TLDContent& content, const TMatrix4& matrix,
                   const TPointDef* selected, bool onlySelected, const TMarkerColours& colours,
                   const TPointDefCutoff& cutoff) {
    glMatrixMode(GL_MODELVIEW);
    WalkContents(content, matrix, [&](TLDContent& c, const TMatrix4& m) {
        bool walkOn = true;
        // Each content's accumulated matrix is loaded only when it has points to draw.
        if (c.PointDefCount() > 0) glLoadMatrixd(m.m.data());
        for (int i = 0; i < c.PointDefCount(); ++i) {
            const TPointDef* p = c.PointDef(i);
            // With `onlySelected` but no point selected, every point is still drawn.
            if (onlySelected && selected && p != selected) continue;
            DrawMarker(context, *p, 0, p == selected, colours);
            // Any drawn point answering true stops the walk below this content, but the content's
            // remaining points are still drawn; a point skipped by the filter above never triggers
            // the cutoff.
            if (cutoff && cutoff(*p)) walkOn = false;
        }
        return walkOn ? 1 : 0;
    });
    // Leaves the model-view as the caller passed it in, whatever the walk loaded last.
    glLoadMatrixd(matrix.m.data());
}

void PickPointDefs(TLDContent& content, const TVec3& start, const TVec3& end, const TMatrix4& matrix,
                   TPointDefHit& hit, const TPointDef* only) {
    const TMarkerMeshes& mm = MarkerMeshes();
    WalkContents(content, matrix, [&](TLDContent& c, const TMatrix4& m) {
        for (int i = 0; i < c.PointDefCount(); ++i) {
            TPointDef* p = c.PointDef(i);
            if (only && p != only) continue;
            const TMatrix4 local = MatrixMultiply(MarkerMatrix(*p, 0, false), m);
            TMatrix4 inv = local;
            // A singular transform leaves the point unpickable rather than failing the walk.
            if (!MatrixInvert(inv)) continue;
            TVec3 ls = start, le = end;
            MatrixTransformPoint(ls, inv);
            MatrixTransformPoint(le, inv);
            const TPluckerLine ray = PluckerFromPoints(ls, le);
            const TVec3 dir = Vec3Sub(le, ls);
            auto keep = [&](const TVec3* face, int n) {
                TVec3 at;
                if (!FaceHit(ray, face, n, ls, dir, at)) return;
                // The hit is taken back to the caller's coordinates so distances from different
                // points and contents compare.
                MatrixTransformPoint(at, local);
                const double d = Vec3Distance(start, at);
                if (hit.distance >= 0 && d >= hit.distance) return;
                hit.point = p;
                hit.content = &c;
                hit.distance = d;
                hit.at = at;
                hit.matrix = m;
            };
            // Always the kind 0 marker: all four sub-meshes of the full cross, as DrawPointDefs
            // draws it.
            for (const TMarkerMeshes::TRange& r : mm.ranges[0]) {
                TVec3 face[4];
                for (int q = r.quadStart; q < r.quadStart + r.quadCount; ++q) {
                    for (size_t j = 0; j < 4; ++j)
                        face[j] = mm.positions[mm.quadIndices[static_cast<size_t>(q) * 4 + j]];
                    keep(face, 4);
                }
                for (int t = r.triStart; t < r.triStart + r.triCount; ++t) {
                    for (size_t j = 0; j < 3; ++j)
                        face[j] = mm.positions[mm.triIndices[static_cast<size_t>(t) * 3 + j]];
                    keep(face, 3);
                }
            }
        }
        // Picking always descends, so every point below `content` is tested.
        return 1;
    });
}

double PickMarker(const TPointDef& point, int kind, bool passive, const TVec3& start, const TVec3& end,
                  const TMatrix4& matrix) {
    return PickScaledMarker(point, kind, passive, start, end, matrix, 1);
}

double PickScaledMarker(const TPointDef& point, int kind, bool passive, const TVec3& start, const TVec3& end,
                        const TMatrix4& matrix, double scale) {
    if (kind < 0 || kind >= kMarkerKinds) kind = 0;
    const TMarkerMeshes& mm = MarkerMeshes();
    const TMatrix4 local = MatrixMultiply(ScaledMarkerMatrix(point, kind, passive, scale), matrix);
    TMatrix4 inv = local;
    // -1 both for a singular transform and for a ray that misses.
    if (!MatrixInvert(inv)) return -1;
    TVec3 ls = start, le = end;
    MatrixTransformPoint(ls, inv);
    MatrixTransformPoint(le, inv);
    const TPluckerLine ray = PluckerFromPoints(ls, le);
    const TVec3 dir = Vec3Sub(le, ls);
    double best = -1;
    auto keep = [&](const TVec3* face, int n) {
        TVec3 at;
        if (!FaceHit(ray, face, n, ls, dir, at)) return;
        MatrixTransformPoint(at, local);
        const double d = Vec3Distance(start, at);
        if (best < 0 || d < best) best = d;
    };
    for (int s = 0; s < TMarkerMeshes::SubMeshes(kind); ++s) {
        const TMarkerMeshes::TRange& r = mm.ranges[static_cast<size_t>(kind)][static_cast<size_t>(s)];
        TVec3 face[4];
        for (int q = r.quadStart; q < r.quadStart + r.quadCount; ++q) {
            for (size_t j = 0; j < 4; ++j)
                face[j] = mm.positions[mm.quadIndices[static_cast<size_t>(q) * 4 + j]];
            keep(face, 4);
        }
        for (int t = r.triStart; t < r.triStart + r.triCount; ++t) {
            for (size_t j = 0; j < 3; ++j)
                face[j] = mm.positions[mm.triIndices[static_cast<size_t>(t) * 3 + j]];
            keep(face, 3);
        }
    }
    return best;
}

bool PointDefTransform(TLDContent& content, const TPointDef& point, TMatrix4& out) {
    out = MatrixIdentity();
    bool found = false;
    WalkContents(content, MatrixIdentity(), [&](TLDContent& c, const TMatrix4& m) {
        for (int i = 0; i < c.PointDefCount(); ++i)
            if (c.PointDef(i) == &point) {
                out = m;
                found = true;
                // The first content holding the point in depth-first order gives the transform,
                // and the whole walk stops; the match is by address.
                return 2;
            }
        return 1;
    });
    return found;
}

} // namespace qv
