/*
 * Holds the panel's state between events: the sequence and the selection are kept as object
 * handles, the add class as a plain pointer, and most setters store the value, rebuild the layout
 * or repaint, and emit Changed. The geometry helpers map layout coordinates to viewport
 * coordinates by subtracting the scroll bar values, with the timeline placed right of the ruler
 * and below the header inside the inset. Selection is derived again from the handles on each call,
 * so an item that left the sequence drops out. Scrolling to the selection is deferred: selecting
 * sets a flag that the next paint consumes.
 */
#include "ui/anim/seq_edit_panel.h"

#include "anim/sequences.h"

#include <QScrollBar>

#include <algorithm>
#include <climits>

namespace qv {

TSeqEditPanel::TSeqEditPanel(QWidget* parent) : QAbstractScrollArea(parent) {
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::StrongFocus);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    viewport()->setMouseTracking(true);
    viewport()->setAutoFillBackground(false);
    // One wheel or arrow step scrolls one layout step vertically and 25 pixels horizontally.
    verticalScrollBar()->setSingleStep(TSeqLayout::kStepHeight);
    horizontalScrollBar()->setSingleStep(25);
}

void TSeqEditPanel::SetSequence(TSequence* sequence) {
    // A new sequence clears the selection and leaves place mode, so no handle or target still
    // points into the old sequence.
    sequence_ = TObjectHandle(sequence);
    channel_ = action_ = TObjectHandle();
    SetMode(TSeqPanelMode::Normal);
    Relayout();
}

TSequence* TSeqEditPanel::Sequence() const {
    return sequence_.As<TSequence>();
}

void TSeqEditPanel::SetCursorTime(double ms) {
    // Setting the same time again skips the repaint; no Changed is emitted because the cursor is
    // not a setting.
    if (ms == cursorTime_) return;
    cursorTime_ = ms;
    viewport()->update();
}

void TSeqEditPanel::SetTimeStep(int32_t ms) {
    // Clamping comes first, so a value that clamps to the current step changes nothing and emits
    // nothing.
    ms = ClampTimeStep(ms);
    if (ms == timeStep_) return;
    timeStep_ = ms;
    Relayout();
    emit Changed();
}

void TSeqEditPanel::SetZoomPreset(int index) {
    // Indices outside the preset table are ignored.
    if (index >= 0 && index < static_cast<int>(kSeqZoomPresets.size()))
        SetTimeStep(kSeqZoomPresets[static_cast<size_t>(index)]);
}

void TSeqEditPanel::SelectChannel(TChannel* channel) {
    channel_ = TObjectHandle(channel);
    // The previous action is dropped, since it may belong to a different channel.
    action_ = TObjectHandle();
    scrollToSelection_ = true;
    viewport()->update();
    emit Changed();
}

void TSeqEditPanel::SelectAction(TAniAction* action) {
    // Null clears only the action and keeps the channel; a real action also selects its own
    // channel.
    if (!action) {
        action_ = TObjectHandle();
    } else {
        action_ = TObjectHandle(action);
        channel_ = TObjectHandle(action->GetChannel());
    }
    scrollToSelection_ = true;
    viewport()->update();
    emit Changed();
}

TSeqSelection TSeqEditPanel::Selection() const {
    TSeqSelection s{channel_.As<TChannel>(), action_.As<TAniAction>()};
    const TSequence* sequence = Sequence();
    // Only what still belongs to this sequence counts; an action moved to another channel takes it along.
    if (s.action && s.action->GetSequence() == sequence)
        s.channel = s.action->GetChannel();
    else
        s.action = nullptr;
    // A channel from another sequence, or from a handle that has gone null, is also dropped.
    if (s.channel && s.channel->GetSequence() != sequence) s.channel = nullptr;
    return s;
}

void TSeqEditPanel::SetAddClass(const TPackageItemClass* cls) {
    addClass_ = cls;
    // Choosing a class always ends a pending move; a null class returns to normal mode.
    movingAction_ = false;
    SetMode(cls ? TSeqPanelMode::Place : TSeqPanelMode::Normal);
    // The target is computed at once so the ghost appears without waiting for the mouse to move.
    if (cls && mouseInside_) ComputeTarget(mouse_);
    viewport()->update();
    emit Changed();
}

void TSeqEditPanel::SetThin(bool on) {
    if (on == thin_) return;
    thin_ = on;
    Relayout();
    emit Changed();
}

void TSeqEditPanel::SetShowInfo(bool on) {
    showInfo_ = on;
    viewport()->update();
    emit Changed();
}

void TSeqEditPanel::SetMode(TSeqPanelMode mode) {
    mode_ = mode;
    // Leaving place mode resets the target so no stale target survives into another mode.
    if (mode != TSeqPanelMode::Place) target_ = {};
}

void TSeqEditPanel::Relayout() {
    layout_.Build(Sequence(), timeStep_, thin_);
    UpdateScrollBars();
    viewport()->update();
}

QRect TSeqEditPanel::Inner() const {
    const QSize s = viewport()->size();
    // The viewport less kInset on every side, for example a 400 by 300 viewport gives 396 by 296
    // at (2, 2).
    return {kInset, kInset, s.width() - 2 * kInset, s.height() - 2 * kInset};
}

QRect TSeqEditPanel::Timeline() const {
    const QRect inner = Inner();
    const int top = inner.top() + kHeaderHeight;
    // The timeline starts at x = kRulerWidth whatever the inset, and at y = 2 + 30 = 32 below the
    // header.
    return {QPoint(kRulerWidth, top), QPoint(inner.right(), inner.bottom())};
}

int TSeqEditPanel::XOf(int column) const {
    // The column index is not checked and must be valid in the current layout.
    return Timeline().left() + layout_.Columns()[static_cast<size_t>(column)].x -
           horizontalScrollBar()->value();
}

int64_t TSeqEditPanel::YOf(int64_t y) const {
    return Timeline().top() + y - verticalScrollBar()->value();
}

int64_t TSeqEditPanel::LayoutY(int y) const {
    // The inverse of YOf, kept in 64 bits because a long sequence can be taller than an int.
    return static_cast<int64_t>(y) - Timeline().top() + verticalScrollBar()->value();
}

QRect TSeqEditPanel::HeaderRect(int column) const {
    const int x = XOf(column);
    const int w = layout_.Columns()[static_cast<size_t>(column)].width;
    return {x, Inner().top(), w, kHeaderHeight};
}

QRect TSeqEditPanel::BoxRect(int row, int column) const {
    const int x = XOf(column);
    const int w = layout_.Columns()[static_cast<size_t>(column)].width;
    const auto top = static_cast<int>(YOf(layout_.Rows()[static_cast<size_t>(row)].y));
    // The box is inset 2 pixels on the left and 1 at the top and spans kRowHeight below the row's
    // top.
    return {QPoint(x + 2, top + 1), QPoint(x + w - 1, top + TSeqLayout::kRowHeight)};
}

QRect TSeqEditPanel::ActionRect(const TAniAction* action) const {
    int row = -1, column = -1;
    // Find fails for an action that is not laid out, giving an empty QRect.
    return layout_.Find(action, row, column) ? BoxRect(row, column) : QRect();
}

QPoint TSeqEditPanel::PlaceAt(int column, int64_t y) const {
    const auto& c = layout_.Columns()[static_cast<size_t>(column)];
    return {XOf(column) + c.width / 2, static_cast<int>(YOf(y))};
}

QRect TSeqEditPanel::LampCell(const QRect& box) {
    // The lamp occupies the rightmost 20 pixels of the box's top 30 pixels, for example a box
    // right edge of 199 gives x 180 to 199.
    return {box.right() - 19, box.top(), 20, 30};
}

void TSeqEditPanel::UpdateScrollBars() {
    const QRect t = Timeline();
    // The height is capped at INT_MAX / 2 so the cast to int for the range cannot overflow; the
    // range is content minus visible height, never below zero.
    const int64_t height = std::min<int64_t>(layout_.ContentHeight(), INT_MAX / 2);
    QScrollBar* v = verticalScrollBar();
    v->setRange(0, static_cast<int>(std::max<int64_t>(0, height - t.height())));
    v->setPageStep(std::max(1, t.height()));
    QScrollBar* h = horizontalScrollBar();
    h->setRange(0, std::max(0, layout_.TotalWidth() - t.width()));
    h->setPageStep(std::max(1, t.width()));
}

void TSeqEditPanel::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    UpdateScrollBars();
}

void TSeqEditPanel::scrollContentsBy(int, int) {
    // Scrolling moves the content under a still mouse, so the hover is recomputed.
    if (mouseInside_) UpdateHover(mouse_);
    viewport()->update();
}

void TSeqEditPanel::Report() {
    // The callback is optional; Changed is emitted either way.
    if (callbacks.selectionReported) callbacks.selectionReported();
    emit Changed();
}

// Brings the selected channel's column and the selected action's row into view.
void TSeqEditPanel::ScrollSelectionIntoView() {
    // The flag is cleared first, so the repaint that a scroll bar change triggers does not scroll
    // again.
    scrollToSelection_ = false;
    const TSeqSelection s = Selection();
    const QRect t = Timeline();
    if (const int c = layout_.ColumnOf(s.channel); c >= 0) {
        const TSeqColumn& col = layout_.Columns()[static_cast<size_t>(c)];
        QScrollBar* h = horizontalScrollBar();
        // Only a column out of view moves: one left of the view aligns its left edge, one past the
        // right aligns its right edge, for example x 500 and width 100 in a 400-wide view at 0
        // give value 200.
        if (col.x < h->value())
            h->setValue(col.x);
        else if (col.x + col.width > h->value() + t.width())
            h->setValue(col.x + col.width - t.width());
    }
    int row = -1, column = -1;
    // Rows follow the same rule vertically, using kRowHeight as the row's extent.
    if (layout_.Find(s.action, row, column)) {
        const int64_t y = layout_.Rows()[static_cast<size_t>(row)].y;
        QScrollBar* v = verticalScrollBar();
        if (y < v->value())
            v->setValue(static_cast<int>(y));
        else if (y + TSeqLayout::kRowHeight > v->value() + t.height())
            v->setValue(static_cast<int>(y + TSeqLayout::kRowHeight - t.height()));
    }
}

} // namespace qv
