/*
 * Checks SplitParameterTemplate and RunProgram from process.h. The template is split into
 * arguments before %1 is replaced, so a file name can never add or split arguments. RunProgram
 * takes a program, an argument list, a working folder and whether to wait, and reports in
 * TRunResult whether it started, its exit code, an error text and the pid. The injection tests run
 * `touch` in a temporary folder and use Entries to show that each argument arrived as one literal
 * file name.
 */
#include "foundation/process.h"

#include "tests/support/test_env.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <set>
#include <unistd.h>

namespace qv {
namespace {

namespace fs = std::filesystem;

using Strings = std::vector<std::string>;

// Gives the names in `folder` only, without recursing, as a set so they compare regardless of
// order.
std::set<std::string> Entries(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(folder))
        names.insert(e.path().filename().string());
    return names;
}

TEST(SplitParameterTemplate, SplitsFirstThenSubstitutes) {
    struct Case {
        const char* templ;
        const char* file;
        Strings expected;
    };
    // Blanks and tabs split and double quotes group, so "" yields one empty argument; every %1 is
    // replaced, other % sequences stay literal, and an empty template gives no arguments.
    const Case cases[] = {
        {"+I%1 +W640 +H480", "/tmp/robot.pov", {"+I/tmp/robot.pov", "+W640", "+H480"}},
        {"%1", "my robot.pov", {"my robot.pov"}}, // blanks in the file name stay in one argument
        {"\"%1\"", "a \"quoted\" name", {"a \"quoted\" name"}},
        {"-o \"out dir/x\" %1", "f", {"-o", "out dir/x", "f"}},
        {"  a\t\tb  ", "f", {"a", "b"}},
        {"\"\" x", "f", {"", "x"}},
        {"pre%1post %1%1", "F", {"preFpost", "FF"}},
        {"%1", "%1%2", {"%1%2"}}, // the file argument is not substituted again
        {"%2 100%", "f", {"%2", "100%"}},
        {"", "f", {}},
        {"--file=%1", "a; rm -rf x", {"--file=a; rm -rf x"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SplitParameterTemplate(c.templ, c.file), c.expected) << c.templ;
}

TEST(RunProgram, WaitsAndReportsExitCode) {
    // Bare names such as "true" are found without a path, and when waiting the exit code is the
    // program's own.
    TRunResult ok = RunProgram("true", {}, {}, true);
    EXPECT_TRUE(ok.started) << ok.error;
    EXPECT_EQ(ok.exitCode, 0);
    TRunResult fail = RunProgram("/bin/false", {}, {}, true);
    EXPECT_TRUE(fail.started);
    EXPECT_EQ(fail.exitCode, 1);
}

TEST(RunProgram, MissingProgramOrFolderIsNotStarted) {
    // A missing program or working folder leaves `started` false with an error text, and for the
    // folder the text names it.
    TRunResult r = RunProgram("quarvenith-no-such-program", {"x"}, {}, true);
    EXPECT_FALSE(r.started);
    EXPECT_FALSE(r.error.empty());
    r = RunProgram("true", {}, "/quarvenith/no/such/folder", true);
    EXPECT_FALSE(r.started);
    EXPECT_NE(r.error.find("/quarvenith/no/such/folder"), std::string::npos);
    EXPECT_FALSE(RunProgram("", {}, {}, true).started);
}

// Arguments that a shell would act on must reach the program as literal single arguments.
TEST(RunProgram, ArgumentsArriveVerbatimAndRunNothing) {
    // `touch` makes one file per argument, so any shell reading would show up as extra files or as
    // "x" gone.
    qvtest::TTempDir dir;
    qvtest::WriteFile(dir / "x", "must survive");
    const Strings hostile = {"a; rm -rf x",
                             "$(touch pwned)",
                             "`touch pwned2`",
                             "b && touch pwned3",
                             "c | tee pwned4",
                             "with \"quotes\" and 'single'",
                             "*"};
    TRunResult r = RunProgram("touch", hostile, dir.Path().string(), true);
    ASSERT_TRUE(r.started) << r.error;
    EXPECT_EQ(r.exitCode, 0);
    std::set<std::string> expected(hostile.begin(), hostile.end());
    expected.insert("x");
    EXPECT_EQ(Entries(dir.Path()), expected);
    EXPECT_EQ(qvtest::ReadFile(dir / "x"), "must survive");
}

TEST(RunProgram, TemplateWithHostileFileNameStaysOneArgument) {
    qvtest::TTempDir dir;
    const std::string file = "robot \"1\"; touch pwned.txt";
    Strings args = SplitParameterTemplate("-- \"%1\"", file);
    ASSERT_EQ(args, (Strings{"--", file}));
    TRunResult r = RunProgram("touch", args, dir.Path().string(), true);
    ASSERT_TRUE(r.started) << r.error;
    EXPECT_EQ(Entries(dir.Path()), (std::set<std::string>{file}));
}

TEST(RunProgram, OwnProcessGroupWithoutWaiting) {
    // Without waiting, the exit code stays −1 and the pid is set; the child leads its own process
    // group, apart from the test's.
    TRunResult r = RunProgram("sleep", {"30"});
    ASSERT_TRUE(r.started) << r.error;
    EXPECT_EQ(r.exitCode, -1);
    ASSERT_GT(r.pid, 0);
    EXPECT_EQ(::getpgid(r.pid), r.pid);
    EXPECT_NE(::getpgid(r.pid), ::getpgid(0));
    ::kill(r.pid, SIGTERM); // the background reaper collects it
}

TEST(RegisteredProgram, EmptyOnThisPlatform) {
    // RegisteredProgram gives an empty string here.
    EXPECT_EQ(RegisteredProgram("qpk"), "");
}

} // namespace
} // namespace qv
