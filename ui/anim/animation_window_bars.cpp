/*
 * Implements the animation window's custom-painted controls. TButtonArrayBar cuts each button's
 * face from a strip image and tracks hovered, pressed and active indices, emitting Clicked only
 * when the press and the release land on the same button. TPlayBackTrackingBar maps frames to
 * pixels through the playback display helpers. It records which part was hit at the press and
 * turns each later move into a cursor or interval change measured from the values held at the
 * press. TLedTimeDisplay draws each digit as seven polygon segments and sizes itself to its text,
 * TLedLamp paints a gradient dot, and TClickLabel turns left presses into a signal. Every setter
 * that repaints returns early on an unchanged value, so frequent refreshes repaint only on change.
 */
#include "ui/anim/animation_window_bars.h"

#include "anim/playback_display.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace qv {

// ---- TButtonArrayBar ----

TButtonArrayBar::TButtonArrayBar(const QImage& strip, int count, QWidget* parent)
    : QWidget(parent), strip_(strip), count_(std::max(count, 1)), flags_(size_t(std::max(count, 1))) {
    // Without a strip (no resource pack) the buttons keep the size the pack would give them.
    buttonWidth_ = strip_.isNull() ? 32 : strip_.width() / count_;
    // count_ is at least 1, so the division is defined, and the strip height splits into four
    // state rows. For example, a 160x96 strip with 5 buttons gives buttons of 32x24.
    buttonHeight_ = strip_.isNull() ? 24 : strip_.height() / 4;
    setMouseTracking(true);
    // The size is fixed, so layouts never stretch the faces.
    setFixedSize(sizeHint());
}

void TButtonArrayBar::SetButtonFlags(int index, bool sticky, bool allowRight) {
    // Out-of-range indices are ignored.
    if (index >= 0 && index < count_) flags_[size_t(index)] = {sticky, allowRight};
}

void TButtonArrayBar::SetActive(int index) {
    if (index == active_) return;
    active_ = index;
    update();
}

QRect TButtonArrayBar::ButtonRect(int index) const {
    return {index * buttonWidth_, 0, buttonWidth_, buttonHeight_};
}

QSize TButtonArrayBar::sizeHint() const {
    return {count_ * buttonWidth_, buttonHeight_};
}

int TButtonArrayBar::ButtonAt(const QPoint& pos) const {
    // Gives -1 above, below or left of the bar. Past the last button the division yields count_ or
    // more, which also maps to -1; with 32-pixel buttons, x = 70 gives index 2.
    if (pos.y() < 0 || pos.y() >= buttonHeight_ || pos.x() < 0) return -1;
    const int index = pos.x() / buttonWidth_;
    return index < count_ ? index : -1;
}

void TButtonArrayBar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    for (int i = 0; i < count_; ++i) {
        // Rows of the strip: normal, pressed, hovered, active.
        const int row = i == pressed_ ? 1 : i == active_ ? 3 : i == hovered_ ? 2 : 0;
        const QRect target = ButtonRect(i);
        if (strip_.isNull()) {
            // Without a strip, normal buttons are light grey and every other state is grey; the
            // one-pixel inset leaves a gap between neighbours.
            p.fillRect(target.adjusted(1, 1, -1, -1), row == 0 ? Qt::lightGray : Qt::gray);
            continue;
        }
        // The source rectangle is the button's column in the strip and the row of its state.
        p.drawImage(target, strip_,
                    QRect(i * buttonWidth_, row * buttonHeight_, buttonWidth_, buttonHeight_));
    }
}

void TButtonArrayBar::mousePressEvent(QMouseEvent* event) {
    const int index = ButtonAt(event->position().toPoint());
    const bool right = event->button() == Qt::RightButton;
    // Takes left presses, and right presses only on buttons flagged allowRight. Anything else
    // leaves pressed_ at -1, so the matching release does nothing.
    if (index < 0 || (event->button() != Qt::LeftButton && !(right && flags_[size_t(index)].allowRight)))
        return;
    pressed_ = index;
    pressedRight_ = right;
    update();
}

void TButtonArrayBar::mouseMoveEvent(QMouseEvent* event) {
    const int index = ButtonAt(event->position().toPoint());
    if (index != hovered_) {
        hovered_ = index;
        update();
    }
}

void TButtonArrayBar::mouseReleaseEvent(QMouseEvent* event) {
    if (pressed_ < 0) return;
    const int index = pressed_;
    const bool right = pressedRight_;
    pressed_ = -1;
    if (ButtonAt(event->position().toPoint()) != index) {
        update();
        return; // released elsewhere: no click
    }
    // A sticky button shows active at once; any other leaves none active until the window refreshes.
    active_ = flags_[size_t(index)].sticky ? index : -1;
    update();
    // Emitted after active_ is set, so a handler that calls SetActive, as RefreshDisplays does,
    // has the last word.
    emit Clicked(index, right);
}

void TButtonArrayBar::leaveEvent(QEvent*) {
    // Move events stop once the pointer leaves, so the hover highlight is cleared here.
    hovered_ = -1;
    update();
}

// ---- TPlayBackTrackingBar ----

TPlayBackTrackingBar::TPlayBackTrackingBar(QWidget* parent) : QWidget(parent) {
    setFixedHeight(kHeight);
    setMinimumWidth(100);
    setMouseTracking(true);
    // Click focus lets the bar take the keyboard after a click, so Left and Right reach
    // keyPressEvent.
    setFocusPolicy(Qt::ClickFocus);
}

void TPlayBackTrackingBar::SetScale(int32_t fps, int32_t frames) {
    if (fps == fps_ && frames == frames_) return;
    fps_ = fps;
    frames_ = frames;
    update();
}

void TPlayBackTrackingBar::SetFrame(int32_t frame) {
    if (frame == frame_) return;
    frame_ = frame;
    update();
}

void TPlayBackTrackingBar::SetInterval(int32_t start, int32_t end) {
    if (start == start_ && end == end_) return;
    start_ = start;
    end_ = end;
    update();
}

double TPlayBackTrackingBar::PixelsPerFrame() const {
    return qv::PixelsPerFrame(width(), frames_);
}

int TPlayBackTrackingBar::FrameX(int32_t frame) const {
    return int(std::nearbyint(frame * PixelsPerFrame()));
}

void TPlayBackTrackingBar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // The white band fills the lower kBand pixels: with a height of 24, it covers y 12 to 24 and
    // the ticks stand above it.
    const int w = width(), h = height(), bandTop = h - kBand;
    const double px = PixelsPerFrame();
    p.fillRect(rect(), QColor(0, 0, 128)); // navy
    p.fillRect(0, bandTop, w, kBand, Qt::white);
    // A negative start means there is no interval. The end is lifted to the start when smaller,
    // and the block is at least one pixel wide.
    const bool hasInterval = start_ >= 0;
    const int x0 = int(std::nearbyint(start_ * px)), x1 = int(std::nearbyint(std::max(end_, start_) * px));
    if (hasInterval) {
        p.fillRect(QRect(x0, bandTop, std::max(x1 - x0, 1), kBand), QColor(192, 192, 192));
        p.setPen(QColor(192, 192, 192));
        p.drawLine(x0, 0, x0, bandTop);
        p.drawLine(x1, 0, x1, bandTop);
    }
    if (frames_ > 0) {
        // f is 64-bit, so f + step cannot wrap before the loop test; no ticks are drawn while
        // there are no frames.
        const int32_t step = TrackTickStep(px, fps_);
        for (int64_t f = 0; f < frames_; f += step) {
            const int x = int(std::nearbyint(f * px));
            // Ticks inside the interval are drawn silver, the colour of its edges.
            const bool inside = hasInterval && f >= start_ && f <= end_;
            p.setPen(inside ? QColor(192, 192, 192) : QColor(Qt::white));
            p.drawLine(x, 4, x, bandTop);
        }
    }
    p.setPen(Qt::red);
    // The cursor is drawn last, so it stays on top of the interval and the ticks.
    const int cx = FrameX(frame_);
    p.drawLine(cx, 0, cx, h);
}

void TPlayBackTrackingBar::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    setFocus();
    // The press position and interval are kept, so each move is measured from the press and not
    // added up move by move. drag_ keeps the hit part until the left release.
    pressX_ = int(event->position().x());
    pressStart_ = start_;
    pressEnd_ = end_;
    drag_ = int(HitTrack(pressX_, PixelsPerFrame(), frame_, start_, end_));
}

void TPlayBackTrackingBar::mouseMoveEvent(QMouseEvent* event) {
    const int x = int(event->position().x());
    // While dragging, moves go to Drag. Otherwise only the pointer changes: an arrow over nothing,
    // a hand over the interval body and a split cursor for any other hit.
    if (drag_ != int(TTrackHit::None)) {
        Drag(x);
        return;
    }
    const TTrackHit hit = HitTrack(x, PixelsPerFrame(), frame_, start_, end_);
    setCursor(hit == TTrackHit::None           ? Qt::ArrowCursor
              : hit == TTrackHit::IntervalBody ? Qt::PointingHandCursor
                                               : Qt::SplitHCursor);
}

void TPlayBackTrackingBar::Drag(int x) {
    const double px = PixelsPerFrame();
    const int32_t at = FrameAtX(x, px, frames_);
    // Starts from the interval held at the press, not the current one.
    TFrameInterval interval{pressStart_, pressEnd_};
    switch (TTrackHit(drag_)) {
    case TTrackHit::Cursor:
        // A cursor drag does nothing while there are no frames. SetFrame runs before the signal,
        // so further moves onto the same frame are dropped.
        if (frames_ > 0 && at != frame_) {
            SetFrame(at);
            emit CursorDragged(at);
        }
        return;
    case TTrackHit::IntervalStart:
        interval = DragIntervalStart(interval, at);
        break;
    case TTrackHit::IntervalEnd:
        interval = DragIntervalEnd(interval, at);
        break;
    case TTrackHit::IntervalBody:
        // The body moves by the frame distance from the press: pressed at frame 40 and now at
        // frame 55, it shifts by 15, with MoveInterval also given the frame count.
        interval = MoveInterval(interval, at - FrameAtX(pressX_, px, frames_), frames_);
        break;
    default:
        return;
    }
    // An interval that has not changed sends no signal.
    if (interval.start == start_ && interval.end == end_) return;
    SetInterval(interval.start, interval.end);
    emit IntervalChanged(interval.start, interval.end);
}

void TPlayBackTrackingBar::mouseReleaseEvent(QMouseEvent* event) {
    // Only the left release ends a drag, matching the press, which starts one only on the left
    // button.
    if (event->button() == Qt::LeftButton) drag_ = int(TTrackHit::None);
}

void TPlayBackTrackingBar::keyPressEvent(QKeyEvent* event) {
    const int delta = event->key() == Qt::Key_Left ? -1 : event->key() == Qt::Key_Right ? 1 : 0;
    if (!delta) {
        QWidget::keyPressEvent(event);
        return;
    }
    // The frame is clamped to 0..frames_-1, or to 0 when there are no frames. With 100 frames at
    // frame 99, Right stays at 99 and emits nothing.
    const int32_t frame = std::clamp(frame_ + delta, 0, std::max(frames_ - 1, 0));
    if (frame != frame_) {
        SetFrame(frame);
        emit CursorDragged(frame);
    }
}

// ---- TLedTimeDisplay ----

namespace {

constexpr int kDigitW = 15, kDigitH = 26, kSegT = 3, kGap = 4, kSepW = 7, kPad = 6;
// Segments a..g as bits 0..6.
constexpr uint8_t kDigitSegments[10] = {0x3F, 0x06, 0x5B, 0x4F, 0x66, 0x6D, 0x7D, 0x07, 0x7F, 0x6F};

const QColor kLedOn(255, 64, 32), kLedOff(48, 10, 8), kLedBack(16, 6, 6);

// o is the digit cell's top-left corner. Index 0 is the top segment, 1 and 2 the right pair, 3 the
// bottom, 4 and 5 the left pair, and anything else the middle.
QPainterPath Segment(int index, QPointF o) {
    // A bar with pointed ends; horizontal for a, g, d and vertical for the others.
    const qreal w = kDigitW, h = kDigitH, t = kSegT, half = h / 2;
    auto horizontal = [&](qreal y) {
        QPainterPath p;
        // The pointed ends stop 0.6 thickness short of the cell edge, so segments meeting at a
        // corner leave a small gap.
        p.addPolygon(QPolygonF({o + QPointF(t * 0.6, y), o + QPointF(t * 1.1, y - t / 2),
                                o + QPointF(w - t * 1.1, y - t / 2), o + QPointF(w - t * 0.6, y),
                                o + QPointF(w - t * 1.1, y + t / 2), o + QPointF(t * 1.1, y + t / 2)}));
        return p;
    };
    auto vertical = [&](qreal x, qreal y0, qreal y1) {
        QPainterPath p;
        p.addPolygon(QPolygonF({o + QPointF(x, y0 + t * 0.6), o + QPointF(x + t / 2, y0 + t * 1.1),
                                o + QPointF(x + t / 2, y1 - t * 1.1), o + QPointF(x, y1 - t * 0.6),
                                o + QPointF(x - t / 2, y1 - t * 1.1), o + QPointF(x - t / 2, y0 + t * 1.1)}));
        return p;
    };
    switch (index) {
    case 0:
        return horizontal(t / 2);
    case 1:
        return vertical(w - t / 2, 0, half);
    case 2:
        return vertical(w - t / 2, half, h);
    case 3:
        return horizontal(h - t / 2);
    case 4:
        return vertical(t / 2, half, h);
    case 5:
        return vertical(t / 2, 0, half);
    default:
        return horizontal(half);
    }
}

} // namespace

TLedTimeDisplay::TLedTimeDisplay(QWidget* parent) : QWidget(parent) {
    // The starting text sets the initial width before any frame is shown.
    text_ = "000:00.00";
    setFixedSize(sizeHint());
}

void TLedTimeDisplay::SetText(const QString& text) {
    if (text == text_) return;
    text_ = text;
    // Characters and their widths can change, so the fixed size is computed again.
    setFixedSize(sizeHint());
    update();
}

QSize TLedTimeDisplay::sizeHint() const {
    // Each character adds its width plus a gap, and the last gap is removed. For "000:00.00", 7
    // digits at 19 and 2 separators at 11 give 155; adding padding of 12 and removing 4 gives 163
    // by 38.
    int w = 2 * kPad;
    for (QChar c : text_)
        w += (c.isDigit() ? kDigitW : kSepW) + kGap;
    return {w - kGap, kDigitH + 2 * kPad};
}

void TLedTimeDisplay::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(60, 60, 60), 1));
    p.setBrush(kLedBack);
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
    p.setPen(Qt::NoPen);
    qreal x = kPad;
    for (QChar c : text_) {
        const QPointF o(x, kPad);
        if (c.isDigit()) {
            // Unlit segments are drawn dim, so the full digit shape stays visible.
            const uint8_t lit = kDigitSegments[c.digitValue()];
            for (int s = 0; s < 7; ++s) {
                p.setBrush((lit >> s) & 1 ? kLedOn : kLedOff);
                p.drawPath(Segment(s, o));
            }
            x += kDigitW + kGap;
            continue;
        }
        p.setBrush(kLedOn);
        const qreal cx = x + kSepW / 2.0, r = kSegT / 2.0 + 0.3;
        // A colon draws dots at 30% and 70% of the digit height and a period one dot at the
        // bottom; any other non-digit leaves blank space of separator width.
        if (c == ':') {
            p.drawEllipse(QPointF(cx, kPad + kDigitH * 0.3), r, r);
            p.drawEllipse(QPointF(cx, kPad + kDigitH * 0.7), r, r);
        } else if (c == '.') {
            p.drawEllipse(QPointF(cx, kPad + kDigitH - r), r, r);
        }
        x += kSepW + kGap;
    }
}

// ---- TLedLamp, TClickLabel ----

TLedLamp::TLedLamp(QWidget* parent) : QWidget(parent) {
    setFixedSize(sizeHint());
}

void TLedLamp::SetOn(bool on) {
    if (on == on_) return;
    on_ = on;
    update();
}

void TLedLamp::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The 1.5-pixel inset keeps the 1-pixel outline inside the widget, and the gradient centre
    // sits up and to the left, like a highlight.
    const QRectF r = QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5);
    QRadialGradient g(r.center() - QPointF(2, 2), r.width() * 0.7);
    g.setColorAt(0, on_ ? QColor(190, 255, 170) : QColor(40, 70, 40));
    g.setColorAt(1, on_ ? QColor(30, 200, 40) : QColor(12, 30, 12));
    p.setPen(QPen(QColor(20, 20, 20), 1));
    p.setBrush(g);
    p.drawEllipse(r);
}

void TClickLabel::mousePressEvent(QMouseEvent* event) {
    // Taken here: a click on a caption is not a click on the window's background.
    event->accept();
    if (event->button() == Qt::LeftButton) emit Clicked();
}

} // namespace qv
