#pragma once
// Point definitions as the 3D views show them: small marker meshes (axis crosses and a bone handle),
// drawn at each point of a content and of everything it references, and picked by testing a ray
// against the same triangles and quads.

#include "ldraw/ld_content.h"
#include "render/gl_context.h"

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

namespace qv {

using TRGBA = std::array<float, 4>;

// The marker colours of the settings (XAxisColor, YAxisColor, ZAxisColor, PointDefColor and the three
// bone colours), at full intensity; whoever owns the settings fills this in.
struct TMarkerColours {
    TRGBA xAxis{1, 0, 0, 1}, yAxis{0, 1, 0, 1}, zAxis{0, 0, 1, 1}, pointDef{1, 1, 1, 1};
    TRGBA boneNormal{0, 0.5f, 0, 1}, bonePassive{0.5f, 0.5f, 0.5f, 1}, boneSelected{1, 0, 0, 1};
};

// Marker kinds: 0 the full axis cross, 1 the cross without its negative arms, 2 the bone handle.
constexpr int kMarkerKinds = 3;

// The shared marker geometry, built once. Kinds 0 and 1 have four sub-meshes (the x, y and z arms and
// the centre), kind 2 one. Quads are in outline order.
struct TMarkerMeshes {
    struct TRange {
        int quadStart = 0, quadCount = 0, triStart = 0, triCount = 0; // in quads and triangles
    };
    std::vector<TVec3> positions, normals;
    std::vector<uint16_t> triIndices, quadIndices;
    std::array<std::array<TRange, 4>, kMarkerKinds> ranges{};
    static int SubMeshes(int kind) { return kind == 2 ? 1 : 4; }
};

// The geometry every marker is drawn and picked with.
const TMarkerMeshes& MarkerMeshes();
// Builds it (exposed for tests).
TMarkerMeshes BuildMarkerMeshes();

// Marker coordinates to the coordinates of the content holding the point: its orientation (left out for
// kind 2 and for passive markers), then its position.
TMatrix4 MarkerMatrix(const TPointDef& point, int kind, bool passive);

// Draws one marker under the current model-view matrix, two-sided, buffers unbound. Kinds 0 and 1 take
// the axis and point colours, halved unless selected; kind 2 the bone colours.
void DrawMarker(TOpenGLContext& context, const TPointDef& point, int kind, bool selected,
                const TMarkerColours& colours, bool passive = false);

// True when the references below a content whose point `p` was just drawn are not to be walked (a
// suggestion part that hides its sub-parts' points). The default walks everything.
using TPointDefCutoff = std::function<bool(const TPointDef& p)>;

// Draws every point of `content` and of the contents it references with a kind 0 marker, under the
// model-view matrix `matrix` (content coordinates to eye coordinates). `selected` is drawn at full
// brightness, the others at half; with `onlySelected` and a point selected only that one is drawn.
void DrawPointDefs(TOpenGLContext& context, TLDContent& content, const TMatrix4& matrix,
                   const TPointDef* selected, bool onlySelected, const TMarkerColours& colours,
                   const TPointDefCutoff& cutoff = {});

struct TPointDefHit {
    TPointDef* point = nullptr;         // the nearest point hit, null for none
    TLDContent* content = nullptr;      // the content holding it
    double distance = -1;               // from the ray start, in the caller's coordinates; -1 for none
    TVec3 at{};                         // the hit, in the caller's coordinates
    TMatrix4 matrix = MatrixIdentity(); // the holding content's coordinates to the caller's
};

// Tests the ray from `start` towards `end` (caller's coordinates) against the kind 0 marker of every
// point below `content`; `matrix` takes content coordinates to the caller's. With `only` set just that
// point is tested. A hit is kept when it is nearer than `hit.distance` (or that is -1), so several calls
// can share one result.
void PickPointDefs(TLDContent& content, const TVec3& start, const TVec3& end, const TMatrix4& matrix,
                   TPointDefHit& hit, const TPointDef* only = nullptr);

// Tests the ray from `start` towards `end` (caller's coordinates) against one marker of `kind` drawn at
// `point`; `matrix` takes the point's coordinates to the caller's. The distance from the start to the
// nearest hit in front of it, or -1.
double PickMarker(const TPointDef& point, int kind, bool passive, const TVec3& start, const TVec3& end,
                  const TMatrix4& matrix);

// The accumulated transform of the content (`content` itself or one it references) that holds `point`;
// false when no content below holds it (`out` is then the identity).
bool PointDefTransform(TLDContent& content, const TPointDef& point, TMatrix4& out);

} // namespace qv
