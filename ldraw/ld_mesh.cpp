/*
 * Packs a colour batch into a fixed 40-byte record and unpacks it again, checks stored optimised
 * data before it is drawn, and turns stored records into drawable batches. PackBatch and
 * UnpackBatch use the same offsets. OptimisedDataConsistent unpacks each record only to check its
 * bounds. MeshBatches unpacks every record and fills in rgba from the material table.
 */
#include "ldraw/ld_mesh.h"

#include "ldraw/ld_library.h"

#include <cstring>

namespace qv {

namespace {

// The copy goes through memcpy rather than a pointer cast, so a value can be written or read at
// any offset of the byte array without alignment.
template <typename T> void Put(TLDBatchRecord& r, size_t at, T v) {
    std::memcpy(r.data() + at, &v, sizeof v);
}
template <typename T> T Get(const TLDBatchRecord& r, size_t at) {
    T v;
    std::memcpy(&v, r.data() + at, sizeof v);
    return v;
}

} // namespace

// Layout: inherits (1 byte, 3 padding), colour, rgba (4 floats), quad start/count, triangle
// start/count; little-endian like every stored record of the program. The colour comes first in
// the record read by TLDContent::CollectColours, so it sits at offset 4 after the flag word.
TLDBatchRecord PackBatch(const TLDBatch& b) {
    TLDBatchRecord r{};
    // Byte 0 holds the flag; bytes 1 to 3 stay zero from the value-initialised record.
    r[0] = b.inherits ? 1 : 0;
    Put(r, 4, b.colour);
    // The four floats take bytes 8 to 23; for example, i = 3 writes at offset 20.
    for (size_t i = 0; i < 4; ++i)
        Put(r, 8 + 4 * i, b.rgba[i]);
    Put(r, 24, b.quadStart);
    Put(r, 28, b.quadCount);
    Put(r, 32, b.triStart);
    Put(r, 36, b.triCount);
    return r;
}

TLDBatch UnpackBatch(const TLDBatchRecord& r) {
    TLDBatch b;
    b.inherits = r[0] != 0;
    b.colour = Get<int32_t>(r, 4);
    for (size_t i = 0; i < 4; ++i)
        b.rgba[i] = Get<float>(r, 8 + 4 * i);
    b.quadStart = Get<int32_t>(r, 24);
    b.quadCount = Get<int32_t>(r, 28);
    b.triStart = Get<int32_t>(r, 32);
    b.triCount = Get<int32_t>(r, 36);
    return b;
}

bool OptimisedDataConsistent(const TLDOptimisedData& d) {
    if (d.vertices.empty() || d.normals.size() != d.vertices.size() || d.batches.empty()) return false;
    if (d.triIndices.size() % 3 != 0 || d.quadIndices.size() % 4 != 0) return false;
    // The certified batches come first in the record list, so their count can never exceed the
    // number of batches.
    if (d.certifiedBatches < 0 || static_cast<size_t>(d.certifiedBatches) > d.batches.size()) return false;
    const size_t pairs = d.vertices.size();
    for (const auto* list : {&d.triIndices, &d.quadIndices})
        for (uint32_t i : *list)
            if (i >= pairs) return false;
    // The sums below are taken in int64_t, so a start near INT32_MAX plus a count cannot overflow.
    // Example: with 6 triangle indices, tris is 2, and a batch with triStart 1 and triCount 2 ends
    // at 3, so it is rejected.
    const int64_t tris = static_cast<int64_t>(d.triIndices.size() / 3);
    const int64_t quads = static_cast<int64_t>(d.quadIndices.size() / 4);
    for (const TLDBatchRecord& r : d.batches) {
        const TLDBatch b = UnpackBatch(r);
        if (b.triStart < 0 || b.triCount < 0 || int64_t{b.triStart} + b.triCount > tris) return false;
        if (b.quadStart < 0 || b.quadCount < 0 || int64_t{b.quadStart} + b.quadCount > quads) return false;
    }
    return true;
}

std::vector<TLDBatch> ContentBatches(TLDContent& c) {
    return MeshBatches(c.OptimisedData(), c.Library().Materials());
}

std::vector<TLDBatch> MeshBatches(const TLDOptimisedData& d, TLDMaterials& materials) {
    std::vector<TLDBatch> out;
    out.reserve(d.batches.size());
    for (const TLDBatchRecord& r : d.batches) {
        TLDBatch b = UnpackBatch(r);
        // Inheriting batches keep their stored rgba, and so does a batch whose colour the lookup
        // does not find.
        if (!b.inherits)
            if (const TLDMaterial* m = materials.Lookup(static_cast<uint32_t>(b.colour), true))
                b.rgba = {m->colRGB.r, m->colRGB.g, m->colRGB.b, m->colRGB.a};
        out.push_back(b);
    }
    return out;
}

} // namespace qv
