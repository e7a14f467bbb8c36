// The edit views without a window: layouts, projections, zoom, panning, keys, picking rays and the
// window-state form.

#include "render/edit_views.h"
#include "render/view_camera.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace qv;

namespace {

// Ctrl plus Alt is its own modifier set, used for the 0.1 zoom step.
constexpr TKeyMods kNone{}, kCtrl{.ctrl = true}, kAlt{.alt = true}, kCtrlAlt{.ctrl = true, .alt = true};

TEditKeyPress Press(TEditKey key, int value = 0, TKeyMods mods = {}) {
    return {key, value, mods};
}
// The expected action repeats the press's modifiers, so the mods argument must match the Press
// call it is paired with.
TEditKeyAction Act(TEditCommand command, int value = 0, int dx = 0, int dy = 0, int dz = 0,
                   TKeyMods mods = {}) {
    return {command, value, dx, dy, dz, mods};
}

// The current viewport is set to the layout's first before the size, so a view starts out current
// in every layout.
TEditViews Views(TViewLayout layout, int width, int height) {
    TEditViews v;
    v.SetLayout(layout);
    v.SetCurrentViewPort(LayoutFirstViewPort(layout));
    v.SetSize(width, height);
    return v;
}

} // namespace

// Counts for each pixel how many viewports cover it; every count must be 1 for every layout and
// size. Odd sizes such as 401 x 201 cannot split evenly, yet the halves must still meet without a
// gap or overlap.
TEST(EditViews, LayoutsTileThePanelForOddAndEvenSizes) {
    const int sizes[][2] = {{400, 200}, {401, 201}, {1, 1}, {2, 3}, {7, 5}, {64, 33}, {33, 64}};
    for (int l = 0; l < kLayoutCount; ++l) {
        const auto layout = static_cast<TViewLayout>(l);
        for (const auto& s : sizes) {
            const int W = s[0], H = s[1];
            const std::vector<TViewRect> rects = LayoutRects(layout, W, H);
            ASSERT_EQ(static_cast<int>(rects.size()), LayoutViewPortCount(layout));
            std::vector<int> cover(static_cast<size_t>(W * H), 0);
            for (const TViewRect& r : rects)
                for (int y = r.y; y < r.y + r.height; ++y)
                    for (int x = r.x; x < r.x + r.width; ++x)
                        ++cover[static_cast<size_t>(y * W + x)];
            for (int c : cover)
                ASSERT_EQ(c, 1) << LayoutName(layout) << " " << W << "x" << H;
        }
    }
}

// Each case lists viewports in order; with the origin bottom left, the upper half starts at y 150.
TEST(EditViews, LayoutsKeepTheirArrangement) {
    // 400 x 300: halves 200 and 150, origin bottom left.
    struct TCase {
        TViewLayout layout;
        std::vector<TViewRect> rects;
    } cases[] = {
        {TViewLayout::Single, {{0, 0, 400, 300}}},
        {TViewLayout::DualHor, {{0, 150, 400, 150}, {0, 0, 400, 150}}},
        {TViewLayout::DualVert, {{0, 0, 200, 300}, {200, 0, 200, 300}}},
        {TViewLayout::TripleTop, {{0, 150, 400, 150}, {0, 0, 200, 150}, {200, 0, 200, 150}}},
        {TViewLayout::TripleBottom, {{0, 150, 200, 150}, {200, 150, 200, 150}, {0, 0, 400, 150}}},
        {TViewLayout::TripleLeft, {{0, 0, 200, 300}, {200, 150, 200, 150}, {200, 0, 200, 150}}},
        {TViewLayout::TripleRight, {{0, 150, 200, 150}, {0, 0, 200, 150}, {200, 0, 200, 300}}},
        {TViewLayout::Quad, {{0, 150, 200, 150}, {200, 150, 200, 150}, {0, 0, 200, 150}, {200, 0, 200, 150}}},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(LayoutRects(c.layout, 400, 300), c.rects) << LayoutName(c.layout);
    // 21 viewports numbered consecutively.
    EXPECT_EQ(LayoutFirstViewPort(TViewLayout::Quad) + 4, kViewPortCount);
    EXPECT_EQ(LayoutFirstViewPort(TViewLayout::TripleTop), 5);
}

// At zoom 1 a 400 x 200 panel shows 200 x 100 units around the look-at point, whatever the pan.
// The point 100 right of and 50 above (10, 20) sits at the top right corner: window (400, 200),
// since -Y is up and window y grows upwards.
TEST(EditViews, AFrontViewAtZoomOneShowsTwoHundredByOneHundred) {
    TEditViews v = Views(TViewLayout::Single, 400, 200);
    v.ShowView(0);
    ASSERT_EQ(v.CurrentView().kind, TViewKind::Front);
    v.Pan(v.CurrentView(), {10, 20, 0});
    const TViewPort& p = v.ViewPort(v.CurrentViewPort());
    EXPECT_DOUBLE_EQ(p.left, -100);
    EXPECT_DOUBLE_EQ(p.right, 100);
    EXPECT_DOUBLE_EQ(p.bottom, -50);
    EXPECT_DOUBLE_EQ(p.top, 50);
    // Around the look-at point, with LDraw's -Y at the top.
    double x, y, depth;
    ASSERT_TRUE(v.Project(v.CurrentViewPort(), {10 + 100, 20 - 50, 0}, x, y, depth));
    EXPECT_NEAR(x, 400, 1e-9);
    EXPECT_NEAR(y, 200, 1e-9);
}

// The angle goes to tan in radians, so k is about 1.6198, not 1. At zoom 2, nearZ is 4/k, and farZ
// adds twice the radius 30 to 200 + nearZ. Making the panel tall (100 x 400) doubles nearZ to 8/k.
TEST(EditViews, PerspectiveUsesTheTangentOf45Radians) {
    TEditViews v = Views(TViewLayout::Single, 400, 200);
    v.SetContent({}, 30);
    v.CurrentView().zoom = 2;
    v.Update();
    const TViewPort& p = v.ViewPort(0);
    const double k = std::tan(45.0);
    EXPECT_NEAR(k, 1.6198, 1e-4);
    EXPECT_DOUBLE_EQ(p.nearZ, 4 / k);
    EXPECT_DOUBLE_EQ(p.farZ, 200 + 4 / k + 60);
    EXPECT_DOUBLE_EQ(p.panWidth, k * (200 + 4 / k));
    EXPECT_DOUBLE_EQ(p.panHeight, p.panWidth / 2);
    // Tall viewports take the longer vertical extent.
    v.SetSize(100, 400);
    EXPECT_DOUBLE_EQ(v.ViewPort(0).nearZ, 8 / k);
}

// Pairs of content radius and expected zoom: small radii, 0 included, give 1.75, and 500 gives 10.
// ResetView then sets every shown view to that zoom, the content centre and the default
// perspective rotation, even after zoom and rotation were changed.
TEST(EditViews, ResetZoomFollowsTheContentRadius) {
    const double cases[][2] = {{20, 1.75}, {500, 10}, {125, 2}, {175, 4}, {25, 1.75}, {75, 2}, {0, 1.75}};
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(ResetZoomFor(c[0]), c[1]) << c[0];
    TEditViews v = Views(TViewLayout::Quad, 400, 400);
    v.SetContent({1, 2, 3}, 500);
    v.CurrentView().zoom = 3;
    v.CurrentView().trackBall.Reset();
    v.ResetView(true);
    for (int i : v.LayoutViewPorts()) {
        const TView& view = v.View(v.ViewPort(i).view);
        EXPECT_DOUBLE_EQ(view.zoom, 10);
        EXPECT_EQ(view.lookAt, (TVec3D{1, 2, 3}));
        EXPECT_TRUE(MatrixSameWithin(view.trackBall.Rotation(), DefaultPerspectiveRotation(), 5));
    }
}

// Steps are 1, 10 with Ctrl, 100 with Alt, 0.1 with both. The wheel test starts at 6, and zooming
// in twice with Ctrl reaches 1, then stops at the floor of 0.5.
TEST(EditViews, ZoomStepsWithModifiersAndNeverBelowHalf) {
    EXPECT_EQ(ZoomStep(kNone), 1);
    EXPECT_EQ(ZoomStep(kCtrl), 10);
    EXPECT_EQ(ZoomStep(kAlt), 100);
    EXPECT_EQ(ZoomStep(kCtrlAlt), 0.1);
    TEditViews v = Views(TViewLayout::Single, 200, 200);
    v.CurrentView().zoom = 6;
    v.Wheel(-1, kCtrl); // backwards zooms in
    EXPECT_DOUBLE_EQ(v.CurrentView().zoom, 1);
    v.Wheel(-1, kCtrl);
    EXPECT_DOUBLE_EQ(v.CurrentView().zoom, 0.5);
    v.Wheel(2, kNone);
    EXPECT_DOUBLE_EQ(v.CurrentView().zoom, 1.5);
}

// Turning sync on copies view 0's zoom of 1 over view 1's 4. One zoom-out then moves all four
// shown views to 1.5, while view 4, outside the quad, stays at 1.
TEST(EditViews, SyncZoomZoomsEveryViewOfTheLayout) {
    TEditViews v = Views(TViewLayout::Quad, 400, 400);
    v.View(1).zoom = 4;
    v.SetSyncZoom(true); // copies the current view's zoom (view 0)
    for (int i : v.LayoutViewPorts())
        EXPECT_DOUBLE_EQ(v.View(v.ViewPort(i).view).zoom, 1);
    v.Zoom(false, kNone);
    for (int i : v.LayoutViewPorts())
        EXPECT_DOUBLE_EQ(v.View(v.ViewPort(i).view).zoom, 1.5);
    EXPECT_DOUBLE_EQ(v.View(4).zoom, 1); // not shown in the layout
}

// Single mode keeps the current view (3), and the second Space returns to the very viewport it
// left. A panel that starts single has no previous layout and toggles to quad.
TEST(EditViews, SpaceTogglesSingleAndBack) {
    TEditViews v = Views(TViewLayout::Quad, 400, 400);
    v.SetCurrentViewPort(LayoutFirstViewPort(TViewLayout::Quad) + 3); // shows view 3
    const auto space = MapEditKey(Press(TEditKey::Space));
    ASSERT_TRUE(v.ApplyKey(space));
    EXPECT_EQ(v.Layout(), TViewLayout::Single);
    EXPECT_EQ(v.CurrentView().index, 3);
    ASSERT_TRUE(v.ApplyKey(space));
    EXPECT_EQ(v.Layout(), TViewLayout::Quad);
    EXPECT_EQ(v.CurrentViewPort(), LayoutFirstViewPort(TViewLayout::Quad) + 3);
    // From single without a previous layout: quad.
    TEditViews fresh = Views(TViewLayout::Single, 400, 400);
    fresh.ToggleSingle();
    EXPECT_EQ(fresh.Layout(), TViewLayout::Quad);
}

// Ctrl+3 shows view index 2, and the two viewports trade views: the first now shows 2, the third
// shows 0.
TEST(EditViews, ShowViewSwapsWithTheViewportThatShowedIt) {
    TEditViews v = Views(TViewLayout::Quad, 400, 400);
    const int first = LayoutFirstViewPort(TViewLayout::Quad);
    ASSERT_EQ(v.CurrentViewPort(), first); // shows view 0; view 2 is in the third viewport
    ASSERT_TRUE(v.ApplyKey(MapEditKey(Press(TEditKey::Digit, 3, kCtrl))));
    EXPECT_EQ(v.ViewPort(first).view, 2);
    EXPECT_EQ(v.ViewPort(first + 2).view, 0);
    // Ctrl+1 shows view 1 (index 0) again.
    v.ApplyKey(MapEditKey(Press(TEditKey::Digit, 1, kCtrl)));
    EXPECT_EQ(v.ViewPort(first).view, 0);
}

// Unmodified digit 1 changes the current view's kind rather than which view is shown.
TEST(EditViews, DigitOneTurnsAFrontViewIntoABackView) {
    TEditViews v = Views(TViewLayout::Single, 400, 400);
    v.ShowView(0);
    ASSERT_EQ(v.CurrentView().kind, TViewKind::Front);
    v.ApplyKey(MapEditKey(Press(TEditKey::Digit, 1)));
    EXPECT_EQ(v.CurrentView().kind, TViewKind::Back);
}

// The gaps are the rules: Ctrl+Space, plain A, digit 7 and Ctrl+7 map to nothing. Ctrl+digit n
// shows view n - 1. Arrows and page keys fill dx, dy, dz, with PageUp as -1 on z.
TEST(EditViews, KeyMap) {
    using C = TEditCommand;
    struct TCase {
        TEditKeyPress press;
        TEditKeyAction action;
    } cases[] = {
        {Press(TEditKey::Space), Act(C::ToggleSingle)},
        {Press(TEditKey::Space, 0, kCtrl), {}},
        {Press(TEditKey::Letter, 'S'), Act(C::MouseMode, int(TMouseMode::Select))},
        {Press(TEditKey::Letter, 'M'), Act(C::MouseMode, int(TMouseMode::Move))},
        {Press(TEditKey::Letter, 'R'), Act(C::MouseMode, int(TMouseMode::Rotate))},
        {Press(TEditKey::Letter, 'D'), Act(C::MouseMode, int(TMouseMode::DepthMove))},
        {Press(TEditKey::Letter, 'A', kCtrl), Act(C::MouseMode, int(TMouseMode::Auto), 0, 0, 0, kCtrl)},
        {Press(TEditKey::Letter, 'A'), {}},
        {Press(TEditKey::Digit, 1), Act(C::Kind, int(TViewKind::Back))},
        {Press(TEditKey::Digit, 2), Act(C::Kind, int(TViewKind::Bottom))},
        {Press(TEditKey::Digit, 3), Act(C::Kind, int(TViewKind::Perspective))},
        {Press(TEditKey::Digit, 4), Act(C::Kind, int(TViewKind::Left))},
        {Press(TEditKey::Digit, 5), Act(C::Kind, int(TViewKind::Front))},
        {Press(TEditKey::Digit, 6), Act(C::Kind, int(TViewKind::Right))},
        {Press(TEditKey::Digit, 7), {}},
        {Press(TEditKey::Digit, 8), Act(C::Kind, int(TViewKind::Top))},
        {Press(TEditKey::Digit, 6, kCtrl), Act(C::ShowView, 5, 0, 0, 0, kCtrl)},
        {Press(TEditKey::Digit, 7, kCtrl), {}},
        {Press(TEditKey::NumPlus, 0, kAlt), Act(C::ZoomIn, 0, 0, 0, 0, kAlt)},
        {Press(TEditKey::NumMinus), Act(C::ZoomOut)},
        {Press(TEditKey::Home), Act(C::Centre)},
        {Press(TEditKey::Left), Act(C::Move, 0, -1, 0, 0)},
        {Press(TEditKey::Up), Act(C::Move, 0, 0, 1, 0)},
        {Press(TEditKey::PageUp), Act(C::Move, 0, 0, 0, -1)},
        {Press(TEditKey::PageDown, 0, TKeyMods{.shift = true}),
         Act(C::Move, 0, 0, 0, 1, TKeyMods{.shift = true})},
        {Press(TEditKey::Other), {}},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(MapEditKey(c.press), c.action) << int(c.press.key) << " " << c.press.value;
}

// Each kind maps keys onto its own axes, and Shift swaps in another axis on side and top views;
// Front's Up is -Y because LDraw's -Y is up.
TEST(EditViews, ArrowKeysMoveAlongTheViewsAxes) {
    TEditViews v = Views(TViewLayout::Single, 400, 200);
    v.ShowView(0);
    auto dir = [&](TViewKind kind, TEditKey key, bool shift) {
        v.CurrentView().kind = kind;
        return v.MoveDirection(MapEditKey(Press(key, 0, {.shift = shift})));
    };
    auto near = [](TVec3D a, TVec3D b) {
        return std::abs(a.x - b.x) < 1e-9 && std::abs(a.y - b.y) < 1e-9 && std::abs(a.z - b.z) < 1e-9;
    };
    EXPECT_TRUE(near(dir(TViewKind::Front, TEditKey::Right, false), {1, 0, 0}));
    EXPECT_TRUE(near(dir(TViewKind::Front, TEditKey::Up, false), {0, -1, 0}));
    EXPECT_TRUE(near(dir(TViewKind::Front, TEditKey::PageUp, false), {0, 0, 1}));
    EXPECT_TRUE(near(dir(TViewKind::Left, TEditKey::Right, false), {0, 0, -1}));
    EXPECT_TRUE(near(dir(TViewKind::Left, TEditKey::Right, true), {1, 0, 0}));
    EXPECT_TRUE(near(dir(TViewKind::Top, TEditKey::Up, false), {0, 0, 1}));
    EXPECT_TRUE(near(dir(TViewKind::Top, TEditKey::Up, true), {0, -1, 0}));
    EXPECT_TRUE(near(dir(TViewKind::Top, TEditKey::Right, true), {1, 0, 0}));
    // The view pans a tenth of the visible width.
    v.CurrentView().kind = TViewKind::Front;
    v.ApplyKey(MapEditKey(Press(TEditKey::Right)));
    EXPECT_DOUBLE_EQ(v.CurrentView().lookAt.x, 20);
    // Keys are ignored while a drag runs.
    v.BeginDrag(TDragState::Panning, 10, 10);
    EXPECT_FALSE(v.ApplyKey(MapEditKey(Press(TEditKey::Right))));
}

// For every kind, a drag of 30 right and 20 down (from y 100 to 80) must carry the projected point
// along. Orthographic views move it by exactly (30, -20); perspective only in that direction by
// more than 5.
TEST(EditViews, DraggingPansSoTheSceneFollowsTheMouse) {
    for (int k = 0; k < kViewKindCount; ++k) {
        TEditViews v = Views(TViewLayout::Single, 400, 200);
        v.CurrentView().kind = static_cast<TViewKind>(k);
        v.CurrentView().mouseMode = TMouseMode::Move;
        v.Update();
        const TVec3D point{5, -7, 3};
        double x0, y0, x1, y1, d;
        ASSERT_TRUE(v.Project(0, point, x0, y0, d));
        ASSERT_EQ(v.Press(200, 100, false), TPressAction::None);
        v.DragTo(230, 80); // right and down (y grows upwards)
        v.EndDrag();
        ASSERT_TRUE(v.Project(0, point, x1, y1, d));
        EXPECT_GT(x1 - x0, 5) << ViewKindName(static_cast<TViewKind>(k));
        EXPECT_LT(y1 - y0, -5) << ViewKindName(static_cast<TViewKind>(k));
        if (k != static_cast<int>(TViewKind::Perspective)) {
            EXPECT_NEAR(x1 - x0, 30, 1e-9);
            EXPECT_NEAR(y1 - y0, -20, 1e-9);
        }
    }
}

// A press on a non-current viewport only makes it current. The next press in auto mode asks for a
// pick that falls back to a drag, and auto drags rotate in a perspective view. With Alt, auto
// pans, move rotates and select picks.
TEST(EditViews, PressMakesAViewportCurrentThenActsByMouseMode) {
    TEditViews v = Views(TViewLayout::Quad, 400, 400);
    const int first = LayoutFirstViewPort(TViewLayout::Quad);
    EXPECT_EQ(v.Press(300, 100, false), TPressAction::None); // bottom right
    EXPECT_EQ(v.CurrentViewPort(), first + 3);
    EXPECT_EQ(v.Press(300, 100, false), TPressAction::PickElseDrag);
    v.BeginAutoDrag(300, 100);
    EXPECT_EQ(v.CurrentView().drag, TDragState::Rotating); // view 3 is a perspective view
    v.EndDrag();
    EXPECT_EQ(v.Press(300, 100, true), TPressAction::None); // Alt: auto acts as move
    EXPECT_EQ(v.CurrentView().drag, TDragState::Panning);
    v.EndDrag();
    v.SetMouseMode(TMouseMode::Move);
    v.Press(300, 100, true); // Alt: move acts as rotate
    EXPECT_EQ(v.CurrentView().drag, TDragState::Rotating);
    v.EndDrag();
    v.SetMouseMode(TMouseMode::Select);
    EXPECT_EQ(v.Press(300, 100, true), TPressAction::Pick);
}

// Works in every quad viewport of an odd-sized panel. The point's distance from line a..b is |ab x
// ap| / |ab| and must be under 0.01; a dot product between 0 and |ab|^2 puts it between a and b.
TEST(EditViews, UnprojectGivesARayThroughThePoint) {
    TEditViews v = Views(TViewLayout::Quad, 401, 303);
    v.SetContent({0, 0, 0}, 60);
    const TVec3D point{12, -8, 20};
    for (int i : v.LayoutViewPorts()) {
        v.SetCurrentViewPort(i);
        double x, y, d;
        ASSERT_TRUE(v.Project(i, point, x, y, d));
        TVec3 a, b;
        ASSERT_TRUE(v.Unproject(x, y, a, b));
        // The point lies on the segment a..b.
        const TVec3 p = Vec3(12, -8, 20);
        const TVec3 ab = Vec3Sub(b, a), ap = Vec3Sub(p, a);
        const TVec3 c = Vec3Cross(ab, ap);
        EXPECT_LT(Vec3Length(c) / Vec3Length(ab), 1e-2) << i;
        EXPECT_GT(Vec3Dot(ab, ap), 0);
        EXPECT_LT(Vec3Dot(ab, ap), Vec3Dot(ab, ab));
    }
}

TEST(EditViews, GridLinesCoverTheVisibleExtentBehindTheContent) {
    TEditViews v = Views(TViewLayout::Single, 400, 200);
    v.ShowView(0); // front: x -100..100, y -50..50
    TGridSteps grid{.spacing = {4, 4.8, 4}, .frequency = {5, 5, 5}};
    const std::vector<TGridLine> lines = v.GridLines(0, grid);
    int vertical = 0, horizontal = 0, major = 0;
    for (const TGridLine& l : lines) {
        EXPECT_DOUBLE_EQ(l.a.z, 999);
        EXPECT_DOUBLE_EQ(l.b.z, 999);
        if (l.a.x == l.b.x) {
            ++vertical;
            major += l.major;
            EXPECT_EQ(l.major, std::fmod(std::abs(l.a.x), 20.0) == 0) << l.a.x;
        } else {
            ++horizontal;
        }
    }
    EXPECT_EQ(vertical, 51);   // -100..100 by 4
    EXPECT_EQ(horizontal, 21); // -48..48 by 4.8
    EXPECT_EQ(major, 11);
    v.CurrentView().kind = TViewKind::Perspective;
    EXPECT_TRUE(v.GridLines(0, grid).empty());
}

// ShowView puts view 4 in the quad's first viewport, recorded as viewPorts[7][0] since Quad is
// layout 7. A fresh TEditViews given the arrangement reproduces it and starts at the layout's
// first viewport.
TEST(EditViews, TheArrangementRoundTrips) {
    TEditViews v = Views(TViewLayout::Quad, 400, 400);
    v.ShowView(4);
    v.SetMouseMode(TMouseMode::DepthMove);
    v.SetShowGrid(false);
    const TViewArrangement a = v.Arrangement(TRenderMode::Boxed);
    EXPECT_EQ(a.layout, TViewLayout::Quad);
    EXPECT_EQ(a.renderMode, TRenderMode::Boxed);
    EXPECT_EQ(a.viewPorts[7][0], 4);
    EXPECT_EQ(a.views[4].mouseMode, TMouseMode::DepthMove);
    TEditViews w;
    w.ApplyArrangement(a);
    EXPECT_EQ(w.Arrangement(TRenderMode::Boxed), a);
    EXPECT_EQ(w.CurrentViewPort(), LayoutFirstViewPort(TViewLayout::Quad));
}
