// The frame-buffer export rectangle of a monitor window: turning the mode on, sizing, following the panel
// and the ratio, and dragging its edges.
#include "anim/monitors.h"
#include "foundation/numconv.h"

#include <cstdlib>

namespace qv {

// Records the panel size and ratio that the current size was computed for. Fit compares against
// these to tell what has changed since.
void TExportFrame::Remember(int panelW, int panelH, double r) {
    panelW_ = panelW, panelH_ = panelH, ratio_ = r;
}

void TExportFrame::SetActive(bool on, int panelW, int panelH, double r) {
    active_ = on;
    if (!on) return;
    // A kept width below kMinDragSize (0 after SetStoredWidth(0) or after Fit emptied the
    // rectangle) restarts at 90 % of the largest width. Example: a panel of 406 x 306 at ratio 4/3
    // gives a largest size of 400 x 300, so the width becomes 360 and the size 360 x 270.
    if (size_.w < kMinDragSize)
        SetWidth(static_cast<int>(RoundHalfEven(MaxExportSize(panelW, panelH, r).w * 0.9)), panelW, panelH,
                 r);
    else
        SetWidth(size_.w, panelW, panelH, r);
}

void TExportFrame::SetWidth(int width, int panelW, int panelH, double r) {
    size_ = ExportSizeForWidth(width, panelW, panelH, r);
    Remember(panelW, panelH, r);
}

void TExportFrame::SetHeight(int height, int panelW, int panelH, double r) {
    size_ = ExportSizeForHeight(height, panelW, panelH, r);
    Remember(panelW, panelH, r);
}

void TExportFrame::Maximise(int panelW, int panelH, double r) {
    size_ = MaxExportSize(panelW, panelH, r);
    Remember(panelW, panelH, r);
}

void TExportFrame::Fit(int panelW, int panelH, double r) {
    if (!active_) return;
    // A ratio change refits from the kept width. SetWidth also clamps to the new panel and
    // remembers it, so the panel test below is not needed.
    if (r != ratio_) {
        SetWidth(size_.w, panelW, panelH, r);
        return;
    }
    if (panelW == panelW_ && panelH == panelH_) return;
    const TExportSize max = MaxExportSize(panelW, panelH, r);
    // An oversized rectangle is emptied rather than shrunk. The new panel is still remembered, so
    // the next Fit with the same panel leaves it at 0 x 0.
    if (size_.w > max.w || size_.h > max.h) size_ = {};
    Remember(panelW, panelH, r);
}

TExportEdge TExportFrame::EdgeAt(int x, int y, int panelW, int panelH) const {
    if (!active_) return TExportEdge::None;
    const TPixelRect a = Rect(panelW, panelH);
    const auto near = [](int v, int edge) { return std::abs(v - edge) <= kEdgeGrip; };
    const auto within = [](int v, int from, int to) { return v >= from - kEdgeGrip && v <= to + kEdgeGrip; };
    // Left and right are tried only when y lies in the rectangle's vertical span widened by the
    // grip. Left is tested first, so on a rectangle narrower than the grip the left edge wins.
    if (within(y, a.y, a.y + a.h)) {
        if (near(x, a.x)) return TExportEdge::Left;
        if (near(x, a.x + a.w)) return TExportEdge::Right;
    }
    if (within(x, a.x, a.x + a.w)) {
        // With the origin at the bottom left, a.y is the bottom edge and a.y + a.h the top.
        if (near(y, a.y)) return TExportEdge::Bottom;
        if (near(y, a.y + a.h)) return TExportEdge::Top;
    }
    return TExportEdge::None;
}

void TExportFrame::DragEdge(TExportEdge edge, int x, int y, int panelW, int panelH, double r) {
    switch (edge) {
    case TExportEdge::Left:
    case TExportEdge::Right:
        // The rectangle stays centred, so an edge at x makes the full width |panelW - 2x|.
        // Example: panel width 400 with the left edge dragged to x = 50 gives a width of 300.
        SetWidth(std::max(std::abs(panelW - 2 * x), kMinDragSize), panelW, panelH, r);
        break;
    case TExportEdge::Bottom:
    case TExportEdge::Top:
        SetHeight(std::max(std::abs(panelH - 2 * y), kMinDragSize), panelW, panelH, r);
        break;
    case TExportEdge::None:
        break;
    }
}

} // namespace qv
