/*
 * Maps between the panel's pixels and the sample store's indices and values, and turns presses and
 * drags into edits of that store. Relayout derives the plot rectangle, clamps the zooms, and sets
 * the virtual size and the two scales s_ (samples per pixel) and v_ (value steps per pixel) that
 * every mapping reads, so it must run after any change of size, zoom, segment count or range.
 * Press runs the hit test once and fixes the mode; each Move then applies that mode from the
 * position and index kept by the previous call, until Release clears it.
 */
#include "anim/freehand_view.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace qv {

namespace {

int Round(double v) {
    return static_cast<int>(std::lround(v));
}

} // namespace

void TFreeHandView::SetStore(TFreeHandSamples* store) {
    store_ = store;
    mode_ = TFreeHandMode::None;
    Relayout();
}

void TFreeHandView::SetSize(int width, int height) {
    width_ = width;
    height_ = height;
    Relayout();
}

void TFreeHandView::SetZoom(double vertical, double horizontal) {
    zoomH_ = vertical;
    zoomW_ = horizontal;
    Relayout();
}

// A sample (or a value step) never stands more than 12 pixels from the next.
double TFreeHandView::MaxZoomW() const {
    if (!store_ || plot_.Width() <= 0) return 1.0;
    // This is the zoom at which one sample spans 12 pixels. Example: 100 segments on a plot 600
    // pixels wide give 100 × 12 / 600 = 2.
    return std::max(1.0, store_->SegmentCount() * double(kMaxPixelsPerStep) / plot_.Width());
}

double TFreeHandView::MaxZoomH() const {
    if (!store_ || plot_.Height() <= 0) return 1.0;
    // Example: a range of −180..180 with round to 0.1 is 3600 steps, so on a 300-pixel plot the
    // limit is 3600 × 12 / 300 = 144.
    const double steps = (store_->Max() - store_->Min()) / store_->RoundTo();
    return std::max(1.0, steps * kMaxPixelsPerStep / plot_.Height());
}

void TFreeHandView::Relayout() {
    // The plot is the control less its fixed margins, at least one pixel wide and high; it is set
    // first because the zoom limits below divide by its size.
    plot_ = {kPlotLeft, kPlotTop, std::max(kPlotLeft + 1, width_ - kPlotRightMargin),
             std::max(kPlotTop + 1, height_ - kPlotBottomMargin)};
    zoomW_ = std::clamp(zoomW_, 1.0, MaxZoomW());
    zoomH_ = std::clamp(zoomH_, 1.0, MaxZoomH());
    // The virtual area is the plot scaled by the zoom; the offsets scroll the plot across it.
    virtualW_ = std::max(1, Round(plot_.Width() * zoomW_));
    virtualH_ = std::max(1, Round(plot_.Height() * zoomH_));
    // Without a store, s_ and v_ keep their earlier values.
    if (store_) {
        s_ = store_->SegmentCount() / double(virtualW_);
        v_ = (store_->Max() - store_->Min()) / store_->RoundTo() / virtualH_;
    }
    // Re-clamps the offsets, since a smaller virtual area can leave them past the new maximum.
    SetOffsets(ofsX_, ofsY_);
}

bool TFreeHandView::PointsMarked() const {
    // 1 / s_ is pixels per sample: 100 segments over 600 virtual pixels give 6, just enough to
    // mark.
    return store_ && 1.0 / s_ >= kMarkedSpacing;
}

int TFreeHandView::MaxOffsetX() const {
    return std::max(0, virtualW_ - plot_.Width());
}

int TFreeHandView::MaxOffsetY() const {
    return std::max(0, virtualH_ - plot_.Height());
}

void TFreeHandView::SetOffsets(int x, int y) {
    ofsX_ = std::clamp(x, 0, MaxOffsetX());
    ofsY_ = std::clamp(y, 0, MaxOffsetY());
}

// ---- Mappings ---------------------------------------------------------------------------------------------

double TFreeHandView::IndexAt(int x) const {
    if (!store_) return 0.0;
    // Pixel x lies at virtual position x + ofsX_ − plot_.left; times samples per pixel this gives
    // a fractional index.
    return std::clamp((x + ofsX_ - plot_.left) * s_, 0.0, double(store_->SegmentCount()));
}

int TFreeHandView::RoundedIndexAt(int x) const {
    return Round(IndexAt(x));
}

int TFreeHandView::XOf(double index) const {
    // The inverse of IndexAt, rounded to a whole pixel.
    return Round(index / s_ - ofsX_ + plot_.left);
}

double TFreeHandView::ValueAt(int y) const {
    if (!store_) return 0.0;
    // The top of the virtual area is the maximum; each pixel down subtracts v_ steps of round to.
    const double value = store_->Max() - (y + ofsY_ - plot_.top) * v_ * store_->RoundTo();
    return std::clamp(value, store_->Min(), store_->Max());
}

int TFreeHandView::YOf(double value) const {
    if (!store_) return plot_.top;
    // The inverse of ValueAt without its clamp.
    return Round((store_->Max() - value) / store_->RoundTo() / v_ - ofsY_ + plot_.top);
}

int32_t TFreeHandView::TimeOf(int32_t index, int32_t segments, int32_t duration) {
    // Example: index 2 of 3 segments over 1000 ms gives 666.67, rounded to 667; a segment count of
    // zero or less gives 0.
    return segments > 0 ? static_cast<int32_t>(std::lround(double(duration) / segments * index)) : 0;
}

// ---- Grids ------------------------------------------------------------------------------------------------

int32_t TFreeHandView::MajorTimeStep() const {
    // s_ × 60 samples span about 60 pixels; ceil(… / 5) × 5 raises that to a multiple of 5, so s_
    // 0.5 gives 30 and a tiny scale gives the floor of 5.
    return std::max(5, 5 * static_cast<int32_t>(std::ceil(s_ * 60.0 / 5.0)));
}

int32_t TFreeHandView::MajorValueStep() const {
    return std::max(5, 5 * static_cast<int32_t>(std::ceil(v_ * 60.0 / 5.0)));
}

// ---- Mouse ------------------------------------------------------------------------------------------------

int32_t TFreeHandView::PointAt(int x, int y) const {
    if (!PointsMarked()) return -1;
    const int32_t i = RoundedIndexAt(x);
    // Only the sample nearest in x is tried, and both its x and its y distance must be within
    // kGrab.
    if (std::abs(x - XOf(i)) > kGrab || std::abs(y - YOf(store_->Sample(i))) > kGrab) return -1;
    return i;
}

bool TFreeHandView::OnRestLine(int y) const {
    return store_ && std::abs(y - YOf(store_->Rest())) <= kGrab;
}

// In the order of the table: a later test only counts when no earlier one did.
TFreeHandMode TFreeHandView::HitTest(int x, int y, TFreeHandKeys keys, bool mouseSampling) const {
    if (!store_ || !plot_.Contains(x, y)) return TFreeHandMode::None;
    if (keys.control) return TFreeHandMode::Pan;
    // Tested before drawing, so a press on a marked point moves it rather than drawing over it.
    if (PointAt(x, y) >= 0) return TFreeHandMode::MovePoint;
    // Alt inverts the mouse-sampling switch: drawing happens with the switch on and Alt up, or the
    // switch off and Alt down.
    if (mouseSampling != keys.alt) return TFreeHandMode::Draw;
    if (OnRestLine(y)) return TFreeHandMode::MoveRest;
    if (!store_->HasSelection()) return TFreeHandMode::Select;
    // The edges are tested before the interior, so a press on an edge resizes the selection rather
    // than moving it.
    if (std::abs(x - XOf(store_->SelFirst())) <= kGrab) return TFreeHandMode::MoveFirst;
    if (std::abs(x - XOf(store_->SelLast())) <= kGrab) return TFreeHandMode::MoveLast;
    if (x > XOf(store_->SelFirst()) && x < XOf(store_->SelLast())) return TFreeHandMode::MoveSelection;
    return TFreeHandMode::Select;
}

TFreeHandMode TFreeHandView::Press(int x, int y, TFreeHandKeys keys, bool mouseSampling) {
    mode_ = HitTest(x, y, keys, mouseSampling);
    lastX_ = x;
    lastY_ = y;
    // Kept for the first Move: Pan takes its deltas from the position, and Draw interpolates from
    // lastIndex_.
    lastIndex_ = RoundedIndexAt(x);
    switch (mode_) {
    case TFreeHandMode::Draw:
        store_->SetSample(lastIndex_, ValueAt(y));
        // Reads back what the store kept, so later interpolation starts from the stored value.
        lastValue_ = store_->Sample(lastIndex_);
        break;
    case TFreeHandMode::MovePoint:
        held_ = PointAt(x, y);
        break;
    case TFreeHandMode::Select:
        selStart_ = lastIndex_;
        // Anchors the drag at the pressed index; the first Move supplies the other end.
        store_->Select(lastIndex_, -1);
        break;
    default:
        break;
    }
    return mode_;
}

void TFreeHandView::DrawTo(int32_t index, double value) {
    // The end value is fitted first, so the in-between samples run towards the value the store
    // will keep.
    const double to = store_->Fit(value);
    store_->BeginUpdate();
    const int32_t gap = index - lastIndex_;
    // Example: from index 10 at 0 to index 14 at 8, the gap is 4 and samples 11, 12 and 13 get 2,
    // 4 and 6; a gap of 0 or 1 writes only the index itself.
    if (std::abs(gap) > 1) {
        const int32_t dir = gap > 0 ? 1 : -1;
        for (int32_t j = lastIndex_ + dir; j != index; j += dir)
            store_->SetSample(j, lastValue_ + (to - lastValue_) * double(j - lastIndex_) / gap);
    }
    store_->SetSample(index, to);
    store_->EndUpdate();
    lastValue_ = store_->Sample(index);
}

void TFreeHandView::Move(int x, int y) {
    if (!store_ || mode_ == TFreeHandMode::None) return;
    const int32_t index = RoundedIndexAt(x);
    switch (mode_) {
    case TFreeHandMode::Pan:
        // The offsets move against the mouse, so the content follows it: a drag 5 pixels to the
        // right lowers ofsX_ by 5.
        SetOffsets(ofsX_ - (x - lastX_), ofsY_ - (y - lastY_));
        break;
    case TFreeHandMode::Draw:
        DrawTo(index, ValueAt(y));
        break;
    case TFreeHandMode::MovePoint:
        // Only y counts; the held sample stays the same whatever x does.
        if (held_ >= 0) store_->SetSample(held_, ValueAt(y));
        break;
    case TFreeHandMode::Select:
        // The ends are passed in drag order, so a drag left of the anchor passes a first end above
        // the last.
        store_->Select(selStart_, index);
        break;
    case TFreeHandMode::MoveFirst: {
        const int32_t last = store_->SelLast();
        // The first end cannot pass the last; the same holds for the last end below.
        store_->Select(std::min(last, index), last);
        break;
    }
    case TFreeHandMode::MoveLast: {
        const int32_t first = store_->SelFirst();
        store_->Select(first, std::max(first, index));
        break;
    }
    case TFreeHandMode::MoveSelection: {
        // The block stops at the ends: the grab keeps its place on the block.
        const int32_t before = store_->SelFirst();
        store_->MoveSelection(index - lastIndex_);
        // Example: a block at 0..5 grabbed at index 3 and dragged 2 to the left cannot move, so
        // lastIndex_ stays 3, and the block moves again only once the mouse goes back past index
        // 3.
        lastIndex_ += store_->SelFirst() - before;
        lastX_ = x;
        lastY_ = y;
        // Returns here so that the common update below does not reset lastIndex_ to the mouse's
        // index.
        return;
    }
    case TFreeHandMode::MoveRest:
        store_->SetRest(ValueAt(y));
        break;
    case TFreeHandMode::None:
        break;
    }
    // Kept for the next Move's pan deltas and the start of its drawing.
    lastX_ = x;
    lastY_ = y;
    lastIndex_ = index;
}

// ---- Zoom commands ----------------------------------------------------------------------------------------

bool TFreeHandView::ZoomToSelection() {
    if (!store_ || !store_->HasSelection()) return false;
    const int32_t span = store_->SelLast() - store_->SelFirst();
    // Example: 100 segments with the selection 20..45 give a zoom of 100 / 25 = 4, which Relayout
    // then clamps to MaxZoomW; a one-sample selection asks for the maximum.
    zoomW_ = span > 0 ? store_->SegmentCount() / double(span) : MaxZoomW();
    Relayout();
    // SelFirst / s_ is the first selected sample's virtual x, so scrolling there puts it at the
    // plot's left edge, as far as SetOffsets allows.
    SetOffsets(Round(store_->SelFirst() / s_), ofsY_);
    return true;
}

void TFreeHandView::SelectVisible() {
    if (!store_) return;
    // ceil leaves out a sample only partly past the left edge; the cast truncates the non-negative
    // index at the exclusive right edge, rounding it down.
    store_->Select(static_cast<int32_t>(std::ceil(IndexAt(plot_.left))),
                   static_cast<int32_t>(IndexAt(plot_.right)));
}

} // namespace qv
