/*
 * Computes the viewport rectangles of the panel and, for each viewport, its projection and
 * model-view matrices from the view it shows, and carries out the setters for layout, current
 * viewport, views and zoom. A setter ends either in Update, which recomputes only the current
 * layout's viewports, or in Changed, which also calls onChange. Zoom, pan, centre and reset use
 * Update alone, so they do not fire onChange. The constructor numbers the viewports consecutively
 * through the layouts in enum order, and an arrangement maps each (layout, position) pair to a
 * view index.
 */
#include "render/edit_views.h"

#include "foundation/numconv.h"
#include "render/view_camera.h"

#include <algorithm>
#include <cmath>

namespace qv {

std::vector<TViewRect> LayoutRects(TViewLayout layout, int W, int H) {
    // With W = 101 and H = 51, w = 50 and h = 25, so top is {0, 25, 101, 26} and right is {50, 0,
    // 51, 51}.
    const int w = W / 2, h = H / 2;
    // Top row y = h with height H - h; right column x = w with width W - w.
    const TViewRect all{0, 0, W, H}, top{0, h, W, H - h}, bottom{0, 0, W, h}, left{0, 0, w, H},
        right{w, 0, W - w, H}, topLeft{0, h, w, H - h}, topRight{w, h, W - w, H - h}, bottomLeft{0, 0, w, h},
        bottomRight{w, 0, W - w, h};
    switch (layout) {
    case TViewLayout::Single:
        return {all};
    case TViewLayout::DualHor:
        return {top, bottom};
    case TViewLayout::DualVert:
        return {left, right};
    case TViewLayout::TripleTop:
        return {top, bottomLeft, bottomRight};
    case TViewLayout::TripleBottom:
        return {topLeft, topRight, bottom};
    case TViewLayout::TripleLeft:
        return {left, topRight, bottomRight};
    case TViewLayout::TripleRight:
        return {topLeft, bottomLeft, right};
    case TViewLayout::Quad:
        return {topLeft, topRight, bottomLeft, bottomRight};
    }
    // Reached only for a value outside the listed layouts.
    return {all};
}

double ZoomStep(const TKeyMods& mods) {
    // Both modifiers are tested first; otherwise Ctrl alone would win and give 10.
    if (mods.ctrl && mods.alt) return 0.1;
    if (mods.ctrl) return 10;
    if (mods.alt) return 100;
    return 1;
}

double ResetZoomFor(double contentRadius) {
    // Radius 120 gives 2.4, rounded to 2; radius 75 gives 1.5, rounded half to even to 2; radius
    // 25 gives 0.5, rounded to 0, which is below kMinZoom and so becomes 1.75.
    const double zoom = static_cast<double>(RoundHalfEven(contentRadius / 50));
    return zoom < TEditViews::kMinZoom ? 1.75 : zoom;
}

double PerspectiveFactor() {
    // 45 radians, not degrees: every perspective picture depends on this factor, so it stays.
    return std::tan(45.0);
}

TEditViews::TEditViews() {
    for (int i = 0; i < kEditViewCount; ++i) {
        views_[static_cast<size_t>(i)].index = i;
        // Each view starts with the default perspective rotation, which it uses once its kind
        // becomes perspective.
        views_[static_cast<size_t>(i)].trackBall.SetRotation(DefaultPerspectiveRotation());
    }
    int index = 0;
    for (int l = 0; l < kLayoutCount; ++l)
        for (int p = 0; p < LayoutViewPortCount(static_cast<TViewLayout>(l)); ++p, ++index) {
            TViewPort& port = Port(index);
            port.index = index;
            port.layout = static_cast<TViewLayout>(l);
            port.position = p;
        }
    // The default arrangement sets the layout, the view kinds and the viewports' views, and its
    // Changed computes the first rectangles.
    ApplyArrangement(TViewArrangement{});
}

void TEditViews::Changed() {
    Update();
    // onChange runs after Update, so the listener sees the new rectangles and matrices.
    if (onChange) onChange();
}

void TEditViews::SetContent(const TVec3D& centre, double radius) {
    centre_ = centre;
    radius_ = radius;
    Update();
}

void TEditViews::SetSize(int width, int height) {
    // Clamped to 1 so the viewport sizes and the later aspect and pixel-to-world divisions stay
    // positive.
    width_ = std::max(width, 1);
    height_ = std::max(height, 1);
    Update();
}

std::vector<int> TEditViews::LayoutViewPorts() const {
    std::vector<int> list;
    const int first = LayoutFirstViewPort(layout_);
    for (int i = 0; i < LayoutViewPortCount(layout_); ++i)
        list.push_back(first + i);
    return list;
}

bool TEditViews::Dragging() const {
    return std::any_of(views_.begin(), views_.end(),
                       [](const TView& v) { return v.drag != TDragState::None; });
}

void TEditViews::Update() {
    // Viewports of other layouts keep their old rectangles and matrices until their layout becomes
    // current.
    const std::vector<TViewRect> rects = LayoutRects(layout_, width_, height_);
    const int first = LayoutFirstViewPort(layout_);
    for (size_t i = 0; i < rects.size(); ++i) {
        TViewPort& port = Port(first + static_cast<int>(i));
        port.rect = rects[i];
        UpdateViewPort(port);
    }
}

void TEditViews::UpdateViewPort(TViewPort& port) {
    const TView& view = View(port.view);
    const double r = static_cast<double>(std::max(port.rect.width, 1)) / std::max(port.rect.height, 1);
    // Base extents: the shorter side spans -1..1.
    const double bx = r >= 1 ? r : 1, by = r >= 1 ? 1 : 1 / r;
    port.resetZoom = ResetZoomFor(radius_);
    const TMatrix4 toLookAt = MatrixTranslation(-view.lookAt.x, -view.lookAt.y, -view.lookAt.z);
    if (!view.Perspective()) {
        // At zoom 1 in that 400 x 200 viewport, the world spans -100..100 across and -50..50 up.
        const double s = view.zoom * 50;
        port.left = -bx * s, port.right = bx * s, port.bottom = -by * s, port.top = by * s;
        port.nearZ = -1000, port.farZ = 1000;
        port.projection = OrthoMatrix(port.left, port.right, port.bottom, port.top, port.nearZ, port.farZ);
        // ViewKindRotation is the kind's rotation after the half turn about X that puts LDraw's -Y up.
        port.modelView = MatrixMultiply(toLookAt, ViewKindRotation(view.kind));
        port.panWidth = port.panHeight = 0;
        return;
    }
    const double k = PerspectiveFactor(), longer = 2 * std::max(bx, by);
    port.left = -bx, port.right = bx, port.bottom = -by, port.top = by;
    // The near plane sits at the longer extent over k. For r = 2, longer = 4 and tan 45 rad is
    // about 1.62, so near is about 2.47.
    port.nearZ = longer / k;
    // Far reaches the camera distance zoom * 100 plus the near distance plus the content's
    // diameter.
    port.farZ = 2 * view.zoom * 50 + port.nearZ + 2 * radius_;
    port.projection = FrustumMatrix(port.left, port.right, port.bottom, port.top, port.nearZ, port.farZ);
    // With row vectors this moves the look-at point to the origin, rotates by the trackball, then
    // pushes zoom * 100 along -z, so the camera orbits the look-at point.
    port.modelView = MatrixMultiply(MatrixMultiply(toLookAt, view.trackBall.Rotation()),
                                    MatrixTranslation(0, 0, -view.zoom * 100));
    const double distance = std::sqrt(view.lookAt.x * view.lookAt.x + view.lookAt.y * view.lookAt.y +
                                      view.lookAt.z * view.lookAt.z);
    // DragTo divides this world size by the viewport's pixel size to turn perspective mouse motion
    // into panning; the height keeps the viewport's aspect.
    port.panWidth = k * (distance + 2 * view.zoom * 50 + port.nearZ);
    port.panHeight = port.panWidth / r;
}

void TEditViews::SetLayout(TViewLayout layout) {
    // Read before the layout changes, while current_ still indexes a viewport of the old layout.
    const int shown = ViewPort(current_).view;
    layout_ = layout;
    current_ = LayoutFirstViewPort(layout);
    // The view that was current stays current when the new layout shows it.
    for (int i : LayoutViewPorts())
        if (ViewPort(i).view == shown) {
            current_ = i;
            break;
        }
    Changed();
}

void TEditViews::ToggleSingle() {
    if (layout_ != TViewLayout::Single) {
        // Only a non-single layout is remembered; leaving Single returns to it, or to Quad when
        // none was recorded.
        previous_ = layout_;
        SetLayout(TViewLayout::Single);
    } else {
        SetLayout(previous_.value_or(TViewLayout::Quad));
    }
}

void TEditViews::ShowView(int index) {
    if (index < 0 || index >= kEditViewCount) return;
    const int former = ViewPort(current_).view;
    for (int i : LayoutViewPorts())
        if (i != current_ && ViewPort(i).view == index) Port(i).view = former;
    Port(current_).view = index;
    Changed();
}

void TEditViews::SetViewOfViewPort(int viewPort, int view) {
    if (viewPort < 0 || viewPort >= kViewPortCount || view < 0 || view >= kEditViewCount) return;
    // Unlike ShowView there is no swap, and only Update follows, so onChange is not called.
    Port(viewPort).view = view;
    Update();
}

void TEditViews::SetCurrentViewPort(int index) {
    const std::vector<int> ports = LayoutViewPorts();
    // An index outside the layout, or the current one, changes nothing, so onChange does not fire
    // for it.
    if (std::find(ports.begin(), ports.end(), index) == ports.end() || index == current_) return;
    current_ = index;
    Changed();
}

void TEditViews::SetSyncZoom(bool on) {
    syncZoom_ = on;
    if (on) {
        const double zoom = CurrentView().zoom;
        // Every view shown in the layout takes the current view's zoom; views not shown keep their
        // own.
        for (int i : LayoutViewPorts())
            View(ViewPort(i).view).zoom = zoom;
    }
    Changed();
}

void TEditViews::SetShowGrid(bool on) {
    showGrid_ = on;
    Changed();
}

void TEditViews::SetKind(TViewKind kind) {
    CurrentView().kind = kind;
    Changed();
}

void TEditViews::SetMouseMode(TMouseMode mode) {
    CurrentView().mouseMode = mode;
    Changed();
}

void TEditViews::Zoom(bool in, const TKeyMods& mods) {
    // Halved, so a plain key or wheel step moves the zoom by 0.5. A smaller zoom narrows the
    // visible extents, so zooming in subtracts, down to kMinZoom.
    const double step = ZoomStep(mods) / 2;
    auto apply = [&](TView& v) { v.zoom = std::max(kMinZoom, in ? v.zoom - step : v.zoom + step); };
    if (syncZoom_) {
        // Marks each view once zoomed, so a view shown in two viewports is not stepped twice.
        std::array<bool, kEditViewCount> done{};
        for (int i : LayoutViewPorts()) {
            const int v = ViewPort(i).view;
            if (!done[static_cast<size_t>(v)]) apply(View(v));
            done[static_cast<size_t>(v)] = true;
        }
    } else {
        apply(CurrentView());
    }
    Update();
}

void TEditViews::Pan(TView& view, const TVec3D& delta) {
    view.lookAt = {view.lookAt.x + delta.x, view.lookAt.y + delta.y, view.lookAt.z + delta.z};
    Update();
}

void TEditViews::ResetView(bool all) {
    auto reset = [&](int port) {
        // The reset acts on the view that the viewport shows, not on the viewport itself.
        TView& v = View(ViewPort(port).view);
        v.lookAt = centre_;
        v.zoom = ResetZoomFor(radius_);
        v.trackBall.Reset();
        v.trackBall.SetRotation(DefaultPerspectiveRotation());
    };
    if (all)
        for (int i : LayoutViewPorts())
            reset(i);
    else
        reset(current_);
    Update();
}

void TEditViews::Centre() {
    CurrentView().lookAt = centre_;
    Update();
}

int TEditViews::ViewPortAt(int x, int y) const {
    for (int i : LayoutViewPorts())
        if (ViewPort(i).rect.Contains(x, y)) return i;
    return -1;
}

bool TEditViews::Unproject(double x, double y, TVec3& nearPoint, TVec3& farPoint) const {
    const TViewPort& port = ViewPort(current_);
    // Positions are made relative to the viewport's corner, and its size is kept at least 1.
    TViewCamera cam{port.projection, port.modelView, std::max(port.rect.width, 1), std::max(port.rect.height, 1)};
    return WindowRay(cam, x - port.rect.x, y - port.rect.y, nearPoint, farPoint);
}

bool TEditViews::Project(int viewPort, const TVec3D& world, double& x, double& y, double& depth) const {
    const TViewPort& port = ViewPort(viewPort);
    TVec3D p = world;
    // Row vectors, so the model-view matrix comes first; normalized device x and y then map onto
    // the viewport's pixels.
    if (!MatrixTransformPoint(p, MatrixMultiply(port.modelView, port.projection))) return false;
    x = port.rect.x + (p.x + 1) / 2 * port.rect.width;
    y = port.rect.y + (p.y + 1) / 2 * port.rect.height;
    depth = (p.z + 1) / 2;
    return true;
}

TViewArrangement TEditViews::Arrangement(TRenderMode mode) const {
    TViewArrangement a;
    a.layout = layout_;
    a.renderMode = mode;
    a.syncZoom = syncZoom_;
    a.showGrid = showGrid_;
    for (size_t i = 0; i < views_.size(); ++i)
        a.views[i] = {views_[i].kind, views_[i].mouseMode};
    // Every viewport of every layout is written, so the views of layouts not shown survive the
    // round trip.
    for (const TViewPort& p : ports_)
        a.viewPorts[static_cast<size_t>(p.layout)][static_cast<size_t>(p.position)] =
            static_cast<uint8_t>(p.view);
    return a;
}

void TEditViews::ApplyArrangement(const TViewArrangement& a) {
    layout_ = a.layout;
    syncZoom_ = a.syncZoom;
    showGrid_ = a.showGrid;
    for (size_t i = 0; i < views_.size(); ++i) {
        views_[i].kind = a.views[i].kind;
        views_[i].mouseMode = a.views[i].mouseMode;
    }
    for (TViewPort& p : ports_) {
        const uint8_t v = a.viewPorts[static_cast<size_t>(p.layout)][static_cast<size_t>(p.position)];
        // A stored index outside the view range leaves the viewport showing its current view.
        p.view = v < kEditViewCount ? v : p.view;
    }
    // The first viewport of the layout becomes current; previous_ is left as it was.
    current_ = LayoutFirstViewPort(layout_);
    Changed();
}

} // namespace qv
