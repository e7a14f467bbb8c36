#pragma once
// The geometry and the mouse of the free-hand drawing panel, without a display: the plot rectangle, the
// zooms and their limits, the mappings between pixels and samples or values, the grid steps, the hit test
// that picks what a press does, and the drag that edits the sample store through its operations. The
// panel widget paints from it and feeds it the mouse; tests drive it with numbers.

#include "anim/freehand_samples.h"

#include <cstdint>

namespace qv {

// What a press does, and the drag in progress.
enum class TFreeHandMode : uint8_t {
    None = 0,
    Pan = 1,
    Draw = 2,
    MovePoint = 3,
    Select = 4,
    MoveFirst = 5,
    MoveLast = 6,
    MoveSelection = 7,
    MoveRest = 8,
};

struct TFreeHandRect {
    int left = 0, top = 0, right = 0, bottom = 0; // right and bottom exclusive
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    bool Contains(int x, int y) const { return x >= left && x < right && y >= top && y < bottom; }
};

// The modifier keys and switches the hit test reads.
struct TFreeHandKeys {
    bool control = false, alt = false;
};

class TFreeHandView {
public:
    static constexpr int kPlotLeft = 120, kPlotTop = 10, kPlotRightMargin = 10, kPlotBottomMargin = 65;
    static constexpr int kGrab = 2;              // pixels around a point, an edge or the rest line
    static constexpr int kMaxPixelsPerStep = 12; // the zoom limits
    static constexpr int kMarkedSpacing = 6;     // points are marked from this many pixels per sample

    void SetStore(TFreeHandSamples* store);
    TFreeHandSamples* Store() const { return store_; }
    // The control's size; relayouts.
    void SetSize(int width, int height);
    // Each at least 1 and at most its limit; relayouts.
    void SetZoom(double vertical, double horizontal);
    double ZoomW() const { return zoomW_; }
    double ZoomH() const { return zoomH_; }
    double MaxZoomW() const;
    double MaxZoomH() const;
    // Recomputes the virtual size and scales (after a change of size, zoom, sample count or range).
    void Relayout();

    TFreeHandRect Plot() const { return plot_; }
    int VirtualW() const { return virtualW_; }
    int VirtualH() const { return virtualH_; }
    double SamplesPerPixel() const { return s_; }
    double StepsPerPixel() const { return v_; }
    bool PointsMarked() const;

    // Scroll offsets in pixels, 0 at the start; held within 0..virtual size − plot size.
    int OffsetX() const { return ofsX_; }
    int OffsetY() const { return ofsY_; }
    int MaxOffsetX() const;
    int MaxOffsetY() const;
    void SetOffsets(int x, int y);

    // ---- Mappings ----
    double IndexAt(int x) const; // limited to 0..n
    int RoundedIndexAt(int x) const;
    int XOf(double index) const;
    double ValueAt(int y) const; // limited to [min, max]
    int YOf(double value) const;
    static int32_t TimeOf(int32_t index, int32_t segments, int32_t duration);

    // ---- Grids ----
    // The major step in samples (about 60 pixels, a multiple of 5); the minor step is a fifth of it.
    int32_t MajorTimeStep() const;
    // The major step in value steps (of round to); the minor step is a fifth of it.
    int32_t MajorValueStep() const;

    // ---- Mouse ----
    TFreeHandMode HitTest(int x, int y, TFreeHandKeys keys, bool mouseSampling) const;
    // The sample whose point lies within the grab distance of (x, y), or -1 (only while points are marked).
    int32_t PointAt(int x, int y) const;
    bool OnRestLine(int y) const;
    // A left press: the mode from the hit test, and what the press itself does.
    TFreeHandMode Press(int x, int y, TFreeHandKeys keys, bool mouseSampling);
    // A move with the button held: the drag of the mode in progress.
    void Move(int x, int y);
    void Release() { mode_ = TFreeHandMode::None; }
    TFreeHandMode Mode() const { return mode_; }
    // The sample a move-point drag holds, -1 otherwise.
    int32_t HeldPoint() const { return mode_ == TFreeHandMode::MovePoint ? held_ : -1; }

    // ---- Zoom commands ----
    // Both zooms so that the selection fills the plot's width, its first sample at the left edge.
    bool ZoomToSelection();
    // Selects the samples wholly shown: from the first index at the left edge to the last at the right.
    void SelectVisible();

private:
    // Samples between the last drawn one and `index` on the straight line, then `index` itself.
    void DrawTo(int32_t index, double value);

    TFreeHandSamples* store_ = nullptr;
    int width_ = 0, height_ = 0;
    TFreeHandRect plot_;
    double zoomW_ = 1.0, zoomH_ = 1.0;
    int virtualW_ = 1, virtualH_ = 1;
    double s_ = 1.0, v_ = 1.0;
    int ofsX_ = 0, ofsY_ = 0;

    TFreeHandMode mode_ = TFreeHandMode::None;
    int lastX_ = 0, lastY_ = 0;
    int32_t lastIndex_ = 0, held_ = -1, selStart_ = -1;
    double lastValue_ = 0.0;
};

} // namespace qv
