// Point-definition markers: their meshes, picking them through references, and their colours on screen.

#include "render/point_markers.h"
#include "render_fixture.h"

#include <cmath>

using namespace qv;
using namespace qvtest;

namespace {

TPointDef At(float x, float y, float z) {
    TPointDef p;
    p.SetPosition({x, y, z});
    return p;
}

} // namespace

TEST(PointMarkers, MeshesHaveTheirSubMeshes) {
    const TMarkerMeshes& m = MarkerMeshes();
    ASSERT_EQ(m.positions.size(), m.normals.size());
    for (uint16_t i : m.triIndices)
        ASSERT_LT(i, m.positions.size());
    for (uint16_t i : m.quadIndices)
        ASSERT_LT(i, m.positions.size());
    for (int s = 0; s < 4; ++s) {
        const auto& full = m.ranges[0][static_cast<size_t>(s)];
        const auto& half = m.ranges[1][static_cast<size_t>(s)];
        EXPECT_GT(full.quadCount, 0) << s;
        // Kind 1 is kind 0 with quads left out (the centre is the same).
        EXPECT_LE(half.quadCount, full.quadCount) << s;
        if (s < 3) {
            EXPECT_LT(half.quadCount, full.quadCount) << s;
        }
    }
    EXPECT_GT(m.ranges[2][0].quadCount, 0);
    EXPECT_GT(m.ranges[2][0].triCount, 0);
    // The crosses reach 60 units along every axis, both ways.
    float lo[3] = {0, 0, 0}, hi[3] = {0, 0, 0};
    for (const TVec3& p : m.positions) {
        const float c[3] = {p.x, p.y, p.z};
        for (int k = 0; k < 3; ++k) {
            lo[k] = std::min(lo[k], c[k]);
            hi[k] = std::max(hi[k], c[k]);
        }
    }
    for (int k = 0; k < 3; ++k) {
        EXPECT_FLOAT_EQ(lo[k], -60);
        EXPECT_FLOAT_EQ(hi[k], 60);
    }
    // Shared points are not repeated.
    for (size_t i = 0; i < m.positions.size(); ++i)
        for (size_t j = i + 1; j < m.positions.size(); ++j)
            EXPECT_FALSE(m.positions[i] == m.positions[j] && m.normals[i] == m.normals[j]) << i << " " << j;
}

TEST(PointMarkers, PickingTakesTheNearestPoint) {
    TMeshLibrary lib;
    lib.Add("parts/cube.dat", kCubeLines);
    TLDContent* cube = lib.Get("parts/cube.dat");
    ASSERT_NE(cube, nullptr);
    TPointDef low = At(0, 0, 0), high = At(0, 0, 100);
    cube->AddPointDef(&low);
    cube->AddPointDef(&high);
    const TMatrix4 id = MatrixIdentity();

    // Down the z axis through the x arm of both markers: the upper one is met first.
    TPointDefHit hit;
    PickPointDefs(*cube, {20, 1, 500}, {20, 1, -500}, id, hit);
    EXPECT_EQ(hit.point, &high);
    EXPECT_EQ(hit.content, cube);
    EXPECT_NEAR(hit.distance, 400, 1e-3);
    EXPECT_NEAR(hit.at.z, 100, 1e-3);

    // From below the lower one wins.
    hit = {};
    PickPointDefs(*cube, {20, 1, -500}, {20, 1, 500}, id, hit);
    EXPECT_EQ(hit.point, &low);
    EXPECT_NEAR(hit.distance, 500, 1e-3);

    // Only the given point is tested.
    hit = {};
    PickPointDefs(*cube, {20, 1, 500}, {20, 1, -500}, id, hit, &low);
    EXPECT_EQ(hit.point, &low);

    // A hit farther than the one already held is not taken.
    hit = {};
    hit.distance = 100;
    PickPointDefs(*cube, {20, 1, 500}, {20, 1, -500}, id, hit);
    EXPECT_EQ(hit.point, nullptr);

    // Beside the markers nothing is hit.
    hit = {};
    PickPointDefs(*cube, {200, 200, 500}, {200, 200, -500}, id, hit);
    EXPECT_EQ(hit.point, nullptr);
    EXPECT_EQ(hit.distance, -1);
    cube->ClearPointDefs();
}

TEST(PointMarkers, PickingFollowsMirroredAndScaledReferences) {
    TMeshLibrary lib;
    lib.Add("parts/cube.dat", kCubeLines);
    // The cube twice as large, mirrored in z and lifted to z = 50.
    lib.Add("model.ldr", "1 16 0 0 50 2 0 0 0 2 0 0 0 -2 cube.dat\n");
    TLDContent* model = lib.Get("model.ldr");
    TLDContent* cube = lib.Get("parts/cube.dat");
    ASSERT_NE(model, nullptr);
    ASSERT_EQ(model->ReferenceCount(), 1);
    ASSERT_EQ(model->Reference(0).content, cube);
    TPointDef top = At(0, 0, 0), inner = At(0, 0, 10); // inner lands at z = 50 - 20 = 30
    model->AddPointDef(&top);
    cube->AddPointDef(&inner);

    TPointDefHit hit;
    PickPointDefs(*model, {2, 2, 500}, {2, 2, -500}, MatrixIdentity(), hit);
    EXPECT_EQ(hit.point, &inner);
    EXPECT_EQ(hit.content, cube);
    // Measured in the model's coordinates, not in the scaled ones of the cube.
    EXPECT_NEAR(hit.distance, 470, 1e-3);
    EXPECT_NEAR(hit.at.x, 2, 1e-4);
    EXPECT_NEAR(hit.at.y, 2, 1e-4);
    EXPECT_NEAR(hit.at.z, 30, 1e-3);
    EXPECT_TRUE(hit.matrix == model->Reference(0).matrix);

    // The centre square of the inner marker is 12 units across in the model: (5, 5) still hits it,
    // where an unscaled marker would have been missed.
    hit = {};
    PickPointDefs(*model, {5, 5, 500}, {5, 5, -500}, MatrixIdentity(), hit);
    EXPECT_EQ(hit.point, &inner);

    // The caller's own transform is applied on top: the whole model moved by -100 in z.
    hit = {};
    PickPointDefs(*model, {2, 2, 500}, {2, 2, -500}, MatrixTranslation(0, 0, -100), hit);
    EXPECT_EQ(hit.point, &inner);
    EXPECT_NEAR(hit.distance, 570, 1e-3);

    TMatrix4 m;
    EXPECT_TRUE(PointDefTransform(*model, inner, m));
    EXPECT_TRUE(m == model->Reference(0).matrix);
    EXPECT_TRUE(PointDefTransform(*model, top, m));
    EXPECT_TRUE(m == MatrixIdentity());
    TPointDef elsewhere;
    EXPECT_FALSE(PointDefTransform(*model, elsewhere, m));
    model->ClearPointDefs();
    cube->ClearPointDefs();
}

TEST(PointMarkersPixels, SelectedMarkerIsFullBrightOthersHalf) {
    TOffscreenGL* surface = nullptr;
    TOpenGLContext* context = SharedContext(&surface);
    if (!context) GTEST_SKIP() << "no off-screen OpenGL (EGL surfaceless on Mesa) here";
    surface->MakeCurrent();
    ASSERT_TRUE(surface->SetSize(128, 64));

    TMeshLibrary lib;
    lib.Add("parts/cube.dat", kCubeLines);
    TLDContent* cube = lib.Get("parts/cube.dat");
    ASSERT_NE(cube, nullptr);
    TPointDef left = At(-64, 0, 0), right = At(64, 0, 0);
    cube->AddPointDef(&left);
    cube->AddPointDef(&right);

    TMarkerColours colours;
    colours.xAxis = {1.0f, 0.0f, 0.6f, 1};
    colours.pointDef = {0.8f, 0.6f, 0.4f, 1};

    // Two units a pixel; pixel centres at odd coordinates.
    glViewport(0, 0, 128, 64);
    glClearColor(1, 1, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-128, 128, -64, 64, -1000, 1000);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glDisable(GL_LIGHTING); // colours as given
    DrawPointDefs(*context, *cube, MatrixIdentity(), &left, false, colours);
    TPixels px;
    px.width = 128;
    px.height = 64;
    ASSERT_TRUE(surface->ReadRGB(px.rgb));
    cube->ClearPointDefs();

    auto expect = [&](int x, int y, const TRGBA& c, float f) {
        const auto got = px.At(x, y);
        for (size_t k = 0; k < 3; ++k)
            EXPECT_NEAR(got[k], std::lround(c[k] * f * 255), 2) << x << "," << y << " channel " << k;
    };
    // Centres: the left marker at column 32, the right one at column 96, just above y = 0 (row 31).
    expect(32, 31, colours.pointDef, 1.0f);
    expect(96, 31, colours.pointDef, 0.5f);
    // The x arrow heads, 47 units right of each centre.
    expect(55, 31, colours.xAxis, 1.0f);
    expect(119, 31, colours.xAxis, 0.5f);
    // Between the markers the background stays.
    expect(64, 31, {1, 1, 1, 1}, 1.0f);

    // Only the selected one when asked.
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    cube->AddPointDef(&left);
    cube->AddPointDef(&right);
    DrawPointDefs(*context, *cube, MatrixIdentity(), &right, true, colours);
    ASSERT_TRUE(surface->ReadRGB(px.rgb));
    cube->ClearPointDefs();
    expect(32, 31, {1, 1, 1, 1}, 1.0f);
    expect(96, 31, colours.pointDef, 1.0f);
    glEnable(GL_LIGHTING);
}

TEST(PointMarkersPixels, ReferencesAreWalkedUnlessCutOff) {
    TOffscreenGL* surface = nullptr;
    TOpenGLContext* context = SharedContext(&surface);
    if (!context) GTEST_SKIP() << "no off-screen OpenGL (EGL surfaceless on Mesa) here";
    surface->MakeCurrent();
    ASSERT_TRUE(surface->SetSize(128, 64));

    TMeshLibrary lib;
    lib.Add("parts/cube.dat", kCubeLines);
    lib.Add("model.ldr", "1 16 64 0 0 1 0 0 0 1 0 0 0 1 cube.dat\n");
    TLDContent* model = lib.Get("model.ldr");
    TLDContent* cube = lib.Get("parts/cube.dat");
    ASSERT_NE(model, nullptr);
    ASSERT_NE(cube, nullptr);
    TPointDef top = At(-64, 0, 0), inner = At(0, 0, 0); // inner is drawn at x = 64
    model->AddPointDef(&top);
    cube->AddPointDef(&inner);
    TMarkerColours colours;
    colours.pointDef = {0.8f, 0.6f, 0.4f, 1};

    auto draw = [&](const TPointDefCutoff& cutoff) {
        glClearColor(1, 1, 1, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(-128, 128, -64, 64, -1000, 1000);
        glMatrixMode(GL_MODELVIEW);
        glDisable(GL_LIGHTING);
        DrawPointDefs(*context, *model, MatrixIdentity(), nullptr, false, colours, cutoff);
        glEnable(GL_LIGHTING);
        TPixels px;
        px.width = 128;
        px.height = 64;
        EXPECT_TRUE(surface->ReadRGB(px.rgb));
        return px;
    };
    const std::array<int, 3> halfColour{102, 77, 51}, white{255, 255, 255};
    auto near = [](const std::array<int, 3>& a, const std::array<int, 3>& b) {
        for (size_t k = 0; k < 3; ++k)
            if (std::abs(a[k] - b[k]) > 2) return false;
        return true;
    };
    TPixels px = draw({});
    EXPECT_TRUE(near(px.At(32, 31), halfColour));
    EXPECT_TRUE(near(px.At(96, 31), halfColour));
    px = draw([&](const TPointDef& p) { return &p == &top; });
    EXPECT_TRUE(near(px.At(32, 31), halfColour));
    EXPECT_TRUE(near(px.At(96, 31), white));
    model->ClearPointDefs();
    cube->ClearPointDefs();
}
