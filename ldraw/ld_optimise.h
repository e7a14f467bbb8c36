#pragma once
// Flattens an LDraw part into one indexed mesh for drawing and picking: every face of the part and of
// the files it references, in the part's own coordinates, wound by the BFC rules, with one flat normal
// per face, shared vertex/normal pairs and faces grouped into colour batches (certified ones first).

#include "ldraw/ld_content.h"

#include <cstdint>
#include <functional>

namespace qv {

struct TLDOptimiseStats {
    int64_t triangles = 0, quads = 0; // raw faces met by the walk
    int64_t rawPairs = 0;             // 3 per triangle + 4 per quad
    int64_t pairs = 0;                // vertex/normal pairs after de-duplication
    int batches = 0, certifiedBatches = 0;
};

// Builds the content's optimised data unless it is already there; logs as it goes (the counts only
// when the library is verbose). The walk stops at references that close a loop.
TLDOptimiseStats Optimise(TLDContent& content);

// What the walk descends into instead of a reference's own content (null: leave the reference out).
using TLDReferenceFilter = std::function<const TLDContent*(const LDRefRec&)>;

// The same flattening into `out` without touching the content's own optimised data, the log or the
// cache; `filter` (when set) chooses what each reference stands for. Used for other levels of detail.
TLDOptimiseStats OptimiseInto(const TLDContent& content, TLDOptimisedData& out,
                              const TLDReferenceFilter& filter = {});

// The snapping of stored coordinates: to a grid of 0.0001, ties to even.
float SnapCoordinate(double v);

} // namespace qv
