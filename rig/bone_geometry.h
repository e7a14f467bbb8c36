#pragma once
// The shape of a bone: an open octagonal prism along +X from point A, turned so that +X points at point
// B. Pure geometry, shared by drawing and picking.

#include "foundation/vector_math.h"

#include <array>
#include <vector>

namespace qv {

struct TBoneGeometry {
    double length = 0;
    TVec3D axis{0, 1, 0}; // of the rotation that turns +X onto B - A
    double angle = 0;     // degrees
    TMatrix4 rotation = MatrixIdentity();
    TVec3 centre{};              // the middle of the bone, in the part's coordinates
    std::vector<TVec3> vertices; // the prism's quads, four corners each, in the bone's own frame
    std::vector<TVec3> normals;  // one per corner (the side's normal)

    int QuadCount() const { return static_cast<int>(vertices.size() / 4); }
    // The bone's frame to the part's coordinates: the rotation, then the move to A.
    TMatrix4 Frame(const TVec3& a) const;
};

// The prism's cross-section corners (y, z), in order around the X axis.
inline constexpr std::array<std::array<float, 2>, 8> kBoneSection{
    {{-3, -1}, {-3, 1}, {-1, 3}, {1, 3}, {3, 1}, {3, -1}, {1, -3}, {-1, -3}}};

// The geometry of the bone from a to b. Two points that coincide give a bone of length 0 without
// rotation (the identity) and without mesh, so there is nothing to draw or hit.
TBoneGeometry ComputeBoneGeometry(const TVec3& a, const TVec3& b);

// The ray from `start` towards `end` (part coordinates) against the bone's quads: the distance from the
// start to the nearest hit in front of it, or -1.
double PickBoneGeometry(const TBoneGeometry& g, const TVec3& a, const TVec3& start, const TVec3& end);

} // namespace qv
