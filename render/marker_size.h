#pragma once
// Point markers at a size of the caller's choosing: the views keep them the same number of pixels
// across at every zoom, so a marker never dwarfs a small part nor vanishes beside a big one.

#include "render/point_markers.h"

namespace qv {

// How many pixels across the views draw a marker's cross.
constexpr double kMarkerPixels = 64;

// How many world units one pixel covers at world point `at`, seen through a projection and model-view
// matrix in a viewport `width` pixels wide (0 when it cannot be told).
double WorldPerPixel(const TMatrix4& projection, const TMatrix4& modelView, int width, const TVec3D& at);
// The marker scale that draws the cross `pixels` across where one pixel covers `worldPerPixel` units
// (1, the cross's own 120 units, when that is unknown).
double MarkerScaleFor(double worldPerPixel, double pixels = kMarkerPixels);

// MarkerMatrix, DrawMarker and PickMarker with the marker scaled by `scale` about the point.
TMatrix4 ScaledMarkerMatrix(const TPointDef& point, int kind, bool passive, double scale);
void DrawScaledMarker(TOpenGLContext& context, const TPointDef& point, int kind, bool selected,
                      const TMarkerColours& colours, bool passive, double scale);
double PickScaledMarker(const TPointDef& point, int kind, bool passive, const TVec3& start, const TVec3& end,
                        const TMatrix4& matrix, double scale);

} // namespace qv
