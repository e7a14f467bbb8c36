// What the mouse, the wheel and the keys do to the edit views, and the grid of the flat views.

#include "render/edit_views.h"

#include "render/view_camera.h"

#include <cmath>

namespace qv {

namespace {

// The world to eye rotation of a view (row vectors).
TMatrix4 ViewRotation(const TView& view) {
    // Perspective views turn with their trackball; the flat kinds have a fixed rotation per kind.
    return view.Perspective() ? view.trackBall.Rotation() : ViewKindRotation(view.kind);
}

// A direction in eye coordinates (x right, y up, z towards the viewer) in world coordinates.
TVec3D EyeToWorld(const TView& view, const TVec3D& eye) {
    // Only the rotation part is kept and transposed, which inverts a pure rotation; the look-at
    // translation plays no part, so eye directions map to world directions.
    TMatrix4 inverse = MatrixRotationOnly(ViewRotation(view));
    MatrixTranspose(inverse);
    TVec3D v = eye;
    MatrixTransformPoint(v, inverse);
    return v;
}

// 0 is x and 1 is y; any other value selects z.
double& Axis(TVec3D& v, int axis) {
    return axis == 0 ? v.x : axis == 1 ? v.y : v.z;
}
double Axis(const TVec3D& v, int axis) {
    return axis == 0 ? v.x : axis == 1 ? v.y : v.z;
}

// The world axis (0..2) a unit eye axis lies on.
int WorldAxisOf(const TView& view, const TVec3D& eye) {
    const TVec3D w = EyeToWorld(view, eye);
    const double ax = std::abs(w.x), ay = std::abs(w.y), az = std::abs(w.z);
    // Picks the largest absolute component; ties go to x, then y.
    return ax >= ay && ax >= az ? 0 : ay >= az ? 1 : 2;
}

// Caps the lines drawn along each axis.
constexpr int kMaxGridLines = 2000;

} // namespace

TEditKeyAction MapEditKey(const TEditKeyPress& press) {
    TEditKeyAction a;
    a.mods = press.mods;
    // Several keys act only without Ctrl and Alt; Shift is not checked and passes through in the
    // mods.
    const bool plain = !press.mods.ctrl && !press.mods.alt;
    switch (press.key) {
    case TEditKey::Space:
        if (plain) a.command = TEditCommand::ToggleSingle;
        break;
    case TEditKey::Letter:
        // Ctrl+A alone selects Auto; the plain letters below cover the other four modes.
        if (press.mods.ctrl && !press.mods.alt && press.value == 'A') {
            a.command = TEditCommand::MouseMode;
            a.value = static_cast<int>(TMouseMode::Auto);
        } else if (plain) {
            const char* letters = "SMRD";
            for (int i = 0; i < 4; ++i)
                if (press.value == letters[i]) {
                    a.command = TEditCommand::MouseMode;
                    // The mode is Select plus the letter's position in SMRD, so the four modes are
                    // taken as consecutive from Select in that order.
                    a.value = static_cast<int>(TMouseMode::Select) + i;
                }
        }
        break;
    case TEditKey::Digit: {
        using K = TViewKind;
        // Like a numeric keypad seen from the front: 8 above, 2 below, 4 left, 6 right, 1 behind.
        constexpr int kKinds[9] = {-1,           int(K::Back),  int(K::Bottom), int(K::Perspective),
                                   int(K::Left), int(K::Front), int(K::Right),  -1,
                                   int(K::Top)};
        // Ctrl with 1..kEditViewCount shows view value - 1, so Ctrl+1 shows view 0.
        if (press.mods.ctrl && !press.mods.alt && press.value >= 1 && press.value <= kEditViewCount) {
            a.command = TEditCommand::ShowView;
            a.value = press.value - 1;
        } else if (plain && press.value >= 1 && press.value <= 8 && kKinds[press.value] >= 0) {
            a.command = TEditCommand::Kind;
            a.value = kKinds[press.value];
        }
        break;
    }
    case TEditKey::NumPlus:
        // Zoom keys keep their modifiers, which ZoomStep turns into the step size.
        a.command = TEditCommand::ZoomIn;
        break;
    case TEditKey::NumMinus:
        a.command = TEditCommand::ZoomOut;
        break;
    case TEditKey::Home:
        a.command = TEditCommand::Centre;
        break;
    case TEditKey::Left:
    case TEditKey::Right:
    case TEditKey::Up:
    case TEditKey::Down:
    case TEditKey::PageUp:
    case TEditKey::PageDown:
        a.command = TEditCommand::Move;
        a.dx = press.key == TEditKey::Right ? 1 : press.key == TEditKey::Left ? -1 : 0;
        a.dy = press.key == TEditKey::Up ? 1 : press.key == TEditKey::Down ? -1 : 0;
        // Page Up goes into the picture, Page Down towards the viewer.
        a.dz = press.key == TEditKey::PageDown ? 1 : press.key == TEditKey::PageUp ? -1 : 0;
        break;
    case TEditKey::Other:
        break;
    }
    // With no command the modifiers are cleared, so every unmapped press yields the same empty
    // action.
    if (a.command == TEditCommand::None) a.mods = {};
    return a;
}

TVec3D TEditViews::MoveDirection(const TEditKeyAction& action) const {
    const TView& view = CurrentView();
    // With Shift, the arrows that run along the side views' depth move along their viewing axis, the
    // way the same arrow moves in the front view.
    if (action.mods.shift && action.dz == 0) {
        const bool side = view.kind == TViewKind::Left || view.kind == TViewKind::Right;
        const bool flat = view.kind == TViewKind::Top || view.kind == TViewKind::Bottom;
        // In the Left and Right views, Shift with a horizontal arrow moves along world x; in Top
        // and Bottom, Shift with a vertical arrow moves along world y, Up giving -y.
        if (side && action.dx != 0) return {static_cast<double>(action.dx), 0, 0};
        if (flat && action.dy != 0) return {0, static_cast<double>(-action.dy), 0};
    }
    // Only one of dx, dy, dz is nonzero for an arrow or page key, and the rotation keeps its
    // length, so the direction has unit length.
    return EyeToWorld(view, {static_cast<double>(action.dx), static_cast<double>(action.dy),
                             static_cast<double>(action.dz)});
}

bool TEditViews::ApplyKey(const TEditKeyAction& a) {
    // Keys are ignored while any view is being dragged, so a drag's view cannot change under it.
    if (Dragging() || a.command == TEditCommand::None) return false;
    switch (a.command) {
    case TEditCommand::ToggleSingle:
        ToggleSingle();
        break;
    case TEditCommand::MouseMode:
        SetMouseMode(static_cast<TMouseMode>(a.value));
        break;
    case TEditCommand::Kind:
        SetKind(static_cast<TViewKind>(a.value));
        break;
    case TEditCommand::ShowView:
        ShowView(a.value);
        break;
    case TEditCommand::ZoomIn:
    case TEditCommand::ZoomOut:
        Zoom(a.command == TEditCommand::ZoomIn, a.mods);
        break;
    case TEditCommand::Centre:
        Centre();
        break;
    case TEditCommand::Move: {
        // The view moves the way the key points: a tenth of the visible size, 10 units in perspective.
        const TViewPort& port = ViewPort(current_);
        TView& view = CurrentView();
        // A Page key has dx = 0 and so uses the height. A visible width of 200 makes each
        // horizontal step 20 units.
        const double step = view.Perspective() ? 10
                            : a.dx != 0        ? port.VisibleWidth() / 10
                                               : port.VisibleHeight() / 10;
        const TVec3D d = MoveDirection(a);
        Pan(view, {d.x * step, d.y * step, d.z * step});
        break;
    }
    case TEditCommand::None:
        return false;
    }
    return true;
}

TPressAction TEditViews::Press(int x, int y, bool swap) {
    int port = ViewPortAt(x, y);
    // A press outside every viewport falls to the layout's first viewport.
    if (port < 0) port = LayoutFirstViewPort(layout_);
    if (port != current_) {
        // A press on another viewport only makes it current; it neither picks nor drags.
        SetCurrentViewPort(port);
        return TPressAction::None;
    }
    TMouseMode mode = CurrentView().mouseMode;
    // The swap turns Auto and Rotate into Move and Move into Rotate; Select and DepthMove stay as
    // they are.
    if (swap) {
        if (mode == TMouseMode::Auto || mode == TMouseMode::Rotate)
            mode = TMouseMode::Move;
        else if (mode == TMouseMode::Move)
            mode = TMouseMode::Rotate;
    }
    switch (mode) {
    case TMouseMode::Auto:
        // The owner picks first and calls BeginAutoDrag when nothing was hit.
        return TPressAction::PickElseDrag;
    case TMouseMode::Select:
        return TPressAction::Pick;
    case TMouseMode::Move:
        BeginDrag(TDragState::Panning, x, y);
        break;
    case TMouseMode::Rotate:
        BeginDrag(TDragState::Rotating, x, y);
        break;
    case TMouseMode::DepthMove:
        BeginDrag(TDragState::DepthMoving, x, y);
        break;
    }
    return TPressAction::None;
}

void TEditViews::BeginAutoDrag(int x, int y) {
    // Auto drags rotate perspective views and pan flat ones.
    BeginDrag(CurrentView().Perspective() ? TDragState::Rotating : TDragState::Panning, x, y);
}

void TEditViews::BeginDrag(TDragState state, int x, int y) {
    TView& view = CurrentView();
    view.drag = state;
    view.lastX = x;
    view.lastY = y;
    const TViewRect& r = ViewPort(current_).rect;
    // The trackball gets positions relative to the viewport's corner, as DragTo gives them.
    if (state == TDragState::Rotating) view.trackBall.BeginDrag(x - r.x, y - r.y);
}

void TEditViews::DragTo(int x, int y) {
    TView& view = CurrentView();
    const TViewPort& port = ViewPort(current_);
    const TViewRect& r = port.rect;
    // Deltas are taken from the previous position and stored at once, so each call applies only
    // the motion since the last one.
    const double dx = x - view.lastX, dy = y - view.lastY;
    view.lastX = x;
    view.lastY = y;
    switch (view.drag) {
    case TDragState::None:
        return;
    case TDragState::Panning:
        if (view.Perspective()) {
            // Pixels become world units through the viewport's pan size: a pan width of 300 over
            // 600 pixels moves 0.5 units per pixel.
            const TVec3D d = EyeToWorld(view, {dx * port.panWidth / std::max(r.width, 1),
                                               dy * port.panHeight / std::max(r.height, 1), 0});
            // Negated so the look-at point moves against the mouse and the scene follows it.
            Pan(view, {-d.x, -d.y, -d.z});
        } else {
            // The look-at point moves against the mouse, so the scene follows it.
            const double w = dx * port.VisibleWidth() / std::max(r.width, 1),
                         v = dy * port.VisibleHeight() / std::max(r.height, 1);
            TVec3D& l = view.lookAt;
            // The signs follow how each fixed view's screen axes lie in world coordinates.
            switch (view.kind) {
            case TViewKind::Front:
                l.x -= w, l.y += v;
                break;
            case TViewKind::Back:
                l.x += w, l.y += v;
                break;
            case TViewKind::Left:
                l.z += w, l.y += v;
                break;
            case TViewKind::Right:
                l.z -= w, l.y += v;
                break;
            case TViewKind::Top:
                l.x -= w, l.z -= v;
                break;
            case TViewKind::Bottom:
                l.x -= w, l.z += v;
                break;
            case TViewKind::Perspective:
                break;
            }
        }
        break;
    case TDragState::Rotating:
        // The trackball receives the viewport-relative position and the viewport size.
        view.trackBall.Drag(x - r.x, y - r.y, r.width, r.height);
        break;
    case TDragState::DepthMoving: {
        // Vertical mouse motion moves the look-at point along the eye axis, one world unit per
        // pixel.
        const TVec3D d = EyeToWorld(view, {0, 0, dy});
        Pan(view, {-d.x, -d.y, -d.z});
        break;
    }
    }
    Update();
}

void TEditViews::EndDrag() {
    // Every view is cleared, not only the current one.
    for (TView& v : views_)
        v.drag = TDragState::None;
}

void TEditViews::Wheel(int steps, const TKeyMods& mods) {
    // Turning the wheel backwards (towards the user) zooms in.
    for (int i = 0; i < std::abs(steps); ++i)
        Zoom(steps < 0, mods);
}

std::vector<TGridLine> TEditViews::GridLines(int viewPort, const TGridSteps& grid) const {
    std::vector<TGridLine> lines;
    const TViewPort& port = ViewPort(viewPort);
    const TView& view = View(port.view);
    if (view.Perspective()) return lines;
    const int right = WorldAxisOf(view, {1, 0, 0}), up = WorldAxisOf(view, {0, 1, 0}),
              depth = WorldAxisOf(view, {0, 0, 1});
    TVec3D centre = view.lookAt;
    // Behind the content: 999 units from the look-at point away from the viewer.
    const TVec3D back = EyeToWorld(view, {0, 0, -999});
    // Only the depth component is moved, 999 units away from the viewer, so the grid lies behind
    // the content while its lines keep the look-at point's screen position.
    Axis(centre, depth) += Axis(back, depth);
    const double halfW = port.VisibleWidth() / 2, halfH = port.VisibleHeight() / 2;
    // Lines across one axis at multiples of its spacing, spanning the other axis's visible range.
    auto add = [&](int across, double half, int along, double alongHalf) {
        const double s = grid.spacing[static_cast<size_t>(across)];
        const int freq = std::max(grid.frequency[static_cast<size_t>(across)], 1);
        if (s <= 0) return;
        const double c = Axis(centre, across), lo = c - half, hi = c + half;
        // Line indices whose multiples of the spacing fall in the visible range: with centre 0,
        // half 100 and spacing 4, the indices run from -25 to 25, which is 51 lines.
        const auto first = static_cast<long long>(std::ceil(lo / s)),
                   last = static_cast<long long>(std::floor(hi / s));
        const long long count = last - first + 1;
        const bool majorOnly = count > kMaxGridLines; // far out, the minor lines would fill the view
        // Past the cap only every freq-th line is drawn, and none at all if even those exceed the
        // cap.
        if (majorOnly && count / freq > kMaxGridLines) return;
        for (long long i = first; i <= last; ++i) {
            // C++ remainders of negative multiples are 0, so -10 with frequency 5 is major, as on
            // the positive side.
            const bool major = i % freq == 0;
            if (majorOnly && !major) continue;
            TGridLine line{centre, centre, major};
            // Both ends share the across coordinate and stretch across the other axis's visible
            // half-range on either side of the centre.
            Axis(line.a, across) = Axis(line.b, across) = static_cast<double>(i) * s;
            Axis(line.a, along) -= alongHalf;
            Axis(line.b, along) += alongHalf;
            lines.push_back(line);
        }
    };
    // Lines at steps along the screen's right axis, then along its up axis.
    add(right, halfW, up, halfH);
    add(up, halfH, right, halfW);
    return lines;
}

} // namespace qv
