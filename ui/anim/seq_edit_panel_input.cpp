// Mouse and keys of the sequence timeline: hover, selection, lamps, armed drags, place mode (adding or
// moving an action) and channel moves, the wheel and the key table.
#include "anim/sequences.h"
#include "ui/anim/seq_edit_panel.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>

namespace qv {

// Returns an empty hover when there is no sequence or the point lies outside the timeline's
// horizontal span or the inner area's vertical span. Otherwise it finds the column, then either
// the header or the action box under the point. The point may lie above the timeline and still be
// inside the inner area; that strip is treated as the header.
TSeqEditPanel::THover TSeqEditPanel::HitTest(QPoint pos) const {
    THover h;
    if (!Sequence()) return h;
    const QRect inner = Inner(), t = Timeline();
    if (pos.x() < t.left() || pos.x() > t.right() || pos.y() < inner.top() || pos.y() > inner.bottom())
        return h;
    // Each column whose span from x up to but not including x plus width holds the pointer sets
    // the column, so a later match overwrites an earlier one. If no span holds it, the column
    // keeps its default and the check below ends the test.
    for (int c = 0; c < static_cast<int>(layout_.Columns().size()); ++c) {
        const int x = XOf(c), w = layout_.Columns()[static_cast<size_t>(c)].width;
        if (pos.x() >= x && pos.x() < x + w) h.column = c;
    }
    if (h.column < 0) return h;
    // Above the timeline is the header. Its last 18 pixels are the channel lamp: a column at x 200
    // with width 100 ends at 300, so its lamp covers x 282 to 299.
    if (pos.y() < t.top()) {
        h.header = true;
        const int right = XOf(h.column) + layout_.Columns()[static_cast<size_t>(h.column)].width;
        h.channelLamp = pos.x() >= right - 18;
        return h;
    }
    // The lower_bound needs rows ordered by ascending y. It skips rows that start more than one
    // row height above the pointer, and the loop stops at the first row that starts below it.
    const int64_t ly = LayoutY(pos.y());
    const auto& rows = layout_.Rows();
    auto it = std::lower_bound(rows.begin(), rows.end(), ly - TSeqLayout::kRowHeight,
                               [](const TSeqRow& row, int64_t y) { return row.y < y; });
    for (; it != rows.end() && it->y <= ly; ++it) {
        const int r = static_cast<int>(it - rows.begin());
        TAniAction* a = it->cells[static_cast<size_t>(h.column)].action;
        const QRect box = BoxRect(r, h.column);
        // For the hit test the box is widened by one pixel left and right, so a pointer on the
        // border still counts. inBox records whether the pointer is inside the unwidened box; the
        // overlay checks it before showing the info box. A later row that also matches replaces
        // the earlier one.
        if (!a || !box.adjusted(-1, 0, 1, 0).contains(pos)) continue;
        h.action = a;
        h.row = r;
        h.inBox = box.contains(pos);
        h.actionLamp = LampCell(box).contains(pos);
    }
    return h;
}

// The cursor changes only in Normal mode. A lamp gives a pointing hand. The selected channel's
// header or the selected action gives the move cursor, since a press there arms a drag. The bar
// end of the selected action overrides both with the vertical resize cursor. Every other mode
// keeps the arrow.
void TSeqEditPanel::UpdateHover(QPoint pos) {
    hover_ = HitTest(pos);
    const TSeqSelection sel = Selection();
    Qt::CursorShape shape = Qt::ArrowCursor;
    if (mode_ == TSeqPanelMode::Normal) {
        if (hover_.channelLamp || hover_.actionLamp)
            shape = Qt::PointingHandCursor;
        else if ((hover_.header && hover_.column >= 0 &&
                  layout_.Columns()[static_cast<size_t>(hover_.column)].channel == sel.channel) ||
                 (hover_.action && hover_.action == sel.action))
            shape = Qt::SizeAllCursor;
        // The bar end of the selected action can be dragged.
        if (OnBarEnd(pos)) shape = Qt::SizeVerCursor;
    }
    viewport()->setCursor(shape);
}

// The column comes from the content x, which is the viewport x minus the timeline's left edge plus
// the horizontal scroll. The time comes from the nearest grid entry. hasTarget is set even when
// the channel refuses the placement, so the ghost can still be drawn, framed in red.
void TSeqEditPanel::ComputeTarget(QPoint pos) {
    target_ = {};
    if (!Sequence() || !Timeline().contains(pos)) return;
    const int column = layout_.ColumnAt(pos.x() - Timeline().left() + horizontalScrollBar()->value());
    const int64_t k = layout_.NearestEntry(LayoutY(pos.y()));
    if (column < 0 || k < 0) return;
    const TSeqTimeEntry e = layout_.Entry(k);
    TChannel& channel = *layout_.Columns()[static_cast<size_t>(column)].channel;
    target_.hasTarget = true;
    target_.column = column;
    target_.time = e.time;
    target_.y = e.y;
    // An entry that sits on a row places the new or moved action before that row's action in this
    // column. Between rows, before stays empty.
    if (e.row >= 0)
        target_.before = layout_.Rows()[static_cast<size_t>(e.row)].cells[static_cast<size_t>(column)].action;
    // The selection is passed as the moving action only during a move, so validation can account
    // for the action's own place. An add passes nothing and requires no duration; an instant
    // moving action also requires 0.
    const TAniAction* moving = movingAction_ ? Selection().action : nullptr;
    const int32_t required = moving && !moving->IsInstant() ? moving->EffectiveDuration() : 0;
    // The layout time is 64-bit while the channel takes 32 bits; for example, 3,000,000,000
    // becomes 2,147,483,647.
    const auto time = static_cast<int32_t>(std::clamp<int64_t>(e.time, INT32_MIN, INT32_MAX));
    const TAniPlacement placement =
        channel.Actions().ValidatePlacement(time, required, moving, target_.before);
    target_.valid = placement.ok;
    target_.messageKey = placement.messageKey;
    target_.gap = placement.gap;
}

// Focus is taken for any button so that the key table works afterwards. The layout is rebuilt
// before any hit test so positions match what was painted. In Place mode during a move the press
// does nothing here; the release finishes the move.
void TSeqEditPanel::mousePressEvent(QMouseEvent* event) {
    setFocus(Qt::MouseFocusReason);
    if (event->button() != Qt::LeftButton || !Sequence()) return;
    layout_.Build(Sequence(), timeStep_, thin_);
    mouse_ = event->position().toPoint();
    if (mode_ == TSeqPanelMode::Place && !movingAction_) {
        ComputeTarget(mouse_);
        PressAdd();
        return;
    }
    // A press on the selected action's bar end starts a resize and leaves the selection untouched.
    // The moves that follow resize the action and the release ends the resize.
    if (mode_ == TSeqPanelMode::Normal && OnBarEnd(mouse_)) {
        resizing_ = true;
        return;
    }
    if (mode_ == TSeqPanelMode::Normal) PressNormal(HitTest(mouse_));
    viewport()->update();
}

// Only the selected action with a duration has a bar end, and a negative barEnd in its cell means
// no bar. The hit band is the cell's column and 4 pixels either side of the bar end: at screen y
// 300, that is y 296 to 304.
bool TSeqEditPanel::OnBarEnd(QPoint pos) const {
    const TAniAction* action = Selection().action;
    int row = -1, column = -1;
    if (!action || !action->HasDuration() || !layout_.Find(action, row, column)) return false;
    const TSeqCell& cell = layout_.Rows()[static_cast<size_t>(row)].cells[static_cast<size_t>(column)];
    if (cell.barEnd < 0) return false;
    const int left = XOf(column), right = left + layout_.Columns()[static_cast<size_t>(column)].width;
    return pos.x() >= left && pos.x() < right && std::abs(YOf(cell.barEnd) - pos.y()) <= 4;
}

// The duration ends at the grid time nearest the mouse, at least one step after the start.
void TSeqEditPanel::ResizeTo(QPoint pos) {
    // Example with a step of 100 and an action at offset 1000. A nearest entry at 900 gives 900
    // minus 1000, which is -100, raised to 100. An entry at 1600 gives 600. An unchanged duration
    // returns early, so most mouse moves cause no relayout or Changed.
    TAniAction* action = Selection().action;
    const int64_t entry = layout_.NearestEntry(LayoutY(pos.y()));
    if (!action || entry < 0 || !callbacks.resizeAction) return;
    const int64_t end = layout_.Entry(entry).time;
    const int64_t duration = std::max<int64_t>(end - action->Offset(), timeStep_);
    if (duration == action->Duration()) return;
    callbacks.resizeAction(*action, static_cast<int32_t>(std::min<int64_t>(duration, INT32_MAX)));
    Relayout();
    emit Changed();
}

// The action starts from its effective duration, adds or removes one step, and never falls below
// one step. With a step of 50 and a duration of 50, shortening stays at 50 and still calls the
// callback. False means nothing could be resized, so the key goes on to the base class.
bool TSeqEditPanel::ResizeByKey(bool longer) {
    TAniAction* action = Selection().action;
    if (!action || !action->HasDuration() || !callbacks.resizeAction) return false;
    const int64_t now = action->EffectiveDuration();
    const int64_t duration = std::max<int64_t>(timeStep_, now + (longer ? timeStep_ : -timeStep_));
    callbacks.resizeAction(*action, static_cast<int32_t>(std::min<int64_t>(duration, INT32_MAX)));
    Relayout();
    emit Changed();
    return true;
}

// A press on an action selects it and its channel unless it is already selected. Report runs
// either way. A lamp press toggles as well as selects. armedAction_ is set only on a second press
// of the already selected action outside its lamp, so only such a press turns a drag into a move.
void TSeqEditPanel::PressNormal(const THover& hit) {
    const TSeqSelection before = Selection();
    if (hit.action) {
        const bool wasSelected = before.action == hit.action;
        if (!wasSelected) {
            action_ = TObjectHandle(hit.action);
            channel_ = TObjectHandle(hit.action->GetChannel());
        }
        Report();
        if (hit.actionLamp && callbacks.toggleAction) callbacks.toggleAction(*hit.action);
        armedAction_ = wasSelected && !hit.actionLamp;
    } else if (hit.column >= 0) {
        TChannel* channel = layout_.Columns()[static_cast<size_t>(hit.column)].channel;
        const bool wasSelected = before.channel == channel;
        if (!wasSelected || before.action) {
            channel_ = TObjectHandle(channel);
            action_ = TObjectHandle();
        }
        Report();
        if (hit.channelLamp && callbacks.toggleChannel) callbacks.toggleChannel(*channel);
        armedChannel_ = hit.header && wasSelected && !hit.channelLamp;
    }
}

// The target must have been computed and accepted for the current mouse position. The gap found by
// validation is handed to the add callback as the new action's maximum duration.
void TSeqEditPanel::PressAdd() {
    TSequence* sequence = Sequence();
    if (!target_.valid || !addClass_ || !sequence) return;
    TChannel& channel = *layout_.Columns()[static_cast<size_t>(target_.column)].channel;
    const TPackageItemClass& cls = *addClass_;
    if (callbacks.add)
        callbacks.add(cls, target_.gap, target_.before, static_cast<int32_t>(target_.time), channel);
    // Without batch mode the class is cleared after one add. If Place mode is still on, the target
    // is recomputed against the new layout so the ghost reflects the added action.
    if (!batchAdd_) SetAddClass(nullptr);
    Relayout();
    if (mode_ == TSeqPanelMode::Place) ComputeTarget(mouse_);
    emit Changed();
}

// The first move with the left button held turns an armed press into a drag. An armed action
// enters Place mode as a move; an armed channel enters ChannelMove mode. The flags are cleared on
// that first held move, so later moves cannot arm again. During a resize, moves do nothing but
// resize.
void TSeqEditPanel::mouseMoveEvent(QMouseEvent* event) {
    mouse_ = event->position().toPoint();
    mouseInside_ = true;
    layout_.Build(Sequence(), timeStep_, thin_);
    if (resizing_ && (event->buttons() & Qt::LeftButton)) {
        ResizeTo(mouse_);
        return;
    }
    if (event->buttons() & Qt::LeftButton) {
        if (armedAction_ && Selection().action) {
            movingAction_ = true;
            SetMode(TSeqPanelMode::Place);
            emit Changed();
        } else if (armedChannel_ && Selection().channel) {
            SetMode(TSeqPanelMode::ChannelMove);
            emit Changed();
        }
        armedAction_ = armedChannel_ = false;
    }
    if (mode_ == TSeqPanelMode::Place) ComputeTarget(mouse_);
    UpdateHover(mouse_);
    viewport()->update();
}

// The armed flags are cleared on every release, so a click without movement never starts a drag. A
// resize needs no final step because each move has already applied it. An add in Place mode
// happened on the press, so the release only finishes moves.
void TSeqEditPanel::mouseReleaseEvent(QMouseEvent* event) {
    armedAction_ = armedChannel_ = false;
    if (event->button() != Qt::LeftButton) return;
    if (resizing_) {
        resizing_ = false;
        return;
    }
    mouse_ = event->position().toPoint();
    layout_.Build(Sequence(), timeStep_, thin_);
    if (mode_ == TSeqPanelMode::Place && movingAction_)
        ReleaseMove();
    else if (mode_ == TSeqPanelMode::ChannelMove)
        ReleaseChannel(mouse_);
}

// A refused place leaves the sequence as it was; either way the move ends.
void TSeqEditPanel::ReleaseMove() {
    // The target is taken from the release point and copied before the mode changes. The mode goes
    // back to Place when an add class is still chosen, otherwise to Normal.
    ComputeTarget(mouse_);
    TAniAction* action = Selection().action;
    const TSeqPlaceTarget target = target_;
    movingAction_ = false;
    SetMode(addClass_ ? TSeqPanelMode::Place : TSeqPanelMode::Normal);
    if (action && target.valid && callbacks.moveAction)
        callbacks.moveAction(*action, target.before, static_cast<int32_t>(target.time),
                             *layout_.Columns()[static_cast<size_t>(target.column)].channel);
    Relayout();
    emit Changed();
}

// A drop outside every column is mapped to the first or last column visible in the view, depending
// on whether the content x lies past the total width.
void TSeqEditPanel::ReleaseChannel(QPoint pos) {
    SetMode(TSeqPanelMode::Normal);
    TSequence* sequence = Sequence();
    TChannel* moved = Selection().channel;
    const int n = static_cast<int>(layout_.Columns().size());
    if (sequence && moved && n > 0) {
        const int x = pos.x() - Timeline().left() + horizontalScrollBar()->value();
        int target = layout_.ColumnAt(x);
        const bool outside = target < 0;
        const bool right = outside && x >= layout_.TotalWidth();
        if (outside) {
            // The first or last visible column.
            const QRect t = Timeline();
            // t.left() minus t.left() is 0, so first is the column at the scroll value, the left
            // edge of the view. last is the column at the smaller of the total width and the
            // view's right edge, minus one. For example, with scroll 120, view width 500 and total
            // width 400, last is the column at 399.
            const int first =
                std::max(0, layout_.ColumnAt(t.left() - t.left() + horizontalScrollBar()->value()));
            int last = layout_.ColumnAt(
                std::min(layout_.TotalWidth(), t.width() + horizontalScrollBar()->value()) - 1);
            if (last < 0) last = n - 1;
            target = right ? last : first;
        }
        // An empty optional from ChannelDropBefore means the drop changes no order, and the
        // callback is skipped.
        const std::optional<TChannel*> before = ChannelDropBefore(*sequence, *moved, target, right);
        if (before && callbacks.moveChannel) callbacks.moveChannel(*moved, *before);
    }
    Relayout();
    emit Changed();
}

void TSeqEditPanel::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && callbacks.open) callbacks.open();
}

// Each wheel event scrolls 50 pixels, whatever the size of the delta; turning the wheel up scrolls
// up. With Ctrl held, up zooms in. An event with no vertical delta is left unaccepted and can go
// to the parent.
void TSeqEditPanel::wheelEvent(QWheelEvent* event) {
    const int dy = event->angleDelta().y();
    if (dy == 0) return;
    if (event->modifiers() & Qt::ControlModifier)
        Zoom(dy > 0);
    else
        verticalScrollBar()->setValue(verticalScrollBar()->value() + (dy > 0 ? -50 : 50));
    event->accept();
}

// The hover is cleared so no hover frame stays drawn after the pointer leaves.
void TSeqEditPanel::leaveEvent(QEvent* event) {
    mouseInside_ = false;
    hover_ = {};
    viewport()->update();
    QAbstractScrollArea::leaveEvent(event);
}

// Any key other than Left, Right or Up is treated as Down. The result is false only without a
// sequence; an unchanged selection still counts as handled.
bool TSeqEditPanel::NavigateKey(int key) {
    const TSequence* sequence = Sequence();
    if (!sequence) return false;
    const TSeqStep step = key == Qt::Key_Left    ? TSeqStep::Left
                          : key == Qt::Key_Right ? TSeqStep::Right
                          : key == Qt::Key_Up    ? TSeqStep::Up
                                                 : TSeqStep::Down;
    const TSeqSelection from = Selection();
    const TSeqSelection to = StepSelection(*sequence, from, step);
    if (to.channel == from.channel && to.action == from.action) return true;
    channel_ = TObjectHandle(to.channel);
    action_ = TObjectHandle(to.action);
    scrollToSelection_ = true;
    Report();
    return true;
}

// The layout is rebuilt first so that navigation and resizing see current rows. Keys count as
// handled unless a case clears the flag. Unhandled keys go to the base class; handled ones are
// accepted, repaint the viewport and notify through keyHandled and Changed.
void TSeqEditPanel::keyPressEvent(QKeyEvent* event) {
    layout_.Build(Sequence(), timeStep_, thin_);
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    QScrollBar* v = verticalScrollBar();
    const TSeqSelection sel = Selection();
    bool handled = true;
    switch (event->key()) {
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
        // Page Up and Page Down move by one timeline height.
        v->setValue(v->value() + (event->key() == Qt::Key_PageUp ? -1 : 1) * Timeline().height());
        break;
    case Qt::Key_Home:
        v->setValue(0);
        break;
    case Qt::Key_End:
        v->setValue(v->maximum());
        break;
    case Qt::Key_Up:
    case Qt::Key_Down:
        // With Shift the selected action gets one time step shorter or longer.
        if (event->modifiers() & Qt::ShiftModifier) {
            handled = ResizeByKey(event->key() == Qt::Key_Down);
            break;
        }
        [[fallthrough]];
    case Qt::Key_Left:
    case Qt::Key_Right:
        NavigateKey(event->key());
        break;
    // Insert without Ctrl is left to the base class.
    case Qt::Key_Insert:
        if (!ctrl)
            handled = false;
        else if (callbacks.addChannelsMenu)
            callbacks.addChannelsMenu();
        break;
    case Qt::Key_Delete:
        // The flag passed to remove is Ctrl: with Ctrl the channel is removed, otherwise the
        // action.
        if (callbacks.remove) callbacks.remove(ctrl);
        break;
    case Qt::Key_Space:
        if (sel.action && callbacks.toggleAction)
            callbacks.toggleAction(*sel.action);
        else if (sel.channel && callbacks.toggleChannel)
            callbacks.toggleChannel(*sel.channel);
        break;
    case Qt::Key_Plus:
    case Qt::Key_Minus:
        Zoom(event->key() == Qt::Key_Plus);
        break;
    case Qt::Key_B:
        SetBatchAdd(!batchAdd_);
        break;
    case Qt::Key_I:
        SetShowInfo(!showInfo_);
        break;
    case Qt::Key_S:
        SetAddClass(nullptr);
        break;
    case Qt::Key_T:
        SetThin(!thin_);
        break;
    default:
        handled = false;
    }
    if (!handled) {
        QAbstractScrollArea::keyPressEvent(event);
        return;
    }
    event->accept();
    viewport()->update();
    if (callbacks.keyHandled) callbacks.keyHandled();
    emit Changed();
}

} // namespace qv
