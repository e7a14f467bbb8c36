#pragma once
// Groups the faces of a part by place, so that the hidden ones of a part that shows can be left out:
// in a built model the studs of a brick sit inside the brick above and its tubes inside the brick
// below, and they hold most of its triangles. Faces larger than a stud (a brick's walls) form a group of
// their own, which is rarely hidden while the part shows; the others are split at the median of the
// longest side of their centres' box until each group is small.

#include "foundation/vector_math.h"

#include <cstdint>
#include <vector>

namespace qv {

// One face: its box and its triangles (a quad counts as two).
struct TFaceBox {
    TVec3 lo, hi;
    int triangles = 1;
};

// Measured on an orbit of a house in full detail: a third fewer triangles drawn, and fewer or more
// clusters (32 to 64 triangles each, 16 to 24 units for a wall) within a few per cent of these.
inline constexpr size_t kMaxClusters = 64;       // fits the mask of clusters drawn
inline constexpr int kClusterMinTriangles = 128; // smaller meshes stay whole
inline constexpr int kClusterTriangles = 64;     // a group is split while it has more
inline constexpr float kLargeFace = 24;          // part units: a face this long is a wall

struct TMeshClusters {
    std::vector<uint8_t> clusterOf; // per face
    std::vector<TVec3> lo, hi;      // per cluster: the box of its faces
};

// The clusters of the faces `faces`: one when there are fewer than kClusterMinTriangles triangles,
// never more than kMaxClusters; every cluster has at least one face (none without faces).
TMeshClusters ClusterFaces(const std::vector<TFaceBox>& faces);

} // namespace qv
