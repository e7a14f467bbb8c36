// One part renderer for every character of a scene: the picture is the one each character drew through
// its own renderer, each part is uploaded once however many characters use it, the moving detail draws
// fewer triangles, and a still picture after moving frames is full detail again.

#include "anim/animation.h"
#include "anim/characters.h"
#include "anim/scene_render.h"
#include "ldraw/ld_library.h"
#include "rig/actors.h"
#include "tests/render/render_fixture.h"
#include "tests/rig/rig_fixture.h"

#include <sstream>

namespace qv::test {
namespace {

// A grid of `n` x `n` minifigures of library parts (torso, head, arms, hips, legs), the heads turned a
// little, seen from above by a third-person output camera.
std::string MinifigCrowd(const std::filesystem::path& ldraw, int n) {
    // Writes a package with seven library parts and their named points, and one actor, Minifig,
    // whose hip joint carries both legs. It adds n*n characters on a 50-unit grid centred on the
    // origin. For n = 3, X is (i%3)*50 - 50, giving -50, 0 and 50.
    std::ostringstream s;
    // Each part refers to its file by full path inside the library's parts folder.
    const auto part = [&](const char* name, const char* file,
                          std::initializer_list<std::pair<const char*, const char*>> points) {
        s << "  <Part name=\"" << name << "\" fileName=\"" << (ldraw / "parts" / file).string()
          << "\">\n   <Points>\n";
        for (const auto& [p, at] : points)
            s << "    <Point name=\"" << p << "\" position=\"" << at << "\"/>\n";
        s << "   </Points>\n  </Part>\n";
    };
    s << "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<QuarvenithPackage "
         "strucVer=\"1.2\">\n"
         " <Parts>\n";
    part("Torso", "973.dat",
         {{"Center", "0, 16, 0"},
          {"Neck", "0, 0, 0"},
          {"Hip", "0, 32, 0"},
          {"LeftShoulder", "15.552, 9, 0"},
          {"RightShoulder", "-15.552, 9, 0"}});
    part("Head", "3626bp01.dat", {{"Neck", "0, 24, 0"}});
    part("Hips", "3815.dat", {{"Top", "0, 0, 0"}, {"Legs", "0, 12, 0"}});
    part("LeftLeg", "3817.dat", {{"Top", "0, 0, 0"}});
    part("RightLeg", "3816.dat", {{"Top", "0, 0, 0"}});
    part("LeftArm", "3819.dat", {{"Shoulder", "0, 0, 0"}});
    part("RightArm", "3818.dat", {{"Shoulder", "0, 0, 0"}});
    s << " </Parts>\n <Actors>\n  <Actor name=\"Minifig\" mainPart=\"Torso\" centerPoint=\"Center\">\n"
         "   <Joints>\n"
         "    <Joint name=\"Neck\" fromPoint=\"Neck\" toPart=\"Head\" toPoint=\"Neck\"/>\n"
         "    <Joint name=\"LeftArm\" fromPoint=\"LeftShoulder\" toPart=\"LeftArm\" toPoint=\"Shoulder\"/>\n"
         "    <Joint name=\"RightArm\" fromPoint=\"RightShoulder\" toPart=\"RightArm\" "
         "toPoint=\"Shoulder\"/>\n"
         "    <Joint name=\"Hip\" fromPoint=\"Hip\" toPart=\"Hips\" toPoint=\"Top\">\n"
         "     <Joint name=\"LeftLeg\" fromPoint=\"Legs\" toPart=\"LeftLeg\" toPoint=\"Top\"/>\n"
         "     <Joint name=\"RightLeg\" fromPoint=\"Legs\" toPart=\"RightLeg\" toPoint=\"Top\"/>\n"
         "    </Joint>\n   </Joints>\n  </Actor>\n </Actors>\n <Animations>\n  <animation name=\"Crowd\">\n"
         "   <Characters>\n";
    for (int i = 0; i < n * n; ++i)
        s << "    <Character name=\"Fig" << i << "\" actorName=\"Minifig\" renderMode=\"full\">\n"
          << "     <Position><X value=\"" << (i % n) * 50 - (n - 1) * 25 << "\"/><Z value=\""
          << (i / n) * 50 - (n - 1) * 25 << "\"/></Position>\n    </Character>\n";
    // The camera distance is 60 + 60n, so a larger crowd still fits: 240 for n = 3 and 300 for n =
    // 4.
    s << "   </Characters>\n   <Lights>\n    <DirectionalLights>\n     <Light name=\"Sun\"/>\n"
         "    </DirectionalLights>\n   </Lights>\n   <Cameras>\n    <ThirdPersonCameras>\n"
         "     <Camera name=\"Orbit\">\n      <LookAt><Y value=\"10\"/></LookAt>\n"
         "      <Angle><X value=\"-25\"/><Y value=\"-35\"/></Angle>\n      <Distance value=\""
      << 60 + n * 60
      << "\"/>\n     </Camera>\n    </ThirdPersonCameras>\n   </Cameras>\n"
         "   <Playback outputCam=\"Orbit\"/>\n  </animation>\n </Animations>\n</QuarvenithPackage>\n";
    return s.str();
}

// The off-screen surface and the context drawn through; both come from the shared test context.
struct TSurface {
    TOffscreenGL* gl;
    TOpenGLContext* context;
};

class SceneRender : public RigBench {
protected:
    // The real library and an off-screen OpenGL context, without which the tests skip.
    static bool Available() { return !qvtest::LDrawDir().empty() && qvtest::SharedContext(); }
    // Loads a crowd of n x n figures over the real library; false, with the reason, when the package or
    // its output camera is missing.
    ::testing::AssertionResult LoadCrowd(int n) {
        const std::filesystem::path ldraw = qvtest::LDrawDir();
        // The trailing slash is part of the library path handed to the settings. The library is
        // installed in the managers so that the package's part files resolve through it.
        realLibrary = qvtest::MakeLibrary(qvtest::LibrarySettings(ldraw.string() + "/"));
        manager.Managers().library = realLibrary.get();
        RegisterAnimClasses();
        qvtest::WriteFile(tmp / "crowd.qpk", MinifigCrowd(ldraw, n));
        TQVXPackage* package = manager.LoadPackageFile((tmp / "crowd.qpk").string(), false, true);
        if (!package) return ::testing::AssertionFailure() << "the crowd's package did not load";
        animation = dynamic_cast<TAnimations*>(package->Container(TStdContainer::Animations))->At(0);
        // Each figure's neck gets 10 degrees more on its second angle component, so no two heads
        // face alike. Characters without an actor or a neck joint are skipped.
        for (int i = 0; i < animation->Characters().Count(); ++i) {
            TCharacter& c = *animation->Characters().At(i);
            if (TCharacterJoint* neck =
                    c.Actor() ? c.FindByActorJoint(c.Actor()->FindJoint("Neck")) : nullptr)
                neck->Angles().Part(1)->SetValue(i * 10.0);
        }
        // Draw and DrawOneRendererEach dereference the output camera, so a missing one fails here.
        if (!animation->OutputCamera())
            return ::testing::AssertionFailure() << "the crowd has no output camera";
        return ::testing::AssertionSuccess();
    }
    // The scene drawn into a width x height picture on black.
    qvtest::TPixels Draw(TAnimationScene& scene, TLDDetail detail) {
        // Clears colour and depth to black, draws through the output camera over the whole picture
        // at the given detail, then reads the pixels back.
        TSurface surface = Surface();
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        scene.Draw(*surface.context, *animation->OutputCamera(), {0, 0, kWidth, kHeight}, {.detail = detail});
        return Read(surface);
    }
    // Each character through a renderer of its own (what the scene did before it shared one), under the
    // projection and lights the scene's last Draw left.
    qvtest::TPixels DrawOneRendererEach(TAnimationScene& scene) {
        TSurface surface = Surface();
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        const TMatrix4 view = animation->OutputCamera()->GetViewMatrix(true);
        glEnable(GL_LIGHTING);
        for (int i = 0; i < animation->Characters().Count(); ++i) {
            TCharacter& c = *animation->Characters().At(i);
            TCharacterRenderHelper helper(c, *c.Actor());
            const std::vector<TLDInstance> list = PosedCharacterInstances(helper, *realLibrary);
            TLDPartRenderer renderer(*surface.context);
            renderer.BuildInfoArray(list, false, false);
            renderer.Draw(list, view, scene.colours.colour16);
            // Each renderer's data is freed before the next character builds its own.
            renderer.FreeInfoArray(true);
        }
        glDisable(GL_LIGHTING);
        return Read(surface);
    }
    // Makes the shared context current and resizes it on every call, so each picture starts at
    // kWidth x kHeight.
    static TSurface Surface() {
        qv::TOffscreenGL* gl = nullptr;
        qv::TOpenGLContext* context = qvtest::SharedContext(&gl);
        gl->MakeCurrent();
        gl->SetSize(kWidth, kHeight);
        return {gl, context};
    }
    static qvtest::TPixels Read(const TSurface& s) {
        qvtest::TPixels px{kWidth, kHeight, {}};
        s.gl->ReadRGB(px.rgb);
        return px;
    }
    // Counts the pixels that differ in any channel. The size test in the loop condition stops it
    // at once on mismatched pictures, which return -1.
    static int DifferentPixels(const qvtest::TPixels& a, const qvtest::TPixels& b) {
        int n = 0;
        for (size_t i = 0; i + 2 < a.rgb.size() && a.rgb.size() == b.rgb.size(); i += 3)
            n += a.rgb[i] != b.rgb[i] || a.rgb[i + 1] != b.rgb[i + 1] || a.rgb[i + 2] != b.rgb[i + 2];
        return a.rgb.size() == b.rgb.size() ? n : -1;
    }

    static constexpr int kWidth = 320, kHeight = 240;
    std::unique_ptr<TLDLibrary> realLibrary;
    TAnimation* animation = nullptr;
};

TEST_F(SceneRender, OneRendererForAllCharactersDrawsWhatEachDrewAloneAndUploadsEachPartOnce) {
    if (!Available()) GTEST_SKIP() << "needs the LDraw library and an off-screen OpenGL context";
    ASSERT_TRUE(LoadCrowd(3));
    TAnimationScene scene(*animation, *realLibrary);
    const qvtest::TPixels shared = Draw(scene, TLDDetail::Full);
    // Nine figures share seven parts, so the shared renderer holds only seven meshes.
    EXPECT_EQ(scene.PartMeshCount(), 7u) << "seven parts for nine figures";
    const qvtest::TPixels separate = DrawOneRendererEach(scene);
    EXPECT_EQ(DifferentPixels(shared, separate), 0);
    // Compared with an all-black picture, more than a twentieth of the 76800 pixels, that is 3840,
    // must be lit.
    EXPECT_GT(
        DifferentPixels(shared, qvtest::TPixels{kWidth, kHeight, std::vector<uint8_t>(shared.rgb.size())}),
        kWidth * kHeight / 20)
        << "the figures fill part of the picture";
    scene.FreeGPUData();
}

TEST_F(SceneRender, MovingFramesDrawFewerTrianglesAndAStillFrameIsFullDetailAgain) {
    if (!Available()) GTEST_SKIP() << "needs the LDraw library and an off-screen OpenGL context";
    ASSERT_TRUE(LoadCrowd(4));
    TAnimationScene scene(*animation, *realLibrary);
    const qvtest::TPixels still = Draw(scene, TLDDetail::Full);
    const int64_t fullTriangles = scene.DrawnTriangles();
    const qvtest::TPixels moving = Draw(scene, TLDDetail::Moving);
    // The moving detail must draw fewer than 90% of the full-detail triangles.
    EXPECT_LT(scene.DrawnTriangles(), fullTriangles * 9 / 10);
    const int changed = DifferentPixels(still, moving);
    EXPECT_GT(changed, 0) << "studs and round edges are simpler in motion";
    // Fewer than a tenth of the pixels, 7680, may change between the still and the moving picture.
    EXPECT_LT(changed, kWidth * kHeight / 10) << "but the figures stay where they are";
    // A second moving frame comes before the still one, so the check below shows that full detail
    // comes back after moving frames rather than only on the first draw.
    Draw(scene, TLDDetail::Moving);
    EXPECT_EQ(DifferentPixels(Draw(scene, TLDDetail::Full), still), 0);
    EXPECT_EQ(scene.DrawnTriangles(), fullTriangles);
    scene.FreeGPUData();
}

} // namespace
} // namespace qv::test
