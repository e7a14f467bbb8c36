#pragma once
// The views of an edit panel without any window: six views (a camera kind with zoom, look-at point,
// mouse mode and trackball), 21 viewports in eight fixed layouts, their rectangles and projections, and
// what mouse drags, the wheel and keys do to them. Positions are pixels with the origin at the bottom
// left of the panel. The panel widget draws from this and feeds it the user's input.

#include "app/view_arrangement.h"
#include "foundation/vector_math.h"
#include "render/trackball.h"

#include <array>
#include <functional>
#include <optional>
#include <vector>

namespace qv {

enum class TDragState : uint8_t { None = 0, Panning = 2, Rotating = 3, DepthMoving = 4 };

struct TKeyMods {
    bool ctrl = false, alt = false, shift = false;
    bool operator==(const TKeyMods&) const = default;
};

struct TViewRect {
    int x = 0, y = 0, width = 0, height = 0;
    bool Contains(int px, int py) const { return px >= x && px < x + width && py >= y && py < y + height; }
    bool operator==(const TViewRect&) const = default;
};

// The rectangles of a layout's viewports in a panel of width x height pixels. The halves are
// width div 2 and height div 2; the top row and the right column take what an odd size leaves over,
// so the viewports tile the panel without gaps or overlaps.
std::vector<TViewRect> LayoutRects(TViewLayout layout, int width, int height);

// 1, 10 with Ctrl, 100 with Alt, 0.1 with both.
double ZoomStep(const TKeyMods& mods);
// The zoom that fits content of that radius: radius / 50 rounded half to even, 1.75 below 0.5.
double ResetZoomFor(double contentRadius);
// The tangent of 45 radians, the perspective views' field-of-view factor.
double PerspectiveFactor();

struct TView {
    int index = 0;
    TViewKind kind = TViewKind::Front;
    TMouseMode mouseMode = TMouseMode::Auto;
    double zoom = 1; // at least kMinZoom
    TVec3D lookAt{};
    TTrackBall trackBall;
    TDragState drag = TDragState::None;
    int lastX = 0, lastY = 0;
    bool Perspective() const { return kind == TViewKind::Perspective; }
};

struct TViewPort {
    int index = 0;
    TViewLayout layout = TViewLayout::Single;
    int position = 0; // place within its layout
    int view = 0;     // index of the view shown
    TViewRect rect;
    double left = -1, right = 1, bottom = -1, top = 1, nearZ = -1000, farZ = 1000;
    double panWidth = 0, panHeight = 0; // perspective: world size at the look-at distance
    double resetZoom = 1;
    TMatrix4 projection = MatrixIdentity(), modelView = MatrixIdentity();
    // Orthogonal views: the visible world width and height.
    double VisibleWidth() const { return right - left; }
    double VisibleHeight() const { return top - bottom; }
};

// A line of the grid of an orthogonal view, in world coordinates.
struct TGridLine {
    TVec3D a, b;
    bool major = false; // its index is a multiple of the line frequency
};
// Grid spacing per world axis (movement step / line frequency) and the line frequencies.
struct TGridSteps {
    std::array<double, 3> spacing{4, 4, 4};
    std::array<int, 3> frequency{5, 5, 5};
};

// What a mouse press asks of the owner.
enum class TPressAction : uint8_t {
    None,        // the press made the viewport current, or started a drag
    Pick,        // pick at the position
    PickElseDrag // pick; when nothing was picked call BeginAutoDrag
};

// Keys the views understand, as the keyboard delivers them.
enum class TEditKey : uint8_t {
    Other,
    Space,
    Letter,
    Digit,
    NumPlus,
    NumMinus,
    Home,
    Left,
    Right,
    Up,
    Down,
    PageUp,
    PageDown
};
struct TEditKeyPress {
    TEditKey key = TEditKey::Other;
    int value = 0; // upper-case letter or digit 0..9
    TKeyMods mods;
};
enum class TEditCommand : uint8_t {
    None,
    ToggleSingle,
    MouseMode,
    Kind,
    ShowView,
    ZoomIn,
    ZoomOut,
    Centre,
    Move
};
struct TEditKeyAction {
    TEditCommand command = TEditCommand::None;
    int value = 0;              // mouse mode, kind or view index
    int dx = 0, dy = 0, dz = 0; // Move: screen right, screen up, towards the viewer
    TKeyMods mods;
    bool operator==(const TEditKeyAction&) const = default;
};
// The key map of the edit views.
TEditKeyAction MapEditKey(const TEditKeyPress& press);

class TEditViews {
public:
    static constexpr double kMinZoom = 0.5;

    TEditViews();

    // Called when the layout, current viewport, a view's kind or mouse mode, sync zoom or the grid change.
    std::function<void()> onChange;

    void SetContent(const TVec3D& centre, double radius);
    const TVec3D& ContentCentre() const { return centre_; }
    double ContentRadius() const { return radius_; }
    void SetSize(int width, int height);
    int Width() const { return width_; }
    int Height() const { return height_; }

    TView& View(int index) { return views_.at(static_cast<size_t>(index)); }
    const TView& View(int index) const { return views_.at(static_cast<size_t>(index)); }
    TViewPort& ViewPort(int index) { return ports_.at(static_cast<size_t>(index)); }
    const TViewPort& ViewPort(int index) const { return ports_.at(static_cast<size_t>(index)); }
    // The viewports of the current layout, in order.
    std::vector<int> LayoutViewPorts() const;
    TViewLayout Layout() const { return layout_; }
    std::optional<TViewLayout> PreviousLayout() const { return previous_; }
    int CurrentViewPort() const { return current_; }
    TView& CurrentView() { return View(ViewPort(current_).view); }
    const TView& CurrentView() const { return View(ViewPort(current_).view); }
    bool SyncZoom() const { return syncZoom_; }
    bool ShowGrid() const { return showGrid_; }
    bool Dragging() const;

    void SetLayout(TViewLayout layout);
    void SetPreviousLayout(std::optional<TViewLayout> layout) { previous_ = layout; }
    void ToggleSingle();
    void ShowView(int index);
    // Ignored for a viewport outside the current layout.
    void SetCurrentViewPort(int index);
    void SetSyncZoom(bool on);
    void SetShowGrid(bool on);
    void SetKind(TViewKind kind);
    void SetMouseMode(TMouseMode mode);
    void SetViewOfViewPort(int viewPort, int view);
    void Zoom(bool in, const TKeyMods& mods);
    void Pan(TView& view, const TVec3D& delta);
    // Look-at to the content centre, zoom to the viewport's reset zoom, default rotation; for the
    // current view or every view of the layout.
    void ResetView(bool all);
    void Centre();

    // The viewport of the current layout under a position, or -1.
    int ViewPortAt(int x, int y) const;
    // The ray under a panel position through the current viewport, near to far plane, in world coordinates.
    bool Unproject(double x, double y, TVec3& nearPoint, TVec3& farPoint) const;
    // World position to panel position (x, y) and depth 0..1 through a viewport's matrices.
    bool Project(int viewPort, const TVec3D& world, double& x, double& y, double& depth) const;

    // Mouse, left button. `swap` is the Alt swap: auto and rotate act as move, move as rotate.
    TPressAction Press(int x, int y, bool swap);
    void BeginAutoDrag(int x, int y);
    void BeginDrag(TDragState state, int x, int y);
    void DragTo(int x, int y);
    void EndDrag();
    void Wheel(int steps, const TKeyMods& mods); // steps > 0: forwards (zooms out)

    // Performs a key action; Move pans the view. False when nothing was done (or a drag runs).
    bool ApplyKey(const TEditKeyAction& action);
    // The world direction a Move action points to in the current view (unit length).
    TVec3D MoveDirection(const TEditKeyAction& action) const;

    // The grid lines of an orthogonal viewport (none for perspective ones).
    std::vector<TGridLine> GridLines(int viewPort, const TGridSteps& grid) const;

    TViewArrangement Arrangement(TRenderMode mode) const;
    void ApplyArrangement(const TViewArrangement& arrangement);

    // Recomputes the rectangles and projections of the current layout.
    void Update();

private:
    void UpdateViewPort(TViewPort& port);
    void Changed();
    TViewPort& Port(int index) { return ports_[static_cast<size_t>(index)]; }

    std::array<TView, kEditViewCount> views_;
    std::array<TViewPort, kViewPortCount> ports_;
    TViewLayout layout_ = TViewLayout::Single;
    std::optional<TViewLayout> previous_;
    int current_ = 0;
    bool syncZoom_ = false, showGrid_ = true;
    int width_ = 1, height_ = 1;
    TVec3D centre_{};
    double radius_ = 250;
};

// The window-state form of the views and the render mode on a window's element: `viewPortOri`,
// `renderMode`, `prevViewPortOri`, `currentViewPort`, `syncZoom`, `showGrid`, Views/View and
// ViewPorts/ViewPort. Elements that do not match and values out of range keep the current setting.
void ExchangeEditViews(TKQXMLElement& element, bool loading, TEditViews& views, TRenderMode& renderMode,
                       bool allowsSkeleton);

} // namespace qv
