/*
 * Picks geometry with a ray held as a Plücker line. Each edge of a triangle or quad becomes a
 * Plücker line too, and the sign of the permuted inner product against the ray tells on which side
 * of that edge the ray passes. A hit means the same sign on every edge. The plane helpers compute
 * in float through the vector functions, while the Plücker coordinates are held in double.
 */
#include "foundation/ray_picking.h"

#include "foundation/numconv.h"

#include <cmath>

namespace qv {

TPluckerLine PluckerFromPoints(const TVec3& a, const TVec3& b) {
    const double ax = a.x, ay = a.y, az = a.z, bx = b.x, by = b.y, bz = b.z;
    // Components 0, 1 and 3 are cross-product terms of a and b, and components 2, 4 and 5 are
    // differences of their coordinates. PluckerSide pairs each component of one group with one of
    // the other.
    return {{ax * by - bx * ay, ax * bz - bx * az, ax - bx, ay * bz - by * az, az - bz, by - ay}};
}

double PluckerSide(const TPluckerLine& l1, const TPluckerLine& l2) {
    const auto& a = l1.p;
    const auto& b = l2.p;
    return a[0] * b[4] + a[1] * b[5] + a[2] * b[3] + a[3] * b[2] + a[4] * b[0] + a[5] * b[1];
}

namespace {

bool Positive(const TPluckerLine& ray, const TVec3& from, const TVec3& to) {
    return PluckerSide(ray, PluckerFromPoints(from, to)) > 0;
}

} // namespace

bool RayHitsTriangle(const TPluckerLine& ray, const TVec3& a, const TVec3& b, const TVec3& c) {
    // A ray that meets an edge exactly gives 0, which counts with the negative side.
    const bool s = Positive(ray, a, b);
    return Positive(ray, b, c) == s && Positive(ray, c, a) == s;
}

bool RayHitsQuad(const TPluckerLine& ray, const TVec3& a, const TVec3& b, const TVec3& c, const TVec3& d) {
    const bool s = Positive(ray, a, b);
    // The edges follow the outline a, b, d, c; taking them as a, b, c, d would test a crossed
    // outline.
    return Positive(ray, b, d) == s && Positive(ray, d, c) == s && Positive(ray, c, a) == s;
}

bool IsPlanarQuad(const TVec3& a, const TVec3& b, const TVec3& c, const TVec3& d) {
    const TVec3 n1 = TriangleNormal(a, b, d);
    const TVec3 n2 = TriangleNormal(b, c, d);
    // A degenerate triangle has a zero normal, whose length rounds to 0.
    return RoundHalfEven(Vec3Length(n1)) == 1 && RoundHalfEven(Vec3Length(n2)) == 1 &&
           Vec3SameWithin(n1, n2, 0.25);
}

std::optional<TVec3> LinePlaneIntersection(const TVec3& p, const TVec3& dir, const TVec3& q, const TVec3& n) {
    const float denom = Vec3Dot(dir, n);
    // An exactly parallel direction, or a zero normal, makes the dot product 0.
    if (denom == 0) return std::nullopt;
    // For p = (0,0,0), dir = (0,0,2), q = (0,0,4) and n = (0,0,1), denom is 2 and t is 4/2 = 2, so
    // the point is p + 2·dir = (0,0,4).
    const float t = Vec3Dot(Vec3Sub(q, p), n) / denom;
    if (!std::isfinite(t)) return std::nullopt; // nearly parallel: the point is beyond float range
    TVec3 step = dir;
    Vec3Scale(step, t);
    return Vec3Add(p, step);
}

std::optional<TVec3> LinePlaneIntersection(const TVec3& p, const TVec3& dir, const TVec3& q0, const TVec3& q1,
                                           const TVec3& q2) {
    // Collinear points give a zero normal, so the call above returns nothing.
    return LinePlaneIntersection(p, dir, q0, TriangleNormal(q0, q1, q2));
}

} // namespace qv
