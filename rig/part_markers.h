#pragma once
// A part's point markers at a chosen size (see render/marker_size.h): what TPart::DrawPoints and
// TPart::PickPoint do with the markers' own size, for views that keep markers a fixed number of pixels
// across.

#include "rig/parts.h"

namespace qv {

void DrawPartPoints(const TPart& part, TOpenGLContext& context, const TMatrix4& view, bool boneMode,
                    const TPartPoint* selected, const TPartPoint* hovered, const TMarkerColours& colours,
                    const TPartPoint* only, double markerScale);
TPartPointHit PickPartPoint(const TPart& part, const TVec3& start, const TVec3& end, bool boneMode,
                            const TPartPoint* only, double markerScale);

} // namespace qv
