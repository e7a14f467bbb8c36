#include "rig/bone_geometry.h"

#include "foundation/ray_picking.h"

#include <algorithm>
#include <cmath>

namespace qv {

TMatrix4 TBoneGeometry::Frame(const TVec3& a) const {
    return MatrixMultiply(rotation, MatrixTranslation(a.x, a.y, a.z));
}

TBoneGeometry ComputeBoneGeometry(const TVec3& a, const TVec3& b) {
    TBoneGeometry g;
    const double dx = double(b.x) - a.x, dy = double(b.y) - a.y, dz = double(b.z) - a.z;
    const double length = std::sqrt(dx * dx + dy * dy + dz * dz);
    g.centre = a;
    // The angle formula divides by the length: a bone whose points coincide stays unturned and empty.
    if (length <= 0) return g;
    g.length = length;
    g.angle = std::acos(std::clamp(dx / length, -1.0, 1.0)) * 180.0 / M_PI;
    // (L, 0, 0) x d
    TVec3D axis{0, -length * dz, length * dy};
    const double axisLength = std::sqrt(axis.y * axis.y + axis.z * axis.z);
    if (axisLength < 0.0001)
        axis = {0, 1, 0};
    else
        axis = {0, axis.y / axisLength, axis.z / axisLength};
    g.axis = axis;
    g.rotation = MatrixAxisAngle(true, g.angle, axis.x, axis.y, axis.z);

    const float x1 = static_cast<float>(length);
    for (size_t i = 0; i < kBoneSection.size(); ++i) {
        const auto& p = kBoneSection[i];
        const auto& q = kBoneSection[(i + 1) % kBoneSection.size()];
        // The section runs counter-clockwise seen from +X, so (0, p), (L, p), (L, q), (0, q) faces outwards.
        const TVec3 quad[4] = {{0, p[0], p[1]}, {x1, p[0], p[1]}, {x1, q[0], q[1]}, {0, q[0], q[1]}};
        TVec3 n{0, (p[0] + q[0]) / 2, (p[1] + q[1]) / 2};
        Vec3Normalize(n);
        for (const TVec3& v : quad) {
            g.vertices.push_back(v);
            g.normals.push_back(n);
        }
    }
    TVec3 centre{x1 / 2, 0, 0};
    MatrixTransformPoint(centre, g.Frame(a));
    g.centre = centre;
    return g;
}

double PickBoneGeometry(const TBoneGeometry& g, const TVec3& a, const TVec3& start, const TVec3& end) {
    if (g.vertices.empty()) return -1;
    TMatrix4 inverse = g.Frame(a);
    if (!MatrixInvert(inverse)) return -1;
    TVec3 ls = start, le = end;
    MatrixTransformPoint(ls, inverse);
    MatrixTransformPoint(le, inverse);
    const TPluckerLine ray = PluckerFromPoints(ls, le);
    const TVec3 dir = Vec3Sub(le, ls);
    double best = -1;
    for (size_t q = 0; q + 3 < g.vertices.size(); q += 4) {
        const TVec3* v = &g.vertices[q];
        // RayHitsQuad takes the corners in strip order.
        if (!RayHitsQuad(ray, v[0], v[1], v[3], v[2])) continue;
        const auto at = LinePlaneIntersection(ls, dir, v[0], v[1], v[2]);
        if (!at) continue;
        const TVec3 off = Vec3Sub(*at, ls);
        if (Vec3Dot(off, dir) < 0) continue; // behind the start
        // The frame is rigid, so distances are the same in both coordinate systems.
        const double d = Vec3Length(off);
        if (best < 0 || d < best) best = d;
    }
    return best;
}

} // namespace qv
