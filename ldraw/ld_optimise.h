#pragma once
// Flattens an LDraw part into one indexed mesh for drawing and picking: every face of the part and of
// the files it references, in the part's own coordinates, wound by the BFC rules, with one flat normal
// per face, shared vertex/normal pairs and faces grouped into colour batches (certified ones first).

#include "ldraw/ld_content.h"

#include <cstdint>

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

// The snapping of stored coordinates: to a grid of 0.0001, ties to even.
float SnapCoordinate(double v);

} // namespace qv
