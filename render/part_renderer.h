#pragma once
// Draws the part instances of a prepared model: per part one set of vertex/normal/index arrays (on the
// GPU when buffers are available, else from system memory), shared by every instance of the part, and
// one draw call per colour batch. Certified batches are drawn one-sided, the others two-sided;
// transparent colours are drawn with a screen-door stipple, never blended.

#include "ldraw/ld_instances.h"
#include "ldraw/ld_mesh.h"
#include "render/gl_context.h"

#include <array>
#include <unordered_map>
#include <vector>

namespace qv {

using TRGBA = std::array<float, 4>;

// The colour a highlighted instance is drawn in: dark channels become 1, bright ones 0.25, middle
// ones 1 - c; alpha is kept.
TRGBA ContrastColour(const TRGBA& c);

class TLDPartRenderer {
public:
    explicit TLDPartRenderer(TOpenGLContext& context) : context_(context) {}
    ~TLDPartRenderer() = default; // FreeInfoArray must run while the context is current
    TLDPartRenderer(const TLDPartRenderer&) = delete;
    TLDPartRenderer& operator=(const TLDPartRenderer&) = delete;

    // Sizes the info array to `list` (unless keeping it) and uploads each distinct part once when
    // buffers are supported and `forceSysMemRender` is off; a failed upload logs and falls back to
    // system memory for that part. With the context current.
    void BuildInfoArray(const std::vector<TLDInstance>& list, bool keep, bool forceSysMemRender);
    // Deletes the GPU buffers (once per part); with `clear` the array is emptied too.
    void FreeInfoArray(bool clear);
    LDContentInfoArray& Info() { return info_; }
    TOpenGLContext& Context() const { return context_; }

    // Draws every visible instance under the model-view matrix `view`; colour 16 at the top is `rgba`.
    void Draw(const std::vector<TLDInstance>& list, const TMatrix4& view, const TRGBA& rgba);
    // A box around every visible instance in `rgba`.
    void DrawBoxes(const std::vector<TLDInstance>& list, const TMatrix4& view, const TRGBA& rgba);

private:
    struct TBatchRange {
        TRGBA rgba;
        bool inherits;
        int32_t first, count; // in the part's draw indices
    };
    // What the drawing needs of a part: the batches with the quads split into triangles after each
    // batch's triangles, so one call draws a batch.
    struct TPartData {
        std::vector<uint32_t> indices;
        std::vector<TBatchRange> batches;
        int certifiedBatches = 0;
    };
    const TPartData& DataOf(TLDContent* c);
    bool Upload(TLDContentInfo& e, const TPartData& d);
    void DrawPart(const TLDContentInfo& e, const TPartData& d, const TRGBA& handedDown);

    TOpenGLContext& context_;
    LDContentInfoArray info_;
    std::unordered_map<TLDContent*, TPartData> parts_;
};

// The box lo..hi as six quads (used for boxed drawing) in `rgba`, one-sided, buffers unbound.
void DrawBox(TOpenGLContext& context, const TVec3& lo, const TVec3& hi, const TRGBA& rgba);

} // namespace qv
