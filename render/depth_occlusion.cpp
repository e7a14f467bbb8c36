/*
 * Keeps a seen flag for each instance and, for each frame, the farthest depth of every 8-pixel
 * tile of the viewport. The depth either comes back from the driver in Capture or is handed over
 * directly in SetDepth, and both paths go through FarthestPerTile, which is what sets captured_.
 * BoxHidden compares a box's nearest projected depth with the tiles the box covers, and answers
 * false until a capture has succeeded. Free releases the buffers and drops the capture.
 */
#include "render/depth_occlusion.h"

#include "render/gl_api.h"

#include <algorithm>
#include <cmath>

namespace qv {

void TDepthOcclusion::Prepare(size_t count) {
    // Only a change of count resets the flags, and it sets them all to 1, so after a resize every
    // instance counts as seen and is drawn first.
    if (seen_.size() != count) seen_.assign(count, 1);
}

void TDepthOcclusion::Free() {
    seen_.clear();
    std::vector<uint32_t>().swap(depthBits_);
    std::vector<float>().swap(tiles_);
    captured_ = false;
}

bool TDepthOcclusion::Capture(int x, int y, int width, int height) {
    // Cleared before anything else, so a bad size or a failed read leaves nothing counted as
    // hidden.
    captured_ = false;
    if (width <= 0 || height <= 0) return false;
    // As 32-bit integers: the driver widens its 24-bit depth with a shift, where floats cost it a
    // conversion through double precision per pixel; only the tiles' farthest values become floats.
    depthBits_.resize(static_cast<size_t>(width) * static_cast<size_t>(height));
    // Drains errors queued by earlier calls, so the check after the read reports only
    // glReadPixels.
    while (glGetError() != GL_NO_ERROR) {
    }
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(x, y, width, height, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, depthBits_.data());
    if (glGetError() != GL_NO_ERROR) return false;
    FarthestPerTile(depthBits_.data(), width, height,
                    [](uint32_t v) { return static_cast<float>(v / 4294967295.0); });
    return true;
}

void TDepthOcclusion::SetDepth(const std::vector<float>& depth, int width, int height) {
    FarthestPerTile(depth.data(), width, height, [](float v) { return v; });
}

template <typename T, typename ToFloat>
void TDepthOcclusion::FarthestPerTile(const T* depth, int width, int height, ToFloat toFloat) {
    width_ = width;
    height_ = height;
    // Ceiling division, so partial tiles at the edges count: a width of 100 gives 13 columns, and
    // the last one covers 4 pixels.
    columns_ = (width + kTile - 1) / kTile;
    rows_ = (height + kTile - 1) / kTile;
    tiles_.resize(static_cast<size_t>(columns_) * static_cast<size_t>(rows_));
    std::vector<T> most(static_cast<size_t>(columns_)); // a row of tiles' farthest values
    for (int ty = 0; ty < rows_; ++ty) {
        // Zero starts each running maximum; depths are never below 0, so the first pixel of a tile
        // replaces it.
        std::fill(most.begin(), most.end(), T{});
        // Whole pixel rows are scanned in memory order for each row of tiles, and every row adds
        // to the maxima of all columns before the tile row is stored.
        for (int py = ty * kTile, end = std::min(py + kTile, height); py < end; ++py) {
            const T* row = depth + static_cast<size_t>(py) * static_cast<size_t>(width);
            for (int tx = 0; tx < columns_; ++tx) {
                T m = most[static_cast<size_t>(tx)];
                for (int px = tx * kTile, stop = std::min(px + kTile, width); px < stop; ++px)
                    m = std::max(m, row[px]);
                most[static_cast<size_t>(tx)] = m;
            }
        }
        float* tileRow = tiles_.data() + static_cast<size_t>(ty) * static_cast<size_t>(columns_);
        for (int tx = 0; tx < columns_; ++tx)
            tileRow[tx] = toFloat(most[static_cast<size_t>(tx)]);
    }
    captured_ = true;
}

bool TDepthOcclusion::BoxHidden(const TVec3& lo, const TVec3& hi, const TMatrix4& m) const {
    if (!captured_) return false;
    double x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY, nearest = INFINITY;
    for (int i = 0; i < 8; ++i) {
        const double x = i & 1 ? hi.x : lo.x, y = i & 2 ? hi.y : lo.y, z = i & 4 ? hi.z : lo.z;
        double c[4];
        for (int k = 0; k < 4; ++k)
            c[k] = x * m(0, k) + y * m(1, k) + z * m(2, k) + m(3, k);
        // A corner at or behind the eye plane has no usable screen position, so the whole box is
        // treated as visible.
        if (c[3] <= 0) return false;
        const double sx = (c[0] / c[3] + 1) * 0.5 * width_, sy = (c[1] / c[3] + 1) * 0.5 * height_;
        x0 = std::min(x0, sx);
        x1 = std::max(x1, sx);
        y0 = std::min(y0, sy);
        y1 = std::max(y1, sy);
        // The corner's window depth in 0..1; the smallest over the eight corners is the box's
        // nearest point.
        nearest = std::min(nearest, (c[2] / c[3] + 1) * 0.5);
    }
    if (nearest <= 0) return false; // in front of the near plane: leave it to the clipper
    // A pixel a box edge crosses counts, whichever way the rasterizer rounds.
    const int tx0 = std::max(0, static_cast<int>(std::floor(x0)) - 1) / kTile;
    const int ty0 = std::max(0, static_cast<int>(std::floor(y0)) - 1) / kTile;
    const int tx1 = std::min(width_ - 1, static_cast<int>(std::ceil(x1)) + 1) / kTile;
    const int ty1 = std::min(height_ - 1, static_cast<int>(std::ceil(y1)) + 1) / kTile;
    // Hidden only when every covered tile's farthest depth lies in front of the box's nearest
    // point by more than the slack: with nearest 0.5, tiles all at 0.49 hide it, and a single tile
    // at 0.5 keeps it.
    for (int ty = ty0; ty <= ty1; ++ty)
        for (int tx = tx0; tx <= tx1; ++tx)
            if (tiles_[static_cast<size_t>(ty) * static_cast<size_t>(columns_) + static_cast<size_t>(tx)] >=
                nearest - kDepthSlack)
                return false;
    return true;
}

} // namespace qv
