/*
 * Builds fixed eye rotations for the named views, and the projection and model-view pairs that fit
 * a set of points into a view. It also works the other way for picking and culling: WindowRay
 * inverts a camera's combined matrix, and BoxOutsideClipVolume and MaxPixelsPerUnit push box
 * corners through a to-clip matrix. Every matrix is row-vector, so in a product chain the left
 * factor applies to a point first.
 */
#include "render/view_camera.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace qv {

namespace {

// Eye axes in world coordinates: screen right, screen up, and towards the viewer.
TMatrix4 FromAxes(const TVec3& right, const TVec3& up, const TVec3& back) {
    TMatrix4 m = MatrixIdentity();
    const TVec3 axes[3] = {right, up, back};
    // With row vectors, eye coordinate c of a point p is p·axes[c], so each axis goes into a
    // column.
    for (int c = 0; c < 3; ++c) {
        m(0, c) = axes[c].x;
        m(1, c) = axes[c].y;
        m(2, c) = axes[c].z;
    }
    return m;
}

} // namespace

TMatrix4 ViewKindRotation(TViewKind kind) {
    switch (kind) {
    case TViewKind::Front:
        return FromAxes(Vec3(1, 0, 0), Vec3(0, -1, 0), Vec3(0, 0, -1));
    case TViewKind::Back:
        return FromAxes(Vec3(-1, 0, 0), Vec3(0, -1, 0), Vec3(0, 0, 1));
    case TViewKind::Left:
        return FromAxes(Vec3(0, 0, -1), Vec3(0, -1, 0), Vec3(-1, 0, 0));
    case TViewKind::Right:
        return FromAxes(Vec3(0, 0, 1), Vec3(0, -1, 0), Vec3(1, 0, 0));
    case TViewKind::Top:
        return FromAxes(Vec3(1, 0, 0), Vec3(0, 0, 1), Vec3(0, -1, 0));
    case TViewKind::Bottom:
        return FromAxes(Vec3(1, 0, 0), Vec3(0, 0, -1), Vec3(0, 1, 0));
    case TViewKind::Perspective:
        break;
    }
    // Perspective, and any value the switch does not name, takes the default perspective rotation.
    return DefaultPerspectiveRotation();
}

TMatrix4 DefaultPerspectiveRotation() {
    const TMatrix4 rx180 = MatrixAxisAngle(true, 180, 1, 0, 0), rx30 = MatrixAxisAngle(true, 30, 1, 0, 0),
                   ry = MatrixAxisAngle(true, -30, 0, 1, 0);
    return MatrixMultiply(MatrixMultiply(rx180, rx30), ry);
}

TMatrix4 FrustumMatrix(double l, double r, double b, double t, double n, double f) {
    TMatrix4 m;
    m[0] = 2 * n / (r - l);
    m[5] = 2 * n / (t - b);
    m[8] = (r + l) / (r - l);
    m[9] = (t + b) / (t - b);
    m[10] = -(f + n) / (f - n);
    // Sets clip w to the negated eye z, so points in front of the eye (negative z) get positive w.
    m[11] = -1;
    m[14] = -2 * f * n / (f - n);
    return m;
}

TMatrix4 OrthoMatrix(double l, double r, double b, double t, double n, double f) {
    TMatrix4 m;
    m[0] = 2 / (r - l);
    m[5] = 2 / (t - b);
    m[10] = -2 / (f - n);
    m[12] = -(r + l) / (r - l);
    m[13] = -(t + b) / (t - b);
    m[14] = -(f + n) / (f - n);
    m[15] = 1;
    return m;
}

TViewCamera FitCamera(const TMatrix4& rotation, bool perspective, std::span<const TVec3> points, int width,
                  int height) {
    TViewCamera cam;
    cam.width = std::max(width, 1);
    cam.height = std::max(height, 1);
    const double aspect = static_cast<double>(cam.width) / cam.height;
    TVec3D lo{}, hi{};
    // The first point seeds both corners; an empty span leaves the box at the origin.
    for (size_t i = 0; i < points.size(); ++i) {
        const TVec3& p = points[i];
        lo = i ? TVec3D{std::min<double>(lo.x, p.x), std::min<double>(lo.y, p.y), std::min<double>(lo.z, p.z)}
               : TVec3D{p.x, p.y, p.z};
        hi = i ? TVec3D{std::max<double>(hi.x, p.x), std::max<double>(hi.y, p.y), std::max<double>(hi.z, p.z)}
               : lo;
    }
    const TVec3D centre{(lo.x + hi.x) / 2, (lo.y + hi.y) / 2, (lo.z + hi.z) / 2};
    const TMatrix4 turn = MatrixRotationOnly(rotation);
    // The points relative to the centre, in eye orientation (x right, y up, z towards the viewer).
    std::vector<TVec3D> eye;
    eye.reserve(points.size());
    // Starting at 1 keeps the radius at least 1, so depths and clip planes stay non-zero for a
    // single point or for points close together.
    double radius = 1;
    for (const TVec3& p : points) {
        TVec3D e{p.x - centre.x, p.y - centre.y, p.z - centre.z};
        MatrixTransformPoint(e, turn);
        eye.push_back(e);
        radius = std::max(radius, std::sqrt(e.x * e.x + e.y * e.y + e.z * e.z));
    }
    constexpr double kMargin = 1.02;
    const TMatrix4 toCentre = MatrixTranslation(-centre.x, -centre.y, -centre.z);
    // Window extents (u, v) of the points, widened to the view's aspect around their middle.
    auto window = [&](double u0, double u1, double v0, double v1, double& l, double& r, double& b,
                      double& t) {
        const double uc = (u0 + u1) / 2, vc = (v0 + v1) / 2;
        // The half height is the larger of the points' half height and their half width over the
        // aspect, enlarged by kMargin. Example: aspect 2, u from -4 to 4 and v from -1 to 1 give
        // max(1, 2) × 1.02 = 2.04, so l = -4.08, r = 4.08, b = -2.04, t = 2.04.
        double hh = std::max((v1 - v0) / 2, (u1 - u0) / 2 / aspect) * kMargin;
        // Points that all lie at the middle give no extent; a half height of 1 keeps the window
        // non-empty.
        if (hh <= 0) hh = 1;
        l = uc - hh * aspect;
        r = uc + hh * aspect;
        b = vc - hh;
        t = vc + hh;
    };
    double u0 = 0, u1 = 0, v0 = 0, v1 = 0, l, r, b, t;
    if (!perspective) {
        // u and v start at 0, so the window always contains the box centre.
        for (const TVec3D& e : eye) {
            u0 = std::min(u0, e.x), u1 = std::max(u1, e.x), v0 = std::min(v0, e.y), v1 = std::max(v1, e.y);
        }
        window(u0, u1, v0, v1, l, r, b, t);
        // A depth of ±2·radius holds every point, since each lies at most radius from the centre.
        cam.projection = OrthoMatrix(l, r, b, t, -2 * radius, 2 * radius);
        cam.modelView = MatrixMultiply(toCentre, rotation);
        return cam;
    }
    // Far enough that a 45 degree field of view holds every point, then the window shrunk to the
    // points' actual extent (an off-centre frustum), so the fit is tight both ways.
    const double ty = std::tan(22.5 * kDegToRad), tx = ty * aspect;
    double distance = 0;
    // The eye sits at z = distance and a point at depth distance − e.z. The point fits when |e.x|
    // / depth ≤ tx, that is when distance ≥ e.z + |e.x| / tx; the same holds vertically with ty.
    for (const TVec3D& e : eye)
        distance = std::max({distance, e.z + std::abs(e.x) / tx, e.z + std::abs(e.y) / ty});
    // A floor on distance keeps it positive when all points lie at the centre.
    distance = std::max(distance, 2 * radius * 1e-3);
    bool first = true;
    for (const TVec3D& e : eye) {
        // u and v are the slopes x/depth and y/depth at which each point is seen. The window over
        // them, scaled by the near distance, gives the frustum's near-plane extents.
        const double depth = std::max(distance - e.z, 1e-9), u = e.x / depth, v = e.y / depth;
        if (first) u0 = u1 = u, v0 = v1 = v, first = false;
        u0 = std::min(u0, u), u1 = std::max(u1, u), v0 = std::min(v0, v), v1 = std::max(v1, v);
    }
    window(u0, u1, v0, v1, l, r, b, t);
    // The planes lie 10% beyond the sphere of radius around the centre. The near plane is kept
    // above a small fraction of the radius so it never reaches the eye.
    const double nearest = std::max((distance - radius) * 0.9, radius * 1e-3),
                 farthest = (distance + radius) * 1.1;
    cam.projection = FrustumMatrix(l * nearest, r * nearest, b * nearest, t * nearest, nearest, farthest);
    // The points are moved to the centre, turned, then pushed distance away along −z so they sit
    // in front of the eye.
    cam.modelView = MatrixMultiply(MatrixMultiply(toCentre, rotation), MatrixTranslation(0, 0, -distance));
    return cam;
}

bool WindowRay(const TViewCamera& cam, double x, double y, TVec3& nearPoint, TVec3& farPoint) {
    TMatrix4 inv = MatrixMultiply(cam.modelView, cam.projection);
    // The combined matrix takes world to clip coordinates, so its inverse takes a device point
    // back to world.
    if (!MatrixInvert(inv)) return false;
    // Converts window to normalised device coordinates: x = 0 gives −1 and x = width gives 1.
    // Depth −1 and 1 are the near and far planes.
    const double nx = 2 * x / cam.width - 1, ny = 2 * y / cam.height - 1;
    TVec3D a{nx, ny, -1}, b{nx, ny, 1};
    // The ray is given up when either end fails to transform back.
    if (!MatrixTransformPoint(a, inv) || !MatrixTransformPoint(b, inv)) return false;
    nearPoint = {static_cast<float>(a.x), static_cast<float>(a.y), static_cast<float>(a.z)};
    farPoint = {static_cast<float>(b.x), static_cast<float>(b.y), static_cast<float>(b.z)};
    return true;
}

bool BoxOutsideClipVolume(const TVec3& lo, const TVec3& hi, const TMatrix4& m) {
    constexpr double kSlack = 0.001; // the mesh's coordinates are snapped; the box may come from raw ones
    int outside[6] = {0, 0, 0, 0, 0, 0};
    for (int i = 0; i < 8; ++i) {
        // The three low bits of i pick lo or hi on each axis, so i = 0..7 visits all eight
        // corners.
        const double x = i & 1 ? hi.x + kSlack : lo.x - kSlack, y = i & 2 ? hi.y + kSlack : lo.y - kSlack,
                     z = i & 4 ? hi.z + kSlack : lo.z - kSlack;
        double c[4];
        for (int k = 0; k < 4; ++k)
            c[k] = x * m(0, k) + y * m(1, k) + z * m(2, k) + m(3, k);
        // Each plane counts the corners on its outer side; inside the clip volume, ±w bounds x, y
        // and z.
        outside[0] += c[0] < -c[3];
        outside[1] += c[0] > c[3];
        outside[2] += c[1] < -c[3];
        outside[3] += c[1] > c[3];
        outside[4] += c[2] < -c[3];
        outside[5] += c[2] > c[3];
    }
    // The box is certainly unseen only when all eight corners lie beyond the same plane. A box
    // that straddles planes counts as visible even when it misses the picture.
    for (int n : outside)
        if (n == 8) return true;
    return false;
}

double MaxPixelsPerUnit(const TVec3& lo, const TVec3& hi, const TMatrix4& m, int width, int height) {
    // A unit spans the most where w is smallest, at the corner nearest the eye. Away from the centre
    // of the picture the divide by w adds |x/w| times the unit's change of w.
    double wMin = INFINITY, ndc = 0;
    for (int i = 0; i < 8; ++i) {
        const double x = i & 1 ? hi.x : lo.x, y = i & 2 ? hi.y : lo.y, z = i & 4 ? hi.z : lo.z;
        double c[4];
        for (int k = 0; k < 4; ++k)
            c[k] = x * m(0, k) + y * m(1, k) + z * m(2, k) + m(3, k);
        // A corner at or behind the eye plane has no finite projection, so the span is taken as
        // unbounded.
        if (c[3] <= 0) return INFINITY;
        wMin = std::min(wMin, c[3]);
        ndc = std::max({ndc, std::abs(c[0]) / c[3], std::abs(c[1]) / c[3]});
    }
    ndc = std::min(ndc, 1.0); // beyond the picture's edge nothing is seen
    double most = 0;
    for (int a = 0; a < 3; ++a) {
        // A unit step along axis a changes clip x, y and w by m(a,0), m(a,1) and m(a,3). In device
        // coordinates x/w then changes by at most (|m(a,0)| + ndc·|m(a,3)|) / wMin, and width/2
        // turns that into pixels.
        const double dw = std::abs(m(a, 3)) * ndc;
        most = std::max(
            most, std::hypot((std::abs(m(a, 0)) + dw) * width / 2, (std::abs(m(a, 1)) + dw) * height / 2));
    }
    // wMin is the smallest w over the corners, which gives the largest span.
    return most / wMin;
}

} // namespace qv
