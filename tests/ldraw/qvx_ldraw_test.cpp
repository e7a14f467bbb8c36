#include "app/paths.h"
#include "apps/qvx/qvx_commands.h"
#include "tests/support/qvx_run.h"
#include "tests/support/test_env.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;

using TResult = qvtest::TQvxResult;

// Runs `qvx ldraw colors` against a fresh data root, with the program's material files in the program
// folder as the build puts them there.
TResult RunColors(std::vector<std::string> extra) {
    fs::create_directories(fs::path(qv::ProgramFolder()) / "material");
    // Other tests read these files at the same time: each copy lands beside its target and is renamed
    // over it, so no reader ever sees a half-written file.
    for (const char* name : {"official.xml", "povray.xml"}) {
        const fs::path target = fs::path(qv::ProgramFolder()) / "material" / name;
        const fs::path partial = target.string() + ".tmp" + std::to_string(::getpid());
        fs::copy_file(qvtest::SourceDir() / "materials" / name, partial, fs::copy_options::overwrite_existing);
        fs::rename(partial, target);
    }
    qvtest::TTempDir home;
    qvtest::TScopedEnv homeVar("QUARVENITH_HOME", home.Path().c_str());
    std::vector<std::string> args = {"ldraw", "colors"};
    args.insert(args.end(), extra.begin(), extra.end());
    std::ostringstream out, err;
    const int code = qvx::Run(args, out, err);
    return {code, out.str(), err.str()};
}

// The output line of one colour number, empty when there is none.
std::string LineOf(const std::string& out, uint32_t nr) {
    std::istringstream in(out);
    const std::string prefix = std::to_string(nr) + "\t";
    for (std::string line; std::getline(in, line);)
        if (line.rfind(prefix, 0) == 0) return line;
    return {};
}

TEST(QvxLDrawColors, RealLibrary) {
    QV_REQUIRE_LDRAW(dir);
    const TResult r = RunColors({"--library", dir.string()});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find("Processed 3 of 3 files successfully."), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("Could not parse line"), std::string::npos);
    const struct {
        uint32_t nr;
        const char* line;
    } cases[] = {
        // Names from the program's material file, colours and alpha from the library's colour file.
        {0, "0\tBlack\t0.1059\t0.1647\t0.2039\t1.0000\t-"},
        {4, "4\tRed\t0.7059\t0.0000\t0.0000\t1.0000\t-"},
        {47, "47\tTrans Clear\t0.9882\t0.9882\t0.9882\t0.5020\t-"},
        {383, "383\tChrome Silver\t0.8078\t0.8078\t0.8078\t1.0000\t-"},
        {276, "276\tAuto calculated dithered color\t0.4118\t0.1765\t0.3294\t1.0000\tauto"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LineOf(r.out, c.nr), c.line);

    const TResult json = RunColors({"--json", "--library", dir.string()});
    ASSERT_EQ(json.code, 0);
    ASSERT_FALSE(json.out.empty());
    EXPECT_EQ(json.out.front(), '[');
    EXPECT_NE(
        json.out.find("{\"nr\": 47, \"descr\": \"Trans Clear\", \"r\": 0.9882, \"g\": 0.9882, \"b\": 0.9882, "
                      "\"a\": 0.5020, \"auto\": false}"),
        std::string::npos);
    EXPECT_NE(json.err.find("Processed 3 of 3 files successfully."), std::string::npos);
}

TEST(QvxLDrawColors, LibraryFromEnvironmentWithOtherNameCase) {
    qvtest::TTempDir lib;
    fs::copy_file(qvtest::DataDir() / "ldraw" / "awkward_colours.ldr", lib / "LDCONFIG.LDR");
    qvtest::TScopedEnv ldrawDir("LDRAWDIR", lib.Path().c_str());
    const TResult r = RunColors({});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find("Processed 3 of 3 files successfully."), std::string::npos) << r.out;
    // 10999 is only in the fixture, so its name comes from there.
    EXPECT_EQ(LineOf(r.out, 10999), "10999\tRubber blue\t0.0000\t0.3333\t0.7490\t1.0000\t-");
    EXPECT_NE(r.out.find("Could not parse line 16, whole line skipped."), std::string::npos);
}

TEST(QvxLDrawColors, MissingLibraryAndUsage) {
    qvtest::TTempDir empty;
    const TResult r = RunColors({"--library", empty.Path().string()});
    EXPECT_EQ(r.code, 0); // the program's own files still give a table
    EXPECT_NE(r.out.find("Processed 2 of 3 files successfully."), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Could not open or read file."), std::string::npos);
    EXPECT_EQ(RunColors({"--frobnicate"}).code, 2);
}

} // namespace
