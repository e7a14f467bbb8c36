/*
 * Builds a coarser copy of a flattened mesh by rounding every vertex to a cubic grid of `step`
 * units. TSnapper rounds all input vertices once, up front. SnapMeshToGrid then walks the batches
 * in order. It keeps triangles whose three corners stay apart and quads that keep four distinct
 * corners, turns a quad with exactly one collapsed side into a triangle, and drops the rest.
 * Surviving corners are shared again through TSnapper::Pair, so the output arrays hold only the
 * (grid point, normal) pairs some face uses. The result replaces `mesh`.
 */
#include "ldraw/ld_grid_snap.h"

#include "ldraw/ld_mesh.h"

#include <cmath>
#include <cstring>
#include <unordered_map>
#include <vector>

namespace qv {

namespace {

struct TGridPoint {
    int32_t x, y, z;
    bool operator==(const TGridPoint&) const = default;
};

// A snapped corner: its grid point and the normal it had, so faces keep their own shading.
struct TSnappedPair {
    TGridPoint p;
    TVec3 n;
    // Normals are compared bit for bit, which matches TPairHash hashing their raw bits, so equal
    // pairs always hash equally; 0.0 and -0.0 therefore make different pairs.
    bool operator==(const TSnappedPair& o) const { return p == o.p && std::memcmp(&n, &o.n, sizeof n) == 0; }
};

struct TPairHash {
    size_t operator()(const TSnappedPair& s) const {
        uint32_t bits[3];
        std::memcpy(bits, &s.n, sizeof bits);
        // Mixes the three grid coordinates with fixed multipliers and XOR, then folds in the three
        // normal words one after another.
        size_t h = static_cast<uint32_t>(s.p.x) * 73856093u ^ static_cast<uint32_t>(s.p.y) * 19349663u ^
                   static_cast<uint32_t>(s.p.z) * 83492791u;
        for (uint32_t b : bits)
            h = h * 31 + b;
        return h;
    }
};

class TSnapper {
public:
    TSnapper(const TLDOptimisedData& in, float step) : in_(in), step_(step) {
        points_.reserve(in.vertices.size());
        for (const TVec3& v : in.vertices)
            points_.push_back({Cell(v.x), Cell(v.y), Cell(v.z)});
    }
    const TGridPoint& Point(uint32_t i) const { return points_[i]; }
    // The index of corner `i` in the snapped mesh (pairs are shared again after snapping).
    uint32_t Pair(uint32_t i, TLDOptimisedData& out) {
        const TSnappedPair key{points_[i], in_.normals[i]};
        // The next output index is offered as the value and kept only when the pair is new; the
        // vertex is then appended right away, so that index names it.
        auto [it, fresh] = index_.try_emplace(key, static_cast<uint32_t>(out.vertices.size()));
        if (fresh) {
            out.vertices.push_back({key.p.x * step_, key.p.y * step_, key.p.z * step_});
            out.normals.push_back(key.n);
        }
        return it->second;
    }

private:
    // Rounds to the nearest cell, with halves going away from zero. With step 0.5, 1.3 gives cell
    // 3 (1.5 once scaled back in Pair), and -1.25 gives -3 (-1.5).
    int32_t Cell(float v) const { return static_cast<int32_t>(std::lround(v / step_)); }
    const TLDOptimisedData& in_;
    float step_;
    std::vector<TGridPoint> points_;
    std::unordered_map<TSnappedPair, uint32_t, TPairHash> index_;
};

} // namespace

void SnapMeshToGrid(TLDOptimisedData& mesh, float step) {
    TSnapper s(mesh, step);
    TLDOptimisedData out;
    out.certifiedBatches = 0;
    auto emitTri = [&](uint32_t a, uint32_t b, uint32_t c) {
        for (uint32_t i : {a, b, c})
            out.triIndices.push_back(s.Pair(i, out));
    };
    // Each batch's ranges are rewritten to point into `out`, numbered from where `out` stood
    // before the batch.
    for (size_t bi = 0; bi < mesh.batches.size(); ++bi) {
        TLDBatch b = UnpackBatch(mesh.batches[bi]);
        const auto tri0 = static_cast<int32_t>(out.triIndices.size() / 3);
        const auto quad0 = static_cast<int32_t>(out.quadIndices.size() / 4);
        for (int32_t t = b.triStart; t < b.triStart + b.triCount; ++t) {
            const uint32_t* c = &mesh.triIndices[static_cast<size_t>(t) * 3];
            const TGridPoint &p0 = s.Point(c[0]), &p1 = s.Point(c[1]), &p2 = s.Point(c[2]);
            // A triangle survives only if all three corners land on different grid points.
            if (!(p0 == p1) && !(p1 == p2) && !(p0 == p2)) emitTri(c[0], c[1], c[2]);
        }
        for (int32_t q = b.quadStart; q < b.quadStart + b.quadCount; ++q) {
            const uint32_t* c = &mesh.quadIndices[static_cast<size_t>(q) * 4];
            bool same[4]; // corner k meets corner k+1
            int joined = 0;
            for (int k = 0; k < 4; ++k)
                joined += (same[k] = s.Point(c[k]) == s.Point(c[(k + 1) % 4])) ? 1 : 0;
            // A quad whose opposite corners meet has no area left. This runs before the side
            // count, so such quads are never turned into triangles.
            if (s.Point(c[0]) == s.Point(c[2]) || s.Point(c[1]) == s.Point(c[3])) continue; // folded
            // Only zero or one collapsed side is kept; with two or more the quad falls through
            // both branches and is dropped.
            if (joined == 0) {
                for (int k = 0; k < 4; ++k)
                    out.quadIndices.push_back(s.Pair(c[k], out));
            } else if (joined == 1) {
                int k = 0;
                while (!same[k])
                    ++k;
                // Corner k+1 sits on corner k: the other three make the face.
                emitTri(c[(k + 1) % 4], c[(k + 2) % 4], c[(k + 3) % 4]);
            }
        }
        b.triStart = tri0;
        b.triCount = static_cast<int32_t>(out.triIndices.size() / 3) - tri0;
        b.quadStart = quad0;
        b.quadCount = static_cast<int32_t>(out.quadIndices.size() / 4) - quad0;
        if (b.triCount + b.quadCount == 0) continue;
        // The first `certifiedBatches` input batches are the certified ones. Order is kept and
        // only empty batches are skipped, so the surviving certified batches stay at the front of
        // `out` and are counted.
        if (static_cast<int32_t>(bi) < mesh.certifiedBatches) ++out.certifiedBatches;
        out.batches.push_back(PackBatch(b));
    }
    mesh = std::move(out);
}

} // namespace qv
