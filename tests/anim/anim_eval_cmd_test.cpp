// qvx anim eval on small packages and a project: the JSON layout, the frames and elements chosen, the
// bench, and the one-line errors.

#include "anim/ani_elements.h"
#include "anim/animation.h"
#include "anim/bench_animation.h"
#include "app/language.h"
#include "tests/support/qvx_run.h"
#include "tests/support/test_env.h"

#include <gtest/gtest.h>

#include <charconv>
#include <chrono>
#include <sstream>

namespace {

// Resolves a test package or project under tests/data/anim in the source tree.
std::string Fixture(const char* name) {
    return (qvtest::SourceDir() / "tests/data/anim" / name).string();
}

TEST(AnimEvalCommand, PrintsEveryElementInRegistryOrderForEachFrame) {
    const qvtest::TQvxResult r = qvtest::RunQvx(
        {"--json", "anim", "eval", Fixture("eval.qpk"), "--animation", "Wave", "--frames", "0:1"});
    ASSERT_EQ(r.code, 0) << r.err;
    // 2500 ms at 10 frames/s: whole seconds only, so 20 frames. Speed starts every frame from its rest.
    // Every animation has its ambient light, sorted in among the variables by path.
    EXPECT_EQ(r.out, "{\"animation\": \"Wave\", \"fps\": 10, \"frame_count\": 20, \"elements\": "
                     "[\"ambientGlobalLight.color.b\", \"ambientGlobalLight.color.g\", "
                     "\"ambientGlobalLight.color.r\", \"Angle.value\", \"Speed.value\", "
                     "\"ambientGlobalLight.active\", \"Lamp.value\"], \"frames\": ["
                     "{\"frame\": 0, \"time\": 0, \"values\": [15, 15, 15, 7.5, 3.25, true, false]}, "
                     "{\"frame\": 1, \"time\": 100, \"values\": [15, 15, 15, 7.5, 3.25, true, false]}]}\n");

    // Without --json the output is a title line, a tab-separated header and one row per frame;
    // "lamp.value" matches the element "Lamp.value" and is echoed as typed.
    const qvtest::TQvxResult all = qvtest::RunQvx({"anim", "eval", Fixture("eval.qpk"), "--animation", "Wave",
                                                   "--element", "lamp.value", "--element", "Speed.value"});
    ASSERT_EQ(all.code, 0) << all.err;
    // rfind with position 0 only matches at the start, so this checks the output's opening lines.
    EXPECT_EQ(all.out.rfind("animation \"Wave\": 10 fps, 20 frames\nframe\ttime\tlamp.value\tSpeed.value\n"
                            "0\t0\tfalse\t3.25\n",
                            0),
              0u)
        << all.out;
    EXPECT_NE(all.out.find("\n19\t1900\tfalse\t3.25\n"), std::string::npos) << "every frame by default";
    // Frame 20 would be past the last one, since frames run 0 to 19.
    EXPECT_EQ(all.out.find("\n20\t"), std::string::npos);
}

TEST(AnimEvalCommand, FindsTheAnimationInAProjectsPackages) {
    const qvtest::TQvxResult r = qvtest::RunQvx(
        {"--json", "anim", "eval", Fixture("eval.qpj"), "--animation", "Wave", "--frames", "19:19"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find("{\"frame\": 19, \"time\": 1900, \"values\": [15, 15, 15, 7.5, 3.25, true, false]}"),
              std::string::npos)
        << r.out;
    // An animation without a main sequence has no frames.
    const qvtest::TQvxResult idle =
        qvtest::RunQvx({"--json", "anim", "eval", Fixture("eval.qpk"), "--animation", "Idle"});
    ASSERT_EQ(idle.code, 0) << idle.err;
    EXPECT_NE(idle.out.find("\"frame_count\": 0, \"elements\": [\"ambientGlobalLight.color.b\", "
                            "\"ambientGlobalLight.color.g\", \"ambientGlobalLight.color.r\", "
                            "\"ambientGlobalLight.active\"], \"frames\": []"),
              std::string::npos)
        << idle.out;
}

TEST(AnimEvalCommand, BenchReportsFramesPerSecond) {
    const qvtest::TQvxResult r =
        qvtest::RunQvx({"--json", "anim", "eval", Fixture("eval.qpk"), "--animation", "Wave", "--bench"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find("\"frames_per_second\": "), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\"frames_per_cpu_second\": "), std::string::npos) << r.out;
}

// How wide a line shows on a terminal with tab stops every eight columns.
size_t ShownWidth(const std::string& line) {
    // Example: "ab\tc" gives a→1, b→2, the tab jumps to 8, c→9.
    size_t column = 0;
    for (char c : line)
        column = c == '\t' ? (column / 8 + 1) * 8 : column + 1;
    return column;
}

TEST(AnimEvalCommand, TheDefaultTableFitsEightyColumnsAndSaysHowToChooseOthers) {
    const std::string demo = (qvtest::SourceDir() / "data/demo/demo.qpj").string();
    // The --all run serves as the reference table.
    const qvtest::TQvxResult all = qvtest::RunQvx({"anim", "eval", demo, "--animation", "Demo", "--all"});
    ASSERT_EQ(all.code, 0) << all.err;
    const qvtest::TQvxResult r = qvtest::RunQvx({"anim", "eval", demo, "--animation", "Demo"});
    ASSERT_EQ(r.code, 0) << r.err;
    std::istringstream lines(r.out), allLines(all.out);
    std::string line, allLine;
    size_t count = 0, columns = 0;
    // Reads both outputs line by line in step and stops at the shorter one.
    while (std::getline(lines, line) && std::getline(allLines, allLine)) {
        EXPECT_LE(ShownWidth(line), 80u) << line;
        // The same table, its rows cut after the columns shown.
        EXPECT_EQ(allLine.rfind(line, 0), 0u) << line;
        // The second line is the header; "frame\ttime\tA\tB" has 3 tabs for 2 elements, so the
        // element count is tabs minus 1.
        if (count++ == 1) columns = static_cast<size_t>(std::count(line.begin(), line.end(), '\t')) - 1;
    }
    EXPECT_EQ(count, 202u) << "the title, the header and 200 frames";
    // The header is the second line of the --all output.
    const size_t headerStart = all.out.find('\n') + 1;
    const std::string header = all.out.substr(headerStart, all.out.find('\n', headerStart) - headerStart);
    const auto every = static_cast<size_t>(std::count(header.begin(), header.end(), '\t')) - 1;
    EXPECT_GT(every, 30u);
    EXPECT_GE(columns, 1u);
    EXPECT_LT(columns, every);
    // Only the narrowed table adds a note on stderr naming the count shown and --element.
    EXPECT_NE(r.err.find(std::to_string(columns) + " of " + std::to_string(every) + " elements shown"),
              std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("--element"), std::string::npos) << r.err;
    EXPECT_EQ(all.err, "");

    // Chosen elements are all shown, however wide.
    const qvtest::TQvxResult chosen =
        qvtest::RunQvx({"anim", "eval", demo, "--animation", "Demo", "--frames", "0:0", "--element",
                        "minifig.joint.rightArm.angle.x", "--element", "minifig.joint.leftArm.angle.x",
                        "--element", "minifig.joint.rightHand.angle.z", "--element", "crate.angle.y"});
    ASSERT_EQ(chosen.code, 0) << chosen.err;
    EXPECT_NE(chosen.out.find("\tcrate.angle.y\n"), std::string::npos) << chosen.out;
    EXPECT_EQ(chosen.err, "");
}

TEST(AnimEvalCommand, BenchStopsAfterAboutTwoSecondsWhateverTheLength) {
    // The longest sequence there is: 2,147,483,647 ms, about 54 million frames at 25 fps.
    qvtest::TTempDir dir;
    const std::string file = (dir.Path() / "long.qpk").string();
    ASSERT_EQ(qvtest::RunQvx({"anim", "bench-package", file}).code, 0);
    std::string text = qvtest::ReadFile(file);
    // Adding 10 skips the attribute text up to and including its opening quote, and the value is
    // replaced up to its closing quote.
    const size_t at = text.find("duration=\"");
    ASSERT_NE(at, std::string::npos);
    text.replace(at + 10, text.find('"', at + 10) - at - 10, "2147483647");
    qvtest::WriteFile(file, text);
    const auto start = std::chrono::steady_clock::now();
    const qvtest::TQvxResult r =
        qvtest::RunQvx({"--json", "anim", "eval", file, "--animation", "Bench", "--bench"});
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find("\"frames_per_second\": "), std::string::npos) << r.out;
    // The limit is far above the bench's stopping time, to leave room for starting and loading the
    // process.
    EXPECT_LT(seconds, 15.0) << r.out;
}

TEST(AnimEvalCommand, RefusesWhatItCannotEvaluateWithOneLine) {
    struct Case {
        std::vector<std::string> args;
        int code;
        const char* error;
    };
    const std::string pkg = Fixture("eval.qpk");
    // Code 1 means the input could not be evaluated, and code 2 a malformed command line.
    for (const Case& c : {
             Case{{"anim", "eval", pkg, "--animation", "Run"}, 1, "no animation named \"Run\""},
             Case{{"anim", "eval", pkg, "--animation", "Wave", "--element", "Nope.value"},
                  1,
                  "unknown element path \"Nope.value\""},
             Case{{"anim", "eval", Fixture("none.qpk"), "--animation", "Wave"}, 1, "no such file"},
             Case{{"anim", "eval", Fixture("eval.qpj") + ".missing", "--animation", "Wave"},
                  1,
                  "no such file"},
             Case{{"anim", "eval", pkg, "--animation", "Wave", "--frames", "5:25"}, 1, "outside"},
             Case{{"anim", "eval", pkg, "--animation", "Wave", "--frames", "5-6"}, 2, "FIRST:LAST"},
             Case{{"anim", "eval", pkg}, 2, "--animation NAME"},
         }) {
        const qvtest::TQvxResult r = qvtest::RunQvx(c.args);
        EXPECT_EQ(r.code, c.code) << c.args.back();
        EXPECT_NE(r.err.find(c.error), std::string::npos) << r.err;
        // Evaluation errors are exactly one line on stderr.
        if (c.code == 1) EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    }
}

} // namespace

namespace qv {
namespace {

// The shortest text that reads back as the same double, as qvx prints values.
std::string Exact(double v) {
    char buffer[32];
    // to_chars with no precision writes the shortest text that reads back as the same double; the
    // string is built from the written range, since nothing is null-terminated.
    return std::string(buffer, std::to_chars(buffer, buffer + sizeof buffer, v).ptr);
}

TEST(AnimEvalCommand, ASavedAnimationEvaluatesAsTheOneInMemory) {
    qvtest::TTempDir dir;
    const std::string file = (dir.Path() / "bench.qpk").string();
    const qvtest::TQvxResult made = qvtest::RunQvx(
        {"anim", "bench-package", file, "--variables", "30", "--actions", "48", "--channels", "6"});
    ASSERT_EQ(made.code, 0) << made.err;
    // Every element (--all), not only those that fit the width of a terminal.
    const qvtest::TQvxResult r = qvtest::RunQvx({"anim", "eval", file, "--animation", "Bench", "--all"});
    ASSERT_EQ(r.code, 0) << r.err;

    // The same animation built in memory, evaluated frame by frame from its first state.
    CreateLanguageManager((qvtest::SourceDir() / "languages/").string(), "english.xml", {}, {});
    {
        TAnimation animation;
        animation.Initialize();
        FillBenchAnimation(animation, {.analogue = 24, .binary = 6, .channels = 6, .actionsPerChannel = 8});
        TAnimationPlayback& p = animation.Playback();
        std::string expected = "animation \"Bench\": 25 fps, " + std::to_string(p.FrameCount()) + " frames\n";
        std::string header = "frame\ttime";
        for (const auto* list : {&animation.Elements().Analogue(), &animation.Elements().Binary()})
            for (const TElementRegistry::TEntry& e : *list)
                header += "\t" + e.element->GetPath();
        expected += header + "\n";
        for (int32_t f = 0; f < p.FrameCount(); ++f) {
            // Frames are evaluated in order, each from the state the previous one left.
            animation.EvaluateFrameBody(p.FrameTimeMs(f));
            std::string line = std::to_string(f) + "\t" + Exact(p.FrameTimeMs(f));
            for (const TElementRegistry::TEntry& e : animation.Elements().Analogue())
                line += "\t" + Exact(static_cast<TAniElmAna*>(e.element)->Value());
            for (const TElementRegistry::TEntry& e : animation.Elements().Binary())
                line += std::string("\t") + (static_cast<TAniElmBin*>(e.element)->Value() ? "true" : "false");
            expected += line + "\n";
        }
        EXPECT_EQ(r.out, expected);
    }
    FreeLanguageManager();
}

// Script actions evaluate in qvx as the studio evaluates them: the current frame is the one shown, and
// the scripts' values are those of the same animation built in memory.
TEST(AnimEvalCommand, ScriptActionsEvaluateAsInTheStudio) {
    qvtest::TTempDir dir;
    const std::string file = (dir.Path() / "scripts.qpk").string();
    const qvtest::TQvxResult made = qvtest::RunQvx({"anim", "bench-package", file, "--variables", "10",
                                                    "--actions", "8", "--channels", "1", "--scripts", "3"});
    ASSERT_EQ(made.code, 0) << made.err;
    EXPECT_NE(made.out.find(", 3 script actions"), std::string::npos) << made.out;
    const qvtest::TQvxResult r =
        qvtest::RunQvx({"anim", "eval", file, "--animation", "Bench", "--all", "--frames", "0:30"});
    ASSERT_EQ(r.code, 0) << r.err;

    CreateLanguageManager((qvtest::SourceDir() / "languages/").string(), "english.xml", {}, {});
    {
        TAnimation animation;
        animation.Initialize();
        FillBenchAnimation(animation,
                           {.analogue = 8, .binary = 2, .channels = 1, .actionsPerChannel = 8, .scripts = 3});
        TAnimationPlayback& p = animation.Playback();
        std::string expected = "animation \"Bench\": 25 fps, " + std::to_string(p.FrameCount()) + " frames\n";
        std::string header = "frame\ttime";
        for (const auto* list : {&animation.Elements().Analogue(), &animation.Elements().Binary()})
            for (const TElementRegistry::TEntry& e : *list)
                header += "\t" + e.element->GetPath();
        expected += header + "\n";
        bool moved = false;
        // Frames 0 to 30 inclusive, the same range as --frames 0:30.
        for (int32_t f = 0; f <= 30; ++f) {
            // What the studio's evaluation does for the frame it shows.
            animation.PlaybackData().currentFrame = f;
            animation.EvaluateFrameBody(p.FrameTimeMs(f));
            std::string line = std::to_string(f) + "\t" + Exact(p.FrameTimeMs(f));
            for (const TElementRegistry::TEntry& e : animation.Elements().Analogue())
                line += "\t" + Exact(static_cast<TAniElmAna*>(e.element)->Value());
            for (const TElementRegistry::TEntry& e : animation.Elements().Binary()) {
                line += std::string("\t") + (static_cast<TAniElmBin*>(e.element)->Value() ? "true" : "false");
                // Records whether any binary variable was ever on, proving the scripts had an
                // effect.
                moved = moved || static_cast<TAniElmBin*>(e.element)->Value();
            }
            expected += line + "\n";
        }
        EXPECT_TRUE(moved) << "the scripts switch the binary variables on odd frame groups";
        EXPECT_EQ(r.out, expected);
    }
    FreeLanguageManager();
}

} // namespace
} // namespace qv

namespace {

// The shipped demo evaluates and renders headless, its minifig from the starter library.
TEST(AnimDemo, TheShippedDemoEvaluatesAndRendersHeadless) {
    const std::string demo = (qvtest::SourceDir() / "data/demo/demo.qpj").string();
    const qvtest::TQvxResult eval =
        qvtest::RunQvx({"--json", "anim", "eval", demo, "--animation", "Demo", "--frames", "0:50"});
    ASSERT_EQ(eval.code, 0) << eval.err;
    EXPECT_NE(eval.out.find("\"frame_count\": 200"), std::string::npos) << eval.out.substr(0, 200);
    EXPECT_NE(eval.out.find("\"minifig.joint.rightArm.angle.x\""), std::string::npos);
    EXPECT_NE(eval.out.find("\"crate.angle.y\""), std::string::npos) << "the prop sways";

    qvtest::TTempDir out;
    const qvtest::TQvxResult render = qvtest::RunQvx(
        {"anim", "render", demo, "--animation", "Demo", "--out", out.Path().string(), "--frames", "0:25",
         "--size", "160x120", "--library", (qvtest::SourceDir() / "data/ldraw-starter").string()});
    ASSERT_EQ(render.code, 0) << render.err;
    ASSERT_TRUE(std::filesystem::exists(out.Path() / "frame_0000.png"));
    ASSERT_TRUE(std::filesystem::exists(out.Path() / "frame_0025.png"));
    // The first and last frames must differ.
    EXPECT_NE(qvtest::ReadFile(out / "frame_0000.png"), qvtest::ReadFile(out / "frame_0025.png"))
        << "the figure moves";
}

} // namespace
