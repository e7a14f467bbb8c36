// Exported scenes rendered by the real POV-Ray (Debian's 3.7): every one renders without an error, and
// a frame's silhouette matches the studio's own picture of the same camera. Skipped without POV-Ray.

#include "tests/export/pov_fixture.h"
#include "tests/support/qvx_run.h"

#include <algorithm>

namespace {

using namespace qv::exporter;
namespace fs = std::filesystem;

std::vector<fs::path> Pngs(const fs::path& folder) {
    std::vector<fs::path> list;
    for (const auto& e : fs::directory_iterator(folder))
        if (e.path().extension() == ".png") list.push_back(e.path());
    std::sort(list.begin(), list.end());
    return list;
}

// Exports the demo (changed) into a folder and renders every frame with POV-Ray from the INI.
void ExportAndRender(const povtest::TDemoChanges& changes, bool dynamic, int frames) {
    // Skips the test when POV-Ray is not installed; every test below that runs POV-Ray starts this
    // way.
    POVTEST_NEED_POVRAY();
    povtest::TDemo demo(changes);
    ASSERT_TRUE(demo.Ok()) << demo.Error();
    qvtest::TTempDir out;
    TPovrayOptions o = povtest::TDemo::SmallOptions(out.Path(), dynamic);
    // A dynamic export covers frames 10 to 10 + frames - 1, so three frames give 10..12; a static
    // export passes no range at all.
    TPovExportJob job = demo.Job(o, dynamic, dynamic ? std::optional{std::pair{10, 10 + frames - 1}} : std::nullopt);
    TPovPolicyAnswers answers;
    const TPovExportResult r = ExportPovray(job, answers);
    ASSERT_TRUE(r.ok) << r.error;
    ASSERT_EQ(r.frames, frames);
    // Runs POV-Ray in the output folder on the demo.ini the export has just written, so the INI
    // alone decides what gets rendered.
    const qv::TCapturedRun run = povtest::RunPovray(out.Path(), {"demo.ini"});
    const std::string& output = run.output;
    ASSERT_TRUE(run.started) << run.error;
    EXPECT_EQ(run.exitCode, 0) << output;
    // The exit code is not trusted alone: the captured output is also searched for POV-Ray's parse
    // and fatal messages.
    EXPECT_EQ(output.find("Parse Error"), std::string::npos) << output;
    EXPECT_EQ(output.find("Fatal error"), std::string::npos) << output;
    const std::vector<fs::path> pictures = Pngs(out.Path());
    // Pngs sorts by path, and one picture must exist per exported frame.
    ASSERT_EQ(pictures.size(), static_cast<size_t>(frames));
    for (const fs::path& p : pictures) {
        const povtest::TImage image = povtest::ReadPng(p);
        // The small options are expected to give pictures 80 pixels wide.
        ASSERT_EQ(image.width, 80) << p;
        int lit = 0;
        for (int y = 0; y < image.height; ++y)
            for (int x = 0; x < image.width; ++x)
                lit += image.Lit(x, y) ? 1 : 0;
        // More than 200 lit pixels means the frame shows the scene and is not an empty background.
        EXPECT_GT(lit, 200) << p << ": the figure and the crate are in view";
    }
}

TEST(PovrayRender, StaticModel) {
    ExportAndRender({}, false, 1);
}

TEST(PovrayRender, CharacterAnimationWithASpotLight) {
    ExportAndRender({.spotLight = true, .threeCameras = true}, true, 3);
}

TEST(PovrayRender, Spring) {
    ExportAndRender({.spring = true}, true, 2);
}

// Only the exit code is checked here: with no cameras exported, the render must still succeed.
TEST(PovrayRender, AnimationWithoutCamerasUsesPovraysDefaultCamera) {
    POVTEST_NEED_POVRAY();
    povtest::TDemo demo({.noCameras = true});
    ASSERT_TRUE(demo.Ok()) << demo.Error();
    qvtest::TTempDir out;
    TPovExportJob job = demo.Job(povtest::TDemo::SmallOptions(out.Path(), true), true, std::pair{0, 1});
    TPovPolicyAnswers answers;
    ASSERT_TRUE(ExportPovray(job, answers).ok);
    const qv::TCapturedRun run = povtest::RunPovray(out.Path(), {"demo.ini"});
    EXPECT_EQ(run.exitCode, 0) << run.output;
}

// The silhouette (pixels brighter than the black background) of POV-Ray's frame against the studio's
// picture of the same frame through the same camera: a loose overlap.
TEST(PovrayRender, SilhouetteMatchesTheStudiosPicture) {
    POVTEST_NEED_POVRAY();
    qvtest::TTempDir home;
    // Points QUARVENITH_HOME at the temporary folder for this test, so the config.xml written
    // below is the one that gets read.
    qvtest::TScopedEnv env("QUARVENITH_HOME", home.Path().string().c_str());
    fs::create_directories(home / "data");
    // 160x90 with antialiasing off matches the studio render's --size, so both pictures have the
    // same dimensions.
    qvtest::WriteFile(home / "data" / "config.xml",
                      "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"
                      "<QuarvenithConfigFile strucVer=\"1.2\">\r\n"
                      " <Export>\r\n"
                      "  <POV>\r\n"
                      "   <Rendering qLevel=\"lev05\" dimW=\"160\" dimH=\"90\">\r\n"
                      "    <Antialias enabled=\"false\"/>\r\n"
                      "   </Rendering>\r\n"
                      "  </POV>\r\n"
                      " </Export>\r\n"
                      "</QuarvenithConfigFile>\r\n");
    // The package alone: the settings' options above, not the demo monitor's own (its floor and sky).
    const std::string project = (qvtest::SourceDir() / "data/demo/demo.qpk").string();
    const std::string starter = (qvtest::SourceDir() / "data/ldraw-starter").string();
    const qvtest::TQvxResult studio =
        qvtest::RunQvx({"anim", "render", project, "--animation", "Demo", "--out", (home / "studio").string(),
                        "--frames", "60:60", "--size", "160x90", "--library", starter});
    // A studio run that fails over EGL has no way to draw here, so the test is skipped rather than
    // failed.
    if (studio.code == 1 && studio.err.find("EGL") != std::string::npos) GTEST_SKIP() << studio.err;
    ASSERT_EQ(studio.code, 0) << studio.err;
    const qvtest::TQvxResult pov =
        qvtest::RunQvx({"export", "povray", project, "--animation", "Demo", "--monitor", "Monitor", "--out",
                        (home / "pov").string(), "--frames", "60:60", "--render", "--jobs", "1", "--library", starter});
    ASSERT_EQ(pov.code, 0) << pov.err;
    EXPECT_NE(pov.out.find("frames_written: 1"), std::string::npos) << pov.out;
    const std::vector<fs::path> frames = Pngs(home / "pov");
    ASSERT_EQ(frames.size(), 1u);
    const povtest::TImage a = povtest::ReadPng(home / "studio" / "frame_0060.png"), b = povtest::ReadPng(frames[0]);
    ASSERT_EQ(a.width, b.width);
    ASSERT_EQ(a.height, b.height);
    int both = 0, either = 0;
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x) {
            // Both pictures use the same brightness threshold of 6 to decide whether a pixel
            // belongs to the silhouette.
            const bool p = a.Lit(x, y, 6), q = b.Lit(x, y, 6);
            // both counts the intersection and either counts the union of the two silhouettes.
            both += p && q;
            either += p || q;
        }
    // Requires a union of more than 300 pixels, so two near-empty pictures cannot pass on a tiny
    // overlap.
    ASSERT_GT(either, 300);
    // Intersection over union must exceed 0.6; for example both = 450 and either = 600 gives 0.75
    // and passes.
    EXPECT_GT(static_cast<double>(both) / either, 0.6) << both << " of " << either;
    if (HasFailure()) {
        // When the test has failed, both frames are copied to /tmp so they can be compared by eye.
        fs::copy_file(home / "studio" / "frame_0060.png", "/tmp/povtest-studio.png", fs::copy_options::overwrite_existing);
        fs::copy_file(frames[0], "/tmp/povtest-pov.png", fs::copy_options::overwrite_existing);
    }
}

} // namespace
