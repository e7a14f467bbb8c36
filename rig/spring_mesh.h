#pragma once
// The coil of a spring as plain arrays: a ring template around the +Y axis, W windings of N steps of M
// wire segments, closed by two end caps. The heights of the rings depend on the spring's length (the
// distance between its two ends), so the vertices are placed again when the length changes.

#include "foundation/vector_math.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace qv {

// What the shape of a coil depends on (already clamped).
struct TSpringShape {
    double innerDiameter = 12;
    int resolution = 16;  // steps per winding (N)
    int totWindings = 14; // W
    double thickness = 2;
    int wireResolution = 8; // segments around the wire (M)
    int fromStatic = 2, toStatic = 2;
};

// The largest number of quads one spring mesh may have; a shape asking for more is drawn with fewer
// steps and wire segments (its stored values stay).
inline constexpr int64_t kMaxSpringQuads = 1 << 21;

// The shape actually meshed: the resolutions scaled down (never below 3) until W x N x M fits the cap.
// `capped` tells whether anything was lowered.
TSpringShape CappedSpringShape(const TSpringShape& shape, bool* capped = nullptr);
// The same within `maxQuads`; when even 3 x 3 per winding does not fit, the windings are thinned too
// (never below kMinBudgetWindings, the static ones in proportion).
TSpringShape SpringShapeWithin(const TSpringShape& shape, int64_t maxQuads, bool* capped = nullptr);

// All the springs of one scene share this many quads (a few hundred megabytes of mesh); springs beyond
// it are meshed coarser, down to a thin coil of a few windings.
inline constexpr int64_t kMaxSceneSpringQuads = int64_t{1} << 22;
inline constexpr int kMinBudgetWindings = 4;

class TSpringBudget;

// The quads one spring mesh holds of a budget, given back when the mesh goes or is built again.
class TSpringGrant {
public:
    TSpringGrant() = default;
    ~TSpringGrant() { Release(); }
    TSpringGrant(TSpringGrant&& other) noexcept;
    TSpringGrant& operator=(TSpringGrant&& other) noexcept;
    TSpringGrant(const TSpringGrant&) = delete;
    TSpringGrant& operator=(const TSpringGrant&) = delete;
    void Release();
    int64_t Quads() const { return quads_; }

private:
    friend class TSpringBudget;
    std::shared_ptr<TSpringBudget> budget_;
    int64_t quads_ = 0;
};

// The spring geometry of a scene: every spring mesh takes its quads from here. The first spring that
// does not fit in full logs one warning for the whole scene.
class TSpringBudget : public std::enable_shared_from_this<TSpringBudget> {
public:
    explicit TSpringBudget(int64_t quads = kMaxSceneSpringQuads) : total_(quads) {}
    // The shape to mesh for `wanted` with what is left; `grant` holds its quads (released first).
    TSpringShape Take(const TSpringShape& wanted, TSpringGrant& grant);
    int64_t Total() const { return total_; }
    int64_t Used() const { return used_; }
    bool Reduced() const { return reduced_; }

private:
    friend class TSpringGrant;
    int64_t total_, used_ = 0;
    bool reduced_ = false;
};

struct TSpringMesh {
    TSpringShape shape;             // what was meshed (after the cap)
    std::vector<TVec3> ring;        // template: N x M positions (step j, segment k at M j + k)
    std::vector<TVec3> ringNormals; // their normals
    std::vector<TVec3> vertices;    // (W N + 1) M ring vertices, then cap A and cap B
    std::vector<TVec3> normals;
    std::vector<uint32_t> quads;     // 4 indices per quad
    std::vector<uint32_t> triangles; // 3 indices per triangle (the two caps)
    double length = -1;              // the length the heights were set for

    int64_t QuadCount() const { return static_cast<int64_t>(quads.size() / 4); }
    int64_t TriangleCount() const { return static_cast<int64_t>(triangles.size() / 3); }
};

// Ring template, indices and caps for `shape` (heights at length 0 until SetSpringLength).
TSpringMesh BuildSpringMesh(const TSpringShape& shape);
// Places the rings for a spring of length `length` along +Y (end A at the origin, end B at (0, L, 0)).
void SetSpringLength(TSpringMesh& mesh, double length);
// The height of ring (w, j) for a spring of length `length`.
double SpringRingHeight(const TSpringShape& shape, int w, int j, double length);
// The step between neighbouring free rings: (L - (S1 + S2 + 1) t) / ((W - S2 - S1) N).
double SpringFreeStep(const TSpringShape& shape, double length);

// The key identical springs share in exports: inner diameter (2 decimals), resolution, windings,
// thickness (2 decimals), wire resolution, From and To static windings, and with `length` >= 0 the
// length (2 decimals), joined by "-".
std::string SpringShapeKey(const TSpringShape& shape, double length = -1);
// The LDraw text of a posed coil: the comment header with the spring's values, then its quads and
// cap triangles in colour 16 (lines end in CR LF).
std::string SpringLDrawText(const std::string& name, const TSpringMesh& mesh);

} // namespace qv
