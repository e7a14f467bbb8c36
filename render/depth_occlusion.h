#pragma once
// Occlusion culling for views in motion, tested on the CPU against the depth buffer read back. Seen
// from outside, most of a model is hidden (its floors, furniture and far walls): in an orbit around a
// house three quarters of the triangles belong to parts that leave no pixel. Each frame:
// - the instances (and of a big part the clusters of faces) seen in the last frame are drawn first;
// - the depth buffer is read, and the box of every instance in view tested against it: those that
//   could show are drawn too; what it hides is not drawn first in the next frame.
// A box holds its part and is tested against the farthest depth of every tile it covers, so the
// picture is the one that drawing everything gives. Hardware occlusion queries are not used: a software
// rasterizer (where this pays) handles every query in every screen tile, which costs more than it saves.

#include "foundation/vector_math.h"

#include <cstdint>
#include <vector>

namespace qv {

class TDepthOcclusion {
public:
    // Fits the state to `count` instances; a new count forgets what was seen.
    void Prepare(size_t count);
    void Free();
    // Whether instance `i` showed in the last frame's final test (true when never tested).
    bool SeenLastFrame(size_t i) const { return seen_[i] != 0; }
    void SetSeen(size_t i, bool seen) { seen_[i] = seen ? 1 : 0; }

    // Reads the current depth buffer of the viewport x, y, width, height (depth range 0..1) and keeps the
    // farthest depth of each tile. False when it could not be read (nothing counts as hidden then).
    bool Capture(int x, int y, int width, int height);
    // Whether the box lo..hi under `toClip` (its coordinates to clip coordinates, row vectors) lies
    // wholly behind the captured depth; false when the box reaches the eye plane or nothing is captured.
    bool BoxHidden(const TVec3& lo, const TVec3& hi, const TMatrix4& toClip) const;

    // The farthest depth of each tile from `depth` (width x height, rows bottom up), for tests.
    void SetDepth(const std::vector<float>& depth, int width, int height);

private:
    static constexpr int kTile = 8;             // pixels per side of a tile
    static constexpr double kDepthSlack = 1e-6; // more than the rounding of a 24-bit depth
    // Keeps the farthest depth of each tile of `depth` (width x height, rows bottom up) in tiles_.
    template <typename T, typename ToFloat>
    void FarthestPerTile(const T* depth, int width, int height, ToFloat toFloat);
    std::vector<uint8_t> seen_;
    std::vector<uint32_t> depthBits_; // the depth as read back
    std::vector<float> tiles_;        // the farthest depth per tile, row by row
    int width_ = 0, height_ = 0, columns_ = 0, rows_ = 0;
    bool captured_ = false;
};

} // namespace qv
