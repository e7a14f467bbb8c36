/*
 * Tests the local POV-Ray runner in two layers. The plan layer runs without POV-Ray: splitting a
 * frame range over processes, the default process count, the arguments and frame file names a plan
 * derives from an INI or scene plus the user's switches, the messages for jobs it refuses, and
 * picking POV-Ray's error line from its output. The render layer runs the real povray on scenes
 * from pov_test_scene.h and is skipped when it is not installed. It checks that a split render
 * matches a single one, stills and frame windows, error reports, and that a cancel leaves no
 * process or new file behind.
 */
#include "export/povray_render.h"
#include "export/povray_render_plan.h"

#include "foundation/child_process.h"
#include "tests/export/pov_test_scene.h"
#include "tests/support/test_env.h"

#include <gtest/gtest.h>

#include <thread>

namespace qv::exporter {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Strings = std::vector<std::string>;

// Expands to an if statement that skips the test when FindExecutable finds no povray, so it must
// stand as a statement at the top of a test body.
#define QV_REQUIRE_POVRAY()                                                                                  \
    if (FindExecutable("povray").empty())                                                                    \
    GTEST_SKIP() << "POV-Ray is not installed (Debian: apt-get install povray); skipping the real render"

// SplitFrames cuts first..last into at most the given number of contiguous ranges whose sizes
// differ by at most one, larger ones first: 5..11 is seven frames, split 3+2+2.
TEST(PovRenderPlan, SplitsFramesIntoNearlyEqualContiguousRanges) {
    using Ranges = std::vector<std::pair<int, int>>;
    EXPECT_EQ(detail::SplitFrames(1, 12, 4), (Ranges{{1, 3}, {4, 6}, {7, 9}, {10, 12}}));
    EXPECT_EQ(detail::SplitFrames(1, 24, 2), (Ranges{{1, 12}, {13, 24}}));
    EXPECT_EQ(detail::SplitFrames(5, 11, 3), (Ranges{{5, 7}, {8, 9}, {10, 11}}));
    EXPECT_EQ(detail::SplitFrames(1, 3, 8), (Ranges{{1, 1}, {2, 2}, {3, 3}})); // never an empty range
    // A count of zero still yields one range; first after last yields none.
    EXPECT_EQ(detail::SplitFrames(7, 7, 0), (Ranges{{7, 7}}));
    EXPECT_EQ(detail::SplitFrames(2, 1, 2), Ranges{});
}

// hardware_concurrency may report 0, hence the floor of 1; the default is one process per core,
// capped by the frame count and never below 1.
TEST(PovRenderPlan, DefaultIsOneProcessPerCoreNeverMoreThanFrames) {
    const int cores = std::max(1u, std::thread::hardware_concurrency());
    EXPECT_EQ(DefaultRenderJobs(1), 1);
    EXPECT_EQ(DefaultRenderJobs(0), 1);
    EXPECT_EQ(DefaultRenderJobs(250), std::min(cores, 250));
    EXPECT_EQ(DefaultRenderJobs(2), std::min(cores, 2));
}

// Arguments(first, last, threads) puts the INI or scene first, then -D and +WT with the thread
// text, then the frame options, and the user's extra arguments last.
TEST(PovRenderPlan, ArgumentsQuoteNamesWithBlanksAndPutTheUsersLast) {
    qvtest::TTempDir dir;
    qvtest::WritePovTestScene(dir.Path(), {.name = "my scene", .frames = 24});
    const TPovRenderJob job{.folder = dir.Path(),
                            .iniFile = dir / "my scene.ini",
                            .sceneFile = dir / "my scene.pov",
                            .extraArguments = {"+A0.3", "Verbose=off"},
                            .firstFrame = 1,
                            .lastFrame = 24};
    detail::TRenderPlan plan;
    std::string error;
    ASSERT_TRUE(detail::MakePlan(job, plan, error)) << error;
    // The INI already sets the animation, so frames 13..24 need only +SF and +EF.
    EXPECT_EQ(plan.Arguments(13, 24, "1"),
              (Strings{"\"my scene.ini\"", "-D", "+WT1", "+SF13", "+EF24", "+A0.3", "Verbose=off"}));
    // Frame numbers are padded to the digits of the final frame: 24 has two, so frame 7 becomes my
    // scene07.png.
    EXPECT_EQ(plan.FrameFile(7), dir / "my scene07.png");
    EXPECT_EQ(plan.FrameFile(24), dir / "my scene24.png");

    // Without an INI the scene is named with +I; a still has no frame options and no number in its name.
    detail::TRenderPlan still;
    ASSERT_TRUE(detail::MakePlan({.folder = dir.Path(), .sceneFile = "my scene.pov"}, still, error)) << error;
    EXPECT_EQ(still.Arguments(1, 1, "2"), (Strings{"+I\"my scene.pov\"", "-D", "+WT2"}));
    EXPECT_EQ(still.FrameFile(1), dir / "my scene.png");

    // An INI without animation and a range: the runner defines the animation.
    detail::TRenderPlan range;
    ASSERT_TRUE(detail::MakePlan(
        {.folder = dir.Path(), .sceneFile = "my scene.pov", .firstFrame = 1, .lastFrame = 120}, range, error))
        << error;
    // With no INI, the plan defines the animation itself with +KFI1 and +KFF120, and since 120 has
    // three digits, frame 5 becomes my scene005.png.
    EXPECT_EQ(range.Arguments(1, 60, "1"),
              (Strings{"+I\"my scene.pov\"", "-D", "+WT1", "+KFI1", "+KFF120", "+SF1", "+EF60"}));
    EXPECT_EQ(range.FrameFile(5), dir / "my scene005.png");

    // Without an output name the frames land beside the scene, wherever it is.
    fs::create_directories(dir / "sub");
    qvtest::WritePovTestScene(dir / "sub", {.name = "deep", .frames = 1});
    detail::TRenderPlan beside;
    ASSERT_TRUE(detail::MakePlan({.folder = dir.Path(), .sceneFile = dir / "sub/deep.pov"}, beside, error))
        << error;
    // The scene is named relative to the job folder, without quotes since its path has no blank.
    EXPECT_EQ(beside.Arguments(1, 1, "1")[0], "+Isub/deep.pov");
    EXPECT_EQ(beside.FrameFile(1), dir / "sub/deep.png");

    // The user's switches that rename or renumber are followed.
    detail::TRenderPlan renamed;
    ASSERT_TRUE(detail::MakePlan({.folder = dir.Path(),
                                  .iniFile = "my scene.ini",
                                  .extraArguments = {"+KFF100", "+Oout/frame", "+FT"},
                                  .lastFrame = 3},
                                 renamed, error))
        << error;
    // +KFF100 sets three-digit numbers, +Oout/frame the folder and stem, and +FT the .tga
    // extension.
    EXPECT_EQ(renamed.FrameFile(3), dir / "out/frame003.tga");
}

// Each bad job must fail in MakePlan with a message naming its problem, and RenderLocal must
// return exactly that message.
TEST(PovRenderPlan, RefusesJobsItCannotRender) {
    qvtest::TTempDir dir;
    qvtest::WritePovTestScene(dir.Path(), {.frames = 12});
    struct Case {
        TPovRenderJob job;
        const char* error;
    };
    // The last row asks for frame 13 of an INI whose Final_Frame is 12.
    const Case cases[] = {
        {{.folder = dir / "gone", .iniFile = "orbit.ini"}, "does not exist"},
        {{.folder = dir.Path()}, "neither an INI file nor a scene file"},
        {{.folder = dir.Path(), .iniFile = "missing.ini"}, "cannot read the INI file"},
        {{.folder = dir.Path(), .sceneFile = "missing.pov"}, "the scene file"},
        {{.folder = dir.Path(), .iniFile = "orbit.ini", .firstFrame = 5, .lastFrame = 4},
         "no frames to render"},
        {{.folder = dir.Path(), .iniFile = "orbit.ini", .firstFrame = 1, .lastFrame = 13},
         "frames 1-13 lie outside the animation's frames 1-12"},
    };
    for (const Case& c : cases) {
        detail::TRenderPlan plan;
        std::string error;
        EXPECT_FALSE(detail::MakePlan(c.job, plan, error)) << c.error;
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
        // The runner says the same without starting anything.
        const TPovRenderResult r = RenderLocal(c.job);
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.error, error);
    }
}

// PovrayErrorLine picks POV-Ray's own error line out of its console output, passing over the
// configuration warning, the stream banner and a Possible Parse Error; output with no error gives
// an empty string.
TEST(PovRenderPlan, FindsPovraysOwnMessage) {
    struct Case {
        const char* output;
        const char* line;
    };
    const Case cases[] = {
        {"povray: cannot open the user configuration file /root/.povray/3.7/povray.conf\n"
         "  Fatal Stream to console.........On \n"
         "File 'bad.pov' line 3: Parse Error: No matching } in 'sphere', box found instead\n"
         "Fatal error in parser: Cannot parse input.\nRender failed\n",
         "File 'bad.pov' line 3: Parse Error: No matching } in 'sphere', box found instead"},
        {"Possible Parse Error: Cannot find file 'missing.pov', even after trying to append file type\n"
         "extension.\nParse Error: Cannot open input file.\nFatal error in parser: Cannot parse input.\n",
         "Parse Error: Cannot open input file."},
        {"  Fatal Stream to console.........On \nFailed to parse command-line option\n",
         "Failed to parse command-line option"},
        // A long message goes on on lines that start with a blank.
        {"File 'b.pov' line 1: Parse Error: No matching } in 'sphere', End of File found\n instead\n"
         "Fatal error in parser: Cannot parse input.\n",
         "File 'b.pov' line 1: Parse Error: No matching } in 'sphere', End of File found instead"},
        {"POV-Ray finished\n", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PovrayErrorLine(c.output), c.line);
}

// The same 12 frames rendered in one process and in three must have identical pixels; only the
// IDAT data is compared because the PNG files also carry time stamps.
TEST(PovRenderLocal, RendersEveryFrameTheSameWhateverTheSplit) {
    QV_REQUIRE_POVRAY();
    qvtest::TTempDir one, split;
    const qvtest::TPovTestScene scene{.name = "orbit scene", .frames = 12};
    qvtest::WritePovTestScene(one.Path(), scene);
    qvtest::WritePovTestScene(split.Path(), scene);
    auto job = [&](const fs::path& folder, int jobs) {
        return TPovRenderJob{.folder = folder,
                             .iniFile = folder / "orbit scene.ini",
                             .sceneFile = folder / "orbit scene.pov",
                             .firstFrame = 1,
                             .lastFrame = 12,
                             .jobs = jobs};
    };
    std::vector<std::pair<int, int>> reports;
    // The progress callback returns true to let the render go on; its reports are kept to check
    // their order and final total.
    const TPovRenderResult a = RenderLocal(job(one.Path(), 1), [&](int done, int total) {
        reports.emplace_back(done, total);
        return true;
    });
    ASSERT_TRUE(a.ok) << a.error;
    const TPovRenderResult b = RenderLocal(job(split.Path(), 3));
    ASSERT_TRUE(b.ok) << b.error;

    ASSERT_EQ(a.framesWritten.size(), 12u);
    EXPECT_TRUE(a.missingFrames.empty());
    ASSERT_EQ(b.framesWritten.size(), 12u);
    for (size_t i = 0; i < 12; ++i) {
        char name[32];
        // Two-digit names, from the INI's twelve frames.
        std::snprintf(name, sizeof name, "orbit scene%02zu.png", i + 1);
        EXPECT_EQ(a.framesWritten[i], one / name);
        EXPECT_EQ(b.framesWritten[i], split / name);
        const std::string pixels = qvtest::PngPixelData(a.framesWritten[i]);
        EXPECT_FALSE(pixels.empty());
        EXPECT_EQ(pixels, qvtest::PngPixelData(b.framesWritten[i])) << name;
    }
    // The spheres move: frames differ.
    EXPECT_NE(qvtest::PngPixelData(a.framesWritten[0]), qvtest::PngPixelData(a.framesWritten[3]));
    // Progress counted up to every frame, against the right total.
    ASSERT_FALSE(reports.empty());
    EXPECT_EQ(reports.back(), std::make_pair(12, 12));
    // The done count may repeat between reports but never falls.
    for (size_t i = 1; i < reports.size(); ++i)
        EXPECT_LE(reports[i - 1].first, reports[i].first);
}

TEST(PovRenderLocal, RendersAStillAndAWindowOfFrames) {
    QV_REQUIRE_POVRAY();
    qvtest::TTempDir dir;
    qvtest::WritePovTestScene(dir.Path(), {.name = "still", .frames = 1});
    const TPovRenderResult still = RenderLocal({.folder = dir.Path(), .iniFile = "still.ini"});
    ASSERT_TRUE(still.ok) << still.error;
    EXPECT_EQ(still.framesWritten, std::vector<fs::path>{dir / "still.png"});

    qvtest::WritePovTestScene(dir.Path(), {.name = "window", .frames = 12});
    const TPovRenderResult window = RenderLocal(
        {.folder = dir.Path(), .iniFile = "window.ini", .firstFrame = 5, .lastFrame = 7, .jobs = 2});
    ASSERT_TRUE(window.ok) << window.error;
    EXPECT_EQ(window.framesWritten,
              (std::vector<fs::path>{dir / "window05.png", dir / "window06.png", dir / "window07.png"}));
    EXPECT_FALSE(fs::exists(dir / "window04.png"));
    EXPECT_FALSE(fs::exists(dir / "window08.png"));
}

// A scene ending in an unclosed sphere fails on every frame: the error is a single line naming the
// failed frames and carrying POV-Ray's parse message, and all four frames are listed as missing.
TEST(PovRenderLocal, ReportsPovraysOwnMessage) {
    QV_REQUIRE_POVRAY();
    qvtest::TTempDir dir;
    qvtest::WritePovTestScene(dir.Path(),
                              {.name = "broken", .frames = 4, .extraSceneText = "sphere { 0, 1\n"});
    const TPovRenderResult r = RenderLocal({.folder = dir.Path(), .iniFile = "broken.ini", .lastFrame = 4});
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error.find('\n'), std::string::npos) << r.error;
    EXPECT_NE(r.error.find("POV-Ray failed on frames "), std::string::npos) << r.error;
    EXPECT_NE(r.error.find("Parse Error"), std::string::npos) << r.error;
    EXPECT_TRUE(r.framesWritten.empty());
    EXPECT_EQ(r.missingFrames, (std::vector<int>{1, 2, 3, 4}));

    // An option POV-Ray refuses (the Windows-only picture format).
    qvtest::WritePovTestScene(dir.Path(), {.name = "fine", .frames = 1});
    // POV-Ray refuses +FS24, and its own complaint must reach the error.
    const TPovRenderResult option =
        RenderLocal({.folder = dir.Path(), .iniFile = "fine.ini", .extraArguments = {"+FS24"}});
    EXPECT_FALSE(option.ok);
    EXPECT_NE(option.error.find("Failed to parse command-line option"), std::string::npos) << option.error;

    // A program that cannot be found fails before any render, with a fixed message quoting its
    // name.
    const TPovRenderResult missing =
        RenderLocal({.folder = dir.Path(), .iniFile = "fine.ini", .povrayExe = "quarvenith-no-povray"});
    EXPECT_FALSE(missing.ok);
    EXPECT_EQ(missing.error, "POV-Ray \"quarvenith-no-povray\" was not found");
}

// The callback stops the render once one frame is done or 20 s have passed; afterwards every frame
// is listed either as written, and present on disk, or as missing.
TEST(PovRenderLocal, CancelKillsPovrayAndReportsTheFramesThatExist) {
    QV_REQUIRE_POVRAY();
    qvtest::TTempDir dir;
    // Big enough frames that the render is still running when it is cancelled.
    qvtest::WritePovTestScene(dir.Path(),
                              {.name = "long", .frames = 40, .width = 640, .height = 480, .quality = 9});
    const auto start = std::chrono::steady_clock::now();
    int calls = 0;
    const TPovRenderResult r = RenderLocal(
        {.folder = dir.Path(), .iniFile = "long.ini", .lastFrame = 40, .jobs = 2}, [&](int done, int) {
            ++calls;
            // Returning false is the cancel request.
            return done < 1 && std::chrono::steady_clock::now() - start < 20s;
        });
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.error.find("Rendering cancelled"), std::string::npos) << r.error;
    EXPECT_GE(calls, 1);
    EXPECT_EQ(r.framesWritten.size() + r.missingFrames.size(), 40u);
    EXPECT_FALSE(r.missingFrames.empty());
    for (const fs::path& f : r.framesWritten)
        EXPECT_TRUE(fs::exists(f)) << f;
    // Nothing renders on after the call: no new frame files appear.
    const size_t after = std::distance(fs::directory_iterator(dir.Path()), fs::directory_iterator());
    std::this_thread::sleep_for(1500ms);
    EXPECT_EQ(
        static_cast<size_t>(std::distance(fs::directory_iterator(dir.Path()), fs::directory_iterator())),
        after);
    // ps lists every process's command line; one naming long.ini would be a POV-Ray process left
    // running.
    const TCapturedRun ps = RunCaptured("ps", {"-eo", "args"});
    EXPECT_EQ(ps.output.find("long.ini"), std::string::npos) << "a POV-Ray process survived the cancel";
}

} // namespace
} // namespace qv::exporter
