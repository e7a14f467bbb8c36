#pragma once
// The flat rendering mesh of a part as the optimiser builds it: colour batches over shared
// vertex/normal pairs. The batch record has a fixed 40-byte layout so that it can be stored with the
// rest of a content's record.

#include "ldraw/ld_content.h"
#include "ldraw/ld_materials.h"

#include <array>
#include <cstdint>
#include <vector>

namespace qv {

struct TLDBatch {
    bool inherits = false; // colour 16: drawn in the colour handed down at draw time
    int32_t colour = 16;
    std::array<float, 4> rgba{0, 0, 0, 1}; // from the material table; not meaningful when stored
    int32_t quadStart = 0, quadCount = 0;  // in quads (4 indices each)
    int32_t triStart = 0, triCount = 0;    // in triangles (3 indices each)
};

inline constexpr size_t kLDBatchRecordSize = 40;
using TLDBatchRecord = std::array<uint8_t, kLDBatchRecordSize>;

TLDBatchRecord PackBatch(const TLDBatch& b);
TLDBatch UnpackBatch(const TLDBatchRecord& r);
// Whether stored optimised data can be drawn as it is: as many normals as vertices, whole faces, every
// index inside the vertices and every batch inside the index arrays. Data read back from the cache is
// checked with this before it is used.
bool OptimisedDataConsistent(const TLDOptimisedData& d);
// The batches of an optimised content, with their colours looked up in the content's library.
std::vector<TLDBatch> ContentBatches(TLDContent& c);
// The batches of any mesh, with their colours looked up in `materials`.
std::vector<TLDBatch> MeshBatches(const TLDOptimisedData& d, TLDMaterials& materials);

} // namespace qv
