// The pure helpers of the views: version strings, the trackball, render-mode words, contrast colours
// and window rays.

#include "render/gl_version.h"
#include "render/part_renderer.h"
#include "render/render_mode.h"
#include "render/trackball.h"
#include "render/view_camera.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace qv;

TEST(GLVersion, LeadingDigitsOfEachComponent) {
    struct TCase {
        const char* text;
        float version;
        bool enough;
    } cases[] = {
        {"1.5.0", 1.5f, true},
        {"2.10", 2.1f, true},
        {"1.0", 1.0f, false},
        {"4.5 (Compatibility Profile) Mesa 22.3.6", 4.5f, true},
        {"1.4 Mesa 7.0", 1.4f, true},
        {"3.3.0 NVIDIA 535.54", 3.3f, true},
        {"4", 0, false},
        {"", 0, false},
        {"x.y", 0, false},
    };
    for (const TCase& c : cases) {
        EXPECT_FLOAT_EQ(ParseGLVersion(c.text), c.version) << c.text;
        EXPECT_EQ(GLVersionProblem(ParseGLVersion(c.text)).empty(), c.enough) << c.text;
    }
    EXPECT_EQ(GLVersionProblem(1.0f), "OpenGL Version to old (version 1.00). This application needs at least "
                                      "version 1.10. Please update you're drivers.");
}

namespace {

TVec3 Turn(const TTrackBall& t, TVec3 p) {
    MatrixTransformPoint(p, t.Rotation());
    return p;
}

} // namespace

TEST(TrackBall, CentreToRightEdgeIsHalfATurnAboutTheVerticalAxis) {
    TTrackBall t;
    t.BeginDrag(100, 100);
    t.Drag(200, 100, 200, 200);
    const TVec3 front = Turn(t, Vec3(0, 0, 1)), up = Turn(t, Vec3(0, 1, 0));
    EXPECT_NEAR(front.z, -1, 1e-5);
    EXPECT_NEAR(up.y, 1, 1e-5);
    // Equal points change nothing.
    const TMatrix4 before = t.Rotation();
    t.BeginDrag(50, 60);
    t.Drag(50, 60, 200, 200);
    EXPECT_EQ(t.Rotation(), before);
}

TEST(TrackBall, TheModelFollowsTheMouseWithTheOriginAtTheBottomLeft) {
    // Dragging right turns the near side to the right, dragging up (y grows) turns it up, whatever
    // rotation came before.
    TTrackBall t;
    t.SetRotation(MatrixAxisAngle(true, 40, 1, 1, 0));
    const TMatrix4 inverse = t.InverseRotation();
    TVec3 nearPoint = Vec3(0, 0, 1);
    MatrixTransformPoint(nearPoint, inverse); // the model point shown nearest the viewer
    t.BeginDrag(100, 100);
    t.Drag(110, 100, 200, 200);
    TVec3 p = Turn(t, nearPoint);
    EXPECT_GT(p.x, 0.05f);
    EXPECT_NEAR(p.y, 0, 1e-4);
    t.SetRotation(MatrixAxisAngle(true, 40, 1, 1, 0));
    t.BeginDrag(100, 100);
    t.Drag(100, 110, 200, 200);
    p = Turn(t, nearPoint);
    EXPECT_GT(p.y, 0.05f);
    EXPECT_NEAR(p.x, 0, 1e-4);
}

TEST(TrackBall, RenormalisesEveryHundredIncrements) {
    TTrackBall t;
    for (int i = 0; i < 99; ++i) {
        t.BeginDrag(100, 100);
        t.Drag(101 + i % 3, 100 + i % 2, 200, 200);
    }
    EXPECT_EQ(t.UpdateCount(), 99);
    t.BeginDrag(100, 100);
    t.Drag(103, 100, 200, 200);
    EXPECT_EQ(t.UpdateCount(), 0);
    const TQuaternion q = t.Quaternion();
    EXPECT_NEAR(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w, 1, 1e-6);
    // The inverse is the transposed rotation.
    const TMatrix4 id = MatrixMultiply(t.Rotation(), t.InverseRotation());
    EXPECT_TRUE(MatrixIsIdentity(id, 4));
}

TEST(RenderMode, WordsRoundTrip) {
    for (TRenderMode m :
         {TRenderMode::Full, TRenderMode::Boxed, TRenderMode::RecBoxed, TRenderMode::Skeleton})
        EXPECT_EQ(RenderModeFromWord(RenderModeWord(m)), m);
    EXPECT_EQ(RenderModeWord(TRenderMode::RecBoxed), std::string("recBoxed"));
    EXPECT_FALSE(RenderModeFromWord("Full").has_value());
}

TEST(ContrastColour, DarkBecomesLightAndLightDark) {
    const TRGBA c = ContrastColour({0.1f, 0.5f, 0.9f, 0.75f});
    EXPECT_FLOAT_EQ(c[0], 1);
    EXPECT_FLOAT_EQ(c[1], 0.5f);
    EXPECT_FLOAT_EQ(c[2], 0.25f);
    EXPECT_FLOAT_EQ(c[3], 0.75f);
}

TEST(ViewCamera, AWindowRayPassesThroughThePointDrawnThere) {
    const std::vector<TVec3> box = {Vec3(-10, -20, -5), Vec3(30, 10, 5)};
    for (bool perspective : {false, true}) {
        const TViewCamera cam = FitCamera(DefaultPerspectiveRotation(), perspective, box, 400, 300);
        // Project a point, then cast the ray back through its window position.
        const TVec3 p = Vec3(12, -3, 2);
        TVec3D clip{p.x, p.y, p.z};
        MatrixTransformPoint(clip, MatrixMultiply(cam.modelView, cam.projection));
        const double wx = (clip.x + 1) / 2 * 400, wy = (clip.y + 1) / 2 * 300;
        EXPECT_TRUE(std::abs(clip.x) <= 1 && std::abs(clip.y) <= 1);
        TVec3 a, b;
        ASSERT_TRUE(WindowRay(cam, wx, wy, a, b));
        const TVec3 ab = Vec3Sub(b, a), ap = Vec3Sub(p, a);
        const TVec3 cross = Vec3Cross(ab, ap);
        EXPECT_LT(Vec3Length(cross) / Vec3Length(ab), 1e-2) << (perspective ? "perspective" : "ortho");
    }
}

TEST(ViewCamera, OnlyBoxesWhollyBeyondOneClipPlaneAreOutside) {
    // A perspective view down -Z (eye at the origin, near 1, far 100, 90 degrees across).
    const TMatrix4 toClip = FrustumMatrix(-1, 1, -1, 1, 1, 100);
    const struct {
        TVec3 lo, hi;
        bool outside;
    } cases[] = {
        {{-1, -1, -11}, {1, 1, -9}, false},      // in the middle
        {{9, -1, -11}, {20, 1, -9}, false},      // straddles the right plane (x = -z)
        {{12, -1, -11}, {20, 1, -9}, true},      // wholly right of it
        {{-1, -1, -0.5f}, {1, 1, 5}, true},      // wholly in front of the near plane
        {{-1, -1, -200}, {1, 1, -101}, true},    // beyond the far plane
        {{-1, -1, -200}, {1, 1, -50}, false},    // reaches back into the volume
        {{-50, 31, -30}, {50, 40, -25}, true},   // above the top plane
        {{-50, -40, -30}, {50, 40, -25}, false}, // larger than the view: its corners lie on all sides
    };
    for (const auto& c : cases)
        EXPECT_EQ(BoxOutsideClipVolume(c.lo, c.hi, toClip), c.outside)
            << c.lo.x << "," << c.lo.y << "," << c.lo.z << " .. " << c.hi.x << "," << c.hi.y << "," << c.hi.z;
}
