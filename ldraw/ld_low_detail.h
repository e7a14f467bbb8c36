#pragma once
// A coarser mesh of a part for views in motion; still pictures always use the full mesh. Three rules,
// all keyed on the names of the library's primitives:
// - a primitive with a low-resolution twin in the primitives' "8" folder (eight segments to a circle
//   instead of sixteen) is replaced by the twin, and a high-resolution "48" one by its "8" or normal twin;
// - the studs (plain and open, with or without logo) are left out: the stud and stud-group primitives
//   make about two fifths of the triangles of a typical brick model;
// - the stud tubes under bricks and plates are left out: they can only be seen from below.
// The mesh is built like the full one (same batches, windings and snapping), only from other primitives.

#include "ldraw/ld_content.h"

#include <string>
#include <unordered_map>

namespace qv {

// What a primitive becomes in the low-detail mesh.
enum class TLDLowDetailRole { Keep, Twin, LeaveOut };
// The role of a primitive by its name as the library holds it (e.g. "stud.dat", "8\4-4cyli.dat").
TLDLowDetailRole LowDetailRole(const std::string& primitiveName);

class TLDLowDetail {
public:
    // What stands for `c` in motion: the content itself, its twin (loaded when needed), or null when it
    // is left out. Only contents of a primitives folder (one named "p") are ever replaced.
    const TLDContent* Substitute(const TLDContent& c);
    // Flattens `part` with the substitutes into `out` (the part's own optimised data is not touched).
    void BuildMesh(const TLDContent& part, TLDOptimisedData& out);

private:
    std::unordered_map<const TLDContent*, const TLDContent*> substitutes_;
};

} // namespace qv
