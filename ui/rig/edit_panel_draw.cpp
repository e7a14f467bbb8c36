// Drawing the edit panel: each viewport's content with its grid, then its frame, the current
// viewport's outline, the axis indicators and the caption.

#include "ui/rig/edit_panel.h"

#include "app/config.h"
#include "app/message_keys.h"
#include "model/object_data.h"
#include "render/gl_api.h"
#include "render/view_camera.h"
#include "rig/edit_window_state.h"
#include "ui/common/gl_font.h"

#include <QPalette>

#include <algorithm>
#include <cmath>
#include <string>

namespace qv {

namespace {

// Colours of the configuration, or their defaults where no configuration exists (tests).
TColourF Colour(TRendererColour which, TColourF fallback) {
    // With no configuration, the caller's fallback colour is used.
    return Config ? Config->RendererColour(which) : fallback;
}

void SetColour(const TColourF& c) {
    glColor3f(c.r, c.g, c.b);
}

TColorRGBA FromQt(const QColor& c) {
    return {static_cast<float>(c.redF()), static_cast<float>(c.greenF()), static_cast<float>(c.blueF()), 1};
}

// Red, green and blue for X, Y and Z, in that order.
const TColourF kAxisDefaults[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};

TColourF AxisColour(int axis) {
    const TRendererColour which[3] = {TRendererColour::XAxis, TRendererColour::YAxis, TRendererColour::ZAxis};
    // axis must be 0, 1 or 2.
    return Colour(which[axis], kAxisDefaults[axis]);
}

int KindKey(TViewKind kind) {
    const int keys[kViewKindCount] = {mkVKFront, mkVKBack,   mkVKLeft,       mkVKRight,
                                      mkVKTop,   mkVKBottom, mkVKPerspective};
    // The table is indexed by the enum's value, so its order must follow TViewKind from front to
    // perspective.
    return keys[static_cast<int>(kind)];
}

TGridSteps GridSpec() {
    TGridSteps grid;
    if (!Config) return grid;
    // gridLineStep is clamped to 0..4, so an out-of-range setting still selects one of the first
    // five move steps.
    const TStepXYZ& step = Config->moveSteps[static_cast<size_t>(std::clamp(Config->gridLineStep, 0, 4))];
    const int32_t steps[3] = {step.x, step.y, step.z};
    const int32_t freq[3] = {Config->lineFreqX, Config->lineFreqY, Config->lineFreqZ};
    for (size_t i = 0; i < 3; ++i) {
        // A frequency of at least 1 avoids a division by zero. The spacing is step / frequency,
        // for example 100 / 4 = 25.
        grid.frequency[i] = std::max(freq[i], 1);
        grid.spacing[i] = static_cast<double>(steps[i]) / grid.frequency[i];
    }
    return grid;
}

} // namespace

void TEditPanel::RenderScene() {
    RefreshContent();
    const TColourF back = Colour(TRendererColour::Edit3DBackground, {0, 0, 0});
    // Scissoring is turned off so the clear covers the whole widget, not only a region left from
    // an earlier draw.
    glDisable(GL_SCISSOR_TEST);
    glClearColor(back.r, back.g, back.b, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // Only the viewports of the current layout are drawn.
    for (int i : Views().LayoutViewPorts())
        RenderViewPort(i);
    glFlush();
}

void TEditPanel::RenderViewPort(int index) {
    const TViewPort& port = Views().ViewPort(index);
    const TView& view = Views().View(port.view);
    const TViewRect& r = port.rect;
    // A viewport with no area is skipped, which happens on a very small widget.
    if (r.width <= 0 || r.height <= 0) return;
    glViewport(r.x, r.y, r.width, r.height);
    glEnable(GL_DEPTH_TEST);
    glMatrixMode(GL_PROJECTION);
    glLoadMatrixd(port.projection.m.data());
    glMatrixMode(GL_MODELVIEW);
    // The light stays fixed to the viewer.
    glLoadIdentity();
    // The light is set while the matrix is the identity, so it is placed in eye space and stays
    // fixed to the viewer.
    GL().SetDefaultLight();
    glLoadMatrixd(port.modelView.m.data());
    // The grid is drawn only in the orthographic views.
    if (!view.Perspective() && Views().ShowGrid()) DrawGrid(index);
    if (provider_) {
        glEnable(GL_LIGHTING);
        provider_->RenderContent(GL());
        glDisable(GL_LIGHTING);
        glMatrixMode(GL_MODELVIEW);
        glLoadMatrixd(port.modelView.m.data());
    }
    DrawOverlay(index);
}

void TEditPanel::DrawGrid(int index) {
    const TColourF major = Colour(TRendererColour::Edit3DGridFreq, {200 / 255.f, 200 / 255.f, 200 / 255.f}),
                   minor =
                       Colour(TRendererColour::Edit3DGridSubFreq, {100 / 255.f, 100 / 255.f, 100 / 255.f});
    glDisable(GL_LIGHTING);
    // All lines go in one GL_LINES batch, with a colour set per line.
    glBegin(GL_LINES);
    for (const TGridLine& l : Views().GridLines(index, GridSpec())) {
        SetColour(l.major ? major : minor);
        glVertex3d(l.a.x, l.a.y, l.a.z);
        glVertex3d(l.b.x, l.b.y, l.b.z);
    }
    glEnd();
}

void TEditPanel::DrawOverlay(int index) {
    const TViewPort& port = Views().ViewPort(index);
    const TView& view = Views().View(port.view);
    // The overlay works in the viewport's own pixels.
    const float w = static_cast<float>(port.rect.width), h = static_cast<float>(port.rect.height);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_LIGHTING);
    glMatrixMode(GL_PROJECTION);
    // Pixel centres on whole numbers, so one-pixel lines land on the pixels they name.
    glLoadMatrixd(OrthoMatrix(-0.5, w - 0.5, -0.5, h - 0.5, -1, 1).m.data());
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    const QPalette& pal = palette();
    // The frame uses the widget palette's colours, so it follows the desktop theme.
    GL().DrawFrame(0, w - 1, 0, 0, h - 1,
                   {FromQt(pal.color(QPalette::Dark)), FromQt(pal.color(QPalette::Light)),
                    FromQt(pal.color(QPalette::Shadow)), FromQt(pal.color(QPalette::Midlight))});
    if (index == Views().CurrentViewPort()) {
        SetColour(Colour(TRendererColour::Edit3DActiveRect, {1, 1, 0}));
        // The current viewport gets an outline 5 pixels inside its edge.
        GL().DrawRect(0, 5, 5, w - 6, h - 6);
    }
    if (!view.Perspective()) DrawAxes2D(view);
    // view.index + 1 makes the first view show the number 1.
    const std::string caption =
        KeyText(mkView) + " " + std::to_string(view.index + 1) + ": " + KeyText(KindKey(view.kind));
    const TColourF text = Colour(TRendererColour::GenText, {1, 1, 1});
    // The text sits 8 pixels from the left and 10 below the top, since y runs upward here.
    DrawCaption(GL(), caption, 8, h - 10, {text.r, text.g, text.b, 1});
    // The 3D axes come last because they change the viewport, which DrawAxes3D restores at its
    // end.
    if (view.Perspective()) DrawAxes3D(port, view);
    // Depth testing is turned back on for the next viewport's content.
    glEnable(GL_DEPTH_TEST);
}

void TEditPanel::DrawAxes2D(const TView& view) {
    // Each world axis drawn the way it runs on screen; the one along the viewing direction is left out.
    const TMatrix4 rot = ViewKindRotation(view.kind);
    constexpr float kOrigin = 44, kLength = 22;
    const char* names[3] = {"X", "Y", "Z"};
    for (int a = 0; a < 3; ++a) {
        const double sx = rot(a, 0), sy = rot(a, 1);
        // When the screen components add up to less than 0.5, the axis points mostly along the
        // viewing direction and is not drawn.
        if (std::abs(sx) + std::abs(sy) < 0.5) continue;
        // Each axis runs 22 pixels from a fixed origin 44 pixels in from the bottom-left corner.
        const float ex = kOrigin + static_cast<float>(sx) * kLength,
                    ey = kOrigin + static_cast<float>(sy) * kLength;
        SetColour(AxisColour(a));
        glBegin(GL_LINES);
        glVertex3f(kOrigin, kOrigin, 0);
        glVertex3f(ex, ey, 0);
        glEnd();
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        // The label sits 12 pixels past the line's end in the same direction, shifted 8 left and 8
        // up.
        GL().DrawText(names[a], ex + static_cast<float>(sx) * 12 - 8, ey + static_cast<float>(sy) * 12 + 8,
                      0);
        glDisable(GL_BLEND);
    }
}

void TEditPanel::DrawAxes3D(const TViewPort& port, const TView& view) {
    // A 50 by 50 pixel inset, 10 pixels from the viewport's bottom-left corner.
    glViewport(port.rect.x + 10, port.rect.y + 10, 50, 50);
    glMatrixMode(GL_PROJECTION);
    const double t = std::tan(22.5 * kDegToRad); // gluPerspective(45, 1, 1, 5)
    glLoadMatrixd(FrustumMatrix(-t, t, -t, t, 1, 5).m.data());
    glMatrixMode(GL_MODELVIEW);
    // Only the trackball rotation is used, pushed back 2 units so the unit axes stay between the
    // near plane at 1 and the far plane at 5.
    glLoadMatrixd(MatrixMultiply(view.trackBall.Rotation(), MatrixTranslation(0, 0, -2)).m.data());
    glBegin(GL_LINES);
    for (int a = 0; a < 3; ++a) {
        SetColour(AxisColour(a));
        glVertex3f(0, 0, 0);
        glVertex3f(a == 0, a == 1, a == 2);
    }
    glEnd();
    // The viewport is restored to the full port for any drawing that follows.
    glViewport(port.rect.x, port.rect.y, port.rect.width, port.rect.height);
}

} // namespace qv
