/*
 * Turns successive mouse positions into an accumulated rotation quaternion. BeginDrag records a
 * start, and each Drag lifts the old and new positions onto a virtual ball and composes the turn
 * between them onto quat_. Rebuild then refreshes the cached rotation matrix and its inverse from
 * the quaternion.
 */
#include "render/trackball.h"

#include <algorithm>
#include <cmath>

namespace qv {

namespace {

// Lifts a point of the -1..1 square onto the ball (a sphere near the centre, a hyperbolic sheet outside).
TVec3 Lift(float x, float y, float r) {
    const float d = std::sqrt(x * x + y * y);
    float z;
    // Inside radius r/√2 the point lies on the sphere. Outside it z = (r/√2)²/d = r²/(2d), which
    // meets the sphere at d = r/√2, where both give r/√2, so the surface has no step.
    if (d < r * 0.70710678f)
        z = std::sqrt(r * r - d * d);
    else {
        const float t = r / 1.41421356f;
        z = t * t / d;
    }
    return Vec3(x, y, z);
}

} // namespace

void TTrackBall::Reset() {
    quat_ = TQuaternion{};
    updates_ = 0;
    Rebuild();
}

void TTrackBall::BeginDrag(int x, int y) {
    lastX_ = x;
    lastY_ = y;
}

void TTrackBall::Drag(int x, int y, int width, int height) {
    if (width <= 0 || height <= 0) return;
    if (x == lastX_ && y == lastY_) return; // the identity increment
    // Maps a pixel to -1..1 across the view; for example px 150 of width 200 gives (300 - 200) /
    // 200 = 0.5.
    auto square = [&](int px, int py) {
        return std::pair<float, float>{
            (2.0f * static_cast<float>(px) - static_cast<float>(width)) / static_cast<float>(width),
            (2.0f * static_cast<float>(py) - static_cast<float>(height)) / static_cast<float>(height)};
    };
    const auto [lx, ly] = square(lastX_, lastY_);
    const auto [nx, ny] = square(x, y);
    lastX_ = x;
    lastY_ = y;
    const TVec3 last = Lift(lx, ly, size_), now = Lift(nx, ny, size_);
    TVec3 axis = Vec3Cross(now, last);
    // Parallel lifted points give no axis. The stored position has already moved on, so the next
    // drag starts from here.
    if (!Vec3Normalize(axis)) return;
    // The chord between two points of a sphere of radius r is 2r·sin(angle/2), so asin(chord / 2r)
    // is the half angle. The clamp keeps asin defined when points on the hyperbolic sheet give a
    // longer chord.
    const float t = std::clamp(Vec3Distance(last, now) / (2 * size_), -1.0f, 1.0f);
    const float half = std::asin(t); // angle / 2
    const float s = std::sin(half);
    const TQuaternion inc{axis.x * s, axis.y * s, axis.z * s, std::cos(half)};
    quat_ = QuatMultiply(inc, quat_);
    // Repeated products let the quaternion drift from unit length, so it is renormalised every
    // kRenormaliseEvery drags.
    if (++updates_ >= kRenormaliseEvery) {
        QuatNormalize(quat_);
        updates_ = 0;
    }
    Rebuild();
}

void TTrackBall::SetRotation(const TMatrix4& m) {
    quat_ = MatrixToQuat(m);
    QuatNormalize(quat_);
    Rebuild();
}

void TTrackBall::Normalise() {
    QuatNormalize(quat_);
    Rebuild();
}

void TTrackBall::Rebuild() {
    rotation_ = QuatToMatrix(quat_);
    // The rotation is orthonormal, so its transpose is its inverse.
    inverse_ = MatrixRotationOnly(rotation_);
    MatrixTranspose(inverse_);
}

} // namespace qv
