// Pixels drawn by Mesa off-screen: the transparent stipple, buffers against system memory, colours
// handed down, and the named views seen from the sides the names say.

#include "render_fixture.h"

using namespace qv;
using namespace qvtest;

namespace {

#define SKIP_WITHOUT_GL()                                                                                    \
    if (!SharedContext()) GTEST_SKIP() << "no off-screen OpenGL (EGL surfaceless on Mesa) here"

bool Dominant(const std::array<int, 3>& c, int channel) {
    for (int k = 0; k < 3; ++k)
        if (k != channel && c[static_cast<size_t>(k)] + 60 > c[static_cast<size_t>(channel)]) return false;
    return true;
}
bool White(const std::array<int, 3>& c) {
    return c[0] > 245 && c[1] > 245 && c[2] > 245;
}

std::vector<TLDInstance> Prepared(TMeshLibrary& lib, const std::string& file) {
    std::vector<TLDInstance> list;
    TLDContent* c = lib.Get(file);
    if (c) PrepareForRendering(*c, list);
    return list;
}

} // namespace

TEST(RenderPixels, TransparentColoursAreAScreenDoorCheckerboard) {
    SKIP_WITHOUT_GL();
    TMeshLibrary lib;
    lib.Add("parts/cube.dat", kCubeLines);
    lib.Add("glass.ldr", "1 0x3FF0000 0 0 0 1 0 0 0 1 0 0 0 1 cube.dat\n");
    const TPixels px = Render(Prepared(lib, "glass.ldr"), TViewKind::Front, 64, 64);
    ASSERT_EQ(px.width, 64);
    int red = 0, white = 0;
    for (int y = 28; y < 36; ++y)
        for (int x = 28; x < 36; ++x) {
            const auto c = px.At(x, y);
            const bool isRed = Dominant(c, 0), isWhite = White(c);
            EXPECT_TRUE(isRed || isWhite) << x << "," << y;
            red += isRed;
            white += isWhite;
            EXPECT_NE(isRed, Dominant(px.At(x + 1, y), 0)) << "neighbours alike at " << x << "," << y;
        }
    EXPECT_EQ(red, 32);
    EXPECT_EQ(white, 32);
}

TEST(RenderPixels, BuffersAndSystemMemoryDrawTheSameImage) {
    SKIP_WITHOUT_GL();
    TMeshLibrary lib;
    lib.Add("parts/cube.dat", kCubeLines);
    lib.Add("parts/s/plain.dat", "3 16 0 0 0 1 0 0 0 1 0\n4 0x2FFFF00 0 0 0 0 0 1 0 1 1 0 1 0\n");
    lib.Add("scene.ldr", "1 0x2FF0000 0 0 0 1 0 0 0 1 0 0 0 1 cube.dat\n"
                         "1 0x30000FF 3 0 0 1 0 0 0 1 0 0 0 1 cube.dat\n"
                         "1 16 -3 -2 0 1 0 0 0 -1 0 0 0 1 s\\plain.dat\n");
    const std::vector<TLDInstance> list = Prepared(lib, "scene.ldr");
    ASSERT_EQ(list.size(), 3u);
    for (TViewKind kind : {TViewKind::Perspective, TViewKind::Top}) {
        const TPixels gpu = Render(list, kind, 96, 64, false), memory = Render(list, kind, 96, 64, true);
        ASSERT_FALSE(gpu.rgb.empty());
        EXPECT_TRUE(gpu.rgb == memory.rgb) << ViewKindName(kind);
    }
}

TEST(RenderPixels, ColourSixteenTakesTheColourHandedDown) {
    SKIP_WITHOUT_GL();
    // The same colour-16 cube placed in green on the left and with colour 16 (the colour given to the
    // drawing, blue here) on the right.
    TMeshLibrary lib;
    lib.Add("parts/cube.dat", kCubeLines);
    lib.Add("two.ldr",
            "1 0x200FF00 -2 0 0 1 0 0 0 1 0 0 0 1 cube.dat\n1 16 2 0 0 1 0 0 0 1 0 0 0 1 cube.dat\n");
    const TPixels px = Render(Prepared(lib, "two.ldr"), TViewKind::Front, 120, 40);
    EXPECT_TRUE(Dominant(px.At(30, 20), 1));
    EXPECT_TRUE(Dominant(px.At(90, 20), 2));
}

TEST(RenderPixels, NamedViewsLookFromTheSidesTheirNamesSay) {
    SKIP_WITHOUT_GL();
    // A grey hub with a red cube on +X, a green one on -Z (the front) and a blue one on -Y (up). In
    // each view the cubes that show must lie on the screen sides the view's name implies.
    TMeshLibrary lib;
    lib.Add("parts/cube.dat", kCubeLines);
    lib.Add("axes.ldr", "1 0x2FF0000 3 0 0 1 0 0 0 1 0 0 0 1 cube.dat\n"
                        "1 0x200FF00 0 0 -3 1 0 0 0 1 0 0 0 1 cube.dat\n"
                        "1 0x20000FF 0 -3 0 1 0 0 0 1 0 0 0 1 cube.dat\n"
                        "1 0x2808080 0 0 0 1 0 0 0 1 0 0 0 1 cube.dat\n");
    const std::vector<TLDInstance> list = Prepared(lib, "axes.ldr");
    enum { R, G, B };
    // Expected: first colour's centroid lies right of (dx > 0) or below (dy > 0, image rows) the second's.
    struct TRel {
        int a, b;
        bool horizontal;
    };
    struct TCase {
        TViewKind kind;
        std::vector<TRel> rules;
        int hidden; // colour that must not show, -1 for none
    } cases[] = {
        {TViewKind::Front, {{R, B, true}, {R, B, false}}, -1},  // red right of and below blue
        {TViewKind::Back, {{B, R, true}, {R, B, false}}, -1},   // red left of blue
        {TViewKind::Left, {{G, B, true}, {G, B, false}}, R},    // front (-Z) to the right
        {TViewKind::Right, {{B, G, true}, {G, B, false}}, -1},  // front to the left, red nearest
        {TViewKind::Top, {{R, G, true}, {G, R, false}}, -1},    // front at the bottom
        {TViewKind::Bottom, {{R, G, true}, {R, G, false}}, -1}, // front at the top
    };
    for (const TCase& c : cases) {
        const TPixels px = Render(list, c.kind, 90, 90);
        ASSERT_FALSE(px.rgb.empty());
        double sx[3] = {0, 0, 0}, sy[3] = {0, 0, 0};
        int n[3] = {0, 0, 0};
        for (int y = 0; y < px.height; ++y)
            for (int x = 0; x < px.width; ++x)
                for (int k = 0; k < 3; ++k)
                    if (Dominant(px.At(x, y), k)) {
                        sx[k] += x;
                        sy[k] += y;
                        ++n[k];
                    }
        if (c.hidden >= 0) EXPECT_EQ(n[c.hidden], 0) << ViewKindName(c.kind);
        for (const TRel& r : c.rules) {
            ASSERT_GT(n[r.a], 20) << ViewKindName(c.kind);
            ASSERT_GT(n[r.b], 20) << ViewKindName(c.kind);
            const double d =
                r.horizontal ? sx[r.a] / n[r.a] - sx[r.b] / n[r.b] : sy[r.a] / n[r.a] - sy[r.b] / n[r.b];
            EXPECT_GT(d, 5) << ViewKindName(c.kind) << " colours " << r.a << "/" << r.b
                            << (r.horizontal ? " x" : " y");
        }
    }
}

TEST(RenderPixels, MovingDetailLeavesTheStudsOutAndDrawsTheRestAsTheFullDetail) {
    SKIP_WITHOUT_GL();
    // A cube with a smaller "stud" cube on top (-Y), seen from the front: the stud shows above the
    // body in full detail only; the body is drawn alike in both.
    TMeshLibrary lib;
    lib.Add("p/stud.dat", kCubeLines);
    lib.Add("parts/brick.dat", std::string(kCubeLines) + "1 16 0 -1.5 0 0.5 0 0 0 0.5 0 0 0 0.5 stud.dat\n");
    lib.Add("one.ldr", "1 0x2FF0000 0 0 0 1 0 0 0 1 0 0 0 1 brick.dat\n");
    const std::vector<TLDInstance> list = Prepared(lib, "one.ldr");
    ASSERT_EQ(list.size(), 1u);
    for (bool sysMem : {false, true}) {
        const TPixels full = Render(list, TViewKind::Front, 64, 64, sysMem);
        const TPixels moving =
            Render(list, TViewKind::Front, 64, 64, sysMem, {0, 0, 1, 1}, TLDDetail::Moving);
        ASSERT_FALSE(full.rgb.empty());
        // Rows of red in the top quarter (the stud) and in the lower half (the body).
        auto redIn = [](const TPixels& px, int y0, int y1) {
            int n = 0;
            for (int y = y0; y < y1; ++y)
                for (int x = 0; x < px.width; ++x)
                    n += Dominant(px.At(x, y), 0);
            return n;
        };
        EXPECT_GT(redIn(full, 0, 16), 20) << sysMem;
        EXPECT_EQ(redIn(moving, 0, 16), 0) << sysMem;
        EXPECT_GT(redIn(moving, 32, 64), 100) << sysMem;
        for (int y = 32; y < 64; ++y)
            for (int x = 0; x < 64; ++x)
                ASSERT_EQ(full.At(x, y), moving.At(x, y)) << x << "," << y << " " << sysMem;
    }
}

TEST(RenderPixels, TextIsDrawnFromTheFontCellsInTheCurrentColour) {
    // A font whose only glyph is a solid "A" (code 65: column 1, row 4), in a context of its own.
    TFontImage font{.width = 256, .height = 256, .rgba = std::vector<uint8_t>(256 * 256 * 4, 0)};
    for (int y = 64; y < 80; ++y)
        for (int x = 16; x < 32; ++x)
            for (int k = 0; k < 4; ++k)
                font.rgba[(static_cast<size_t>(y) * 256 + static_cast<size_t>(x)) * 4 +
                          static_cast<size_t>(k)] = 255;
    TOffscreenGL surface;
    TOpenGLContext context;
    std::string error;
    if (!context.Init([&] { return surface.Create(error); }, &font))
        GTEST_SKIP() << "no off-screen OpenGL (EGL surfaceless on Mesa) here";
    ASSERT_TRUE(context.FontReady());
    ASSERT_TRUE(surface.SetSize(64, 32));
    glClearColor(1, 1, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, 64, 0, 32, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glEnable(GL_ALPHA_TEST);
    glAlphaFunc(GL_GREATER, 0.5f);
    glColor3f(1, 0, 0);
    // "BA": B's cell is clear, A covers x 20..36 and y 8..24 (y up), image rows 8..24 from the top.
    context.DrawText("BA", 4, 24, 0);
    glDisable(GL_ALPHA_TEST);
    TPixels px;
    px.width = 64;
    px.height = 32;
    ASSERT_TRUE(surface.ReadRGB(px.rgb));
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 64; ++x) {
            const bool inA = x >= 21 && x < 35 && y >= 9 && y < 23,
                       nearA = x >= 19 && x < 37 && y >= 7 && y < 25;
            if (inA) {
                EXPECT_TRUE(Dominant(px.At(x, y), 0)) << x << "," << y;
            } else if (!nearA) {
                EXPECT_TRUE(White(px.At(x, y))) << x << "," << y;
            }
        }
}
