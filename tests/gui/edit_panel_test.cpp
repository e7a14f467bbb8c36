// The edit panel as an editing window uses it: a window of its view commands above the panel, and a
// window state that shows a cube and picks it. Drawn in the quad layout, clicked, dragged, zoomed and
// keyed through the real widgets.
#include "app/key_text.h"
#include "app/language.h"
#include "app/resource_manager.h"
#include "render/gl_api.h"
#include "render/part_renderer.h"
#include "tests/gui/english_texts.h"
#include "tests/support/test_env.h"
#include "ui/rig/edit_panel.h"
#include "ui/rig/edit_panel_toolbar.h"
#include "rig/edit_window_state.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QMainWindow>
#include <QMouseEvent>
#include <QToolBar>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <optional>

namespace {

namespace fs = std::filesystem;
using namespace qv;

// A 40-unit cube around the origin, red until picked, then green.
class TCubeState : public TEditWindowState {
public:
    static constexpr float kHalf = 20;
    TVec3D ContentCentre() const override { return {0, 0, 0}; }
    double ContentRadius() const override { return kHalf * std::sqrt(3.0f); }
    bool PickRay(const TVec3& start, const TVec3& end) override {
        rays.push_back({start, end});
        picked = Hits(start, end);
        return picked;
    }
    void RenderContent(TOpenGLContext& gl) override {
        if (backdrop) DrawBackdrop(*backdrop);
        DrawBox(gl, Vec3(-kHalf, -kHalf, -kHalf), Vec3(kHalf, kHalf, kHalf),
                picked ? TRGBA{0, 0.8f, 0, 1} : TRGBA{0.8f, 0, 0, 1});
    }
    bool NudgeSelection(int axis, int sign, const TKeyMods&) override {
        if (!hasSelection) return false;
        nudges.push_back(axis * sign);
        return true;
    }
    // Slab test of the segment against the cube.
    static bool Hits(const TVec3& a, const TVec3& b) {
        double t0 = 0, t1 = 1;
        const double p[3] = {a.x, a.y, a.z}, d[3] = {b.x - a.x, b.y - a.y, b.z - a.z};
        for (int i = 0; i < 3; ++i) {
            if (std::abs(d[i]) < 1e-12) {
                if (std::abs(p[i]) > kHalf) return false;
                continue;
            }
            double u = (-kHalf - p[i]) / d[i], v = (kHalf - p[i]) / d[i];
            if (u > v) std::swap(u, v);
            t0 = std::max(t0, u), t1 = std::min(t1, v);
        }
        return t0 <= t1;
    }

    // Fills the viewport with one colour, behind everything else (a picture as dark or as light as it gets).
    static void DrawBackdrop(const TRGBA& c) {
        glPushAttrib(GL_ENABLE_BIT | GL_CURRENT_BIT);
        glDisable(GL_LIGHTING);
        glMatrixMode(GL_PROJECTION);
        glPushMatrix();
        glLoadIdentity();
        glMatrixMode(GL_MODELVIEW);
        glPushMatrix();
        glLoadIdentity();
        glColor3f(c[0], c[1], c[2]);
        glBegin(GL_QUADS);
        glVertex3f(-1, -1, 0.999f);
        glVertex3f(1, -1, 0.999f);
        glVertex3f(1, 1, 0.999f);
        glVertex3f(-1, 1, 0.999f);
        glEnd();
        glPopMatrix();
        glMatrixMode(GL_PROJECTION);
        glPopMatrix();
        glMatrixMode(GL_MODELVIEW);
        glPopAttrib();
    }

    std::optional<TRGBA> backdrop;
    std::vector<std::pair<TVec3, TVec3>> rays;
    std::vector<int> nudges;
    bool picked = false, hasSelection = false;
};

bool WaitFor(const std::function<bool()>& done, int timeoutMs = 20000) {
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < timeoutMs)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

class EditPanel : public ::testing::Test {
protected:
    void SetUp() override {
        window.resize(820, 700);
        panel = new TEditPanel(&window);
        window.setCentralWidget(panel);
        actions = new TEditViewActions(*panel, nullptr, &window);
        actions->AddToToolBar(*window.addToolBar("views"));
        state.InitState();
        panel->SetProvider(&state);
        panel->SetLayout(TViewLayout::Quad);
        panel->Views().SetCurrentViewPort(Port(0));
        window.show();
        ASSERT_TRUE(WaitFor([&] { return panel->GLReady(); }));
    }
    // A widget position (top-left origin) of a world point in a viewport.
    QPoint At(int viewPort, TVec3D world) {
        double x, y, depth;
        EXPECT_TRUE(panel->Views().Project(viewPort, world, x, y, depth));
        return {static_cast<int>(std::lround(x)), static_cast<int>(std::lround(panel->height() - y))};
    }
    int Port(int position) const { return LayoutFirstViewPort(panel->Views().Layout()) + position; }
    void Mouse(QEvent::Type type, QPoint pos, Qt::MouseButton button, Qt::KeyboardModifiers mods = {}) {
        const Qt::MouseButtons held =
            type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
        QMouseEvent e(type, QPointF(pos), panel->mapToGlobal(QPointF(pos)),
                      type == QEvent::MouseMove ? Qt::NoButton : button, held, mods);
        QApplication::sendEvent(panel, &e);
    }
    void Click(QPoint pos, Qt::MouseButton button = Qt::LeftButton) {
        Mouse(QEvent::MouseButtonPress, pos, button);
        Mouse(QEvent::MouseButtonRelease, pos, button);
    }
    void Key(int key, Qt::KeyboardModifiers mods = {}) {
        QKeyEvent e(QEvent::KeyPress, key, mods);
        QApplication::sendEvent(panel, &e);
    }
    // How many pixels of a viewport's rectangle are close to a colour.
    int CountColour(const QImage& image, const TViewRect& r, QColor c) {
        int n = 0;
        for (int y = r.y; y < r.y + r.height; ++y)
            for (int x = r.x; x < r.x + r.width; ++x) {
                const QColor p = image.pixelColor(x, image.height() - 1 - y);
                n += std::abs(p.red() - c.red()) + std::abs(p.green() - c.green()) +
                         std::abs(p.blue() - c.blue()) <
                     60;
            }
        return n;
    }

    // The cube in every viewport, a caption in each, the outline only around the current one.
    void ExpectQuadPicture(const QImage& image) {
        ASSERT_EQ(image.width(), panel->width());
        for (int i = 0; i < 4; ++i) {
            const TViewRect& r = panel->Views().ViewPort(Port(i)).rect;
            // The cube (lit, so a range of reds) fills part of every viewport.
            int red = 0;
            for (int y = r.y; y < r.y + r.height; ++y)
                for (int x = r.x; x < r.x + r.width; ++x) {
                    const QColor p = image.pixelColor(x, image.height() - 1 - y);
                    red += p.red() > 60 && p.green() < 30 && p.blue() < 30;
                }
            EXPECT_GT(red, r.width * r.height / 50) << i;
            // The caption in the upper left corner: greys that are neither the background nor a grid line.
            int text = 0;
            for (int y = r.y + r.height - 28; y < r.y + r.height - 4; ++y)
                for (int x = r.x + 4; x < r.x + 200; ++x) {
                    const QColor p = image.pixelColor(x, image.height() - 1 - y);
                    const int v = p.red();
                    text += p.green() == v && p.blue() == v && v > 20 && v != 100 && v != 200;
                }
            EXPECT_GT(text, 40) << i;
        }
        // Only the current viewport has the yellow outline.
        EXPECT_GT(CountColour(image, panel->Views().ViewPort(Port(0)).rect, Qt::yellow), 400);
        EXPECT_LT(CountColour(image, panel->Views().ViewPort(Port(3)).rect, Qt::yellow), 50);
    }

    qvtest::TEnglishTexts english;
    QMainWindow window;
    TEditPanel* panel = nullptr;
    TEditViewActions* actions = nullptr;
    TCubeState state;
};

// With the program's resources: the command images and the font texture of the resource pack.
class EditPanelWithResources : public EditPanel {
protected:
    void SetUp() override {
        if (!ResourceManager && resources.LoadResources()) ResourceManager = &resources;
        EditPanel::SetUp();
    }
    void TearDown() override {
        if (ResourceManager == &resources) ResourceManager = nullptr;
    }
    TResourceManager resources{(qvtest::BinDir() / "resources.qrp").string()};
};

} // namespace

TEST_F(EditPanelWithResources, TheQuadLayoutDrawsEveryViewWithItsFrameOutlineAndCaption) {
    ASSERT_NE(ResourceManager, nullptr);
    ExpectQuadPicture(panel->RenderedImage());
    // The whole window with its view commands, for a look.
    window.grab().save(QString::fromStdString((qvtest::BinDir() / "edit-views-quad.png").string()));
}

TEST_F(EditPanel, WithoutAResourcePackTheCaptionsUseAFontOfTheirOwn) {
    ASSERT_EQ(ResourceManager, nullptr);
    ExpectQuadPicture(panel->RenderedImage());
}

// "View 1: Front" reads over a white picture as well as over a black one: the caption sits on a box whose
// brightness is far from the text's.
TEST_F(EditPanelWithResources, ACaptionReadsOnADarkAndOnALightPicture) {
    ASSERT_NE(ResourceManager, nullptr);
    panel->SetLayout(TViewLayout::Single);
    const TViewRect r = panel->Views().ViewPort(panel->Views().CurrentViewPort()).rect;
    const std::string caption = "View 1: Front";
    for (const TRGBA backdrop : {TRGBA{0, 0, 0, 1}, TRGBA{1, 1, 1, 1}}) {
        SCOPED_TRACE(backdrop[0]);
        state.backdrop = backdrop;
        const QImage image = panel->RenderedImage().convertToFormat(QImage::Format_RGB32);
        // Inside the caption's corner: ten pixels in, as wide as its characters, a text line high.
        const QRect box(r.x + 10, image.height() - (r.y + r.height) + 10,
                        static_cast<int>(caption.size()) * 10, 16);
        int text = 0, backing = 0, backdropLike = 0;
        for (int y = box.top(); y <= box.bottom(); ++y)
            for (int x = box.left(); x <= box.right(); ++x) {
                const int v = qGray(image.pixel(x, y));
                text += v > 200; // the white caption text
                backing += v < 90;
                backdropLike += std::abs(v - static_cast<int>(backdrop[0] * 255)) < 8;
            }
        const int area = box.width() * box.height();
        EXPECT_GT(text, 60);          // the glyphs are there, ...
        EXPECT_GT(backing, area / 3); // ... on a dark box around them, whatever lies beneath
        if (backdrop[0] > 0.5f) EXPECT_LT(backdropLike, area / 10);
        image.save(QString::fromStdString(
            (qvtest::BinDir() / (backdrop[0] > 0.5f ? "caption-on-light.png" : "caption-on-dark.png"))
                .string()));
    }
}

TEST_F(EditPanel, AClickMakesAViewportCurrentAndASecondPicksTheCube) {
    int changes = 0;
    QObject::connect(panel, &TEditPanel::Changed, [&] { ++changes; });
    const QPoint centre = At(Port(3), {0, 0, 0});
    Click(centre);
    EXPECT_EQ(panel->Views().CurrentViewPort(), Port(3));
    EXPECT_GT(changes, 0);
    EXPECT_TRUE(state.rays.empty()); // the first click only made it current
    EXPECT_TRUE(actions->KindAction(TViewKind::Perspective)->isChecked());
    Click(centre);
    ASSERT_EQ(state.rays.size(), 1u);
    EXPECT_TRUE(TCubeState::Hits(state.rays[0].first, state.rays[0].second));
    EXPECT_TRUE(state.picked);
    // Beside the cube, the ray misses and the auto mode starts turning the view instead.
    const TMatrix4 before = panel->Views().CurrentView().trackBall.Rotation();
    const QPoint corner = At(Port(3), {0, 0, 0}) + QPoint(150, 0);
    Mouse(QEvent::MouseButtonPress, corner, Qt::LeftButton);
    Mouse(QEvent::MouseMove, corner + QPoint(10, 30), Qt::LeftButton);
    Mouse(QEvent::MouseButtonRelease, corner + QPoint(10, 30), Qt::LeftButton);
    EXPECT_FALSE(state.picked);
    EXPECT_NE(panel->Views().CurrentView().trackBall.Rotation(), before);
}

TEST_F(EditPanel, TheMiddleButtonPansLikeAltWithTheLeft) {
    const QPoint p = At(Port(0), {0, 0, 0}); // the front view, current already
    ASSERT_EQ(panel->Views().CurrentViewPort(), Port(0));
    ASSERT_EQ(panel->Views().CurrentView().mouseMode, TMouseMode::Auto);
    Mouse(QEvent::MouseButtonPress, p, Qt::MiddleButton);
    Mouse(QEvent::MouseMove, p + QPoint(20, 10), Qt::MiddleButton);
    Mouse(QEvent::MouseButtonRelease, p + QPoint(20, 10), Qt::MiddleButton);
    EXPECT_TRUE(state.rays.empty());
    // The origin followed the mouse: 20 pixels right and 10 down.
    const QPoint q = At(Port(0), {0, 0, 0});
    EXPECT_EQ(q - p, QPoint(20, 10));
}

TEST_F(EditPanel, SpaceDigitsWheelAndArrowKeys) {
    Key(Qt::Key_Space);
    EXPECT_EQ(panel->Views().Layout(), TViewLayout::Single);
    EXPECT_TRUE(actions->LayoutAction(TViewLayout::Single)->isChecked());
    Key(Qt::Key_Space);
    EXPECT_EQ(panel->Views().Layout(), TViewLayout::Quad);
    // 1 turns the front view into a back view; Ctrl+5 shows view 5 in the current viewport.
    Key(Qt::Key_1);
    EXPECT_EQ(panel->Views().CurrentView().kind, TViewKind::Back);
    Key(Qt::Key_5, Qt::ControlModifier);
    EXPECT_EQ(panel->Views().CurrentView().index, 4);
    // Ctrl+wheel backwards zooms in by 5.
    panel->Views().CurrentView().zoom = 6;
    QWheelEvent wheel(QPointF(50, 50), panel->mapToGlobal(QPointF(50, 50)), QPoint(), QPoint(0, -120),
                      Qt::NoButton, Qt::ControlModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(panel, &wheel);
    EXPECT_DOUBLE_EQ(panel->Views().CurrentView().zoom, 1);
    // Half notches add up to one step.
    for (int i = 0; i < 2; ++i) {
        QWheelEvent half(QPointF(50, 50), panel->mapToGlobal(QPointF(50, 50)), QPoint(), QPoint(0, -60),
                         Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(panel, &half);
        EXPECT_DOUBLE_EQ(panel->Views().CurrentView().zoom, i == 0 ? 1 : 0.5);
    }
    // Arrows pan the view, unless the window has a selection to move.
    Key(Qt::Key_1, Qt::ControlModifier);
    Key(Qt::Key_5); // front
    Key(Qt::Key_Right);
    EXPECT_GT(panel->Views().CurrentView().lookAt.x, 0);
    state.hasSelection = true;
    Key(Qt::Key_Up);
    Key(Qt::Key_PageUp);
    EXPECT_EQ(state.nudges, (std::vector<int>{-1, 2})); // -Y is up; the front view looks along +Z
}

TEST_F(EditPanel, TheToolBarAndTheWindowStateKeepTheArrangement) {
    actions->LayoutAction(TViewLayout::TripleLeft)->trigger();
    EXPECT_EQ(panel->Views().Layout(), TViewLayout::TripleLeft);
    actions->actGrid->trigger();
    EXPECT_FALSE(panel->Views().ShowGrid());
    actions->actStoreDefaults->trigger();
    EXPECT_EQ(state.ViewDefaults().layout, TViewLayout::TripleLeft);
    EXPECT_FALSE(state.ViewDefaults().showGrid);
    actions->LayoutAction(TViewLayout::Single)->trigger();
    actions->actLoadDefaults->trigger();
    EXPECT_EQ(panel->Views().Layout(), TViewLayout::TripleLeft);
    EXPECT_TRUE(actions->LayoutAction(TViewLayout::TripleLeft)->isChecked());

    TKQXMLElement e("Window");
    state.SetElement(&e);
    state.Exchange(false);
    EXPECT_EQ(e.GetAttribute("viewPortOri"), "tripleLeft");
    EXPECT_EQ(e.GetAttribute("showGrid"), "false");
    TCubeState other;
    other.SetElement(&e);
    other.InitState();
    other.Exchange(true);
    EXPECT_EQ(other.Views().Layout(), TViewLayout::TripleLeft);
    state.SetElement(nullptr);
    other.SetElement(nullptr);
}
