#pragma once
// A coarser copy of a flattened mesh for distant or moving views: every corner is moved to the nearest
// point of a cubic grid, and the faces that lose a side by it (two corners in one grid point) are left
// out. Small details (bumps, thin rims, narrow cylinders, printed patterns) fold away while the faces
// larger than a grid step keep their place and their colour. Batches, their order and the certified
// ones stay as they were; batches left without faces are dropped.

#include "ldraw/ld_content.h"

namespace qv {

// Snaps `mesh` in place to a grid of `step` units (in the mesh's own coordinates); step > 0.
void SnapMeshToGrid(TLDOptimisedData& mesh, float step);

} // namespace qv
