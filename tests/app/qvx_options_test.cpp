// The options and set-up qvx commands share: --size and --detail parsed in one place with each
// command's own wording kept, and the LDraw library every command opens the same way.

#include "apps/qvx/command_options.h"
#include "render/part_renderer.h"
#include "tests/support/qvx_run.h"
#include "tests/support/test_env.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

namespace {

using qvtest::RunQvx;

// What a take function left behind: its return code, the arguments it did not consume and what it
// wrote to the error stream.
struct TOptionRun {
    int rc;
    std::vector<std::string> rest;
    std::string err;
};

// Runs take on a fresh context with the given arguments and usage "cmd", then returns the code,
// the arguments left in ctx.args once the option was removed, and the error text.
template <class Take> TOptionRun RunTake(std::vector<std::string> args, Take take) {
    std::ostringstream out, err;
    qvx::TContext ctx{.args = std::move(args), .out = out, .err = err};
    ctx.usage = "cmd";
    const int rc = take(ctx);
    return {rc, ctx.args, err.str()};
}

TEST(QvxOptions, SizeIsTakenOutOfTheArgumentsOrRefusedAsWrongUsage) {
    const struct {
        std::vector<std::string> args;
        int rc, width, height;
        std::vector<std::string> rest;
        std::string err;
    } cases[] = {
        {{"a", "--size", "80x60", "b"}, -1, 80, 60, {"a", "b"}, ""},
        {{"--size", "3X4"}, -1, 3, 4, {}, ""},
        {{"--size", "1x1", "--size", "9x8"}, -1, 9, 8, {}, ""},
        {{"a"}, -1, 5, 5, {"a"}, ""},
        {{"a", "--size"}, -1, 5, 5, {"a", "--size"}, ""}, // no value: the command says what is wrong
        {{"--size", "0x10"}, qvx::kUsage, 5, 5, {}, "qvx: bad size \"0x10\" (WxH)\n"},
        {{"--size", "big"}, qvx::kUsage, 5, 5, {}, "qvx: bad size \"big\" (WxH)\n"},
    };
    // In the cases -1 means the option was handled or absent and the command goes on; width and
    // height start at 5, so an untouched pair shows as 5x5, "3X4" shows the X may be upper case,
    // and a repeated --size keeps the last value, 9x8.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.size() > 1 ? c.args[1] : "");
        int width = 5, height = 5;
        const TOptionRun r = RunTake(c.args, [&](qvx::TContext& ctx) {
            return qvx::TakeSizeOption(ctx, width, height);
        });
        EXPECT_EQ(r.rc, c.rc);
        EXPECT_EQ(width, c.width);
        EXPECT_EQ(height, c.height);
        // The leftover arguments are compared only when the option was accepted.
        if (c.rc < 0) EXPECT_EQ(r.rest, c.rest);
        // Only the message before the usage text is compared; with no "usage:" find returns npos
        // and the whole text is kept.
        EXPECT_EQ(r.err.substr(0, r.err.find("usage:")), c.err);
    }
}

TEST(QvxOptions, DetailIsTakenOutOfTheArgumentsWithTheCommandsOwnWordingForAWrongValue) {
    const struct {
        std::vector<std::string> args;
        int rc;
        std::optional<qv::TLDDetail> detail;
        std::vector<std::string> rest;
        std::string err;
    } cases[] = {
        {{"--detail", "full", "x"}, -1, qv::TLDDetail::Full, {"x"}, ""},
        {{"--detail", "moving"}, -1, qv::TLDDetail::Moving, {}, ""},
        {{"x", "--detail"}, -1, std::nullopt, {"x", "--detail"}, ""},
        {{"--detail", "Full"}, qvx::kUsage, std::nullopt, {}, "qvx: wrong \"Full\"\n"},
    };
    for (const auto& c : cases) {
        std::optional<qv::TLDDetail> detail;
        const TOptionRun r = RunTake(c.args, [&](qvx::TContext& ctx) {
            // The wording has %1 replaced by the refused value and is printed after "qvx: ", as
            // the Full case shows; values are matched case-sensitively, so Full is refused while
            // full is taken.
            return qvx::TakeDetailOption(ctx, detail, "wrong \"%1\"");
        });
        EXPECT_EQ(r.rc, c.rc);
        EXPECT_EQ(detail, c.detail);
        if (c.rc < 0) EXPECT_EQ(r.rest, c.rest);
        EXPECT_EQ(r.err.substr(0, r.err.find("usage:")), c.err);
    }
}

// What the drawing commands print for a wrong --size or --detail, before anything is loaded.
TEST(QvxOptions, TheDrawingCommandsKeepTheirMessagesAndExitCodes) {
    const struct {
        std::vector<std::string> args;
        std::string err;
    } cases[] = {
        {{"render", "m.ldr", "--out", "x.png", "--size", "0x10"}, "qvx: bad size \"0x10\" (WxH)\n"},
        {{"render", "m.ldr", "--detail", "fast", "--out", "x.png"},
         "qvx: unknown detail \"fast\" (full or moving)\n"},
        {{"anim", "render", "a.qpk", "--animation", "A", "--out", "d", "--size", "x"},
         "qvx: bad size \"x\" (WxH)\n"},
        {{"anim", "render", "a.qpk", "--detail", "fast", "--animation", "A", "--out", "d"},
         "qvx: --detail takes full or moving\n"},
        {{"render", "m.ldr", "--out", "x.png", "--size"}, "qvx: unexpected argument \"--size\"\n"},
        {{"anim", "render", "a.qpk", "--animation", "A", "--out", "d", "--detail"},
         "qvx: unknown option --detail\n"},
    };
    // No m.ldr or a.qpk exists, so the empty output shows the refusal comes before any file is
    // read; a --size or --detail with no value is left to each command, and the two commands name
    // it differently.
    for (const auto& c : cases) {
        const qvtest::TQvxResult r = RunQvx(c.args);
        EXPECT_EQ(r.code, qvx::kUsage) << c.err;
        EXPECT_EQ(r.err.substr(0, r.err.find("usage:")), c.err);
        EXPECT_EQ(r.out, "");
    }
}

TEST(QvxOptions, EveryCommandOpensTheLibraryTheSameWay) {
    qvtest::TTempDir home;
    qvtest::TScopedEnv homeVar("QUARVENITH_HOME", home.Path().c_str());
    // LDRAWDIR is cleared so only the folder passed in decides the library.
    qvtest::TScopedEnv ldrawVar("LDRAWDIR", nullptr);
    // The parts and p subfolders are created so the folder counts as a valid LDraw folder, which
    // the assertion on ldrawValid confirms.
    std::filesystem::create_directories(home / "lib/parts");
    std::filesystem::create_directories(home / "lib/p");
    const std::string folder = (home / "lib").string() + "/";
    const qv::TLDLibrarySettings configured = qvx::LDrawSettingsFor(folder);
    ASSERT_TRUE(configured.ldrawValid);
    // caching and verbose are the values each use must end up with: a drawing keeps the configured
    // caching, a few-parts load turns caching off and keeps the configured verbosity, and a full
    // load turns caching on.
    const struct {
        const char* what;
        qvx::TLibraryUse use;
        bool caching, verbose;
    } cases[] = {
        {"drawing", {.materials = true}, configured.enableCaching, false},
        {"a few parts", {.caching = false, .verbose = true}, false, configured.verbose},
        {"load all, cached", {.caching = true, .needsFolder = true}, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::unique_ptr<qv::TLDLibrary> library = qvx::OpenLibrary(folder, c.use);
        ASSERT_NE(library, nullptr);
        EXPECT_EQ(library->Settings().ldrawDir, folder);
        EXPECT_EQ(library->Settings().enableCaching, c.caching);
        // The cache is open exactly when caching is on.
        EXPECT_EQ(library->CacheOpen(), c.caching);
        EXPECT_EQ(library->Settings().verbose, c.verbose);
        // A one-shot tool neither watches files nor asks about the library's version.
        EXPECT_FALSE(library->Settings().ldrawMonitorChanges);
        EXPECT_FALSE(library->Settings().checkVersion);
        // Material lookups succeed only when the use asked for materials.
        EXPECT_EQ(library->Materials().Lookup(4, false) != nullptr, c.use.materials);
    }
}

} // namespace
