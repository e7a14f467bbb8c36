/*
 * Turns mouse, wheel and key input on the OpenGL panel into operations on a TEditViews set, and
 * shows the attached window state's content. While a state is attached the panel uses that state's
 * views and GL resources; otherwise it uses own_, with no content and a fixed radius. SetProvider
 * moves the GL resources and the onChange hook from the old state to the new one inside one
 * makeCurrent/doneCurrent pair, then refreshes and emits Changed. Before coordinates are used,
 * RefreshContent pushes the current device-pixel size and content bounds into the views, and
 * widget positions are flipped to a bottom-left origin.
 */
#include "ui/rig/edit_panel.h"

#include "rig/edit_window_state.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>

#include <cmath>

namespace qv {

namespace {

TKeyMods ModsOf(Qt::KeyboardModifiers m) {
    return {.ctrl = (m & Qt::ControlModifier) != 0,
            .alt = (m & Qt::AltModifier) != 0,
            .shift = (m & Qt::ShiftModifier) != 0};
}

// Keys not listed leave p.key at its default. Plus and minus count only from the keypad. Letters
// map to uppercase 'A'..'Z' whatever the Shift state.
TEditKeyPress KeyPressOf(const QKeyEvent& e) {
    TEditKeyPress p;
    p.mods = ModsOf(e.modifiers());
    const int k = e.key();
    const bool keypad = (e.modifiers() & Qt::KeypadModifier) != 0;
    if (k == Qt::Key_Space)
        p.key = TEditKey::Space;
    else if (k >= Qt::Key_A && k <= Qt::Key_Z)
        p.key = TEditKey::Letter, p.value = 'A' + (k - Qt::Key_A);
    else if (k >= Qt::Key_0 && k <= Qt::Key_9)
        p.key = TEditKey::Digit, p.value = k - Qt::Key_0;
    else if (keypad && k == Qt::Key_Plus)
        p.key = TEditKey::NumPlus;
    else if (keypad && k == Qt::Key_Minus)
        p.key = TEditKey::NumMinus;
    else if (k == Qt::Key_Home)
        p.key = TEditKey::Home;
    else if (k == Qt::Key_Left)
        p.key = TEditKey::Left;
    else if (k == Qt::Key_Right)
        p.key = TEditKey::Right;
    else if (k == Qt::Key_Up)
        p.key = TEditKey::Up;
    else if (k == Qt::Key_Down)
        p.key = TEditKey::Down;
    else if (k == Qt::Key_PageUp)
        p.key = TEditKey::PageUp;
    else if (k == Qt::Key_PageDown)
        p.key = TEditKey::PageDown;
    return p;
}

} // namespace

TEditPanel::TEditPanel(QWidget* parent) : TQVXOpenGlPanel(parent) {
    setFocusPolicy(Qt::StrongFocus);
    // own_ is hooked at once, so the fallback views repaint the panel before any state is
    // attached.
    Hook(own_);
}

TEditPanel::~TEditPanel() {
    // The window state outlives the panel: it must not call back into it.
    if (provider_) {
        provider_->Views().onChange = nullptr;
        provider_->SetView(nullptr);
    }
    // DoneGL is called only after the state has stopped referring to this panel as its view.
    DoneGL();
}

void TEditPanel::Hook(TEditViews& views) {
    views.onChange = [this] {
        emit Changed();
        update();
    };
}

void TEditPanel::SetProvider(TEditWindowState* provider) {
    if (provider == provider_) return;
    // GL resources are moved only while a context exists. Otherwise the CreateGLResources override
    // hands them to the provider later.
    const bool gl = GLReady();
    if (gl) makeCurrent();
    if (provider_) {
        if (gl) provider_->FreeGLResources(GL());
        // The old state's hook is cleared first, so it no longer repaints this panel or emits its
        // Changed.
        provider_->Views().onChange = nullptr;
        provider_->SetView(nullptr);
    }
    provider_ = provider;
    if (provider_) provider_->SetView(this);
    if (provider_ && gl) provider_->CreateGLResources(GL());
    if (gl) doneCurrent();
    // With no provider, Views() is own_ again, so the fallback views get their hook back.
    Hook(Views());
    RefreshContent();
    Redraw();
    emit Changed();
}

void TEditPanel::StateGone(TEditWindowState& state) {
    if (provider_ == &state) SetProvider(nullptr);
}

TEditViews& TEditPanel::Views() {
    return provider_ ? provider_->Views() : own_;
}

const TEditViews& TEditPanel::Views() const {
    return provider_ ? provider_->Views() : own_;
}

TRenderMode TEditPanel::RenderMode() const {
    return provider_ ? provider_->RenderMode() : TRenderMode::Full;
}

void TEditPanel::SetRenderMode(TRenderMode mode) {
    if (provider_) provider_->SetRenderMode(mode);
}

void TEditPanel::RefreshContent() {
    TEditViews& v = Views();
    const qreal dpr = devicePixelRatioF();
    // The views work in device pixels, for example a width of 400 at ratio 1.5 gives 600.
    v.SetSize(static_cast<int>(std::lround(width() * dpr)), static_cast<int>(std::lround(height() * dpr)));
    if (provider_)
        v.SetContent(provider_->ContentCentre(), provider_->ContentRadius());
    else
        v.SetContent({}, 250);
}

void TEditPanel::ResetView(bool all) {
    RefreshContent();
    Views().ResetView(all);
    update();
}

QPointF TEditPanel::ToViewPixels(const QPointF& pos) const {
    const qreal dpr = devicePixelRatioF();
    // The height is rounded exactly as in RefreshContent, so the flip matches the views' size:
    // height 300, ratio 2 and y 10 give 600 - 20 = 580.
    const double h = std::lround(height() * dpr);
    return {pos.x() * dpr, h - pos.y() * dpr};
}

bool TEditPanel::Pick(double x, double y) {
    if (!provider_) return false;
    // Sizes are refreshed first because the widget may have been resized since the last paint.
    RefreshContent();
    TVec3 a, b;
    if (!Views().Unproject(x, y, a, b)) return false;
    const bool picked = provider_->PickRay(a, b);
    if (picked) update();
    return picked;
}

void TEditPanel::CreateGLResources() {
    if (provider_) provider_->CreateGLResources(GL());
}

void TEditPanel::FreeGLResources() {
    if (provider_) provider_->FreeGLResources(GL());
}

bool TEditPanel::SetupView() {
    RefreshContent();
    return true;
}

void TEditPanel::mousePressEvent(QMouseEvent* event) {
    setFocus(Qt::MouseFocusReason);
    const Qt::MouseButton button = event->button();
    // Only one drag runs at a time. Another press during a drag, and any right click, still takes
    // focus but does nothing else.
    if (dragButton_ != Qt::NoButton || (button != Qt::LeftButton && button != Qt::MiddleButton)) return;
    RefreshContent();
    const QPointF p = ToViewPixels(event->position());
    // Whole pixels for the views, taken by flooring the flipped position.
    const int x = static_cast<int>(std::floor(p.x())), y = static_cast<int>(std::floor(p.y()));
    // The middle button is the Alt swap for desktops that keep Alt+drag for moving windows.
    const bool swap = button == Qt::MiddleButton || (event->modifiers() & Qt::AltModifier);
    dragButton_ = button;
    switch (Views().Press(x, y, swap)) {
    case TPressAction::None:
        break;
    case TPressAction::Pick:
        Pick(p.x(), p.y());
        break;
    case TPressAction::PickElseDrag:
        // A drag starts only when the press hit nothing.
        if (!Pick(p.x(), p.y())) Views().BeginAutoDrag(x, y);
        break;
    }
    update();
}

void TEditPanel::mouseMoveEvent(QMouseEvent* event) {
    // Moves count only after a press that started a drag.
    if (dragButton_ == Qt::NoButton || !Views().Dragging()) return;
    const QPointF p = ToViewPixels(event->position());
    Views().DragTo(static_cast<int>(std::floor(p.x())), static_cast<int>(std::floor(p.y())));
    update();
}

void TEditPanel::mouseReleaseEvent(QMouseEvent* event) {
    // Only the button that started the drag ends it.
    if (event->button() != dragButton_) return;
    dragButton_ = Qt::NoButton;
    Views().EndDrag();
    update();
}

void TEditPanel::wheelEvent(QWheelEvent* event) {
    // With Alt held Qt reports a vertical wheel as a horizontal one.
    const QPoint d = event->angleDelta();
    const int delta = d.y() != 0 ? d.y() : d.x();
    // Fine-grained wheels and touchpads send parts of a notch: they add up to whole steps.
    wheelRest_ += delta;
    // 120 eighths of a degree is one notch. Touchpad deltas 50, 50, 50 give steps 0, 0, 1, leaving
    // 30. Division truncates toward zero, so -50 gives 0 steps and keeps -50.
    const int steps = wheelRest_ / 120;
    wheelRest_ -= steps * 120;
    Views().Wheel(steps, ModsOf(event->modifiers()));
    update();
    event->accept();
}

bool TEditPanel::KeyAction(const TEditKeyAction& action) {
    TEditViews& v = Views();
    // Keys do nothing during a mouse drag.
    if (v.Dragging()) return false;
    if (action.command == TEditCommand::Move && provider_) {
        // The window's own selection moves first, along the world axis the key points to.
        const TVec3D d = v.MoveDirection(action);
        const double c[3] = {d.x, d.y, d.z};
        // The axis with the largest component wins, and a tie keeps the lower index. For example,
        // d = (0.2, -0.9, 0.1) gives axis 1 and direction -1.
        int axis = 0;
        for (int i = 1; i < 3; ++i)
            if (std::abs(c[i]) > std::abs(c[axis])) axis = i;
        // When the state moves nothing, the key falls through to the views' own handling.
        if (provider_->NudgeSelection(axis, c[axis] < 0 ? -1 : 1, action.mods)) {
            update();
            return true;
        }
    }
    // Centring needs fresh content bounds.
    if (action.command == TEditCommand::Centre) RefreshContent();
    const bool done = v.ApplyKey(action);
    if (done) update();
    return done;
}

void TEditPanel::keyPressEvent(QKeyEvent* event) {
    // Unhandled keys go to the base class, so the parent's shortcuts still see them.
    if (KeyAction(MapEditKey(KeyPressOf(*event))))
        event->accept();
    else
        TQVXOpenGlPanel::keyPressEvent(event);
}

} // namespace qv
