/*
 * Groups a mesh's faces, given as bounding boxes with triangle counts, into clusters and returns
 * each face's cluster index and each cluster's box. A mesh under kClusterMinTriangles stays in one
 * cluster. Otherwise faces longer than kLargeFace form one group that is never split. The rest are
 * halved at the median of their centres along the widest axis until kMaxClusters groups exist or
 * none is too big.
 */
#include "render/mesh_clusters.h"

#include <algorithm>
#include <numeric>

namespace qv {

namespace {

float Axis(const TVec3& v, int axis) {
    return axis == 0 ? v.x : axis == 1 ? v.y : v.z;
}

TVec3 Centre(const TFaceBox& f) {
    return {(f.lo.x + f.hi.x) / 2, (f.lo.y + f.hi.y) / 2, (f.lo.z + f.hi.z) / 2};
}

float LongestSide(const TFaceBox& f) {
    return std::max({f.hi.x - f.lo.x, f.hi.y - f.lo.y, f.hi.z - f.lo.z});
}

} // namespace

TMeshClusters ClusterFaces(const std::vector<TFaceBox>& faces) {
    TMeshClusters out;
    // Every face starts in cluster 0; empty input returns this map with no boxes.
    out.clusterOf.assign(faces.size(), 0);
    if (faces.empty()) return out;
    const int total = std::accumulate(faces.begin(), faces.end(), 0,
                                      [](int n, const TFaceBox& f) { return n + f.triangles; });
    std::vector<std::vector<uint32_t>> groups;
    if (total < kClusterMinTriangles) {
        groups.emplace_back(faces.size());
        std::iota(groups.back().begin(), groups.back().end(), 0u);
    } else {
        std::vector<uint32_t> large, small;
        for (uint32_t i = 0; i < faces.size(); ++i)
            (LongestSide(faces[i]) > kLargeFace ? large : small).push_back(i);
        const size_t firstSmall = large.empty() ? 0 : 1; // the walls are never split
        if (!large.empty()) groups.push_back(std::move(large));
        if (!small.empty()) groups.push_back(std::move(small));
        auto trianglesOf = [&](const std::vector<uint32_t>& g) {
            int n = 0;
            for (const uint32_t i : g)
                n += faces[i].triangles;
            return n;
        };
        // Split the biggest splittable group of small faces until all are small enough or the
        // clusters run out.
        while (groups.size() < kMaxClusters) {
            size_t pick = groups.size();
            // Only a group holding more than kClusterTriangles triangles and more than one face
            // can be split; the largest one wins, and on a tie the earlier group.
            int most = kClusterTriangles;
            for (size_t g = firstSmall; g < groups.size(); ++g)
                if (const int n = trianglesOf(groups[g]); n > most && groups[g].size() > 1) {
                    most = n;
                    pick = g;
                }
            if (pick == groups.size()) break;
            std::vector<uint32_t>& g = groups[pick];
            // The box is taken over face centres, not face boxes, because the split below orders
            // faces by centre.
            TVec3 lo = Centre(faces[g[0]]), hi = lo;
            for (const uint32_t i : g) {
                const TVec3 c = Centre(faces[i]);
                lo = {std::min(lo.x, c.x), std::min(lo.y, c.y), std::min(lo.z, c.z)};
                hi = {std::max(hi.x, c.x), std::max(hi.y, c.y), std::max(hi.z, c.z)};
            }
            int axis = 0;
            for (int a = 1; a < 3; ++a)
                if (Axis(hi, a) - Axis(lo, a) > Axis(hi, axis) - Axis(lo, axis)) axis = a;
            if (Axis(hi, axis) - Axis(lo, axis) <= 0) break; // every centre in one place
            const auto middle = g.begin() + static_cast<ptrdiff_t>(g.size() / 2);
            // nth_element puts the median at `middle` with no larger centre before it, so the
            // lower half keeps g.size() / 2 faces; 5 faces split into 2 and 3.
            std::nth_element(g.begin(), middle, g.end(), [&](uint32_t a, uint32_t b) {
                return Axis(Centre(faces[a]), axis) < Axis(Centre(faces[b]), axis);
            });
            std::vector<uint32_t> upper(middle, g.end());
            g.erase(middle, g.end());
            groups.push_back(std::move(upper));
        }
    }
    for (size_t g = 0; g < groups.size(); ++g) {
        // Cluster boxes span the full face boxes, seeded from the first face; no group is empty,
        // since only non-empty lists are pushed and a split needs at least two faces.
        TVec3 lo = faces[groups[g][0]].lo, hi = faces[groups[g][0]].hi;
        for (const uint32_t i : groups[g]) {
            // A face's cluster index is its group's position in `groups`.
            out.clusterOf[i] = static_cast<uint8_t>(g);
            const TFaceBox& f = faces[i];
            lo = {std::min(lo.x, f.lo.x), std::min(lo.y, f.lo.y), std::min(lo.z, f.lo.z)};
            hi = {std::max(hi.x, f.hi.x), std::max(hi.y, f.hi.y), std::max(hi.z, f.hi.z)};
        }
        out.lo.push_back(lo);
        out.hi.push_back(hi);
    }
    return out;
}

} // namespace qv
