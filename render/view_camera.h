#pragma once
// Cameras for drawing a model whole: the named view kinds (with LDraw's -Y up), the default
// perspective rotation, projections that fit a bounding box, and turning window positions into rays.
// All matrices are row-vector TMatrix4s, which is the memory layout glLoadMatrixd expects.

#include "app/view_arrangement.h"
#include "foundation/vector_math.h"

#include <optional>
#include <span>
#include <string>

namespace qv {

// World to eye rotation of an orthogonal kind: front looks from -Z, back from +Z, left from -X, right
// from +X (each with -Y up on screen), top from -Y with +Z up, bottom from +Y with -Z up.
TMatrix4 ViewKindRotation(TViewKind kind);
// The perspective views' initial trackball rotation: Rx(180) x Rx(30) x Ry(-30).
TMatrix4 DefaultPerspectiveRotation();

struct TViewCamera {
    TMatrix4 projection, modelView;
    int width = 0, height = 0;
};

// A camera that shows every point whole, centred and as large as the view allows (with a small
// margin), turned by `rotation` (world to eye), orthogonal or with at most a 45 degree vertical field
// of view. The points are typically the corners of the parts' boxes.
TViewCamera FitCamera(const TMatrix4& rotation, bool perspective, std::span<const TVec3> points, int width,
                  int height);

// The ray under a window position (origin bottom left) from the near to the far plane, in world
// coordinates; false when the matrices cannot be inverted.
bool WindowRay(const TViewCamera& cam, double x, double y, TVec3& nearPoint, TVec3& farPoint);
// Whether the box lo..hi under `toClip` (its coordinates to clip coordinates, row vectors) lies wholly
// outside one of the six clip planes, so that no point of it can reach the picture. The box is taken a
// little larger than given: mesh coordinates are snapped, and the box may come from the raw ones.
bool BoxOutsideClipVolume(const TVec3& lo, const TVec3& hi, const TMatrix4& toClip);
// The most pixels that one unit along an axis of the box's coordinates can span anywhere in the box lo..hi
// under `toClip`, in a viewport of width x height pixels; infinity when the box reaches the eye plane.
double MaxPixelsPerUnit(const TVec3& lo, const TVec3& hi, const TMatrix4& toClip, int width, int height);

// Projection matrices in the layout of glFrustum and glOrtho.
TMatrix4 FrustumMatrix(double l, double r, double b, double t, double n, double f);
TMatrix4 OrthoMatrix(double l, double r, double b, double t, double n, double f);

} // namespace qv
