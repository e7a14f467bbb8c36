/*
 * Checks the command-line helpers used at start-up: collecting switches and picking the file
 * argument, classifying a file by its extension, choosing the first project to open, and copying
 * the shipped demo project into the user's data root. The table tests pass a fake TPathExists, so
 * the helpers see only the paths each test lists. Only the demo test touches the disk, using two
 * temporary folders that stand for the program folder and the data root.
 */
#include "app/command_line.h"
#include "app/demo_project.h"
#include "app/startup.h"
#include "tests/support/test_env.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

namespace {

using namespace qv;

// Returns a callable that is true only for the listed paths. The set is captured by value, so the
// callable stays valid after the argument is gone.
TPathExists ExistingPaths(std::set<std::string> paths) {
    return [paths](const std::string& p) { return paths.count(p) != 0; };
}

TEST(CommandLine, SwitchesAreNormalisedAndAbsolutePathsAreFiles) {
    // Only these two paths exist. "/tmp/missing.qpj" therefore shows that an unknown slash word is
    // still taken as a file. "/notablet" shows that an existing file beats the switch with the
    // same spelling, while "-NoTablet" and "/NOTABLET" do not match an existing path and stay
    // switches.
    const auto exists = ExistingPaths({"/tmp/x.qpj", "/notablet"});
    struct Case {
        std::vector<std::string> args;
        std::vector<std::string> switches;
        std::string file;
    } cases[] = {
        {{"-NoTablet"}, {"/notablet"}, ""},
        {{"/NOTABLET"}, {"/notablet"}, ""},
        {{" -notablet ", "", "/nojoysticks"}, {"/notablet", "/nojoysticks"}, ""},
        {{"notablet"}, {}, "notablet"}, // no prefix: the file argument
        {{"/tmp/x.qpj"}, {}, "/tmp/x.qpj"},
        {{"/tmp/missing.qpj"}, {}, "/tmp/missing.qpj"}, // an unknown "/" word is a path, existing or not
        {{"/notablet"}, {}, "/notablet"},               // a file of that name wins over the switch
        {{"-Unknown", "a.qpk", "b.qpk"}, {"/unknown"}, "a.qpk"},
    };
    // Both helpers get the same words. For {"-Unknown", "a.qpk", "b.qpk"} the result is the
    // lower-cased switch "/unknown" and only the first remaining word, "a.qpk", as the file.
    for (const Case& c : cases) {
        EXPECT_EQ(CollectSwitches(c.args, exists), c.switches) << c.args[0];
        EXPECT_EQ(FirstFileArgument(c.args, exists), c.file) << c.args[0];
    }
    // HasSwitch needs the normalised lower-case form that CollectSwitches produces, because its
    // own comparison does not ignore case.
    EXPECT_TRUE(HasSwitch({"/notablet"}, "/notablet"));
    EXPECT_FALSE(HasSwitch({"/notablet"}, "/NOTABLET")); // the look-up itself is exact
}

// The kind depends only on the final extension of the last path component, and case is ignored.
// "dir.qpj/file" has no extension in its last part, and "a.qpj.bak" ends in ".bak", so both give
// fkNone.
TEST(CommandLine, FileKindsByExtension) {
    struct Case {
        const char* name;
        TFileKind kind;
    } cases[] = {
        {"a.qpj", fkProject},   {"a.QPJ", fkProject},
        {"x/y.qpk", fkPackage}, {"s.Qsp", fkSuggestionPackage},
        {"3001.DAT", fkLDraw},  {"m.ldr", fkLDraw},
        {"m.mpd", fkLDraw},     {"a.txt", fkNone},
        {"noext", fkNone},      {"dir.qpj/file", fkNone},
        {"a.qpj.bak", fkNone},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ClassifyFileKind(ExtensionOf(c.name)), c.kind) << c.name;
}

TEST(CommandLine, FirstProjectChoice) {
    // Only the argument "/p/arg.qpj" and the last project "/p/last.qpj" exist. The cases set the
    // order of preference: an existing .qpj argument first, then the last project if it exists and
    // was saved. When no file was given and nothing is re-opened, the demo callable's path is
    // used, but only in the cases whose fifth field is true. A non-project argument such as
    // "/p/m.ldr" suppresses the demo.
    const auto exists = ExistingPaths({"/p/arg.qpj", "/p/last.qpj"});
    struct Case {
        TProjectChoiceInput in;
        std::string expected;
    } cases[] = {
        {{"/p/arg.qpj", true, false, "/p/last.qpj"}, "/p/arg.qpj"},
        {{"/p/missing.qpj", true, false, "/p/last.qpj"}, "/p/last.qpj"}, // a missing argument falls back
        {{"/p/missing.qpj", false, false, "/p/last.qpj"}, ""},           // ...or to a new project
        {{"", true, true, "/p/last.qpj"}, ""},                           // the last one was never saved
        {{"", true, false, "/p/gone.qpj"}, ""},
        {{"/p/arg.qpk", true, false, ""}, ""}, // not a project
        // The first start opens the demo, unless a file was given or a project is re-opened.
        {{"", true, false, "", true, [] { return std::string("/d/demo.qpj"); }}, "/d/demo.qpj"},
        {{"/p/m.ldr", true, false, "", true, [] { return std::string("/d/demo.qpj"); }}, ""},
        {{"", true, false, "/p/last.qpj", true, [] { return std::string("/d/demo.qpj"); }}, "/p/last.qpj"},
        {{"", true, false, "", false, [] { return std::string("/d/demo.qpj"); }}, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ChooseFirstProject(c.in, exists), c.expected) << c.in.fileArgument;
}

// PrepareDemoProject returns an empty path and reports through the error pointer while the program
// folder has no demo folder. Once one exists, the whole folder is copied into the data root,
// package included, and the path of the copied .qpj is returned. A second call returns the same
// path without copying over the user's copy.
TEST(CommandLine, TheDemoProjectIsCopiedOnceForTheUser) {
    qvtest::TTempDir program, data;
    std::string error;
    EXPECT_EQ(PrepareDemoProject(program.Path().string(), data.Path().string(), &error), "");
    EXPECT_EQ(error, "the program has no demo project");
    std::filesystem::create_directories(program.Path() / "demo");
    qvtest::WriteFile(program / "demo/demo.qpj", "shipped");
    qvtest::WriteFile(program / "demo/demo.qpk", "package");
    const std::string copy = PrepareDemoProject(program.Path().string(), data.Path().string());
    EXPECT_EQ(copy, (data.Path() / "demo/demo.qpj").string());
    EXPECT_EQ(qvtest::ReadFile(data / "demo/demo.qpk"), "package");
    // The user's changes stay; the shipped demo is never written.
    qvtest::WriteFile(data / "demo/demo.qpj", "changed");
    EXPECT_EQ(PrepareDemoProject(program.Path().string(), data.Path().string()), copy);
    EXPECT_EQ(qvtest::ReadFile(data / "demo/demo.qpj"), "changed");
    EXPECT_EQ(qvtest::ReadFile(program / "demo/demo.qpj"), "shipped");
}

} // namespace
