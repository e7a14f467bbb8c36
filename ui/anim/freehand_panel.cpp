/*
 * Turns Qt input into calls on a TFreeHandView, which holds the sample store, the zoom, the scroll
 * offsets and the hit testing, and paints the grids, the curve and the value tip from that view's
 * geometry. SetStore hooks the store's onChange callback to StoreNotified, which lays the view out
 * again, repaints and passes the flags on as StoreChanged. An optional alive callback lets the
 * panel drop a store whose owner has gone: CheckStore runs on every event and at the start of most
 * public setters. The two scroll bars mirror the view's offsets. SyncBars writes them with
 * syncing_ set, so their valueChanged handlers do not feed the same values back into the view.
 */
#include "ui/anim/freehand_panel.h"

#include "foundation/numconv.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace qv {

namespace {

constexpr int kBar = 16; // the scroll bars' thickness
const QColor kMoneyGreen(192, 220, 192);
const QColor kGreen(0, 128, 0);

QFont Font(int points, bool bold = false) {
    QFont f;
    f.setPointSize(points);
    f.setBold(bold);
    return f;
}

QString Decimals4(double v) {
    return QString::fromStdString(FloatToStrF(v, 4));
}

} // namespace

// Strong focus lets the keys reach keyPressEvent. Mouse tracking delivers moves without a button,
// which the cursor shape, the value tip and the MouseAt signal need.
TFreehandSamplesPanel::TFreehandSamplesPanel(QWidget* parent) : QWidget(parent) {
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    setMinimumSize(320, 200);
    hbar_ = new QScrollBar(Qt::Horizontal, this);
    hbar_->setObjectName("freeHandHorzBar");
    vbar_ = new QScrollBar(Qt::Vertical, this);
    vbar_->setObjectName("freeHandVertBar");
    // The bars never take focus, so the keys stay with the panel. A user's drag of a bar writes
    // the view's offsets unless SyncBars is the one setting the value.
    for (QScrollBar* bar : {hbar_, vbar_}) {
        bar->setFocusPolicy(Qt::NoFocus);
        connect(bar, &QScrollBar::valueChanged, this, [this] {
            if (syncing_) return;
            view_.SetOffsets(hbar_->value(), vbar_->value());
            update();
        });
    }
    LayoutBars();
}

TFreehandSamplesPanel::~TFreehandSamplesPanel() {
    // CheckStore comes first, so a store that is already gone has its callback left alone.
    // Otherwise the callback is cleared, so the store cannot call into a destroyed panel.
    CheckStore();
    if (TFreeHandSamples* store = view_.Store()) store->onChange = nullptr;
}

void TFreehandSamplesPanel::SetStore(TFreeHandSamples* store, std::function<bool()> alive) {
    CheckStore();
    // The old store is released only when it differs from the new one. With a null store the old
    // one is released and alive_ is dropped.
    if (TFreeHandSamples* old = view_.Store(); old && old != store) old->onChange = nullptr;
    alive_ = store ? std::move(alive) : nullptr;
    view_.SetStore(store);
    if (store) store->onChange = [this](unsigned flags) { StoreNotified(flags); };
    SyncBars();
    update();
}

void TFreehandSamplesPanel::CheckStore() {
    // Without an alive callback the store is never dropped here. A store reported gone is not
    // touched at all: not even its callback is cleared.
    if (view_.Store() && alive_ && !alive_()) {
        alive_ = nullptr;
        view_.SetStore(nullptr);
    }
}

// Every event first makes sure the store is still there.
bool TFreehandSamplesPanel::event(QEvent* event) {
    CheckStore();
    return QWidget::event(event);
}

void TFreehandSamplesPanel::SetDuration(int32_t ms) {
    CheckStore();
    duration_ = ms;
    // The view lays out again and the bars follow it, as StoreNotified does after a change of
    // count, range or rest.
    view_.Relayout();
    SyncBars();
    update();
}

void TFreehandSamplesPanel::SetMouseSampling(bool on) {
    CheckStore();
    mouseSampling_ = on;
    // No event carries the modifiers here, so they are queried to pick the cursor for the new
    // sampling mode.
    UpdateCursor(QGuiApplication::queryKeyboardModifiers());
}

QRect TFreehandSamplesPanel::Plot() const {
    const TFreeHandRect r = view_.Plot();
    // The view's right and bottom are one past the last pixel, while QRect's two-corner form is
    // inclusive, hence the -1. For example, left 30 and right 330 give a QRect whose right() is
    // 329 and whose width is 300.
    return QRect(QPoint(r.left, r.top), QPoint(r.right - 1, r.bottom - 1));
}

// ---- Layout and scrolling ---------------------------------------------------------------------------------

void TFreehandSamplesPanel::LayoutBars() {
    // Both bars sit inside a 2-pixel margin. For a height of 200, the vertical bar runs from y 2
    // with height 180, and the horizontal bar starts at y 182, to the right of the vertical one.
    vbar_->setGeometry(2, 2, kBar, std::max(0, height() - 4 - kBar));
    hbar_->setGeometry(2 + kBar, height() - 2 - kBar, std::max(0, width() - 4 - kBar), kBar);
}

void TFreehandSamplesPanel::resizeEvent(QResizeEvent*) {
    LayoutBars();
    // The bars are placed first. The view then takes the new size, and the bars' ranges and page
    // steps are refreshed from its new plot.
    view_.SetSize(width(), height());
    SyncBars();
}

// A bar is enabled while the virtual plot exceeds the plot: its range the virtual size, its page the plot.
void TFreehandSamplesPanel::SyncBars() {
    // setRange and setValue emit valueChanged. Without the flag, the handler would write clamped,
    // half-updated values back into the view.
    syncing_ = true;
    const TFreeHandRect plot = view_.Plot();
    // The range is 0 to the largest offset and the page step is the visible plot size, so the
    // thumb shows the visible fraction of the virtual plot.
    hbar_->setRange(0, view_.MaxOffsetX());
    hbar_->setPageStep(plot.Width());
    hbar_->setSingleStep(10);
    hbar_->setEnabled(view_.MaxOffsetX() > 0);
    hbar_->setValue(view_.OffsetX());
    vbar_->setRange(0, view_.MaxOffsetY());
    vbar_->setPageStep(plot.Height());
    vbar_->setSingleStep(10);
    vbar_->setEnabled(view_.MaxOffsetY() > 0);
    vbar_->setValue(view_.OffsetY());
    syncing_ = false;
}

int TFreehandSamplesPanel::ScrollPosX() const {
    // The stored positions are 1-based and the view's offsets are 0-based, so an offset of 0 is
    // reported as 1, and SetScrollPos subtracts the 1 again.
    return view_.OffsetX() + 1;
}

int TFreehandSamplesPanel::ScrollPosY() const {
    return view_.OffsetY() + 1;
}

void TFreehandSamplesPanel::SetScrollPos(int x, int y) {
    CheckStore();
    view_.SetOffsets(x - 1, y - 1);
    SyncBars();
    update();
}

void TFreehandSamplesPanel::ScrollBy(int dx, int dy) {
    // ScrollBy skips CheckStore. Its only callers are the key handlers, and event() has already
    // run the check for them.
    view_.SetOffsets(view_.OffsetX() + dx, view_.OffsetY() + dy);
    SyncBars();
    update();
}

void TFreehandSamplesPanel::SetZoom(double vertical, double horizontal) {
    CheckStore();
    // The sample and value in the middle of the plot stay there.
    const TFreeHandRect plot = view_.Plot();
    // The plot's middle pixel, taken as a fraction of the virtual size, is kept. For example, with
    // the plot at left 0 and width 300, cx is 150. At offset 0 with virtual width 300, fx is 0.5.
    // After zooming to a virtual width of 600, the offset becomes lround(300) - 150 = 150, so
    // virtual x 300 is again in the middle.
    const int cx = plot.left + plot.Width() / 2, cy = plot.top + plot.Height() / 2;
    const double fx =
        view_.VirtualW() > 0 ? (view_.OffsetX() + cx - plot.left) / double(view_.VirtualW()) : 0;
    const double fy = view_.VirtualH() > 0 ? (view_.OffsetY() + cy - plot.top) / double(view_.VirtualH()) : 0;
    // The zoom is compared after the view has applied it. ZoomChanged therefore fires only when
    // the view's clamped zoom actually moved.
    const double oldW = view_.ZoomW(), oldH = view_.ZoomH();
    view_.SetZoom(vertical, horizontal);
    view_.SetOffsets(static_cast<int>(std::lround(fx * view_.VirtualW())) - (cx - plot.left),
                     static_cast<int>(std::lround(fy * view_.VirtualH())) - (cy - plot.top));
    SyncBars();
    update();
    if (oldW != view_.ZoomW() || oldH != view_.ZoomH()) emit ZoomChanged();
}

void TFreehandSamplesPanel::ZoomBy(double vertical, double horizontal) {
    // SetZoom takes the vertical factor first, so the vertical step goes onto ZoomH and the
    // horizontal step onto ZoomW.
    SetZoom(view_.ZoomH() + vertical, view_.ZoomW() + horizontal);
}

bool TFreehandSamplesPanel::ZoomToSelection() {
    CheckStore();
    // When the view refuses, for example with no selection, nothing is synced and no ZoomChanged
    // is emitted.
    if (!view_.ZoomToSelection()) return false;
    SyncBars();
    update();
    emit ZoomChanged();
    return true;
}

void TFreehandSamplesPanel::SelectVisible() {
    CheckStore();
    view_.SelectVisible();
}

void TFreehandSamplesPanel::StoreNotified(unsigned flags) {
    // Changes to the count, range or rest alter the virtual plot and so the bars. Sample edits
    // only need a repaint.
    if (flags & (fhcCount | fhcRange | fhcRest)) {
        view_.Relayout();
        SyncBars();
    }
    // The flag marks the drag in progress as one that changed samples, so its release emits
    // EditFinished once.
    if (flags & fhcSamples) edited_ = true;
    update();
    emit StoreChanged(flags);
}

// ---- Mouse and keys ---------------------------------------------------------------------------------------

TFreeHandMode TFreehandSamplesPanel::ModeAt(QPoint pos, Qt::KeyboardModifiers modifiers) const {
    // Only Control and Alt take part in hit testing. Shift is left to the keys.
    const TFreeHandKeys keys{.control = (modifiers & Qt::ControlModifier) != 0,
                             .alt = (modifiers & Qt::AltModifier) != 0};
    return view_.HitTest(pos.x(), pos.y(), keys, mouseSampling_);
}

void TFreehandSamplesPanel::UpdateCursor(Qt::KeyboardModifiers modifiers) {
    // During a drag the cursor keeps the shape chosen when the drag began.
    if (view_.Mode() != TFreeHandMode::None) return;
    Qt::CursorShape shape = Qt::ArrowCursor;
    switch (ModeAt(mouse_, modifiers)) {
    case TFreeHandMode::Pan:
    case TFreeHandMode::MovePoint:
        shape = Qt::PointingHandCursor;
        break;
    case TFreeHandMode::MoveRest:
        shape = Qt::SplitVCursor;
        break;
    case TFreeHandMode::MoveFirst:
    case TFreeHandMode::MoveLast:
        shape = Qt::SplitHCursor;
        break;
    case TFreeHandMode::MoveSelection:
        shape = Qt::SizeAllCursor;
        break;
    default:
        break;
    }
    setCursor(shape);
}

void TFreehandSamplesPanel::mousePressEvent(QMouseEvent* event) {
    setFocus(Qt::MouseFocusReason);
    // Other buttons, and any press on a panel without a store, only take the focus.
    if (event->button() != Qt::LeftButton || !view_.Store()) return;
    mouse_ = event->position().toPoint();
    // The flag is reset so that the release reports only edits made during this press.
    edited_ = false;
    const TFreeHandKeys keys{.control = (event->modifiers() & Qt::ControlModifier) != 0,
                             .alt = (event->modifiers() & Qt::AltModifier) != 0};
    view_.Press(mouse_.x(), mouse_.y(), keys, mouseSampling_);
    // The sample and value under the mouse are reported only inside the plot.
    if (Plot().contains(mouse_)) emit MouseAt(view_.RoundedIndexAt(mouse_.x()), view_.ValueAt(mouse_.y()));
    update();
}

void TFreehandSamplesPanel::mouseMoveEvent(QMouseEvent* event) {
    mouse_ = event->position().toPoint();
    mouseInside_ = true;
    // A held left button in an active mode continues the drag. Otherwise the move is a hover,
    // which only updates the cursor.
    if (view_.Mode() != TFreeHandMode::None && (event->buttons() & Qt::LeftButton)) {
        const bool pan = view_.Mode() == TFreeHandMode::Pan;
        view_.Move(mouse_.x(), mouse_.y());
        // Only panning changes the view's offsets during a drag, so only panning needs the bars
        // re-synced.
        if (pan) SyncBars();
    } else {
        UpdateCursor(event->modifiers());
    }
    if (Plot().contains(mouse_) && view_.Store())
        emit MouseAt(view_.RoundedIndexAt(mouse_.x()), view_.ValueAt(mouse_.y()));
    update();
}

void TFreehandSamplesPanel::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    view_.Release();
    UpdateCursor(event->modifiers());
    if (edited_) emit EditFinished();
    edited_ = false;
    update();
}

void TFreehandSamplesPanel::leaveEvent(QEvent*) {
    // With the mouse outside, PaintTip draws nothing, so the repaint removes the tip.
    mouseInside_ = false;
    update();
}

// 0.1 per notch (0.5 with Control), away from the user zooming in. High-resolution wheels send parts of a
// notch: they add up to whole notches.
void TFreehandSamplesPanel::wheelEvent(QWheelEvent* event) {
    const QPoint pos = event->position().toPoint();
    const QRect plot = Plot();
    // Inside the plot the wheel zooms both axes. Beside the value labels on the left it zooms
    // vertically only, and under the time labels it zooms horizontally only. Elsewhere, corners
    // included, it is ignored.
    const bool both = plot.contains(pos);
    const bool left = pos.x() < plot.left() && pos.y() >= plot.top() && pos.y() <= plot.bottom();
    const bool below = pos.y() > plot.bottom() && pos.x() >= plot.left() && pos.x() <= plot.right();
    // The event is accepted even when ignored, so it is not passed on to a parent.
    event->accept();
    if (!both && !left && !below) return;
    wheelRest_ += event->angleDelta().y();
    // For example, two half-notches of 60 add to 120, giving one notch and a rest of 0. A delta of
    // -200 gives -1 notch (integer division truncates) and a rest of -80.
    const int notches = wheelRest_ / 120;
    wheelRest_ -= notches * 120;
    if (notches == 0) return;
    // Two notches with Control held give a step of 1.0, and without it 0.2. Negative notches zoom
    // out.
    const double step = notches * ((event->modifiers() & Qt::ControlModifier) ? 0.5 : 0.1);
    ZoomBy(both || left ? step : 0.0, both || below ? step : 0.0);
}

void TFreehandSamplesPanel::keyPressEvent(QKeyEvent* event) {
    const bool shift = (event->modifiers() & Qt::ShiftModifier) != 0;
    const TFreeHandRect plot = view_.Plot();
    switch (event->key()) {
    case Qt::Key_PageUp:
        // Page keys scroll by a whole plot width, or by a plot height with Shift held.
        shift ? ScrollBy(0, -plot.Height()) : ScrollBy(-plot.Width(), 0);
        break;
    case Qt::Key_PageDown:
        shift ? ScrollBy(0, plot.Height()) : ScrollBy(plot.Width(), 0);
        break;
    case Qt::Key_Home:
        // Home and End jump to the start or end of one axis, horizontal by default and vertical
        // with Shift. The other axis keeps its position. Positions are 1-based, so the end is the
        // largest offset + 1.
        shift ? SetScrollPos(ScrollPosX(), 1) : SetScrollPos(1, ScrollPosY());
        break;
    case Qt::Key_End:
        shift ? SetScrollPos(ScrollPosX(), view_.MaxOffsetY() + 1)
              : SetScrollPos(view_.MaxOffsetX() + 1, ScrollPosY());
        break;
    case Qt::Key_Left:
        ScrollBy(-10, 0);
        break;
    case Qt::Key_Right:
        ScrollBy(10, 0);
        break;
    case Qt::Key_Up:
        ScrollBy(0, -10);
        break;
    case Qt::Key_Down:
        ScrollBy(0, 10);
        break;
    case Qt::Key_Plus:
    case Qt::Key_Equal:
        // These keys zoom horizontally by 0.5, or vertically with Shift held, going through ZoomBy
        // like the wheel.
        shift ? ZoomBy(0.5, 0) : ZoomBy(0, 0.5);
        break;
    case Qt::Key_Minus:
    case Qt::Key_Underscore:
        shift ? ZoomBy(-0.5, 0) : ZoomBy(0, -0.5);
        break;
    case Qt::Key_Delete:
        if (TFreeHandSamples* store = view_.Store(); store && store->HasSelection()) {
            store->DeleteSelection();
            // A deletion by key is a finished edit in itself, since no drag release follows to
            // report it.
            emit EditFinished();
        }
        break;
    case Qt::Key_Insert:
        emit InsertRequested();
        break;
    default:
        // Unhandled keys still refresh the cursor, since pressing Control or Alt changes what a
        // press would do. The key then goes on to QWidget.
        UpdateCursor(event->modifiers());
        QWidget::keyPressEvent(event);
        return;
    }
    UpdateCursor(event->modifiers());
    event->accept();
}

void TFreehandSamplesPanel::keyReleaseEvent(QKeyEvent* event) {
    UpdateCursor(event->modifiers());
    QWidget::keyReleaseEvent(event);
}

// ---- Painting ---------------------------------------------------------------------------------------------

void TFreehandSamplesPanel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    PaintStatic(p);
    // Without a store, only the background, the axes and the frame are drawn.
    if (!view_.Store()) return;
    p.save();
    // The curve, the selection marks and the tip are clipped to the plot, so nothing spills over
    // the labels.
    p.setClipRect(Plot());
    PaintCurve(p);
    PaintTip(p);
    p.restore();
}

void TFreehandSamplesPanel::PaintStatic(QPainter& p) {
    // The inner area runs from just right of the vertical bar to just above the horizontal bar,
    // inside a 2-pixel border.
    const QRect inner(QPoint(vbar_->geometry().right() + 2, 2),
                      QPoint(width() - 3, hbar_->geometry().top() - 3));
    p.fillRect(inner, palette().color(QPalette::Button));
    const QRect plot = Plot();
    p.fillRect(plot, Qt::white);
    if (TFreeHandSamples* store = view_.Store()) {
        if (store->HasSelection()) {
            // The selection band is clamped to the plot. A selection scrolled wholly out of view
            // gives x1 < x0, and nothing is filled.
            const int x0 = std::max(plot.left(), view_.XOf(store->SelFirst()));
            const int x1 = std::min(plot.right(), view_.XOf(store->SelLast()));
            if (x1 >= x0) p.fillRect(QRect(QPoint(x0, plot.top()), QPoint(x1, plot.bottom())), kMoneyGreen);
        }
        PaintTimeGrid(p);
        PaintValueGrid(p);
        p.setPen(QPen(Qt::red, 1, Qt::DotLine));
        const int y = view_.YOf(store->Rest());
        // The rest line is drawn only when its y lies within the plot.
        if (y >= plot.top() && y <= plot.bottom()) p.drawLine(plot.left(), y, plot.right(), y);
    }
    p.setPen(Qt::black);
    // The axes stand one pixel outside the plot, on its left and below it, so they never cover the
    // curve.
    p.drawLine(plot.left() - 1, plot.top(), plot.left() - 1, plot.bottom() + 1);
    p.drawLine(plot.left() - 1, plot.bottom() + 1, plot.right(), plot.bottom() + 1);
    p.setPen(QPen(palette().color(QPalette::Dark), 1));
    p.setBrush(Qt::NoBrush);
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}

// Lines every minor step across the plot, ticks under it, the major ones labelled with their time; from
// the last sample on, green.
void TFreehandSamplesPanel::PaintTimeGrid(QPainter& p) {
    const TFreeHandSamples& store = *view_.Store();
    const QRect plot = Plot();
    // n segments means samples 0..n, so index n is the end of the action.
    const int32_t n = store.SegmentCount();
    // The minor step is a fifth of the major step, but at least 1. A major step of 10 gives 2, and
    // a major step of 3 gives 1, a line at every sample.
    const int32_t major = view_.MajorTimeStep(), minor = std::max(1, major / 5);
    // To the plot's outer edge: the end line may stand on it.
    const double first = view_.IndexAt(plot.left()), last = view_.IndexAt(view_.Plot().right);
    p.setFont(Font(10, true));
    const QFontMetrics fm = p.fontMetrics();
    bool majorAtEnd = false;
    // The loop starts at the first multiple of minor at or after the first visible index. For
    // example, first 7.3 with minor 2 gives ceil(3.65) * 2 = 8.
    for (int32_t k = static_cast<int32_t>(std::ceil(first / minor)) * minor; k <= last; k += minor) {
        const int x = view_.XOf(k);
        const bool isMajor = k % major == 0;
        // Major lines at or past the last sample are drawn green and 2 pixels wide. When one falls
        // exactly on n, the separate end line below is not needed.
        const bool end = isMajor && k >= n;
        majorAtEnd = majorAtEnd || (isMajor && k == n);
        p.setPen(QPen(end ? kGreen : isMajor ? QColor(Qt::black) : QColor(Qt::lightGray), end ? 2 : 1));
        p.drawLine(x, plot.top(), x, plot.bottom());
        p.drawLine(x, plot.bottom() + 1, x, plot.bottom() + (isMajor ? 10 : 5));
        if (!isMajor) continue;
        const QString text = QString::number(TFreeHandView::TimeOf(k, n, duration_)) + "ms";
        const int w = fm.horizontalAdvance(text);
        // A label on the first row would overlap the duration's own label at the end.
        const QString endText = QString::number(duration_) + "ms";
        if (k < n && (k / major) % 2 == 0 && last >= n &&
            view_.XOf(n) - fm.horizontalAdvance(endText) < x + w / 2 + 4)
            continue;
        // Labels are centred on their line but pushed inside the plot's horizontal extent.
        const int left = std::clamp(x - w / 2, plot.left(), plot.right() - w);
        // Majors alternate between two rows 14 pixels apart, so neighbouring labels do not
        // overlap.
        const int y = plot.bottom() + 14 + ((k / major) % 2 ? 14 : 0);
        p.drawText(QRect(left, y, w, fm.height()), Qt::AlignCenter, text);
    }
    // When no major line fell on n and the end is in view, the end gets its own green line and its
    // duration label, right-aligned so the label ends at the line.
    if (!majorAtEnd && last >= n) {
        const int x = view_.XOf(n);
        p.setPen(QPen(kGreen, 2));
        p.drawLine(x, plot.top(), x, plot.bottom() + 10);
        const QString text = QString::number(duration_) + "ms";
        const int w = fm.horizontalAdvance(text);
        p.drawText(QRect(x - w, plot.bottom() + 14, w, fm.height()), Qt::AlignRight | Qt::AlignVCenter, text);
    }
}

// The same downwards from the maximum, in steps of round to: labels left of the plot, green from the minimum.
void TFreehandSamplesPanel::PaintValueGrid(QPainter& p) {
    const TFreeHandSamples& store = *view_.Store();
    const QRect plot = Plot();
    // This is the number of rounding steps from the maximum down to the minimum. For example, max
    // 1, min -1 and RoundTo 0.01 give 200.
    const double stepsTotal = (store.Max() - store.Min()) / store.RoundTo();
    const auto steps = static_cast<int32_t>(std::lround(stepsTotal));
    const int32_t major = view_.MajorValueStep(), minor = std::max(1, major / 5);
    const double first = (store.Max() - view_.ValueAt(plot.top())) / store.RoundTo();
    const double last = (store.Max() - view_.ValueAt(view_.Plot().bottom)) / store.RoundTo();
    p.setFont(Font(10, true));
    const QFontMetrics fm = p.fontMetrics();
    bool majorAtEnd = false;
    // The 1e-9 tolerance keeps a grid line whose step count comes out a hair off a whole number
    // from being lost at either end.
    for (int32_t j = static_cast<int32_t>(std::ceil(first / minor - 1e-9)) * minor; j <= last + 1e-9;
         j += minor) {
        // j counts steps downward from the maximum, so j = 0 is the top line.
        const double value = store.Max() - j * store.RoundTo();
        const int y = view_.YOf(value);
        const bool isMajor = j % major == 0;
        const bool end = isMajor && j >= steps;
        majorAtEnd = majorAtEnd || (isMajor && j == steps);
        p.setPen(QPen(end ? kGreen : isMajor ? QColor(Qt::black) : QColor(Qt::lightGray), end ? 2 : 1));
        p.drawLine(plot.left(), y, plot.right(), y);
        p.drawLine(plot.left() - (isMajor ? 10 : 5), y, plot.left() - 1, y);
        if (!isMajor) continue;
        // A label would overlap the minimum's own label just below it.
        if (j < steps && view_.YOf(store.Min()) - y < fm.height() && last >= stepsTotal - 1e-9) continue;
        const QString text = Decimals4(value);
        p.drawText(QRect(0, y - fm.height() / 2, plot.left() - 14, fm.height()),
                   Qt::AlignRight | Qt::AlignVCenter, text);
    }
    // As with time, the minimum gets its own green line unless a major line already fell on it.
    if (!majorAtEnd && last >= stepsTotal - 1e-9) {
        const int y = view_.YOf(store.Min());
        p.setPen(QPen(kGreen, 2));
        p.drawLine(plot.left() - 10, y, plot.right(), y);
        // The minimum's label ends on its line (AlignBottom in a box ending at y), rather than
        // being centred on it like the other labels.
        p.drawText(QRect(0, y - fm.height(), plot.left() - 14, fm.height()), Qt::AlignRight | Qt::AlignBottom,
                   Decimals4(store.Min()));
    }
}

void TFreehandSamplesPanel::PaintCurve(QPainter& p) {
    const TFreeHandSamples& store = *view_.Store();
    const QRect plot = Plot();
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(QColor(0, 255, 0));
    // The selection's ends are drawn as green lines. An end below 0 is unset and draws nothing.
    for (int32_t end : {store.SelFirst(), store.SelLast()})
        if (end >= 0) p.drawLine(view_.XOf(end), plot.top(), view_.XOf(end), plot.bottom());
    const int32_t n = store.SegmentCount();
    // One extra sample on each side, clamped to 0..n, makes the polyline run on to the plot's
    // edges instead of stopping short.
    const int32_t from = std::max(0, static_cast<int32_t>(view_.IndexAt(plot.left())) - 1);
    const int32_t to = std::min(n, static_cast<int32_t>(std::ceil(view_.IndexAt(plot.right()))) + 1);
    QPolygon line;
    line.reserve(to - from + 1);
    for (int32_t i = from; i <= to; ++i)
        line << QPoint(view_.XOf(i), view_.YOf(store.Sample(i)));
    p.setPen(QPen(Qt::blue, 1));
    p.drawPolyline(line);
    if (!view_.PointsMarked()) return;
    p.setBrush(Qt::NoBrush);
    for (const QPoint& pt : line)
        p.drawEllipse(pt, 3, 3);
}

// The value of the point or the rest line under the mouse (or being dragged), in a framed box.
void TFreehandSamplesPanel::PaintTip(QPainter& p) {
    // The tip needs marked points and the mouse inside the panel.
    if (!view_.PointsMarked() || !mouseInside_) return;
    const TFreeHandSamples& store = *view_.Store();
    bool shown = false;
    double value = 0.0;
    switch (view_.Mode()) {
    case TFreeHandMode::MovePoint:
        // While a point is held its value is shown. A held index below 0 shows nothing.
        if (view_.HeldPoint() >= 0) shown = true, value = store.Sample(view_.HeldPoint());
        break;
    case TFreeHandMode::MoveRest:
        shown = true, value = store.Rest();
        break;
    case TFreeHandMode::None:
        // On hover, a point under the mouse wins over the rest line. The rest line counts only
        // inside the plot.
        if (const int32_t i = view_.PointAt(mouse_.x(), mouse_.y()); i >= 0)
            shown = true, value = store.Sample(i);
        else if (view_.OnRestLine(mouse_.y()) && Plot().contains(mouse_))
            shown = true, value = store.Rest();
        break;
    default:
        break;
    }
    if (!shown) return;
    p.setFont(Font(12));
    const QString text = Decimals4(value);
    const QFontMetrics fm = p.fontMetrics();
    // The box sits 15 pixels right of the mouse and above it, then is pushed back inside the
    // plot's right and top edges.
    QRect box(mouse_.x() + 15, mouse_.y() - 15 - fm.height() - 8, fm.horizontalAdvance(text) + 12,
              fm.height() + 8);
    const QRect plot = Plot();
    if (box.right() > plot.right()) box.moveRight(plot.right());
    if (box.top() < plot.top()) box.moveTop(plot.top());
    p.fillRect(box, Qt::white);
    p.setPen(QPen(Qt::black, 2));
    p.drawRect(box.adjusted(1, 1, -1, -1));
    p.drawText(box, Qt::AlignCenter, text);
}

} // namespace qv
