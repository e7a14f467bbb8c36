// qvx ldraw commands on hostile input: a reference chain ten thousand files deep (read from the files
// and from the cache), the figures of a loop whatever was loaded first, and a library folder that is
// not there.

#include "ld_fixture.h"
#include "tests/support/qvx_run.h"

#include <gtest/gtest.h>

using namespace qvtest;

TEST(QvxLDrawHardening, ATenThousandDeepChainGetsAnAnswerFromFilesAndFromTheCache) {
    TTempDir home, dir;
    TScopedEnv homeVar("QUARVENITH_HOME", home.Path().c_str());
    constexpr int kDepth = 10000;
    for (int i = 0; i + 1 < kDepth; ++i)
        WriteFile(dir / ("c" + std::to_string(i) + ".ldr"),
                  "1 16 0 0 0 1 0 0 0 1 0 0 0 1 c" + std::to_string(i + 1) + ".ldr\n");
    WriteFile(dir / ("c" + std::to_string(kDepth - 1) + ".ldr"), "3 16 0 0 0 1 0 0 0 1 0\n");
    const std::string model = (dir / "c0.ldr").string();
    // Without the cache; then twice with it: the second run reads every record back.
    for (const char* cache : {"--no-cache", "--cache", "--cache"}) {
        std::vector<std::string> args = {"--json", "ldraw", "info", model, "--library", MiniDir()};
        if (std::string(cache) == "--no-cache") args.push_back(cache);
        const TQvxResult r = RunQvx(args);
        ASSERT_EQ(r.code, 0) << cache << r.err;
        EXPECT_NE(r.out.find("\"references\": 1, \"unresolved\": [], "), std::string::npos) << r.out;
        EXPECT_NE(r.out.find("\"total_triangles\": 1,"), std::string::npos) << r.out;
    }
}

TEST(QvxLDrawHardening, LoopFiguresAreTheSameInEveryOrderWithAndWithoutTheCache) {
    TTempDir home;
    TScopedEnv homeVar("QUARVENITH_HOME", home.Path().c_str());
    auto info = [](const std::string& file, bool cache) {
        std::vector<std::string> args = {"--json",           "ldraw",     "info",
                                         CorpusDir() + file, "--library", MiniDir()};
        if (!cache) args.push_back("--no-cache");
        const TQvxResult r = RunQvx(args);
        EXPECT_EQ(r.code, 0) << r.err;
        return r.out;
    };
    const std::string a = info("mutual_a.ldr", false), b = info("mutual_b.ldr", false);
    EXPECT_NE(a.find("\"references\": 1,"), std::string::npos) << a;
    EXPECT_NE(a.find("\"total_triangles\": 2,"), std::string::npos) << a;
    // B first fills the cache; A then comes from it.
    EXPECT_EQ(info("mutual_b.ldr", true), b);
    EXPECT_EQ(info("mutual_a.ldr", true), a);
    EXPECT_EQ(info("mutual_b.ldr", true), b);
}

TEST(QvxLDrawHardening, ALibraryFolderThatIsNotThereIsOneErrorLine) {
    TTempDir home;
    TScopedEnv homeVar("QUARVENITH_HOME", home.Path().c_str());
    const std::vector<std::vector<std::string>> commands = {
        {"ldraw", "info", CorpusDir() + "self.ldr", "--library", "/nonexistent"},
        {"ldraw", "load-all", "--library", "/nonexistent"},
        {"ldraw", "colors", "--library=/nonexistent"},
    };
    for (const auto& args : commands) {
        const TQvxResult r = RunQvx(args);
        EXPECT_EQ(r.code, 1) << args[1];
        EXPECT_EQ(r.err, "error: the LDraw folder \"/nonexistent\" does not exist\n") << args[1];
    }
}
