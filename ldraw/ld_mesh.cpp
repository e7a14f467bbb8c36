#include "ldraw/ld_mesh.h"

#include "ldraw/ld_library.h"

#include <cstring>

namespace qv {

namespace {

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
    r[0] = b.inherits ? 1 : 0;
    Put(r, 4, b.colour);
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

std::vector<TLDBatch> ContentBatches(TLDContent& c) {
    std::vector<TLDBatch> out;
    out.reserve(c.OptimisedData().batches.size());
    TLDMaterials& materials = c.Library().Materials();
    for (const TLDBatchRecord& r : c.OptimisedData().batches) {
        TLDBatch b = UnpackBatch(r);
        if (!b.inherits)
            if (const TLDMaterial* m = materials.Lookup(static_cast<uint32_t>(b.colour), true))
                b.rgba = {m->colRGB.r, m->colRGB.g, m->colRGB.b, m->colRGB.a};
        out.push_back(b);
    }
    return out;
}

} // namespace qv
