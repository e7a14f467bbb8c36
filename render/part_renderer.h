#pragma once
// Draws the part instances of a prepared model: per part one set of vertex/normal/index arrays (on the
// GPU when buffers are available, else from system memory), shared by every instance of the part, and
// one draw call per colour batch. Certified batches are drawn one-sided, the others two-sided;
// transparent colours are drawn with a screen-door stipple, never blended.

#include "ldraw/ld_instances.h"
#include "ldraw/ld_low_detail.h"
#include "ldraw/ld_mesh.h"
#include "render/depth_occlusion.h"
#include "render/gl_context.h"
#include "render/mesh_clusters.h"

#include <array>
#include <memory>
#include <unordered_map>
#include <vector>

namespace qv {

using TRGBA = std::array<float, 4>;

// How much of each part to draw: everything, or while the view moves the parts' low-detail meshes
// (built the first time they are needed). In motion an instance far enough away that a grid step of
// the snapped levels spans at most kSnapPixels on screen is drawn from the coarsest such level, and on a
// software rasterizer the instances hidden behind others are skipped (see TDepthOcclusion).
enum class TLDDetail { Full, Moving };

// Grid steps (part units) of the snapped low-detail levels, finest first, and the most a step may span.
// Each step is 1.5 or 1.33 times the one before, so an instance gets a grid close to that span (with
// doubling steps it was often a grid of half the span: a third more triangles in a crowd of figures).
// The coarse steps serve whole scenes seen from afar (several buildings in one view).
inline constexpr std::array<float, 9> kSnapSteps = {2, 3, 4, 6, 8, 12, 16, 24, 32};
inline constexpr double kSnapPixels = 3;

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
    void Draw(const std::vector<TLDInstance>& list, const TMatrix4& view, const TRGBA& rgba,
              TLDDetail detail = TLDDetail::Full);
    // Frames drawn one after another in full detail (a turning view) skip hidden instances on a
    // software rasterizer as moving ones do: the picture is the one drawing everything gives, except that
    // where faces of two parts lie in one plane the one drawn first may change. A single still picture
    // draws everything in the list's order either way (nothing has been seen before it).
    void SetSkipHiddenInFullDetail(bool on) { skipHiddenInFull_ = on; }
    // Triangles of the visible instances' meshes at that detail (a quad counts as two), before any
    // culling or snapping: what the frame rate mostly depends on. With the context current (meshes may
    // be built).
    int64_t TrianglesPerFrame(const std::vector<TLDInstance>& list, TLDDetail detail);
    // Triangles handed to GL by the last Draw (after culling whole instances and choosing levels).
    int64_t DrawnTriangles() const { return drawnTriangles_; }
    // Distinct parts whose meshes are kept (each uploaded once).
    size_t PartCount() const { return parts_.size(); }
    // Takes the batch colours again from the library's materials (after they were reloaded).
    void RefreshColours();
    // A box around every visible instance in `rgba`.
    void DrawBoxes(const std::vector<TLDInstance>& list, const TMatrix4& view, const TRGBA& rgba);

private:
    struct TBatchRange {
        int32_t colour;
        TRGBA rgba;
        bool inherits;
        int32_t first, count;     // in the mesh's draw indices
        uint32_t lowest, highest; // the vertices the batch uses: a contiguous run of its own
    };
    // The part of a batch in one cluster (see mesh_clusters.h): consecutive within the batch's indices
    // and vertices, cluster after cluster.
    struct TClusterRange {
        int32_t first = 0, count = 0;
        uint32_t lowest = 0, highest = 0;
    };
    // What drawing one mesh of a part needs: the batches with the quads split into triangles after
    // each batch's triangles, so one call draws a batch. Each batch has its own run of vertices (a
    // vertex two batches share is copied): a software rasterizer shades every vertex between the
    // lowest and highest index a call names, or takes each index through a small cache when that run
    // is longer than the call. The arrays are dropped once on the GPU.
    struct TDrawMesh {
        std::vector<TVec3> vertices, normals;
        std::vector<uint32_t> indices;  // while filling
        std::vector<uint8_t> indexData; // as drawn: 16-bit when every vertex can be reached so, else 32
        int indexSize = 4;
        std::vector<TBatchRange> batches;
        int certifiedBatches = 0;
        int64_t triangles = 0;
        // Clusters of faces: their boxes (part units), triangles, and ranges batch by batch
        // (batches x clusters). One cluster: the mesh is drawn whole.
        std::vector<TVec3> clusterLo, clusterHi;
        std::vector<int64_t> clusterTriangles;
        std::vector<TClusterRange> clusterRanges;
        size_t Clusters() const { return clusterLo.size(); }
        uint64_t AllClusters() const { return Clusters() >= 64 ? ~0ull : (1ull << Clusters()) - 1; }
        std::array<uint32_t, 3> buffers{}; // vertices, normals, indices
        bool onGPU = false;
    };
    // One low-detail level of a part: the plain one, then one per snap step.
    struct TLowLevel {
        std::unique_ptr<TLDOptimisedData> mesh;
        std::unique_ptr<TDrawMesh> draw;
    };
    struct TPartData {
        TDrawMesh full; // its buffers are the info array's
        std::array<TLowLevel, 1 + kSnapSteps.size()> low;
    };
    TPartData& DataOf(TLDContent* c);
    const TDrawMesh& LowDetailOf(TLDContent* c, TPartData& d, bool upload, size_t level = 0);
    // Every draw mesh of a part that exists.
    static std::vector<TDrawMesh*> MeshesOf(TPartData& d);
    static void PackIndices(TDrawMesh& m);
    void FillDrawMesh(TDrawMesh& m, const TLDOptimisedData& o, TLDMaterials& materials);
    bool Upload(TDrawMesh& m, const TLDContent& c);
    // Uploads and, when that worked, drops the system-memory arrays.
    void UploadAndDrop(TDrawMesh& m, const TLDContent& c);
    // Draws the clusters of `m` in `clusters` (a bit per cluster).
    void DrawMesh(const TDrawMesh& m, bool highlighted, const TRGBA& handedDown, uint64_t clusters);
    // An instance in the view volume as this frame draws it.
    struct TFrameItem {
        size_t index;
        const TDrawMesh* mesh;
        TMatrix4 modelView, toClip;
        float boxMargin; // how far the mesh may reach beyond the part's box (snapping)
        bool nearEye;    // the box reaches the eye plane: never tested
        uint64_t drawnClusters;
    };
    void DrawItem(const std::vector<TLDInstance>& list, TFrameItem& item, const TRGBA& rgba,
                  uint64_t clusters);
    // Draws the frame's items with occlusion tests (see TDepthOcclusion).
    void DrawWithOcclusionTests(const std::vector<TLDInstance>& list, const TRGBA& rgba,
                                const std::array<int, 4>& viewport);
    bool BoxHidden(const std::vector<TLDInstance>& list, const TFrameItem& item) const;
    bool ClusterHidden(const TFrameItem& item, size_t cluster) const;
    // Whether the box lo..hi (part units) widened by `margin` is hidden, under the item's transform.
    bool WidenedBoxHidden(const TVec3& lo, const TVec3& hi, float margin, const TFrameItem& item) const;

    static constexpr int64_t kFlushTriangles = 20000; // per chunk handed to a software rasterizer
    // The first chunk after the rasterizer ran dry (a new frame, a read-back) is small, so that it
    // starts early; the next ones double up to kFlushTriangles.
    static constexpr int64_t kFirstChunk = 2000;
    static constexpr float kBoxSlack = 0.5f; // part units around a tested box
    // Where the tests left out less than 1/kTestsWorthwhile of a frame's triangles (figures seen from
    // above hide little of each other), the next kTestsPause frames are drawn whole without them: each
    // test waits for the rasterizer to finish what was handed to it, which then costs more than it saves.
    // Small frames keep their tests (their cost is the read-back, which is small then too).
    static constexpr int64_t kTestsWorthwhile = 8, kTestsPauseAbove = 100000;
    static constexpr int kTestsPause = 15;

    TOpenGLContext& context_;
    LDContentInfoArray info_;
    std::unordered_map<TLDContent*, TPartData> parts_;
    TLDLowDetail lowDetail_;
    bool uploads_ = false; // buffers are used (decided by the last BuildInfoArray)
    int64_t drawnTriangles_ = 0;
    bool flushInChunks_ = false;
    int64_t unflushed_ = 0;
    int64_t chunk_ = kFlushTriangles; // the next flush's size: kFirstChunk doubling up to kFlushTriangles
    std::vector<TFrameItem> frame_;   // kept between frames for its capacity
    TDepthOcclusion occlusion_;
    // Per instance: the clusters of which mesh the last test found showing.
    std::vector<uint64_t> clustersSeen_;
    std::vector<const TDrawMesh*> clustersMesh_;
    int testsPaused_ = 0; // frames left to draw without occlusion tests
    bool skipHiddenInFull_ = false;
};

// The box lo..hi as six quads (used for boxed drawing) in `rgba`, one-sided, buffers unbound.
void DrawBox(TOpenGLContext& context, const TVec3& lo, const TVec3& hi, const TRGBA& rgba);

} // namespace qv
