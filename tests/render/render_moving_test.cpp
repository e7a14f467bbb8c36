// Views in motion: how many pixels a unit spans, boxes tested against a depth image, and frames drawn
// with the hidden instances skipped against the same frames drawn whole.

#include "render/depth_occlusion.h"
#include "render_fixture.h"

#include <cmath>

using namespace qv;
using namespace qvtest;

namespace {

TMatrix4 Scale(double sx, double sy, double sz) {
    TMatrix4 m = MatrixIdentity();
    m(0, 0) = sx;
    m(1, 1) = sy;
    m(2, 2) = sz;
    return m;
}

} // namespace

TEST(MovingView, PixelsPerUnitFollowTheProjectionAndTheNearestCorner) {
    const TVec3 lo{-1, -1, -1}, hi{1, 1, 1};
    // Orthographic: clip = part coordinates scaled; a 200 x 100 viewport.
    EXPECT_DOUBLE_EQ(MaxPixelsPerUnit(lo, hi, Scale(0.1, 0.1, 0.1), 200, 100), 10);
    EXPECT_DOUBLE_EQ(MaxPixelsPerUnit(lo, hi, Scale(0.1, 0.4, 0.1), 200, 100), 20);
    // Perspective: nearer boxes span more, a box through the eye plane infinitely many.
    const TMatrix4 frustum = FrustumMatrix(-1, 1, -1, 1, 1, 100);
    auto at = [&](double z) { return MatrixMultiply(MatrixTranslation(0, 0, z), frustum); };
    const double far = MaxPixelsPerUnit(lo, hi, at(-50), 100, 100),
                 near = MaxPixelsPerUnit(lo, hi, at(-5), 100, 100);
    EXPECT_GT(near, 5 * far);
    EXPECT_NEAR(far, 50.0 / 49, 0.05); // w of the nearest corner is 49
    EXPECT_TRUE(std::isinf(MaxPixelsPerUnit(lo, hi, at(0.5), 100, 100)));
}

TEST(MovingView, ABoxIsHiddenOnlyWhereEveryPixelItCoversIsNearer) {
    // 32 x 16 pixels: the left half holds something at depth 0.3, the right half is empty (1).
    std::vector<float> depth(32 * 16, 1.0f);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            depth[static_cast<size_t>(y * 32 + x)] = 0.3f;
    TDepthOcclusion o;
    EXPECT_FALSE(o.BoxHidden({-0.9f, -0.5f, 0}, {-0.3f, 0.5f, 0.5f}, MatrixIdentity())) << "nothing read yet";
    o.SetDepth(depth, 32, 16);
    const struct {
        const char* what;
        TVec3 lo, hi;
        bool hidden;
    } cases[] = {
        {"behind the left half", {-0.9f, -0.5f, 0}, {-0.3f, 0.5f, 0.5f}, true},
        {"reaching in front of it", {-0.9f, -0.5f, -0.8f}, {-0.3f, 0.5f, 0.5f}, false},
        {"over the empty half", {0.2f, -0.5f, 0}, {0.6f, 0.5f, 0.5f}, false},
        {"across both halves", {-0.5f, -0.5f, 0}, {0.1f, 0.5f, 0.5f}, false},
        {"beside the picture", {1.5f, -0.5f, 0}, {1.9f, 0.5f, 0.5f}, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(o.BoxHidden(c.lo, c.hi, MatrixIdentity()), c.hidden) << c.what;
    // w = -z: a box reaching the eye plane is never counted as hidden.
    TMatrix4 eye = MatrixIdentity();
    eye(2, 3) = -1;
    eye(3, 3) = 0;
    EXPECT_FALSE(o.BoxHidden({-0.9f, -0.5f, -1}, {-0.3f, 0.5f, 1}, eye));
}

namespace {

#define SKIP_WITHOUT_GL()                                                                                    \
    if (!SharedContext()) GTEST_SKIP() << "no off-screen OpenGL (EGL surfaceless on Mesa) here"

// One frame of an orbit `turn` degrees over and under the model, drawn in motion by `renderer`.
std::vector<uint8_t> OrbitFrame(TLDPartRenderer& renderer, const std::vector<TLDInstance>& list, double turn,
                                int width, int height, TLDDetail detail = TLDDetail::Moving) {
    TOffscreenGL* surface = nullptr;
    TOpenGLContext* context = SharedContext(&surface);
    const TMatrix4 rotation =
        MatrixMultiply(DefaultPerspectiveRotation(), MatrixAxisAngle(true, turn, 1, 0, 0));
    const TViewCamera cam = FitCamera(rotation, true, InstanceBoxCorners(list), width, height);
    glClearColor(1, 1, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glMatrixMode(GL_PROJECTION);
    glLoadMatrixd(cam.projection.m.data());
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    context->SetDefaultLight();
    glEnable(GL_LIGHTING);
    renderer.Draw(list, cam.modelView, {0, 0, 1, 1}, detail);
    glDisable(GL_LIGHTING);
    std::vector<uint8_t> rgb;
    surface->ReadRGB(rgb);
    return rgb;
}

} // namespace

namespace {

// Orbits `list` in steps of 15 degrees at width x height, each frame drawn by one renderer that skips
// what it found hidden and by a fresh one (it has seen nothing yet, so it draws everything); expects the
// frames equal and returns per frame the triangles each drew (skipping, all).
std::vector<std::pair<int64_t, int64_t>> OrbitAgainstDrawingAll(const std::vector<TLDInstance>& list,
                                                                TLDDetail detail, int width, int height) {
    TOffscreenGL* surface = nullptr;
    TOpenGLContext* context = SharedContext(&surface);
    surface->MakeCurrent();
    surface->SetSize(width, height);
    TLDPartRenderer orbiting(*context);
    orbiting.SetSkipHiddenInFullDetail(detail == TLDDetail::Full);
    orbiting.BuildInfoArray(list, false, false);
    std::vector<std::pair<int64_t, int64_t>> drawn;
    for (int turn = 0; turn < 360; turn += 15) {
        const std::vector<uint8_t> frame = OrbitFrame(orbiting, list, turn, width, height, detail);
        TLDPartRenderer fresh(*context);
        fresh.BuildInfoArray(list, false, false);
        const std::vector<uint8_t> whole = OrbitFrame(fresh, list, turn, width, height, detail);
        drawn.emplace_back(orbiting.DrawnTriangles(), fresh.DrawnTriangles());
        fresh.FreeInfoArray(true);
        EXPECT_FALSE(frame.empty());
        EXPECT_TRUE(frame == whole) << "turn " << turn;
    }
    orbiting.FreeInfoArray(true);
    return drawn;
}

} // namespace

TEST(MovingView, SkippingHiddenInstancesLeavesEveryFrameOfAnOrbitAsDrawingAllGives) {
    SKIP_WITHOUT_GL();
    // In motion, and in full detail for a turning view that asks for it.
    for (const bool full : {false, true}) {
        SCOPED_TRACE(full ? "full detail" : "moving detail");
        const TLDDetail detail = full ? TLDDetail::Full : TLDDetail::Moving;
        // A wide slab with four small cubes under it: hidden from above, in front of it from below.
        TMeshLibrary lib;
        lib.Add("parts/cube.dat", kCubeLines);
        std::string scene = "1 0x2FF0000 0 0 0 6 0 0 0 0.5 0 0 0 6 cube.dat\n";
        for (const char* at : {"-1.5 5 -1.5", "1.5 5 -1.5", "-1.5 5 1.5", "1.5 5 1.5"})
            scene += std::string("1 0x20000FF ") + at + " 0.5 0 0 0 0.5 0 0 0 0.5 cube.dat\n";
        lib.Add("scene.ldr", scene);
        std::vector<TLDInstance> list;
        PrepareForRendering(*lib.Get("scene.ldr"), list);
        ASSERT_EQ(list.size(), 5u);
        int culledFrames = 0;
        for (const auto& [skipping, all] : OrbitAgainstDrawingAll(list, detail, 96, 64))
            culledFrames += skipping < all;
        EXPECT_GE(culledFrames, 3) << "the cubes are left out while the slab hides them";
    }
}

TEST(MovingView, TheHiddenClustersOfAPartThatShowsAreLeftOutAndTheFramesStayTheSame) {
    SKIP_WITHOUT_GL();
    for (const bool full : {false, true}) {
        SCOPED_TRACE(full ? "full detail" : "moving detail");
        const TLDDetail detail = full ? TLDDetail::Full : TLDDetail::Moving;
        // A slab with sixteen studs on it (204 triangles: its faces fall into clusters) and a lid
        // over it that holds the studs, as the brick above does; the slab's walls always show.
        TMeshLibrary lib;
        lib.Add("parts/s/box.dat", kCubeLines);
        std::string studded = "0 BFC CERTIFY CCW\n1 16 0 0 0 40 0 0 0 10 0 0 0 40 s\\box.dat\n";
        for (const int x : {-15, -5, 5, 15})
            for (const int z : {-15, -5, 5, 15})
                studded += "1 16 " + std::to_string(x) + " -12 " + std::to_string(z) +
                           " 2 0 0 0 2 0 0 0 2 s\\box.dat\n";
        lib.Add("parts/studded.dat", studded);
        lib.Add("parts/lid.dat", "0 BFC CERTIFY CCW\n1 16 0 0 0 40 0 0 0 2 0 0 0 40 s\\box.dat\n");
        lib.Add("scene.ldr", "1 0x2FF0000 0 0 0 1 0 0 0 1 0 0 0 1 studded.dat\n"
                             "1 0x20000FF 0 -13 0 1 0 0 0 1.6 0 0 0 1 lid.dat\n");
        std::vector<TLDInstance> list;
        PrepareForRendering(*lib.Get("scene.ldr"), list);
        ASSERT_EQ(list.size(), 2u);
        int partFrames = 0;
        for (const auto& [n, all] : OrbitAgainstDrawingAll(list, detail, 192, 128)) {
            EXPECT_EQ(all, 216);
            // Whole instances give 0, 12 (one of them), 204 or 216 triangles; anything else is part of
            // the studded slab.
            partFrames += n != 0 && n != 12 && n != 204 && n != 216;
        }
        EXPECT_GE(partFrames, 8) << "the studs are left out where the lid hides them";
    }
}
