/*
 * Flattens a model's reference tree into a list of part instances and answers bounds and picking
 * queries on that list. PrepareForRendering first loads placeholders. It then walks the references
 * depth first on an explicit stack, composing each reference's matrix with its parent's and
 * passing colour 16 down as "inherit". Every part reached is optimised and appended. The other
 * functions only read the list: InstanceBoxCorners and InstancesBounds take part boxes or vertices
 * into model coordinates. Pick moves the ray into each part's coordinates, rejects by box, then
 * tests every face.
 */
#include "ldraw/ld_instances.h"

#include "foundation/ray_picking.h"
#include "ldraw/ld_library.h"
#include "ldraw/ld_log.h"
#include "ldraw/ld_optimise.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <unordered_set>
#include <utility>

namespace qv {

namespace {

// Loads placeholders until the tree below `model` holds none (a loaded file can add new ones).
void LoadPlaceholders(TLDContent& model) {
    // Collects the whole tree again after any pass in which an EnsureLoaded call returned true,
    // since a loaded file may add placeholders. It stops after a pass where none did, so
    // placeholders that keep failing end the loop.
    for (bool again = true; again;) {
        again = false;
        std::vector<TLDContent*> tree;
        model.CollectContents(tree, true);
        for (TLDContent* c : tree)
            if (c->Placeholder() && c->EnsureLoaded()) again = true;
    }
}

struct TWalkFrame {
    TLDContent* content;
    TMatrix4 matrix;
    int32_t colour;
    std::array<float, 4> rgba;
    // Index of the next reference of `content` to follow.
    size_t next = 0;
};

void Visit(TLDContent& c, std::unordered_set<TLDContent*>& visited) {
    // Each content gets ApplyMaterials and BoundsMin once, however often it is referenced; the
    // value BoundsMin returns is not kept here.
    if (!visited.insert(&c).second) return;
    c.ApplyMaterials();
    c.BoundsMin();
}

TVec3 Lerp(const TVec3& a, const TVec3& b, double t) {
    return {static_cast<float>(a.x + t * (b.x - a.x)), static_cast<float>(a.y + t * (b.y - a.y)),
            static_cast<float>(a.z + t * (b.z - a.z))};
}

} // namespace

void PrepareForRendering(TLDContent& model, std::vector<TLDInstance>& list, bool allContents) {
    LDLogFmt(llInfo, "Preparing LDraw file: \"%1\", dir: \"%2\". for rendering.", liOpen,
             {model.Name(), model.FolderText()});
    LoadPlaceholders(model);
    model.Library().RefreshDependants();
    list.clear();
    std::unordered_set<TLDContent*> visited, listed;
    auto addPart = [&](TLDContent& part, const TMatrix4& m, int32_t colour,
                       const std::array<float, 4>& rgba) {
        Visit(part, visited);
        Optimise(part);
        if (allContents) {
            // With `allContents`, each distinct part is listed once, at the identity with colour
            // 16, whatever the references say.
            if (!listed.insert(&part).second) return;
            list.push_back({&part, MatrixIdentity(), 16, {0, 0, 0, 1}, false});
            return;
        }
        // `mirrored` is set when the accumulated transform flips handedness.
        list.push_back({&part, m, colour, rgba, MatrixDeterminant(m) < 0});
    };
    Visit(model, visited);
    if (model.IsPart()) {
        addPart(model, MatrixIdentity(), 16, {0, 0, 0, 1});
        LDLog(llInfo, "Done.", liClose);
        return;
    }
    std::set<std::pair<const TLDContent*, size_t>> warned;
    // `onPath` holds the non-part contents on the current stack, and a reference back to one of
    // them is skipped. A sub-model reached through two different branches is still walked twice,
    // so its parts appear once per use.
    std::unordered_set<TLDContent*> onPath{&model};
    std::vector<TWalkFrame> stack{{&model, MatrixIdentity(), 16, {0, 0, 0, 1}}};
    while (!stack.empty()) {
        TWalkFrame& f = stack.back();
        if (f.next >= f.content->References().size()) {
            onPath.erase(f.content);
            stack.pop_back();
            continue;
        }
        const size_t i = f.next++;
        const LDRefRec& r = f.content->References()[i];
        if (!r.content) continue;
        // Each mirrored reference is logged once per (referrer, reference index), even when that
        // referrer is walked many times.
        if (MatrixDeterminant(r.matrix) < 0 && warned.insert({f.content, i}).second)
            LDLogFmt(
                llWarning,
                "Inverted part reference detected in part \"%1\" to part \"%2\", this is NOT supported and "
                "WILL mess up rendering.",
                liNone, {f.content->Name(), r.content->Name()});
        // Row vectors: the reference's matrix applies first, then the parent's. All values are
        // taken from `f` before the push below invalidates it.
        const TMatrix4 m = MatrixMultiply(r.matrix, f.matrix);
        // A reference of colour 16 inherits: under a frame of colour 4 it yields 4 together with
        // the frame's rgba.
        const int32_t colour = r.colour == 16 ? f.colour : r.colour;
        const std::array<float, 4> rgba = r.colour == 16 ? f.rgba : r.rgba;
        if (r.content->IsPart()) {
            addPart(*r.content, m, colour, rgba);
        } else if (onPath.insert(r.content).second) {
            Visit(*r.content, visited);
            stack.push_back({r.content, m, colour, rgba}); // invalidates f
        }
    }
    LDLog(llInfo, "Done.", liClose);
}

void RefreshInstanceColours(std::vector<TLDInstance>& list, TLDMaterials& materials) {
    for (TLDInstance& inst : list)
        if (inst.colour != 16)
            if (const TLDMaterial* m = materials.Lookup(static_cast<uint32_t>(inst.colour), true))
                inst.rgba = {m->colRGB.r, m->colRGB.g, m->colRGB.b, m->colRGB.a};
}

TMatrix4 InstanceTransform(const std::vector<TLDInstance>& list, int n) {
    if (n < 0 || n >= static_cast<int>(list.size())) return MatrixIdentity();
    return list[static_cast<size_t>(n)].matrix;
}

TVec3 InstanceCentre(const std::vector<TLDInstance>& list, int n) {
    if (n < 0 || n >= static_cast<int>(list.size())) return {};
    const TLDInstance& inst = list[static_cast<size_t>(n)];
    TVec3 c = inst.content->BoundsCentre();
    MatrixTransformPoint(c, inst.matrix);
    return c;
}

std::vector<TVec3> InstanceBoxCorners(const std::vector<TLDInstance>& list) {
    std::vector<TVec3> out;
    // Eight corners per instance; instances whose part has no vertices add nothing, so an empty
    // box does not enter the fit.
    out.reserve(list.size() * 8);
    for (const TLDInstance& inst : list) {
        if (inst.content->OptimisedData().vertices.empty()) continue;
        const TVec3 a = inst.content->BoundsMin(), b = inst.content->BoundsMax();
        for (int k = 0; k < 8; ++k) {
            // Bit 0 picks x from the max or the min, bit 1 picks y, and bit 2 picks z. For
            // example, k = 5 gives (b.x, a.y, b.z).
            TVec3 p{k & 1 ? b.x : a.x, k & 2 ? b.y : a.y, k & 4 ? b.z : a.z};
            MatrixTransformPoint(p, inst.matrix);
            out.push_back(p);
        }
    }
    return out;
}

bool InstancesBounds(const std::vector<TLDInstance>& list, TVec3& lo, TVec3& hi) {
    bool any = false;
    double l[3] = {0, 0, 0}, h[3] = {0, 0, 0};
    for (const TLDInstance& inst : list) {
        const TMatrix4& m = inst.matrix;
        for (const TVec3& v : inst.content->OptimisedData().vertices) {
            for (int c = 0; c < 3; ++c) {
                // Applies the row-vector transform in double, one coordinate at a time. `any`
                // makes the first vertex seed both l and h, so the starting zeros never count.
                const double x = v.x * m(0, c) + v.y * m(1, c) + v.z * m(2, c) + m(3, c);
                if (!any || x < l[c]) l[c] = x;
                if (!any || x > h[c]) h[c] = x;
            }
            any = true;
        }
    }
    // With no vertices at all, lo and hi both come out as zero.
    lo = {static_cast<float>(l[0]), static_cast<float>(l[1]), static_cast<float>(l[2])};
    hi = {static_cast<float>(h[0]), static_cast<float>(h[1]), static_cast<float>(h[2])};
    return any;
}

bool RayHitsBox(const TVec3& lo, const TVec3& hi, const TVec3& start, const TVec3& end, double& t) {
    const double s[3] = {start.x, start.y, start.z},
                 d[3] = {end.x - start.x, end.y - start.y, end.z - start.z};
    const double a[3] = {lo.x, lo.y, lo.z}, b[3] = {hi.x, hi.y, hi.z};
    double tNear = -INFINITY, tFar = INFINITY;
    for (int k = 0; k < 3; ++k) {
        // A ray parallel to this axis's slab misses unless its start lies between the slab's two
        // planes.
        if (d[k] == 0) {
            if (s[k] < a[k] || s[k] > b[k]) return false;
            continue;
        }
        // Slab method: t1 and t2 are where the line crosses the axis's two planes, and the box is
        // the span between the latest entry and the earliest exit. For example, start x = -1 with
        // d = 2 and box 0..1 gives t from 0.5 to 1.
        double t1 = (a[k] - s[k]) / d[k], t2 = (b[k] - s[k]) / d[k];
        if (t1 > t2) std::swap(t1, t2);
        tNear = std::max(tNear, t1);
        tFar = std::min(tFar, t2);
        if (tNear > tFar) return false;
    }
    // A box wholly behind the start misses; a start inside the box has tNear below zero and is
    // clamped to 0.
    if (tFar < 0) return false;
    t = std::max(tNear, 0.0);
    return true;
}

namespace {

// Tests one face (outline order) and keeps it when it is the nearest so far.
void TestFace(const TPluckerLine& ray, const TVec3* p, int n, const TVec3& ls, const TVec3& dir,
              const TLDInstance& inst, const TVec3& start, int index, TLDPickHit& best) {
    const bool hit =
        n == 3 ? RayHitsTriangle(ray, p[0], p[1], p[2]) : RayHitsQuad(ray, p[0], p[1], p[3], p[2]);
    if (!hit) return;
    std::optional<TVec3> at = LinePlaneIntersection(ls, dir, p[0], p[1], p[2]);
    // When the first three corners give no plane, the quad's other half (0, 2, 3) is tried.
    if (!at && n == 4) at = LinePlaneIntersection(ls, dir, p[0], p[2], p[3]);
    if (!at) return;
    if (Vec3Dot(Vec3Sub(*at, ls), dir) < 0) return; // behind the start of the ray
    TVec3 w = *at;
    MatrixTransformPoint(w, inst.matrix);
    // The distance is measured after the hit is moved back to model coordinates, so hits on
    // instances with different scales compare on one measure.
    const double d = Vec3Distance(start, w);
    if (best.distance < 0 || d < best.distance) best = {index, d, w};
}

} // namespace

TLDPickHit Pick(const std::vector<TLDInstance>& list, const LDContentInfoArray& info, const TVec3& start,
                const TVec3& end) {
    TLDPickHit best;
    for (size_t i = 0; i < list.size(); ++i) {
        // An `info` shorter than `list` leaves the remaining instances visible.
        if (i < info.size() && !info[i].visible) continue;
        const TLDInstance& inst = list[i];
        TMatrix4 inv = inst.matrix;
        // An instance whose transform cannot be inverted cannot be tested and is skipped.
        if (!MatrixInvert(inv)) continue;
        TVec3 ls = start, le = end;
        MatrixTransformPoint(ls, inv);
        MatrixTransformPoint(le, inv);
        double t = 0;
        if (!RayHitsBox(inst.content->BoundsMin(), inst.content->BoundsMax(), ls, le, t)) continue;
        TVec3 entry = Lerp(ls, le, t);
        MatrixTransformPoint(entry, inst.matrix);
        // If even the box entry is no nearer than the best hit so far, no face of this instance
        // can win.
        if (best.distance >= 0 && Vec3Distance(start, entry) >= best.distance) continue;
        const TPluckerLine ray = PluckerFromPoints(ls, le);
        const TVec3 dir = Vec3Sub(le, ls);
        const TLDOptimisedData& d = inst.content->OptimisedData();
        TVec3 p[4];
        // The `k + 2 < size` bound stops before a trailing partial triangle; the quad loop does
        // the same with `k + 3`.
        for (size_t k = 0; k + 2 < d.triIndices.size(); k += 3) {
            for (size_t j = 0; j < 3; ++j)
                p[j] = d.vertices[d.triIndices[k + j]];
            TestFace(ray, p, 3, ls, dir, inst, start, static_cast<int>(i), best);
        }
        for (size_t k = 0; k + 3 < d.quadIndices.size(); k += 4) {
            for (size_t j = 0; j < 4; ++j)
                p[j] = d.vertices[d.quadIndices[k + j]];
            TestFace(ray, p, 4, ls, dir, inst, start, static_cast<int>(i), best);
        }
    }
    return best;
}

} // namespace qv
