#pragma once
// A model ready to draw: the list of its part instances in draw order, each with its accumulated
// transform and the colour handed down to it, plus the per-instance flags the drawing code keeps
// (`LDContentInfoArray`). Picking and bounds work on the same list, without GL.

#include "ldraw/ld_content.h"
#include "ldraw/ld_materials.h"

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

namespace qv {

struct TLDInstance {
    TLDContent* content = nullptr; // an optimised part
    TMatrix4 matrix;               // part coordinates to model coordinates (row vectors)
    int32_t colour = 16;           // handed down by the references above it; 16 = the colour given to Draw
    std::array<float, 4> rgba{0, 0, 0, 1};
    bool mirrored = false; // negative determinant
};

// One element per part instance, in draw order. The buffer names belong to the drawing code.
struct TLDContentInfo {
    int32_t index = 0;
    TLDContent* content = nullptr;
    std::array<uint32_t, 4> buffers{}; // vertices, normals, triangle indices, quad indices; 0 when none
    bool visible = true;
    bool onGPU = false;
    bool highlighted = false;
};
using LDContentInfoArray = std::vector<TLDContentInfo>;

// Loads what is still a placeholder below `model`, refreshes the library's dependants, optimises every
// part met and fills `list` with the part instances in draw order (a part used twice appears twice).
// With `allContents` every distinct part appears once, at the identity. Logs a warning for every
// mirrored reference from a model to a part.
void PrepareForRendering(TLDContent& model, std::vector<TLDInstance>& list, bool allContents = false);

// Takes each instance's colour (other than 16) again from `materials`, as a new preparation would.
void RefreshInstanceColours(std::vector<TLDInstance>& list, TLDMaterials& materials);

// The accumulated transform of the n-th part instance; the identity when there is none.
TMatrix4 InstanceTransform(const std::vector<TLDInstance>& list, int n);
// The box centre of the n-th part instance, in model coordinates.
TVec3 InstanceCentre(const std::vector<TLDInstance>& list, int n);
// The eight corners of every instance's box, in model coordinates (what a view fits to).
std::vector<TVec3> InstanceBoxCorners(const std::vector<TLDInstance>& list);
// The tight bounds of every instance's vertices in model coordinates (false when there are none).
bool InstancesBounds(const std::vector<TLDInstance>& list, TVec3& lo, TVec3& hi);

// Where the line from `start` through `end` enters the box (the nearer of its two intersections, the
// start itself when it lies inside), as a parameter t of start + t (end - start). False on a miss or
// when the box lies wholly behind the start.
bool RayHitsBox(const TVec3& lo, const TVec3& hi, const TVec3& start, const TVec3& end, double& t);

struct TLDPickHit {
    int index = -1;       // the instance hit, -1 for none
    double distance = -1; // from the ray start, in the caller's (model) coordinates
    TVec3 point{};        // the hit in model coordinates
};

// Tests the ray from `start` towards `end` (model coordinates) against every visible instance: box
// first, then its triangles and quads; the nearest hit in front of the start wins. `info` may be
// empty (everything visible) or parallel to `list`.
TLDPickHit Pick(const std::vector<TLDInstance>& list, const LDContentInfoArray& info, const TVec3& start,
                const TVec3& end);

} // namespace qv
