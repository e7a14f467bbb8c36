#pragma once
// Intersection tests for picking: a ray (a line in Plücker coordinates) against triangles and quads, and
// lines against planes.

#include "foundation/vector_math.h"

#include <array>
#include <optional>

namespace qv {

struct TPluckerLine {
    std::array<double, 6> p{};
};

// The line through a and b.
TPluckerLine PluckerFromPoints(const TVec3& a, const TVec3& b);
// Permuted inner product: its sign tells on which side of l1 the line l2 passes; 0 when they meet.
double PluckerSide(const TPluckerLine& l1, const TPluckerLine& l2);

// The ray passes on the same side of every edge, in either orientation of the polygon.
bool RayHitsTriangle(const TPluckerLine& ray, const TVec3& a, const TVec3& b, const TVec3& c);
// The quad's outline runs a, b, d, c (strip order), so its edges are (a, b), (b, d), (d, c), (c, a).
bool RayHitsQuad(const TPluckerLine& ray, const TVec3& a, const TVec3& b, const TVec3& c, const TVec3& d);

// Neither triangle (a, b, d) and (b, c, d) is degenerate and their normals agree within 0.25.
bool IsPlanarQuad(const TVec3& a, const TVec3& b, const TVec3& c, const TVec3& d);

// Where the line through p with direction dir meets the plane through q with normal n (any length, any
// sign). Nothing when the line is parallel to the plane (or lies in it) or the normal is zero.
std::optional<TVec3> LinePlaneIntersection(const TVec3& p, const TVec3& dir, const TVec3& q, const TVec3& n);
// The plane through three points; nothing as well when they are collinear.
std::optional<TVec3> LinePlaneIntersection(const TVec3& p, const TVec3& dir, const TVec3& q0, const TVec3& q1,
                                           const TVec3& q2);

} // namespace qv
